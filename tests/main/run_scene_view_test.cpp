// The run loop as a user sees it: the sight rays on the frame of their tick, the window's
// close box in the middle of a run, the scale bounds and the whole-board key, and the
// unlimited pace running several ticks a pass with the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "main/app.h"
#include "main/run_inside.h"
#include "main/run_scene.h"
#include "main/run_scene_draw.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "run_scene_support.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

using runtest::RunDriver;
using Page = std::vector<std::uint8_t>;

std::unique_ptr<Scenario> sample(const char* name) {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    const std::string path = std::string(VORLAN_DIST_DIR) + "/" + name;
    EXPECT_EQ(sc->read_file(path.c_str()), 0) << path;
    return sc;
}

std::unique_ptr<Scenario> small_scene() {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = 5;
    layout.objects = 4;
    layout.neurons = 30;
    layout.links = 8;
    layout.seed = 5;
    bench_scene::fill(*sc, layout);
    return sc;
}

void run(Scenario& sc, Canvas& can) {
    ASSERT_NO_THROW(run_scene(sc, can));
}

// -------------------------------------------------------------------------------------------
// Sight rays

/// One run of SEEKER at 10 pixels a unit, the pointer parked in a corner; `keys` typed in the
/// first frame. Keeps the page shown after `frames` frames and ends the run there.
struct SeekerRun {
    std::unique_ptr<Scenario> sc;
    Canvas can;
    Page shown;
};

SeekerRun run_seeker(const std::string& keys, long frames) {
    SeekerRun r{sample("SEEKER.SCN"), Canvas{}, {}};
    r.can.scale = 10.0f;
    RunDriver& d = runtest::start_driver();
    d.at(1, [&](RunDriver& dr) {
        dr.move(600, 340);
        dr.key(keys);
    });
    d.at(frames + 1, [&](RunDriver& dr) {
        r.shown = runtest::visible_page();
        dr.key("q");
    });
    run_scene(*r.sc, r.can);
    return r;
}

TEST(RunSceneSight, RaysOfATickAreOnTheFrameThatShowsItAndChangeNothing) {
    // SEEKER has its sight lines on; E turns them off from the first tick.
    ASSERT_EQ(sample("SEEKER.SCN")->dispflags.show_sight, 1);
    for (long frames : {1L, 7L, 40L}) {
        SCOPED_TRACE("after " + std::to_string(frames) + " frames");
        SeekerRun with = run_seeker("", frames);
        SeekerRun without = run_seeker("e", frames);
        ASSERT_EQ(run_status().ticks, frames);
        EXPECT_EQ(sim::state_hash(*with.sc), sim::state_hash(*without.sc));
        ASSERT_FALSE(with.sc->sight_rays().empty());
        EXPECT_TRUE(without.sc->sight_rays().empty());

        // The pictures differ, and only in pixels of the rays' colours.
        std::set<int> ray_colors;
        for (const SightRay& r : with.sc->sight_rays()) ray_colors.insert(r.color);
        long differ = 0;
        for (std::size_t i = 0; i < with.shown.size(); ++i) {
            if (with.shown[i] == without.shown[i]) continue;
            ++differ;
            EXPECT_EQ(ray_colors.count(with.shown[i]), 1u) << "pixel " << i;
        }
        EXPECT_GT(differ, 50);

        // Exactly the rays of the last tick: drawn over the picture without them (with what
        // the frame draws after them: the probe chart, which SEEKER shows, and the pointer's
        // cross), they give the picture with them.
        ASSERT_EQ(with.sc->dispflags.show_probes, 1);
        std::copy(without.shown.begin(), without.shown.end(), gfx::page_data_mut(0));
        setactivepage(0);
        with.can.clip();
        with.sc->draw_sight_rays(with.can);
        draw_probe_chart(nullptr);
        draw_mouse_cross(600, 340, with.sc->back_color);
        const std::uint8_t* redrawn = gfx::page_data(0);
        EXPECT_TRUE(std::equal(with.shown.begin(), with.shown.end(), redrawn));
    }
}

TEST(RunSceneSight, PausedFramesKeepTheRaysOfTheLastTick) {
    SeekerRun r{sample("SEEKER.SCN"), Canvas{}, {}};
    r.can.scale = 10.0f;
    RunDriver& d = runtest::start_driver();
    Page ticked, paused;
    d.at(3, [](RunDriver& dr) { dr.key("p"); });
    d.at(4, [&](RunDriver&) { ticked = runtest::visible_page(); });
    d.at(6, [&](RunDriver& dr) {
        paused = runtest::visible_page();
        dr.key("e");  // off while paused: the next frame has no rays
    });
    Page switched_off;
    d.at(8, [&](RunDriver& dr) {
        switched_off = runtest::visible_page();
        dr.key("q");
    });
    run(*r.sc, r.can);
    EXPECT_EQ(paused, ticked);
    EXPECT_NE(switched_off, paused);
    EXPECT_EQ(run_status().ticks, 2);
}

// -------------------------------------------------------------------------------------------
// The window's close box during a run

/// What the close question looked like and what was shown after it.
struct CloseSeen {
    Page before, asked, after;
    int page_before = -1, page_asked = -1, page_after = -1;
    long ticks_asked = -1, ticks_later = -1;
};

/// A paused run (so its frames stay the same) whose window is closed with unsaved work while
/// page 1 is shown; the question is answered with `answer`, then the run is resumed.
CloseSeen close_during_run(const char* answer) {
    CloseSeen seen;
    auto sc = small_scene();
    unsaved_work = 1;
    RunDriver& d = runtest::start_driver();
    host::set_close_handler([&seen] {
        const bool quit = confirm_close();
        seen.after = runtest::visible_page();
        seen.page_after = getvisualpage();
        return quit;
    });
    d.at(2, [](RunDriver& dr) { dr.key("p"); });
    d.at(3, [&](RunDriver& dr) {  // frame 1 drew and showed page 0, frame 2 page 1
        seen.before = runtest::visible_page();
        seen.page_before = getvisualpage();
        dr.close_pending = true;
        dr.click_widget(answer, [&seen](RunDriver&) {
            seen.asked = runtest::visible_page();
            seen.page_asked = getvisualpage();
            seen.ticks_asked = run_status().ticks;
        });
    });
    d.at(5, [](RunDriver& dr) { dr.key("p"); });
    d.at(12, [&](RunDriver& dr) {
        seen.ticks_later = run_status().ticks;
        dr.key("q");
    });
    Canvas can;
    run_scene(*sc, can);
    host::set_close_handler(nullptr);
    unsaved_work = 0;
    return seen;
}

TEST(RunSceneClose, QuestionIsOnTheShownPageAndCancelPutsThePictureBack) {
    const CloseSeen seen = close_during_run("Cancel");
    ASSERT_EQ(seen.page_before, 1);
    EXPECT_EQ(seen.page_asked, 0);  // the page the question is drawn on, shown...
    // ...showing the question over the picture of the run.
    EXPECT_TRUE(menutest::text_at(seen.asked, 179, 159, "Unsaved work will be lost.", BLACK));
    EXPECT_TRUE(menutest::text_at(seen.asked, 179, 174, "Quit Vorlan?", BLACK));
    EXPECT_EQ(seen.asked[10 * SCREEN_W + 10], seen.before[10 * SCREEN_W + 10]);
    EXPECT_EQ(seen.page_after, 1);
    EXPECT_EQ(seen.after, seen.before);
    EXPECT_EQ(seen.ticks_asked, 1);
    EXPECT_GT(seen.ticks_later, seen.ticks_asked);  // the run went on
}

TEST(RunSceneCloseDeathTest, QuitEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(close_during_run("Quit"), ::testing::ExitedWithCode(0), "");
}

// -------------------------------------------------------------------------------------------
// The view: scale bounds and the whole board

/// The run's scale after typing the extended key `scan` `n` times (one key per two frames).
float scale_after(Canvas& can, Scenario& sc, char scan, int n, char then_scan = 0, int then = 0) {
    RunDriver& d = runtest::start_driver();
    d.max_frames = 4 * (n + then) + 20;
    d.at(1, [&](RunDriver& dr) {
        dr.key("p");
        for (int i = 0; i < n; ++i) dr.ext(scan);
        for (int i = 0; i < then; ++i) dr.ext(then_scan);
    });
    d.at(2 * (n + then) + 3, [](RunDriver& dr) { dr.key("q"); });
    run_scene(sc, can);
    return can.scale;
}

TEST(RunSceneView, ScaleStaysWithinBoundsAndZoomingBackRecovers) {
    auto sc = small_scene();
    const struct {
        char scan;
        int presses;
    } cases[] = {{KEY_PGUP, 300}, {KEY_PGDN, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scan == KEY_PGUP ? "Page Up" : "Page Down");
        Canvas can;
        const float far = scale_after(can, *sc, c.scan, c.presses);
        EXPECT_TRUE(std::isfinite(far));
        EXPECT_GT(far, 0.0f);
        EXPECT_LE(far, 1000.0f);
        EXPECT_GE(far, 1.0e-4f);
        EXPECT_TRUE(std::isfinite(can.wx) && std::isfinite(can.wy));
        // The way back takes as many presses as the scale moved, not the 300 pressed.
        const int back = static_cast<int>(std::lround(std::log(far) / std::log(zoom_fact)));
        Canvas again;
        const char other = c.scan == KEY_PGUP ? KEY_PGDN : KEY_PGUP;
        const float home = scale_after(again, *sc, c.scan, c.presses, other, std::abs(back));
        EXPECT_NEAR(home, 1.0f, 1.0e-3f);
    }
}

TEST(RunSceneView, AShowsTheWholeBoardWithAMarginAndStopsFollowing) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    bool followed_before = false;
    std::uint64_t followed_after = 1;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    d.at(2, [&](RunDriver& dr) {
        int mx, my;
        can.world_to_mouse(sc->beasts->x, sc->beasts->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [&](RunDriver& dr) {
        followed_before = run_status().followed != 0;
        dr.key("a");
    });
    d.at(5, [&](RunDriver&) { followed_after = run_status().followed; });
    d.at(6, [](RunDriver& dr) { dr.key("q"); });
    run(*sc, can);
    EXPECT_TRUE(followed_before);
    EXPECT_EQ(followed_after, 0u);
    // Both corners of the board inside the drawing area, with a few pixels to spare, and
    // the board filling most of it one way.
    int x0, y0, x1, y1;
    can.world_to_pix(0.0f, 0.0f, x0, y0);
    can.world_to_pix(static_cast<float>(sc->xmax), static_cast<float>(sc->ymax), x1, y1);
    EXPECT_GE(x0, 5);
    EXPECT_GE(y0, 5);
    EXPECT_LE(x1, can.w6 - 5);
    EXPECT_LE(y1, can.h6 - 5);
    EXPECT_TRUE(x1 - x0 > can.w6 * 0.85 || y1 - y0 > can.h6 * 0.85);
}

// -------------------------------------------------------------------------------------------
// Flat out

TEST(RunSceneFlatOut, SeveralTicksAPassGiveTheStateOfAsManySteps) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    d.real_time_clock = true;  // a clock that does not move: every pass looks quick
    d.at(1, [](RunDriver& dr) { dr.key("++++"); });
    d.at(14, [](RunDriver& dr) { dr.key("q"); });
    Canvas can;
    run(*sc, can);
    const long ticks = run_status().ticks;
    EXPECT_GT(ticks, run_status().passes);  // passes ran more than one tick
    EXPECT_LT(run_status().frames, run_status().passes);

    auto stepped = small_scene();
    stepped->check_all_beasts_in_bounds();
    Canvas sim_can = sim::run_canvas();
    for (long t = 0; t < ticks; ++t) sim::step(*stepped, sim_can);
    EXPECT_EQ(sim::state_hash(*stepped), sim::state_hash(*sc));
}

// -------------------------------------------------------------------------------------------
// Stepping and going back in time

/// Hashes after each tick of the small scene, stepped as vorlan-sim steps it.
std::vector<std::uint64_t> stepped_hashes(long ticks) {
    auto sc = small_scene();
    sc->check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    std::vector<std::uint64_t> out{sim::state_hash(*sc)};
    for (long t = 0; t < ticks; ++t) {
        sim::step(*sc, can);
        out.push_back(sim::state_hash(*sc));
    }
    return out;
}

struct TimeTravelCase {
    const char* name;
    long run_to;       ///< ticks before pausing
    std::string keys;  ///< typed while paused, one a frame
    long expect_tick;  ///< the tick reached
};

class RunSceneTimeTravel : public ::testing::TestWithParam<TimeTravelCase> {};

TEST_P(RunSceneTimeTravel, StepsAndGoesBackToTheRunsOwnStates) {
    const TimeTravelCase c = GetParam();
    const std::vector<std::uint64_t> expected = stepped_hashes(c.run_to + 50);
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    d.at(c.run_to + 1, [](RunDriver& dr) { dr.key("p"); });
    // Some frames paused before anything is typed: they change nothing.
    const long typed = c.run_to + 6;
    d.at(typed, [&](RunDriver& dr) { dr.key(c.keys); });
    std::uint64_t hash = 0;
    long tick = -1;
    Page shown;
    const long done = typed + static_cast<long>(c.keys.size()) + 1;
    d.at(done, [&](RunDriver& dr) {
        hash = sim::state_hash(*sc);
        tick = run_status().ticks;
        shown = runtest::visible_page();
        dr.key("q");
    });
    Canvas can;
    run(*sc, can);
    EXPECT_EQ(tick, c.expect_tick);
    ASSERT_GE(tick, 0);
    EXPECT_EQ(hash, expected[tick]);
    EXPECT_TRUE(run_status().paused);
    // The info line came on with the tick.
    EXPECT_TRUE(run_status().info_shown);
    const std::string label = "tick " + std::to_string(tick) + " ";
    EXPECT_TRUE(menutest::text_at(shown, 6, 6, label.c_str(), ~sc->back_color & 15));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RunSceneTimeTravel,
    ::testing::Values(TimeTravelCase{"one step", 20, ".", 21},
                      TimeTravelCase{"one back", 20, ",", 19},
                      TimeTravelCase{"back and forth", 150, ",,,...", 150},
                      TimeTravelCase{"back past copies", 300, std::string(70, ','), 230},
                      TimeTravelCase{"hundred back", 300, "<", 200},
                      TimeTravelCase{"hundred back then on", 300, "<" + std::string(30, '.'), 230},
                      TimeTravelCase{"not before the start", 40, "<,", 0},
                      TimeTravelCase{"back then forward past the end", 120,
                                     ",," + std::string(9, '.'), 127}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RunSceneTimeTravel, PausingChangesNothingAndAFollowedBeastStaysFollowed) {
    const std::vector<std::uint64_t> expected = stepped_hashes(120);
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    d.at(10, [&](RunDriver& dr) {
        int mx, my;
        can.world_to_mouse(sc->beasts->x, sc->beasts->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(11, [](RunDriver& dr) { dr.release(1); });
    d.at(30, [](RunDriver& dr) { dr.key("p"); });  // paused from frame 30 to 60
    d.at(60, [](RunDriver& dr) { dr.key("p"); });
    std::uint64_t followed_before = 0, followed_after = 0;
    d.at(80, [&](RunDriver& dr) {
        followed_before = run_status().followed;
        dr.key("<");  // pauses and goes back from tick 78 to 0... the start at most
    });
    d.at(82, [&](RunDriver& dr) {
        followed_after = run_status().followed;
        dr.key("q");
    });
    run(*sc, can);
    EXPECT_EQ(run_status().ticks, 0);
    EXPECT_EQ(sim::state_hash(*sc), expected[0]);
    EXPECT_NE(followed_before, 0u);
    // Going back to before the click still follows the same beast (made anew).
    EXPECT_NE(followed_after, 0u);
}

TEST(RunSceneTimeTravel, TheFollowedBeastsBreakpointHoldsAfterGoingBack) {
    const std::string scene = std::string(VORLAN_TEST_DATA) + "/scena/QUICK_HUNT.SCN";
    auto load = [&](Scenario& sc) {
        set_random_state(random_start_state);
        ASSERT_EQ(sc.read_file(scene.c_str()), 0);
    };
    // The tick in which the prey, the second beast, dies.
    long death = -1;
    {
        Scenario sc;
        load(sc);
        Canvas can = sim::run_canvas();
        for (long t = 1; t <= 900 && death < 0; ++t) {
            sim::step(sc, can);
            if (sc.beasts == nullptr || sc.beasts->next == nullptr) death = t;
        }
    }
    ASSERT_GT(death, 150);

    // Followed and watched for its own death only, run to shortly before it, taken back 100
    // ticks and run on: the restored prey is still the one followed and watched.
    Scenario sc;
    load(sc);
    RunDriver& d = runtest::start_driver();
    d.max_frames = 1200;
    Canvas can;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    d.at(2, [&](RunDriver& dr) {
        int mx = 0, my = 0;
        can.world_to_mouse(sc.beasts->next->x, sc.beasts->next->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [](RunDriver& dr) {
        dr.key("b");
        dr.click_widget("Only the followed beast:");
        dr.click_widget("Stop when a beast dies:");
        dr.click_widget("Done");
    });
    d.at(5, [](RunDriver& dr) { dr.key("p"); });
    enum class Phase { Running, GoneBack, RunOn, Done };
    Phase phase = Phase::Running;
    long back_at = -1, stopped = -1;
    std::uint64_t followed_before = 0, followed_back = 0;
    for (long frame = 6; frame < 1100; ++frame) {
        d.at(frame, [&](RunDriver& dr) {
            const RunStatus& st = run_status();
            if (phase == Phase::Running && st.ticks >= death - 10) {
                followed_before = st.followed;
                dr.key("<");
                phase = Phase::GoneBack;
            } else if (phase == Phase::GoneBack) {
                back_at = st.ticks;
                followed_back = st.followed;
                dr.key("p");
                phase = Phase::RunOn;
            } else if (phase == Phase::RunOn && st.paused) {
                stopped = st.ticks;
                dr.key("q");
                phase = Phase::Done;
            }
        });
    }
    d.at(1100, [](RunDriver& dr) { dr.key("q"); });
    run_scene(sc, can);
    EXPECT_NE(followed_before, 0u);
    EXPECT_EQ(back_at, death - 10 - 100);
    EXPECT_NE(followed_back, 0u);  // the prey made anew, with a new identity
    EXPECT_NE(followed_back, followed_before);
    EXPECT_EQ(stopped, death);
}

// -------------------------------------------------------------------------------------------
// Looking inside the followed beast

namespace {

/// The numbers of a probe row: probe, neuron, input, charge, fired, leak, seek, sustain.
struct Row {
    int probe = -1;
    long neuron = -1;
    double input = 0, charge = 0, leak = 0, seek = 0, sustain = 0;
    int fired = -1;
    char mark = '?';
};

Row parse_row(const std::string& line) {
    Row r;
    r.mark = line.empty() ? '?' : line[0];
    std::sscanf(line.c_str() + 1, "%d %ld %lf %lf %d %lf %lf %lf", &r.probe, &r.neuron, &r.input,
                &r.charge, &r.fired, &r.leak, &r.seek, &r.sustain);
    return r;
}

/// The neuron numbers and weights of a link line ("neuron 1 from:  n0 0.500  n3 -1.000").
std::vector<std::pair<long, double>> parse_links(const std::string& line) {
    std::vector<std::pair<long, double>> out;
    for (std::size_t at = line.find(" n", line.find(':')); at != std::string::npos;
         at = line.find(" n", at + 2)) {
        long n;
        double w;
        if (std::sscanf(line.c_str() + at, " n%ld %lf", &n, &w) == 2) out.emplace_back(n, w);
    }
    return out;
}

}  // namespace

TEST(RunSceneInside, PanelListsTheProbesAndThePointedNeuronsStrongestLinks) {
    auto sc = sample("SEEKER.SCN");
    Beast* b = sc->beasts;
    ASSERT_GE(b->num_probes, 2);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 30; ++t) sim::step(*sc, can);
    for (int pointed : {-1, 1}) {
        SCOPED_TRACE("pointed " + std::to_string(pointed));
        const std::vector<std::string> lines = inside_lines(b, 0, pointed);
        ASSERT_EQ(lines.size(), 1u + b->num_probes + 2u);
        for (int i = 0; i < b->num_probes; ++i) {
            const Row r = parse_row(lines[1 + i]);
            const Neuron& n = *b->probes[i];
            EXPECT_EQ(r.mark, i == pointed ? '>' : ' ');
            EXPECT_EQ(r.probe, i);
            EXPECT_EQ(r.neuron, &n - b->brain.get());
            EXPECT_NEAR(r.input, n.stimin, 1e-3);
            EXPECT_NEAR(r.charge, n.charge, 1e-3);
            EXPECT_EQ(r.fired, n.fired);
            EXPECT_NEAR(r.leak, n.stimin_leak, 1e-3);
            EXPECT_NEAR(r.seek, n.stimin_seek, 1e-3);
            EXPECT_NEAR(r.sustain, n.charge_sustain, 1e-3);
        }
        // The links of the pointed probe (the first without one), strongest first.
        const Neuron* shown = b->probes[pointed >= 0 ? pointed : 0];
        std::vector<std::pair<long, double>> in, out;
        for (std::int32_t i = 0; i < b->ncount; ++i)
            for (std::int32_t k = 0; k < b->brain[i].nstims; ++k)
                if (b->brain[i].s[k].ptr == shown) in.emplace_back(i, b->brain[i].s[k].w);
        for (std::int32_t k = 0; k < shown->nstims; ++k)
            out.emplace_back(shown->s[k].ptr - b->brain.get(), shown->s[k].w);
        for (auto* links : {&in, &out}) {
            std::stable_sort(links->begin(), links->end(), [](const auto& x, const auto& y) {
                return std::fabs(x.second) > std::fabs(y.second);
            });
            if (links->size() > 4) links->resize(4);
        }
        const auto got_in = parse_links(lines[lines.size() - 2]);
        const auto got_out = parse_links(lines.back());
        ASSERT_EQ(got_in.size(), in.size());
        ASSERT_EQ(got_out.size(), out.size());
        ASSERT_FALSE(in.empty() && out.empty());
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(got_in[i].first, in[i].first);
            EXPECT_NEAR(got_in[i].second, in[i].second, 1e-3);
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(got_out[i].first, out[i].first);
            EXPECT_NEAR(got_out[i].second, out[i].second, 1e-3);
        }
    }
    EXPECT_EQ(inside_lines(nullptr, -1, -1),
              std::vector<std::string>{"Click on a beast to look inside it."});
}

TEST(RunSceneInside, LKeyShowsThePanelOverTheRunAndItFollowsTheSteps) {
    // In HUNT the hunted beast's senses work from the start.
    SeekerRun r{sample("HUNT.SCN"), Canvas{}, {}};
    r.can.scale = 10.0f;
    Beast* b = r.sc->beasts;
    RunDriver& d = runtest::start_driver();
    std::vector<Page> shown;
    std::vector<std::vector<std::string>> expected;
    auto keep = [&](RunDriver&) {
        shown.push_back(runtest::visible_page());
        expected.push_back(inside_lines(b, 0, 0));
    };
    d.at(2, [](RunDriver& dr) { dr.key("p"); });
    d.at(3, [&](RunDriver& dr) {
        int mx, my;
        r.can.world_to_mouse(b->x, b->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(4, [](RunDriver& dr) {
        dr.release(1);
        dr.move(4, getmaxy() - 10);  // over the bar of probe 0
        dr.key("l");
    });
    d.at(6, keep);
    d.at(6, [](RunDriver& dr) { dr.key("...."); });
    d.at(11, keep);
    d.at(11, [](RunDriver& dr) { dr.key("q"); });
    ASSERT_NO_THROW(run_scene(*r.sc, r.can));
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        ASSERT_GE(expected[k].size(), 3u);
        EXPECT_EQ(parse_row(expected[k][1]).mark, '>');
        for (std::size_t i = 0; i < expected[k].size(); ++i) {
            EXPECT_TRUE(menutest::text_at(shown[k], 6, 19 + 10 * static_cast<int>(i),
                                          expected[k][i].c_str(), i == 0 ? WHITE : YELLOW))
                << expected[k][i];
        }
    }
    EXPECT_NE(expected[0], expected[1]);  // four steps later the levels moved
}

// -------------------------------------------------------------------------------------------
// The history's bound

TEST(RunSceneHistoryBound, ABadOrTooSmallBoundIsWarnedOf) {
    struct Case {
        const char* value;
        int beasts;  ///< of 200 neurons: each beast adds about 300 kB to a copy
        bool warned_before_go;
        const char* first_line;
        bool can_go_back;
    };
    const Case cases[] = {
        {"abc", 2, true, "VORLAN_HISTORY_MB must be a whole", true},
        {"0", 2, true, "VORLAN_HISTORY_MB must be a whole", true},
        {"1", 8, false, "A copy of this scene needs more", false},
        {"1", 2, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + ", " + std::to_string(c.beasts) + " beasts");
        setenv("VORLAN_HISTORY_MB", c.value, 1);
        set_random_state(1);
        Scenario sc;
        bench_scene::Layout layout;
        layout.beasts = c.beasts;
        bench_scene::fill(sc, layout);
        RunDriver& d = runtest::start_driver();
        Page warning;
        auto keep = [&](RunDriver&) { warning = runtest::visible_page(); };
        if (c.first_line != nullptr && !c.warned_before_go) {
            d.start_box_by_hand = true;
            d.click_widget("Go");
        }
        if (c.first_line != nullptr) d.click_widget("OK", keep);
        if (c.first_line == nullptr) d.start_box_by_hand = false;
        long before = -1, after = -1;
        d.at(4, [](RunDriver& dr) { dr.key("p"); });
        d.at(5, [&](RunDriver& dr) {
            before = run_status().ticks;
            dr.key(",");
        });
        d.at(7, [&](RunDriver& dr) {
            after = run_status().ticks;
            dr.key("q");
        });
        Canvas can;
        run(sc, can);
        unsetenv("VORLAN_HISTORY_MB");
        if (c.first_line != nullptr) {
            ASSERT_FALSE(warning.empty());
            EXPECT_TRUE(menutest::text_at(warning, 179, 159, c.first_line, BLACK));
        }
        EXPECT_EQ(before, 3);
        EXPECT_EQ(after, c.can_go_back ? 2 : 3);
    }
}

}  // namespace
