// The drawing editor's added keys and its refused scale factors: Ctrl+Z and Ctrl+Y take back
// and make again every kind of change, A shows the whole drawing, and a scale factor that is
// no positive number is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "edit_drawing_support.h"
#include "screen_text.h"
#include "undo_support.h"

namespace {

using namespace edtest;
using menutest::Frame;
using namespace undotest;  // the undo tests' shared support

/// A new drawing of three points, (0, 0), (0.5, 0) and (0.5, 0.5), with New Pt. still on.
std::string three_points() {
    return std::string(NEW_DRAWING) + panel(NEW_PT) + click_at(0.0, 0.0) + click_at(0.5, 0.0) +
           click_at(0.5, 0.5);
}

/// The drawing's file text once the editor has made the three points and done `script`.
std::string text_after(const std::string& script) {
    EditorRun ed;
    ed.drawing_file("ROCK.GLY", vtest::read_text(std::string(VORLAN_DIST_DIR) + "/ROCK.GLY")
                                    .substr(std::string("glyphfile\n").size()));
    BoardGlyph bg;
    EXPECT_FALSE(ed.run(bg, three_points() + script));
    EXPECT_TRUE(ed.probe->script_done());
    return without_dir(file_text(bg), ed.dir);
}

class EditDrawingUndo : public testing::TestWithParam<ChangeCase> {};

TEST_P(EditDrawingUndo, UndoGivesTheTextBeforeAndRedoTheTextAfter) {
    expect_undo_round_trip(text_after, GetParam().change);
}

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, EditDrawingUndo,
    testing::Values(
        ChangeCase{"AddPoint", click_at(-0.5, 0.5)},
        ChangeCase{"AddPenUpPoint", click_at(0.0, 0.0, 4) + "wait 1\n" + click_at(-0.5, -0.5)},
        ChangeCase{"DragPoint", panel(PICK_PT) + click_at(0.5, 0.5) + drag(0.5, 0.5, -0.3, 0.8)},
        ChangeCase{"DragSegment",
                   panel(PICK_SEG) + click_at(0.25, 0.0) + drag(0.25, 0.0, 0.25, -0.5)},
        ChangeCase{"DeletePoint", panel(PICK_PT) + click_at(0.5, 0.0) + panel(DELETE)},
        ChangeCase{"DeleteKey", panel(PICK_PT) + click_at(0.5, 0.0) + "ext DEL\n"},
        ChangeCase{"RecolourPoint",
                   panel(PICK_PT) + click_at(0.5, 0.5) + panel(DRAW_COLOR) + color_cell(RED)},
        ChangeCase{"RecolourSegment",
                   panel(PICK_SEG) + click_at(0.25, 0.0) + panel(DRAW_COLOR) + color_cell(GREEN)},
        ChangeCase{"Scale", panel(SCALE)},
        ChangeCase{"Load", panel(LOAD) + answer("Load") + EditorRun::choose("ROCK")},
        ChangeCase{"New", panel(LOAD) + answer("Load") + NEW_DRAWING}),
    [](const testing::TestParamInfo<ChangeCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditDrawingUndoHistory, MoreThanAHundredPointsGoAndComeBackAndANewChangeClearsTheRedo) {
    const std::string before = text_after("");
    std::string added;
    for (int i = 0; i < 105; ++i) added += click_at(-1.5 + (i % 10) * 0.1, -1.0 + (i / 10) * 0.1);
    const std::string after = text_after(added);
    ASSERT_NE(after, before);
    EXPECT_EQ(text_after(added + times(105, UNDO)), before);
    EXPECT_EQ(text_after(added + times(105, UNDO) + times(105, REDO)), after);
    EXPECT_EQ(text_after(click_at(-1.0, -1.0) + UNDO + click_at(1.0, 1.0) + REDO),
              text_after(click_at(1.0, 1.0)));
}

TEST(EditDrawingUndoHistory, TheSelectionComesBackWithTheState) {
    // The point selected before the drag that was taken back is the one recoloured, and
    // only the colour shows.
    const std::string pick = panel(PICK_PT) + click_at(0.5, 0.5);
    const std::string red = panel(DRAW_COLOR) + color_cell(RED);
    EXPECT_EQ(text_after(pick + drag(0.5, 0.5, -0.3, 0.8) + UNDO + red), text_after(pick + red));
}

// ---------------------------------------------------------------------------------------------
// Scale factors

/// Clears the Scale field and types `text` without Enter.
std::string typed_scale(const std::string& text) {
    std::string s = panel(SCALE_FIELD);
    for (char c : std::string(12, '\b') + text)
        s += "key " + (c == '\b' ? std::string("\\x08") : std::string(1, c)) + "\n";
    return s;
}

TEST(EditDrawingScale, AFactorThatIsNoPositiveNumberIsRefusedAndTheDrawingStays) {
    struct Case {
        const char* name;
        std::string steps;
        const char* warning;
    };
    const Case cases[] = {
        {"0 entered", set_field(SCALE_FIELD, "0") + panel(SCALE), "The scale factor must be"},
        {"-1 entered", set_field(SCALE_FIELD, "-1") + panel(SCALE), "The scale factor must be"},
        {"0 typed", typed_scale("0") + panel(SCALE), "The scale factor must be"},
        {"nan typed", typed_scale("nan") + panel(SCALE), "Must be a number."},
        {"inf typed", typed_scale("inf") + panel(SCALE), "Must be a number."},
    };
    const std::string before = text_after("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun ed;
        BoardGlyph bg;
        ASSERT_FALSE(ed.run(bg, three_points() + c.steps + answer("O.K.")));
        EXPECT_TRUE(ed.probe->script_done());
        EXPECT_EQ(file_text(bg), before);
        ASSERT_EQ(ed.warnings.size(), 1u);
        EXPECT_TRUE(warning_line(ed.warnings[0], 0, c.warning));
    }
    // The field shows the last good factor again: Scale then applies 0.8.
    EditorRun ed;
    BoardGlyph bg;
    ASSERT_FALSE(ed.run(bg, three_points() + set_field(SCALE_FIELD, "0") + panel(SCALE) +
                                answer("O.K.") + panel(SCALE)));
    ASSERT_EQ(bg.num_points, 3);
    EXPECT_EQ(bg.points[2], 0.5f * 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Show all

/// The drawing point the editor shows for mouse pixel (x, y) once `script` is done.
bool shown_at(const std::string& script, int x, int y, BoardGlyph& bg, double& wx, double& wy) {
    EditorRun ed;
    std::snprintf(dirpop.load_dir_name, sizeof dirpop.load_dir_name, "%s", VORLAN_DIST_DIR);
    Frame last;
    ed.on_screen = [&](const Frame& f) { last = f; };
    const std::string to = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    EXPECT_FALSE(ed.run(bg, script + to + "wait 1\n" + to));
    const std::string line = screentext::read_line(last, 9, 3 + 349 - 16, 60, WHITE);
    return std::sscanf(line.c_str(), "Mouse at: %lf %lf", &wx, &wy) == 2;
}

// ---------------------------------------------------------------------------------------------
// Zoom

/// The x the "Mouse at" line shows for mouse pixel (100, 100) after `keys` on a new drawing
/// without the grid (whose warning would wait for a click); NaN when it reads no number.
double x_shown_after(const std::string& keys) {
    EditorRun ed;
    BoardGlyph bg;
    Frame last;
    ed.on_screen = [&](const Frame& f) { last = f; };
    const std::string to = "move 100 100\n";
    EXPECT_FALSE(
        ed.run(bg, std::string(NEW_DRAWING) + panel(SHOW_GRID) + keys + to + "wait 1\n" + to));
    // Far out the numbers run past the drawing area: only x is read.
    const std::string line = screentext::read_line(last, 9, 3 + 349 - 16, 62, WHITE);
    double x = std::nan("");
    if (std::sscanf(line.c_str(), "Mouse at: %lf", &x) != 1) return std::nan("");
    return x;
}

TEST(EditDrawingZoom, ZoomingFarOutStopsAndTheViewStillGivesFinitePositions) {
    const double far = x_shown_after(times(300, "ext PGDN\n") + "ext PGUP\n");
    EXPECT_TRUE(std::isfinite(far)) << far;
    EXPECT_LT(far, -1.0e20);  // far out all the same
    // Home comes back to the first view: pixel 100 is 3 + 256 pixels left of the origin.
    EXPECT_NEAR(x_shown_after(times(300, "ext PGDN\n") + "ext HOME\n"), (100 - 3 - 256) / 128.0,
                1e-5);
}

TEST(EditDrawingShowAll, AShowsTheWholeDrawingOfEverySampleAboutItsOrigin) {
    std::vector<std::string> files = undotest::samples(".GLY");
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.size() - 4);
        const std::string load = EditorRun::choose(name) + "key A\nwait 1\n";
        BoardGlyph bg;
        double left, top, right, bottom;
        ASSERT_TRUE(shown_at(load, 4, 4, bg, left, top));
        ASSERT_TRUE(shown_at(load, 508, 345, bg, right, bottom));
        ASSERT_GT(bg.num_points, 1);
        // Still about the origin: it lies at pixel 256 of the 506 of the area, so the two
        // corners' distances from it differ by 6 pixels.
        EXPECT_NEAR(left + right, 0.0, 8.0 * (right - left) / 504);
        double reach_x = 0.0, reach_y = 0.0;
        for (int i = 0; i < bg.num_points; ++i) {
            const double x = bg.points[2 * i], y = bg.points[2 * i + 1];
            EXPECT_GT(x, left);
            EXPECT_LT(x, right);
            EXPECT_GT(y, top);
            EXPECT_LT(y, bottom);
            reach_x = std::max(reach_x, std::fabs(x));
            reach_y = std::max(reach_y, std::fabs(y));
        }
        // Large: the farthest point lies near the edge it is farthest towards.
        EXPECT_GT(std::max(reach_x / right, reach_y / bottom), 0.85)
            << reach_x << " " << reach_y << " " << left << " " << top << " " << right << " "
            << bottom;
    }
}

TEST(EditDrawingShowAll, TheScaleFieldWithTheKeyboardKeepsTheKey) {
    Frame before_key, after_key;
    std::string s = three_points() + panel(SCALE_FIELD);
    for (int i = 0; i < 12; ++i) s += "key \\x08\n";
    s += "wait 1\n";
    for (const std::string& steps : {s, s + "key A\nwait 1\nwait 1\n"}) {
        EditorRun ed;
        BoardGlyph bg;
        ed.on_screen = [&](const Frame& f) { after_key = f; };
        ASSERT_FALSE(ed.run(bg, steps));
        EXPECT_TRUE(ed.probe->script_done());
        if (steps == s) before_key = after_key;
    }
    for (int y = 3; y < 346; ++y)
        for (int x = 3; x < 509; ++x)
            ASSERT_EQ(menutest::pixel(after_key, x, y), menutest::pixel(before_key, x, y))
                << x << " " << y;
    EXPECT_NE(after_key, before_key);
}

}  // namespace
