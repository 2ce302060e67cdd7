// Lines, rectangles and bars checked against a plain pixel-by-pixel model of the drawing
// rules on random cases: every viewport kind, line style and write mode, short lines inside
// the clip rectangle (the common case the drawing code takes short cuts for), lines crossing
// its edges and lines from far off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace {

using Page = std::vector<std::uint8_t>;

/// The drawing state the model needs.
struct Pen {
    viewporttype view;
    unsigned pattern;
    int color;
    bool xor_put;
};

/// Writes one viewport-relative pixel of `page` if the drawing rules let it land.
void model_plot(Page& page, const Pen& pen, long long x, long long y) {
    const long long ax = x + pen.view.left, ay = y + pen.view.top;
    if (ax < 0 || ay < 0 || ax >= SCREEN_W || ay >= SCREEN_H) return;
    const viewporttype& v = pen.view;
    if (v.clip && (ax < v.left || ax > v.right || ay < v.top || ay > v.bottom)) return;
    std::uint8_t& px = page[static_cast<std::size_t>(ay * SCREEN_W + ax)];
    px = static_cast<std::uint8_t>(pen.xor_put ? (px ^ pen.color) : pen.color);
}

/// A line by its closed form: step i from the end with the smaller major coordinate has moved
/// ceil((i * minor - major / 2) / major) times along the minor axis; the style mask counts
/// from the first point. Only steps whose major coordinate lands on the screen are worked
/// out, so far-off end points stay cheap. `skip_ends` leaves the points of index 0 and last.
void model_line(Page& page, const Pen& pen, long long x1, long long y1, long long x2, long long y2,
                bool skip_ends) {
    const long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const bool shallow = dx >= dy;
    const bool reversed = shallow ? x1 > x2 : y1 > y2;
    const long long sx = reversed ? x2 : x1, sy = reversed ? y2 : y1;
    const long long ex = reversed ? x1 : x2, ey = reversed ? y1 : y2;
    const long long major = shallow ? dx : dy, minor = shallow ? dy : dx;
    const long long step = shallow ? (ey >= sy ? 1 : -1) : (ex >= sx ? 1 : -1);
    const long long start = (shallow ? sx : sy) + (shallow ? pen.view.left : pen.view.top);
    const long long extent = shallow ? SCREEN_W : SCREEN_H;
    const long long from = std::max(0LL, -start);
    const long long to = std::min(major, extent - 1 - start);
    for (long long i = from; i <= to; ++i) {
        const long long index = reversed ? major - i : i;
        if (skip_ends && (index == 0 || index == major)) continue;
        if (!(pen.pattern & (0x8000u >> (index % 16)))) continue;
        const __int128 n = static_cast<__int128>(i) * minor - major / 2 + major - 1;
        const long long moves = major == 0 ? 0 : static_cast<long long>(n / major);
        const long long x = shallow ? sx + i : sx + step * moves;
        const long long y = shallow ? sy + step * moves : sy + i;
        model_plot(page, pen, x, y);
    }
}

/// The outline: top and bottom rows whole, the sides without their corner pixels, each side
/// styled from its first point (left or top).
void model_rectangle(Page& page, const Pen& pen, long long l, long long t, long long r,
                     long long b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    model_line(page, pen, l, t, r, t, false);
    if (b > t) model_line(page, pen, l, b, r, b, false);
    if (b - t >= 2) {
        model_line(page, pen, l, t, l, b, true);
        if (r > l) model_line(page, pen, r, t, r, b, true);
    }
}

/// A bar: every pixel of the rectangle in copy mode, clipped like any pixel.
void model_bar(Page& page, const Pen& pen, long long l, long long t, long long r, long long b) {
    Pen copy = pen;
    copy.xor_put = false;
    // Only the part over the screen can land; the rest would just take long to reject.
    const long long x0 = std::max(std::min(l, r), -1LL - pen.view.left);
    const long long x1 = std::min<long long>(std::max(l, r), SCREEN_W - pen.view.left);
    const long long y0 = std::max(std::min(t, b), -1LL - pen.view.top);
    const long long y1 = std::min<long long>(std::max(t, b), SCREEN_H - pen.view.top);
    for (long long y = y0; y <= y1; ++y) {
        for (long long x = x0; x <= x1; ++x) model_plot(page, copy, x, y);
    }
}

Page active_page() {
    const std::uint8_t* data = gfx::page_data(getactivepage());
    return Page(data, data + SCREEN_W * SCREEN_H);
}

/// The first differing pixel as "x,y: got g, want w", or "" when the pages agree.
std::string first_difference(const Page& want) {
    const Page got = active_page();
    if (got == want) return "";
    const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    return std::to_string(at % SCREEN_W) + "," + std::to_string(at / SCREEN_W) + ": got " +
           std::to_string(got[static_cast<std::size_t>(at)]) + ", want " +
           std::to_string(want[static_cast<std::size_t>(at)]);
}

/// A small generator of its own, so the cases do not depend on the library's.
struct Cases {
    unsigned seed = 2024;
    int next(int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
    }
};

struct ViewCase {
    const char* name;
    viewporttype view;
};

// Whole screen; an inner rectangle clipped and not clipped; one reaching past every screen
// edge; a one-pixel viewport.
const ViewCase kViews[] = {
    {"screen", {0, 0, SCREEN_W - 1, SCREEN_H - 1, 1}},
    {"inner clipped", {100, 50, 400, 200, 1}},
    {"inner unclipped", {100, 50, 400, 200, 0}},
    {"past the screen", {-40, -30, SCREEN_W + 25, SCREEN_H + 60, 1}},
    {"one pixel", {300, 100, 300, 100, 1}},
};

struct StyleCase {
    int style;
    unsigned mask;  // the pattern the style runs along a line
};

const StyleCase kStyles[] = {{SOLID_LINE, 0xFFFF},  {DOTTED_LINE, 0xCCCC}, {CENTER_LINE, 0xFC78},
                             {DASHED_LINE, 0xF8F8}, {USERBIT_LINE, 0},     {USERBIT_LINE, 0x8001}};

/// Sets up graphics with a busy background and the given pen; returns the model's page.
Page start(const ViewCase& v, const StyleCase& s, int mode, int color) {
    int driver = EGA, gmode = EGAHI;
    initgraph(&driver, &gmode, "");
    std::uint8_t* data = gfx::page_data_mut(0);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) data[i] = static_cast<std::uint8_t>((i * 7) % 16);
    setviewport(v.view.left, v.view.top, v.view.right, v.view.bottom, v.view.clip);
    setlinestyle(s.style, s.mask, NORM_WIDTH);
    setwritemode(mode);
    setcolor(color);
    return active_page();
}

/// A random point: near a spot on the screen (short lines), anywhere around the screen, far
/// off it, or at the ends of the int range.
void random_segment(Cases& rnd, int kind, int (&p)[4]) {
    if (kind == 0) {
        const int cx = rnd.next(-5, SCREEN_W + 5), cy = rnd.next(-5, SCREEN_H + 5);
        p[0] = cx + rnd.next(-2, 2);
        p[1] = cy + rnd.next(-2, 2);
        p[2] = cx + rnd.next(-6, 6);
        p[3] = cy + rnd.next(-6, 6);
        return;
    }
    const int span = kind == 1 ? 700 : 6000;
    for (int& c : p) c = rnd.next(-span / 10, span);
    if (kind == 3) {
        const int far[] = {INT_MIN, INT_MAX, -1000000000, 1000000000};
        p[rnd.next(0, 3)] = far[rnd.next(0, 3)];
    }
}

TEST(GraphicsReference, LinesMatchThePlainModelInEveryViewportStyleAndMode) {
    Cases rnd;
    for (const ViewCase& v : kViews) {
        for (const StyleCase& s : kStyles) {
            for (int mode : {COPY_PUT, XOR_PUT}) {
                const int color = rnd.next(1, 15);
                Page want = start(v, s, mode, color);
                const Pen pen{v.view, s.mask, color, mode == XOR_PUT};
                for (int k = 0; k < 80; ++k) {
                    int p[4];
                    random_segment(rnd, k % 4, p);
                    line(p[0], p[1], p[2], p[3]);
                    model_line(want, pen, p[0], p[1], p[2], p[3], false);
                    ASSERT_EQ(first_difference(want), "")
                        << v.name << " style " << s.style << "/" << s.mask << " mode " << mode
                        << " line " << p[0] << "," << p[1] << " " << p[2] << "," << p[3];
                }
            }
        }
    }
}

TEST(GraphicsReference, DiagonalStepsMatchTheirLineInEveryViewportStyleAndMode) {
    Cases rnd;
    for (const ViewCase& v : kViews) {
        for (const StyleCase& s : kStyles) {
            for (int mode : {COPY_PUT, XOR_PUT}) {
                const int color = rnd.next(1, 15);
                Page want = start(v, s, mode, color);
                const Pen pen{v.view, s.mask, color, mode == XOR_PUT};
                for (int k = 0; k < 120; ++k) {
                    // Mostly around the clip rectangle's sides and corners, where one of the
                    // two pixels may fall outside; now and then anywhere or far off.
                    const viewporttype& w = v.view;
                    int x = rnd.next(-3, 3) + (rnd.next(0, 1) ? 0 : w.right - w.left);
                    int y = rnd.next(-3, 3) + (rnd.next(0, 1) ? 0 : w.bottom - w.top);
                    if (k % 10 == 9) {
                        x = rnd.next(-20, SCREEN_W);
                        y = rnd.next(-20, SCREEN_H);
                    }
                    if (k == 119) x = INT_MAX;
                    gfx::diagonal_step(x, y);
                    model_line(want, pen, x, y, x + 1LL, y + 1LL, false);
                    ASSERT_EQ(first_difference(want), "")
                        << v.name << " style " << s.style << "/" << s.mask << " mode " << mode
                        << " step at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GraphicsReference, RectanglesAndBarsMatchThePlainModel) {
    Cases rnd;
    for (const ViewCase& v : kViews) {
        for (const StyleCase& s : kStyles) {
            for (int mode : {COPY_PUT, XOR_PUT}) {
                const int color = rnd.next(1, 15);
                Page want = start(v, s, mode, color);
                const Pen pen{v.view, s.mask, color, mode == XOR_PUT};
                for (int k = 0; k < 40; ++k) {
                    int p[4];
                    random_segment(rnd, k % 3, p);
                    if (k % 8 == 7) {
                        // A bar, now and then across whole rows of the screen.
                        if (k % 16 == 15) {
                            p[0] = -v.view.left - rnd.next(0, 3);
                            p[2] = SCREEN_W + rnd.next(0, 3);
                        }
                        setfillstyle(SOLID_FILL, color);
                        bar(p[0], p[1], p[2], p[3]);
                        model_bar(want, pen, p[0], p[1], p[2], p[3]);
                    } else {
                        rectangle(p[0], p[1], p[2], p[3]);
                        model_rectangle(want, pen, p[0], p[1], p[2], p[3]);
                    }
                    ASSERT_EQ(first_difference(want), "")
                        << v.name << " style " << s.style << "/" << s.mask << " mode " << mode
                        << (k % 8 == 7 ? " bar " : " rectangle ") << p[0] << "," << p[1] << " "
                        << p[2] << "," << p[3];
                }
            }
        }
    }
}

}  // namespace
