// Beast construction, the three releases and the brain queries.
#include <gtest/gtest.h>

#include <cmath>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

using btest::add_group;
using btest::xrun;

/// A compiled beast with a body drawing, every organ bound and some state changed.
void make_full(Beast& b) {
    vtest::headless("");
    // The tag's two cells lie along x, so the connection made further down can address them as x 0
    // to 1.
    NGlyph* eye = add_group(b, "$Eye", 2);
    add_group(b, "$Whisker", 2);
    add_group(b, "$Nose 0.5");
    add_group(b, "$Smell 0.5");
    add_group(b, "$Ear Left 1");
    add_group(b, "$Ear Right 1");
    add_group(b, "$Voice 1");
    NGlyph* motor = add_group(b, "$Wheel Left");
    // These tags pass no repeat counts, so add_group gives each a single 1 by 1 by 1 group.
    for (const char* tag : {"$Wheel Right", "$Jaws", "$Taste", "$Jaws Tired", "$Pain", "$Hunger",
                            "$Wind Left", "$Wind Right"})
        add_group(b, tag);
    btest::add_net(b, eye, xrun(0, 1), motor, xrun(0, 0));
    // This points into the design list and owns nothing, which is why it outlives the neurons but
    // must be null once the design is gone.
    b.probe_nglyph = eye;
    // Starting at -1 keeps the check for 0 from passing unless compile_design really returned it.
    int compiled = -1;
    vtest::stderr_of([&] { compiled = b.compile_design(); });  // the report is not checked here
    // On failure ASSERT_EQ leaves only this helper, so the state below stays unset and the calling
    // test carries on.
    ASSERT_EQ(compiled, 0);
    b.glyph.add_point(0, 0, 15);
    b.glyph.add_point(1, 0, 15);
    // Both values differ from what a release puts back (0.1 for the length, 1.0 for fat), so the
    // tests can tell a reset field from one left alone.
    b.bumper_length = 0.3f;
    b.bumper_angle = 0.7f;
    b.jaw_fatigue = 0.25f;
    b.fat = 0.5f;
    b.x = 4;
}

// Holds what both releases have in common. Each array must be null together with its count, since
// a count left above zero would send a loop through a null pointer.
void expect_no_brain_or_bindings(const Beast& b) {
    EXPECT_EQ(b.brain, nullptr);
    EXPECT_EQ(b.ncount, 0);
    EXPECT_EQ(b.optical, nullptr);
    EXPECT_EQ(b.num_optical, 0);
    EXPECT_EQ(b.bumper, nullptr);
    EXPECT_EQ(b.num_bumper, 0);
    EXPECT_EQ(b.probes, nullptr);
    EXPECT_EQ(b.num_probes, 0);
    for (const Neuron* ref : {b.jaws, b.jaws_tired, b.taste, b.left_motor, b.right_motor, b.pain,
                              b.hunger, b.left_wind, b.right_wind})
        EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(b.nose, nullptr);
    EXPECT_EQ(b.nose_targets, nullptr);
    EXPECT_EQ(b.smell, nullptr);
    EXPECT_EQ(b.smell_targets, nullptr);
    EXPECT_EQ(b.left_ears, nullptr);
    EXPECT_EQ(b.left_ear_targets, nullptr);
    EXPECT_EQ(b.right_ears, nullptr);
    EXPECT_EQ(b.right_ear_targets, nullptr);
    EXPECT_EQ(b.voice, nullptr);
    EXPECT_EQ(b.voice_targets, nullptr);
    for (short n : {b.num_nose, b.num_smell, b.num_left_ears, b.num_right_ears, b.num_voice})
        EXPECT_EQ(n, 0);
    // make_full set 0.5, so 1.0 here shows that dropping the brain also refills fat.
    EXPECT_EQ(b.fat, 1.0f);
}

// Dropping the neurons leaves the design in place, so the beast ends up with something to compile
// and no brain.
TEST(BeastModel, DeallocateNeuronsDropsBrainAndBindingsOnly) {
    Beast b;
    make_full(b);
    // Confirms that organs were bound beforehand; otherwise the null checks after the release
    // would prove nothing.
    ASSERT_EQ(b.num_nose, 1);
    ASSERT_NE(b.hunger, nullptr);
    b.deallocate_neurons();
    expect_no_brain_or_bindings(b);
    EXPECT_EQ(b.has_design(), 1);
    EXPECT_EQ(b.needs_compile(), 1);
    EXPECT_NE(b.probe_nglyph, nullptr);
    EXPECT_EQ(b.bumper_length, 0.3f);
    EXPECT_EQ(b.bumper_angle, 0.7f);
    EXPECT_EQ(b.jaw_fatigue, 0.25f);
    EXPECT_EQ(b.glyph.num_points, 2);
    EXPECT_EQ(b.x, 4.0f);
}

// The deep flag decides only the fate of the body drawing: its two points stay with 0 and go with
// 1. Brain, bindings and design go either way.
TEST(BeastModel, DeallocateEmptiesDesignAndBodyOnlyWhenDeep) {
    for (int deep : {0, 1}) {
        Beast b;
        make_full(b);
        b.deallocate(deep);
        expect_no_brain_or_bindings(b);
        EXPECT_EQ(b.n_design, nullptr);
        EXPECT_EQ(b.c_design, nullptr);
        EXPECT_EQ(b.probe_nglyph, nullptr);
        EXPECT_EQ(b.has_design(), 0);
        // Unlike deallocate_neurons, which keeps the 0.3 from make_full, this release sets the
        // length back to 0.1, while the angle keeps its 0.7.
        EXPECT_EQ(b.bumper_length, 0.1f);
        EXPECT_EQ(b.bumper_angle, 0.7f);
        EXPECT_EQ(b.jaw_fatigue, 0.25f);
        EXPECT_EQ(b.glyph.num_points, deep ? 0 : 2) << deep;
        EXPECT_EQ(b.x, 4.0f);
    }
}

// Walks needs_compile through its cases: a design without a brain gives 1, a design with a brain
// gives 0, and a brain without a design gives 0.
TEST(BeastModel, DesignQueriesFollowBothListsAndTheBrain) {
    Beast b;
    EXPECT_EQ(b.has_design(), 0);
    b.c_design = new CGlyph;  // a connection alone is a design
    EXPECT_EQ(b.has_design(), 1);
    EXPECT_EQ(b.needs_compile(), 1);
    b.deallocate_design();
    NGlyph* g = add_group(b, "plain", 3);
    EXPECT_EQ(b.find_nglyph(g->serial), g);
    // The design holds one group, so a serial 1000 higher matches nothing and the lookup must give
    // null.
    EXPECT_EQ(b.find_nglyph(g->serial + 1000), nullptr);
    EXPECT_EQ(b.needs_compile(), 1);
    vtest::headless("");
    ASSERT_EQ(b.compile_design(), 0);
    EXPECT_EQ(b.has_design(), 1);
    EXPECT_EQ(b.needs_compile(), 0);
    b.deallocate_design();
    EXPECT_EQ(b.needs_compile(), 0);  // a brain without a design needs nothing
}

TEST(BeastModel, NindexFindsPositionsAndReportsStrangers) {
    Beast b;
    // The count is set by hand along with the array and must equal its size, because it tells the
    // beast how many neurons there are.
    b.ncount = 4;
    b.brain = std::make_unique<Neuron[]>(4);
    Neuron stranger;
    struct Case {
        const Neuron* np;
        // Failed lookups also return 0, the index of the first neuron, so only the message tells
        // the two apart.
        int index;
        const char* message;
    } cases[] = {
        {&b.brain[0], 0, ""},
        {&b.brain[3], 3, ""},
        {nullptr, 0, "\aBeast::nindex: Passed NULL neuron pointer\n"},
        {&stranger, 0, "\aBeast::nindex: Didn't find neuron?\n"},
        {&b.brain[0] + 4, 0, "\aBeast::nindex: Didn't find neuron?\n"},  // one past the end
    };
    for (const Case& c : cases) {
        // The inner check tests the index while stderr is being captured; the outer one then
        // compares the captured text, which must be empty for a neuron that was found.
        EXPECT_EQ(vtest::stderr_of([&] { EXPECT_EQ(b.nindex(c.np), c.index); }), c.message);
    }
    // With no brain set up, a lookup must still end in the ordinary message and index 0.
    Beast empty;
    EXPECT_EQ(vtest::stderr_of([&] { EXPECT_EQ(empty.nindex(&stranger), 0); }),
              "\aBeast::nindex: Didn't find neuron?\n");
}

TEST(BeastModel, ResetAllNeuronsRestoresLevelsAndClearsLearnedWeights) {
    Beast b;
    b.ncount = 2;
    b.brain = std::make_unique<Neuron[]>(2);
    for (int i = 0; i < 2; ++i) {
        Neuron& n = b.brain[i];
        n.stimin = 5;
        // Gives 0 for the first neuron and 0.5 for the second, so a reset that merely zeroed
        // stimin would fail on the second.
        n.stimin_seek = 0.5f * float(i);
        n.charge = 2;
        n.fired = 1;
        n.allocate_stims(2);
        n.s[0].w = 3;  // fixed
        n.s[1].w = 3;
        // Both links start at weight 3 and differ only in these rates, which mark the second as
        // learned: it drops to 0 while the first keeps 3.
        n.s[1].set_rates(0.1f, 1.0f);
    }
    b.reset_all_neurons();
    for (int i = 0; i < 2; ++i) {
        const Neuron& n = b.brain[i];
        EXPECT_EQ(n.stimin, 0.5f * float(i));
        EXPECT_EQ(n.charge, 0.0f);
        // The reset leaves fired as it was, although charge beside it is cleared.
        EXPECT_EQ(n.fired, 1);
        EXPECT_EQ(n.s[0].w, 3.0f);
        EXPECT_EQ(n.s[1].w, 0.0f);
    }
}

}  // namespace
