// A beast's body step by step: motors, eating, upkeep, healing, whiskers, eyes, jaws, taste,
// nose, scent glands, voice and ears, pain, hunger, wind, starvation, body scent, drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "platform/graphics.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using stest::add_beast;
using stest::add_boardo;

/// A roomy scene with one beast of `n` neurons at (50, 50) heading 0.
struct World {
    explicit World(int n = 8) {
        sc.xmax = 100;
        sc.ymax = 100;
        b = add_beast(sc, 50, 50, n);
        can.set(0, 0, 639, 349);
    }
    Neuron* nrn(int i) { return &b->brain[i]; }
    /// The random state before the body scent draw, chosen so that no scent is laid.
    void quiet_scent() {
        for (std::uint32_t s = 1;; ++s) {
            set_random_state(s);
            if (random(25) != 0) {
                set_random_state(s);
                return;
            }
        }
    }
    Scenario sc;
    Beast* b;
    Canvas can;
};

TEST(BeastAct, MotorsTable) {
    struct Case {
        bool left, right;
        float lc, rc;
        double turn;  // expected heading change
        double gain;  // motor term added to fat
    };
    const Case cases[] = {
        {false, false, 1.0f, 1.0f, 0.0, 0.0},  // charges without motors move nothing
        {true, true, 1.0f, 1.0f, 0.0, 0.0002},
        {true, true, 5.0f, 5.0f, 0.0, 0.0002},  // limited to 1.0
        {true, true, 1.0f, -1.0f, 0.06, 0.0002},
        {true, true, -0.5f, -0.5f, 0.0, 0.0001},
        {true, false, 0.5f, 0.3f, 0.015, 0.00005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lc << " " << c.rc);
        World w;
        if (c.left) w.b->left_motor = w.nrn(0);
        if (c.right) w.b->right_motor = w.nrn(1);
        w.nrn(0)->charge = c.lc;
        w.nrn(1)->charge = c.rc;
        w.b->fat = 0.5f;
        w.quiet_scent();
        w.b->act(&w.sc, w.can);
        EXPECT_NEAR(w.b->heading, c.turn, 1e-12);
        const double h = w.b->heading;
        const float cs = static_cast<float>(std::cos(h));
        const float sn = static_cast<float>(std::sin(h));
        const float l = c.left ? std::clamp(c.lc, -1.0f, 1.0f) : 0.0f;
        const float r = c.right ? std::clamp(c.rc, -1.0f, 1.0f) : 0.0f;
        const double forward = (l + r) / 10.0;
        EXPECT_EQ(w.b->x, static_cast<float>(50.0f + forward * cs));
        EXPECT_EQ(w.b->y, static_cast<float>(50.0f + forward * sn));
        EXPECT_NEAR(w.b->fat, 0.5 - 0.0001 + c.gain, 1e-7);
        EXPECT_EQ(w.sc.num_smells, 0);
    }
}

TEST(BeastAct, StepUsesTheCosineAndSineRoundedTo32Bits) {
    // The step starts where the move almost cancels, so the result shows every bit of
    // forward x c and forward x s: it tells the 32-bit c and s from the unrounded ones.
    //   heading -2, both motors 1.0: forward = (1 + 1) / 10.0 = 0.2, no turn.
    //   c = (float)cos(-2) = -13963571 / 2^25  (cos(-2) = -0.41614683654714241)
    //   s = (float)sin(-2) = -15255479 / 2^24  (sin(-2) = -0.90929742682568170)
    //   x = 11170857 / 2^27, y = 381387 / 2^21 = 3051096 / 2^24  (both exact floats)
    //   x + 0.2 c = (11170857 - 0.8 x 13963571) / 2^27 = (11170857 - 11170856.8) / 2^27
    //             = 0.2 / 2^27
    //   y + 0.2 s = (3051096 - 0.2 x 15255479) / 2^24 = (3051096 - 3051095.8) / 2^24
    //             = 0.2 / 2^24
    // With the unrounded cosine and sine the same step would give about 3.1e-9 and 7.9e-9.
    World w;
    w.b->radi = 1e-10f;  // so the board edge lets the beast stand that close to it
    w.b->x = 11170857.0f / 134217728.0f;
    w.b->y = 381387.0f / 2097152.0f;
    w.b->heading = -2.0;
    w.b->left_motor = w.nrn(0);
    w.b->right_motor = w.nrn(1);
    w.nrn(0)->charge = 1.0f;
    w.nrn(1)->charge = 1.0f;
    w.quiet_scent();
    w.b->act(&w.sc, w.can);
    EXPECT_EQ(w.b->heading, -2.0);
    EXPECT_EQ(w.b->x, static_cast<float>(0.2 / 134217728.0)) << w.b->x;
    EXPECT_EQ(w.b->y, static_cast<float>(0.2 / 16777216.0)) << w.b->y;
}

TEST(BeastAct, MotorLevelsAreWorkedInDouble) {
    // Left 1.0 and right 2^-25: turn = 0.03 x (1 - 2^-25), exact in its difference. In float
    // the difference 1 - 2^-25 would round to 1 (a tie, to even) and the turn be 0.03.
    World w;
    w.b->left_motor = w.nrn(0);
    w.b->right_motor = w.nrn(1);
    w.nrn(0)->charge = 1.0f;
    w.nrn(1)->charge = 0x1p-25f;
    w.quiet_scent();
    w.b->act(&w.sc, w.can);
    EXPECT_EQ(w.b->heading, 0.03 * (1.0 - 0x1p-25));
}

TEST(BeastAct, RefusedMoveKeepsTheNewHeading) {
    World w;
    w.b->left_motor = w.nrn(0);
    w.b->right_motor = w.nrn(1);
    w.nrn(0)->charge = 1.0f;
    w.nrn(1)->charge = 0.8f;
    add_boardo(w.sc, 52.05f, 50.0f);  // the step forward would overlap it
    w.b->act(&w.sc, w.can);
    EXPECT_EQ(w.b->x, 50.0f);
    EXPECT_EQ(w.b->y, 50.0f);
    EXPECT_NEAR(w.b->heading, 0.006, 1e-9);
}

TEST(BeastAct, EatingUpkeepHealingAndEyeCost) {
    World w;
    w.b->num_optical = 3;
    w.b->optical = std::make_unique<OptAngle[]>(3);  // eyes without neurons cost all the same
    w.b->fat = 0.5f;
    w.b->dammage = 0.5f;
    w.sc.add_fat(50.5, 50, 0.3f);
    w.sc.add_fat(49, 51, 0.9f);  // sqrt 2 away: out of reach
    w.quiet_scent();
    w.b->act(&w.sc, w.can);
    float fat = static_cast<float>(0.5f + 0.3f);
    fat = static_cast<float>(fat - 0.0001);
    fat = static_cast<float>(fat - 3 * 0.0000001);
    EXPECT_EQ(w.b->fat, fat);
    EXPECT_EQ(w.sc.num_fat, 1);
    EXPECT_EQ(w.b->dammage, static_cast<float>(0.5f + 0.0001));

    // Eating never fills past 1.
    w.b->fat = 0.9f;
    w.sc.add_fat(50, 50, 0.9f);
    w.b->act(&w.sc, w.can);
    EXPECT_EQ(w.b->fat, static_cast<float>(static_cast<float>(1.0f - 0.0001) - 3 * 0.0000001));
}

TEST(BeastAct, DeadBeastOnlyEatsAndPaysUpkeep) {
    World w;
    w.b->dammage = 0.0f;
    w.b->left_motor = w.nrn(0);
    w.nrn(0)->charge = 1.0f;
    w.b->pain = w.nrn(1);
    w.sc.add_fat(50, 50, 0.25f);
    w.b->fat = 0.5f;
    set_random_state(5);
    w.b->act(&w.sc, w.can);
    EXPECT_EQ(w.b->fat, static_cast<float>(0.75f - 0.0001));
    EXPECT_EQ(w.b->x, 50.0f);
    EXPECT_EQ(w.b->heading, 0.0);
    EXPECT_EQ(w.nrn(1)->stimin, 0.0f);
    EXPECT_EQ(random_state(), 5u);  // no scent draw
    EXPECT_EQ(w.b->dammage, 0.0f);  // no healing

    // Neural passes do nothing either.
    w.nrn(2)->stimin = 2.0f;
    w.b->cycle();
    EXPECT_EQ(w.nrn(2)->charge, 0.0f);
}

TEST(BeastAct, StarvationWithoutMotors) {
    World w;
    w.b->num_optical = 1;
    w.b->optical = std::make_unique<OptAngle[]>(1);
    w.b->fat = 0.00035f;
    int steps = 0;
    while (w.b->dammage > 0.0f && steps < 10) {
        const float before = w.b->fat;
        w.b->act(&w.sc, w.can);
        ++steps;
        if (w.b->dammage > 0.0f) {
            EXPECT_EQ(w.b->fat,
                      static_cast<float>(static_cast<float>(before - 0.0001) - 0.0000001));
        }
    }
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(w.b->fat, 0.0f);
    EXPECT_EQ(w.b->dammage, -1.0f);
    EXPECT_EQ(w.b->x, 50.0f);
}

TEST(BeastAct, PainHungerAndWind) {
    World w;
    w.b->pain = w.nrn(0);
    w.b->hunger = w.nrn(1);
    w.b->left_wind = w.nrn(2);
    w.b->right_wind = w.nrn(3);
    w.nrn(1)->stimin = 5.0f;  // hunger is assigned, not added
    w.nrn(0)->stimin = 0.25f;
    w.b->dammage = 0.6f;
    w.b->fat = 0.7f;
    w.b->heading = 0.5;
    w.sc.wind_dir = 0.5 + std::numbers::pi / 2.0;  // blowing to the beast's right
    w.b->act(&w.sc, w.can);
    const float dammage = static_cast<float>(0.6f + 0.0001);
    EXPECT_EQ(w.nrn(0)->stimin, static_cast<float>(0.25f + (1.0 - dammage)));
    EXPECT_EQ(w.nrn(1)->stimin, 1.0f - w.b->fat);
    const double wr = (std::sin(w.sc.wind_dir - 0.5) + 1.0) / 2.0;
    EXPECT_EQ(w.nrn(3)->stimin, static_cast<float>(wr));
    EXPECT_EQ(w.nrn(2)->stimin, static_cast<float>(1.0 - wr));
    EXPECT_NEAR(w.nrn(3)->stimin, 1.0f, 1e-6);
}

TEST(BeastAct, BodyScentOneInTwentyFiveBehindTheBeast) {
    int laid = 0;
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        World w;
        w.b->heading = 0.25;
        w.b->radi = 2.0f;
        set_random_state(seed);
        const bool expect = random(25) == 0;
        set_random_state(seed);
        w.b->act(&w.sc, w.can);
        ASSERT_EQ(w.sc.num_smells, expect ? 1 : 0);
        if (!expect) continue;
        ++laid;
        const float c = static_cast<float>(std::cos(0.25));
        const float s = static_cast<float>(std::sin(0.25));
        EXPECT_EQ(w.sc.smells->x, static_cast<float>(50.0f - c * 1.5 * 2.0f));
        EXPECT_EQ(w.sc.smells->y, static_cast<float>(50.0f - s * 1.5 * 2.0f));
        EXPECT_EQ(w.sc.smells->v, 0.1f);
    }
    EXPECT_GT(laid, 0);
}

// ---------------------------------------------------------------------------------------------
// Whiskers

/// Eight whiskers on neurons 0..7, reach 0.5.
void give_whiskers(World& w, float reach = 0.5f) {
    w.b->num_bumper = 8;
    w.b->bumper = std::make_unique<Neuron*[]>(8);
    for (int i = 0; i < 8; ++i) w.b->bumper[i] = w.nrn(i);
    w.b->bumper_angle = static_cast<float>(2.0 * std::numbers::pi / 8.0);
    w.b->bumper_length = reach;
}

TEST(Whiskers, WallsTable) {
    struct Case {
        float x, y;
        double heading;
        int whisker;
        float reading;
    };
    const Case cases[] = {
        // Headings a little past a sector boundary keep every bearing clear of one.
        {1.0f, 50.0f, 0.1, 3, 2.0f},   // touching x = 0, behind: pi - 0.1
        {1.25f, 50.0f, 0.1, 3, 1.5f},  // gap 0.25
        {1.5f, 50.0f, 0.1, -1, 0.0f},  // gap 0.5: not within reach
        {99.0f, 50.0f, 0.1, 7, 2.0f},  // x = xmax: -0.1 brought to 2 pi - 0.1
        {50.0f, 99.0f, 0.1, 1, 2.0f},  // y = ymax at pi/2 - 0.1
        {50.0f, 1.0f, 0.1, 5, 2.0f},   // y = 0 at 3 pi/2 - 0.1
        {99.0f, 50.0f, std::numbers::pi / 2.0 + 0.1, 5, 2.0f},  // turned a quarter
        {99.0f, 50.0f, 8.0 * std::numbers::pi + 0.1, 7, 2.0f},  // an unwrapped heading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " h " << c.heading);
        World w;
        give_whiskers(w);
        w.b->x = c.x;
        w.b->y = c.y;
        w.b->heading = c.heading;
        w.b->process_bumpers(&w.sc);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(w.nrn(i)->stimin, i == c.whisker ? c.reading : 0.0f, 1e-5) << i;
        }
    }
}

TEST(Whiskers, ObjectsAndBeastsOnlyWhenTheyCollide) {
    World w;
    give_whiskers(w);
    BoardO* rock = add_boardo(w.sc, 52.2f, 50.0f);  // gap 0.2 straight ahead
    Beast* other = add_beast(w.sc, 49.9f, 47.9f);   // gap about 0.1, bearing about 4.66
    const float gap = w.b->edge_gap(other);
    w.b->process_bumpers(&w.sc);
    EXPECT_NEAR(w.nrn(0)->stimin, (1.0 - 0.2) / 0.5, 1e-5);
    EXPECT_NEAR(w.nrn(5)->stimin, (1.0 - gap) / 0.5, 1e-5);
    EXPECT_EQ(w.nrn(6)->stimin, 0.0f);

    World quiet;
    give_whiskers(quiet);
    add_boardo(quiet.sc, 52.2f, 50.0f)->can_collide = 0;
    add_beast(quiet.sc, 50.0f, 47.9f)->can_collide = 0;
    quiet.b->process_bumpers(&quiet.sc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(quiet.nrn(i)->stimin, 0.0f);
    (void)rock;
    (void)other;
}

TEST(Whiskers, EveryCollidingThingBringsTheHeadingBack) {
    // The bearing of every colliding thing is taken before its reach is checked, and taking
    // a bearing brings the heading back into -pi .. pi (2 pi subtracted or added one at a
    // time). Things that do not collide, and one at the very same spot, have no bearing.
    const double TWO_PI = 2.0 * std::numbers::pi;
    enum Other { far_rock, far_beast, still_rock, same_spot, nothing };
    struct Case {
        Other other;
        double heading, expect;
    };
    const Case cases[] = {
        {far_rock, 7.0, 7.0 - TWO_PI},
        {far_beast, -7.0, -7.0 + TWO_PI},
        {far_rock, 3.0 * TWO_PI + 0.5, 3.0 * TWO_PI + 0.5 - TWO_PI - TWO_PI - TWO_PI},
        {far_rock, 0.5, 0.5},
        {still_rock, 7.0, 7.0},
        {same_spot, 7.0, 7.0},
        {nothing, 7.0, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.other) << " h " << c.heading);
        World w;
        give_whiskers(w);
        if (c.other == far_rock) add_boardo(w.sc, 90.0f, 10.0f);  // far beyond reach
        if (c.other == far_beast) add_beast(w.sc, 10.0f, 90.0f);
        if (c.other == still_rock) add_boardo(w.sc, 90.0f, 10.0f)->can_collide = 0;
        if (c.other == same_spot) add_boardo(w.sc, 50.0f, 50.0f, 0.1f);
        w.b->heading = c.heading;
        w.b->process_bumpers(&w.sc);
        EXPECT_EQ(w.b->heading, c.expect);
    }
}

TEST(Whiskers, ReachZeroGivesAFiniteReading) {
    World w;
    give_whiskers(w, 0.0f);
    add_boardo(w.sc, 51.5f, 50.0f);  // overlapping by 0.5
    add_boardo(w.sc, 50.0f, 52.0f);  // touching: not within a reach of 0
    w.b->process_bumpers(&w.sc);
    EXPECT_EQ(w.nrn(0)->stimin, 1.0f);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(w.nrn(i)->stimin, 0.0f);
}

TEST(Whiskers, SectorWidthZeroStaysFinite) {
    World w;
    give_whiskers(w);
    w.b->bumper_angle = 0.0f;
    w.b->x = 1.0f;
    w.b->process_bumpers(&w.sc);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(w.nrn(i)->stimin));
    EXPECT_EQ(w.nrn(0)->stimin, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Eyes

TEST(Eyes, RaysSampleTheFieldAndAddBrightness) {
    World w;
    w.nrn(0)->allocate_stims(1);  // an eye whose neuron feeds nothing is skipped
    w.b->num_optical = 2;
    w.b->optical = std::make_unique<OptAngle[]>(2);
    w.b->optical[0] = OptAngle{0.0, 0.05, w.nrn(0), 0};
    w.b->optical[1] = OptAngle{0.0, 0.05, w.nrn(1), 0};
    BoardO* wall = add_boardo(w.sc, 60, 50);
    wall->glyph.add_point(0, -5, 15);
    wall->glyph.add_point(0, 5, 15);

    // One ray while the field is narrower than the resolution: one draw.
    set_random_state(42);
    const int k = random(10000);
    const std::uint32_t after = random_state();
    set_random_state(42);
    w.b->process_eyes(&w.sc, w.can);
    EXPECT_EQ(random_state(), after);
    const double dir = 0.0 + (1.0 - k / 5000.0) * 0.05;
    const float expect = w.sc.solve_brightness(w.b, dir, 0, w.can);
    EXPECT_GT(expect, 0.0f);
    EXPECT_EQ(w.nrn(0)->stimin, expect);
    EXPECT_EQ(w.nrn(1)->stimin, 0.0f);

    // A wider field casts trunc(focus / resolution) rays.
    w.nrn(0)->stimin = 0.0f;
    w.b->optical[0].focus = 0.35;
    w.sc.optical_min_angle = 0.1;
    set_random_state(42);
    for (int i = 0; i < 3; ++i) random(10000);
    const std::uint32_t three = random_state();
    set_random_state(42);
    w.b->process_eyes(&w.sc, w.can);
    EXPECT_EQ(random_state(), three);
    EXPECT_GT(w.nrn(0)->stimin, 0.0f);

    // A resolution of 0 neither divides by zero nor runs without end.
    w.sc.optical_min_angle = 0.0;
    w.b->process_eyes(&w.sc, w.can);
    EXPECT_TRUE(std::isfinite(w.nrn(0)->stimin));
}

TEST(Eyes, RaysPerBeastAreCappedAndSharedOut) {
    // Each eye alone stays within its own limit of 10,000 rays; all the eyes of one beast
    // together cast at most 20,000 a step, each its whole-number share of the cap.
    struct Case {
        int eyes;
        double focus, resolution;
        std::int64_t rays;
    };
    const Case cases[] = {
        {2, 0.35, 0.1, 2 * 3},          // far below the cap: untouched
        {2, 1.0, 0.0, 2 * 10000},       // exactly at the cap: untouched
        {3, 1.0, 0.0, 3 * 6666},        // above: 10,000 * 20,000 / 30,000 each
        {1000, 1.0, 0.0, 1000 * 20},    // the thousand-eyed beast at resolution 0
        {1000, 0.35, 0.1, 1000 * 3},    // the same beast at a sane resolution
        {20001, 1e-9, 0.1, 20001 * 0},  // more eyes than the cap: one ray is too many
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eyes << " eyes, focus " << c.focus);
        World w;
        w.nrn(0)->allocate_stims(1);
        w.b->num_optical = static_cast<short>(c.eyes);
        w.b->optical = std::make_unique<OptAngle[]>(c.eyes);
        for (int i = 0; i < c.eyes; ++i) w.b->optical[i] = OptAngle{0.0, c.focus, w.nrn(0), 0};
        w.sc.optical_min_angle = c.resolution;
        w.b->process_eyes(&w.sc, w.can);
        EXPECT_EQ(w.sc.rays_cast, c.rays);
        EXPECT_LE(w.sc.rays_cast, 20000);
    }
}

TEST(Eyes, AThousandEyesAtResolutionZeroMakeABoundedTick) {
    World w;
    w.nrn(0)->allocate_stims(1);
    w.b->num_optical = 1000;
    w.b->optical = std::make_unique<OptAngle[]>(1000);
    for (int i = 0; i < 1000; ++i) w.b->optical[i] = OptAngle{i * 0.006, 3.0, w.nrn(0), 0};
    w.sc.optical_min_angle = 0.0;
    BoardO* wall = add_boardo(w.sc, 60, 50);
    wall->glyph.add_point(0, -5, 15);
    wall->glyph.add_point(0, 5, 15);
    for (int tick = 1; tick <= 3; ++tick) {
        sim::step(w.sc, w.can);
        EXPECT_EQ(w.sc.rays_cast, tick * std::int64_t{20000});  // not 10,000,000 a tick
    }
    EXPECT_TRUE(std::isfinite(w.nrn(0)->stimin));
}

// ---------------------------------------------------------------------------------------------
// Jaws, taste, nose, scent glands, voice

TEST(Jaws, BiteFatigueArmourAndTaste) {
    struct Case {
        float charge, fatigue, armor;
        float bite, fatigue_after, victim_after;
    };
    const Case cases[] = {
        {0.8f, 0.5f, 0.0f, 0.5f, 0.95f, 0.5f},     // limited by fatigue
        {0.3f, 0.0f, 0.1f, 0.3f, 0.25f, 0.8f},     // armour takes its share
        {0.3f, 0.0f, 0.3f, 0.3f, 0.25f, 1.0f},     // armour as strong as the bite: no harm
        {2.0f, 0.0f, 0.0f, 1.0f, 0.95f, 0.0f},     // limited to 1
        {-1.0f, 0.02f, 0.0f, 0.0f, -0.03f, 1.0f},  // no bite; fatigue still decays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charge << " " << c.fatigue << " " << c.armor);
        World w;
        w.b->jaws = w.nrn(0);
        w.b->taste = w.nrn(1);
        w.b->jaws_tired = w.nrn(2);
        w.nrn(0)->charge = c.charge;
        w.b->jaw_fatigue = c.fatigue;
        w.b->fat = 0.5f;
        Beast* victim = add_beast(w.sc, 52.1f, 50.2f);  // gap about 0.11, bearing about 0.095
        victim->armor = c.armor;
        const float a = w.b->angle_to(victim, static_cast<float>(-std::numbers::pi));
        w.b->process_jaws(&w.sc);
        EXPECT_EQ(w.nrn(2)->stimin, c.fatigue);  // fatigue before the bite
        EXPECT_EQ(w.nrn(0)->charge, c.bite);
        EXPECT_NEAR(w.b->jaw_fatigue, c.fatigue_after, 1e-6);
        EXPECT_NEAR(victim->dammage, c.victim_after, 1e-6);
        EXPECT_EQ(w.b->fat, static_cast<float>(0.5f - c.bite * 0.0001));
        EXPECT_NEAR(w.b->heading, c.bite > 0.0f ? a / 2.0 : 0.0, 1e-9);
        EXPECT_EQ(w.nrn(1)->stimin, 1.0f);
    }
}

TEST(Jaws, BiteAndHarmAreWorkedInDouble) {
    // Fatigue 2^-25 and a full charge: bite = 1 - 2^-25 (double). The jaw neuron keeps it as
    // a float, 1 (a tie, to even); an unarmoured victim at health 1 keeps 1 - (1 - 2^-25) =
    // 2^-25. In float the bite would be 1 and the victim's health 0.
    World w;
    w.b->jaws = w.nrn(0);
    w.nrn(0)->charge = 1.0f;
    w.b->jaw_fatigue = 0x1p-25f;
    Beast* victim = add_beast(w.sc, 52.1f, 50.2f);  // close and ahead
    w.b->process_jaws(&w.sc);
    EXPECT_EQ(w.nrn(0)->charge, 1.0f);
    EXPECT_EQ(victim->dammage, 0x1p-25f);
    EXPECT_EQ(w.b->jaw_fatigue, static_cast<float>(1.0f - 0.05));  // 2^-25 + bite, less 0.05
}

TEST(Jaws, OnlyWhatIsCloseAndAhead) {
    World w;
    w.b->jaws = w.nrn(0);
    w.b->taste = w.nrn(1);
    w.nrn(0)->charge = 1.0f;
    Beast* behind = add_beast(w.sc, 47.9f, 50.0f);
    Beast* aside = add_beast(w.sc, 51.0f, 51.9f);  // touching, bearing about 1.1
    Beast* far = add_beast(w.sc, 52.3f, 50.0f);    // gap 0.3
    w.b->process_jaws(&w.sc);
    EXPECT_EQ(behind->dammage, 1.0f);
    EXPECT_EQ(aside->dammage, 1.0f);
    EXPECT_EQ(far->dammage, 1.0f);
    EXPECT_EQ(w.nrn(1)->stimin, 0.0f);
    EXPECT_EQ(w.b->heading, 0.0);
    EXPECT_NEAR(w.b->jaw_fatigue, 0.95f, 1e-6);
}

TEST(Nose, SumIsWorkedInDouble) {
    // Ten particles of the nose's own scent each add 0.1: the double sum is
    // 0.9999999999999999, 1 as a float. Added up in float it would be 1.0000001.
    World w;
    w.b->num_nose = 1;
    w.b->nose = std::make_unique<Neuron*[]>(1);
    w.b->nose_targets = std::make_unique<float[]>(1);
    w.b->nose[0] = w.nrn(0);
    w.b->nose_targets[0] = 0.5f;
    for (int i = 0; i < 10; ++i) w.sc.add_smell(50.0 + i * 0.05, 50, 0.5f);
    w.b->process_nose(&w.sc);
    EXPECT_EQ(w.nrn(0)->stimin, 1.0f);
}

TEST(Nose, SmellAtTheBeastForEachTarget) {
    World w;
    w.b->num_nose = 3;
    w.b->nose = std::make_unique<Neuron*[]>(3);
    w.b->nose_targets = std::make_unique<float[]>(3);
    w.b->nose[0] = w.nrn(0);
    w.b->nose[1] = nullptr;
    w.b->nose[2] = w.nrn(2);
    w.b->nose_targets[0] = 0.3f;
    w.b->nose_targets[2] = 0.8f;
    w.sc.add_smell(50.5, 50, 0.3f);
    w.sc.add_smell(50, 50.5, 0.3f);
    w.sc.add_smell(52, 50, 0.3f);  // outside radius 1
    w.sc.add_smell(50, 50, 0.75f);
    w.b->process_nose(&w.sc);
    EXPECT_NEAR(w.nrn(0)->stimin, 0.2f, 1e-6);
    EXPECT_NEAR(w.nrn(2)->stimin, 0.05f, 1e-6);
}

TEST(ScentGlands, ChargeIsTheChanceToEmit) {
    for (std::uint32_t seed = 1; seed < 60; ++seed) {
        World w;
        w.b->num_smell = 2;
        w.b->smell = std::make_unique<Neuron*[]>(2);
        w.b->smell_targets = std::make_unique<float[]>(2);
        w.b->smell[0] = w.nrn(0);
        w.b->smell[1] = w.nrn(1);
        w.b->smell_targets[0] = 0.4f;
        w.b->smell_targets[1] = 0.9f;
        w.nrn(0)->charge = 1.0f;  // always
        w.nrn(1)->charge = 0.5f;
        w.b->heading = std::numbers::pi;
        set_random_state(seed);
        random(1000);
        const bool second = 0.5f > random(1000) / 1000.0;
        set_random_state(seed);
        w.b->process_smell(&w.sc);
        ASSERT_EQ(w.sc.num_smells, second ? 2 : 1);
        const LinkFloat* first = second ? w.sc.smells->next : w.sc.smells;
        EXPECT_EQ(first->v, 0.4f);
        EXPECT_EQ(first->x, static_cast<float>(50 + 1.5));  // behind a beast facing -x
    }
    World silent;
    silent.b->num_smell = 1;
    silent.b->smell = std::make_unique<Neuron*[]>(1);
    silent.b->smell_targets = std::make_unique<float[]>(1);
    silent.b->smell[0] = silent.nrn(0);
    set_random_state(3);
    silent.b->process_smell(&silent.sc);
    EXPECT_EQ(random_state(), 3u);  // no charge: no draw
    EXPECT_EQ(silent.sc.num_smells, 0);
}

TEST(Voice, ListenersHearByBearingAndDistance) {
    struct Case {
        float dist;
        float right, left;
    };
    const Case cases[] = {{3.0f, 1.0f, 0.0f}, {14.0f, 1.0f / 3.0f, 0.0f}, {6.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        World w;
        w.b->num_voice = 2;
        w.b->voice = std::make_unique<Neuron*[]>(2);
        w.b->voice_targets = std::make_unique<float[]>(2);
        w.b->voice[0] = w.nrn(0);
        w.b->voice[1] = w.nrn(1);
        w.nrn(0)->charge = 0.5f;  // sounding
        w.nrn(1)->charge = 0.0f;  // silent
        // The listener faces -y; the speaker lies at +x from it: bearing +pi/2 from its heading.
        Beast* l = add_beast(w.sc, 50.0f - c.dist, 50.0f, 4);
        l->heading = -std::numbers::pi / 2.0;
        l->num_right_ears = 2;
        l->right_ears = std::make_unique<Neuron*[]>(2);
        l->right_ears[0] = &l->brain[0];
        l->right_ears[1] = &l->brain[1];
        l->num_left_ears = 1;
        l->left_ears = std::make_unique<Neuron*[]>(1);
        l->left_ears[0] = &l->brain[2];
        w.b->process_voice(&w.sc);
        EXPECT_NEAR(l->brain[0].stimin, c.right, 1e-6);
        EXPECT_NEAR(l->brain[1].stimin, c.right, 1e-6);
        EXPECT_NEAR(l->brain[2].stimin, c.left, 1e-6);
        EXPECT_EQ(w.nrn(2)->stimin, 0.0f);  // the speaker does not hear itself
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(BeastDraw, StatusMarkAndCircles) {
    vtest::headless();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    Scenario sc;
    Beast* b = add_beast(sc, 100, 100);
    b->glyph.add_point(-1, 0, -2);
    b->glyph.add_point(1, 0, -2);
    b->fat = 0.5f;
    b->dammage = 0.2f;
    Canvas can;
    can.set(0, 0, 639, 349);
    DispFlags df;
    b->draw(can, df);
    EXPECT_EQ(getpixel(94, 94), LIGHTGRAY);  // the square
    EXPECT_EQ(getpixel(106, 106), LIGHTGRAY);
    EXPECT_EQ(getpixel(96, 96), LIGHTGREEN);  // the bar's green part
    EXPECT_EQ(getpixel(99, 96), LIGHTGREEN);
    EXPECT_EQ(getpixel(101, 96), RED);
    EXPECT_EQ(getpixel(104, 96), RED);
    EXPECT_EQ(getpixel(98, 98), RED);  // health strokes at 0.2: first line and half line
    EXPECT_EQ(getpixel(102, 102), RED);
    EXPECT_EQ(getpixel(98, 102), RED);
    EXPECT_EQ(getpixel(102, 98), 0);

    cleardevice();
    b->dammage = 0.6f;
    b->fat = 1.0f;
    b->bumper_length = 2.0f;
    b->draw(can, df);
    EXPECT_EQ(getpixel(98, 98), RED);  // the half stroke
    EXPECT_EQ(getpixel(102, 102), 0);
    EXPECT_EQ(getpixel(103, 96), LIGHTGREEN);
    EXPECT_EQ(getpixel(104, 96), RED);  // the red part shrinks to its last pixel

    cleardevice();
    df.show_circles = 1;
    b->draw(can, df);
    EXPECT_EQ(getpixel(101, 100), RED);       // the body circle, radius 1
    EXPECT_EQ(getpixel(103, 100), LIGHTRED);  // the whisker reach, radius 3

    cleardevice();
    df.show_status = 0;
    df.show_circles = 0;
    b->hide_it = 1;
    b->draw(can, df);
    EXPECT_EQ(getpixel(94, 94), 0);
    EXPECT_EQ(getpixel(100, 100), 0);
}

}  // namespace
