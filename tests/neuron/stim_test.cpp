// Neurons and their links: charge sequences, exact float narrowing, spikes, learning.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "neuron/stim.h"

namespace {

// ---------------------------------------------------------------- cycle

/// Starting state of one neuron and what `cycle` must make of it, cycle after cycle.
struct CycleCase {
    std::string name;
    float stimin, seek, leak, charge, sustain;
    std::int16_t is_out;
    bool feed_every_cycle;  ///< set `stimin` to `feed` before every cycle (a steady sensor)
    float feed;
    std::vector<float> charges;  ///< charge after each cycle
    std::vector<int> fired;      ///< spike decided in each cycle
    std::vector<float> stimins;  ///< input after each cycle (empty: not checked)
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CycleCase& c, std::ostream* os) {
    *os << c.name;
}

class CycleTest : public ::testing::TestWithParam<CycleCase> {};

TEST_P(CycleTest, ChargeSequence) {
    const CycleCase& c = GetParam();
    Neuron n;
    n.stimin = c.stimin;
    n.stimin_seek = c.seek;
    n.stimin_leak = c.leak;
    n.charge = c.charge;
    n.charge_sustain = c.sustain;
    n.is_out = c.is_out;
    for (std::size_t i = 0; i < c.charges.size(); ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i + 1));
        if (c.feed_every_cycle) n.stimin = c.feed;
        n.fired = 0;  // as the fire pass leaves it
        const float received = n.stimin;
        n.cycle();
        EXPECT_EQ(n.input, received) << "input holds what the cycle integrated";
        EXPECT_FLOAT_EQ(n.charge, c.charges[i]);
        EXPECT_EQ(n.fired, c.fired[i]);
        if (!c.stimins.empty()) {
            EXPECT_FLOAT_EQ(n.stimin, c.stimins[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CycleTest,
    ::testing::Values(
        // 0.99 * 0 + 1 reaches the threshold exactly: fires, keeps 0; the input lasts one cycle.
        CycleCase{"one_input_fires_once",
                  1,
                  0,
                  1,
                  0,
                  0.99f,
                  0,
                  false,
                  0,
                  {0.0f, 0.0f},
                  {1, 0},
                  {0.0f, 0.0f}},
        // The threshold is subtracted, so a strong charge fires on consecutive cycles.
        CycleCase{"strong_charge_fires_twice",
                  0,
                  0,
                  1,
                  2.5f,
                  0.99f,
                  0,
                  false,
                  0,
                  {1.475f, 0.46025f, 0.4556475f},
                  {1, 1, 0},
                  {}},
        // An output neuron never fires; above 3 it is halved within the same cycle.
        CycleCase{"output_neuron_under_steady_input",
                  0,
                  0,
                  1,
                  0,
                  0.99f,
                  1,
                  true,
                  1.0f,
                  {1.0f, 1.99f, 2.9701f, 1.9701995f, 2.9504976f, 1.9604963f},
                  {0, 0, 0, 0, 0, 0},
                  {}},
        CycleCase{"far_below_band_halved_once",
                  0,
                  0,
                  1,
                  -4.0f,
                  0.99f,
                  0,
                  false,
                  0,
                  {-1.98f, -1.9602f},
                  {0, 0},
                  {}},
        CycleCase{"far_above_band_comes_back_over_cycles",
                  0,
                  0,
                  1,
                  40.0f,
                  1.0f,
                  1,
                  false,
                  0,
                  {20.0f, 10.0f, 5.0f, 2.5f, 2.5f},
                  {0, 0, 0, 0, 0},
                  {}},
        // The band edges themselves are kept.
        CycleCase{"upper_edge_kept", 0, 0, 1, 3.0f, 1.0f, 1, false, 0, {3.0f, 3.0f}, {0, 0}, {}},
        CycleCase{"lower_edge_kept", 0, 0, 1, -3.0f, 1.0f, 0, false, 0, {-3.0f, -3.0f}, {0, 0}, {}},
        // A spike that leaves more than 3 is halved in the same cycle: 4.5 - 1 = 3.5 -> 1.75.
        CycleCase{
            "spike_then_halved", 0, 0, 1, 4.5f, 1.0f, 0, false, 0, {1.75f, 0.75f}, {1, 1}, {}},
        // The input relaxes toward its resting level by the leak fraction each cycle.
        CycleCase{"input_relaxes_toward_seek",
                  1,
                  0.2f,
                  0.5f,
                  0,
                  0.5f,
                  0,
                  false,
                  0,
                  {0.0f, 0.6f, 0.7f, 0.65f},
                  {1, 0, 0, 0},
                  {0.6f, 0.4f, 0.3f, 0.25f}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(NeuronCycle, DoesNotClearFired) {
    Neuron n;
    n.fired = 1;
    n.cycle();  // no charge, no input: no new spike, but the old mark stays for `fire`
    EXPECT_EQ(n.fired, 1);
    EXPECT_EQ(n.charge, 0.0f);
}

TEST(NeuronCycle, NarrowsEveryAssignmentToFloat) {
    // Inputs where both shortcuts give other bits: keeping `sustain * charge` unrounded into
    // the addition, or rounding the input relaxation after each of its operations. Expected
    // bits come from an independent step-by-step evaluation with float narrowing.
    Neuron n;
    n.stimin = 0x1.1c7eaap-1f;
    n.stimin_seek = -0x1.05547p-2f;
    n.stimin_leak = 0x1.1871f6p-1f;
    n.charge = -0x1.4fc73p+1f;
    n.charge_sustain = 0x1.0f4206p-1f;
    const float charges[] = {-0x1.ab1642p-1f, -0x1.525ae8p-2f, -0x1.0ec2d8p-2f, -0x1.47f912p-2f};
    const float stimins[] = {0x1.c8bf34p-4f, -0x1.6e0066p-4f, -0x1.710c0cp-3f, -0x1.c53p-3f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i + 1));
        n.cycle();
        EXPECT_EQ(n.charge, charges[i]);
        EXPECT_EQ(n.stimin, stimins[i]);
        EXPECT_EQ(n.fired, 0);
    }
}

// ---------------------------------------------------------------- fire

/// A small brain: neuron 0 sends to 1, 2, again to 1, and to nowhere.
class FireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brain_[0].allocate_stims(4);
        Stim* s = brain_[0].s.get();
        s[0].ptr = &brain_[1];
        s[0].w = 0.5f;
        s[1].ptr = &brain_[2];
        s[1].w = -0.25f;
        s[2].ptr = &brain_[1];
        s[2].w = 0.125f;
        s[3].ptr = nullptr;  // a link to nowhere carries nothing
        s[3].w = 100.0f;
        brain_[1].stimin = 1.0f;
        brain_[2].stimin = 2.0f;
    }
    Neuron brain_[3];
};

TEST_F(FireTest, FiredNeuronDeliversEveryWeightAndClearsMark) {
    brain_[0].fired = 1;
    brain_[0].fire();
    EXPECT_EQ(brain_[0].fired, 0);
    EXPECT_EQ(brain_[1].stimin, 1.625f);
    EXPECT_EQ(brain_[2].stimin, 1.75f);
    EXPECT_EQ(brain_[0].stimin, 0.0f);
    // Firing delivers; it neither spends the source's charge nor changes weights.
    EXPECT_EQ(brain_[0].charge, 0.0f);
    EXPECT_EQ(brain_[0].s[0].w, 0.5f);
}

TEST_F(FireTest, SilentNeuronChangesNothing) {
    brain_[0].fire();
    EXPECT_EQ(brain_[0].fired, 0);
    EXPECT_EQ(brain_[1].stimin, 1.0f);
    EXPECT_EQ(brain_[2].stimin, 2.0f);
}

TEST_F(FireTest, FiresOncePerSpike) {
    brain_[0].fired = 1;
    brain_[0].fire();
    brain_[0].fire();  // the mark is gone: the second call delivers nothing
    EXPECT_EQ(brain_[1].stimin, 1.625f);
}

// ---------------------------------------------------------------- learn / forget

/// One link from a source to a target, the firing of both, and the weight after `learn`.
struct LearnCase {
    std::string name;
    std::int16_t source_fired;
    std::int16_t target_fired;
    std::int16_t has_learn;
    float learn_rate;
    float forget_factor;
    float w;
    float expected_w;
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const LearnCase& c, std::ostream* os) {
    *os << c.name;
}

class LearnTest : public ::testing::TestWithParam<LearnCase> {};

TEST_P(LearnTest, WeightAfterLearn) {
    const LearnCase& c = GetParam();
    Neuron brain[2];
    brain[0].allocate_stims(1);
    Stim& st = brain[0].s[0];
    st.ptr = &brain[1];
    st.learn_rate = c.learn_rate;
    st.forget_factor = c.forget_factor;
    st.w = c.w;
    brain[0].has_learn = c.has_learn;
    brain[0].fired = c.source_fired;
    brain[1].fired = c.target_fired;
    brain[0].learn();
    EXPECT_FLOAT_EQ(st.w, c.expected_w);
    // Learning reads the firing; it leaves it for the next fire pass.
    EXPECT_EQ(brain[0].fired, c.source_fired);
    EXPECT_EQ(brain[1].fired, c.target_fired);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LearnTest,
    ::testing::Values(LearnCase{"together_strengthens", 1, 1, 1, 0.25f, 0.5f, 1.0f, 1.25f},
                      LearnCase{"source_alone_weakens", 1, 0, 1, 0.25f, 0.5f, 1.0f, 0.75f},
                      LearnCase{"weakening_goes_negative", 1, 0, 1, 0.25f, 0.5f, 0.1f, -0.15f},
                      LearnCase{"no_upper_bound", 1, 1, 1, 2.0f, 0.5f, 1e6f, 1e6f + 2.0f},
                      LearnCase{"silent_source_forgets", 0, 0, 1, 0.25f, 0.5f, 2.0f, 1.0f},
                      LearnCase{"silent_source_forgets_even_if_target_fired", 0, 1, 1, 0.25f, 0.5f,
                                2.0f, 1.0f},
                      LearnCase{"fixed_link_ignores_coincidence", 1, 1, 1, -1.0f, 0.5f, 1.0f, 1.0f},
                      LearnCase{"fixed_link_ignores_lone_spike", 1, 0, 1, -1.0f, 0.5f, 1.0f, 1.0f},
                      LearnCase{"fixed_link_does_not_forget", 0, 0, 1, -1.0f, 0.5f, 1.0f, 1.0f},
                      LearnCase{"zero_rate_neither_moves", 1, 0, 1, 0.0f, 1.0f, 0.75f, 0.75f},
                      LearnCase{"zero_rate_does_not_decay", 0, 0, 1, 0.0f, 1.0f, 0.75f, 0.75f},
                      LearnCase{"flag_off_skips_learning", 1, 1, 0, 0.25f, 0.5f, 1.0f, 1.0f},
                      LearnCase{"flag_off_skips_forgetting", 0, 0, 0, 0.25f, 0.5f, 1.0f, 1.0f}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(StimLearn, MixedLinksOfOneNeuron) {
    Neuron brain[3];
    brain[1].fired = 1;
    brain[0].allocate_stims(3);
    Stim* s = brain[0].s.get();
    s[0].ptr = &brain[1];
    s[0].set_rates(0.5f, 1.0f);
    s[1].ptr = &brain[2];  // fixed
    s[2].ptr = &brain[2];
    s[2].set_rates(0.5f, 1.0f);
    brain[0].set_has_learn();
    brain[0].fired = 1;
    brain[0].learn();
    EXPECT_EQ(s[0].w, 1.5f);  // target fired with the source
    EXPECT_EQ(s[1].w, 1.0f);  // fixed
    EXPECT_EQ(s[2].w, 0.5f);  // target silent
    brain[0].fired = 0;
    brain[0].learn();  // forget_factor = 1 - 0.5 / 1
    EXPECT_EQ(s[0].w, 0.75f);
    EXPECT_EQ(s[1].w, 1.0f);
    EXPECT_EQ(s[2].w, 0.25f);
}

TEST(StimRates, ForgetFactorFromRates) {
    Stim st;
    st.set_rates(0.01f, 10000.0f);
    EXPECT_EQ(st.learn_rate, 0.01f);
    EXPECT_EQ(st.forget_rate, 10000.0f);
    EXPECT_EQ(st.forget_factor, 0.999999f);
    EXPECT_TRUE(st.learns());
    st.set_rates(0.0f, 10000.0f);  // learns, but neither moves nor decays
    EXPECT_TRUE(st.learns());
    EXPECT_EQ(st.forget_factor, 1.0f);
}

// ---------------------------------------------------------------- reset, flags, lifetime

TEST(NeuronReset, RestartsLevelsAndLearnedWeights) {
    Neuron brain[2];
    Neuron& n = brain[0];
    n.stimin = 2.0f;
    n.stimin_seek = 0.3f;
    n.charge = 1.7f;
    n.fired = 1;
    n.allocate_stims(3);
    n.s[0].ptr = &brain[1];
    n.s[0].w = 0.8f;  // fixed
    n.s[1].ptr = &brain[1];
    n.s[1].set_rates(0.1f, 100.0f);
    n.s[1].w = -0.4f;
    n.s[2].ptr = &brain[1];
    n.s[2].set_rates(0.0f, 100.0f);  // a zero rate still learns, so it is reset as well
    n.s[2].w = 0.6f;
    n.reset_levels();
    EXPECT_EQ(n.stimin, 0.3f);
    EXPECT_EQ(n.charge, 0.0f);
    EXPECT_EQ(n.fired, 1);
    EXPECT_EQ(n.s[0].w, 0.8f);
    EXPECT_EQ(n.s[1].w, 0.0f);
    EXPECT_EQ(n.s[2].w, 0.0f);
}

struct HasLearnCase {
    std::string name;
    std::vector<float> learn_rates;
    std::int16_t stale_flag;  ///< `has_learn` before the recount
    std::int16_t expected;
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const HasLearnCase& c, std::ostream* os) {
    *os << c.name;
}

class HasLearnTest : public ::testing::TestWithParam<HasLearnCase> {};

TEST_P(HasLearnTest, RecountsFromStims) {
    const HasLearnCase& c = GetParam();
    Neuron n;
    n.allocate_stims(static_cast<std::int32_t>(c.learn_rates.size()));
    for (std::size_t i = 0; i < c.learn_rates.size(); ++i) n.s[i].learn_rate = c.learn_rates[i];
    n.has_learn = c.stale_flag;
    n.set_has_learn();
    EXPECT_EQ(n.has_learn, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, HasLearnTest,
                         ::testing::Values(HasLearnCase{"no_stims", {}, 1, 0},
                                           HasLearnCase{"all_fixed", {-1, -1, -1}, 1, 0},
                                           HasLearnCase{"last_learns", {-1, -1, 0.2f}, 0, 1},
                                           HasLearnCase{"zero_rate_learns", {0.0f}, 0, 1},
                                           HasLearnCase{"near_marker_learns", {-0.999f}, 0, 1}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(NeuronLifetime, DeallocateEmptiesEverything) {
    Neuron n;
    n.stimin = 1;
    n.stimin_seek = 2;
    n.stimin_leak = 0.5f;
    n.charge = 3;
    n.charge_sustain = 0.5f;
    n.fired = 1;
    n.is_out = 1;
    n.allocate_stims(5);
    n.compile_index = 4;
    n.has_learn = 1;
    n.deallocate(0);
    const Neuron fresh;
    EXPECT_EQ(n.s, nullptr);
    EXPECT_EQ(n.nstims, 0);
    EXPECT_EQ(n.stimin, fresh.stimin);
    EXPECT_EQ(n.stimin_seek, fresh.stimin_seek);
    EXPECT_EQ(n.stimin_leak, fresh.stimin_leak);
    EXPECT_EQ(n.charge, fresh.charge);
    EXPECT_EQ(n.charge_sustain, fresh.charge_sustain);
    EXPECT_EQ(n.fired, 0);
    EXPECT_EQ(n.is_out, 0);
    EXPECT_EQ(n.compile_index, 0);
    EXPECT_EQ(n.has_learn, 0);
    n.deallocate(0);  // emptying twice is harmless
    EXPECT_EQ(n.nstims, 0);
}

TEST(NeuronLifetime, AllocateReplacesStims) {
    Neuron n;
    n.allocate_stims(3);
    n.s[2].set_rates(0.1f, 10.0f);
    n.set_has_learn();
    ASSERT_EQ(n.has_learn, 1);
    n.allocate_stims(2);  // fresh fixed stims: nothing learns any more
    EXPECT_EQ(n.nstims, 2);
    EXPECT_EQ(n.has_learn, 0);
    EXPECT_FALSE(n.s[1].learns());
    n.allocate_stims(-4);
    EXPECT_EQ(n.nstims, 0);
    EXPECT_EQ(n.s, nullptr);
    n.fired = 1;
    n.fire();  // no stims: nothing to deliver, mark cleared
    EXPECT_EQ(n.fired, 0);
}

TEST(NeuronLifetime, MoveTakesStimsAndEmptiesSource) {
    Neuron target;
    Neuron a;
    a.charge = 0.5f;
    a.allocate_stims(2);
    a.s[1].ptr = &target;
    a.s[1].w = 0.25f;
    const Stim* block = a.s.get();
    Neuron b(std::move(a));
    EXPECT_EQ(b.s.get(), block);
    EXPECT_EQ(b.nstims, 2);
    EXPECT_EQ(b.charge, 0.5f);
    EXPECT_EQ(a.s, nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ(a.nstims, 0);
    Neuron c;
    c.allocate_stims(7);
    c = std::move(b);
    EXPECT_EQ(c.nstims, 2);
    EXPECT_EQ(b.nstims, 0);  // NOLINT(bugprone-use-after-move)
    c.fired = 1;
    c.fire();
    EXPECT_EQ(target.stimin, 0.25f);
}

// ---------------------------------------------------------------- the passes over a brain

/// Runs one step of a brain in the fixed order; the body's part (act) is `sense`.
template <typename Sense>
void step(std::vector<Neuron>& brain, Sense sense) {
    const auto count = static_cast<std::int32_t>(brain.size());
    fire_neurons(brain.data(), count);
    sense(brain);
    cycle_neurons(brain.data(), count);
    learn_neurons(brain.data(), count);
}

TEST(BrainPasses, SpikeReachesTargetOneStepLater) {
    // A chain 0 -> 1 -> 2 with unit weights: each link adds one step of delay.
    std::vector<Neuron> brain(3);
    for (int i = 0; i < 2; ++i) {
        brain[i].allocate_stims(1);
        brain[i].s[0].ptr = &brain[i + 1];
    }
    std::vector<std::vector<std::int16_t>> fired;
    for (int t = 0; t < 4; ++t) {
        step(brain, [t](std::vector<Neuron>& b) {
            if (t == 0) b[0].stimin = 1.0f;
        });
        fired.push_back({brain[0].fired, brain[1].fired, brain[2].fired});
    }
    const std::vector<std::vector<std::int16_t>> expected = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_EQ(fired, expected);
}

TEST(BrainPasses, LearningSeesTheFiringOfTheSameStep) {
    // 0 -> 1 learns (rate 0.25, forget factor 0.5) and starts at weight 0, so it never
    // drives 1 on its own; the sensed input decides who fires in each step.
    std::vector<Neuron> brain(2);
    brain[0].allocate_stims(1);
    Stim& link = brain[0].s[0];
    link.ptr = &brain[1];
    link.set_rates(0.25f, 0.5f);
    link.w = 0.0f;
    brain[0].set_has_learn();
    struct Step {
        bool feed0, feed1;
        float w;
    };
    const Step steps[] = {
        {true, true, 0.25f},     // both fire: strengthen
        {false, false, 0.125f},  // source silent: forget
        {true, false, -0.125f},  // source alone: weaken
        {false, false, -0.0625f},
    };
    for (const Step& s : steps) {
        step(brain, [&s](std::vector<Neuron>& b) {
            if (s.feed0) b[0].stimin = 1.0f;
            if (s.feed1) b[1].stimin = 1.0f;
        });
        EXPECT_EQ(link.w, s.w);
    }
    // Neuron 1 received the weights delivered after the two spikes of neuron 0:
    // 0.25 in step 2 and -0.125 in step 4, so 0.25 * 0.99 * 0.99 - 0.125.
    EXPECT_FLOAT_EQ(brain[1].charge, 0.120025f);
}

/// The rules written out plainly over indices, as a yardstick for the inline passes:
/// every assignment rounds to float, compound expressions are evaluated in double.
struct PlainLink {
    int target;
    float w, learn_rate, forget_factor;
};
struct PlainNeuron {
    float stimin, seek, leak, charge, sustain;
    int fired, is_out;
    std::vector<PlainLink> links;
};

void plain_step(std::vector<PlainNeuron>& b, const std::vector<float>& sensed) {
    for (PlainNeuron& n : b) {
        if (n.fired == 0) continue;
        n.fired = 0;
        for (const PlainLink& l : n.links) {
            b[l.target].stimin = static_cast<float>(double(b[l.target].stimin) + double(l.w));
        }
    }
    for (std::size_t i = 0; i < b.size(); ++i) b[i].stimin += sensed[i];
    for (PlainNeuron& n : b) {
        n.charge = static_cast<float>(double(n.sustain) * double(n.charge));
        n.charge = static_cast<float>(double(n.charge) + double(n.stimin));
        n.stimin = static_cast<float>(double(n.stimin) +
                                      (double(n.seek) - double(n.stimin)) * double(n.leak));
        if (n.charge >= 1.0f && n.is_out == 0) {
            n.charge = static_cast<float>(double(n.charge) - 1.0);
            n.fired = 1;
        }
        if (n.charge > 3.0f || n.charge < -3.0f) {
            n.charge = static_cast<float>(double(n.charge) / 2.0);
        }
    }
    for (PlainNeuron& n : b) {
        for (PlainLink& l : n.links) {
            if (l.learn_rate == -1.0f) continue;
            if (n.fired == 1 && b[l.target].fired == 1) {
                l.w = static_cast<float>(double(l.w) + double(l.learn_rate));
            } else if (n.fired == 1) {
                l.w = static_cast<float>(double(l.w) - double(l.learn_rate));
            } else {
                l.w = static_cast<float>(double(l.forget_factor) * double(l.w));
            }
        }
    }
}

TEST(BrainPasses, MatchThePlainRulesBitForBit) {
    // A random 60-neuron brain with fixed and learning links, output neurons and a noisy
    // sensed input, stepped 300 times both ways; every float must agree exactly.
    constexpr int size = 60;
    std::mt19937 gen(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, size - 1);
    std::vector<Neuron> brain(size);
    std::vector<PlainNeuron> plain(size);
    for (int i = 0; i < size; ++i) {
        Neuron& n = brain[i];
        n.stimin_seek = unit(gen) * 0.2f - 0.05f;
        n.stimin_leak = 0.2f + unit(gen) * 0.8f;
        n.charge_sustain = 0.8f + unit(gen) * 0.2f;
        n.is_out = static_cast<std::int16_t>(i % 10 == 9);
        n.allocate_stims(1 + i % 7);
        for (Stim& st : n) {
            st.ptr = &brain[pick(gen)];
            st.w = unit(gen) * 0.9f - 0.3f;
            if (unit(gen) < 0.6f) st.set_rates(unit(gen) * 0.05f, 0.5f + unit(gen) * 10.0f);
        }
        n.set_has_learn();
        PlainNeuron& p = plain[i];
        p = {0.0f, n.stimin_seek, n.stimin_leak, 0.0f, n.charge_sustain, 0, n.is_out, {}};
        for (const Stim& st : n) {
            p.links.push_back(
                {static_cast<int>(st.ptr - brain.data()), st.w, st.learn_rate, st.forget_factor});
        }
    }
    int spikes = 0;
    for (int t = 0; t < 300; ++t) {
        std::vector<float> sensed(size);
        for (float& v : sensed) v = unit(gen) < 0.3f ? unit(gen) * 1.2f : 0.0f;
        step(brain, [&sensed](std::vector<Neuron>& b) {
            for (std::size_t i = 0; i < b.size(); ++i) b[i].stimin += sensed[i];
        });
        plain_step(plain, sensed);
        for (int i = 0; i < size; ++i) {
            SCOPED_TRACE("step " + std::to_string(t) + " neuron " + std::to_string(i));
            spikes += brain[i].fired;
            ASSERT_EQ(brain[i].stimin, plain[i].stimin);
            ASSERT_EQ(brain[i].charge, plain[i].charge);
            ASSERT_EQ(brain[i].fired, plain[i].fired);
            for (int k = 0; k < brain[i].nstims; ++k)
                ASSERT_EQ(brain[i].s[k].w, plain[i].links[k].w);
        }
    }
    // The comparison means something only if the brain was busy.
    EXPECT_GT(spikes, 300);
}

}  // namespace
