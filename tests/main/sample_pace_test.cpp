// Each sample scene shows what its help page promises within 20 seconds of "Go" at the run
// loop's default pace, and keeps doing it for at least a minute. The scenes are run with the
// program's own step; seconds become ticks through the default pace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "main/run_pace.h"
#include "scena/samples_support.h"

namespace {

/// Ticks that the run loop shows in `seconds` at its default pace.
long ticks_in(double seconds) {
    return std::lround(seconds * RunPace().frames_per_second());
}

constexpr double kShowsWithin = 20;  // seconds after "Go"
constexpr double kKeepsOnFor = 60;   // seconds

Beast* find_beast(Scenario& sc, const std::function<bool(const Beast&)>& is) {
    for (Beast* b : samples::beasts_of(sc))
        if (is(*b)) return b;
    return nullptr;
}

// SEEKER.SCN: the seeker turns to the lamp and drives up to it (touching is 3 units centre to
// centre), then stays there.
TEST(SamplePace, SeekerIsAtItsLampWithinTwentySecondsAndStaysThere) {
    auto sc = samples::load("SEEKER.SCN");
    ASSERT_NE(sc->boardos, nullptr);
    ASSERT_NE(sc->beasts, nullptr);
    const BoardO& lamp = *sc->boardos;
    const Beast& seeker = *sc->beasts;
    const double start = std::hypot(seeker.x - lamp.x, seeker.y - lamp.y);
    long arrived = 0, left = 0;
    samples::run(*sc, ticks_in(kShowsWithin + kKeepsOnFor), [&](long t) {
        const bool there = std::hypot(seeker.x - lamp.x, seeker.y - lamp.y) < 4.0;
        if (there && arrived == 0) arrived = t + 1;
        if (!there && arrived != 0 && left == 0) left = t + 1;
    });
    std::printf("seeker: %.1f from the lamp, there after %ld ticks\n", start, arrived);
    EXPECT_GT(start, 12.0) << "the seeker starts too near to show its steering";
    ASSERT_NE(arrived, 0) << "never reached the lamp";
    EXPECT_LE(arrived, ticks_in(kShowsWithin));
    EXPECT_EQ(left, 0) << "left the lamp at tick " << left;
}

// HUNT.SCN: the predator reaches the prey and bites within 20 seconds, and the prey, wounded,
// lives on and is hunted for at least a minute more.
TEST(SamplePace, HuntBitesWithinTwentySecondsAndGoesOnForAMinute) {
    auto sc = samples::load("HUNT.SCN");
    const auto is_prey = [](const Beast& b) { return b.pain != nullptr; };
    Beast* prey = find_beast(*sc, is_prey);
    ASSERT_NE(prey, nullptr);
    float health = prey->dammage;
    long first_bite = 0, died = 0;
    int bites = 0;
    samples::run_while(*sc, ticks_in(kShowsWithin + kKeepsOnFor), [&](long t) {
        prey = find_beast(*sc, is_prey);
        const float now = prey ? prey->dammage : 0.0f;
        if (now < health) {
            ++bites;
            if (first_bite == 0) first_bite = t;
        }
        health = now;
        if (!prey) died = t;
        return prey != nullptr;
    });
    std::printf("hunt: first bite at tick %ld, %d bites, %s\n", first_bite, bites,
                died ? "prey died" : "prey alive");
    ASSERT_NE(first_bite, 0) << "no bite";
    EXPECT_LE(first_bite, ticks_in(kShowsWithin));
    EXPECT_GE(bites, 2);
    EXPECT_EQ(died, 0) << "the prey died at tick " << died;
    EXPECT_LT(health, 1.0f);
}

// FORAGER.SCN: the food beasts die in the first ticks; the forager eats its first meal within
// 20 seconds, and a minute later it is still alive and on the move, looking for more.
TEST(SamplePace, ForagerEatsWithinTwentySecondsAndForagesOn) {
    auto sc = samples::load("FORAGER.SCN");
    const auto is_forager = [](const Beast& b) { return b.hunger != nullptr; };
    Beast* forager = find_beast(*sc, is_forager);
    ASSERT_NE(forager, nullptr);
    long first_meal = 0;
    int fat_before = -1;
    float minute_x = 0, minute_y = 0;
    const long shows = ticks_in(kShowsWithin);
    samples::run_while(*sc, ticks_in(kShowsWithin + kKeepsOnFor), [&](long t) {
        forager = find_beast(*sc, is_forager);
        if (!forager) return false;
        // Food only goes when it is eaten (or now and then decays, far more rarely).
        if (t > 10 && sc->num_fat < fat_before && first_meal == 0) first_meal = t;
        fat_before = sc->num_fat;
        if (t == shows) {
            minute_x = forager->x;
            minute_y = forager->y;
        }
        return true;
    });
    ASSERT_NE(forager, nullptr) << "the forager died";
    const double moved = std::hypot(forager->x - minute_x, forager->y - minute_y);
    std::printf(
        "forager: first meal at tick %ld, %d food particles left, moved %.1f in the last "
        "minute\n",
        first_meal, sc->num_fat, moved);
    ASSERT_NE(first_meal, 0) << "ate nothing";
    EXPECT_LE(first_meal, shows);
    EXPECT_GT(moved, 10.0) << "stopped foraging";
}

// LEARN.SCN: the learner bumps into red rocks and is frightened (it backs off); the eye's
// learning link to the fear grows with each fright until the sight of a rock alone frightens
// it. That first retreat at sight comes within 20 seconds, and it goes on retreating at sight
// through the next minute. A fright counts as one at sight when the front whiskers touched
// nothing for the 5 seconds before it.
TEST(SamplePace, LearnerBacksOffAtSightWithinTwentySecondsAndKeepsDoingIt) {
    auto sc = samples::load("LEARN.SCN");
    ASSERT_NE(sc->beasts, nullptr);
    Beast& learner = *sc->beasts;
    ASSERT_EQ(learner.num_bumper, 4);
    ASSERT_EQ(learner.num_probes, 1);  // the fear group
    const Neuron& fear = *learner.probes[0];
    const long shows = ticks_in(kShowsWithin);
    const long end = ticks_in(kShowsWithin + kKeepsOnFor);
    const long calm = ticks_in(5);
    long first_bump = 0, last_touch = -calm - 1, first_at_sight = 0, last_at_sight = 0;
    int later_at_sight = 0;
    bool was_afraid = false;
    samples::run(*sc, end, [&](long t) {
        // Whiskers 0 and 3 cover the front half; only they frighten the learner.
        const bool touch = learner.bumper[0]->fired || learner.bumper[3]->fired;
        if (touch) {
            last_touch = t;
            if (first_bump == 0) first_bump = t + 1;
        }
        const bool afraid = fear.fired;
        if (afraid && !was_afraid && t - last_touch > calm) {
            if (first_at_sight == 0) first_at_sight = t + 1;
            if (t >= shows) ++later_at_sight;
            last_at_sight = t + 1;
        }
        was_afraid = afraid;
    });
    std::printf(
        "learner: first bump at tick %ld, first retreat at sight at tick %ld, %d more at "
        "sight after tick %ld, the last at tick %ld of %ld\n",
        first_bump, first_at_sight, later_at_sight, shows, last_at_sight, end);
    ASSERT_NE(first_bump, 0) << "never touched a rock";
    ASSERT_NE(first_at_sight, 0) << "never backed off at the sight of a rock";
    EXPECT_LE(first_at_sight, shows);
    // Still at it over the minute that follows: several times, the last in its final 20 s.
    EXPECT_GE(later_at_sight, 3);
    EXPECT_GT(last_at_sight, end - shows);
}

}  // namespace
