// The warning / question pop-up: up to three lines and three buttons on a yellow box.
#include <string>

#include "platform/graphics.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

constexpr int BOX_W = 300;
constexpr int BOX_H = 70;
constexpr int BUTTON_ROW_H = 30;
constexpr int BUTTON_H = 27;

/// The lines start 10 pixels into the box and keep as far from its right edge.
constexpr int LINE_INSET = 10;

struct WarnLayout {
    int wx, wy, height, th;
};

/// `line` as the box can hold it: a line too long (a deep path, say) keeps its start and its
/// end, which tell most, with "..." in place of its middle.
std::string fitted(const char* line) {
    const std::string text = line;
    const int room = BOX_W - 2 * LINE_INSET;
    if (textwidth(text.c_str()) <= room) return text;
    const std::size_t keep = static_cast<std::size_t>(room / textwidth("#")) - 3;
    const std::size_t head = keep / 2;
    return text.substr(0, head) + "..." + text.substr(text.size() - (keep - head));
}

void draw_warning(const WarnLayout& L, const char* const lines[3], Button* const buttons[3]) {
    mouse_off();
    setactivepage(0);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, YELLOW);
    bar(L.wx, L.wy, L.wx + BOX_W, L.wy + L.height);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(BLACK);
    rectangle(L.wx, L.wy, L.wx + BOX_W, L.wy + L.height);
    rectangle(L.wx + 2, L.wy + 2, L.wx + BOX_W - 2, L.wy + L.height - 2);
    restrict_mouse(L.wx, L.wx + BOX_W, L.wy, L.wy + L.height);
    for (int k = 0; k < 3; ++k) {
        if (!lines[k]) continue;
        setcolor(BLACK);
        outtextxy(L.wx + LINE_INSET, L.wy + (k + 1) * L.th + 5, fitted(lines[k]).c_str());
    }
    for (int k = 0; k < 3; ++k)
        if (buttons[k]) buttons[k]->draw();
}

}  // namespace

// Runs its own poll loop until the mouse buttons are let go. Over a caption this returns its
// argument position, so b2 alone still gives 2; elsewhere the loop goes on, unless there are no
// captions, when any release ends it with 0.
int WarnPop::popup(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                   const char* b3) {
    WarnLayout L;
    L.wx = (getmaxx() - BOX_W) / 2;
    L.wy = (getmaxy() - BOX_H) / 2;
    L.height = BOX_H;
    L.th = textheight("#") + 7;

    // Building and destroying these clears GBox_has_keyboard, so a field that had the focus has
    // lost it when popup returns, and keys typed meanwhile reach no field.
    Button storage[3];
    int mx = 0, my = 0;
    // The click that opened the pop-up must not close it.
    wait_mouse_up(&mx, &my);

    const char* captions[3] = {b1, b2, b3};
    Button* buttons[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        if (!captions[k]) continue;
        storage[k].set_label(captions[k]);
        buttons[k] = &storage[k];
        ++n;
    }
    if (n > 0) {
        // Three pixels stay free at either side: two captions get (300 - 6) / 2 = 147 pixels each,
        // three get 98.
        const int bw = (BOX_W - 6) / n;
        L.height += BUTTON_ROW_H;
        int bx = L.wx + 3;
        for (int k = 0; k < 3; ++k) {
            if (!buttons[k]) continue;
            buttons[k]->set_xywh(bx, L.wy + BOX_H, bw, BUTTON_H);
            bx += bw;
        }
    }
    const char* lines[3] = {s1, s2, s3};
    draw_warning(L, lines, buttons);

    int mb = 0;
    for (;;) {
        mouse_on();
        // The mask of the reading before is needed to see the release, the step from a nonzero
        // mask to 0.
        const int previous = mb;
        mouse_pos(&mx, &my, &mb);
        const unsigned char c = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
        int redraw = 0;
        int candidate = 0;
        for (int k = 0; k < 3; ++k) {
            if (buttons[k] && buttons[k]->process_mouse(mx, my, mb, c, &redraw)) candidate = k + 1;
        }
        if (redraw) draw_warning(L, lines, buttons);
        if (previous != 0 && mb == 0) {
            if (n == 0) return 0;
            if (candidate) return candidate;
        }
    }
}
