// The act pass that casts every beast's sight rays after the moves ends each tick in the state
// of the plain act pass, on one thread and on several, in scenes that strain the order: eye
// neurons that are other organs too, bites that kill within the tick, beasts that cross the
// cells of the sight grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bench_scene.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/lane_widths.h"

namespace {

bench_scene::Layout small_brains(int beasts) {
    bench_scene::Layout layout;
    layout.beasts = beasts;
    layout.objects = 6;
    layout.neurons = 30;
    layout.links = 6;
    return layout;
}

/// Pairs of beasts face to face and nearly touching, and a file of three each biting the one
/// ahead: bites that kill (no armour, little health, jaws held shut) within one tick, both
/// before and after the victim's own turn in the list.
void biting_scene(Scenario& sc) {
    bench_scene::fill(sc, small_brains(0));
    sc.xmax = sc.ymax = 200;
    auto add = [&](float x, float y, double heading, unsigned seed) {
        auto b = bench_scene::make_beast(small_brains(1), seed);
        b->x = x;
        b->y = y;
        b->heading = heading;
        b->dammage = 0.3f;
        b->jaws->stimin_seek = 1.0f;
        b->jaws->charge = 1.0f;
        b->next = sc.beasts;
        sc.beasts = b.release();
    };
    for (int i = 0; i < 6; ++i) {
        const float y = 20.0f + 25.0f * i;
        add(30.0f, y, 0.0, 10 + i);
        add(32.125f, y, 3.140625, 20 + i);
    }
    for (int i = 0; i < 3; ++i) add(100.0f + 2.125f * i, 100.0f, 0.0, 40 + i);
}

/// The bench scene with the first eye of every beast bound to `organ`'s neuron too.
template <class Bind>
void shared_eye_scene(Scenario& sc, Bind bind) {
    bench_scene::fill(sc, small_brains(12));
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) bind(*b);
}

struct Case {
    const char* name;
    void (*make)(Scenario&);
    int ticks;
    bool move_first;  ///< whether the scene can take the move-first order at all
};

const Case kCases[] = {
    {"bites_that_kill", biting_scene, 40, true},
    {"dense_beasts_crossing_grid_cells",
     [](Scenario& sc) {
         bench_scene::DenseLayout layout = bench_scene::dense(144, 4);
         layout.neurons = 24;
         layout.links = 96;
         bench_scene::fill_dense(sc, layout);
         sc.set_grids(Scenario::Grids::always);
     },
     120, true},
    {"eye_that_is_a_whisker",
     [](Scenario& sc) { shared_eye_scene(sc, [](Beast& b) { b.optical[0].np = b.bumper[0]; }); },
     60, false},
    {"eye_that_is_the_taste",
     [](Scenario& sc) { shared_eye_scene(sc, [](Beast& b) { b.taste = b.optical[1].np; }); }, 60,
     false},
    {"eye_that_is_an_ear",
     [](Scenario& sc) {
         shared_eye_scene(sc, [](Beast& b) {
             b.num_right_ears = 1;
             b.right_ears = std::make_unique<Neuron*[]>(1);
             b.right_ears[0] = b.optical[2].np;
             b.right_ear_targets = std::make_unique<float[]>(1);
             // Every beast calls with its jaws' neuron, so the ears hear during the pass.
             b.num_voice = 1;
             b.voice = std::make_unique<Neuron*[]>(1);
             b.voice[0] = b.left_motor;
             b.voice_targets = std::make_unique<float[]>(1);
         });
     },
     60, false},
    {"beasts_that_call",
     [](Scenario& sc) {
         // Calls reach the other beasts' ears during the acts: their brains must have fired
         // before the first act.
         bench_scene::fill(sc, small_brains(12));
         for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) {
             b->num_left_ears = 1;
             b->left_ears = std::make_unique<Neuron*[]>(1);
             b->left_ears[0] = b->pain;
             b->left_ear_targets = std::make_unique<float[]>(1);
             b->num_voice = 1;
             b->voice = std::make_unique<Neuron*[]>(1);
             b->voice[0] = b->left_motor;
             b->voice_targets = std::make_unique<float[]>(1);
         }
     },
     60, true},
};

struct Order {
    Scenario::ActOrder order;
    int threads;
    bool fire_while_acting = false;
};

TEST(MoveFirstAct, EndsEveryTickInThePlainActsState) {
    const Order runs[] = {{Scenario::ActOrder::serial, 1},
                          {Scenario::ActOrder::move_first, 1},
                          {Scenario::ActOrder::move_first, 3},
                          {Scenario::ActOrder::move_first, 3, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::uint32_t>> plain;  // per tick
        for (const Order& run : runs) {
            SCOPED_TRACE(testing::Message() << run.threads << " threads");
            set_random_state(1);
            Scenario sc;
            c.make(sc);
            sc.set_act_order(run.order);
            sc.set_threads(run.threads, 0);
            sc.set_fire_while_acting(run.fire_while_acting);
            Canvas can = sim::run_canvas();
            for (int t = 0; t < c.ticks; ++t) {
                sim::step(sc, can);
                std::vector<std::uint32_t> state = stest::full_state(sc);
                if (run.order == Scenario::ActOrder::serial) {
                    plain.push_back(std::move(state));
                    continue;
                }
                ASSERT_EQ(state, plain[static_cast<std::size_t>(t)]) << "tick " << t;
            }
            const bool expected = c.move_first && run.order != Scenario::ActOrder::serial;
            EXPECT_EQ(sc.move_first_passes(), expected ? c.ticks : 0);
        }
    }
}

TEST(MoveFirstAct, FireRunsOnWhileActingAndBrainsFollowTheirRaysWhereTheyMay) {
    // The runs of the test above on several threads took these roads (or kept off them). The
    // fire pass runs on while acting only when asked for.
    struct Expect {
        const char* name;
        bool fire_while_acting;
        bool brains_with_rays;
    };
    const Expect expected[] = {
        {"bites_that_kill", true, true},        {"dense_beasts_crossing_grid_cells", true, true},
        {"eye_that_is_a_whisker", true, false}, {"eye_that_is_the_taste", true, false},
        {"eye_that_is_an_ear", false, false},   {"beasts_that_call", false, true}};
    ASSERT_EQ(std::size(expected), std::size(kCases));
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        SCOPED_TRACE(c.name);
        ASSERT_STREQ(expected[k].name, c.name);
        set_random_state(1);
        Scenario sc;
        c.make(sc);
        sc.set_act_order(Scenario::ActOrder::move_first);
        sc.set_threads(3, 0);
        sc.set_fire_while_acting(true);
        Canvas can = sim::run_canvas();
        for (int t = 0; t < 10; ++t) sim::step(sc, can);
        EXPECT_EQ(sc.fire_while_acting_passes(), expected[k].fire_while_acting ? 10 : 0);
        EXPECT_EQ(sc.brains_with_rays_passes(), expected[k].brains_with_rays ? 10 : 0);
    }
    set_random_state(1);
    Scenario sc;
    biting_scene(sc);
    sc.set_threads(3, 0);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 10; ++t) sim::step(sc, can);
    EXPECT_EQ(sc.fire_while_acting_passes(), 0);  // not asked for
}

TEST(MoveFirstAct, BitesKillWithinTheTickAndTheDeadCastNoRays) {
    // What the first case above must cover: beasts die of bites, and the rays counted are
    // those of the living only, the same in both orders.
    std::int64_t rays[2] = {0, 0};
    int alive[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        set_random_state(1);
        Scenario sc;
        biting_scene(sc);
        sc.set_act_order(k == 0 ? Scenario::ActOrder::serial : Scenario::ActOrder::move_first);
        Canvas can = sim::run_canvas();
        sc.fire();
        sc.act(can);
        rays[k] = sc.rays_cast;
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) alive[k] += b->dammage > 0.0f;
    }
    EXPECT_EQ(rays[0], rays[1]);
    EXPECT_EQ(alive[0], alive[1]);
    EXPECT_LT(alive[0], 15);  // some died in that one act pass
    EXPECT_GT(alive[0], 0);
}

TEST(MoveFirstAct, IsTakenByItselfWithThreadsAndRaysEnoughToShare) {
    struct Sizes {
        int beasts;
        int threads;
        bool taken;
    };
    // A dense beast casts 12 rays a tick: 64 of them cast enough to share out, 16 do not.
    for (const Sizes c : {Sizes{64, 3, true}, Sizes{64, 1, false}, Sizes{16, 3, false}}) {
        set_random_state(1);
        Scenario sc;
        bench_scene::DenseLayout layout = bench_scene::dense(c.beasts);
        layout.neurons = 24;
        layout.links = 48;
        bench_scene::fill_dense(sc, layout);
        sc.set_threads(c.threads, 0);
        Canvas can = sim::run_canvas();
        for (int t = 0; t < 5; ++t) sim::step(sc, can);
        // The first pass has no count of rays to go by yet.
        EXPECT_EQ(sc.move_first_passes(), c.taken ? 4 : 0)
            << c.beasts << " beasts, " << c.threads << " threads";
    }
}

TEST(MoveFirstAct, DrawingSightLinesKeepsThePlainOrder) {
    set_random_state(1);
    Scenario sc;
    bench_scene::fill(sc, small_brains(4));
    sc.set_act_order(Scenario::ActOrder::move_first);
    sc.dispflags.show_sight = 1;
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 3; ++t) sim::step(sc, can);
    EXPECT_EQ(sc.move_first_passes(), 0);
    sc.dispflags.show_sight = 0;
    sim::step(sc, can);
    EXPECT_EQ(sc.move_first_passes(), 1);
}

}  // namespace
