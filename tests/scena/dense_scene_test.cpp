// The generated scenes of constant density: the sizes they are asked for, bodies clear of each
// other, the same scene from the same seed, and values a scenario file keeps exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bench_scene.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/test_support.h"

namespace {

// Sums the stimulus entries over the whole brain, so a beast of 60 neurons with ten links each
// gives 600.
std::int64_t links_of(const Beast& b) {
    std::int64_t n = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) n += b.brain[i].nstims;
    return n;
}

TEST(DenseScene, HoldsWhatTheLayoutAsksFor) {
    struct Case {
        int beasts;
        double side;
        int obstacles;
    };
    // The expected sides fit 625 square units a beast: 64 beasts take 40,000, a side of 200, and 9
    // take 5,625, a side of 75. Obstacles are half the beasts, rounded down, so the odd case of 9
    // expects 4.
    for (const Case c : {Case{64, 200.0, 32}, Case{256, 400.0, 128}, Case{9, 75.0, 4}}) {
        SCOPED_TRACE(c.beasts);
        const bench_scene::DenseLayout layout = bench_scene::dense(c.beasts);
        EXPECT_EQ(layout.side, c.side);
        EXPECT_EQ(layout.obstacles, c.obstacles);
        Scenario sc;
        bench_scene::fill_dense(sc, layout);
        EXPECT_EQ(sc.xmax, c.side);
        EXPECT_EQ(sc.ymax, c.side);
        ASSERT_EQ(stest::count(sc.beasts), c.beasts);
        ASSERT_EQ(stest::count(sc.boardos), c.obstacles);
        for (BoardO* o = sc.boardos; o != nullptr; o = o->next) {
            EXPECT_EQ(o->radi, 3.0f);
            EXPECT_GT(o->glyph.num_points, 3);
        }
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) {
            EXPECT_EQ(b->ncount, 60);
            EXPECT_EQ(links_of(*b), 600);
            EXPECT_EQ(b->num_optical, 6);
            EXPECT_EQ(b->num_bumper, 8);
            EXPECT_EQ(b->num_nose, 1);
            EXPECT_NE(b->jaws, nullptr);
            EXPECT_NE(b->left_motor, nullptr);
            EXPECT_NE(b->right_motor, nullptr);
            // The whole body must lie on the board, not just its centre; touching an edge is
            // allowed.
            EXPECT_TRUE(b->x - b->radi >= 0 && b->x + b->radi <= sc.xmax);
            EXPECT_TRUE(b->y - b->radi >= 0 && b->y + b->radi <= sc.ymax);
        }
    }
}

TEST(DenseScene, BodiesStartClearOfEachOther) {
    Scenario sc;
    bench_scene::fill_dense(sc, bench_scene::dense(256, 7));
    // Obstacles and beasts go into one list through their common base, so the pairs below cover
    // obstacle against beast as well as like against like.
    std::vector<const BoardO*> all;
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) all.push_back(o);
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) all.push_back(b);
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t k = i + 1; k < all.size(); ++k) {
            const double d = std::hypot(all[i]->x - all[k]->x, all[i]->y - all[k]->y);
            // Bodies may touch: a distance equal to the two radii together passes.
            ASSERT_GE(d, all[i]->radi + all[k]->radi) << i << " and " << k;
        }
    }
}

/// The hash of the scene's contents: the wind (drawn when a scene is made) and the random
/// state set alike for every scene.
std::uint64_t contents_hash(Scenario& sc) {
    // Both settings outlast the call: the scene keeps its zero wind and the random source stays at
    // state 1 for whatever runs next.
    sc.set_wind(0.0);
    set_random_state(1);
    return sim::state_hash(sc);
}

TEST(DenseScene, SameSeedSameSceneAndTheFileKeepsIt) {
    const std::string dir = vtest::temp_dir();
    Scenario a, b, other;
    bench_scene::fill_dense(a, bench_scene::dense(64, 5));
    bench_scene::fill_dense(b, bench_scene::dense(64, 5));
    bench_scene::fill_dense(other, bench_scene::dense(64, 6));
    EXPECT_EQ(contents_hash(a), contents_hash(b));
    EXPECT_NE(contents_hash(a), contents_hash(other));

    // The file reverses the lists: through it twice gives the scene back, value for value.
    ASSERT_EQ(a.write_file((dir + "/ONE.SCN").c_str(), 1), 0);
    // This scene holds the lists in reverse order, so it is only written out again and not
    // compared with the first.
    Scenario once;
    ASSERT_EQ(once.read_file((dir + "/ONE.SCN").c_str()), 0);
    ASSERT_EQ(once.write_file((dir + "/TWO.SCN").c_str(), 1), 0);
    Scenario twice;
    ASSERT_EQ(twice.read_file((dir + "/TWO.SCN").c_str()), 0);
    EXPECT_EQ(contents_hash(twice), contents_hash(a));
    // Walks both lists in step and stops at the shorter one. Indexing the last neuron needs a
    // brain that is not empty.
    const Beast* pa = a.beasts;
    for (const Beast* pt = twice.beasts; pt != nullptr && pa != nullptr;
         pt = static_cast<const Beast*>(pt->next), pa = static_cast<const Beast*>(pa->next)) {
        EXPECT_EQ(pt->armor, pa->armor);
        EXPECT_EQ(pt->brain[pt->ncount - 1].stimin_seek, pa->brain[pa->ncount - 1].stimin_seek);
    }
}

TEST(DenseScene, BeastsKeepMoving) {
    // Set before the scene is made, because making it draws the wind from the random source.
    set_random_state(1);
    Scenario sc;
    bench_scene::fill_dense(sc, bench_scene::dense(64));
    Canvas can = sim::run_canvas();
    // A long run comes first, so beasts that move at the start and then come to rest do not count
    // as moving.
    for (int t = 0; t < 1500; ++t) sim::step(sc, can);
    // Positions are matched by place in the list, which relies on the list keeping its order
    // through the next 100 ticks.
    std::vector<std::pair<float, float>> before;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) before.emplace_back(b->x, b->y);
    for (int t = 0; t < 100; ++t) sim::step(sc, can);
    int moved = 0, alive = 0;
    std::size_t i = 0;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++i) {
        ++alive;
        moved += b->x != before[i].first || b->y != before[i].second ? 1 : 0;
    }
    EXPECT_EQ(alive, 64);  // no bite passes their armour
    // Up to four of the 64 may end exactly where they were.
    EXPECT_GE(moved, 60);
}

}  // namespace
