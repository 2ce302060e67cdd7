// The drag figure of the drawing editor: drawn in exclusive-or so that every figure it drew
// on the way is gone again, changing nothing in the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boardo/boardo.h"
#include "main/edit_drawing.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using menutest::Frame;

/// The editor's canvas in its first view: 512 x 349 at 128 pixels a unit, centred on 0.
Canvas editor_canvas() {
    Canvas can;
    can.set(0, 0, 512, 349);
    can.scale = 128.0f;
    can.center_at(0.0f, 0.0f);
    return can;
}

BoardGlyph make_glyph(const std::vector<std::vector<float>>& pts) {
    BoardGlyph g;
    for (const auto& p : pts) g.add_point(p[0], p[1], static_cast<int>(p[2]));
    return g;
}

/// Draws the drawing as the editor does and returns the screen before the drag.
Frame draw_screen(const BoardGlyph& g, Canvas& can) {
    can.filltrim(BLACK, BLUE);
    g.draw2(can, 0.0f, 0.0f, 0.0, 15, 0, -1, -1, -1, COPY_PUT);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    return menutest::copy_page(0);
}

bool same(const Frame& a, const Frame& b) {
    return a == b;
}

/// Press the right button at (100, 100), move on through (130, 120) to (160, 150), release.
const char* const DRAG = "move 100 100\npress 2\nmove 130 120\nmove 160 150\nrelease 2\n";

struct PointCase {
    const char* name;
    std::vector<std::vector<float>> pts;
    int pt;
    int npts, circ;  // the figure left on the screen
};

class RubberPoint : public testing::TestWithParam<PointCase> {};

TEST_P(RubberPoint, FollowsTheMouseAndLeavesNoGhost) {
    const PointCase& c = GetParam();
    vtest::headless(DRAG);
    Canvas can = editor_canvas();
    BoardGlyph g = make_glyph(c.pts);
    const Frame before = draw_screen(g, can);
    // A figure from an earlier drag that the repaint has already covered: to be forgotten.
    rubber_npts = 3;
    for (int i = 0; i < 3; ++i) rubber_x[i] = rubber_y[i] = 40 + i;

    bo_rubberband(g, can, c.pt, -1);

    ASSERT_EQ(rubber_npts, c.npts);
    EXPECT_EQ(rubber_circ, c.circ);
    // The dragged point is at the mouse; a neighbour where the canvas shows it.
    EXPECT_EQ(rubber_x[c.circ], 160);
    EXPECT_EQ(rubber_y[c.circ], 150);
    for (int k = 0; k < c.npts; ++k) {
        if (k == c.circ) continue;
        const int i = c.pt - c.circ + k;
        EXPECT_EQ(rubber_x[k], 256 + static_cast<int>(c.pts[i][0] * 128)) << k;
        EXPECT_EQ(rubber_y[k], 174 + static_cast<int>(c.pts[i][1] * 128)) << k;
    }
    EXPECT_FALSE(same(menutest::copy_page(0), before));  // the last figure stays
    // Erasing the last figure gives back the screen exactly: nothing drawn on the way is left.
    can.clip();
    rubber_band(0, 0, nullptr, nullptr);
    EXPECT_TRUE(same(menutest::copy_page(0), before));
    EXPECT_EQ(g.num_points, static_cast<int>(c.pts.size()));
    for (std::size_t i = 0; i < c.pts.size(); ++i) EXPECT_EQ(g.points[2 * i], c.pts[i][0]);
}

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, RubberPoint,
    testing::Values(PointCase{"FirstPoint", {{0, 0, 15}, {1, 0, 15}, {1, 1, 4}}, 0, 2, 0},
                    PointCase{"MiddlePoint", {{0, 0, 15}, {1, 0, 15}, {1, 1, 4}}, 1, 3, 1},
                    PointCase{"LastPoint", {{0, 0, 15}, {1, 0, 15}, {1, 1, 4}}, 2, 2, 1},
                    PointCase{"OnlyPoint", {{0.5f, 0.5f, 15}}, 0, 1, 0}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

TEST(RubberSegment, FollowsTheMouseAndLeavesNoGhost) {
    vtest::headless(DRAG);
    Canvas can = editor_canvas();
    BoardGlyph g = make_glyph({{0, 0, 15}, {1, 0, 4}, {1, 0.5f, -1}, {0, 0.5f, 12}, {0, 1, 12}});
    const BoardGlyph original = g;
    const Frame before = draw_screen(g, can);

    bo_rubberband(g, can, -1, 1);

    // Lines are drawn in copy mode again: a line drawn twice stays.
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setcolor(WHITE);
    line(600, 10, 620, 10);
    line(600, 10, 620, 10);
    EXPECT_EQ(getpixel(610, 10), WHITE);
    setfillstyle(SOLID_FILL, BLACK);
    bar(600, 10, 620, 10);
    const Frame left = menutest::copy_page(0);
    EXPECT_FALSE(same(left, before));
    // One copy of segment 1 in white exclusive-or, moved by the drag: drawing it there once
    // more gives back the screen, so no copy was left on the way, nor at the start.
    float x0, y0, x1, y1;
    can.mouse_to_world(130, 120, x0, y0);  // the reading after the press starts the drag
    can.mouse_to_world(160, 150, x1, y1);
    can.clip();
    g.draw2(can, x1 - x0, y1 - y0, 0.0, 1, 1, -1, -1, 1, XOR_PUT);
    EXPECT_TRUE(same(menutest::copy_page(0), before));
    // Segment 0 was never part of the figure.
    EXPECT_EQ(menutest::pixel(left, 3 + 256 + 64, 3 + 174), RED);

    // The drawing is unchanged.
    ASSERT_EQ(g.num_points, original.num_points);
    for (int i = 0; i < 2 * g.num_points; ++i) EXPECT_EQ(g.points[i], original.points[i]);
}

TEST(RubberSegment, NothingToDragDrawsNothing) {
    // A point index past the end (left from before the drawing shrank) and no segment.
    vtest::headless(DRAG);
    Canvas can = editor_canvas();
    BoardGlyph g = make_glyph({{0, 0, 15}, {1, 0, 4}});
    const Frame before = draw_screen(g, can);
    rubber_npts = 0;
    bo_rubberband(g, can, 5, -1);
    EXPECT_EQ(rubber_npts, 0);
    EXPECT_TRUE(same(menutest::copy_page(0), before));
}

}  // namespace
