// Scent marks drawn from the particle array give the very pixels (and leave the very colour)
// that a walk along `next` drawing one line per particle gives.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "scena/scena.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using vtest::Gen;

/// The scent marks as the plain walk draws them: newest first, one line each.
void plain_smells(const Scenario& sc, const Canvas& can) {
    if (!sc.dispflags.show_smell) return;
    for (const LinkFloat* lf = sc.smells; lf != nullptr; lf = lf->next) {
        int px, py;
        can.world_to_pix(lf->x, lf->y, px, py);
        const double cv = lf->v * 5.0;
        const int c = !(cv >= 1.0) ? 1 : cv >= 5.0 ? 5 : static_cast<int>(cv);
        setcolor(c);
        line(px, py, px + 1, py + 1);
    }
}

/// A canvas, a viewport and a pen to draw the marks with.
struct View {
    const char* name;
    int cx, cy, cw, ch;  ///< canvas rectangle
    float wx, wy;        ///< world point at the drawing area's corner
    float scale;
    int clip;  ///< 0: viewport of the canvas without clipping
    int style;
    int mode;
};

constexpr float kBoard = 300.0f;

const View kViews[] = {
    {"whole screen", 0, 0, 639, 349, 0.0f, 0.0f, 1.0f, 1, SOLID_LINE, COPY_PUT},
    {"panned past the board", 0, 0, 639, 349, -200.0f, -120.0f, 2.0f, 1, SOLID_LINE, COPY_PUT},
    {"small canvas", 100, 60, 200, 120, 40.0f, 30.0f, 1.5f, 1, SOLID_LINE, COPY_PUT},
    {"canvas at the screen corner", 500, 250, 139, 99, 0.0f, 0.0f, 0.5f, 1, SOLID_LINE, COPY_PUT},
    {"no clipping", 100, 60, 200, 120, 0.0f, 0.0f, 1.0f, 0, SOLID_LINE, COPY_PUT},
    {"dotted", 0, 0, 639, 349, 0.0f, 0.0f, 1.0f, 1, DOTTED_LINE, COPY_PUT},
    {"exclusive-or", 50, 40, 300, 200, 0.0f, 0.0f, 1.0f, 1, SOLID_LINE, XOR_PUT},
};

/// Particles everywhere the marks can go wrong: crowded onto a few pixels in every colour (the
/// later mark must win), along the board's and the canvas's edges, off the board, far off
/// and not numbers at all, with odd scent values.
void fill_particles(Scenario& sc, std::uint32_t seed) {
    Gen gen(seed);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd_values[] = {-1.0f, 0.0f, 0.2f, 0.3999f, 0.4f, 0.99f, 1.0f, 9.0f, nan, inf};
    for (int i = 0; i < 3000; ++i) {
        float x, y;
        switch (i % 6) {
            case 0:  // a crowd on a few pixels
                x = 20.0f + static_cast<float>(gen.below(3));
                y = 20.0f + static_cast<float>(gen.below(3));
                break;
            case 1:  // along the board's sides
                x = gen.below(2) ? gen.range(-2.0f, 2.0f) : kBoard + gen.range(-2.0f, 2.0f);
                y = gen.range(-5.0f, kBoard + 5.0f);
                break;
            case 2:  // anywhere on the screen and beyond it
                x = gen.range(-400.0f, 1200.0f);
                y = gen.range(-400.0f, 900.0f);
                break;
            case 3:  // near the edges of every canvas of the table
                x = static_cast<float>(gen.below(700)) + gen.range(-1.0f, 1.0f);
                y = static_cast<float>(gen.below(400)) + gen.range(-1.0f, 1.0f);
                break;
            case 4:  // far off
                x = gen.below(2) ? 3.0e9f : -3.0e9f;
                y = gen.range(0.0f, kBoard);
                break;
            default:
                x = gen.range(0.0f, kBoard);
                y = gen.range(0.0f, kBoard);
        }
        if (i % 97 == 0) x = nan;
        if (i % 89 == 0) y = -inf;
        const float v = i % 7 == 0 ? odd_values[gen.below(10)] : gen.range(0.0f, 1.2f);
        sc.add_smell(x, y, v);
    }
    // Some leave the board and the array closes up behind them; some are eaten away one by
    // one, so the list is relinked in the middle.
    sc.xmax = kBoard;
    sc.ymax = kBoard;
    sc.move_smells();
    for (int i = 0; i < 50 && sc.smells != nullptr; ++i) {
        LinkFloat* lf = sc.smells;
        for (int k = gen.below(200); k > 0 && lf->next != nullptr; --k) lf = lf->next;
        sc.remove_lf(sc.smells, sc.num_smells, lf);
    }
}

/// Prepares both pages alike: a pattern to draw over, then the setup's canvas and pen.
Canvas prepare(const View& s, int page) {
    setactivepage(page);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    std::uint8_t* px = gfx::page_data_mut(page);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) px[i] = static_cast<std::uint8_t>(i * 7 % 13);
    Canvas can;
    can.set(s.cx, s.cy, s.cw, s.ch);
    can.wx = s.wx;
    can.wy = s.wy;
    can.scale = s.scale;
    can.clip();
    if (s.clip == 0) setviewport(can.x3, can.y3, can.x + can.w - 6, can.y + can.h - 6, 0);
    setlinestyle(s.style, 0, NORM_WIDTH);
    setwritemode(s.mode);
    setcolor(WHITE);
    return can;
}

std::string first_difference(int page_a, int page_b) {
    const std::uint8_t* a = gfx::page_data(page_a);
    const std::uint8_t* b = gfx::page_data(page_b);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) {
        if (a[i] != b[i])
            return "pixel " + std::to_string(i % SCREEN_W) + "," + std::to_string(i / SCREEN_W) +
                   ": " + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
    }
    return "";
}

/// Draws the scene's marks on page 0 and the plain walk's on page 1 under `s`; returns the
/// first pixel that differs (empty when none) and checks the colour left behind.
std::string compare(Scenario& sc, const View& s) {
    Canvas plain_can = prepare(s, 1);
    plain_smells(sc, plain_can);
    const int plain_color = getcolor();
    Canvas can = prepare(s, 0);
    sc.draw_smells(can);
    EXPECT_EQ(getcolor(), plain_color) << s.name;
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setwritemode(COPY_PUT);
    return first_difference(0, 1);
}

TEST(SmellMarks, MatchThePlainWalkInEveryView) {
    vtest::headless();
    Scenario sc;
    fill_particles(sc, 12345);
    ASSERT_GT(sc.num_smells, 1000);
    for (const View& s : kViews) EXPECT_EQ(compare(sc, s), "") << s.name;
}

TEST(SmellMarks, ATailOfTheListDrawsOnlyThatTail) {
    vtest::headless();
    Scenario sc;
    fill_particles(sc, 777);
    LinkFloat* const head = sc.smells;
    LinkFloat* tail = head;
    for (int k = 0; k < 400 && tail->next != nullptr; ++k) tail = tail->next;
    sc.smells = tail;  // the list now starts part way down the array
    for (const View& s : kViews) EXPECT_EQ(compare(sc, s), "") << s.name;
    sc.smells = head;
}

TEST(SmellMarks, NothingToDrawChangesNothing) {
    vtest::headless();
    Scenario sc;
    const View& s = kViews[0];
    EXPECT_EQ(compare(sc, s), "");  // no particles: the colour stays as it was set
    fill_particles(sc, 99);
    sc.dispflags.show_smell = 0;
    EXPECT_EQ(compare(sc, s), "");
}

}  // namespace
