// Tick events from a scene before and after a tick: each beast paired with itself across the
// tick, however many die in it, and each event judged by what changed.
#include "scena/run_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "bench_scene.h"
#include "scena/scena.h"

namespace {

std::vector<Beast*> beasts_of(Scenario& sc) {
    std::vector<Beast*> all;
    for (BoardO* o = sc.beasts; o != nullptr; o = o->next) all.push_back(static_cast<Beast*>(o));
    return all;
}

/// Four beasts of 30 neurons, fat 0.5, health 1, jaws open, nothing fired.
void four_beasts(Scenario& sc) {
    bench_scene::Layout layout;
    layout.beasts = 4;
    layout.objects = 0;
    layout.neurons = 30;
    layout.links = 2;
    bench_scene::fill(sc, layout);
    for (Beast* b : beasts_of(sc)) {
        b->fat = 0.5f;
        b->dammage = 1.0f;
        b->jaws->charge = 0.0f;
        for (int i = 0; i < b->ncount; ++i) b->brain[i].fired = 0;
    }
}

TEST(TickEvents, EachBeastIsJudgedByWhatChangedInTheTick) {
    struct Case {
        const char* name;
        std::vector<int> dead;  ///< places of the beasts that die
        int bitten;             ///< place of a beast whose health falls, or -1
        int biter;              ///< place of a beast whose jaws close, or -1
    };
    const Case cases[] = {
        {"nobody dies", {}, 2, 0},
        {"the first dies", {0}, 3, 1},
        {"one in the middle dies", {1}, 3, 0},
        {"the last dies", {3}, 2, 1},
        {"all but one die", {0, 1, 3}, -1, 2},
        {"every beast dies", {0, 1, 2, 3}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario sc;
        four_beasts(sc);
        const std::vector<Beast*> was = beasts_of(sc);
        std::vector<std::uint64_t> identity;
        for (const Beast* b : was) identity.push_back(b->identity);
        const BeastsBefore before(sc);
        // The tick: the fat of beast 2 falls from 0.5 to 0.3, neuron 7 of each fires; some
        // are bitten, some close their jaws, some die.
        for (Beast* b : was) b->brain[7].fired = 1;
        was[2]->fat = 0.3f;
        if (c.bitten >= 0) was[c.bitten]->dammage = 0.75f;
        if (c.biter >= 0) was[c.biter]->jaws->charge = 1.0f;
        // A beast that starves loses health too, which is no bite.
        was[1]->fat = 0.0f;
        was[1]->dammage = 0.5f;
        for (int d : c.dead) sc.remove(was[d]);

        const TickEvents events(before, sc);
        ASSERT_EQ(events.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool dead =
                std::find(c.dead.begin(), c.dead.end(), static_cast<int>(i)) != c.dead.end();
            EXPECT_EQ(events.beast(i), was[i]);
            EXPECT_EQ(events.index_of(identity[i]), static_cast<long>(i));
            EXPECT_EQ(events.died(i), dead);
            EXPECT_EQ(events.bitten(i), !dead && static_cast<int>(i) == c.bitten);
            // A bite needs another beast bitten in the same tick.
            EXPECT_EQ(events.bit(i), !dead && static_cast<int>(i) == c.biter && c.bitten >= 0 &&
                                         c.bitten != static_cast<int>(i));
            EXPECT_EQ(events.fired(i, 7), !dead);
            EXPECT_FALSE(events.fired(i, 8));
            EXPECT_FALSE(events.fired(i, 30));  // no such neuron
            EXPECT_FALSE(events.fired(i, -1));
            EXPECT_FALSE(events.ate(i));  // no meal was eaten
            // Fat 0.5 -> 0.3 (beast 2) and 0.5 -> 0 (beast 1) cross 0.5 and 0.4; only the
            // starving one crosses 0.3; none 0.6, which they were below before.
            const bool fell = !dead && (i == 1 || i == 2);
            EXPECT_EQ(events.fat_fell_below(i, 0.4f), fell);
            EXPECT_EQ(events.fat_fell_below(i, 0.5f), fell);
            EXPECT_EQ(events.fat_fell_below(i, 0.3f), !dead && i == 1);
            EXPECT_FALSE(events.fat_fell_below(i, 0.6f));
        }
    }
}

}  // namespace
