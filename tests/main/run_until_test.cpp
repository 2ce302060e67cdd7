// The run loop and vorlan-sim stop on the same events after the same tick: a breakpoint set in
// the window's dialog pauses the run at the tick `--until` reports; and a run saved where
// `--until` stopped opens in the scenario editor and runs on there as vorlan-sim runs it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "edit_scenario_support.h"
#include "main/run_scene.h"
#include "run_scene_support.h"
#include "scena/scena.h"
#include "support/test_support.h"
#include "tools/sim_support.h"

namespace {

using runtest::RunDriver;

constexpr long kHorizon = 900;

std::string quick_hunt() {
    return std::string(VORLAN_TEST_DATA) + "/scena/QUICK_HUNT.SCN";
}

std::string sample(const char* name) {
    return std::string(VORLAN_DIST_DIR) + "/" + name + ".SCN";
}

/// The tick vorlan-sim's --until `event` stops `scene` at within the horizon; -1 never.
long sim_stop(const std::string& scene, const std::string& event) {
    const simtest::Result r =
        simtest::run_sim({scene, "--ticks", std::to_string(kHorizon), "--until", event});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string lead = "stopped at tick ";
    if (r.out.rfind(lead, 0) != 0) return -1;
    return std::stol(r.out.substr(lead.size()));
}

/// A click in the breakpoints dialog, with the keys typed after it.
struct DialogClick {
    std::string caption;
    std::string keys;
};

/// Runs `scene` in the run loop: paused at once, beast `followed` (its place in the list;
/// -1 none) followed by a click on it, the breakpoints dialog given `clicks`, then on until a
/// breakpoint pauses it. The tick it paused at; -1 when none did within the horizon.
long loop_stop(const std::string& scene, int followed, const std::vector<DialogClick>& clicks) {
    set_random_state(random_start_state);
    Scenario sc;
    EXPECT_EQ(sc.read_file(scene.c_str()), 0) << scene;
    RunDriver& d = runtest::start_driver();
    d.max_frames = kHorizon + 100;
    Canvas can;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    if (followed >= 0) {
        d.at(2, [&](RunDriver& dr) {
            const BoardO* o = sc.beasts;
            for (int i = 0; i < followed && o != nullptr; ++i) o = o->next;
            ASSERT_NE(o, nullptr);
            int mx = 0, my = 0;
            can.world_to_mouse(o->x, o->y, mx, my);
            dr.move(mx, my);
            dr.press(1);
        });
        d.at(3, [](RunDriver& dr) { dr.release(1); });
    }
    d.at(4, [&](RunDriver& dr) {
        dr.key("b");
        for (const DialogClick& c : clicks) dr.click_widget(c.caption, {}, c.keys);
        dr.click_widget("Done");
    });
    d.at(5, [](RunDriver& dr) { dr.key("p"); });
    long stopped = -1;
    for (long frame = 7; frame < kHorizon + 90; ++frame) {
        d.at(frame, [&](RunDriver& dr) {
            if (stopped >= 0 || !run_status().paused) return;
            stopped = run_status().ticks;
            dr.key("q");
        });
    }
    d.at(kHorizon + 90, [](RunDriver& dr) { dr.key("q"); });
    run_scene(sc, can);
    return stopped;
}

const std::string kOnlyFollowed = "Only the followed beast:";
const std::string kDies = "Stop when a beast dies:";
const std::string kEats = "Stop when a beast eats:";
const std::string kBites = "Stop when a beast bites another:";
const std::string kBitten = "Stop when a beast is bitten:";
const std::string kFatBelow = "Stop when a beast's fat falls below the fat value:";

DialogClick fat_value(const std::string& value) {
    return {"Fat value:", std::string(12, '\b') + value + "\r"};
}

DialogClick neuron(const std::string& n) {
    return {"Neuron of the followed beast to stop at (-1 none):", std::string(4, '\b') + n + "\r"};
}

TEST(RunUntil, TheRunLoopsBreakpointStopsAtTheTickVorlanSimReports) {
    struct Case {
        std::string scene;
        std::string event;
        int followed;
        std::vector<DialogClick> clicks;
    };
    const Case cases[] = {
        {quick_hunt(), "death", -1, {{kDies, ""}}},
        {quick_hunt(), "death:1", 1, {{kOnlyFollowed, ""}, {kDies, ""}}},
        {quick_hunt(), "bite:0", 0, {{kOnlyFollowed, ""}, {kBites, ""}}},
        {quick_hunt(), "bitten:1", 1, {{kOnlyFollowed, ""}, {kBitten, ""}}},
        {quick_hunt(), "eat:0", 0, {{kOnlyFollowed, ""}, {kEats, ""}}},
        {quick_hunt(), "fire:0:5", 0, {neuron("5")}},
        // The prey's neuron 7 fires long after the hunter's.
        {quick_hunt(), "fire:1:7", 1, {neuron("7")}},
        {quick_hunt(),
         "fat-below:1:0.99",
         1,
         {{kOnlyFollowed, ""}, {kFatBelow, ""}, fat_value("0.99")}},
        {sample("FORAGER"), "eat:0", 0, {{kOnlyFollowed, ""}, {kEats, ""}}},
        {sample("FORAGER"),
         "fat-below:0:0.95",
         0,
         {{kOnlyFollowed, ""}, {kFatBelow, ""}, fat_value("0.95")}},
        {sample("SEEKER"), "fire:0:3", 0, {neuron("3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + " " + c.event);
        const long sim = sim_stop(c.scene, c.event);
        ASSERT_GT(sim, 5);  // the breakpoints are set by then
        EXPECT_EQ(loop_stop(c.scene, c.followed, c.clicks), sim);
    }
}

TEST(RunUntil, ASavedStopRunsOnInTheEditorAsVorlanSimRunsItOn) {
    sctest::EditorRun ed;
    const std::string stop = ed.dir + "/STOP.SCN";
    const simtest::Result saved = simtest::run_sim(
        {quick_hunt(), "--ticks", "900", "--until", "bite:0", "--save-at-stop", stop});
    ASSERT_EQ(saved.status, 0) << saved.err;
    ASSERT_EQ(saved.out.rfind("stopped at tick 252: bite:0\n", 0), 0u) << saved.out;

    // Opened in the editor, run a while (past the prey's death), then Save run... (F2).
    Scenario sc;
    std::string s = sctest::choose("STOP") + sctest::widget("Run...") + sctest::widget("Go");
    for (int i = 0; i < 30; ++i) s += "wait 1\n";
    s += "key q\n" + sctest::ext("f2") + sctest::choose("AFTER") + sctest::widget("Quit");
    ASSERT_TRUE(sctest::run_editor(ed, sc, s));
    EXPECT_TRUE(ed.probe->script_done());
    const long end = run_status().ticks;
    ASSERT_GT(end, 253);

    const std::string sim = ed.dir + "/SIM.SCN";
    const simtest::Result on = simtest::run_sim(
        {stop, "--ticks", std::to_string(end - 252), "--save-at", std::to_string(end), sim});
    ASSERT_EQ(on.status, 0) << on.err;
    const std::string window = vtest::read_text(ed.dir + "/AFTER.SCN");
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window, vtest::read_text(sim));
    EXPECT_NE(window.find("\nrun_tick " + std::to_string(end) + "\n"), std::string::npos);
}

}  // namespace
