// Breakpoints: each event stops a run after the tick in which it first happens (worked out
// here from the state before and after every tick of a plain run), and the dialog that sets
// them in the run loop.
#include "main/run_breakpoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "main/run_scene.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "run_scene_support.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace {

using runtest::RunDriver;

constexpr long kHorizon = 900;

std::unique_ptr<Scenario> plain_hunt() {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    // The hunt as first shipped, whose prey dies within the horizon.
    const std::string path = std::string(VORLAN_TEST_DATA) + "/scena/QUICK_HUNT.SCN";
    EXPECT_EQ(sc->read_file(path.c_str()), 0) << path;
    sc->check_all_beasts_in_bounds();
    return sc;
}

/// HUNT with a morsel of food under beast 0 (nobody eats in the plain hunt for a long while),
/// which is hungry enough for the meal to show in its fat.
std::unique_ptr<Scenario> hunt() {
    auto sc = plain_hunt();
    sc->beasts->fat = 0.5f;
    sc->add_fat(sc->beasts->x, sc->beasts->y, 0.1f);
    return sc;
}

/// What every beast was after a tick (index: position in the list at that tick).
struct Seen {
    std::vector<const Beast*> beast;
    std::vector<float> fat, dammage;
    std::vector<std::vector<int>> fired;
};

Seen look(const Scenario& sc) {
    Seen s;
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next) {
        const auto* b = static_cast<const Beast*>(o);
        s.beast.push_back(b);
        s.fat.push_back(b->fat);
        s.dammage.push_back(b->dammage);
        std::vector<int> f;
        for (std::int32_t i = 0; i < b->ncount; ++i) f.push_back(b->brain[i].fired);
        s.fired.push_back(f);
    }
    return s;
}

/// The plain run of HUNT, tick by tick (index t: after t ticks).
const std::vector<Seen>& hunt_run() {
    static std::vector<Seen> seen;
    if (!seen.empty()) return seen;
    auto sc = hunt();
    Canvas can = sim::run_canvas();
    seen.push_back(look(*sc));
    for (long t = 1; t <= kHorizon; ++t) {
        sim::step(*sc, can);
        seen.push_back(look(*sc));
    }
    return seen;
}

/// The first tick after which `happened(before, after)` holds; -1 within the horizon never.
long first_tick(const std::function<bool(const Seen&, const Seen&)>& happened) {
    const auto& run = hunt_run();
    for (long t = 1; t <= kHorizon; ++t)
        if (happened(run[t - 1], run[t])) return t;
    return -1;
}

/// Runs HUNT with `bp` watched (following beast `followed_index`, or none) until a
/// breakpoint stops it: the tick and the reason.
std::pair<long, std::string> stop_of(const Breakpoints& bp, int followed_index = -1) {
    auto sc = hunt();
    Canvas can = sim::run_canvas();
    BreakWatch watch;
    for (long t = 1; t <= kHorizon; ++t) {
        const BoardO* followed = nullptr;
        int i = 0;
        for (const BoardO* o = sc->beasts; o != nullptr; o = o->next, ++i)
            if (i == followed_index) followed = o;
        watch.before(*sc);
        sim::tick(*sc, can);
        const std::string why = watch.after(*sc, bp, followed);
        sc->turn_wind_for_frame();
        if (!why.empty()) return {t, why};
    }
    return {-1, ""};
}

TEST(BreakWatch, EachEventStopsAfterTheTickItFirstHappensIn) {
    const auto& run = hunt_run();
    ASSERT_EQ(run[0].beast.size(), 2u);
    const long death =
        first_tick([](const Seen& a, const Seen& b) { return b.beast.size() < a.beast.size(); });
    auto bitten_in = [](const Seen& a, const Seen& b, std::size_t& who) {
        for (std::size_t i = 0; i < a.beast.size() && i < b.beast.size(); ++i) {
            if (a.beast[i] == b.beast[i] && b.dammage[i] < a.dammage[i] && b.fat[i] > 0.0f) {
                who = i;
                return true;
            }
        }
        return false;
    };
    std::size_t bitten_index = 0;
    const long bitten =
        first_tick([&](const Seen& a, const Seen& b) { return bitten_in(a, b, bitten_index); });
    // Food is worth 0.1: a meal shows as a jump of the fat store.
    std::size_t eater = 0;
    const long eat = first_tick([&](const Seen& a, const Seen& b) {
        for (std::size_t i = 0; i < b.beast.size(); ++i) {
            for (std::size_t j = 0; j < a.beast.size(); ++j) {
                if (a.beast[j] == b.beast[i] && b.fat[i] > a.fat[j] + 0.05f) {
                    eater = j;
                    return true;
                }
            }
        }
        return false;
    });
    // Beast 0's fat after 150 ticks: it falls below that some time after.
    const float fat_mark = run[150].fat[0];
    const long fat = first_tick([&](const Seen& a, const Seen& b) {
        return a.beast[0] == b.beast[0] && a.fat[0] >= fat_mark && b.fat[0] < fat_mark;
    });
    // A neuron of beast 0 that fires, but not from the start.
    int neuron = -1;
    long fires = -1;
    for (std::size_t n = 0; n < run[0].fired[0].size() && neuron < 0; ++n) {
        const long t = first_tick([&](const Seen&, const Seen& b) { return b.fired[0][n] != 0; });
        if (t > 3) {
            neuron = static_cast<int>(n);
            fires = t;
        }
    }
    ASSERT_GT(death, 0);
    ASSERT_GT(bitten, 0);
    ASSERT_GE(eat, 1);
    ASSERT_GT(fat, 150);
    ASSERT_GE(neuron, 0);

    const long predator = 1 - static_cast<long>(bitten_index);
    struct Case {
        const char* name;
        std::function<void(Breakpoints&)> set;
        int followed;
        long tick;
        std::string why;
    };
    const Case cases[] = {
        {"death", [](Breakpoints& b) { b.death = 1; }, -1, death,
         "beast " + std::to_string(bitten_index) + " died"},
        {"bitten", [](Breakpoints& b) { b.bitten = 1; }, -1, bitten,
         "beast " + std::to_string(bitten_index) + " was bitten"},
        {"bite", [](Breakpoints& b) { b.bite = 1; }, -1, bitten,
         "beast " + std::to_string(predator) + " bit"},
        {"eat", [](Breakpoints& b) { b.eat = 1; }, -1, eat,
         "beast " + std::to_string(eater) + " ate"},
        {"fat",
         [&](Breakpoints& b) {
             b.fat_below = 1;
             b.fat_value = fat_mark;
         },
         -1, fat,
         "beast 0 fat below " +
             [&] {
                 char t[32];
                 std::snprintf(t, sizeof t, "%g", fat_mark);
                 return std::string(t);
             }()},
        {"neuron of the followed beast", [&](Breakpoints& b) { b.neuron = neuron; }, 0, fires,
         "neuron " + std::to_string(neuron) + " fired"},
        {"neuron, nothing followed", [&](Breakpoints& b) { b.neuron = neuron; }, -1, -1, ""},
        {"death of the followed hunter only",
         [](Breakpoints& b) {
             b.death = 1;
             b.only_followed = 1;
         },
         static_cast<int>(predator), -1, ""},
        {"death of the followed prey",
         [](Breakpoints& b) {
             b.death = 1;
             b.only_followed = 1;
         },
         static_cast<int>(bitten_index), death, "beast " + std::to_string(bitten_index) + " died"},
        {"none", [](Breakpoints&) {}, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Breakpoints bp;
        c.set(bp);
        const auto [tick, why] = stop_of(bp, c.followed);
        EXPECT_EQ(tick, c.tick);
        EXPECT_EQ(why, c.why);
    }
}

// -------------------------------------------------------------------------------------------
// In the run loop

TEST(RunSceneBreakpoints, TheDialogSetsABreakpointAndTheRunPausesAtItsTick) {
    const long death =
        first_tick([](const Seen& a, const Seen& b) { return b.beast.size() < a.beast.size(); });
    ASSERT_GT(death, 5);
    auto sc = hunt();
    RunDriver& d = runtest::start_driver();
    d.max_frames = kHorizon + 50;
    d.at(2, [](RunDriver& dr) {
        dr.key("b");
        dr.click_widget("Stop when a beast dies:");
        dr.click_widget("Done");
    });
    long paused_at = -1;
    std::vector<std::uint8_t> shown;
    // Paused from the death on: a few frames later the tick is still the same.
    d.at(death + 8, [&](RunDriver& dr) {
        paused_at = run_status().ticks;
        shown = runtest::visible_page();
        EXPECT_TRUE(run_status().paused);
        dr.key("p");  // on again: nothing else dies
    });
    long later = -1;
    d.at(death + 20, [&](RunDriver& dr) {
        later = run_status().ticks;
        dr.key("q");
    });
    Canvas can;
    ASSERT_NO_THROW(run_scene(*sc, can));
    EXPECT_EQ(paused_at, death);
    const std::string line = "tick " + std::to_string(death) +
                             "  beasts alive 1  pace 30 frames/s  stopped: beast 1 died";
    EXPECT_TRUE(menutest::text_at(shown, 6, 6, line.c_str(), ~sc->back_color & 15)) << line;
    EXPECT_GT(later, paused_at);
}

TEST(RunSceneBreakpoints, ANeuronTheFollowedBeastLacksIsRefusedWithAWarning) {
    auto sc = hunt();
    RunDriver& d = runtest::start_driver();
    bool warned = false;
    d.at(2, [&](RunDriver& dr) {
        dr.key("b");  // nothing followed
        dr.click_widget("Neuron of the followed beast to stop at (-1 none):", {},
                        std::string("\b\b5\r"));
        dr.click_widget("Done");
        dr.click_widget("OK", [&](RunDriver&) { warned = true; });
        dr.click_widget("Done");
    });
    d.at(30, [](RunDriver& dr) { dr.key("q"); });
    Canvas can;
    ASSERT_NO_THROW(run_scene(*sc, can));
    EXPECT_TRUE(warned);
    EXPECT_EQ(run_status().ticks, 29);  // nothing stopped the run
}

}  // namespace
