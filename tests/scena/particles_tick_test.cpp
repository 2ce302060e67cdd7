// Particles, wind, the tick's post-processing, movement checks, sight and scene drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/graphics.h"
#include "scena_test_util.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using stest::add_beast;
using stest::add_boardo;

// Copies the strengths from head to tail. New nodes go in at the head, so the newest comes first;
// an empty list gives an empty vector.
std::vector<float> values(const LinkFloat* head) {
    std::vector<float> v;
    for (; head != nullptr; head = head->next) v.push_back(head->v);
    return v;
}

// The limits match a 640 by 350 pixel area, so board coordinates can be checked as pixel
// coordinates: a particle at (10, 10) is looked for at pixel (10, 10).
Canvas unit_canvas() {
    Canvas can;
    can.set(0, 0, 639, 349);
    return can;
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST(Particles, ListsGrowAtTheHeadAndRemoveOnlyTheirOwn) {
    Scenario sc;
    for (int i = 1; i <= 40; ++i) sc.add_fat(i, i, static_cast<float>(i));  // forces regrowth
    EXPECT_EQ(sc.num_fat, 40);
    std::vector<float> v = values(sc.fat);
    ASSERT_EQ(v.size(), 40u);
    EXPECT_EQ(v.front(), 40.0f);
    EXPECT_EQ(v.back(), 1.0f);

    // A node that was never linked and a null pointer must both leave the list and its count
    // alone.
    LinkFloat stranger;
    sc.reap_fat(&stranger);
    sc.reap_fat(nullptr);
    // Removal has to find the node in the list it was given before it unlinks or counts down. Here
    // the smell list is empty, and the node must stay linked in the fat list.
    sc.remove_lf(sc.smells, sc.num_smells, sc.fat);  // a fat particle is not in the smell list
    EXPECT_EQ(sc.num_fat, 40);

    LinkFloat* middle = sc.fat->next->next;  // value 38
    // Taking out 38 must join 39 to 37, which v[1] and v[2] show below.
    sc.reap_fat(middle);
    v = values(sc.fat);
    EXPECT_EQ(sc.num_fat, 39);
    EXPECT_EQ(v[0], 40.0f);
    EXPECT_EQ(v[1], 39.0f);
    EXPECT_EQ(v[2], 37.0f);
    // Removing the head has to move sc.fat itself on to the next node, 39.
    sc.reap_fat(sc.fat);  // the head
    EXPECT_EQ(sc.fat->v, 39.0f);

    sc.reset_fats();
    EXPECT_EQ(sc.fat, nullptr);
    EXPECT_EQ(sc.num_fat, 0);

    // A list the scene does not hold works the same with nodes of its own.
    LinkFloat* mine = nullptr;
    // The caller holds both the head pointer and the count, and the calls change both. A null head
    // with a count of 0 is a valid empty list to start from.
    int n = 0;
    sc.add_lf(mine, n, 1, 1, 1);
    sc.add_lf(mine, n, 2, 2, 2);
    sc.add_lf(mine, n, 3, 3, 3);
    EXPECT_EQ(values(mine), (std::vector<float>{3, 2, 1}));
    sc.remove_lf(mine, n, mine->next);
    EXPECT_EQ(values(mine), (std::vector<float>{3, 1}));
    EXPECT_EQ(n, 2);
    sc.clear_lf(mine, n);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(Particles, SmellDriftsAndLeavesTheBoard) {
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 50;
    // Set directly instead of through do_wind, so that one move shifts x by -0.02 and leaves y
    // alone: 0.01 becomes -0.01 and is dropped, 0.03 becomes 0.01 and is kept.
    sc.smell_cos = -0.02;
    sc.smell_sin = 0.0;
    sc.add_smell(0.01, 5, 0.1f);  // crosses x = 0
    sc.add_smell(30, 5, 0.2f);
    sc.add_smell(0.03, 5, 0.3f);  // stays
    sc.move_smells();
    EXPECT_EQ(values(sc.smells), (std::vector<float>{0.3f, 0.2f}));
    EXPECT_EQ(sc.num_smells, 2);
    // The difference is taken in double and rounded to float once. The comparison is exact, so a
    // step added in another precision could fail here.
    EXPECT_EQ(sc.smells->next->x, static_cast<float>(30.0f - 0.02));

    // Exactly on the far edge stays; past it goes.
    Scenario edge;
    edge.xmax = 100;
    edge.ymax = 50;
    edge.smell_cos = 0.0;
    edge.smell_sin = 0.02;
    edge.add_smell(100, 49.98, 1.0f);  // 49.98f + 0.02 rounds to at most 50
    // 49.99 + 0.02 is 50.01, past ymax, so this one is dropped. The other also sits at x = 100,
    // equal to xmax, which still counts as on the board.
    edge.add_smell(5, 49.99, 2.0f);
    edge.move_smells();
    ASSERT_EQ(edge.num_smells, 1);
    EXPECT_EQ(edge.smells->v, 1.0f);
    EXPECT_LE(edge.smells->y, 50.0f);
}

TEST(Particles, SmellDriftIsAParticleAtATime) {
    // A field over many blocks of the drift pass, much of it near the edges, with values that
    // are not finite, signed zeros and coordinates far off: every tick must give what moving
    // one particle at a time and then dropping those off the board, oldest first, gives.
    struct P {
        float x, y, v;
    };
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 60;
    std::vector<P> model;
    std::uint32_t s = 7;
    auto unit = [&s] {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1u << 24);
    };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -0.0f,
                         1e30f,
                         -1e-30f,
                         100.0f};
    for (int i = 0; i < 3000; ++i) {
        float x = static_cast<float>(unit() * 104.0 - 2.0);
        float y = static_cast<float>(unit() < 0.5 ? unit() * 3.0 : unit() * 62.0 - 1.0);
        if (i % 97 == 0) x = odd[(i / 97) % 6];
        if (i % 89 == 0) y = odd[(i / 89) % 6];
        if (i >= 1280 && i < 1344) y = 0.01f;  // a whole block, which leaves at once
        const float v = static_cast<float>(i);
        sc.add_smell(x, y, v);
        model.push_back({x, y, v});
    }
    const double winds[][2] = {{0.3, -0.02}, {-0.7, 0.5}, {0.0, -0.011}, {1e-9, 3.0}, {-5.0, 0.0}};
    int went_ticks = 0;
    for (const auto& w : winds) {
        sc.smell_cos = w[0];
        sc.smell_sin = w[1];
        sc.move_smells();
        std::vector<P> kept;
        for (P p : model) {
            p.x = static_cast<float>(p.x + w[0]);
            p.y = static_cast<float>(p.y + w[1]);
            if (!(p.x < 0.0f || p.y < 0.0f || p.x > sc.xmax || p.y > sc.ymax)) kept.push_back(p);
        }
        went_ticks += kept.size() < model.size();
        model = kept;
        ASSERT_EQ(sc.num_smells, static_cast<int>(model.size()));
        const LinkFloat* lf = sc.smells;
        for (std::size_t i = model.size(); i-- > 0; lf = lf->next) {
            ASSERT_NE(lf, nullptr);
            ASSERT_TRUE(vtest::same_bits(lf->x, model[i].x)) << i;
            ASSERT_TRUE(vtest::same_bits(lf->y, model[i].y)) << i;
            ASSERT_EQ(lf->v, model[i].v);
        }
        EXPECT_EQ(lf, nullptr);
    }
    EXPECT_GE(went_ticks, 4);
    EXPECT_LT(model.size(), 2700u);
}

TEST(Particles, SmellStrengthTable) {
    struct Case {
        float v;
        double dx;
        float targ;
        float expect;
    };
    // The expected values follow 0.1 - |v - targ|, cut off at 0, for particles nearer than the
    // radius of 2. With v = 0.5 and targ = 0.55 that gives 0.1 - 0.05 = 0.05.
    const Case cases[] = {
        {0.5f, 0.0, 0.5f, 0.1f},    // on target: the full 0.1
        {0.5f, 1.0, 0.55f, 0.05f},  // 0.05 away: half
        {0.5f, 1.0, 0.6f, 0.0f},    // 0.1 away: nothing
        {0.5f, 1.0, 0.1f, 0.0f},    // far off
        {0.5f, 2.0, 0.5f, 0.0f},    // exactly on the radius: outside
        {0.5f, 1.999, 0.5f, 0.1f},  // just inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Scenario sc;
        // The particle shares its y with the point being smelled, so its distance is dx itself.
        sc.add_smell(10 + c.dx, 10, c.v);
        EXPECT_NEAR(sc.compute_smell(10, 10, 2.0, c.targ), c.expect, 1e-6);
    }
    // Particles add up.
    Scenario sc;
    for (int i = 0; i < 3; ++i) sc.add_smell(10, 10, 1.0f);
    // This one is 1.0 off the target and must add nothing, not a negative share: the sum stays 3 *
    // 0.1 = 0.3.
    sc.add_smell(10, 10, 0.0f);
    EXPECT_NEAR(sc.compute_smell(10, 10, 1.0, 1.0f), 0.3f, 1e-6);
}

TEST(Particles, FatIsEatenNewestFirstOneAtATime) {
    Scenario sc;
    sc.add_fat(10, 10, 0.1f);
    sc.add_fat(10.5, 10, 0.2f);
    sc.add_fat(50, 50, 0.3f);  // out of reach
    // The call returns the strength of one particle and removes it. Both the first and the second
    // are in reach; the one at 10.5 goes first because it is newer, although the other lies
    // exactly on the spot.
    EXPECT_EQ(sc.compute_fat(10, 10, 1.0), 0.2f);
    EXPECT_EQ(sc.num_fat, 2);
    EXPECT_EQ(sc.compute_fat(10, 10, 1.0), 0.1f);
    // With nothing left in reach the result is 0 and the list is not touched.
    EXPECT_EQ(sc.compute_fat(10, 10, 1.0), 0.0f);
    EXPECT_EQ(sc.compute_fat(51, 50, 1.0), 0.0f);  // exactly on the radius
    EXPECT_EQ(values(sc.fat), (std::vector<float>{0.3f}));
}

TEST(Wind, ForcedAlwaysTurnsUnforcedOnceInAHundred) {
    Scenario sc;
    set_random_state(12345);
    int turns = 0;
    for (int i = 0; i < 2000; ++i) {
        // Each round makes the draws itself, rewinds the generator and lets do_wind make the same
        // ones. Comparing the state afterwards also checks the number of draws: one without a
        // turn, two with.
        const std::uint32_t s = random_state();
        const bool expect_turn = random(100) == 0;
        double expect_dir = sc.wind_dir;
        // A draw of 0 turns the wind by +0.1, 5000 by nothing and 9999 by almost -0.1. The
        // expression has to match the one in do_wind, because the result is compared exactly.
        if (expect_turn) expect_dir += (1.0 - random(10000) / 5000.0) * 0.1;
        const std::uint32_t after = random_state();
        set_random_state(s);
        sc.do_wind(0);
        ASSERT_EQ(sc.wind_dir, expect_dir);
        ASSERT_EQ(random_state(), after);
        turns += expect_turn;
    }
    // 2000 rounds at one in a hundred give about 20 turns. The bounds are wide, and the fixed seed
    // makes the count repeatable.
    EXPECT_GT(turns, 5);
    EXPECT_LT(turns, 50);

    const double before = sc.wind_dir;
    sc.do_wind(1);
    EXPECT_NE(sc.wind_dir, before);
    EXPECT_LE(std::fabs(sc.wind_dir - before), 0.1 + 1e-12);
    EXPECT_EQ(sc.wind_cos, std::cos(sc.wind_dir));
    EXPECT_EQ(sc.wind_sin, std::sin(sc.wind_dir));
    // Smell moves by 0.02 units per step along the wind, so these two must be refreshed whenever
    // the direction changes.
    EXPECT_EQ(sc.smell_cos, sc.wind_cos * 0.02);
    EXPECT_EQ(sc.smell_sin, sc.wind_sin * 0.02);
}

TEST(Particles, DrawingColours) {
    vtest::headless();
    Scenario sc;
    Canvas can = unit_canvas();
    sc.add_smell(10, 10, -0.5f);
    sc.add_smell(20, 10, 0.5f);
    sc.add_smell(30, 10, 1.0f);
    sc.add_smell(40, 10, 7.0f);
    sc.add_fat(50, 10, 1.0f);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    sc.draw_smells(can);
    sc.draw_fat(can);
    // Strengths outside 0 to 1 take the end colours: -0.5 is drawn in 1, and 7.0 in the same 5 as
    // 1.0. The pixel at (11, 11) shows that a particle covers more than one pixel.
    EXPECT_EQ(getpixel(10, 10), 1);
    EXPECT_EQ(getpixel(11, 11), 1);
    EXPECT_EQ(getpixel(20, 10), 2);
    EXPECT_EQ(getpixel(30, 10), 5);
    EXPECT_EQ(getpixel(41, 11), 5);
    EXPECT_EQ(getpixel(49, 9), GREEN);
    EXPECT_EQ(getpixel(51, 11), GREEN);
    EXPECT_EQ(getpixel(50, 10), 0);  // an outline only

    // Without clearing, the pixels of the first pass would still be there and hide whether the
    // flags work.
    cleardevice();
    sc.dispflags.show_smell = 0;
    sc.dispflags.show_fat = 0;
    sc.draw_smells(can);
    sc.draw_fat(can);
    EXPECT_EQ(getpixel(10, 10), 0);
    EXPECT_EQ(getpixel(49, 9), 0);
}

// ---------------------------------------------------------------------------------------------
// post_process

TEST(PostProcess, DeathLeavesTwentyFatParticlesAndStopsThere) {
    Scenario sc;
    Beast* alive = add_beast(sc, 5, 5);
    Beast* dead = add_beast(sc, 100, 200);
    // A beast counts as dead once this value is 0 or less; exactly 0 is the boundary case.
    dead->dammage = 0.0f;
    sc.add_fat(1, 1, 0.7f);
    set_random_state(777);

    std::vector<std::pair<float, float>> expect;
    for (int i = 0; i < 20; ++i) {
        // The first draw gives the y offset and the second the x offset. Separate statements fix
        // that order, which the replay depends on.
        const int r1 = random(90);
        const int r2 = random(90);
        // Draws of 0 to 89 give offsets from -2 to 89 / 15 - 2 = 3.93, so x runs from 98 to 103.93
        // around a beast at 100.
        expect.emplace_back(static_cast<float>(100 + r2 / 15.0 - 2.0),
                            static_cast<float>(200 + r1 / 15.0 - 2.0));
    }
    const std::uint32_t after = random_state();
    set_random_state(777);
    sc.post_process();
    EXPECT_EQ(random_state(), after);  // no decay or scent draws in a tick with a death
    EXPECT_EQ(sc.beasts, alive);
    EXPECT_EQ(alive->next, nullptr);
    ASSERT_EQ(sc.num_fat, 21);
    // The list is newest first, so the expected positions are read backwards from the last. The
    // loop ends after twenty nodes and leaves out the 0.7 particle that was there before.
    int i = 19;
    for (const LinkFloat* lf = sc.fat; lf != nullptr && i >= 0; lf = lf->next, --i) {
        EXPECT_EQ(lf->x, expect[i].first);
        EXPECT_EQ(lf->y, expect[i].second);
        EXPECT_EQ(lf->v, 0.1f);
        EXPECT_GE(lf->x, 98.0f);
        EXPECT_LE(lf->x, 103.94f);
    }
    EXPECT_EQ(sc.num_smells, 0);
}

TEST(PostProcess, OneDeathPerTickHeadFirst) {
    Scenario sc;
    Beast* second = add_beast(sc, 5, 5);
    // Beasts are also added at the head, so the one added last is met first. Both are dead from
    // the start, yet the first tick removes just this one and the second waits a tick.
    Beast* first = add_beast(sc, 50, 50);
    first->dammage = -0.5f;
    second->dammage = 0.0f;
    sc.post_process();
    EXPECT_EQ(sc.beasts, second);
    EXPECT_EQ(sc.num_fat, 20);
    sc.post_process();
    EXPECT_EQ(sc.beasts, nullptr);
    EXPECT_EQ(sc.num_fat, 40);
}

TEST(PostProcess, FoodDecaysAndGivesOffScent) {
    // Replays the draws: one decay draw, then one scent draw per fat particle in list order.
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        Scenario sc;
        for (int i = 0; i < 5; ++i) sc.add_fat(i, 2 * i, 0.5f);
        set_random_state(seed);
        const bool decay = random(2000) == 0;
        std::vector<int> scent;
        // The decay comes before the scent draws, so a particle lost to it makes no draw: four
        // draws follow instead of five.
        const int survivors = decay ? 4 : 5;
        for (int i = 0; i < survivors; ++i) {
            if (random(500) == 0) scent.push_back(i);
        }
        set_random_state(seed);
        sc.post_process();
        ASSERT_EQ(sc.num_fat, survivors);
        ASSERT_EQ(sc.num_smells, static_cast<int>(scent.size()));
        // Smell particles go to the head: the last scent is the head.
        const LinkFloat* s = sc.smells;
        for (auto it = scent.rbegin(); it != scent.rend(); ++it, s = s->next) {
            // Scent positions count from the list head, which holds x = 4, or x = 3 after decay
            // has taken the newest. Position 1 therefore means x = 3 without decay and x = 2 with
            // it.
            const int fat_index = 4 - (decay ? 1 : 0) - *it;  // position 0 is the oldest
            EXPECT_EQ(s->x, static_cast<float>(fat_index));
            EXPECT_EQ(s->v, 1.0f);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Movement

TEST(OkMove, CollisionsAndBoardEdges) {
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 80;
    Beast* b = add_beast(sc, 50, 40);
    BoardO* rock = add_boardo(sc, 53, 40);
    BoardO* ghost = add_boardo(sc, 45, 40);
    ghost->can_collide = 0;
    Beast* other = add_beast(sc, 50, 44, 0, 1.0f);
    b->can_collide = 0;  // its own flag is not consulted

    struct Case {
        float x, y;
        int ok;
    };
    // The radii here are 1, so two bodies touch at a centre distance of 2: from x = 51 to the rock
    // at 53 is 2 and allowed, from 51.5 it is 1.5 and refused. Towards the edges x may run from 1
    // to 99 and y from 1 to 79.
    const Case cases[] = {
        {51.0f, 40.0f, 1},   // touching the rock (gap 0)
        {51.5f, 40.0f, 0},   // overlapping it
        {45.0f, 40.0f, 1},   // right onto the object that does not collide
        {50.0f, 42.5f, 0},   // into the other beast
        {50.0f, 42.0f, 1},   // touching it
        {1.0f, 10.0f, 1},    // touching the left edge
        {0.999f, 10.0f, 0},  // past it
        {99.0f, 10.0f, 1},   //
        {99.01f, 10.0f, 0},  //
        {20.0f, 1.0f, 1},    //
        {20.0f, 0.99f, 0},   //
        {20.0f, 79.0f, 1},   //
        {20.0f, 79.5f, 0},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(sc.ok_move(c.x, c.y, b), c.ok);
        EXPECT_EQ(b->x, 50.0f);  // the test position never stays
        EXPECT_EQ(b->y, 40.0f);
    }
    // The same moves that were refused above pass once the object in the way stops colliding, so
    // the refusals came from that object alone.
    rock->can_collide = 0;
    EXPECT_EQ(sc.ok_move(51.5f, 40.0f, b), 1);
    other->can_collide = 0;
    EXPECT_EQ(sc.ok_move(50.0f, 42.5f, b), 1);
}

TEST(OkMove, BeastsArePushedInsideTheBoard) {
    Scenario sc;
    sc.xmax = 100;
    sc.ymax = 50;
    Beast* a = add_beast(sc, -5, 0.5f, 0, 2.0f);
    Beast* b = add_beast(sc, 120, 60, 0, 1.0f);
    Beast* c = add_beast(sc, 30, 20);
    BoardO* rock = add_boardo(sc, -10, -10);
    // Each coordinate is clamped to between the radius and the board size less the radius: with
    // radius 2, -5 becomes 2; with radius 1, 120 becomes 100 - 1 = 99.
    sc.check_all_beasts_in_bounds();
    EXPECT_EQ(a->x, 2.0f);
    EXPECT_EQ(a->y, 2.0f);
    EXPECT_EQ(b->x, 99.0f);
    EXPECT_EQ(b->y, 49.0f);
    EXPECT_EQ(c->x, 30.0f);
    EXPECT_EQ(rock->x, -10.0f);  // only beasts
}

// ---------------------------------------------------------------------------------------------
// Sight

/// A vertical segment of colour `c` at x = `x`, from y = -5 to 5 around its object.
BoardO* add_wall(Scenario& sc, float x, float y, int c) {
    BoardO* bo = add_boardo(sc, x, y);
    // The points are relative to the object, so a wall at (30, 100) spans y = 95 to 105 and
    // crosses a level line of sight from y = 100.
    bo->glyph.add_point(0, -5, c);
    bo->glyph.add_point(0, 5, c);
    return bo;
}

TEST(Sight, BrightnessPerBand) {
    vtest::headless();
    Canvas can = unit_canvas();
    Scenario sc;
    Beast* b = add_beast(sc, 10, 100);
    add_wall(sc, 30, 100, 14);  // nearer, yellow
    add_wall(sc, 60, 100, 1);   // behind it, blue

    const float r = bo_rt[14], g = bo_gt[14], bl = bo_bt[14];
    EXPECT_FLOAT_EQ(sc.solve_brightness(b, 0.0, 0, can), static_cast<float>((r + g + bl) / 3.0));
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 1, can), r);
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 2, can), g);
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 3, can), bl);
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 4, can), 0.0f);
    EXPECT_EQ(sc.solve_brightness(b, std::numbers::pi, 0, can), 0.0f);  // nothing behind

    sc.boardos->next->can_collide = 0;  // the yellow wall: invisible, the blue one shows
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 3, can), bo_bt[1]);
    sc.boardos->hide_it = 1;  // hidden but colliding: still seen
    EXPECT_EQ(sc.solve_brightness(b, 0.0, 3, can), bo_bt[1]);
}

TEST(Sight, RaysAreKeptWhenAskedAndDrawnLater) {
    vtest::headless();
    Canvas can = unit_canvas();
    Scenario sc;
    Beast* b = add_beast(sc, 10, 100);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    sc.solve_brightness(b, 0.0, 0, can);
    EXPECT_TRUE(sc.sight_rays().empty());  // off by default

    sc.dispflags.show_sight = 1;
    sc.solve_brightness(b, 0.0, 2, can);  // nothing hit: 100 units
    EXPECT_EQ(getpixel(60, 100), 0);      // looking draws nothing: the frame draws the rays
    sc.draw_sight_rays(can);
    EXPECT_EQ(getpixel(10, 100), GREEN);
    EXPECT_EQ(getpixel(110, 100), GREEN);
    EXPECT_EQ(getpixel(111, 100), 0);
    sc.solve_brightness(b, std::numbers::pi / 2.0, 1, can);  // downwards
    sc.draw_sight_rays(can);
    EXPECT_EQ(getpixel(10, 150), RED);
    EXPECT_EQ(getpixel(10, 200), RED);
    EXPECT_EQ(getpixel(10, 201), 0);
    add_wall(sc, 40, 100, 15);  // a hit nearer than 100 ends the ray there
    sc.solve_brightness(b, 0.0, 1, can);
    ASSERT_EQ(sc.sight_rays().size(), 3u);
    EXPECT_LE(sc.sight_rays().back().x2, 40.0f);  // ends at the wall, not 100 units out
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, getmaxx(), getmaxy());
    sc.draw_sight_rays(can);
    EXPECT_EQ(getpixel(39, 100), RED);    // the last ray, drawn over the first
    EXPECT_EQ(getpixel(45, 100), GREEN);  // the first ray beyond the wall
    const struct { int band, color; } colors[] = {{0, LIGHTGRAY}, {3, BLUE}, {9, YELLOW}};
    for (const auto& c : colors) {
        sc.solve_brightness(b, std::numbers::pi, c.band, can);
        sc.draw_sight_rays(can);
        EXPECT_EQ(getpixel(5, 100), c.color);
    }

    // Each act pass starts a new set of rays: without the switch, none.
    sc.dispflags.show_sight = 0;
    sc.act(can);
    EXPECT_TRUE(sc.sight_rays().empty());
}

TEST(SceneDrawing, DrawTurnsTheWindDrawTwoSkipsAndDoesNot) {
    vtest::headless();
    Canvas can = unit_canvas();
    Scenario sc;
    BoardO* a = add_boardo(sc, 20, 20);
    stest::square_drawing(a->glyph, 3, 4);
    BoardO* b = add_boardo(sc, 60, 20);
    stest::square_drawing(b->glyph, 3, 4);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);

    set_random_state(99);
    // The object passed in is left out. The unchanged generator state shows that the wind was not
    // touched either.
    sc.draw2(can, b);
    EXPECT_EQ(random_state(), 99u);
    // The square reaches 3 units from its centre, so its corner is at 20 - 3 = 17.
    EXPECT_EQ(getpixel(17, 17), RED);
    EXPECT_EQ(getpixel(57, 17), 0);

    sc.draw(can);
    EXPECT_EQ(getpixel(57, 17), RED);
    EXPECT_NE(random_state(), 99u);  // the wind's draw
}

}  // namespace
