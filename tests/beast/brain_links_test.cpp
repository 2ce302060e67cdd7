// A beast's fire and learn passes work from a copy of its links laid out for speed. Whatever
// happened to the brain (read, compiled, learned, reset, edited by hand), they give bit for
// bit what the plain walks over the stims give.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

using btest::add_group;
using btest::add_net;
using btest::xrun;
using vtest::same_bits;

/// A design with fixed and learning nets, self-links and several links onto one target.
void learning_design(Beast& b, float rate) {
    NGlyph* a = add_group(b, "a", 6);
    NGlyph* c = add_group(b, "c", 6);
    CRange learn_to = xrun(0, 5, 0.5f, 1.5f);
    learn_to.learn_rate = rate;
    learn_to.forget_rate = 2.0f;
    add_net(b, a, xrun(0, 5, 1.0f, 0.25f), c, learn_to);
    add_net(b, c, xrun(0, 5, -0.75f, 1.25f), a, xrun(5, 0));   // fixed, crossing over
    add_net(b, a, xrun(0, 5), a, xrun(0, 5, 0.125f, 0.125f));  // each onto itself
    CRange back = xrun(0, 2);
    back.learn_rate = rate / 2;
    back.forget_rate = 4.0f;
    add_net(b, c, xrun(3, 5), c, back);  // a second link onto targets c0 .. c2
}

int compile(Beast& b) {
    vtest::headless("");
    int r = -1;
    vtest::stderr_of([&] { r = b.compile_design(); });  // the report is not checked here
    return r;
}

/// Input for tick `t`: exact quarters, so some neurons fire every tick and others rest.
void drive(Beast& b, int t) {
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        b.brain[i].stimin = b.brain[i].stimin + float((i * 7 + t * 13) % 11 - 3) * 0.25f;
    }
}

/// One tick of the beast's own passes.
void tick_passes(Beast& b, int t) {
    b.fire();
    drive(b, t);
    b.cycle();
    b.learn();
}

/// The same tick by the plain walks over the stims.
void tick_plain(Beast& b, int t) {
    fire_neurons(b.brain.get(), b.ncount);
    drive(b, t);
    cycle_neurons(b.brain.get(), b.ncount);
    learn_neurons(b.brain.get(), b.ncount);
}

/// Every level, firing flag and weight agrees bit for bit.
void expect_same_brain(const Beast& fast, const Beast& plain, const std::string& where) {
    ASSERT_EQ(fast.ncount, plain.ncount) << where;
    for (std::int32_t i = 0; i < fast.ncount; ++i) {
        const Neuron& f = fast.brain[i];
        const Neuron& p = plain.brain[i];
        ASSERT_TRUE(same_bits(f.stimin, p.stimin)) << where << " neuron " << i;
        ASSERT_TRUE(same_bits(f.charge, p.charge)) << where << " neuron " << i;
        ASSERT_EQ(f.fired, p.fired) << where << " neuron " << i;
        ASSERT_EQ(f.nstims, p.nstims) << where << " neuron " << i;
        for (std::int32_t k = 0; k < f.nstims; ++k) {
            ASSERT_TRUE(same_bits(f.s[k].w, p.s[k].w)) << where << " neuron " << i << " link " << k;
        }
    }
}

/// Runs both `ticks` ticks, comparing after each; returns how many weights moved.
int run_both(Beast& fast, Beast& plain, int ticks, int from_tick, const std::string& where) {
    int moved = 0;
    for (int t = from_tick; t < from_tick + ticks; ++t) {
        std::vector<float> before;
        for (std::int32_t i = 0; i < plain.ncount; ++i) {
            for (const Stim& st : plain.brain[i]) before.push_back(st.w);
        }
        tick_passes(fast, t);
        tick_plain(plain, t);
        expect_same_brain(fast, plain, where + " tick " + std::to_string(t));
        if (testing::Test::HasFatalFailure()) return moved;
        std::size_t k = 0;
        for (std::int32_t i = 0; i < plain.ncount; ++i) {
            for (const Stim& st : plain.brain[i]) moved += same_bits(st.w, before[k++]) ? 0 : 1;
        }
    }
    return moved;
}

TEST(BrainLinks, CompiledBrainLearnsAsThePlainWalk) {
    Beast fast, plain;
    learning_design(fast, 0.0625f);
    learning_design(plain, 0.0625f);
    ASSERT_EQ(compile(fast), 0);
    ASSERT_EQ(compile(plain), 0);
    ASSERT_GT(fast.links().learning_links(), 0u);
    EXPECT_GT(run_both(fast, plain, 60, 0, "compiled"), 0);
}

TEST(BrainLinks, FollowReadingCompilingAndResetting) {
    const std::string dir = vtest::temp_dir();
    const std::string file = dir + "/LEARNT.BST";
    Beast fast, plain;
    learning_design(fast, 0.0625f);
    learning_design(plain, 0.0625f);
    ASSERT_EQ(compile(fast), 0);
    ASSERT_EQ(compile(plain), 0);
    run_both(fast, plain, 30, 0, "before writing");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(plain.write_file(file.c_str(), 1), 0);

    // Read over a brain that has run: the passes must not keep working from the old one.
    ASSERT_EQ(fast.read_file(file.c_str(), 0), 0);
    ASSERT_EQ(plain.read_file(file.c_str(), 0), 0);
    EXPECT_GT(run_both(fast, plain, 30, 30, "read"), 0);
    ASSERT_FALSE(HasFatalFailure());

    // Learned weights back to 0 by the scenario editor's reset.
    fast.reset_all_neurons();
    plain.reset_all_neurons();
    EXPECT_GT(run_both(fast, plain, 30, 60, "reset"), 0);
    ASSERT_FALSE(HasFatalFailure());

    // An edited design compiled into a brain of the same size (likely the same memory).
    for (Beast* b : {&fast, &plain}) {
        b->deallocate_design();
        learning_design(*b, 0.25f);
        ASSERT_EQ(compile(*b), 0);
    }
    EXPECT_GT(run_both(fast, plain, 30, 90, "recompiled"), 0);
}

TEST(BrainLinks, FollowHandEditsAnnouncedByLinksChanged) {
    Beast fast, plain;
    learning_design(fast, 0.0625f);
    learning_design(plain, 0.0625f);
    ASSERT_EQ(compile(fast), 0);
    ASSERT_EQ(compile(plain), 0);
    run_both(fast, plain, 10, 0, "before editing");
    ASSERT_FALSE(HasFatalFailure());

    for (Beast* b : {&fast, &plain}) {
        Neuron* brain = b->brain.get();
        brain[0].s[1].w = 2.5f;                 // a fixed weight changed
        brain[6].s[0].set_rates(0.125f, 8.0f);  // a fixed link made to learn
        brain[6].set_has_learn();
        brain[7].s[0].ptr = nullptr;            // a link that carries nothing
        brain[1].s[0].set_rates(0.125f, 8.0f);  // a learning link without target:
        brain[1].s[0].ptr = nullptr;            //   it only forgets
        brain[9].has_learn = 0;                 // learning links whose neuron does not learn
        b->links_changed();
    }
    EXPECT_GT(run_both(fast, plain, 40, 10, "edited"), 0);
}

/// A brain of `n` neurons laid out by hand: neurons 0-3 learn on every stim, 4-7 on one stim
/// in six (5 on one without target), the others not at all; six stims each, onto neurons all
/// over the brain.
void mixed_learning_brain(Beast& b, std::int32_t n = 12) {
    constexpr std::int32_t links = 6;
    b.brain = std::make_unique<Neuron[]>(n);
    b.ncount = n;
    for (std::int32_t i = 0; i < n; ++i) {
        Neuron& nr = b.brain[i];
        nr.allocate_stims(links);
        for (std::int32_t k = 0; k < links; ++k) {
            Stim& st = nr.s[k];
            st.ptr = &b.brain[(i * 5 + k * 7) % n];
            st.w = float((i + 3 * k) % 9 - 3) * 0.125f;
            const bool learns = i < 4 || (i < 8 && k == 2);
            if (learns) st.set_rates(0.0625f + 0.03125f * float(k % 2), 4.0f);
        }
        nr.set_has_learn();
    }
    b.brain[5].s[2].ptr = nullptr;  // learns without a target: it only forgets
}

TEST(BrainLinks, NeuronsThatLearnOnFewOrManyStimsLearnAsThePlainWalk) {
    Beast fast, plain;
    mixed_learning_brain(fast);
    mixed_learning_brain(plain);
    // Neurons 0-3 are walked over their stims, 4-7 through their learning runs.
    EXPECT_EQ(fast.links().dense_neurons(), 4u);
    EXPECT_EQ(fast.links().learning_links(), 4u * 6u + 4u);
    EXPECT_GT(run_both(fast, plain, 60, 0, "mixed"), 100);
}

TEST(BrainLinks, TargetIndexesOfEverySizeDeliverAsThePlainWalk) {
    // The passes keep target indexes in 16 bits up to 65,536 neurons and in 32 above.
    for (const std::int32_t n : {65536, 65537, 70000}) {
        Beast fast, plain;
        mixed_learning_brain(fast, n);
        mixed_learning_brain(plain, n);
        // Links onto the last neurons, which only the wider indexes reach above 65,536.
        for (std::int32_t i = 0; i < 6; ++i) {
            fast.brain[8 + i].s[0].ptr = &fast.brain[n - 1 - i];
            plain.brain[8 + i].s[0].ptr = &plain.brain[n - 1 - i];
        }
        fast.links_changed();
        EXPECT_GT(run_both(fast, plain, 12, 0, std::to_string(n) + " neurons"), 10);
    }
}

TEST(BrainLinks, CountLinksThatCarryAndLinksThatLearn) {
    Beast b;
    learning_design(b, 0.0625f);
    ASSERT_EQ(compile(b), 0);
    // 6 a->c learning, 6 c->a fixed, 6 a->a fixed, 3 c->c learning.
    EXPECT_EQ(b.links().delivery_links(), 21u);
    EXPECT_EQ(b.links().learning_links(), 9u);
    b.brain[0].s[0].ptr = nullptr;
    b.brain[3].s[0].learn_rate = Stim::no_learn;
    b.links_changed();
    EXPECT_EQ(b.links().delivery_links(), 20u);
    EXPECT_EQ(b.links().learning_links(), 8u);
    b.deallocate_neurons();
    EXPECT_EQ(b.links().delivery_links(), 0u);
}

}  // namespace
