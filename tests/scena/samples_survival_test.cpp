// The sample beasts that have to stay alive in their scenes do so: the avoider keeps clear of
// every wall and rock and keeps moving, the forager finds the food its nose smells and lives
// longer for it, and the predator's bites hurt its prey while its jaws tire. Each scene is run
// with the program's own step from the start of the random sequence and compared with the
// same scene in which the organ that makes the difference has been taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "samples_support.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace {

using samples::load;
using samples::run_while;

/// The first beast of the scene that `is_it` picks, or null (it may have died).
Beast* find_beast(Scenario& sc, const std::function<bool(const Beast&)>& is_it) {
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b))
        if (is_it(*b)) return b;
    return nullptr;
}

int count_beasts(const Scenario& sc) {
    int n = 0;
    for (const BoardO* b = sc.beasts; b != nullptr; b = b->next) ++n;
    return n;
}

/// The free space between `b` and the nearest collidable board object or board edge.
float clearance(Scenario& sc, Beast& b) {
    float gap = std::min({b.x - b.radi, b.y - b.radi, static_cast<float>(sc.xmax) - b.x - b.radi,
                          static_cast<float>(sc.ymax) - b.y - b.radi});
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next)
        if (o->can_collide) gap = std::min(gap, b.edge_gap(o));
    return gap;
}

/// What the avoider did in a run.
struct Roaming {
    float closest = 1e9f;      ///< smallest clearance seen
    double travelled = 0.0;    ///< length of the path
    double late_travel = 0.0;  ///< length of the path over the last quarter of the run
};

Roaming roam(Scenario& sc, long ticks) {
    Roaming r;
    Beast* b = sc.beasts;
    float px = b->x, py = b->y;
    run_while(sc, ticks, [&](long t) {
        r.closest = std::min(r.closest, clearance(sc, *b));
        const double step = std::hypot(b->x - px, b->y - py);
        r.travelled += step;
        if (t > ticks * 3 / 4) r.late_travel += step;
        px = b->x;
        py = b->y;
        return true;
    });
    return r;
}

// AVOIDER.SCN: an arena of rocks and two short walls. With its whiskers the avoider turns
// away before it touches anything and roams for thousands of ticks; without them the same
// beast drives into the first obstacle in its way and stays there.
TEST(SampleSurvival, AvoiderKeepsClearAndKeepsMoving) {
    const long ticks = 8000;
    auto feeling = load("AVOIDER.SCN");
    auto numb = load("AVOIDER.SCN");
    ASSERT_NE(feeling->beasts, nullptr);
    ASSERT_NE(feeling->boardos, nullptr);
    ASSERT_EQ(numb->beasts->num_bumper, 4);
    for (int k = 0; k < numb->beasts->num_bumper; ++k) numb->beasts->bumper[k] = nullptr;

    const Roaming with = roam(*feeling, ticks);
    const Roaming without = roam(*numb, ticks);
    std::printf(
        "avoider: closest %.3f, path %.1f (last quarter %.1f); without whiskers: "
        "closest %.3f, path %.1f (last quarter %.1f)\n",
        with.closest, with.travelled, with.late_travel, without.closest, without.travelled,
        without.late_travel);
    // Never within a tenth of a unit of anything, and still covering ground at the end: the
    // arena is 60 units wide, so the path crosses it many times over.
    EXPECT_GT(with.closest, 0.1f);
    EXPECT_GT(with.travelled, 300.0);
    EXPECT_GT(with.late_travel, 60.0);
    // The numb beast ends pressed against something (closer than one step of its wheels) and
    // no longer moves.
    EXPECT_LT(without.closest, 0.1f);
    EXPECT_LT(without.late_travel, 1.0);
}

/// What the forager did in a run.
struct Foraging {
    long lifetime = 0;  ///< the last tick it was alive
    int meals = 0;      ///< ticks in which its fat rose by a food particle's worth
    int food_laid = 0;  ///< fat particles on the board once the food beasts have died
};

Foraging forage(Scenario& sc, long ticks) {
    Foraging f;
    const auto is_forager = [](const Beast& b) { return b.hunger != nullptr; };
    Beast* forager = find_beast(sc, is_forager);
    EXPECT_NE(forager, nullptr);
    if (!forager) return f;
    float fat = forager->fat;
    run_while(sc, ticks, [&](long t) {
        // The forager is looked up again each tick: a beast that dies is destroyed.
        forager = find_beast(sc, is_forager);
        if (t == 10) {
            f.food_laid = sc.num_fat;
            EXPECT_EQ(count_beasts(sc), 1) << "the food beasts die in the first ticks";
        }
        if (forager == nullptr || forager->dammage <= 0.0f) return false;
        f.lifetime = t;
        if (forager->fat > fat + 0.05f) ++f.meals;
        fat = forager->fat;
        return true;
    });
    return f;
}

// FORAGER.SCN: four food beasts die at once: one leaves a first meal just ahead of the forager,
// the other three leave food far apart on a large board. The forager starts half full; its nose,
// tuned to the scent of food, turns it upwind while it smells, so it finds the food again and
// again. The same beast without a nose finds only what lies in its path and starves much sooner.
TEST(SampleSurvival, ForagerFindsFoodAndOutlivesTheNoseless) {
    const long ticks = 80000;
    auto smelling = load("FORAGER.SCN");
    auto noseless = load("FORAGER.SCN");
    Beast* blocked = find_beast(*noseless, [](const Beast& b) { return b.hunger != nullptr; });
    ASSERT_NE(blocked, nullptr);
    ASSERT_EQ(blocked->num_nose, 1);
    blocked->nose[0] = nullptr;

    const Foraging with = forage(*smelling, ticks);
    const Foraging without = forage(*noseless, ticks);
    std::printf("forager: lived %ld ticks, %d meals; without a nose %ld ticks, %d meals\n",
                with.lifetime, with.meals, without.lifetime, without.meals);
    EXPECT_EQ(with.food_laid, 80);
    // It eats, many times, and more often than the noseless beast.
    EXPECT_GE(with.meals, 10);
    EXPECT_GT(with.meals, 2 * without.meals);
    // Both starve in the end (the food runs out), the forager more than twice as late.
    EXPECT_LT(with.lifetime, ticks);
    EXPECT_GT(with.lifetime, 2 * without.lifetime);
}

/// What happened in a hunt.
struct Hunt {
    float prey_health = 1.0f;  ///< the prey's lowest health (0 once it is dead)
    int wounds = 0;            ///< ticks in which the prey's health fell
    long first_wound = 0;
    long last_wound = 0;
    long shortest_rest = 1L << 30;  ///< fewest ticks between two wounds
    float fatigue = 0.0f;           ///< the predator's highest jaw fatigue
    bool prey_eaten = false;        ///< the prey died and lay as food
    int alarm_scent = 0;            ///< most particles of the prey's scent 0.5 on the board
};

int count_scent(const Scenario& sc, float value) {
    int n = 0;
    for (const LinkFloat* p = sc.smells; p != nullptr; p = p->next) n += p->v == value;
    return n;
}

Hunt hunt(Scenario& sc, long ticks) {
    Hunt h;
    const auto is_prey = [](const Beast& b) { return b.pain != nullptr; };
    const auto is_predator = [](const Beast& b) { return b.taste != nullptr; };
    float health = 1.0f;
    run_while(sc, ticks, [&](long t) {
        Beast* predator = find_beast(sc, is_predator);
        EXPECT_NE(predator, nullptr);
        if (!predator) return false;
        h.fatigue = std::max(h.fatigue, predator->jaw_fatigue);
        h.alarm_scent = std::max(h.alarm_scent, count_scent(sc, 0.5f));
        Beast* prey = find_beast(sc, is_prey);
        // A bite that kills removes the prey in the same tick: that is a wound too.
        const float now = prey ? prey->dammage : 0.0f;
        if (now < health) {
            if (h.wounds > 0) h.shortest_rest = std::min(h.shortest_rest, t - h.last_wound);
            if (h.wounds == 0) h.first_wound = t;
            h.last_wound = t;
            ++h.wounds;
        }
        health = now;
        h.prey_health = std::min(h.prey_health, now);
        if (prey == nullptr) {
            h.prey_eaten = sc.num_fat > 0;
            return false;
        }
        return true;
    });
    return h;
}

// HUNT.SCN: the predator's green-seeing eyes lead it to the green prey; when the prey is in
// its mouth it tastes it and bites. A full bite goes through the prey's armour, and the jaws
// then need rest before they can bite hard again, so the prey is wounded in separate bites
// until it dies and becomes food; in pain it leaves its scent. The prey's thick armour lets it
// live through the first bites and flee, so it dies only after a long chase. A predator without
// jaws tastes the same prey and hurts it not at all.
TEST(SampleSurvival, PredatorBitesHurtThePreyAndTireTheJaws) {
    const long ticks = 8000;
    auto armed = load("HUNT.SCN");
    auto toothless = load("HUNT.SCN");
    ASSERT_EQ(count_beasts(*armed), 2);
    Beast* mouth = find_beast(*toothless, [](const Beast& b) { return b.taste != nullptr; });
    ASSERT_NE(mouth, nullptr);
    ASSERT_NE(mouth->jaws, nullptr);
    mouth->jaws = nullptr;

    const Hunt with = hunt(*armed, ticks);
    const Hunt without = hunt(*toothless, ticks);
    std::printf(
        "hunt: %d wounds (ticks %ld to %ld, rest at least %ld), lowest health %.3f, "
        "jaw fatigue up to %.3f, prey eaten %d, its scent %d; without jaws %d wounds\n",
        with.wounds, with.first_wound, with.last_wound, with.shortest_rest, with.prey_health,
        with.fatigue, with.prey_eaten, with.alarm_scent, without.wounds);
    EXPECT_GE(with.wounds, 2);
    EXPECT_LT(with.prey_health, 0.5f);
    EXPECT_TRUE(with.prey_eaten);
    // Tired jaws: a bite raises the fatigue near to 1, and the next wound waits for it to fall.
    EXPECT_GT(with.fatigue, 0.8f);
    EXPECT_GE(with.shortest_rest, 5);
    // In pain, the prey's scent gland marks its trail.
    EXPECT_GT(with.alarm_scent, 0);
    EXPECT_EQ(without.wounds, 0);
    EXPECT_EQ(without.fatigue, 0.0f);
    EXPECT_FALSE(without.prey_eaten);
    EXPECT_EQ(without.alarm_scent, 0);
}

}  // namespace
