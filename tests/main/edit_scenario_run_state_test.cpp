// A saved run opened in the scenario editor: Run... goes on exactly as vorlan-sim goes on from
// the same file, Save run... (F2) writes the state reached, and an edit starts the next run
// afresh.
#include <gtest/gtest.h>

#include <string>

#include "boardo/vector.h"
#include "edit_scenario_support.h"
#include "main/run_scene.h"
#include "scena/sim.h"
#include "support/test_support.h"
#include "tools/sim_cli.h"

namespace {

using namespace sctest;

constexpr long kSavedAt = 200;

/// HUNT after 200 ticks, saved by a run into the test directory as RUN.SCN.
void save_hunt_run(EditorRun& ed) {
    set_random_state(1);
    Scenario run;
    ASSERT_EQ(run.read_file((std::string(VORLAN_DIST_DIR) + "/HUNT.SCN").c_str()), 0);
    run.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (long t = 0; t < kSavedAt; ++t) sim::step(run, can);
    ASSERT_GT(run.num_smells, 0);
    ASSERT_EQ(run.write_run_file((ed.dir + "/RUN.SCN").c_str(), kSavedAt), 0);
}

/// vorlan-sim on `scene` for `ticks` more ticks, saving the state at the end to `out`.
void vorlan_sim(const std::string& scene, long ticks, long end_tick, const std::string& out) {
    const std::string n = std::to_string(ticks), at = std::to_string(end_tick);
    const char* argv[] = {"vorlan-sim", scene.c_str(), "--ticks",  n.c_str(),
                          "--save-at",  at.c_str(),    out.c_str()};
    FILE* sink = std::tmpfile();
    set_random_state(1);  // as a fresh process starts: the file's own state takes over
    EXPECT_EQ(sim::run(7, argv, sink, sink), 0);
    std::fclose(sink);
}

TEST(EditScenarioRunState, RunGoesOnAsVorlanSimAndSaveRunWritesWhereItStopped) {
    EditorRun ed;
    save_hunt_run(ed);
    Scenario sc;
    // Two runs one after the other, then Save run... (F2) as AFTER.SCN.
    std::string s = choose("RUN") + widget("Run...") + widget("Go") + "wait 1\nkey q\n";
    s += widget("Run...") + widget("Go") + "wait 1\nwait 1\nkey q\n";
    s += ext("f2") + choose("AFTER") + widget("Quit");  // saved: Quit asks nothing
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    const long end = run_status().ticks;
    ASSERT_GT(end, kSavedAt + 1);  // both runs counted on from the saved tick

    vorlan_sim(ed.dir + "/RUN.SCN", end - kSavedAt, end, ed.dir + "/SIM.SCN");
    const std::string window = vtest::read_text(ed.dir + "/AFTER.SCN");
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window, vtest::read_text(ed.dir + "/SIM.SCN"));
    EXPECT_NE(window.find("\nrun_tick " + std::to_string(end) + "\n"), std::string::npos);
}

TEST(EditScenarioRunState, AnEditStartsTheNextRunAfresh) {
    EditorRun ed;
    save_hunt_run(ed);
    vtest::write_text(ed.dir + "/ROCK.GLY", std::string("glyphfile\n") + SQUARE);
    Scenario sc;
    std::string s = choose("RUN") + widget("Add Object...") + choose("ROCK");
    s += widget("Run...") + widget("Go") + "wait 1\nkey q\n" + widget("Quit") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_GE(run_status().ticks, 1);
    EXPECT_LT(run_status().ticks, kSavedAt);  // counted from 0 again
}

TEST(EditScenarioRunState, APlainSceneLeavesTheWindAndHasNoRunState) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/PLAIN.SCN",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/HUNT.SCN"));
    Scenario sc;
    const double wind_before = sc.wind_dir;
    ASSERT_FALSE(run_editor(ed, sc, choose("PLAIN")));
    EXPECT_EQ(sc.wind_dir, wind_before);
    EXPECT_EQ(sc.num_smells, 0);
    EXPECT_FALSE(sc.saved_run.tick || sc.saved_run.random);
}

}  // namespace
