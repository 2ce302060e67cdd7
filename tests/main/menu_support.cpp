/*
 * Runs a test's hooks from inside the program's own mouse polls and delays, and judges the screen
 * from copied pages. start_probe comes first, because the copies and the text check rely on the
 * graphics mode it enters. text_at draws its reference on page 1 and compares it with the copied
 * frame.
 */
#include "menu_support.h"

#include <cstring>
#include <memory>

#include "platform/graphics.h"
#include "platform/host.h"

namespace menutest {

void ProbeBackend::read_mouse(int& x, int& y, int& buttons) {
    HeadlessBackend::read_mouse(x, y, buttons);
    // Calling an empty std::function would throw, so an unset hook is skipped.
    if (on_read) on_read();
}

void ProbeBackend::delay_ms(std::uint32_t ms) {
    HeadlessBackend::delay_ms(ms);
    if (on_delay) on_delay();
}

ProbeBackend& start_probe(const std::string& script) {
    auto backend = std::make_unique<ProbeBackend>();
    backend->add_script(script);
    ProbeBackend& ref = *backend;
    // The move empties `backend`, so `ref` had to be taken before it.
    host::set_backend(std::move(backend));
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    return ref;
}

Frame copy_page(int page) {
    const std::uint8_t* data = gfx::page_data(page);
    return Frame(data, data + SCREEN_W * SCREEN_H);
}

int pixel(const Frame& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H) return -1;
    return frame[static_cast<std::size_t>(y) * SCREEN_W + x];
}

bool text_at(const Frame& frame, int x, int y, const char* text, int color) {
    // Draw the reference on the spare page and put every bit of drawing state back after.
    const gfx::SnapshotPtr saved = gfx::take_snapshot();
    const int w = textwidth(text), h = textheight(text);
    setactivepage(1);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, BLACK);
    // Blacks out the box first, so that only the glyphs drawn next count as ink.
    bar(x, y, x + w - 1, y + h - 1);
    setcolor(WHITE);
    outtextxy(x, y, text);
    bool same = true;
    // Empty text has width 0: nothing is compared and the result is true.
    for (int yy = y; yy < y + h && same; ++yy) {
        for (int xx = x; xx < x + w && same; ++xx) {
            const bool ink = gfx::page_pixel(1, xx, yy) != BLACK;
            same = ink == (pixel(frame, xx, yy) == color);
        }
    }
    gfx::restore_snapshot(*saved);
    return same;
}

}  // namespace menutest
