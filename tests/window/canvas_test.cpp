// Canvas transforms, frames, grid and the exclusive-or rubber band.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

// Returns a copy of page 0, one byte per pixel, with (x, y) at index x + y * SCREEN_W. It must be
// a copy because the tests go on drawing and then compare the snapshot with the changed page.
std::vector<std::uint8_t> page0() {
    const std::uint8_t* p = gfx::page_data(0);
    return std::vector<std::uint8_t>(p, p + SCREEN_W * SCREEN_H);
}

/// Fills the screen with a pattern of all sixteen colours, so exclusive-or changes show.
void paint_pattern() {
    // putpixel works on the active page and relative to the viewport. A viewport left behind by an
    // earlier clip() would shift and cut the pattern.
    setactivepage(0);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) putpixel(x, y, (x / 7 + y / 5) % 16);
}

TEST(Canvas, SettersKeepInsetMembersInStep) {
    Canvas c;
    EXPECT_FLOAT_EQ(c.scale, 1.0f);
    c.set(10, 20, 300, 200);
    EXPECT_EQ(c.x3, 13);
    EXPECT_EQ(c.y3, 23);
    EXPECT_EQ(c.w6, 294);
    EXPECT_EQ(c.h6, 194);
    // Each single setter has to refresh its own derived member: x 5 gives x3 = 8, h 50 gives h6 =
    // 44, while y and w stay as set.
    c.setx(5);
    c.seth(50);
    EXPECT_EQ(c.getx(), 5);
    EXPECT_EQ(c.x3, 8);
    EXPECT_EQ(c.geth(), 50);
    EXPECT_EQ(c.h6, 44);
    EXPECT_EQ(c.gety(), 20);
    EXPECT_EQ(c.getw(), 300);
}

TEST(Canvas, FullScreenCentredOnOrigin) {
    Canvas c;
    c.set(0, 0, 640, 350);
    c.center_at(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.wx, -320.0f);
    EXPECT_FLOAT_EQ(c.wy, -175.0f);
    int mx = 0, my = 0;
    // Mouse coordinates count from the screen corner and include the inset of 3: (0 + 320) * 1 + 0
    // + 3 = 323, and 175 + 3 = 178.
    c.world_to_mouse(0.0f, 0.0f, mx, my);
    EXPECT_EQ(mx, 323);
    EXPECT_EQ(my, 178);
    // Starting at 1 means the expected zeros can only come from the call.
    float wx = 1, wy = 1;
    c.mouse_to_world(323, 178, wx, wy);
    EXPECT_FLOAT_EQ(wx, 0.0f);
    EXPECT_FLOAT_EQ(wy, 0.0f);
}

TEST(Canvas, CenterUsesIntegerHalvesBeforeScaling) {
    Canvas c;
    c.set(0, 0, 101, 51);  // halves 50 and 25, not 50.5 and 25.5
    c.scale = 4.0f;
    c.center_at(10.0f, -2.0f);
    // 50 / 4 is 12.5, so wx is -2.5; a half of 50.5 would give -2.625.
    EXPECT_FLOAT_EQ(c.wx, 10.0f - 50.0f / 4.0f);
    EXPECT_FLOAT_EQ(c.wy, -2.0f - 25.0f / 4.0f);
}

// One world-to-pixel case; the test uses the same numbers for both axes, so one expected value
// serves x and y.
struct PixCase {
    float scale, wx, wxx;
    int expected;
};

// The negative rows tell truncation from rounding down: (-0.29 - 0) * 10 is -2.9, which must
// become -2 and not -3.
TEST(Canvas, WorldToPixTruncatesTowardZero) {
    const PixCase cases[] = {
        {1.0f, 0.0f, 2.9f, 2},     {1.0f, 0.0f, -2.9f, -2}, {10.0f, 0.0f, 0.29f, 2},
        {10.0f, 0.0f, -0.29f, -2}, {2.0f, 1.0f, 0.0f, -2},  {1.0f, 0.5f, 0.5f, 0},
    };
    for (const auto& k : cases) {
        Canvas c;
        c.set(0, 0, 100, 100);
        c.scale = k.scale;
        c.wx = k.wx;
        c.wy = k.wx;
        // No case expects 99, so an output left unwritten fails.
        int px = 99, py = 99;
        c.world_to_pix(k.wxx, k.wxx, px, py);
        EXPECT_EQ(px, k.expected) << "scale " << k.scale << " wx " << k.wx << " x " << k.wxx;
        EXPECT_EQ(py, k.expected);
    }
}

// Converting a float outside the range of int, or a NaN, is undefined in C++, so such values have
// to be caught before the conversion. The test asks only for a large magnitude, not for a
// particular sign.
TEST(Canvas, WorldToPixPinsPointsBeyondIntRangeFarOffScreen) {
    Canvas c;
    c.set(0, 0, 100, 100);
    c.scale = 1000.0f;
    const float huge[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
    for (float v : huge) {
        int px = 0, py = 0;
        c.world_to_pix(v, 1.0f, px, py);
        EXPECT_GE(std::abs(px), 1000000000) << v;
        // The other axis is still computed normally, 1 * 1000, although x was pinned.
        EXPECT_EQ(py, 1000);
    }
}

TEST(Canvas, InverseAtScaleTenIsATenthOfAUnit) {
    Canvas c;
    c.set(0, 0, 640, 350);
    c.scale = 10.0f;
    c.wx = 3.0f;
    c.wy = -1.0f;
    float wx = 0, wy = 0;
    c.pix_to_world(1, 0, wx, wy);
    EXPECT_FLOAT_EQ(wx, 3.1f);
    EXPECT_FLOAT_EQ(wy, -1.0f);
    // set() moves the rectangle but keeps scale, wx and wy. Mouse x 28 is therefore pixel 28 - 20
    // - 3 = 5, and 5 / 10 + 3 = 3.5.
    c.set(20, 30, 200, 100);
    c.mouse_to_world(20 + 3 + 5, 30 + 3, wx, wy);
    EXPECT_FLOAT_EQ(wx, 3.5f);
    int mx = 0, my = 0;
    c.world_to_mouse(3.5f, -1.0f, mx, my);
    EXPECT_EQ(mx, 28);
    EXPECT_EQ(my, 33);
}

TEST(Canvas, ClipViewportInsetsThreeAndSix) {
    vtest::headless();
    Canvas c;
    c.set(10, 20, 100, 50);
    // The left edge is x + 3 but the right edge is x + w - 6, here 10 + 94 = 104; top and bottom
    // follow the same rule with 20 + 3 and 20 + 44.
    c.clip();
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 13);
    EXPECT_EQ(vp.top, 23);
    EXPECT_EQ(vp.right, 104);
    EXPECT_EQ(vp.bottom, 64);
    EXPECT_NE(vp.clip, 0);
}

TEST(Canvas, TrimDrawsDoubleFrameAndClips) {
    vtest::headless();
    Canvas c;
    c.set(10, 20, 100, 50);
    c.trim(LIGHTRED);
    auto p = [](int x, int y) { return gfx::page_pixel(0, x, y); };
    // outer frame (0,0)-(w,h) and inner (2,2)-(w-2,h-2), relative to (10,20)
    EXPECT_EQ(p(10, 20), LIGHTRED);
    // The far corner lies at x + w, y + h inclusive, so the frame spans w + 1 by h + 1 pixels.
    EXPECT_EQ(p(110, 70), LIGHTRED);
    EXPECT_EQ(p(60, 20), LIGHTRED);
    EXPECT_EQ(p(12, 22), LIGHTRED);
    EXPECT_EQ(p(108, 68), LIGHTRED);
    EXPECT_EQ(p(11, 21), BLACK);  // gap between the two frames
    EXPECT_EQ(p(50, 40), BLACK);  // inside untouched
    EXPECT_EQ(p(111, 71), BLACK);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 13);
    EXPECT_EQ(vp.top, 23);
}

TEST(Canvas, FillCoversWholeRectangleAndKeepsItsViewport) {
    vtest::headless();
    Canvas c;
    c.set(10, 20, 100, 50);
    c.fill(GREEN);
    EXPECT_EQ(gfx::page_pixel(0, 10, 20), GREEN);
    EXPECT_EQ(gfx::page_pixel(0, 110, 70), GREEN);
    EXPECT_EQ(gfx::page_pixel(0, 9, 20), BLACK);
    EXPECT_EQ(gfx::page_pixel(0, 111, 70), BLACK);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 10);
    EXPECT_EQ(vp.top, 20);
    // Unlike trim(), fill() leaves the viewport on the whole rectangle, without the inset.
    EXPECT_EQ(vp.right, 110);
    EXPECT_EQ(vp.bottom, 70);
}

TEST(Canvas, FilltrimFillsInsideTheOuterFrame) {
    vtest::headless();
    Canvas c;
    c.set(10, 20, 100, 50);
    // The frames must end up on top of the fill, and the viewport left behind is the inset one of
    // clip().
    c.filltrim(BLUE, WHITE);
    EXPECT_EQ(gfx::page_pixel(0, 10, 20), WHITE);
    EXPECT_EQ(gfx::page_pixel(0, 11, 21), BLUE);  // between the frames: the fill
    EXPECT_EQ(gfx::page_pixel(0, 12, 22), WHITE);
    EXPECT_EQ(gfx::page_pixel(0, 50, 40), BLUE);
    EXPECT_EQ(gfx::page_pixel(0, 109, 69), BLUE);
    EXPECT_EQ(gfx::page_pixel(0, 110, 70), WHITE);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 13);
    EXPECT_EQ(vp.bottom, 64);
}

/// Lit pixels of page 0 in `color`.
std::set<std::pair<int, int>> lit(int color) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            if (gfx::page_pixel(0, x, y) == color) out.insert({x, y});
    return out;
}

TEST(Canvas, GridDotsAtSnappedMultiples) {
    vtest::headless();
    Canvas c;
    c.set(0, 0, 100, 60);
    c.scale = 10.0f;
    c.wx = 0.7f;  // snaps to 0: the column at -7 pixels falls off the screen
    c.wy = 0.0f;
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    // Dots lie 2 * 10 = 20 pixels apart, the first visible column at (2 - 0.7) * 10 = 13. The
    // viewport is the whole screen, so the missing column at 113 and row at 80 show that the grid
    // itself stops at w and h.
    c.draw_grid(2.0f, YELLOW);
    std::set<std::pair<int, int>> want;
    for (int y : {0, 20, 40, 60})
        for (int x : {13, 33, 53, 73, 93}) want.insert({x, y});
    EXPECT_EQ(lit(YELLOW), want);
}

TEST(Canvas, GridInsideClipIsRelativeToDrawingArea) {
    vtest::headless();
    Canvas c;
    c.set(100, 100, 50, 50);
    c.scale = 1.0f;
    c.wx = -5.0f;
    c.wy = -5.0f;
    // Dots are placed relative to the current viewport, so clip() has to come before draw_grid().
    c.clip();
    c.draw_grid(20.0f, WHITE);
    // world 0 and 20 -> pixels 5 and 25 of the drawing area at (103, 103); world 40 -> 45,
    // outside the clip (the area ends at 144).
    std::set<std::pair<int, int>> want;
    for (int y : {108, 128})
        for (int x : {108, 128}) want.insert({x, y});
    EXPECT_EQ(lit(WHITE), want);
}

TEST(Canvas, GridWithZeroSpacingDrawsNothing) {
    vtest::headless();
    Canvas c;
    c.set(0, 0, 100, 100);
    // A step of zero would never move a loop forward, so the call has to return without drawing.
    c.draw_grid(0.0f, WHITE);
    EXPECT_TRUE(lit(WHITE).empty());
}

TEST(Canvas, GridFarFromTheOriginEndsWhereTheSpacingNoLongerAdvances) {
    // At 1e8 floats lie 8 apart: a spacing of 1 leaves every coordinate where it is.
    vtest::headless();
    Canvas c;
    c.set(0, 0, 100, 100);
    c.scale = 1.0e-7f;
    // The left edge becomes 1e8 - 50 / 1e-7, about -4e8, where adding 1 to a float also changes
    // nothing.
    c.center_at(1.0e8f, 1.0e8f);
    c.draw_grid(1.0f, WHITE);
    // Reaching this line shows that the loop ended; one dot may be drawn before it does.
    EXPECT_LE(lit(WHITE).size(), 1u);
}

class RubberBand : public ::testing::Test {
  protected:
    void SetUp() override {
        vtest::headless();
        paint_pattern();
        // rubber_npts is global and outlives a test. A count left over would make the next
        // rubber_band() "erase" a figure that the fresh pattern does not contain.
        rubber_npts = 0;
        before_ = page0();
    }
    std::vector<std::uint8_t> before_;
};

TEST_F(RubberBand, DrawThenEraseRestoresScreen) {
    const int xs[2] = {100, 200}, ys[2] = {50, 120};
    rubber_band(2, 1, xs, ys);
    EXPECT_EQ(rubber_npts, 2);
    EXPECT_EQ(rubber_circ, 1);
    EXPECT_EQ(rubber_x[1], 200);
    EXPECT_NE(page0(), before_);
    // the handle square around point 1 is inverted with white
    const int at = (200 + 3) + (120 + 3) * SCREEN_W;
    EXPECT_EQ(page0()[at], before_[at] ^ 15);
    // With no points the call only erases: drawing the remembered figure a second time with
    // exclusive-or restores every pixel.
    rubber_band(0, 0, xs, ys);
    EXPECT_EQ(rubber_npts, 0);
    EXPECT_EQ(page0(), before_);
}

TEST_F(RubberBand, MovingErasesTheOldFigure) {
    const int a_x[3] = {10, 60, 110}, a_y[3] = {10, 80, 10};
    const int b_x[3] = {300, 350, 400}, b_y[3] = {200, 250, 200};
    rubber_band(3, 1, a_x, a_y);
    rubber_band(3, 1, b_x, b_y);
    const auto shown = page0();
    // the same figure drawn alone on the clean screen gives the same pixels
    paint_pattern();
    // rubber_private() draws without erasing an earlier figure, which makes it the reference here.
    // Without the repaint above, it would cancel the figure already shown.
    rubber_private(3, 1, b_x, b_y);
    EXPECT_EQ(shown, page0());
}

TEST_F(RubberBand, HandleMarksThePointNamedByCirc) {
    const int xs[2] = {100, 200}, ys[2] = {100, 100};
    auto corner_changed = [&](int x, int y) {
        // The corner 3 pixels up and left is on the handle square but off the horizontal line at y
        // = 100, so a change there means a handle.
        const int at = (x - 3) + (y - 3) * SCREEN_W;
        return page0()[at] != before_[at];
    };
    rubber_private(2, 0, xs, ys);
    EXPECT_TRUE(corner_changed(100, 100));
    EXPECT_FALSE(corner_changed(200, 100));
    rubber_private(2, 0, xs, ys);
    EXPECT_EQ(page0(), before_);
    rubber_private(2, 2, xs, ys);  // circ == npts: no point marked, only the line
    EXPECT_FALSE(corner_changed(100, 100));
    EXPECT_FALSE(corner_changed(200, 100));
    // The midpoint belongs to the line alone, so its inverted colour proves the line is drawn even
    // without a handle.
    const int mid = 150 + 100 * SCREEN_W;
    EXPECT_EQ(page0()[mid], before_[mid] ^ 15);
}

TEST_F(RubberBand, ForgettingTheFigureLeavesItOnScreen) {
    const int xs[2] = {100, 200}, ys[2] = {50, 120};
    rubber_band(2, 1, xs, ys);
    const auto with_figure = page0();
    // Whoever repaints the screen must reset the count, or the next call would draw the old figure
    // onto the new picture instead of removing it.
    rubber_npts = 0;  // the screen was repainted: nothing to erase
    rubber_band(0, 0, xs, ys);
    EXPECT_EQ(page0(), with_figure);
}

TEST_F(RubberBand, WriteModeReturnsToCopy) {
    const int xs[2] = {100, 200}, ys[2] = {50, 120};
    rubber_band(2, 0, xs, ys);
    setcolor(RED);
    // The pattern holds colour 12 at (5, 300). If exclusive-or were still on, two red lines would
    // cancel and leave 12 instead of RED.
    line(0, 300, 10, 300);
    line(0, 300, 10, 300);  // copy mode: drawing twice keeps the line
    EXPECT_EQ(gfx::page_pixel(0, 5, 300), RED);
}

}  // namespace
