// The scenario editor's beast under edit: Edit Beast adds a beast and opens the beast editor,
// ReEdit beast opens the same one again, and the editor lets go of it when it is deleted, when
// another scene is loaded and when it dies during a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "edit_scenario_support.h"

namespace {

using namespace sctest;

/// A new scene with a beast from SIMPLE.BST under edit: the beast editor opened and left.
std::string beast_under_edit(EditorRun& ed) {
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    return widget("New Scenario") + "wait 1\n" + widget("Edit Beast") + choose("SIMPLE") +
           widget("Quit");
}

TEST(EditScenarioBeast, EditBeastAddsOneThenReEditOpensTheSameBeast) {
    EditorRun ed;
    Scenario sc;
    // The ReEdit step finds its button only when the label changed.
    std::string s = beast_under_edit(ed) + widget("ReEdit beast") + widget("Quit");
    s += widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    ASSERT_EQ(count(sc.beasts), 1);
    Beast& b = *sc.beasts;
    // The default body, the default colour, compiled again after the edit with its design kept.
    EXPECT_EQ(b.default_color, WHITE);
    BoardGlyph body;
    ASSERT_EQ(body.read_file((std::string(VORLAN_DIST_DIR) + "/default.gly").c_str()), 0);
    EXPECT_EQ(b.glyph.num_points, body.num_points);
    EXPECT_NE(b.brain, nullptr);
    EXPECT_NE(b.n_design, nullptr);
    EXPECT_EQ(b.dammage, 1.0f);
    // Edit Beast marks the scene edited: Quit asked.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(
        warning_reads(ed.warnings[0], "The current Scenario", "has been edited.", "Quit anyway?"));
}

struct ForgetCase {
    const char* name;
    std::string steps;  // after the beast is under edit (and picked)
    int beasts_left;
};

class EditScenarioForget : public testing::TestWithParam<ForgetCase> {};

TEST_P(EditScenarioForget, BeastUnderEditIsLetGoAndTheNextPressAsksForAFile) {
    const ForgetCase& c = GetParam();
    EditorRun ed;
    vtest::write_text(ed.dir + "/TWO.SCN",
                      scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1)));
    Scenario sc;
    std::string s = beast_under_edit(ed) + c.steps;
    // "Edit Beast" again: the button is back, and pressing it opens the file chooser, which
    // is cancelled, leaving nothing under edit.
    s += widget("Edit Beast") + widget("Cancel") + widget("Edit Beast") + widget("Cancel");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(count(sc.beasts), c.beasts_left);
}

INSTANTIATE_TEST_SUITE_P(
    EditScenario, EditScenarioForget,
    testing::Values(ForgetCase{"Deleted", widget("Delete"), 0},
                    ForgetCase{"AnotherSceneLoaded",
                               widget("Load...") + widget("Load") + choose("TWO"), 0},
                    // Health 0: the beast dies in the run's first tick and the scene removes it.
                    ForgetCase{"DiedInARun",
                               widget("Props...") + set_field("Dammage:", "0") + widget("Done") +
                                   widget("Run...") + widget("Go") + "wait 1\nkey q\n",
                               0}),
    [](const testing::TestParamInfo<ForgetCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditScenarioRun, TheViewKeepsTheRunsScaleAndPositionInTheEditorsCanvas) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/ROCK.GLY", std::string("glyphfile\n") + SQUARE);
    Scenario sc;
    // In the run, Home: scale 10 centred on the origin over the whole screen (639 wide).
    std::string s = widget("New Scenario") + "wait 1\n" + widget("Run...") + widget("Go");
    s += "wait 1\n" + ext("HOME") + "wait 1\nkey q\n";
    s += widget("Add Object...") + choose("ROCK") + widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    // Back in the 512-wide canvas the same origin and scale: its centre pixel 256 lies at
    // 256 / 10 - 319 / 10 units.
    ASSERT_NE(sc.boardos, nullptr);
    const float wx = 0.0f - static_cast<float>(639 / 2) / 10.0f;
    EXPECT_EQ(sc.boardos->x, static_cast<float>(256) / 10.0f + wx);
    // Running marked the scene edited: Quit asked.
    ASSERT_FALSE(ed.warnings.empty());
    EXPECT_TRUE(warning_reads(ed.warnings.back(), "The current Scenario", "has been edited.",
                              "Quit anyway?"));
}

TEST(EditScenarioBeast, MissingDefaultBodyWarnsAndRemovesTheNewBeast) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    // A main directory without the default body.
    std::snprintf(maindir, HOST_PATH_MAX, "%s", ed.dir.c_str());
    Scenario sc;
    std::string s = widget("New Scenario") + "wait 1\n" + widget("Edit Beast") + choose("SIMPLE") +
                    widget("O.K.");
    // Nothing is under edit: the button still reads Edit Beast and asks for a file again.
    s += widget("Edit Beast") + widget("Cancel");
    ASSERT_FALSE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(sc.beasts, nullptr);
    EXPECT_EQ(std::string(default_beast_glyph), ed.dir + "\\default.gly");
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(warning_reads(ed.warnings[0], "No such glyph file as", nullptr,
                              "Use the \"Def. Glyph\" button"));
}

}  // namespace
