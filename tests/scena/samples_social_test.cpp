// The caller and its listeners, and the learner: the distributed scenes are run with the
// program's own step and compared with the same scenes with the sense that makes the
// difference taken away (deaf listeners, a silent caller, a learner whose links do not move).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "samples_support.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace {

using samples::beasts_of;
using samples::load;
using samples::run;

/// How far, in radians (0 to pi), `from` would have to turn to face `to`.
double bearing_error(const Beast& from, const Beast& to) {
    const double a = std::atan2(to.y - from.y, to.x - from.x) - from.heading;
    return std::fabs(std::remainder(a, 2 * std::numbers::pi));
}

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// ---------------------------------------------------------------------------------------------
// CALL.SCN: the caller strolls in a circle calling; two listeners start with the caller
// behind them. Hearing, they turn to face it and keep facing it as it moves; deaf, or with the
// caller silent, they drive straight on and face it no better than chance.

struct CallRun {
    std::vector<double> start_error;  // per listener
    std::vector<double> late_error;   // mean over the second half of the run, per listener
    std::vector<double> start_distance;
    std::vector<double> late_distance;  // mean over the second half
};

enum class Hearing { Normal, DeafListeners, SilentCaller };

CallRun run_call_scene(Hearing hearing, long ticks) {
    auto sc = load("CALL.SCN");
    const std::vector<Beast*> bs = beasts_of(*sc);
    EXPECT_EQ(bs.size(), 3u);
    if (bs.size() != 3u) return {};
    Beast* caller = bs[0];
    EXPECT_GT(caller->num_voice, 0);
    for (Beast* l : {bs[1], bs[2]}) {
        EXPECT_GT(l->num_left_ears, 0);
        EXPECT_GT(l->num_right_ears, 0);
    }
    if (hearing == Hearing::SilentCaller)
        for (int k = 0; k < caller->num_voice; ++k) caller->voice[k] = nullptr;
    if (hearing == Hearing::DeafListeners) {
        for (Beast* l : {bs[1], bs[2]}) {
            for (int k = 0; k < l->num_left_ears; ++k) l->left_ears[k] = nullptr;
            for (int k = 0; k < l->num_right_ears; ++k) l->right_ears[k] = nullptr;
        }
    }
    CallRun r;
    for (Beast* l : {bs[1], bs[2]}) {
        r.start_error.push_back(bearing_error(*l, *caller));
        r.start_distance.push_back(std::hypot(l->x - caller->x, l->y - caller->y));
        r.late_error.push_back(0);
        r.late_distance.push_back(0);
    }
    const long late_from = ticks / 2;
    run(*sc, ticks, [&](long t) {
        if (t < late_from) return;
        for (int i = 0; i < 2; ++i) {
            const Beast& l = *bs[1 + i];
            r.late_error[i] += bearing_error(l, *caller) / (ticks - late_from);
            r.late_distance[i] +=
                std::hypot(l.x - caller->x, l.y - caller->y) / (ticks - late_from);
        }
    });
    return r;
}

TEST(SocialSamples, ListenersTurnTowardTheCaller) {
    const long ticks = 3000;
    const CallRun hearing = run_call_scene(Hearing::Normal, ticks);
    const CallRun deaf = run_call_scene(Hearing::DeafListeners, ticks);
    const CallRun silent = run_call_scene(Hearing::SilentCaller, ticks);
    ASSERT_EQ(hearing.late_error.size(), 2u);
    ASSERT_EQ(deaf.late_error.size(), 2u);
    ASSERT_EQ(silent.late_error.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("listener " + std::to_string(i + 1));
        std::printf(
            "listener %d: start %.0f deg %.1f units; hearing %.0f deg %.1f units; "
            "deaf %.0f deg %.1f units; silent caller %.0f deg %.1f units\n",
            i + 1, degrees(hearing.start_error[i]), hearing.start_distance[i],
            degrees(hearing.late_error[i]), hearing.late_distance[i], degrees(deaf.late_error[i]),
            deaf.late_distance[i], degrees(silent.late_error[i]), silent.late_distance[i]);
        // The caller starts well behind the listener's shoulder.
        EXPECT_GT(hearing.start_error[i], std::numbers::pi / 2);
        // Hearing, it faces the caller within a narrow cone most of the time ...
        EXPECT_LT(hearing.late_error[i], std::numbers::pi / 6);
        // ... and stays near it, while without the sound it does neither.
        EXPECT_LT(hearing.late_distance[i], hearing.start_distance[i] / 2);
        for (const CallRun* without : {&deaf, &silent}) {
            EXPECT_GT(without->late_error[i], 3 * hearing.late_error[i]);
            EXPECT_GT(without->late_distance[i], 2 * hearing.late_distance[i]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// LEARN.SCN: the learner drives among red rocks. A bump (its whisker) frightens it and it
// backs away; its red eye is linked to the fear by a learning link that starts at weight 0.
// While it backs away the eye still sees the rock and both fire together, so the link grows
// until the sight of a rock alone makes the learner back off before it touches. With the
// learning rate set to 0 the link stays at 0 and the beast keeps bumping.

/// Every learning link of a beast.
std::vector<Stim*> learning_links(Beast& b) {
    std::vector<Stim*> out;
    for (int i = 0; i < b.ncount; ++i)
        for (int k = 0; k < b.brain[i].nstims; ++k)
            if (b.brain[i].s[k].learn_rate != -1.0f) out.push_back(&b.brain[i].s[k]);
    return out;
}

struct LearnRun {
    float first_weight = 0;
    float last_weight = 0;
    long early_bumps = 0;     // rocks run into head first in the first half of the run
    long late_bumps = 0;      // ... and in the second half
    long sight_retreats = 0;  // fear that began long after the last touch: at a rock's sight
};

LearnRun run_learn_scene(bool learning, long ticks) {
    auto sc = load("LEARN.SCN");
    const std::vector<Beast*> bs = beasts_of(*sc);
    EXPECT_EQ(bs.size(), 1u);
    if (bs.size() != 1u) return {};
    Beast& learner = *bs[0];
    const std::vector<Stim*> links = learning_links(learner);
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(learner.num_bumper, 4);
    EXPECT_EQ(learner.num_probes, 1);  // the fear group
    if (links.size() != 1u || learner.num_bumper != 4 || learner.num_probes != 1) return {};
    Stim& link = *links[0];
    const Neuron& fear = *learner.probes[0];
    if (!learning) {
        link.learn_rate = 0.0f;
        link.forget_factor = 1.0f;
    }
    LearnRun r;
    r.first_weight = link.w;
    bool was_bumping = false, was_afraid = false;
    long last_touch = -1000;
    bool alive = true;
    run(*sc, ticks, [&](long t) {
        alive = alive && sc->beasts == &learner;  // a dead beast leaves the scene at once
        if (!alive) return;
        // Whiskers 0 and 3 cover the front half; only they frighten the learner.
        const bool touch = learner.bumper[0]->fired || learner.bumper[3]->fired;
        if (touch) last_touch = t;
        bool at_rock = false;
        for (BoardO* o = sc->boardos; o; o = o->next) at_rock |= learner.edge_gap(o) < 0.1f;
        const bool bumping = touch && at_rock;
        if (bumping && !was_bumping) ++(t < ticks / 2 ? r.early_bumps : r.late_bumps);
        was_bumping = bumping;
        const bool afraid = fear.fired;
        if (afraid && !was_afraid && t - last_touch > 150) ++r.sight_retreats;
        was_afraid = afraid;
    });
    EXPECT_TRUE(alive);
    if (alive) r.last_weight = link.w;
    return r;
}

TEST(SocialSamples, LearnerLearnsToBackAwayFromRocks) {
    const long ticks = 8000;
    const LearnRun learns = run_learn_scene(true, ticks);
    const LearnRun fixed = run_learn_scene(false, ticks);
    std::printf(
        "learner: weight %.3f -> %.3f, rock bumps %ld then %ld, retreats at sight %ld; "
        "learning off: weight %.3f, rock bumps %ld then %ld, retreats at sight %ld\n",
        learns.first_weight, learns.last_weight, learns.early_bumps, learns.late_bumps,
        learns.sight_retreats, fixed.last_weight, fixed.early_bumps, fixed.late_bumps,
        fixed.sight_retreats);
    // The link starts at nothing and grows with experience past the point where one spike of
    // the eye alone makes the fear fire; without learning it stays at nothing.
    EXPECT_EQ(learns.first_weight, 0.0f);
    EXPECT_GT(learns.last_weight, 2.0f);
    EXPECT_EQ(fixed.last_weight, 0.0f);
    // Having learned, it backs away from rocks it has only seen ...
    EXPECT_GE(learns.sight_retreats, 2);
    EXPECT_EQ(fixed.sight_retreats, 0);
    // ... and, after bumping into rocks at first, it runs into them far less often than the
    // same beast that cannot learn.
    EXPECT_GT(learns.early_bumps, 2);
    EXPECT_GT(fixed.late_bumps, 2);
    EXPECT_LE(2 * learns.late_bumps, fixed.late_bumps);
}

// ---------------------------------------------------------------------------------------------
// ECOLOGY.SCN: every kind of sample beast on one board. Sharing it, the seeker still reaches
// the lamp, the listener keeps by the caller, and the predator's bites wound or kill what it
// meets (in this run the learner, whose own scene shows it learning).

bool in_scene(Scenario& sc, const Beast* b) {
    for (Beast* p = sc.beasts; p; p = static_cast<Beast*>(p->next))
        if (p == b) return true;
    return false;
}

TEST(SocialSamples, EcologyKeepsEveryKindAtWork) {
    auto sc = load("ECOLOGY.SCN");
    const std::vector<Beast*> bs = beasts_of(*sc);
    ASSERT_EQ(bs.size(), 10u);
    Beast* seeker = bs[0];
    Beast* caller = bs[1];
    Beast* listener = bs[2];
    Beast* predator = bs[3];
    ASSERT_GT(seeker->num_optical, 0);
    ASSERT_GT(caller->num_voice, 0);
    ASSERT_GT(listener->num_left_ears, 0);
    ASSERT_NE(predator->jaws, nullptr);
    const BoardO& lamp = *sc->boardos;  // the first object of the scene

    // The beasts the predator may bite: all but itself and the two food beasts, which starve
    // in the first ticks to scatter their food.
    struct Other {
        Beast* beast;
        float lowest_health;
        bool killed;
    };
    std::vector<Other> others;
    for (int i : {0, 1, 2, 4, 5, 6, 7}) others.push_back({bs[i], bs[i]->dammage, false});

    const float seeker_start = std::hypot(seeker->x - lamp.x, seeker->y - lamp.y);
    const float listener_start = std::hypot(listener->x - caller->x, listener->y - caller->y);
    run(*sc, 3000, [&](long) {
        for (Other& o : others) {
            if (o.killed) continue;
            o.killed = !in_scene(*sc, o.beast);  // the scene removes a dead beast at once
            if (!o.killed) o.lowest_health = std::min(o.lowest_health, o.beast->dammage);
        }
    });
    ASSERT_TRUE(in_scene(*sc, predator));
    for (Beast* b : {seeker, caller, listener}) ASSERT_TRUE(in_scene(*sc, b));
    const float seeker_end = std::hypot(seeker->x - lamp.x, seeker->y - lamp.y);
    const float listener_end = std::hypot(listener->x - caller->x, listener->y - caller->y);
    int hurt = 0;
    for (const Other& o : others) hurt += o.killed || o.lowest_health < 0.9f;
    std::printf(
        "ecology: seeker to lamp %.1f -> %.1f, listener to caller %.1f -> %.1f, "
        "beasts wounded or killed %d\n",
        seeker_start, seeker_end, listener_start, listener_end, hurt);
    EXPECT_LT(seeker_end, 5.0f);
    EXPECT_LT(seeker_end, seeker_start / 4);
    EXPECT_LT(listener_end, 6.0f);
    EXPECT_LT(listener_end, listener_start / 2);
    EXPECT_GE(hurt, 1);
}

}  // namespace
