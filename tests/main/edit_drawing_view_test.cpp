// What the drawing editor shows: the drawing area and the panel, zooming, the grid and its
// limit, the blinking selection, the turning preview and the help key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edit_drawing_support.h"

namespace {

using namespace edtest;
using menutest::Frame;
using menutest::pixel;
using menutest::text_at;

// The middles of the check-box rows of the laid-out panel (15 high from y = 103), which
// this file checks pixel by pixel.
constexpr int SHOW_RADIUS_Y = 110, SHOW_GRID_Y = 140, SNAP_Y = 155;
constexpr int PICK_SEG_Y = 170, PICK_PT_Y = 185, NEW_PT_Y = 200;

/// A red line from (0, 0) to (1, 0), a pen-up move to (1, 0.5) and a line in the default
/// colour back to (0, 0.5).
std::string two_segs(EditorRun& ed) {
    ed.drawing_file("FIX.GLY", "np 4 xyc 0 0 15 xyc 1 0 4 xyc 1 0.5 -1 xyc 0 0.5 -2 endglyph\n");
    return EditorRun::choose("FIX");
}

std::string repeat(const std::string& step, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += step;
    return s;
}

/// Pixels of `color` in a rectangle of page 0 (corners included).
int count_color(const Frame& f, int x0, int y0, int x1, int y1, int color) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixel(f, x, y) == color;
    return n;
}

/// Grid dots in the empty upper-left part of the area, drawing units -1.95..-1.05 across and
/// -1.25..-0.35 down: nine columns and nine rows of the 0.1 grid.
int grid_dots(const Frame& f) {
    return count_color(f, mouse_x(-1.95), mouse_y(-1.25), mouse_x(-1.05), mouse_y(-0.35), WHITE);
}

TEST(EditDrawingView, DrawingAreaAndPanelAsLaidOut) {
    EditorRun ed;
    BoardGlyph bg;
    ASSERT_FALSE(ed.run(bg, two_segs(ed) + "move " + at(0.5, 0.0) + "\nwait 1\n"));
    const Frame f = menutest::copy_page(0);

    // The lines in their colours; the pen-up move is not shown.
    EXPECT_EQ(pixel(f, mouse_x(0.35), mouse_y(0.0)), RED);
    EXPECT_EQ(pixel(f, mouse_x(0.55), mouse_y(0.5)), WHITE);
    EXPECT_EQ(pixel(f, mouse_x(1.0), mouse_y(0.25)), BLACK);
    // The area's double frame in blue on the black ground; the canvas is 512 wide.
    for (int x : {0, 2, 510, 512}) EXPECT_EQ(pixel(f, x, 100), BLUE) << x;
    EXPECT_EQ(pixel(f, 1, 100), BLACK);
    EXPECT_EQ(grid_dots(f), 81);
    EXPECT_TRUE(text_at(f, 9, 336, "Mouse at: 0.500000 0.000000", WHITE));
    EXPECT_TRUE(text_at(f, 9, 320, "Grid Space 0.100000", WHITE));

    // The panel: blue ground with a light blue double frame, the widgets in one column.
    EXPECT_EQ(pixel(f, 513, 100), LIGHTBLUE);
    EXPECT_EQ(pixel(f, 514, 100), BLUE);
    EXPECT_EQ(pixel(f, 515, 100), LIGHTBLUE);
    EXPECT_EQ(pixel(f, 600, 300), BLUE);
    const struct {
        int y;
        const char* label;
    } buttons[] = {{9, "Load..."},      {29, "Save..."}, {214, "Delete"},
                   {234, "Try Rotate"}, {274, "Scale"},  {332, "Quit"}};
    for (const auto& b : buttons) {
        const int x = 576 - static_cast<int>(std::string(b.label).size()) * 4;
        EXPECT_TRUE(text_at(f, x, b.y, b.label, BLACK)) << b.label;
    }
    // The colour buttons are filled with their colours: default white, back black (its caption
    // then white), draw white.
    EXPECT_EQ(pixel(f, 520, 45), WHITE);
    EXPECT_EQ(pixel(f, 520, 65), BLACK);
    EXPECT_TRUE(text_at(f, 524, 69, "Back Color...", WHITE));
    EXPECT_EQ(pixel(f, 520, 85), WHITE);
    // Check boxes 15 high with their captions at x + 14; the mode boxes light blue.
    EXPECT_TRUE(text_at(f, 530, 106, "Show Radius", BLACK));
    EXPECT_TRUE(text_at(f, 530, 166, "Pick Seg", BLACK));
    EXPECT_EQ(pixel(f, 600, 170), LIGHTBLUE);
    EXPECT_EQ(pixel(f, 600, 110), LIGHTGRAY);
    // Ticked: Show Grid, Snap to Grid, Pick Seg; not ticked: Show Radius, Pick Pt., New Pt.
    for (int row : {SHOW_GRID_Y, SNAP_Y, PICK_SEG_Y})
        EXPECT_EQ(pixel(f, 518, row - 5), BLACK) << row;
    for (int row : {SHOW_RADIUS_Y, PICK_PT_Y, NEW_PT_Y})
        EXPECT_NE(pixel(f, 518, row - 5), BLACK) << row;
    // The number fields show their values.
    EXPECT_TRUE(text_at(f, 518, 121, "Grid: 0.100000", BLACK));
    EXPECT_TRUE(text_at(f, 518, 254, "Scale: 0.800000", BLACK));
}

TEST(EditDrawingView, RadiusShownGridHidden) {
    EditorRun ed;
    BoardGlyph bg;
    ASSERT_FALSE(ed.run(bg, two_segs(ed) + panel(SHOW_RADIUS) + panel(SHOW_GRID) + "wait 1\n"));
    const Frame f = menutest::copy_page(0);
    // One drawing unit (128 pixels) around the origin, in red.
    EXPECT_EQ(pixel(f, mouse_x(0.0), mouse_y(0.0) - 128), RED);
    EXPECT_EQ(pixel(f, mouse_x(0.0), mouse_y(0.0) + 128), RED);
    EXPECT_EQ(pixel(f, mouse_x(0.0) - 128, mouse_y(0.0)), RED);
    EXPECT_EQ(grid_dots(f), 0);
    EXPECT_FALSE(text_at(f, 9, 320, "Grid Space 0.100000", WHITE));
    EXPECT_EQ(count_color(f, 9, 320, 200, 327, WHITE), 0);
}

struct ZoomCase {
    const char* name;
    std::string keys;
    double unit;  // drawing units between the origin and a point 64 pixels right of it
};

class EditDrawingZoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(EditDrawingZoom, KeysChangeTheScaleAroundTheOrigin) {
    const ZoomCase& c = GetParam();
    EditorRun ed;
    BoardGlyph bg;
    // Grid hidden (no warning when zoomed out), no snapping: the point lands where clicked.
    std::string s = std::string(NEW_DRAWING) + panel(SHOW_GRID) + panel(SNAP) + panel(NEW_PT);
    s += c.keys + click_at(0.5, 0.0);
    ASSERT_FALSE(ed.run(bg, s));
    ASSERT_EQ(bg.num_points, 1);
    EXPECT_NEAR(bg.points[0], c.unit, c.unit * 1e-5);
    EXPECT_EQ(bg.points[1], 0.0f);  // the view stays centred on the origin
}

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, EditDrawingZoom,
    testing::Values(
        ZoomCase{"FirstView", "", 0.5},  // 128 pixels a unit
        ZoomCase{"PageUp", "ext pgup\n", 64 / 192.0},
        ZoomCase{"PageDown", "ext pgdn\n", 64 / (128 / 1.5)},
        // 128 * 1.5^13 is below 256 times the first scale; the 14th step is the last.
        ZoomCase{"PageUpStopsAtTheBound", repeat("ext pgup\n", 20), 64 / (128 * std::pow(1.5, 14))},
        ZoomCase{"PageDownHasNoBound", repeat("ext pgdn\n", 20), 64 / (128 / std::pow(1.5, 20))},
        ZoomCase{"HomeReturns", repeat("ext pgup\n", 3) + "ext home\n", 0.5},
        // Without the 0 before it, the scan code is an ordinary key.
        ZoomCase{"PlainLetterIgnored", "key I\n", 0.5}),
    [](const testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

TEST(EditDrawingView, GridTooFineIsRefusedAndSwitchedOff) {
    // 0.1 units are 12.8 pixels at first; two steps out they are 5.7, three steps 3.8.
    for (int steps : {2, 3}) {
        EditorRun ed;
        BoardGlyph bg;
        std::string s = std::string(NEW_DRAWING) + repeat("ext pgdn\n", steps);
        if (steps == 3) s += WARN_ANY;
        ASSERT_FALSE(ed.run(bg, s + "wait 1\n"));
        const Frame f = menutest::copy_page(0);
        const bool refused = steps == 3;
        ASSERT_EQ(ed.warnings.size(), refused ? 1u : 0u) << steps;
        if (refused) {
            EXPECT_TRUE(warning_line(ed.warnings[0], 0, "Grid spaceing too"));
            EXPECT_TRUE(warning_line(ed.warnings[0], 1, "small to display,"));
        }
        EXPECT_EQ(ink_at(f, 9, 320, "Grid Space 0.100000", WHITE), !refused) << steps;
        EXPECT_EQ(pixel(f, 518, SHOW_GRID_Y - 5) == BLACK, !refused) << steps;  // the tick
        EXPECT_EQ(count_color(f, 9, 9, 120, 120, WHITE) > 0, !refused) << steps;
    }
}

TEST(EditDrawingView, SelectedSegmentBlinks) {
    EditorRun ed;
    BoardGlyph bg;
    std::vector<int> seen;
    ed.on_screen = [&](const Frame& f) { seen.push_back(pixel(f, mouse_x(0.35), mouse_y(0.0))); };
    ASSERT_FALSE(ed.run(bg, two_segs(ed) + click_at(0.5, 0.0) + repeat("wait 100\n", 20)));
    // Shown in the complement of red for 0.15 s, in red for 0.5 s, again and again.
    int highlighted = 0, back_to_red = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        highlighted += seen[i] == LIGHTCYAN && seen[i - 1] == RED;
        back_to_red += seen[i] == RED && seen[i - 1] == LIGHTCYAN;
    }
    EXPECT_GE(highlighted, 2);
    EXPECT_GE(back_to_red, 2);
}

TEST(EditDrawingView, TryRotateTurnsOnceAndRedraws) {
    EditorRun ed;
    BoardGlyph bg;
    std::vector<int> pages;
    std::vector<Frame> shown;
    ed.on_delay = [&] {
        pages.push_back(getvisualpage());
        shown.push_back(menutest::copy_page(getvisualpage()));
    };
    Frame before, after;
    ed.on_screen = [&](const Frame& f) {
        if (pages.empty())
            before = f;
        else if (after.empty())
            after = f;
    };
    ASSERT_FALSE(ed.run(bg, two_segs(ed) + panel(ROTATE) + "wait 1\n"));

    // 101 frames, each drawn on the hidden page and then shown, ending on page 0.
    ASSERT_EQ(pages.size(), 101u);
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], static_cast<int>(i % 2));
    // Over the whole screen the origin is at (256, 174). The red line points right at first
    // and down after a quarter turn (growing angles turn clockwise on the screen).
    EXPECT_EQ(pixel(shown[0], 256 + 64, 174), RED);
    EXPECT_EQ(pixel(shown[25], 256, 174 + 64), RED);
    EXPECT_EQ(pixel(shown[25], 256 + 64, 174), BLACK);
    EXPECT_TRUE(shown[100] == shown[0]);  // once around, back where it started
    // The editor is drawn again as it was; the drawing and its mark are untouched.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(count_color(before, 0, 0, 512, 349, RED), count_color(after, 0, 0, 512, 349, RED));
    // (Below y = 330 the pointer line is rewritten on a bar that hides the grid dots under it.)
    bool same_area = true;
    for (int y = 0; y <= 330; ++y)
        for (int x = 0; x <= 512; ++x)
            same_area = same_area && pixel(before, x, y) == pixel(after, x, y);
    EXPECT_TRUE(same_area);
    EXPECT_TRUE(text_at(after, 548, 9, "Load...", BLACK));
    EXPECT_EQ(bg.num_points, 4);
    EXPECT_TRUE(ed.warnings.empty());
}

TEST(EditDrawingView, F1ShowsTheEditorsHelpPage) {
    EditorRun ed;
    BoardGlyph bg;
    bool help_shown = false;
    ed.on_screen = [&](const Frame& f) {
        help_shown = help_shown || (text_at(f, 586, 336, "[Done]", YELLOW) &&
                                    text_at(f, 5, 12, "THE DRAWING EDITOR", LIGHTGREEN));
    };
    ASSERT_FALSE(ed.run(bg, two_segs(ed) + "ext f1\nwait 1\nkey \\x20\nwait 1\n"));
    EXPECT_TRUE(help_shown);
    const Frame f = menutest::copy_page(0);
    EXPECT_TRUE(text_at(f, 548, 9, "Load...", BLACK));
    EXPECT_EQ(pixel(f, mouse_x(0.35), mouse_y(0.0)), RED);
}

}  // namespace
