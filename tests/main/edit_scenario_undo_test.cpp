// The scenario editor's added keys and bounds: Ctrl+Z and Ctrl+Y take back and make again
// every kind of change, A shows the whole board, the zoom stays within bounds both ways, a
// scale factor that is no positive number is refused, and the memory figure never piles up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "edit_scenario_support.h"
#include "screen_text.h"
#include "undo_support.h"

namespace {

using namespace sctest;
using menutest::Frame;
using namespace undotest;  // the undo tests' shared support

/// `n` copies of `s`.
/// The test directory holds TWO.SCN (A at (2, 1) radius 1 heads the list, B at (-4, -2)
/// radius 2), OTHER.SCN, ROCK.GLY and SIMPLE.BST; the editor has loaded TWO and picked A.
std::string two_objects_with_a_picked(EditorRun& ed) {
    vtest::write_text(ed.dir + "/TWO.SCN",
                      scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1)));
    vtest::write_text(ed.dir + "/OTHER.SCN", scene_text(boardo_section(7, 7, 3)));
    vtest::write_text(ed.dir + "/ROCK.GLY", std::string("glyphfile\n") + SQUARE);
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    return choose("TWO") + click_at(2, 1);
}

/// The scene's file text once the editor has done `script` (the script runs out while the
/// editor still polls).
std::string text_after(const std::string& script) {
    EditorRun ed;
    Scenario sc;
    const std::string s = two_objects_with_a_picked(ed) + script;
    EXPECT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_TRUE(ed.warnings.empty() || script.find("O.K.") != std::string::npos);
    // Every run has a test directory of its own.
    return without_dir(file_text(sc), ed.dir);
}

/// A right-button drag of the picked object from pixel (x0, y0) by (dx, dy) pixels.
std::string drag_pixels(int x0, int y0, int dx, int dy) {
    const std::string from = std::to_string(x0) + " " + std::to_string(y0);
    const std::string mid = std::to_string(x0 + dx / 2) + " " + std::to_string(y0 + dy / 2);
    const std::string to = std::to_string(x0 + dx) + " " + std::to_string(y0 + dy);
    return "move " + from + "\npress 2\nmove " + mid + "\nmove " + to + "\nrelease 2\nwait 1\n";
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

class EditScenarioUndo : public testing::TestWithParam<ChangeCase> {};

TEST_P(EditScenarioUndo, UndoGivesTheTextBeforeAndRedoTheTextAfter) {
    expect_undo_round_trip(text_after, GetParam().change);
}

INSTANTIATE_TEST_SUITE_P(
    EditScenario, EditScenarioUndo,
    testing::Values(
        ChangeCase{"AddObject", widget("Add Object...") + choose("ROCK")},
        ChangeCase{"AddBeast", widget("Add Beast...") + choose("SIMPLE")},
        ChangeCase{"EditBeast", widget("Edit Beast") + choose("SIMPLE") + widget("Quit")},
        ChangeCase{"Drag", drag_pixels(mouse_x(2), mouse_y(1), 40, 20)},
        ChangeCase{"DragWithSnap",
                   widget("Snap to Grid") + drag_pixels(mouse_x(2), mouse_y(1), 30, 10)},
        ChangeCase{"Delete", widget("Delete")}, ChangeCase{"Rotate", ext("INS")},
        ChangeCase{"RotateTheOtherWay", ext("DEL")}, ChangeCase{"Scale", widget("Scale")},
        ChangeCase{"Recolour", widget("Def. Color...") + edtest::color_cell(4)},
        ChangeCase{"BackColour", widget("Back Color...") + edtest::color_cell(2)},
        ChangeCase{"ShowRadius", widget("Show Radius")},
        ChangeCase{"Props", widget("Props...") + set_field("X:", "7") + widget("Done")},
        ChangeCase{"SceneProps",
                   widget("Scene Props..") + set_field("X Max:", "250") + widget("Quit")},
        ChangeCase{"Load", widget("Load...") + choose("OTHER")},
        ChangeCase{"New", widget("Load...") + widget("New Scenario") + "wait 1\n"}),
    [](const testing::TestParamInfo<ChangeCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditScenarioUndoHistory, MoreThanAHundredStepsGoBackAndComeAgain) {
    const std::string before = text_after("");
    const std::string turned = times(120, ext("INS"));
    const std::string after = text_after(turned);
    ASSERT_NE(after, before);
    EXPECT_EQ(text_after(turned + times(120, UNDO)), before);
    // One more undo than there are steps changes nothing.
    EXPECT_EQ(text_after(turned + times(121, UNDO)), before);
    EXPECT_EQ(text_after(turned + times(120, UNDO) + times(120, REDO)), after);
    EXPECT_EQ(text_after(turned + times(60, UNDO)), text_after(times(60, ext("INS"))));
}

TEST(EditScenarioUndoHistory, ANewChangeClearsWhatCouldBeRedone) {
    const std::string other = text_after(ext("DEL"));
    EXPECT_EQ(text_after(ext("INS") + UNDO + ext("DEL") + REDO), other);
    // Nothing to undo or redo: nothing changes.
    EXPECT_EQ(text_after(REDO + UNDO), text_after(""));
}

TEST(EditScenarioUndoHistory, UndoNeverTouchesTheFiles) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects_with_a_picked(ed) + widget("Delete") + widget("Save...") +
                    choose("SAVED") + UNDO + REDO + UNDO + widget("Quit") + widget("Cancel");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    const std::string saved = vtest::read_text(ed.dir + "/SAVED.SCN");
    EXPECT_EQ(vtest::read_text(ed.dir + "/TWO.SCN"),
              scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1)));
    // The saved file holds one object; the scene in memory has both again.
    Scenario one;
    ASSERT_EQ(one.read_file((ed.dir + "/SAVED.SCN").c_str()), 0);
    EXPECT_EQ(count(one.boardos), 1);
    EXPECT_EQ(count(sc.boardos), 2);
    // Taking back a change counts as one: Quit asks.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(
        warning_reads(ed.warnings[0], "The current Scenario", "has been edited.", "Quit anyway?"));
}

TEST(EditScenarioUndoHistory, TheBeastUnderEditIsStillUnderEditAfterUndo) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects_with_a_picked(ed) + widget("Edit Beast") + choose("SIMPLE") +
                    widget("Quit") + widget("Add Object...") + choose("ROCK") + UNDO;
    // The button still reads ReEdit beast, and opens the same beast without a chooser.
    s += widget("ReEdit beast") + widget("Quit");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(count(sc.beasts), 1);
    EXPECT_EQ(count(sc.boardos), 2);
}

// ---------------------------------------------------------------------------------------------
// The view's bounds

/// How far the picked object moves, in world units, for a drag of 16 pixels to the right
/// after `keys`.
double sixteen_pixels_after(const std::string& keys) {
    EditorRun ed;
    Scenario sc;
    const std::string s = two_objects_with_a_picked(ed) + keys + drag_pixels(200, 150, 16, 0);
    EXPECT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    for (const BoardO* bo = sc.boardos; bo; bo = bo->next)
        if (bo->y == 1.0f) return static_cast<double>(bo->x) - 2.0;
    ADD_FAILURE() << "the picked object is gone";
    return 0.0;
}

TEST(EditScenarioView, ZoomStaysWithinBoundsAndEveryExtremeComesBack) {
    struct Case {
        const char* name;
        std::string keys;
    };
    const Case cases[] = {
        {"in 300 times, out once", times(300, ext("PGUP")) + ext("PGDN")},
        {"out 300 times, in once", times(300, ext("PGDN")) + ext("PGUP")},
        {"in 300 times, out 300 times", times(300, ext("PGUP")) + times(300, ext("PGDN"))},
    };
    // At the first scale, 25 pixels a unit, 16 pixels are 0.64 units.
    EXPECT_NEAR(sixteen_pixels_after(""), 0.64, 1e-5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double moved = sixteen_pixels_after(c.keys);
        EXPECT_TRUE(std::isfinite(moved));
        EXPECT_GT(moved, 0.0);
        EXPECT_NEAR(sixteen_pixels_after(c.keys + ext("HOME")), 0.64, 1e-5);
    }
    // Zooming in stops: 300 presses show no more than 30 more.
    EXPECT_EQ(sixteen_pixels_after(times(300, ext("PGUP"))),
              sixteen_pixels_after(times(330, ext("PGUP"))));
}

// ---------------------------------------------------------------------------------------------
// Scale factors

/// Clears a panel field and types `text` without Enter.
std::string typed(const std::string& caption, const std::string& text) {
    std::string s = widget(caption);
    for (char c : std::string(12, '\b') + text)
        s += "key " + (c == '\b' ? std::string("\\x08") : std::string(1, c)) + "\n";
    return s;
}

TEST(EditScenarioScale, AFactorThatIsNoPositiveNumberIsRefusedAndTheObjectStays) {
    struct Case {
        const char* name;
        std::string steps;
        const char* warning;
    };
    const Case cases[] = {
        {"0 entered", set_field("Scale:", "0") + widget("Scale"), "The scale factor must be"},
        {"-1 entered", set_field("Scale:", "-1") + widget("Scale"), "The scale factor must be"},
        {"0 typed", typed("Scale:", "0") + widget("Scale"), "The scale factor must be"},
        {"-0.5 typed", typed("Scale:", "-0.5") + widget("Scale"), "The scale factor must be"},
        {"nan typed", typed("Scale:", "nan") + widget("Scale"), "Must be a number."},
        {"inf typed", typed("Scale:", "inf") + widget("Scale"), "Must be a number."},
    };
    const std::string before = text_after("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun ed;
        Scenario sc;
        ASSERT_FALSE(run_editor(ed, sc, two_objects_with_a_picked(ed) + c.steps + widget("O.K.")));
        EXPECT_TRUE(ed.probe->script_done());
        EXPECT_EQ(file_text(sc), before);
        ASSERT_EQ(ed.warnings.size(), 1u);
        EXPECT_TRUE(warning_reads(ed.warnings[0], c.warning));
    }
    // The factor the field shows again is the last good one: Scale then doubles.
    EditorRun ed;
    Scenario sc;
    const std::string s = two_objects_with_a_picked(ed) + set_field("Scale:", "0") +
                          widget("Scale") + widget("O.K.") + widget("Scale");
    ASSERT_FALSE(run_editor(ed, sc, s));
    ASSERT_NE(sc.boardos, nullptr);
    EXPECT_EQ(sc.boardos->radi, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// The status lines

TEST(EditScenarioStatus, TheMemoryLineReadsCleanAfterManyBlinks) {
    EditorRun ed;
    Scenario sc;
    // The figure must change between blinks: every screen the editor polls on finds another
    // 64 MB held or let go.
    std::vector<char> ballast;
    Frame last;
    ed.on_screen = [&](const Frame& f) {
        if (ballast.empty())
            ballast.assign(64 << 20, 1);
        else
            std::vector<char>().swap(ballast);
        last = f;
    };
    // A picked object blinks: each wait runs past a phase.
    const std::string s = two_objects_with_a_picked(ed) + times(12, "wait 400\nmove 100 100\n");
    ASSERT_FALSE(run_editor(ed, sc, s));
    // The line lies at (6, maxy - 48) of the drawing area, which starts 3 pixels in.
    const std::string line = screentext::read_line(last, 9, 3 + 349 - 48, 60, WHITE);
    const std::string prefix = "F1 for help.  Available memory: ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    const std::string digits = line.substr(prefix.size());
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << line;
}

// ---------------------------------------------------------------------------------------------
// Show all

/// The world point the editor shows for mouse pixel (x, y) once scene NAME of the
/// distribution is loaded and `keys` pressed; the scene is left in `sc`.
bool shown_at(const std::string& name, const std::string& keys, int x, int y, Scenario& sc,
              double& wx, double& wy) {
    EditorRun ed;
    // The scene's files are found beside it in the distribution.
    std::snprintf(dirpop.load_dir_name, sizeof dirpop.load_dir_name, "%s", VORLAN_DIST_DIR);
    Frame last;
    ed.on_screen = [&](const Frame& f) { last = f; };
    // The line shows the reading before the last one: the pointer is moved there twice.
    const std::string to = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    const std::string s = EditorRun::choose(name) + keys + to + "wait 1\n" + to;
    EXPECT_FALSE(run_editor(ed, sc, s));
    const std::string line = screentext::read_line(last, 9, 3 + 349 - 16, 60, WHITE);
    return std::sscanf(line.c_str(), "Mouse at: %lf %lf", &wx, &wy) == 2;
}

TEST(EditScenarioShowAll, AShowsTheWholeBoardOfEverySampleWithEveryObject) {
    const std::vector<std::string> scenes = undotest::samples(".SCN");
    ASSERT_GE(scenes.size(), 5u);
    for (const std::string& path : scenes) {
        SCOPED_TRACE(path);
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.size() - 4);
        Scenario sc;
        double left, top, right, bottom;
        // The corners of the drawing area, inside its trim.
        ASSERT_TRUE(shown_at(name, "key A\nwait 1\n", 4, 4, sc, left, top));
        ASSERT_TRUE(shown_at(name, "key a\nwait 1\n", 508, 345, sc, right, bottom));
        // The whole board, with a margin.
        EXPECT_LT(left, 0.0);
        EXPECT_LT(top, 0.0);
        EXPECT_GT(right, sc.xmax);
        EXPECT_GT(bottom, sc.ymax);
        // Every point of every drawing, placed and turned as it is drawn.
        double x0 = 0.0, y0 = 0.0, x1 = sc.xmax, y1 = sc.ymax;
        for (const BoardO* bo :
             {static_cast<const BoardO*>(sc.boardos), static_cast<const BoardO*>(sc.beasts)}) {
            for (; bo; bo = bo->next) {
                const double c = std::cos(bo->heading), sn = std::sin(bo->heading);
                for (int i = 0; i < bo->glyph.num_points; ++i) {
                    const double px = bo->glyph.points[2 * i], py = bo->glyph.points[2 * i + 1];
                    const double x = px * c - py * sn + bo->x, y = px * sn + py * c + bo->y;
                    EXPECT_GT(x, left);
                    EXPECT_LT(x, right);
                    EXPECT_GT(y, top);
                    EXPECT_LT(y, bottom);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        // Not lost in the distance: board and objects fill most of the view the narrower way.
        EXPECT_GT(std::max((x1 - x0) / (right - left), (y1 - y0) / (bottom - top)), 0.85)
            << left << " " << top << " " << right << " " << bottom;
    }
}

TEST(EditScenarioShowAll, ANumberFieldWithTheKeyboardKeepsTheKey) {
    Frame before_key, after_key;
    // The pointer stays on the Rotate field, which has the keyboard and has been emptied, so
    // the letter shows; nothing is picked, so nothing blinks.
    std::string s = choose("TWO") + widget("Rotate:");
    for (int i = 0; i < 12; ++i) s += "key \\x08\n";
    s += "wait 1\n";
    for (const std::string& steps : {s, s + "key A\nwait 1\nwait 1\n"}) {
        EditorRun ed;
        vtest::write_text(ed.dir + "/TWO.SCN",
                          scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1)));
        Scenario sc;
        ed.on_screen = [&](const Frame& f) { after_key = f; };
        ASSERT_FALSE(run_editor(ed, sc, steps));
        EXPECT_TRUE(ed.probe->script_done());
        if (steps == s) before_key = after_key;
    }
    // The canvas is as it was above the status lines (whose memory figure may change); the
    // field shows the letter.
    for (int y = 3; y < 3 + 349 - 48; ++y)
        for (int x = 3; x < 509; ++x)
            ASSERT_EQ(menutest::pixel(after_key, x, y), menutest::pixel(before_key, x, y))
                << x << " " << y;
    EXPECT_NE(after_key, before_key);
}

}  // namespace
