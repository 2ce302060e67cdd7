// The drawing editor driven headless by scripted mouse and keys: a whole session from a new
// drawing to the saved file, then the single behaviours with their edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_edit_drawing_support.h"

namespace {

using namespace edtest;
using menutest::Frame;
using menutest::pixel;
using menutest::text_at;

struct Pt {
    float x, y;
    int c;
};

void expect_points(const BoardGlyph& g, const std::vector<Pt>& want, float tol = 1e-6f) {
    ASSERT_EQ(g.num_points, static_cast<int>(want.size()));
    for (int i = 0; i < g.num_points; ++i) {
        EXPECT_NEAR(g.points[2 * i], want[i].x, tol) << "point " << i;
        EXPECT_NEAR(g.points[2 * i + 1], want[i].y, tol) << "point " << i;
        EXPECT_EQ(g.colors[i], want[i].c) << "point " << i;
    }
}

/// Two segments: a red line from (0, 0) to (1, 0), a pen-up move to (1, 0.5) and a line in
/// the default colour back to (0, 0.5).
const char* const TWO_SEGS =
    "np 4 xyc 0 0 15\n xyc 1 0 4\n xyc 1 0.5 -1\n xyc 0 0.5 -2\nendglyph\n";

// ---------------------------------------------------------------------------------------------
// A whole session

TEST(EditDrawingSession, NewDrawingEditedSavedAndQuit) {
    EditorRun ed;
    BoardGlyph bg;
    std::string s = NEW_DRAWING;
    // Two points snapped to the 0.1 grid, a pen-up point by the middle button, two more.
    s += panel(NEW_PT);
    s += click_at(0.43, -0.27) + click_at(1.02, -0.3);
    s += click_at(0.7, 0.0, 4);
    s += click_at(0.4, 0.31) + click_at(1.0, 0.3) + click_at(1.5, 0.5);
    // Segment 1 recoloured red, then dragged 0.2 down.
    s += panel(PICK_SEG) + click_at(0.7, 0.3) + panel(DRAW_COLOR) + color_cell(12);
    s += drag(0.7, 0.3, 0.7, 0.5);
    // Point 1 dragged, then given the default colour; point 4 deleted.
    s += panel(PICK_PT) + click_at(1.0, -0.3) + drag(1.0, -0.3, 1.2, -0.4);
    s += panel(DRAW_COLOR) + color_cell(-2);
    s += click_at(1.5, 0.7) + panel(DELETE);
    // Saved as BUG.GLY, scaled after the save, then Quit: Cancel first, then Quit anyway.
    s += panel(SAVE) + EditorRun::choose("BUG");
    s += panel(SCALE);
    s += panel(QUIT) + WARN_SECOND + panel(QUIT) + WARN_FIRST;

    ASSERT_TRUE(ed.run(bg, s));
    EXPECT_TRUE(ed.probe->script_done());

    EXPECT_EQ(vtest::read_text(ed.dir + "/BUG.GLY"),
              "glyphfile\n"
              "np 4     xyc 0.400000 -0.300000 15\n"
              "    xyc 1.200000 -0.400000 -2\n"
              "    xyc 0.400000 0.500000 -1\n"
              "    xyc 1.000000 0.500000 12\n"
              "endglyph\n");
    // The drawing stays in bg, with the scaling done after the save.
    expect_points(bg,
                  {{0.32f, -0.24f, 15}, {0.96f, -0.32f, -2}, {0.32f, 0.4f, -1}, {0.8f, 0.4f, 12}});

    // Quit asked twice, both times with the work marked unsaved; leaving clears the mark.
    ASSERT_EQ(ed.warnings.size(), 2u);
    for (const Frame& f : ed.warnings) {
        EXPECT_TRUE(warning_line(f, 0, "The current Beast Drawing"));
        EXPECT_TRUE(warning_line(f, 1, "has been edited."));
        EXPECT_TRUE(warning_line(f, 2, "Quit anyway?"));
    }
    EXPECT_EQ(ed.unsaved_at_warning, (std::vector<int>{1, 1}));
    EXPECT_EQ(unsaved_work, 0);
}

TEST(EditDrawingSession, CancellingTheFirstChooserLeavesAtOnce) {
    EditorRun ed;
    BoardGlyph bg;
    bg.add_point(1, 2, 3);
    ASSERT_TRUE(ed.run(bg, CANCEL_CHOOSER));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(bg.num_points, 1);
    // The editor never drew its panel: the chooser's grey ground is what is left there.
    EXPECT_EQ(gfx::page_pixel(0, 600, 17), DARKGRAY);
}

}  // namespace
