// The brain passes shared out over threads give bit for bit what one thread gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "scena/sim.h"
#include "scena_test_util.h"

namespace {

using stest::full_state;

struct Case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ between cases.
    const char* name;
    int beasts;
    int learn_one_in;
};

class SharedPasses : public testing::TestWithParam<Case> {};

TEST_P(SharedPasses, GiveTheStateOfOneThread) {
    bench_scene::Layout layout;
    layout.beasts = GetParam().beasts;
    layout.objects = 8;
    layout.learn_one_in = GetParam().learn_one_in;
    std::vector<std::uint32_t> one;
    // One thread has to come first: its round fills `one`, which the later rounds are compared
    // with.
    for (int threads : {1, 2, 3}) {
        // Seeded again before each fill, so that all three rounds start from the same scene and
        // draw the same random numbers.
        set_random_state(1);
        Scenario sc;
        bench_scene::fill(sc, layout);
        // Shared out however small the scene, so every pass takes the threaded road.
        sc.set_threads(threads, 0);
        Canvas can = sim::run_canvas();
        for (int t = 0; t < 300; ++t) sim::step(sc, can);
        const std::vector<std::uint32_t> state = full_state(sc);
        if (threads == 1) {
            EXPECT_EQ(sc.shared_passes(), 0);
            one = state;
            // Makes sure the reference run has smells in it, so the comparison covers them too.
            EXPECT_GT(sc.num_smells, 0);
            continue;
        }
        // Each step shares out two passes, so 300 steps count 600.
        EXPECT_EQ(sc.shared_passes(), 600) << threads << " threads";
        // Must hold before the loop, which indexes both vectors by the same `k`.
        ASSERT_EQ(state.size(), one.size()) << threads << " threads";
        for (std::size_t k = 0; k < state.size(); ++k) {
            ASSERT_EQ(state[k], one[k]) << threads << " threads, word " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BenchScenes, SharedPasses,
                         testing::Values(Case{"learning_quarter", 16, 0},
                                         Case{"learning_sparse", 16, 10},
                                         Case{"fewer_beasts_than_threads", 2, 0}),
                         [](const auto& test_param) { return std::string(test_param.param.name); });

TEST(SharedPasses, SmallWorkStaysOnOneThread) {
    bench_scene::Layout layout;
    layout.beasts = 4;
    layout.neurons = 20;
    layout.links = 4;
    Scenario sc;
    bench_scene::fill(sc, layout);
    // Without a second argument the default threshold applies, and this small scene stays below
    // it.
    sc.set_threads(4);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 5; ++t) sim::step(sc, can);
    // The setting is kept as asked, even though no pass has used it.
    EXPECT_EQ(sc.threads(), 4);
    EXPECT_EQ(sc.shared_passes(), 0);
    // Once there is work enough, the same scene shares it out.
    sc.set_threads(4, 1);
    sim::step(sc, can);
    // The count was still 0 after five steps, so these two passes come from the one step above.
    EXPECT_EQ(sc.shared_passes(), 2);
}

}  // namespace
