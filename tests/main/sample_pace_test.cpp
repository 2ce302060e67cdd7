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

}  // namespace
