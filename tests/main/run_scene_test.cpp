// The run loop driven frame by frame: the start box, the tick and the frame, the keys, following
// a beast, the probe chart, the param_info line and the pace, and the same end state as vorlan-sim.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "main/run_pace.h"
#include "main/run_scene.h"
#include "main/run_scene_draw.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "run_scene_support.h"
#include "scena/brain_workers.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"
#include "tools/sim_cli.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

using runtest::RunDriver;

bench_scene::Layout small_layout() {
    bench_scene::Layout layout;
    layout.beasts = 5;
    layout.objects = 4;
    layout.neurons = 30;
    layout.links = 8;
    layout.seed = 5;
    return layout;
}

std::vector<Beast*> beasts_of(Scenario& sc) {
    std::vector<Beast*> out;
    for (BoardO* o = sc.beasts; o != nullptr; o = o->next) out.push_back(static_cast<Beast*>(o));
    return out;
}

/// A scene of the small layout, built from the program's starting random state.
std::unique_ptr<Scenario> small_scene() {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    bench_scene::fill(*sc, small_layout());
    return sc;
}

/// Runs the scene with `driver` until it quits; fails the test when it does not.
void run(Scenario& sc, Canvas& can) {
    ASSERT_NO_THROW(run_scene(sc, can));
}

TEST(RunScene, StartBoxThenWholeScreenCanvasAndQ) {
    auto sc = small_scene();
    Beast* b = sc->beasts;
    b->x = -50.0f;  // outside the board: the run pushes it in before the first tick
    const float radi = b->radi;
    RunDriver& d = runtest::start_driver();
    float x_at_start = 0.0f;
    d.at(1, [&](RunDriver& dr) {
        x_at_start = b->x;
        dr.key("q");
    });
    Canvas can;
    can.set(10, 10, 300, 200);
    run(*sc, can);

    EXPECT_EQ(x_at_start, radi);
    EXPECT_EQ(run_status().frames, 0);  // Q ends the pass before its tick and frame
    EXPECT_EQ(run_status().ticks, 0);
    EXPECT_EQ(can.getx(), 0);
    EXPECT_EQ(can.gety(), 0);
    EXPECT_EQ(can.getw(), getmaxx());
    EXPECT_EQ(can.geth(), getmaxy());
    // The warning box is centred, 300 x 70 at (169, 139), its lines 15 apart from y = 159.
    ASSERT_FALSE(d.start_box.empty());
    EXPECT_TRUE(menutest::text_at(d.start_box, 179, 159, "Q quits back to the editor.", BLACK));
    EXPECT_TRUE(menutest::text_at(d.start_box, 179, 174, "F1 Gets help page.", BLACK));
    EXPECT_TRUE(menutest::text_at(d.start_box, 179, 189, "P pauses the simulation.", BLACK));
}

TEST(RunScene, EachFrameTicksDrawsAndFlipsPages) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    std::vector<int> visual;
    for (long f = 2; f <= 5; ++f) d.at(f, [&](RunDriver&) { visual.push_back(getvisualpage()); });
    d.at(6, [](RunDriver& dr) { dr.key("Q"); });
    Canvas can;
    run(*sc, can);
    EXPECT_EQ(run_status().ticks, 5);
    EXPECT_EQ(run_status().frames, 5);
    // Frame 1 drew page 0 and showed it, frame 2 page 1, and so on.
    EXPECT_EQ(visual, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_FALSE(d.cursor_visible);  // the run draws its own cross
}

// -------------------------------------------------------------------------------------------
// The same tick as vorlan-sim

/// The words of a saved scene's beast sections: x, y, dammage and fat as the file has them.
struct SavedBeast {
    std::string x, y, dammage, fat;
};

std::vector<SavedBeast> saved_beasts(const std::string& text) {
    std::istringstream in(text);
    std::vector<SavedBeast> out;
    std::string w;
    bool in_beast = false;
    bool have_xy = false, have_dammage = false, have_fat = false;
    while (in >> w) {
        if (w == "beast") {
            out.emplace_back();
            in_beast = true;
            have_xy = have_dammage = have_fat = false;
        } else if (in_beast && w == "xy" && !have_xy) {
            in >> out.back().x >> out.back().y;
            have_xy = true;
        } else if (in_beast && w == "dammage" && !have_dammage) {
            in >> out.back().dammage;
            have_dammage = true;
        } else if (in_beast && w == "fat" && !have_fat) {
            in >> out.back().fat;
            have_fat = true;
        }
    }
    return out;
}

/// vorlan-sim's trace rows of tick `tick`, written as the scene file writes those values.
std::vector<SavedBeast> traced_beasts(const std::string& trace, long tick) {
    std::istringstream in(trace);
    std::string line;
    std::getline(in, line);  // header
    std::vector<SavedBeast> out;
    while (std::getline(in, line)) {
        long t = 0, index = 0;
        double x, y, heading, fat, dammage, jaw;
        if (std::sscanf(line.c_str(), "%ld,%ld,%lf,%lf,%lf,%lf,%lf,%lf", &t, &index, &x, &y,
                        &heading, &fat, &dammage, &jaw) != 8 ||
            t != tick)
            continue;
        char buf[4][64];
        std::snprintf(buf[0], sizeof buf[0], "%f", static_cast<double>(static_cast<float>(x)));
        std::snprintf(buf[1], sizeof buf[1], "%f", static_cast<double>(static_cast<float>(y)));
        std::snprintf(buf[2], sizeof buf[2], "%f",
                      static_cast<double>(static_cast<float>(dammage)));
        std::snprintf(buf[3], sizeof buf[3], "%g", static_cast<double>(static_cast<float>(fat)));
        out.push_back({buf[0], buf[1], buf[2], buf[3]});
    }
    return out;
}

std::string run_vorlan_sim(const std::string& scene, long ticks, const std::string& trace) {
    const std::string ticks_text = std::to_string(ticks);
    const char* argv[] = {"vorlan-sim",       scene.c_str(), "--ticks",
                          ticks_text.c_str(), "--trace",     trace.c_str()};
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    set_random_state(1);  // as a fresh process starts
    const int status = sim::run(6, argv, out, err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(status, 0);
    return vtest::read_text(trace);
}

struct SameAsSimCase {
    int show_sight;
    int show_probes;
    long ticks;
    bool unlimited_on_real_screen = false;  ///< frames the screen cannot show are left out
};

class RunSceneSameAsSim : public ::testing::TestWithParam<SameAsSimCase> {};

TEST_P(RunSceneSameAsSim, EndsInTheStateVorlanSimReaches) {
    const SameAsSimCase c = GetParam();
    const std::string dir = vtest::temp_dir();
    const std::string start = dir + "/START.SCN";
    {
        auto sc = small_scene();
        sc->dispflags.show_sight = c.show_sight;
        sc->dispflags.show_probes = c.show_probes;
        ASSERT_EQ(sc->write_file(start.c_str(), 1), 0);
    }

    // The window: a fresh program state reads the scene and runs it c.ticks frames.
    set_random_state(1);
    Scenario in_window;
    ASSERT_EQ(in_window.read_file(start.c_str()), 0);
    RunDriver& d = runtest::start_driver();
    if (c.unlimited_on_real_screen) {
        // A millisecond a clock reading: a pass takes a few, so the frames come at most every
        // few passes, and each pass runs one tick.
        d.real_time_clock = true;
        d.ms_per_reading = 1;
        d.at(1, [](RunDriver& dr) { dr.key("++++"); });
    }
    d.at(c.ticks + 1, [](RunDriver& dr) { dr.key("q"); });
    Canvas can;
    run(in_window, can);
    ASSERT_EQ(run_status().ticks, c.ticks);
    if (c.unlimited_on_real_screen) {
        EXPECT_EQ(run_status().frames_per_second, 0);
        EXPECT_LT(run_status().frames, c.ticks / 2);
    } else {
        EXPECT_EQ(run_status().frames, c.ticks);
    }
    const std::uint64_t window_hash = sim::state_hash(in_window);
    const std::string end = dir + "/END.SCN";
    ASSERT_EQ(in_window.write_file(end.c_str(), 1), 0);

    // vorlan-sim on the same file for as many ticks.
    const std::string trace = run_vorlan_sim(start, c.ticks, dir + "/TRACE.CSV");
    const std::vector<SavedBeast> saved = saved_beasts(vtest::read_text(end));
    const std::vector<SavedBeast> traced = traced_beasts(trace, c.ticks);
    ASSERT_EQ(saved.size(), traced.size());
    ASSERT_FALSE(saved.empty());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE("beast " + std::to_string(i));
        EXPECT_EQ(saved[i].x, traced[i].x);
        EXPECT_EQ(saved[i].y, traced[i].y);
        EXPECT_EQ(saved[i].dammage, traced[i].dammage);
        EXPECT_EQ(saved[i].fat, traced[i].fat);
    }

    // And bit for bit: the shared step from the same start reaches the same whole state.
    set_random_state(1);
    Scenario stepped;
    ASSERT_EQ(stepped.read_file(start.c_str()), 0);
    stepped.check_all_beasts_in_bounds();
    Canvas sim_can = sim::run_canvas();
    for (long t = 0; t < c.ticks; ++t) sim::step(stepped, sim_can);
    EXPECT_EQ(sim::state_hash(stepped), window_hash);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RunSceneSameAsSim,
                         ::testing::Values(SameAsSimCase{0, 1, 60}, SameAsSimCase{1, 0, 60},
                                           SameAsSimCase{1, 1, 150},
                                           SameAsSimCase{1, 0, 150, true}));

// -------------------------------------------------------------------------------------------
// Keys

struct ToggleCase {
    char key;
    int DispFlags::*flag;
};

class RunSceneToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(RunSceneToggle, LetterTogglesItsSwitchInEitherCase) {
    const ToggleCase c = GetParam();
    auto sc = small_scene();
    const int before = sc->dispflags.*c.flag;
    RunDriver& d = runtest::start_driver();
    int after_one = -1, after_two = -1;
    d.at(2, [&](RunDriver& dr) { dr.key(std::string(1, c.key)); });
    d.at(3, [&](RunDriver& dr) {
        after_one = sc->dispflags.*c.flag;
        dr.key(std::string(1, static_cast<char>(std::toupper(c.key))));
    });
    d.at(4, [&](RunDriver&) { after_two = sc->dispflags.*c.flag; });
    d.at(5, [](RunDriver& dr) { dr.key("q"); });
    Canvas can;
    run(*sc, can);
    EXPECT_EQ(after_one, !before);
    EXPECT_EQ(after_two, before);
    EXPECT_EQ(run_status().ticks, 4);  // toggles never pause
}

INSTANTIATE_TEST_SUITE_P(Switches, RunSceneToggle,
                         ::testing::Values(ToggleCase{'c', &DispFlags::show_circles},
                                           ToggleCase{'d', &DispFlags::show_status},
                                           ToggleCase{'e', &DispFlags::show_sight},
                                           ToggleCase{'f', &DispFlags::show_fat},
                                           ToggleCase{'s', &DispFlags::show_smell},
                                           ToggleCase{'v', &DispFlags::show_probes}));

TEST(RunScene, PauseFreezesTheSceneWhileArrowsPanIt) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    float wx0 = 0, wy0 = 0, x_paused = 0;
    long ticks_paused = -1, ticks_resumed = -1;
    float wx_right = 0, wy_down = 0, wx_left = 0, wy_up = 0;
    // One key byte a frame: an extended key takes two frames, its 0 and its code.
    d.at(2, [&](RunDriver& dr) { dr.key("p"); });
    d.at(3, [&](RunDriver& dr) {
        wx0 = can.wx;
        wy0 = can.wy;
        x_paused = sc->beasts->x;
        dr.ext(KEY_RIGHT);
    });
    d.at(5, [&](RunDriver& dr) {
        wx_right = can.wx;
        dr.ext(KEY_DOWN);
    });
    d.at(7, [&](RunDriver& dr) {
        wy_down = can.wy;
        dr.ext(KEY_LEFT);
        dr.ext(KEY_UP);
    });
    d.at(11, [&](RunDriver& dr) {
        wx_left = can.wx;
        wy_up = can.wy;
        ticks_paused = run_status().ticks;
        EXPECT_EQ(sc->beasts->x, x_paused);
        EXPECT_TRUE(run_status().paused);
        dr.key("P");
    });
    d.at(13, [&](RunDriver& dr) {
        ticks_resumed = run_status().ticks;
        dr.key("q");
    });
    run(*sc, can);
    EXPECT_EQ(ticks_paused, 1);  // frame 1 ticked, frame 2 paused before its tick
    EXPECT_EQ(ticks_resumed, 3);
    const float step_x = static_cast<float>(static_cast<double>(can.w / 3) / can.scale);
    const float step_y = static_cast<float>(static_cast<double>(can.h / 3) / can.scale);
    EXPECT_FLOAT_EQ(wx_right, wx0 + step_x);
    EXPECT_FLOAT_EQ(wy_down, wy0 + step_y);
    EXPECT_FLOAT_EQ(wx_left, wx0);
    EXPECT_FLOAT_EQ(wy_up, wy0);
}

TEST(RunScene, LeftClickFollowsRightClickStopsHomeResets) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    Beast* target = beasts_of(*sc).back();
    Canvas expected;  // the view centred on the target
    float followed_wx = 0, followed_wy = 0, scale_in = 0, scale_out = 0;
    float zoom_cx = 0, zoom_cy = 0, wx_let_go = 0, wx_later = 0, home_wx = 0, home_wy = 0;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });  // frozen, so positions can be compared
    d.at(2, [&](RunDriver& dr) {
        int mx, my;
        can.world_to_mouse(target->x, target->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [&](RunDriver& dr) {  // PgUp is read in frames 4 and 5
        followed_wx = can.wx;
        followed_wy = can.wy;
        expected = can;
        expected.center_at(target->x, target->y);
        dr.ext(KEY_PGUP);  // zooming keeps following
    });
    d.at(6, [&](RunDriver& dr) {
        scale_in = can.scale;
        can.pix_to_world(can.x + can.w / 2, can.y + can.h / 2, zoom_cx, zoom_cy);
        zoom_cx -= target->x;  // the view's centre stays on the followed beast
        zoom_cy -= target->y;
        dr.ext(KEY_PGDN);
    });
    d.at(8, [&](RunDriver& dr) {
        scale_out = can.scale;
        dr.press(2);
    });
    d.at(9, [](RunDriver& dr) {
        dr.release(2);
        dr.key("p");  // running again: a followed beast would pull the view along
    });
    d.at(10, [&](RunDriver&) { wx_let_go = can.wx; });
    d.at(20, [&](RunDriver& dr) {
        wx_later = can.wx;
        dr.key("p");  // frozen again, so the followed object stands still
        dr.move(1, 1);
        dr.press(1);
    });
    d.at(21, [](RunDriver& dr) { dr.release(1); });  // follows whatever is nearest
    float nearest_wx = 0, expected_nearest_wx = 1;
    d.at(22, [&](RunDriver& dr) {
        // Empty board space at (1, 1): the nearest object is followed anyway.
        float wx, wy;
        can.mouse_to_world(1, 1, wx, wy);
        BoardO* nearest = sc->nearest(wx, wy);
        ASSERT_NE(nearest, nullptr);
        Canvas centred = can;
        centred.center_at(nearest->x, nearest->y);
        nearest_wx = can.wx;
        expected_nearest_wx = centred.wx;
        dr.ext(KEY_HOME);
    });
    d.at(30, [&](RunDriver& dr) {
        home_wx = can.wx;
        home_wy = can.wy;
        dr.key("q");
    });
    run(*sc, can);

    EXPECT_EQ(followed_wx, expected.wx);
    EXPECT_EQ(followed_wy, expected.wy);
    EXPECT_FLOAT_EQ(scale_in, 1.5f);
    EXPECT_FLOAT_EQ(scale_out, 1.0f);
    EXPECT_NEAR(zoom_cx, 0.0f, 0.01f);
    EXPECT_NEAR(zoom_cy, 0.0f, 0.01f);
    EXPECT_EQ(wx_later, wx_let_go);  // the scene ran on, the view stayed
    EXPECT_EQ(nearest_wx, expected_nearest_wx);
    // Home: scale 10, the board's origin in the centre, and no more following.
    EXPECT_EQ(can.scale, 10.0f);
    Canvas origin = can;
    origin.center_at(0.0f, 0.0f);
    EXPECT_EQ(home_wx, origin.wx);
    EXPECT_EQ(home_wy, origin.wy);
}

// -------------------------------------------------------------------------------------------
// The probe chart

TEST(RunSceneProbes, BarHeightsAndColours) {
    struct Case {
        float charge;
        bool fired;
        int height, color;
    };
    const Case cases[] = {{0.5f, true, 24, 12},   {0.5f, false, 8, 14}, {0.0f, false, 0, 14},
                          {0.99f, false, 15, 14}, {1.0f, true, 32, 12}, {-0.5f, false, -8, 14}};
    for (const Case& c : cases) {
        const ProbeBar bar = probe_bar(c.charge, c.fired);
        EXPECT_EQ(bar.height, c.height) << c.charge << " " << c.fired;
        EXPECT_EQ(bar.color, c.color) << c.charge << " " << c.fired;
    }
}

/// Column `x` of a frame from y = `bottom` upwards: how many pixels in a row have `color`.
int run_up(const menutest::Frame& f, int x, int bottom, int color) {
    int n = 0;
    while (bottom - n >= 0 && menutest::pixel(f, x, bottom - n) == color) ++n;
    return n;
}

TEST(RunSceneProbes, FollowedBeastShowsItsProbesOthersTheHint) {
    auto sc = small_scene();
    Beast* b = beasts_of(*sc).front();
    b->probes = std::make_unique<Neuron*[]>(3);
    b->num_probes = 3;
    b->probes[0] = &b->brain[0];
    b->probes[1] = nullptr;  // a probe without a neuron draws nothing
    b->probes[2] = &b->brain[1];
    b->brain[0].charge = 0.5f;
    b->brain[0].fired = 1;
    b->brain[1].charge = 0.5f;
    b->brain[1].fired = 0;
    sc->dispflags.show_probes = 1;

    RunDriver& d = runtest::start_driver();
    Canvas can;
    menutest::Frame hint, chart, hidden;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    d.at(2, [&](RunDriver& dr) {
        hint = runtest::visible_page();
        int mx, my;
        can.world_to_mouse(b->x, b->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [&](RunDriver& dr) {
        chart = runtest::visible_page();
        dr.key("v");
    });
    d.at(5, [&](RunDriver& dr) {
        hidden = runtest::visible_page();
        dr.key("q");
    });
    run(*sc, can);

    const int maxy = getmaxy();
    EXPECT_TRUE(menutest::text_at(hint, 10, maxy - 19,
                                  "Must click on a beast for probe chart to display.", 14));
    EXPECT_EQ(menutest::pixel(hint, 3, maxy - 35), BLACK);
    EXPECT_EQ(menutest::pixel(hint, 100, maxy - 19), DARKGRAY);

    EXPECT_FALSE(menutest::text_at(chart, 10, maxy - 19,
                                   "Must click on a beast for probe chart to display.", 14));
    EXPECT_EQ(run_up(chart, 4, maxy - 3, 12), 25);  // 24 pixels above the base, and the base
    EXPECT_EQ(menutest::pixel(chart, 4, maxy - 3 - 25), BLACK);
    EXPECT_EQ(run_up(chart, 7, maxy - 3, 12), 0);
    EXPECT_EQ(menutest::pixel(chart, 7, maxy - 3), BLACK);
    EXPECT_EQ(run_up(chart, 10, maxy - 3, 14), 9);
    // The chart's line runs under the bars.
    EXPECT_EQ(menutest::pixel(chart, 100, maxy - 19), DARKGRAY);

    // V turned the chart off: the scene reaches the bottom again.
    EXPECT_NE(menutest::pixel(hidden, 100, maxy - 19), DARKGRAY);
}

TEST(RunScene, MouseCrossInTheComplementOfTheBackground) {
    auto sc = small_scene();
    sc->back_color = 1;
    sc->dispflags.show_probes = 1;
    RunDriver& d = runtest::start_driver();
    menutest::Frame f;
    d.at(1, [](RunDriver& dr) { dr.move(200, 100); });
    d.at(3, [&](RunDriver& dr) {
        f = runtest::visible_page();
        dr.key("q");
    });
    Canvas can;
    run(*sc, can);
    // After the probe chart the viewport is the whole screen.
    const int cross = ~1 & 15;
    for (int k = -2; k <= 2; ++k) {
        EXPECT_EQ(menutest::pixel(f, 200 + k, 100), cross) << k;
        EXPECT_EQ(menutest::pixel(f, 200, 100 + k), cross) << k;
    }
}

TEST(RunScene, FollowedBeastThatDiesIsLetGo) {
    auto sc = small_scene();
    Beast* doomed = beasts_of(*sc).front();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    float wx_after = 0, wx_later = 0;
    int beasts_after = 0;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    d.at(2, [&](RunDriver& dr) {
        int mx, my;
        can.world_to_mouse(doomed->x, doomed->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [&](RunDriver& dr) {
        doomed->dammage = 0.0f;  // removed by the next tick
        dr.key("p");
    });
    d.at(6, [&](RunDriver&) {
        wx_after = can.wx;
        beasts_after = static_cast<int>(beasts_of(*sc).size());
    });
    d.at(8, [&](RunDriver& dr) {
        wx_later = can.wx;
        dr.key("q");
    });
    run(*sc, can);
    EXPECT_EQ(beasts_after, small_layout().beasts - 1);
    EXPECT_EQ(wx_later, wx_after);  // the view no longer moves with anything
}

TEST(RunScene, KeypadFiveCentresOnTheOriginKeepsTheScaleAndStopsFollowing) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    Canvas can;
    Beast* target = beasts_of(*sc).front();
    float scale_before = 0, target_x_before = 0;
    Canvas centred, later;
    d.at(1, [](RunDriver& dr) { dr.key("p"); });
    d.at(2, [&](RunDriver& dr) {
        int mx, my;
        can.world_to_mouse(target->x, target->y, mx, my);
        dr.move(mx, my);
        dr.press(1);
    });
    d.at(3, [](RunDriver& dr) { dr.release(1); });
    d.at(4, [](RunDriver& dr) { dr.ext(KEY_PGUP); });  // a scale that Home would not keep
    d.at(6, [&](RunDriver& dr) {
        scale_before = can.scale;
        dr.ext(KEY_CENTER);
    });
    d.at(8, [&](RunDriver& dr) {
        centred = can;
        target_x_before = target->x;
        dr.key("p");  // running again: a followed beast would pull the view along
    });
    d.at(30, [&](RunDriver& dr) {
        later = can;
        dr.key("q");
    });
    run(*sc, can);

    EXPECT_FLOAT_EQ(scale_before, 1.5f);
    EXPECT_EQ(centred.scale, scale_before);
    Canvas origin = centred;
    origin.center_at(0.0f, 0.0f);
    EXPECT_EQ(centred.wx, origin.wx);
    EXPECT_EQ(centred.wy, origin.wy);
    EXPECT_NE(target->x, target_x_before);  // the beast moved on, the view did not
    EXPECT_EQ(later.wx, centred.wx);
    EXPECT_EQ(later.wy, centred.wy);
}

// -------------------------------------------------------------------------------------------
// Pace and param_info line

TEST(RunScenePace, WindowPacesAndKeysStepThroughPaces) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    d.real_time_clock = true;
    std::uint64_t t10 = 0, t40 = 0, t41 = 0, t60 = 0;
    std::vector<int> paces;
    d.at(10, [&](RunDriver&) { t10 = d.now_ms; });
    d.at(40, [&](RunDriver& dr) {
        t40 = d.now_ms;
        for (int i = 0; i < 6; ++i) dr.key("+");
    });
    // One key a frame: frames 40 .. 45 take the six presses.
    for (long f = 41; f <= 46; ++f)
        d.at(f, [&](RunDriver&) { paces.push_back(run_status().frames_per_second); });
    d.at(47, [&](RunDriver&) { t41 = d.now_ms; });
    d.at(57, [&](RunDriver& dr) {
        t60 = d.now_ms;
        for (int i = 0; i < 12; ++i) dr.key("-");
    });
    d.at(70, [&](RunDriver& dr) {
        paces.push_back(run_status().frames_per_second);
        dr.key("q");
    });
    Canvas can;
    run(*sc, can);
    // 30 frames at 30 a second take a second (to the millisecond the clock counts).
    EXPECT_NEAR(static_cast<double>(t40 - t10), 1000.0, 2.0);
    EXPECT_EQ(paces, (std::vector<int>{60, 120, 240, 0, 0, 0, 1}));
    EXPECT_EQ(t60, t41);  // unlimited: no waiting at all
}

TEST(RunScenePace, UnlimitedOnARealScreenDrawsWhatTheScreenShows) {
    struct Step {
        bool real_screen;
        double now_ms;
        bool drawn;
    };
    const double shown = 1000.0 / RunPace::shown_per_second;
    RunPace pace;
    for (int i = 0; i < 4; ++i) pace.faster();
    ASSERT_EQ(pace.frames_per_second(), 0);
    const Step steps[] = {
        {true, 100.0, true},                  // the first frame
        {true, 100.0 + shown / 2, false},     // too soon for the screen
        {true, 100.0 + shown - 0.01, false},  // still too soon
        {true, 100.0 + shown, true},          // due
        {false, 100.0 + shown, true},         // without a real screen every frame is drawn
        {true, 50.0, true},                   // a clock that went back draws at once
        {true, 50.0 + shown + 1, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(pace.frame_due(s.real_screen, s.now_ms), s.drawn) << s.now_ms;
    RunPace paced;  // 30 a second: every pass draws; the wait is end_frame's
    EXPECT_TRUE(paced.frame_due(true, 0.0));
    EXPECT_TRUE(paced.frame_due(true, 0.0));
}

TEST(RunSceneThreads, VorlanThreadsSetsTheBrainThreads) {
    struct Case {
        const char* value;  ///< nullptr: unset
        int threads;        ///< 0: the processors the program may use
    };
    const Case cases[] = {{nullptr, 0},
                          {"", 0},
                          {"1", 1},
                          {"3", 3},
                          {"256", 256},
                          {"257", 0},
                          {"0", 0},
                          {"-2", 0},
                          {"2x", 0},
                          {"many", 0},
                          {"99999999999999999999", 0}};
    for (const Case& c : cases) {
        if (c.value == nullptr)
            unsetenv("VORLAN_THREADS");
        else
            setenv("VORLAN_THREADS", c.value, 1);
        EXPECT_EQ(run_threads(), c.threads == 0 ? usable_cores() : c.threads)
            << (c.value ? c.value : "(unset)");
    }
    unsetenv("VORLAN_THREADS");
}

TEST(RunSceneThreads, TheRunThinksOnVorlanThreadsAndTheEditorOnOne) {
    struct Case {
        const char* value;  ///< nullptr: unset
        int threads;        ///< 0: the processors the program may use
    };
    for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{nullptr, 0}}) {
        if (c.value == nullptr)
            unsetenv("VORLAN_THREADS");
        else
            setenv("VORLAN_THREADS", c.value, 1);
        auto sc = small_scene();
        RunDriver& d = runtest::start_driver();
        int during = -1;
        d.at(2, [&](RunDriver& dr) {
            during = sc->threads();
            dr.key("q");
        });
        Canvas can;
        run(*sc, can);
        const char* shown = c.value ? c.value : "(unset)";
        EXPECT_EQ(during, c.threads == 0 ? usable_cores() : c.threads) << shown;
        EXPECT_EQ(sc->threads(), 1) << shown;
    }
    unsetenv("VORLAN_THREADS");
}

TEST(RunSceneThreads, ARunEndedByAnExceptionLeavesTheSceneOnOneThread) {
    setenv("VORLAN_THREADS", "4", 1);
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    d.at(2, [](RunDriver&) { throw std::runtime_error("script ended"); });
    Canvas can;
    EXPECT_THROW(run_scene(*sc, can), std::runtime_error);
    EXPECT_EQ(sc->threads(), 1);
    unsetenv("VORLAN_THREADS");
}

TEST(RunScenePace, ScriptedRunsAreNeverPaced) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    std::uint64_t t = 1;
    d.at(40, [&](RunDriver& dr) {
        t = d.now_ms;
        dr.key("q");
    });
    Canvas can;
    run(*sc, can);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(run_status().frames_per_second, 30);  // the setting, unused here
}

TEST(RunSceneInfo, OffAtStartAndToggledByI) {
    auto sc = small_scene();
    RunDriver& d = runtest::start_driver();
    menutest::Frame before, shown, hidden;
    long ticks_shown = 0;
    d.at(3, [&](RunDriver& dr) {
        before = runtest::visible_page();
        dr.key("i");
    });
    d.at(4, [&](RunDriver& dr) {
        shown = runtest::visible_page();
        ticks_shown = run_status().ticks;
        dr.key("I");
    });
    d.at(5, [&](RunDriver& dr) {
        hidden = runtest::visible_page();
        dr.key("q");
    });
    Canvas can;
    run(*sc, can);
    const std::string text = "tick " + std::to_string(ticks_shown) + "  beasts alive " +
                             std::to_string(small_layout().beasts) + "  pace 30 frames/s";
    const int color = ~sc->back_color & 15;
    EXPECT_TRUE(menutest::text_at(shown, 6, 6, text.c_str(), color)) << text;
    EXPECT_FALSE(menutest::text_at(before, 6, 6, "tick", color));
    EXPECT_FALSE(menutest::text_at(hidden, 6, 6, "tick", color));
}

}  // namespace
