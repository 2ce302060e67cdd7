// Pixel helpers for the toolkit tests: compare a screen area with text drawn by the font.
#pragma once

#include <string>

#include "platform/graphics.h"

namespace wtest {

/// True when page 0 shows `text` at absolute (x, y) in `color`: every pixel of the text's
/// cells is `color` exactly where the font draws a foreground pixel.
inline bool shows_text(int x, int y, const std::string& text, int color) {
    const int old_page = getactivepage();
    viewporttype vp;
    getviewsettings(&vp);
    const int old_color = getcolor();
    const int w = textwidth(text.c_str()), h = textheight(text.c_str());
    setactivepage(1);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, (color + 1) % 16);
    bar(x, y, x + w - 1, y + h - 1);
    setcolor(color);
    outtextxy(x, y, text.c_str());
    bool same = true;
    for (int yy = y; yy < y + h && same; ++yy)
        for (int xx = x; xx < x + w && same; ++xx) {
            const bool want = gfx::page_pixel(1, xx, yy) == color;
            const bool got = gfx::page_pixel(0, xx, yy) == color;
            same = want == got;
        }
    setactivepage(old_page);
    setviewport(vp.left, vp.top, vp.right, vp.bottom, vp.clip);
    setcolor(old_color);
    return same;
}

/// Pixel of page 0, absolute.
inline int px(int x, int y) {
    return gfx::page_pixel(0, x, y);
}

}  // namespace wtest
