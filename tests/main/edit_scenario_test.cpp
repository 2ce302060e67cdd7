// The scenario editor driven headless by scripted mouse and keys: starting and leaving,
// loading, adding, picking, dragging, snapping, rotating, scaling, saving, and its warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "edit_scenario_support.h"
#include "load_fault.h"
#include "main/app.h"
#include "scena/sim.h"

namespace {

using namespace sctest;
using menutest::Frame;

/// A scene of two board objects: A at (2, 1) radius 1, B at (-4, -2) radius 2. The file lists
/// B first; reading puts each object at the head, so A heads the list.
std::string two_objects(EditorRun& ed) {
    vtest::write_text(ed.dir + "/TWO.SCN",
                      scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1)));
    return choose("TWO");
}

BoardO* object_at(Scenario& sc, float x, float y) {
    for (BoardO* bo = sc.boardos; bo; bo = bo->next)
        if (bo->x == x && bo->y == y) return bo;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Starting and leaving

TEST(EditScenarioStart, CancellingTheFirstChooserReturnsAtOnce) {
    EditorRun ed;
    Scenario sc;
    sc.back_color = 3;
    ASSERT_TRUE(run_editor(ed, sc, widget("Cancel")));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(sc.back_color, 3);
    // The editor never drew its panel: the chooser's grey ground is what is left there.
    EXPECT_EQ(gfx::page_pixel(0, 600, 17), DARKGRAY);
}

TEST(EditScenarioStart, MenuRunsTheEditorOnTheProgramSceneAndEmptiesItAfterwards) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/ONE.SCN", scene_text(boardo_section(1, 1, 1)));
    int objects_while_editing = -1;
    std::string s = widget("Edit/Run Scenario") + choose("ONE");
    // The editor polls with the scene loaded; its Quit leaves, then the menu's Quit.
    s += widget("Quit") + widget("Quit");
    ed.on_delay = nullptr;
    ed.on_screen = [&](const Frame&) {
        if (esp_sc.boardos) objects_while_editing = count(esp_sc.boardos);
    };
    ASSERT_TRUE(ed.run_screen(s, [] { main_loop(); }));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(objects_while_editing, 1);
    EXPECT_EQ(esp_sc.boardos, nullptr);
    EXPECT_EQ(esp_sc.beasts, nullptr);
}

TEST(EditScenarioStart, LoadsTheDemoSceneAndDrawsPanelAndScene) {
    EditorRun ed;
    Scenario expected;
    const std::string demo = std::string(VORLAN_DIST_DIR) + "/DEMO.SCN";
    ASSERT_EQ(expected.read_file(demo.c_str()), 0);
    vtest::write_text(ed.dir + "/DEMO.SCN", vtest::read_text(demo));

    Scenario sc;
    Frame shown;
    ed.on_screen = [&](const Frame& f) { shown = f; };
    ASSERT_FALSE(run_editor(ed, sc, choose("DEMO")));
    EXPECT_EQ(count(sc.boardos), count(expected.boardos));
    EXPECT_EQ(count(sc.beasts), count(expected.beasts));
    EXPECT_EQ(sc.xmax, expected.xmax);
    EXPECT_EQ(unsaved_work, 0);

    // The panel: blue ground with its light-blue frames, the first button at (516, 3).
    EXPECT_EQ(menutest::pixel(shown, 513, 1), LIGHTBLUE);
    EXPECT_EQ(menutest::pixel(shown, 514, 100), BLUE);
    EXPECT_EQ(menutest::pixel(shown, 515, 2), LIGHTBLUE);
    // Rows of 15 (buttons) and 14 (check boxes, fields) from y = 3: the captions are centred,
    // so "Load..." starts at (548, 6), "Edit Beast" on row 21 at y 296, Quit at the foot.
    EXPECT_TRUE(menutest::text_at(shown, 548, 6, "Load...", BLACK));
    EXPECT_TRUE(menutest::text_at(shown, 536, 299, "Edit Beast", BLACK));
    EXPECT_TRUE(menutest::text_at(shown, 560, 334, "Quit", BLACK));
    // The canvas: a blue trim round the scene's black ground.
    EXPECT_EQ(menutest::pixel(shown, 0, 100), BLUE);
    EXPECT_EQ(menutest::pixel(shown, 2, 100), BLUE);
    EXPECT_EQ(menutest::pixel(shown, 1, 100), BLACK);
    // The status lines in the drawing area, whose origin is (3, 3), in white on black.
    EXPECT_TRUE(edtest::ink_at(shown, 9, 3 + 349 - 32, "Default Beast Glyph: ", WHITE));
    EXPECT_TRUE(edtest::ink_at(shown, 9, 3 + 349 - 48, "F1 for help.  Available memory: ", WHITE));
    EXPECT_STREQ(default_beast_glyph, (std::string(maindir) + "\\default.gly").c_str());
}

// ---------------------------------------------------------------------------------------------
// Adding objects and beasts

TEST(EditScenarioAdd, ObjectAndBeastGoToTheCentreWithTheDefaultColourAndBody) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/ROCK.GLY",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/ROCK.GLY"));
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    Scenario sc;
    std::string s = widget("New Scenario") + "wait 1\n";
    s += widget("Def. Color...") + edtest::color_cell(LIGHTGREEN);
    s += widget("Add Object...") + choose("ROCK");
    s += widget("Add Beast...") + choose("SIMPLE");
    s += widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());

    ASSERT_EQ(count(sc.boardos), 1);
    EXPECT_EQ(sc.boardos->x, 0.0f);
    EXPECT_EQ(sc.boardos->y, 0.0f);
    EXPECT_EQ(sc.boardos->radi, 1.0f);
    EXPECT_EQ(sc.boardos->default_color, LIGHTGREEN);

    ASSERT_EQ(count(sc.beasts), 1);
    Beast& b = *sc.beasts;
    // Added at the centre, then pushed inside the board by its radius.
    EXPECT_EQ(b.x, 1.0f);
    EXPECT_EQ(b.y, 1.0f);
    EXPECT_EQ(b.default_color, LIGHTGREEN);
    BoardGlyph body;
    ASSERT_EQ(body.read_file((std::string(VORLAN_DIST_DIR) + "/default.gly").c_str()), 0);
    ASSERT_EQ(b.glyph.num_points, body.num_points);
    for (int i = 0; i < 2 * body.num_points; ++i) EXPECT_EQ(b.glyph.points[i], body.points[i]);
    EXPECT_NE(b.brain, nullptr);

    // The Quit question came once: adding marked the scene edited.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(
        warning_reads(ed.warnings[0], "The current Scenario", "has been edited.", "Quit anyway?"));
    EXPECT_EQ(ed.unsaved_at_warning[0], 1);
}

TEST(EditScenarioAdd, BeastWithADesignOnlyIsCompiledAndItsDesignFreed) {
    EditorRun ed;
    Beast design;
    auto* g = new NGlyph;
    std::snprintf(g->label, sizeof g->label, "%s", "$Wheel Left");
    g->xreps = 3;
    design.n_design = g;
    ASSERT_EQ(design.write_file((ed.dir + "/DESIGN.BST").c_str(), 1), 0);

    Scenario sc;
    std::string s = widget("New Scenario") + "wait 1\n" + widget("Add Beast...") + choose("DESIGN");
    ASSERT_FALSE(run_editor(ed, sc, s));
    ASSERT_EQ(count(sc.beasts), 1);
    EXPECT_NE(sc.beasts->brain, nullptr);
    EXPECT_EQ(sc.beasts->ncount, 3);
    EXPECT_EQ(sc.beasts->n_design, nullptr);
    EXPECT_NE(sc.beasts->left_motor, nullptr);
}

TEST(EditScenarioAdd, CancelledDefaultGlyphKeepsThePathAndTheNextBeastGetsItsBody) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    vtest::write_text(ed.dir + "/BODY.GLY", std::string("glyphfile\n") + SQUARE);
    struct Case {
        const char* name;
        std::string choices;  // Def. Glyph chooser sessions before the cancelled one
        std::string path;     // the default body afterwards
    };
    const Case cases[] = {
        {"the first path", "", std::string(VORLAN_DIST_DIR) + "\\default.gly"},
        // The chooser opens in the main directory: the whole path is typed.
        {"a chosen file",
         widget("Def. Glyph...") +
             edtest::type_at(300, 8, std::string(100, '\b') + ed.dir + "/BODY\n") + "wait 1\n",
         ed.dir + "/BODY.GLY"},
        {"Default", widget("Def. Glyph...") + widget("Default"),
         std::string(VORLAN_DIST_DIR) + "/default.gly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario sc;
        ed.warnings.clear();
        std::string s = widget("New Scenario") + "wait 1\n" + c.choices;
        s += widget("Def. Glyph...") + widget("Cancel");
        s += widget("Add Beast...") + choose("SIMPLE") + widget("Add Beast...") + choose("SIMPLE");
        ASSERT_FALSE(run_editor(ed, sc, s));
        EXPECT_TRUE(ed.probe->script_done());
        EXPECT_EQ(std::string(default_beast_glyph), c.path);
        EXPECT_TRUE(ed.warnings.empty());
        BoardGlyph body;
        ASSERT_EQ(body.read_file(c.path.c_str()), 0);
        ASSERT_EQ(count(sc.beasts), 2);
        for (const BoardO* b = sc.beasts; b != nullptr; b = b->next)
            EXPECT_EQ(b->glyph.num_points, body.num_points);
    }
}

TEST(EditScenarioAdd, DefaultGlyphChooserSetsThePathOrTheDefault) {
    EditorRun ed;
    Scenario sc;
    std::string s = widget("New Scenario") + "wait 1\n";
    s += widget("Def. Glyph...") + widget("Default");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_EQ(std::string(default_beast_glyph), std::string(maindir) + "/default.gly");
}

// ---------------------------------------------------------------------------------------------
// Picking, dragging, snapping

TEST(EditScenarioPick, SweepingTheLeftButtonRepicksTheNearestObject) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed);
    // Pressed near A, swept over to B and released there: B is the one picked.
    s += "move " + at(2, 1) + "\npress 1\nmove " + at(0, 0) + "\nmove " + at(-4, -2) +
         "\nrelease 1\nwait 1\n";
    s += widget("Delete");
    // Deleting only leaves the scene unedited: Quit asks nothing.
    s += widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    ASSERT_EQ(count(sc.boardos), 1);
    EXPECT_EQ(sc.boardos->x, 2.0f);
    EXPECT_TRUE(ed.warnings.empty());
}

TEST(EditScenarioPick, WithPickOffAClickUnpicks) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed) + click_at(2, 1) + widget("Pick") + click_at(2, 1);
    s += widget("Delete") + widget("O.K.");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_EQ(count(sc.boardos), 2);
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "You must select an object first.",
                              "(Click on the pick checkbox.)"));
}

TEST(EditScenarioPick, PickedObjectBlinks) {
    EditorRun ed;
    Scenario sc;
    // A's square spans 1.5 .. 2.5 by 0.5 .. 1.5: its top edge lies on pixel row 186 of the
    // drawing area, which starts at screen row 3.
    const int px = mouse_x(2), py = 3 + 186;
    std::vector<int> seen;
    ed.on_screen = [&](const Frame& f) {
        const int p = menutest::pixel(f, px, py);
        if (seen.empty() || seen.back() != p) seen.push_back(p);
    };
    std::string s = two_objects(ed) + click_at(2, 1) + "move 600 200\n";
    for (int i = 0; i < 12; ++i) s += "wait 100\n";
    ASSERT_FALSE(run_editor(ed, sc, s));
    // Shown in white, hidden on the black ground, shown again, after the chooser's blue.
    const std::vector<int> want = {WHITE, BLACK, WHITE};
    EXPECT_NE(std::search(seen.begin(), seen.end(), want.begin(), want.end()), seen.end())
        << testing::PrintToString(seen);
}

TEST(EditScenarioDrag, RightButtonMovesByTheMouseWorldDisplacement) {
    EditorRun ed;
    Scenario sc;
    const int x0 = mouse_x(2), y0 = mouse_y(1), x1 = x0 + 11, y1 = y0 - 7;
    std::string s = two_objects(ed) + click_at(2, 1);
    s += "move " + std::to_string(x0) + " " + std::to_string(y0) + "\npress 2\n";
    s += "move " + std::to_string(x0 + 5) + " " + std::to_string(y0 - 3) + "\n";
    s += "move " + std::to_string(x1) + " " + std::to_string(y1) + "\nrelease 2\nwait 1\n";
    ASSERT_FALSE(run_editor(ed, sc, s));

    // Each reading moves the object by that reading's change, added in double, stored as float.
    float wx0, wy0, wxm, wym, wx1, wy1;
    world_at(x0, y0, wx0, wy0);
    world_at(x0 + 5, y0 - 3, wxm, wym);
    world_at(x1, y1, wx1, wy1);
    float x = 2.0f, y = 1.0f;
    x = static_cast<float>(double(x) + (double(wxm) - double(wx0)));
    y = static_cast<float>(double(y) + (double(wym) - double(wy0)));
    x = static_cast<float>(double(x) + (double(wx1) - double(wxm)));
    y = static_cast<float>(double(y) + (double(wy1) - double(wym)));
    ASSERT_NE(object_at(sc, x, y), nullptr) << x << " " << y;
    EXPECT_NEAR(x, 2.44f, 1e-5f);
    EXPECT_NEAR(y, 0.72f, 1e-5f);
}

struct SnapCase {
    const char* name;
    double dx, dy;  // drag from A at (2, 1), in world units
    float x, y;     // where A ends on the grid of 2
};

class EditScenarioSnap : public testing::TestWithParam<SnapCase> {};

TEST_P(EditScenarioSnap, ReleaseSnapsToTheNearestGridPointHalvesAwayFromZero) {
    const SnapCase& c = GetParam();
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed) + set_field("Grid:", "2") + widget("Snap to Grid");
    s += click_at(2, 1);
    s += "move " + at(2, 1) + "\npress 2\nmove " + at(2 + c.dx, 1 + c.dy) + "\nrelease 2\nwait 1\n";
    s += widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_NE(object_at(sc, c.x, c.y), nullptr);
    EXPECT_EQ(object_at(sc, 2, 1), nullptr);
    // Moving marked the scene edited: Quit asked.
    EXPECT_EQ(ed.warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EditScenario, EditScenarioSnap,
    testing::Values(SnapCase{"HalvesUp", -1.0, 0.0, 2.0f, 2.0f},       // (1, 1) -> (2, 2)
                    SnapCase{"HalvesDown", -5.0, -4.0, -4.0f, -4.0f},  // (-3, -3) -> (-4, -4)
                    SnapCase{"Nearest", 0.88, -1.84, 2.0f, 0.0f}),     // (2.88, -0.84) -> (2, 0)
    [](const testing::TestParamInfo<SnapCase>& param_info) {
        return std::string(param_info.param.name);
    });

// ---------------------------------------------------------------------------------------------
// Rotating, scaling, properties

struct RotateCase {
    const char* name;
    std::string keys;
    double heading;
};

class EditScenarioRotate : public testing::TestWithParam<RotateCase> {};

TEST_P(EditScenarioRotate, KeysTurnThePickedObject) {
    const RotateCase& c = GetParam();
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed) + click_at(2, 1) + c.keys + widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    BoardO* a = object_at(sc, 2, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->heading, c.heading);
    // Turning marked the scene edited: Quit asked first.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_EQ(ed.unsaved_at_warning[0], 1);
}

INSTANTIATE_TEST_SUITE_P(
    EditScenario, EditScenarioRotate,
    testing::Values(RotateCase{"Ins", ext("INS"), -double(0.1f)},
                    RotateCase{"DelTwice", ext("DEL") + ext("DEL"), double(0.1f) + double(0.1f)},
                    RotateCase{"InsThenEnd", ext("INS") + ext("END"), 0.0},
                    RotateCase{"OtherStep", set_field("Rotate:", "0.5") + ext("DEL"), 0.5}),
    [](const testing::TestParamInfo<RotateCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditScenarioRotateWarning, NothingPickedWarnsWithOneLine) {
    EditorRun ed;
    Scenario sc;
    // Nothing was turned: Quit leaves without a question.
    std::string s = two_objects(ed) + ext("INS") + edtest::WARN_ANY + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "Must select an object to rotate."));
}

TEST(EditScenarioScale, DoublesDrawingAndRadiusAndTheWrappedFileKeepsUnitScale) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed) + click_at(2, 1) + widget("Scale");
    s += widget("Wrap...") + choose("SCALED");
    ASSERT_FALSE(run_editor(ed, sc, s));
    BoardO* a = object_at(sc, 2, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->radi, 2.0f);
    ASSERT_EQ(a->glyph.num_points, 5);
    EXPECT_EQ(a->glyph.points[0], -1.0f);  // -0.5 at radius 1, doubled
    EXPECT_EQ(a->glyph.points[3], -1.0f);
    // The file holds the drawing at unit scale beside the doubled radius.
    const std::string text = vtest::read_text(ed.dir + "/SCALED.SCN");
    EXPECT_NE(text.find("radi 2.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("xyc -0.500000 -0.500000 -2"), std::string::npos) << text;
    // Saving cleared the edited mark.
    EXPECT_EQ(unsaved_work, 0);
}

TEST(EditScenarioScale, AFactorThatWouldOverflowIsNotAppliedAndTheSavedSceneReadsBack) {
    EditorRun ed;
    Scenario sc;
    // 1e30 once is a huge but finite radius; again it would pass the largest float.
    std::string s = two_objects(ed) + click_at(2, 1) + set_field("Scale:", "1e30");
    s += widget("Scale") + widget("Scale") + widget("Wrap...") + choose("HUGE");
    ASSERT_FALSE(run_editor(ed, sc, s));
    BoardO* a = object_at(sc, 2, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->radi, 1e30f);
    EXPECT_EQ(a->glyph.points[0], -0.5f * 1e30f);
    Scenario reread;
    ASSERT_EQ(reread.read_file((ed.dir + "/HUGE.SCN").c_str()), 0);
    EXPECT_EQ(count(reread.boardos), 2);
}

TEST(EditScenarioScale, NothingPickedWarns) {
    EditorRun ed;
    Scenario sc;
    ASSERT_FALSE(run_editor(ed, sc, two_objects(ed) + widget("Scale") + widget("O.K.")));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "You must select an object to scale."));
    EXPECT_EQ(object_at(sc, 2, 1)->radi, 1.0f);
}

TEST(EditScenarioProps, OpensThePickedObjectsDialogAndLeavesTheSceneUnedited) {
    EditorRun ed;
    Scenario sc;
    bool dialog_seen = false;
    ed.on_screen = [&](const Frame& f) {
        // The properties dialog covers the screen in blue, the canvas included.
        if (menutest::pixel(f, 100, 340) == BLUE && menutest::pixel(f, 600, 340) == BLUE)
            dialog_seen = true;
    };
    std::string s = two_objects(ed) + click_at(2, 1) + widget("Props...") + widget("Done");
    s += widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_TRUE(dialog_seen);
    EXPECT_TRUE(ed.warnings.empty());
}

TEST(EditScenarioProps, NothingPickedWarns) {
    EditorRun ed;
    Scenario sc;
    ASSERT_FALSE(run_editor(ed, sc, two_objects(ed) + widget("Props...") + widget("O.K.")));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "You must select an object first."));
}

TEST(EditScenarioLook, BackColourAndShowRadiusChangeTheScene) {
    EditorRun ed;
    Scenario sc;
    Frame last;
    ed.on_screen = [&](const Frame& f) { last = f; };
    std::string s = two_objects(ed) + widget("Back Color...") + edtest::color_cell(GREEN);
    s += widget("Show Radius") + "move 600 200\n";
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_EQ(sc.back_color, GREEN);
    EXPECT_EQ(sc.dispflags.show_circles, 1);
    // Green ground inside the blue trim; the status lines in the complement of green.
    EXPECT_EQ(menutest::pixel(last, 100, 100), GREEN);
    EXPECT_EQ(menutest::pixel(last, 0, 100), BLUE);
    EXPECT_TRUE(edtest::ink_at(last, 9, 3 + 349 - 32, "Default Beast Glyph: ", LIGHTMAGENTA));
    // The Back Color button is filled with the new colour.
    EXPECT_EQ(menutest::pixel(last, 520, 3 + 4 * 15 + 2), GREEN);
}

// ---------------------------------------------------------------------------------------------
// Saving and loading

TEST(EditScenarioSave, SaveKeepsReferencesAndWrapEmbedsEveryObject) {
    EditorRun ed;
    BoardO rock;
    rock.x = 3.0f;
    rock.glyph.add_point(0, 0, 15);
    rock.glyph.add_point(1, 0, 15);
    const std::string rock_file = ed.dir + "/ROCK.BO";
    ASSERT_EQ(rock.write_file(rock_file.c_str(), 1), 0);
    vtest::write_text(ed.dir + "/REF.SCN",
                      scene_text("boardofile " + rock_file + "\n" + boardo_section(1, 1, 1)));
    Scenario sc;
    std::string s = choose("REF") + widget("Save...") + choose("SAVED");
    s += widget("Wrap...") + choose("WRAPPED") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));

    const std::string saved = vtest::read_text(ed.dir + "/SAVED.SCN");
    const std::string wrapped = vtest::read_text(ed.dir + "/WRAPPED.SCN");
    EXPECT_NE(saved.find("boardofile " + rock_file + "\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("boardofile " + rock_file + "\n"), saved.rfind("boardofile "));
    EXPECT_EQ(wrapped.find("boardofile"), std::string::npos) << wrapped;
    // Two embedded sections, the referenced rock among them at its own place.
    EXPECT_NE(wrapped.find("xy 3.000000 0.000000"), std::string::npos) << wrapped;
    std::size_t sections = 0;
    for (std::size_t p = wrapped.find("\nboardo\n"); p != std::string::npos;
         p = wrapped.find("\nboardo\n", p + 1))
        ++sections;
    EXPECT_EQ(sections, 2u);
}

TEST(EditScenarioLoad, EditedSceneAsksBeforeLoadingAndCancelKeepsIt) {
    EditorRun ed;
    Scenario sc;
    std::string s = two_objects(ed) + click_at(2, 1) + ext("INS");
    s += widget("Load...") + widget("Cancel") + widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    ASSERT_EQ(ed.warnings.size(), 2u);
    EXPECT_TRUE(
        warning_reads(ed.warnings[0], "The current Scenario", "has been edited.", "Load anyway?"));
    EXPECT_EQ(count(sc.boardos), 2);
    // Still edited: Quit asks.
    EXPECT_TRUE(
        warning_reads(ed.warnings[1], "The current Scenario", "has been edited.", "Quit anyway?"));
}

TEST(EditScenarioLoad, UnreadableFileWarnsAndLeavesTheSceneAsItWas) {
    EditorRun ed;
    Scenario sc;
    vtest::write_text(ed.dir + "/BAD.SCN", "scenariofile\nboardofile /no/such/file\nendscenario\n");
    std::string s = two_objects(ed) + widget("Load...") + choose("BAD") + edtest::WARN_ANY;
    s += widget("Cancel");
    ASSERT_FALSE(run_editor(ed, sc, s));
    ASSERT_GE(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "Unable to read the file", nullptr,
                              "(Not a Scenario file?)"));
    EXPECT_EQ(count(sc.boardos), 2);
    EXPECT_NE(object_at(sc, 2, 1), nullptr);
}

TEST(EditScenarioLoad, SceneSavedByARunLoadsWithItsBeastsAsTheyWere) {
    EditorRun ed;
    // The hunt after 200 ticks: the prey bitten, scent about, levels in both brains.
    set_random_state(1);
    Scenario run;
    ASSERT_EQ(run.read_file((std::string(VORLAN_DIST_DIR) + "/HUNT.SCN").c_str()), 0);
    run.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 200; ++t) sim::step(run, can);
    ASSERT_GT(run.num_smells, 0);
    ASSERT_EQ(run.write_run_file((ed.dir + "/RUN.SCN").c_str(), 200), 0);

    Scenario sc;
    const double wind_before = sc.wind_dir;
    ASSERT_FALSE(run_editor(ed, sc, choose("RUN")));
    EXPECT_TRUE(ed.warnings.empty());
    // The beasts come as the run left them, in the same order, brains and all ...
    ASSERT_EQ(count(sc.beasts), count(run.beasts));
    for (Beast *a = sc.beasts, *b = run.beasts; a != nullptr;
         a = next_beast(a), b = next_beast(b)) {
        EXPECT_TRUE(vtest::same_bits(a->x, b->x));
        EXPECT_TRUE(vtest::same_bits(a->dammage, b->dammage));
        EXPECT_TRUE(vtest::same_bits(a->fat, b->fat));
        ASSERT_EQ(a->ncount, b->ncount);
        for (std::int32_t i = 0; i < a->ncount; ++i) {
            EXPECT_TRUE(vtest::same_bits(a->brain[i].charge, b->brain[i].charge)) << i;
            EXPECT_EQ(a->brain[i].fired, b->brain[i].fired) << i;
        }
    }
    // ... while the particles, the wind and the random state of the run stay behind: the
    // editor keeps its own wind, and a run from it draws from the program's sequence.
    EXPECT_EQ(sc.num_smells, 0);
    EXPECT_EQ(sc.num_fat, 0);
    EXPECT_EQ(sc.wind_dir, wind_before);
    EXPECT_FALSE(sc.saved_run.tick || sc.saved_run.random);
}

// ---------------------------------------------------------------------------------------------
// The view and the grid

struct ViewCase {
    const char* name;
    std::string keys;
    float x, y;  // where an object added afterwards lands: the centre of the view
};

class EditScenarioView : public testing::TestWithParam<ViewCase> {};

TEST_P(EditScenarioView, KeysMoveTheViewThatObjectsAreAddedIn) {
    const ViewCase& c = GetParam();
    EditorRun ed;
    vtest::write_text(ed.dir + "/ROCK.GLY", std::string("glyphfile\n") + SQUARE);
    Scenario sc;
    std::string s = widget("New Scenario") + "wait 1\n" + c.keys;
    s += widget("Add Object...") + choose("ROCK");
    ASSERT_FALSE(run_editor(ed, sc, s));
    ASSERT_NE(sc.boardos, nullptr);
    EXPECT_NEAR(sc.boardos->x, c.x, 1e-5f);
    EXPECT_NEAR(sc.boardos->y, c.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    EditScenario, EditScenarioView,
    testing::Values(
        // A third of the canvas: 170 and 116 pixels at 25 pixels a unit.
        ViewCase{"Right", ext("RIGHT"), 6.8f, 0.0f}, ViewCase{"Left", ext("LEFT"), -6.8f, 0.0f},
        ViewCase{"Down", ext("DOWN"), 0.0f, 4.64f}, ViewCase{"Up", ext("UP"), 0.0f, -4.64f},
        // Zooming keeps the centre.
        ViewCase{"ZoomInOnAPannedView", ext("RIGHT") + ext("PGUP") + ext("PGDN"), 6.8f, 0.0f},
        ViewCase{"HomeCentresTheOrigin", ext("RIGHT") + ext("DOWN") + ext("HOME"), 0.0f, 0.0f},
        ViewCase{"CenterKey", ext("RIGHT") + ext("CENTER"), 0.0f, 0.0f}),
    [](const testing::TestParamInfo<ViewCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditScenarioGrid, TooFineAGridWarnsAndSwitchesItselfOff) {
    EditorRun ed;
    Scenario sc;
    // 0.1 units are 2.5 pixels at the first scale; ticking it again with a usable grid draws.
    std::string s = two_objects(ed) + set_field("Grid:", "0.1") + widget("Show Grid");
    s += edtest::WARN_ANY;
    s += set_field("Grid:", "2") + widget("Show Grid");
    Frame last;
    ed.on_screen = [&](const Frame& f) { last = f; };
    ASSERT_FALSE(run_editor(ed, sc, s));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "Grid spaceing too", "small to display,"));
    // A dot at the world origin in white on the black ground; between dots only ground.
    EXPECT_EQ(menutest::pixel(last, mouse_x(0), mouse_y(0)), WHITE);
    EXPECT_EQ(menutest::pixel(last, mouse_x(1), mouse_y(0)), BLACK);
    EXPECT_EQ(menutest::pixel(last, mouse_x(-2), mouse_y(2)), WHITE);
}

TEST(EditScenarioGrid, ConfirmingTooFineAGridWhileShownWarnsAtOnce) {
    EditorRun ed;
    Scenario sc;
    // Enter typed with the pointer still on the field: the entry counts there too, so the
    // scene is drawn again at once and the grid warns before anything else happens.
    std::string s = two_objects(ed) + widget("Show Grid") + set_field("Grid:", "0.1");
    s += edtest::WARN_ANY + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "Grid spaceing too", "small to display,"));
}

TEST(EditScenarioLoad, OutOfMemoryWarnsAndKeepsTheSceneAndTheEditorGoesOn) {
    EditorRun ed;
    Scenario sc;
    // Memory runs out as the beast file the scene names is opened: one object of the new
    // scene has been read by then.
    vtest::write_text(ed.dir + "/HUGE.BST", "beastfile\nendbeast\n");
    vtest::write_text(ed.dir + "/HUGE.SCN",
                      scene_text(boardo_section(7, 7, 1) + "beastfile " + ed.dir + "/HUGE.BST\n"));
    std::string s = two_objects(ed) + widget("Load...") + choose("HUGE") + edtest::WARN_ANY;
    s += widget("Cancel") + widget("Quit");
    const loadfault::OutOfMemoryOn fault("/HUGE.BST");
    EXPECT_TRUE(run_editor(ed, sc, s));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(
        warning_reads(ed.warnings[0], "Unable to read the file", nullptr, "(Not enough memory)"));
    EXPECT_EQ(count(sc.boardos), 2);
    EXPECT_NE(object_at(sc, 2, 1), nullptr);
    EXPECT_EQ(object_at(sc, 7, 7), nullptr);
    EXPECT_EQ(sc.beasts, nullptr);
}

}  // namespace
