// The drawing editor driven headless by scripted mouse and keys: a whole session from a new
// drawing to the saved file, then the single behaviours with their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "edit_drawing_support.h"
#include "load_fault.h"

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
    s += panel(QUIT) + answer("Cancel") + panel(QUIT) + answer("Quit");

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

// ---------------------------------------------------------------------------------------------
// Placing points

/// Starts a new drawing with "New Pt." on.
std::string new_points() {
    return std::string(NEW_DRAWING) + panel(NEW_PT);
}

struct SnapCase {
    const char* name;
    std::string setup;  // panel steps before the click
    Pt want;
};

class EditDrawingSnap : public testing::TestWithParam<SnapCase> {};

TEST_P(EditDrawingSnap, ClickReleasedAtPointAddsIt) {
    const SnapCase& c = GetParam();
    EditorRun ed;
    BoardGlyph bg;
    ASSERT_FALSE(ed.run(bg, new_points() + c.setup + click_at(0.43, -0.27)));
    expect_points(bg, {c.want}, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, EditDrawingSnap,
    testing::Values(
        SnapCase{"SnappedToTenths", "", {0.4f, -0.3f, 15}},
        // Not snapped: the drawing position of the pixel the release was on.
        SnapCase{"NotSnapped", panel(SNAP), {0.4296875f, -0.2734375f, 15}},
        SnapCase{"SnappedToQuarters", set_field(GRID_FIELD, "0.25"), {0.5f, -0.25f, 15}},
        SnapCase{"DrawColourGreen", panel(DRAW_COLOR) + color_cell(GREEN), {0.4f, -0.3f, GREEN}}),
    [](const testing::TestParamInfo<SnapCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditDrawingPenUp, MiddleButtonLiftsThePenForOnePoint) {
    EditorRun ed;
    BoardGlyph bg;
    std::string s = new_points() + panel(DRAW_COLOR) + color_cell(RED);
    s += click_at(0.0, 0.0) + click_at(0.5, 0.0);
    s += click_at(0.0, 0.5, 4) + click_at(0.0, 0.5) + click_at(0.5, 0.5);
    ASSERT_FALSE(ed.run(bg, s));
    expect_points(bg, {{0, 0, RED}, {0.5f, 0, RED}, {0, 0.5f, -1}, {0.5f, 0.5f, RED}});
    EXPECT_TRUE(ed.warnings.empty());
}

TEST(EditDrawingPenUp, ClearAsDrawColourAsksForTheNewSegmentsColour) {
    EditorRun ed;
    BoardGlyph bg;
    std::string s = new_points() + click_at(0.0, 0.0) + click_at(0.5, 0.0);
    // Clear: the next point lifts the pen, and the chooser opens at once for what follows.
    s += panel(DRAW_COLOR) + color_cell(-1) + click_at(0.0, 0.5) + color_cell(YELLOW);
    s += click_at(0.5, 0.5);
    ASSERT_FALSE(ed.run(bg, s));
    expect_points(bg, {{0, 0, 15}, {0.5f, 0, 15}, {0, 0.5f, -1}, {0.5f, 0.5f, YELLOW}});
}

TEST(EditDrawingPenUp, FirstPointIsNeverAPenUpPoint) {
    // A pen-up code on point 0 would count as an empty segment, which saving removes: the
    // user's first point would be lost. It gets a plain colour instead.
    EditorRun ed;
    BoardGlyph bg;
    std::string s = new_points() + click_at(0.0, 0.0, 4) + click_at(0.0, 0.0) + click_at(0.5, 0.0);
    s += panel(SAVE) + EditorRun::choose("FIRST");
    ASSERT_FALSE(ed.run(bg, s));
    expect_points(bg, {{0, 0, 15}, {0.5f, 0, 15}});
    BoardGlyph saved;
    ASSERT_EQ(saved.read_file((ed.dir + "/FIRST.GLY").c_str()), 0);
    EXPECT_EQ(saved.num_points, 2);
}

// ---------------------------------------------------------------------------------------------
// Selection, colours, dragging, deleting

/// Loads the two-segment drawing with "Pick Seg" on (the editor's start).
std::string two_segs(EditorRun& ed) {
    ed.drawing_file("FIX.GLY", TWO_SEGS);
    return EditorRun::choose("FIX");
}

const std::vector<Pt> TWO_SEGS_POINTS = {{0, 0, 15}, {1, 0, 4}, {1, 0.5f, -1}, {0, 0.5f, -2}};

struct EditCase {
    const char* name;
    std::string steps;
    std::vector<Pt> want;
    bool edited;  // Quit then asks first
};

class EditDrawingEdit : public testing::TestWithParam<EditCase> {};

TEST_P(EditDrawingEdit, ChangesTheDrawingAndMarksItEdited) {
    const EditCase& c = GetParam();
    EditorRun ed;
    BoardGlyph bg;
    std::string s = two_segs(ed) + c.steps + panel(QUIT);
    if (c.edited) s += answer("Quit");
    ASSERT_TRUE(ed.run(bg, s));
    EXPECT_TRUE(ed.probe->script_done());
    expect_points(bg, c.want, 1e-5f);
    // The last warning is the Quit question exactly when the drawing was edited.
    const bool asked = !ed.warnings.empty() && warning_line(ed.warnings.back(), 2, "Quit anyway?");
    EXPECT_EQ(asked, c.edited);
}

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, EditDrawingEdit,
    testing::Values(
        EditCase{"NothingDone", "", TWO_SEGS_POINTS, false},
        EditCase{"RecolourSegment",
                 click_at(0.5, 0.5) + panel(DRAW_COLOR) + color_cell(GREEN),
                 {{0, 0, 15}, {1, 0, 4}, {1, 0.5f, -1}, {0, 0.5f, GREEN}},
                 true},
        // A segment cannot be made clear: refused with a warning, nothing changes.
        EditCase{"ClearSegmentRefused",
                 click_at(0.5, 0.0) + panel(DRAW_COLOR) + color_cell(-1) + answer("OK"),
                 TWO_SEGS_POINTS, false},
        // A point can: the line into it becomes a pen-up move.
        EditCase{"ClearPoint",
                 panel(PICK_PT) + click_at(1.0, 0.0) + panel(DRAW_COLOR) + color_cell(-1),
                 {{0, 0, 15}, {1, 0, -1}, {1, 0.5f, -1}, {0, 0.5f, -2}},
                 true},
        // Dragging segment 0 moves its points; segment 1 takes its pen-up start point along.
        EditCase{"DragSegment0",
                 click_at(0.5, 0.0) + drag(0.5, 0.0, 0.8, 0.2),
                 {{0.3f, 0.2f, 15}, {1.3f, 0.2f, 4}, {1, 0.5f, -1}, {0, 0.5f, -2}},
                 true},
        EditCase{"DragSegment1",
                 click_at(0.5, 0.5) + drag(0.5, 0.5, 0.4, 0.9),
                 {{0, 0, 15}, {1, 0, 4}, {0.9f, 0.9f, -1}, {-0.1f, 0.9f, -2}},
                 true},
        EditCase{"DragPointSnapped",
                 panel(PICK_PT) + click_at(0.0, 0.5) + drag(0.0, 0.5, -0.52, 0.67),
                 {{0, 0, 15}, {1, 0, 4}, {1, 0.5f, -1}, {-0.5f, 0.7f, -2}},
                 true},
        // The right button with nothing selected only drops the (empty) selection.
        EditCase{"DragWithNothingSelected", drag(0.5, 0.0, 0.8, 0.2), TWO_SEGS_POINTS, false},
        EditCase{"DeletePointByButton",
                 panel(PICK_PT) + click_at(1.0, 0.5) + panel(DELETE),
                 {{0, 0, 15}, {1, 0, 4}, {0, 0.5f, -2}},
                 true},
        EditCase{"DeletePointByKey",
                 panel(PICK_PT) + click_at(1.0, 0.0) + "ext del\n",
                 {{0, 0, 15}, {1, 0.5f, -1}, {0, 0.5f, -2}},
                 true},
        EditCase{
            "DeleteSegment", click_at(0.5, 0.5) + panel(DELETE), {{0, 0, 15}, {1, 0, 4}}, true},
        // Enter in the Scale field only stores the factor; the Scale button applies it.
        EditCase{"ScaleFieldAlone", set_field(SCALE_FIELD, "2"), TWO_SEGS_POINTS, false},
        EditCase{"ScaleButton",
                 set_field(SCALE_FIELD, "2") + panel(SCALE),
                 {{0, 0, 15}, {2, 0, 4}, {2, 1, -1}, {0, 1, -2}},
                 true},
        // Default and background colours are view settings, not edits.
        EditCase{"ViewColours",
                 panel(DEF_COLOR) + color_cell(RED) + panel(BACK_COLOR) + color_cell(BLUE),
                 TWO_SEGS_POINTS, false}),
    [](const testing::TestParamInfo<EditCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditDrawingEdit, ClearSegmentWarningText) {
    EditorRun ed;
    BoardGlyph bg;
    ASSERT_FALSE(ed.run(
        bg, two_segs(ed) + click_at(0.5, 0.0) + panel(DRAW_COLOR) + color_cell(-1) + answer("OK")));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_line(ed.warnings[0], 0, "Setting a segment to clear (-1)"));
    EXPECT_TRUE(warning_line(ed.warnings[0], 1, "is not allowed."));
    EXPECT_TRUE(warning_line(ed.warnings[0], 2, "Delete it instead."));
}

TEST(EditDrawingEdit, UnsavedWorkFollowsTheEditedMark) {
    EditorRun ed;
    BoardGlyph bg;
    std::vector<int> seen;
    ed.on_screen = [&](const Frame&) { seen.push_back(unsaved_work); };
    // Loaded: clean. Scaled: unsaved. Saved: clean again.
    std::string s = two_segs(ed) + "wait 1\n" + panel(SCALE) + "wait 1\n" + panel(SAVE) +
                    EditorRun::choose("OUT");
    ASSERT_FALSE(ed.run(bg, s));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(unsaved_work, 0);
}

// ---------------------------------------------------------------------------------------------
// Load, save, quit

struct LoadCase {
    const char* name;
    std::string answer;  // to "Load anyway?", with the chooser steps that follow
    std::vector<Pt> want;
    bool still_edited;
};

class EditDrawingLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(EditDrawingLoad, LoadOverAnEditedDrawingAsksFirst) {
    const LoadCase& c = GetParam();
    EditorRun ed;
    ed.drawing_file("OTHER.GLY", "np 2 xyc 5 5 1 xyc 6 6 2 endglyph\n");
    BoardGlyph bg;
    std::string s = two_segs(ed) + panel(SCALE) + panel(LOAD) + c.answer + panel(QUIT);
    if (c.still_edited) s += answer("Quit");
    ASSERT_TRUE(ed.run(bg, s));
    EXPECT_TRUE(ed.probe->script_done());
    expect_points(bg, c.want);
    ASSERT_FALSE(ed.warnings.empty());
    EXPECT_TRUE(warning_line(ed.warnings[0], 0, "The current Beast Drawing"));
    EXPECT_TRUE(warning_line(ed.warnings[0], 2, "Load anyway?"));
    EXPECT_EQ(ed.warnings.size(), c.still_edited ? 2u : 1u);
}

const std::vector<Pt> TWO_SEGS_SCALED = {{0, 0, 15}, {0.8f, 0, 4}, {0.8f, 0.4f, -1}, {0, 0.4f, -2}};

INSTANTIATE_TEST_SUITE_P(
    EditDrawing, EditDrawingLoad,
    testing::Values(LoadCase{"Cancel", answer("Cancel"), TWO_SEGS_SCALED, true},
                    // "Load" then a cancelled chooser keeps the drawing, still edited.
                    LoadCase{"LoadThenCancelChooser", answer("Load") + CANCEL_CHOOSER,
                             TWO_SEGS_SCALED, true},
                    LoadCase{"LoadAnother",
                             answer("Load") + EditorRun::choose("OTHER"),
                             {{5, 5, 1}, {6, 6, 2}},
                             false}),
    [](const testing::TestParamInfo<LoadCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditDrawingSave, EmptySegmentsGoEvenWhenTheSaveIsCancelled) {
    EditorRun ed;
    ed.drawing_file(
        "FIX.GLY",
        "np 6 xyc 0 0 15 xyc 1 0 15 xyc 1 1 -1 xyc 2 2 -1 xyc 2 1 4 xyc 3 3 -1 endglyph\n");
    BoardGlyph bg;
    // The last point is selected first: cleaning removes it, so the selection must go too,
    // or recolouring it afterwards would write past the end of the drawing.
    std::string s = EditorRun::choose("FIX") + panel(PICK_PT) + click_at(3.0, 3.0);
    s += panel(SAVE) + CANCEL_CHOOSER + panel(DRAW_COLOR) + color_cell(GREEN) + panel(QUIT);
    ASSERT_TRUE(ed.run(bg, s));
    EXPECT_TRUE(ed.probe->script_done());
    expect_points(bg, {{0, 0, 15}, {1, 0, 15}, {2, 2, -1}, {2, 1, 4}});
    EXPECT_TRUE(ed.warnings.empty());  // nothing was edited: Quit did not ask
}

TEST(EditDrawingSave, SaveIntoAMissingDirectoryWarnsAndKeepsTheMark) {
    EditorRun ed;
    BoardGlyph bg;
    std::string s = new_points() + click_at(0.0, 0.0) + panel(SAVE) + EditorRun::choose("NODIR/X");
    s += std::string(WARN_ANY) + CANCEL_CHOOSER + panel(QUIT) + answer("Quit");
    ASSERT_TRUE(ed.run(bg, s));
    ASSERT_EQ(ed.warnings.size(), 2u);
    EXPECT_TRUE(warning_line(ed.warnings[0], 0, "Unable to write the file"));
    // The reason is the failing call's own, not a guess.
    EXPECT_TRUE(warning_line(ed.warnings[0], 2, "(No such file or directory)"));
    EXPECT_TRUE(warning_line(ed.warnings[1], 2, "Quit anyway?"));
}

TEST(EditDrawingQuit, CancelReturnsToAnIntactEditor) {
    EditorRun ed;
    BoardGlyph bg;
    std::string s = two_segs(ed) + panel(SCALE) + panel(QUIT) + answer("Cancel") + "wait 1\n";
    ASSERT_FALSE(ed.run(bg, s));  // still polling after Cancel
    const Frame f = menutest::copy_page(0);
    EXPECT_FALSE(warning_shown(f));
    EXPECT_TRUE(text_at(f, 548, 9, "Load...", BLACK));
    // The scaled red line and the area's ground where the warning was.
    EXPECT_EQ(pixel(f, mouse_x(0.35), mouse_y(0.0)), RED);
    EXPECT_EQ(pixel(f, WARN_X + 1, WARN_Y + 1), BLACK);
    expect_points(bg, TWO_SEGS_SCALED);
}

// ---------------------------------------------------------------------------------------------
// From the mode menu

TEST(EditDrawingMenu, EditDrawingRunsTheEditorOnTheProgramsDrawingAndEmptiesIt) {
    EditorRun ed;
    std::vector<int> points_seen;
    ed.on_screen = [&](const Frame&) { points_seen.push_back(edp_bg.num_points); };
    const std::string EDIT_DRAWING = vtest::click_widget("Edit Drawing");
    const std::string MENU_QUIT = vtest::click_widget("Quit");
    std::string s = EDIT_DRAWING + two_segs(ed) + panel(QUIT) + "wait 1\n";
    // Once more: the drawing starts empty again, and a cancelled chooser goes straight back.
    s += EDIT_DRAWING + CANCEL_CHOOSER + "wait 1\n" + MENU_QUIT;
    ASSERT_TRUE(ed.run_screen(s, main_loop));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_NE(std::find(points_seen.begin(), points_seen.end(), 4), points_seen.end());
    EXPECT_EQ(edp_bg.num_points, 0);
    EXPECT_STREQ(edp_bg.from_file, "");
    EXPECT_TRUE(ed.warnings.empty());  // no "not available" warning any more
    EXPECT_TRUE(text_at(menutest::copy_page(0), 250, 60, "Choose a mode.", LIGHTGRAY));
}

TEST(EditDrawingLoad, OutOfMemoryWarnsAndKeepsTheDrawingAndTheEditorGoesOn) {
    EditorRun ed;
    BoardGlyph bg;
    ed.drawing_file("HUGE.GLY", "np 1 xyc 0 0 15 endglyph\n");
    const loadfault::OutOfMemoryOn fault("/HUGE.GLY");
    std::string s = two_segs(ed) + panel(LOAD) + EditorRun::choose("HUGE") + WARN_ANY;
    s += CANCEL_CHOOSER + panel(QUIT);
    ASSERT_TRUE(ed.run(bg, s));
    EXPECT_TRUE(ed.probe->script_done());
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_line(ed.warnings[0], 0, "Unable to read the file"));
    EXPECT_TRUE(warning_line(ed.warnings[0], 2, "(Not enough memory)"));
    expect_points(bg, TWO_SEGS_POINTS);
}

}  // namespace
