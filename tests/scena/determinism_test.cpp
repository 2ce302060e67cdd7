// A fixed scene stepped a fixed number of ticks always ends in the same state, and a scene
// saved and read back runs exactly as the one in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench_scene.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/lane_widths.h"
#include "support/test_support.h"

namespace {

constexpr std::uint32_t kStart = 1;  // the random source's state when the program starts

bench_scene::Layout small_spec() {
    bench_scene::Layout layout;
    layout.beasts = 6;
    layout.objects = 6;
    layout.neurons = 40;
    layout.links = 10;
    layout.seed = 3;
    return layout;
}

std::uint64_t run(Scenario& sc, int ticks) {
    Canvas can = sim::run_canvas();
    set_random_state(kStart);
    for (int t = 0; t < ticks; ++t) sim::step(sc, can);
    return sim::state_hash(sc);
}

TEST(Determinism, FixedSceneGivesAFixedHash) {
    // The same under each lane width of the sight fast paths.
    vtest::with_each_lane_width([] {
        set_random_state(kStart);
        Scenario a;
        bench_scene::fill(a, small_spec());
        const std::uint64_t ha = run(a, 400);

        set_random_state(kStart);
        Scenario b;
        bench_scene::fill(b, small_spec());
        EXPECT_EQ(run(b, 400), ha);

        // Recorded from this scene; any change in what a tick computes, draws from the random
        // source or keeps in its lists changes it.
        EXPECT_EQ(ha, 0x1f3655ac5dc729ceull) << std::hex << ha;
        // The run did something: beasts moved and particles piled up.
        EXPECT_GT(a.num_smells, 0);
    });
}

/// A scene and the hash it ends in after `ticks` ticks from the random source's start.
struct Pinned {
    const char* name;
    void (*fill)(Scenario&);
    int ticks;
    std::uint64_t hash;
};

// Recorded from the plain walks on one thread; every fast path must end in the same state.
const Pinned kPinned[] = {
    {"small", [](Scenario& sc) { bench_scene::fill(sc, small_spec()); }, 400,
     0x1f3655ac5dc729ceull},
    {"dense_64", [](Scenario& sc) { bench_scene::fill_dense(sc, bench_scene::dense(64, 2)); }, 150,
     0x370972c6981b1376ull},
};

TEST(Determinism, SameHashForEveryThreadCountLaneWidthAndIndexUse) {
    for (const Pinned& p : kPinned) {
        SCOPED_TRACE(p.name);
        vtest::with_each_lane_width([&] {
            for (const Scenario::Grids grids : {Scenario::Grids::always, Scenario::Grids::never}) {
                for (const int threads : {1, 2, 3, 5, 8}) {
                    SCOPED_TRACE(testing::Message()
                                 << threads << " threads, indexes "
                                 << (grids == Scenario::Grids::always ? "always" : "never"));
                    set_random_state(kStart);
                    Scenario sc;
                    p.fill(sc);
                    sc.set_grids(grids);
                    sc.set_threads(threads, 0);  // shared out however small
                    // Several threads cast the rays after the moves, however few.
                    if (threads > 1) sc.set_act_order(Scenario::ActOrder::move_first);
                    const std::uint64_t h = run(sc, p.ticks);
                    EXPECT_EQ(h, p.hash) << std::hex << h;
                    EXPECT_EQ(sc.shared_passes() > 0, threads > 1);
                    EXPECT_EQ(sc.move_first_passes(), threads > 1 ? p.ticks : 0);
                }
            }
        });
    }
}

TEST(Determinism, SavedAndReloadedSceneRunsTheSame) {
    const std::string dir = vtest::temp_dir();
    set_random_state(kStart);
    Scenario a;
    bench_scene::fill(a, small_spec());
    // Each load reverses the lists, so the scene goes through the file twice.
    ASSERT_EQ(a.write_file((dir + "/ONE.SCN").c_str(), 1), 0);
    const std::uint64_t ha = run(a, 300);

    set_random_state(kStart);
    Scenario b;
    ASSERT_EQ(b.read_file((dir + "/ONE.SCN").c_str()), 0);
    ASSERT_EQ(b.write_file((dir + "/TWO.SCN").c_str(), 1), 0);
    set_random_state(kStart);
    Scenario c;
    ASSERT_EQ(c.read_file((dir + "/TWO.SCN").c_str()), 0);
    EXPECT_EQ(run(c, 300), ha);

    // And the once-reversed scene differs: the order of the lists is part of the result.
    EXPECT_NE(run(b, 300), ha);
}

}  // namespace

namespace {

TEST(ShippedScene, DemoLoadsAndRuns) {
    Scenario sc;
    ASSERT_EQ(sc.read_file(VORLAN_DIST_DIR "/DEMO.SCN"), 0);
    EXPECT_EQ(stest::count(sc.boardos), 5);
    ASSERT_EQ(stest::count(sc.beasts), 5);
    const float start_x = sc.beasts->x;
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 500; ++t) sim::step(sc, can);
    EXPECT_NE(sc.beasts->x, start_x);  // the beasts move
    for (Beast* b = sc.beasts; b != nullptr; b = static_cast<Beast*>(b->next)) {
        EXPECT_TRUE(std::isfinite(b->x) && std::isfinite(b->y) && std::isfinite(b->heading));
        for (std::int32_t i = 0; i < b->ncount; ++i) {
            ASSERT_TRUE(std::isfinite(b->brain[i].stimin) && std::isfinite(b->brain[i].charge));
        }
    }
}

}  // namespace
