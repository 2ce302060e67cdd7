// A scene that hands the objects it removes to a keeper instead of destroying them: the
// keeper gets every dead beast, and the run computes what it computes without one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "boardo/vector.h"
#include "scena/sim.h"
#include "scena_test_util.h"

namespace {

TEST(KeepRemoved, RemovedObjectsGoToTheKeeperAndTheRunIsTheSame) {
    // Two equal scenes; in each the second beast has just died, and the post-process of the
    // next tick removes it.
    auto run = [](std::vector<std::unique_ptr<BoardO>>* keeper) {
        set_random_state(random_start_state);
        auto sc = stest::empty_scene();
        sc->xmax = sc->ymax = 50.0;
        stest::add_beast(*sc, 10.0f, 10.0f, 3);
        Beast* dying = stest::add_beast(*sc, 30.0f, 30.0f, 3);
        dying->dammage = 0.0f;
        dying->brain[1].charge = 0.5f;
        stest::add_beast(*sc, 20.0f, 40.0f, 3);
        sc->keep_removed = keeper;
        const std::uint64_t identity = dying->identity;
        Canvas can = sim::run_canvas();
        for (int t = 0; t < 20; ++t) sim::step(*sc, can);
        EXPECT_EQ(stest::count(sc->beasts), 2);
        for (const BoardO* b = sc->beasts; b != nullptr; b = b->next)
            EXPECT_NE(b->identity, identity);
        return std::make_pair(sim::state_hash(*sc), identity);
    };
    const auto [plain, plain_identity] = run(nullptr);
    std::vector<std::unique_ptr<BoardO>> kept;
    const auto [keeping, identity] = run(&kept);
    EXPECT_EQ(keeping, plain);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->identity, identity);
    // What was removed is whole: its brain still holds its last state.
    const auto& b = static_cast<const Beast&>(*kept[0]);
    ASSERT_EQ(b.ncount, 3);
    EXPECT_EQ(b.brain[1].charge, 0.5f);
}

TEST(KeepRemoved, RemovingAnObjectOfNoListKeepsNothing) {
    auto sc = stest::empty_scene();
    std::vector<std::unique_ptr<BoardO>> kept;
    sc->keep_removed = &kept;
    BoardO* in_list = stest::add_boardo(*sc, 1.0f, 1.0f);
    BoardO stranger;
    sc->remove(&stranger);
    EXPECT_TRUE(kept.empty());
    sc->remove(in_list);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get(), in_list);
    EXPECT_EQ(sc->boardos, nullptr);
}

}  // namespace
