// Going back in a run: copies of the running state within a memory bound, and the state after
// going back n ticks being the state of n ticks before, bit for bit, whatever happened between.
#include "scena/run_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boardo/vector.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace {

std::unique_ptr<Scenario> hunt() {
    vtest::headless("");
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    // The hunt as first shipped, whose prey dies within the ticks these tests run.
    const std::string path = std::string(VORLAN_TEST_DATA) + "/scena/QUICK_HUNT.SCN";
    EXPECT_EQ(sc->read_file(path.c_str()), 0) << path;
    sc->check_all_beasts_in_bounds();
    return sc;
}

int beasts_in(const Scenario& sc) {
    int n = 0;
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next) ++n;
    return n;
}

/// The hash after every tick of HUNT (index t: after t ticks), run without any history.
const std::vector<std::uint64_t>& reference_hashes(long ticks) {
    static std::vector<std::uint64_t> hashes;
    if (static_cast<long>(hashes.size()) > ticks) return hashes;
    auto sc = hunt();
    Canvas can = sim::run_canvas();
    hashes = {sim::state_hash(*sc)};
    for (long t = 1; t <= ticks; ++t) {
        sim::step(*sc, can);
        hashes.push_back(sim::state_hash(*sc));
    }
    return hashes;
}

constexpr long kTicks = 700;

TEST(RunHistory, TakingCopiesChangesNothing) {
    const auto& expected = reference_hashes(kTicks);
    auto sc = hunt();
    RunHistory history(RunHistory::default_bound, 1);  // a copy after every tick
    Canvas can = sim::run_canvas();
    ASSERT_TRUE(history.record(*sc, 0));
    for (long t = 1; t <= kTicks; ++t) {
        sim::step(*sc, can);
        ASSERT_TRUE(history.record(*sc, t));
        ASSERT_EQ(sim::state_hash(*sc), expected[t]) << "tick " << t;
    }
    EXPECT_EQ(history.count(), static_cast<std::size_t>(kTicks + 1));
}

TEST(RunHistory, BackNThenForwardNIsTheSameRun) {
    const auto& expected = reference_hashes(kTicks);
    auto sc = hunt();
    const int beasts_at_start = beasts_in(*sc);
    RunHistory history(RunHistory::default_bound, 50);
    Canvas can = sim::run_canvas();
    history.record(*sc, 0);
    long tick = 0;
    auto forward = [&](long n) {
        for (long i = 0; i < n; ++i) {
            sim::step(*sc, can);
            history.record(*sc, ++tick);
        }
    };
    forward(kTicks);
    // The hunt has been through a death, and food and scent lie about.
    ASSERT_LT(beasts_in(*sc), beasts_at_start);
    ASSERT_GT(sc->num_fat + sc->num_smells, 0);

    // Back by n from the end (on copies, beside them, across several, to the very start),
    // then forward again; and chains of going back from wherever the last step left off.
    const long steps[] = {1, 2, 49, 50, 51, 99, 100, 101, 123, 400, 699, 700};
    for (long n : steps) {
        SCOPED_TRACE("back " + std::to_string(n));
        BoardO* none = nullptr;
        ASSERT_EQ(history.go_back(*sc, can, tick, tick - n, none), tick - n);
        tick -= n;
        EXPECT_EQ(sim::state_hash(*sc), expected[tick]);
        forward(n);
        EXPECT_EQ(sim::state_hash(*sc), expected[tick]);
    }
    for (long n : {3L, 97L, 1L, 260L, 1L, 1L}) {
        BoardO* none = nullptr;
        tick = history.go_back(*sc, can, tick, tick - n, none);
        EXPECT_EQ(sim::state_hash(*sc), expected[tick]) << "at " << tick;
    }
    forward(kTicks - tick);
    EXPECT_EQ(sim::state_hash(*sc), expected[kTicks]);
}

TEST(RunHistory, FollowedObjectIsFoundAgainAfterGoingBack) {
    auto sc = hunt();
    RunHistory history(RunHistory::default_bound, 20);
    Canvas can = sim::run_canvas();
    history.record(*sc, 0);
    std::vector<float> xs;
    BoardO* followed = sc->beasts;
    for (long t = 1; t <= 200; ++t) {
        sim::step(*sc, can);
        history.record(*sc, t);
        xs.push_back(followed->x);
    }
    for (long back : {1L, 30L, 105L}) {
        const long at = history.go_back(*sc, can, 200, 200 - back, followed);
        ASSERT_NE(followed, nullptr);
        EXPECT_EQ(followed->x, xs[at - 1]) << "back " << back;
        for (long t = at + 1; t <= 200; ++t) sim::step(*sc, can);
    }
}

TEST(RunHistory, TheBoundHoldsAndOlderCopiesThinOut) {
    const auto& expected = reference_hashes(kTicks);  // before the scene: it resets the random
    auto sc = hunt();
    std::size_t one = 0;
    {
        RunHistory probe(RunHistory::default_bound, 1);
        probe.record(*sc, 0);
        one = probe.bytes();
    }
    ASSERT_GT(one, 1000u);
    // Room for about eight copies; a copy every 10 ticks would need seventy.
    const std::size_t bound = 8 * one + one / 2;
    RunHistory history(bound, 10);
    Canvas can = sim::run_canvas();
    history.record(*sc, 0);
    for (long t = 1; t <= kTicks; ++t) {
        sim::step(*sc, can);
        history.record(*sc, t);
        ASSERT_LE(history.bytes(), bound) << "tick " << t;
    }
    EXPECT_GE(history.count(), 4u);
    EXPECT_GT(history.interval(), 10);
    EXPECT_EQ(history.oldest(), 0);  // the start stays
    BoardO* none = nullptr;
    for (long target : {0L, 1L, 333L, 698L}) {
        EXPECT_EQ(history.go_back(*sc, can, kTicks, target, none), target);
        EXPECT_EQ(sim::state_hash(*sc), expected[target]) << target;
        for (long t = target; t < kTicks; ++t) sim::step(*sc, can);
    }
}

TEST(RunHistory, ABoundTooSmallForOneCopyKeepsNoHistory) {
    auto sc = hunt();
    RunHistory history(100);
    EXPECT_FALSE(history.record(*sc, 0));
    EXPECT_TRUE(history.too_small());
    EXPECT_FALSE(history.available());
    Canvas can = sim::run_canvas();
    sim::step(*sc, can);
    const std::uint64_t before = sim::state_hash(*sc);
    BoardO* none = nullptr;
    EXPECT_EQ(history.go_back(*sc, can, 1, 0, none), 1);  // nowhere to go
    EXPECT_EQ(sim::state_hash(*sc), before);
}

}  // namespace
