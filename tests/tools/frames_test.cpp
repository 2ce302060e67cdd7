// vorlan-sim's frames: pictures of the board at the ticks the trace names, drawn without
// changing the run, and the failures of writing them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/png_read.h"
#include "support/test_support.h"
#include "tools/frames.h"
#include "tools/sim_support.h"

namespace {

using simtest::fields_of;
using simtest::rows_of;
using simtest::run_sim;
using simtest::run_sim_within_file_size;

/// Three beasts on an open board, their status squares shown and no particles drawn over
/// them, so a beast's square marks where the frame put it.
std::string open_scene(const std::string& dir) {
    bench_scene::Layout layout;
    layout.beasts = 3;
    layout.objects = 0;
    layout.neurons = 30;
    layout.links = 8;
    Scenario sc;
    bench_scene::fill(sc, layout);
    sc.dispflags.show_status = 1;
    sc.dispflags.show_smell = 0;
    sc.dispflags.show_fat = 0;
    const std::string path = dir + "/OPEN.SCN";
    EXPECT_EQ(sc.write_file(path.c_str(), 1), 0);
    return path;
}

TEST(Frames, ShowTheBodiesWhereTheTracePutsThem) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = open_scene(dir);
    Scenario sc;
    ASSERT_EQ(sc.read_file(scene.c_str()), 0);
    // The whole board (the default) and a view of part of it at a larger scale.
    const Canvas whole = sim::frame_canvas(sc, std::nullopt);
    const struct {
        const char* view;  // "" for the default
        float x0, y0, scale;
    } cases[] = {
        {"", whole.wx, whole.wy, whole.scale},
        {"10,-20.5,2.5", 10.0f, -20.5f, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const std::string frames = dir + "/frames" + std::to_string(c.scale);
        const std::string trace = dir + "/t.csv";
        std::vector<std::string> args{scene, "--ticks", "60", "--frames",      frames, "--trace",
                                      trace, "--every", "1",  "--frame-every", "20"};
        if (*c.view) args.insert(args.end(), {"--frame-view", c.view});
        const auto r = run_sim(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(
            vtest::names_in(frames),
            (std::vector<std::string>{"frame000001.png", "frame000002.png", "frame000003.png"}));
        const std::vector<std::string> rows = rows_of(vtest::read_text(trace));
        int checked = 0;
        std::vector<std::vector<int>> spots(4);  // the pixels checked in each frame
        for (int n = 1; n <= 3; ++n) {
            const vtest::Decoded pic = vtest::read_png(frames + "/" + sim::frame_name(n));
            ASSERT_TRUE(pic.ok) << n;
            ASSERT_EQ(pic.width, 640u);
            ASSERT_EQ(pic.height, 350u);
            for (const std::string& row : rows) {
                const std::vector<std::string> f = fields_of(row);
                if (std::stol(f[0]) != 20 * n) continue;
                const float x = std::strtof(f[2].c_str(), nullptr);
                const float y = std::strtof(f[3].c_str(), nullptr);
                // The right side of the status square, 6 pixels right of the centre, in the
                // drawing area that starts 3 pixels in.
                const int px = 3 + static_cast<int>((x - c.x0) * c.scale) + 6;
                const int py = 3 + static_cast<int>((y - c.y0) * c.scale);
                if (px < 3 || px > 635 || py < 3 || py > 345) continue;
                EXPECT_EQ(pic.at(px, py), gfx::palette_rgb(LIGHTGRAY))
                    << "frame " << n << " beast " << f[1] << " at " << px << "," << py;
                spots[n].insert(spots[n].end(), {px, py});
                ++checked;
            }
        }
        EXPECT_EQ(checked, 9);          // every beast in every frame lies in both views
        EXPECT_NE(spots[1], spots[3]);  // the beasts moved: each frame shows its own tick
    }
}

TEST(Frames, WholeBoardFitsThePicture) {
    Scenario sc;
    sc.xmax = 400.0;
    sc.ymax = 100.0;
    const Canvas can = sim::frame_canvas(sc, std::nullopt);
    int x0, y0, x1, y1;
    can.world_to_pix(0.0f, 0.0f, x0, y0);
    can.world_to_pix(400.0f, 100.0f, x1, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_GE(x1, 632);  // the width fills the drawing area, the height is centred
    EXPECT_LE(x1, 633);
    EXPECT_GT(y0, 80);
    EXPECT_NEAR(y0, 343 - y1, 1);
}

TEST(Frames, ResearchOptionsLeaveTheTraceAlone) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    // Any extra or missing draw of the random source shows in the beasts' next moves.
    const std::vector<std::string> base{scene, "--ticks", "120", "--every", "5"};
    auto trace_with = [&](const std::vector<std::string>& extra, const std::string& name) {
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--trace", dir + "/" + name});
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = run_sim(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return vtest::read_text(dir + "/" + name);
    };
    const std::string plain = trace_with({}, "plain.csv");
    ASSERT_FALSE(plain.empty());
    const std::string rec = dir + "/rec.csv";
    const struct {
        const char* name;
        std::vector<std::string> extra;
    } cases[] = {
        {"recording", {"--record", "0:0-29", "--record", "1:3", "--record-file", rec}},
        {"a frame every tick", {"--frames", dir + "/f1"}},
        {"a frame every 7 ticks, a view",
         {"--frames", dir + "/f7", "--frame-every", "7", "--frame-view", "0,0,3"}},
        {"frames and recording",
         {"--frames", dir + "/fb", "--frame-every", "3", "--record", "2:5-6", "--record-file",
          rec}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trace_with(c.extra, "t.csv"), plain);
    }
    EXPECT_EQ(vtest::names_in(dir + "/f7").size(), 120u / 7u);
}

TEST(Frames, ShowTheSightRaysWhenTheScenesSwitchIsOn) {
    const std::string dir = vtest::temp_dir();
    // SEEKER with its sight lines on, as shipped, and the same scene with them off.
    std::string text = vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SEEKER.SCN");
    const std::size_t at = text.find("\nshow_sight 1\n");
    ASSERT_NE(at, std::string::npos);
    vtest::write_text(dir + "/ON.SCN", text);
    text.replace(at, 14, "\nshow_sight 0\n");
    vtest::write_text(dir + "/OFF.SCN", text);
    auto frames_of = [&](const std::string& name) {
        const std::string out = dir + "/" + name;
        const auto r = run_sim({dir + "/" + name + ".SCN", "--ticks", "150", "--frames", out,
                                "--frame-every", "50", "--trace", out + ".csv", "--every", "10"});
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    };
    const std::string on = frames_of("ON"), off = frames_of("OFF");
    EXPECT_EQ(vtest::read_text(on + ".csv"), vtest::read_text(off + ".csv"));
    const std::uint32_t ray_colors[] = {gfx::palette_rgb(LIGHTGRAY), gfx::palette_rgb(RED),
                                        gfx::palette_rgb(GREEN), gfx::palette_rgb(BLUE),
                                        gfx::palette_rgb(YELLOW)};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const vtest::Decoded with = vtest::read_png(on + "/" + sim::frame_name(n));
        const vtest::Decoded without = vtest::read_png(off + "/" + sim::frame_name(n));
        ASSERT_TRUE(with.ok && without.ok);
        long differ = 0;
        for (std::size_t i = 0; i < with.rgb.size(); ++i) {
            if (with.rgb[i] == without.rgb[i]) continue;
            ++differ;
            EXPECT_NE(std::find(std::begin(ray_colors), std::end(ray_colors), with.rgb[i]),
                      std::end(ray_colors));
        }
        EXPECT_GT(differ, 20);  // the rays are there
    }
}

TEST(Frames, NoSpaceLeftStopsTheRunAndLeavesNoPartialFile) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const std::string frames = dir + "/frames";
    const std::string trace = dir + "/t.csv";
    const std::string report = dir + "/report.txt";
    vtest::write_text(trace, "an older trace\n");
    // A file size limit stands in for a full disk: a write past it fails (EFBIG). A frame of
    // this scene takes about 2 kB, so the first one meets it; the trace is still buffered.
    const int code = run_sim_within_file_size(
        {scene, "--ticks", "400", "--frames", frames, "--trace", trace}, 1000, report);
    EXPECT_EQ(code, 1);
    const std::string err = vtest::read_text(report);
    const std::string said = "cannot write the frame " + frames + "/";
    const std::size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    const std::string failed = err.substr(at + said.size(), 15);
    // Neither the frame nor its temporary is left, and the stopped run left the older trace
    // as it was.
    EXPECT_EQ(failed, sim::frame_name(1));
    EXPECT_TRUE(vtest::names_in(frames).empty());
    EXPECT_EQ(vtest::read_text(trace), "an older trace\n");
    EXPECT_EQ(vtest::names_in(dir),
              (std::vector<std::string>{"SMALL.SCN", "frames", "report.txt", "t.csv"}));
}

TEST(Frames, BadFrameOptions) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    vtest::write_text(dir + "/plain.txt", "x\n");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--frames", dir + "/plain.txt/sub"}, 1, "cannot make the frame directory"},
        // A file where the directory would be is refused before the run.
        {{"--frames", dir + "/plain.txt"}, 2, "cannot be written: it is not a directory"},
        {{"--frames", dir + "/f", "--frame-every", "0"}, 2, "--frame-every: not a whole number"},
        // Too long an interval is told with the limit it passed.
        {{"--frames", dir + "/f", "--frame-every", "1099511627777"},
         2,
         "--frame-every: not a whole number from 1 to 1099511627776: 1099511627777"},
        {{"--frames", dir + "/f", "--frame-view", "1,2"}, 2, "--frame-view: not x0,y0,scale"},
        {{"--frames", dir + "/f", "--frame-view", "1,2,0"}, 2, "--frame-view"},
        {{"--frames", dir + "/f", "--frame-view", "1,2,-3"}, 2, "--frame-view"},
        {{"--frames", dir + "/f", "--frame-view", "a,2,3"}, 2, "--frame-view"},
        {{"--frames", dir + "/f", "--frame-view", "1,2,3,4"}, 2, "--frame-view"},
        {{"--frames", dir + "/f", "--frame-view", "1,nan,3"}, 2, "--frame-view"},
        {{"--frame-every", "5"}, 2, "need --frames"},
        {{"--frame-view", "0,0,1"}, 2, "need --frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = simtest::run_briefly(scene, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/f"));
    }
}

}  // namespace
