// The design compiler: layout, links, organ bindings, messages with their pauses, progress box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "platform/graphics.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

using btest::add_group;
using btest::add_net;
using btest::index_of;
using btest::xrun;

/// Result, error output and virtual seconds spent by one compile.
struct Compiled {
    int result;
    std::string err;
    // Taken from the virtual clock, so a 3 second pause in the compiler shows up as exactly 3.0
    // and the tests can compare it for equality.
    double seconds;
};

// Runs the compiler on a headless screen with its error output captured. The clock is read just
// before and just after the call, so the difference in milliseconds, divided by 1000, is the time
// spent in the compile alone. The result starts at -1, which no test expects, so a call that never
// stored its result would be noticed.
Compiled compile(Beast& b) {
    auto& clock = vtest::headless("");
    const auto start = clock.virtual_ms();
    int r = -1;
    std::string err = vtest::stderr_of([&] { r = b.compile_design(); });
    return {r, std::move(err), double(clock.virtual_ms() - start) / 1000.0};
}

/// One link as (source index, target index, weight).
struct Link {
    long from, to;
    float w;
    // Weights are compared exactly, with no tolerance. That works because the weights expected in
    // these tests, such as 0.75, 1.5 and 3, are exact in binary; a case with a weight like 0.1
    // would need more care.
    bool operator==(const Link&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print the links when two lists
// differ.
std::ostream& operator<<(std::ostream& os, const Link& l) {
    return os << "{" << l.from << "->" << l.to << " w " << l.w << "}";
}

/// Every link of the brain, source by source in index order.
std::vector<Link> links(const Beast& b) {
    // Links are stored with their source neuron, so this list is sorted by source and, within one
    // source, keeps the order in which the compiler added them. It does not show the order in
    // which links of different sources were made.
    std::vector<Link> out;
    for (int i = 0; i < b.ncount; ++i) {
        for (const Stim& s : b.brain[i]) out.push_back({i, index_of(b, s.ptr), s.w});
    }
    return out;
}

// Group a has 2 * 3 * 1 = 6 neurons and c has 2 * 2 * 2 = 8, so a takes indices 0-5 and c takes
// 6-13. Within a group the index is the group's start + x + xreps * (y + yreps * z): (1, 2, 0) in
// a gives 0 + 1 + 2 * 2 = 5.
TEST(BeastCompile, GroupsAreLaidOutInListOrderWithXFastest) {
    Beast b;
    NGlyph* a = add_group(b, "a", 2, 3, 1);
    NGlyph* c = add_group(b, "c", 2, 2, 2);
    // The three values differ from each other and from the defaults that group c shows below (0, 1
    // and 0.99), so swapped or uncopied fields would fail the loop.
    a->stimin_seek = 0.25f;
    a->stimin_leak = 0.5f;
    a->charge_sustain = 0.75f;
    const Compiled r = compile(b);
    ASSERT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.seconds, 0.0);
    EXPECT_EQ(b.ncount, 14);
    EXPECT_EQ(a->compile_index, 0);
    EXPECT_EQ(c->compile_index, 6);
    EXPECT_EQ(b.brain_index(a->serial, 1, 2, 0), 5);
    EXPECT_EQ(b.brain_index(c->serial, 0, 0, 0), 6);
    EXPECT_EQ(b.brain_index(c->serial, 1, 1, 1), 13);
    EXPECT_EQ(b.brain_index(c->serial, 1, 0, 1), 6 + 1 + 4);
    for (int i = 0; i < 14; ++i) {
        const Neuron& n = b.brain[i];
        EXPECT_EQ(n.stimin_seek, i < 6 ? 0.25f : 0.0f) << i;
        EXPECT_EQ(n.stimin_leak, i < 6 ? 0.5f : 1.0f) << i;
        EXPECT_EQ(n.charge_sustain, i < 6 ? 0.75f : 0.99f) << i;
        EXPECT_EQ(n.nstims, 0);
        EXPECT_EQ(n.is_out, 0);
    }
    EXPECT_EQ(b.num_optical + b.num_bumper + b.num_probes + b.num_nose, 0);
}

/// A connection from a 5-neuron row to a 5-neuron row (indices 0-4 and 5-9).
struct LinkCase {
    const char* name;
    // Runs along x within the two groups, so destination x = 0 is brain index 5.
    CRange from, to;
    // Listed by source index, as links() returns them, even when the source run goes backwards.
    std::vector<Link> expected;
};

TEST(BeastCompile, LinksWalkBothRunsInStep) {
    const LinkCase cases[] = {
        {"stretched destination",
         xrun(0, 3),
         xrun(0, 1),
         {{0, 5, 1}, {1, 5, 1}, {2, 5, 1}, {3, 6, 1}}},
        {"stretched source", xrun(0, 1), xrun(0, 3), {{0, 5, 1}, {0, 6, 1}, {0, 7, 1}, {1, 8, 1}}},
        {"one to one with source weights",
         xrun(0, 4, 1, 0),
         xrun(0, 4, 1, 1),
         {{0, 5, 1}, {1, 6, 0.75f}, {2, 7, 0.5f}, {3, 8, 0.25f}, {4, 9, 0}}},
        {"destination weights multiply in",
         xrun(0, 1, 2, 2),
         xrun(0, 1, 0.5f, 1.5f),
         {{0, 5, 1}, {1, 6, 3}}},
        {"reversed destination",
         xrun(0, 3),
         xrun(3, 0),
         {{0, 8, 1}, {1, 7, 1}, {2, 6, 1}, {3, 5, 1}}},
        {"both reversed", xrun(4, 2), xrun(2, 0), {{2, 5, 1}, {3, 6, 1}, {4, 7, 1}}},
        {"single source neuron",
         xrun(2, 2),
         xrun(0, 4),
         {{2, 5, 1}, {2, 6, 1}, {2, 7, 1}, {2, 8, 1}, {2, 9, 1}}},
        {"single to single", xrun(4, 4, 0.5f, 9), xrun(1, 1, 3, 9), {{4, 6, 1.5f}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Beast b;
        NGlyph* src = add_group(b, "src", 5);
        NGlyph* dst = add_group(b, "dst", 5);
        add_net(b, src, c.from, dst, c.to);
        const Compiled r = compile(b);
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(links(b), c.expected);
        // These nets set no learning rate, so no neuron may be flagged as learning.
        for (int i = 0; i < b.ncount; ++i) EXPECT_EQ(b.brain[i].has_learn, 0);
    }
}

// Each axis is walked on its own and the weights of all axes multiply. At y = 0 the source gives
// 0.5 and the destination's z gives 4, so the weight is 2; at y = 1 it is 0.25 * 4 = 1.
TEST(BeastCompile, LinksOverTwoAndThreeAxes) {
    Beast b;
    NGlyph* src = add_group(b, "src", 2, 2, 2);  // 0-7
    NGlyph* dst = add_group(b, "dst", 2, 2, 2);  // 8-15
    CRange s;
    s.xe = 1;
    // Start and end are both 1, which pins the source to the upper z layer, indices 4-7.
    s.ye = 1;
    s.zs = 1;
    s.ze = 1;
    s.ysw = 0.5f;
    s.yew = 0.25f;
    CRange d;
    d.xs = 1;  // x reversed, y forward, z from 0 to 0
    d.ye = 1;
    d.zsw = 4;
    d.zew = 4;
    add_net(b, src, s, dst, d);
    const Compiled r = compile(b);
    ASSERT_EQ(r.result, 0) << r.err;
    // z outermost, then y, then x: source (x, y, 1) goes to (1 - x, y, 0).
    const std::vector<Link> expected = {{4, 9, 2}, {5, 8, 2}, {6, 11, 1}, {7, 10, 1}};
    EXPECT_EQ(links(b), expected);
}

// Group a is neurons 0-1 and c is 2-4. Neuron 0 gets its links in the order the compiler meets
// them: first the end at the head of the first net (to 1), then that net's original end (to 4),
// then the second net (to 2).
TEST(BeastCompile, LinkOrderFollowsNetsThenTheirEnds) {
    Beast b;
    NGlyph* a = add_group(b, "a", 2);
    NGlyph* c = add_group(b, "c", 3);
    CGlyph* first = add_net(b, a, xrun(0, 0), c, xrun(2, 2));
    auto* second_end = new CConn;  // put at the head of the first net's ends
    second_end->who = a->serial;
    second_end->range = xrun(1, 1);
    first->add_to(second_end, 0);
    add_net(b, a, xrun(0, 1), c, xrun(0, 1));
    const Compiled r = compile(b);
    ASSERT_EQ(r.result, 0) << r.err;
    const std::vector<Link> expected = {{0, 1, 1}, {0, 4, 1}, {0, 2, 1}, {1, 3, 1}};
    EXPECT_EQ(links(b), expected);
    // Again from the same design: the same brain.
    const Compiled again = compile(b);
    ASSERT_EQ(again.result, 0);
    // Equality also shows that a second compile starts afresh and does not append to the links of
    // the first.
    EXPECT_EQ(links(b), expected);
}

TEST(BeastCompile, LearningRatesComeFromTheDestinationEnd) {
    Beast b;
    NGlyph* a = add_group(b, "a", 3);
    NGlyph* c = add_group(b, "c", 3);
    CRange from = xrun(0, 1);
    // Set to values unlike those of the destination end, so that reading the wrong end would fail
    // the checks on the links below.
    from.learn_rate = 0.5f;  // the source end's rates are not used
    from.forget_rate = 2;
    CRange to = xrun(0, 1);
    to.learn_rate = 0.01f;
    to.forget_rate = 0.5f;
    add_net(b, a, from, c, to);
    // Runs from neuron 5 to neuron 2 and leaves the learning rate at its default, which the
    // compiler must turn into a link that does not learn.
    add_net(b, c, xrun(2, 2), a, xrun(2, 2));  // fixed
    const Compiled r = compile(b);
    ASSERT_EQ(r.result, 0) << r.err;
    for (int i : {0, 1}) {
        const Stim& s = b.brain[i].s[0];
        EXPECT_EQ(s.learn_rate, 0.01f);
        EXPECT_EQ(s.forget_rate, 0.5f);
        EXPECT_EQ(s.forget_factor, 0.98f);
        EXPECT_EQ(b.brain[i].has_learn, 1);
    }
    // Neuron 2 is the target of the fixed link and the source of none, and a link is kept with its
    // source.
    EXPECT_EQ(b.brain[2].nstims, 0);
    // A learn rate of -1 marks a fixed link, and such a link does not set has_learn on its source.
    EXPECT_EQ(b.brain[5].s[0].learn_rate, -1.0f);
    EXPECT_EQ(b.brain[5].has_learn, 0);
    EXPECT_EQ(b.brain[3].has_learn, 0);  // targets do not learn
}

// ---------------------------------------------------------------------------------------------
// Organs

TEST(BeastCompile, WholeLabelTagsBindFirstNeuronAndMarkOutputs) {
    struct Tag {
        const char* label;
        // A pointer to member, so that one loop can check a different field of the beast for each
        // tag.
        Neuron* Beast::*ref;
        int is_out;
    } tags[] = {
        {"$Wheel Left", &Beast::left_motor, 1},
        {"$WHEEL RIGHT", &Beast::right_motor, 1},
        {"$jaws", &Beast::jaws, 1},
        {"$Taste", &Beast::taste, 0},
        {"$Jaws Tired", &Beast::jaws_tired, 0},
        {"$Pain", &Beast::pain, 0},
        {"$Hunger", &Beast::hunger, 0},
        {"$Wind Left", &Beast::left_wind, 0},
        {"$Wind Right", &Beast::right_wind, 0},
    };
    for (const Tag& t : tags) {
        SCOPED_TRACE(t.label);
        Beast b;
        // Pushes the tagged group to index 3, so a binding that wrongly used neuron 0 would be
        // caught.
        add_group(b, "plain", 3);
        add_group(b, t.label, 2, 2);
        const Compiled r = compile(b);
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(index_of(b, b.*t.ref), 3);
        // The tagged group holds neurons 3-6, but the output mark goes to the first of them alone.
        for (int i = 0; i < b.ncount; ++i) EXPECT_EQ(b.brain[i].is_out, i == 3 ? t.is_out : 0);
    }
    // The last group with a tag wins; the earlier one keeps its output mark.
    Beast b;
    // Four groups of one neuron each, so group order and brain index are the same, 0-3.
    add_group(b, "$Jaws");
    add_group(b, "$Jaws");
    add_group(b, "$Taste");
    add_group(b, "$Taste");
    ASSERT_EQ(compile(b).result, 0);
    EXPECT_EQ(index_of(b, b.jaws), 1);
    EXPECT_EQ(index_of(b, b.taste), 3);
    EXPECT_EQ(b.brain[0].is_out, 1);
}

// A row of eyes starts at heading minus spread and steps by 2 * spread / xreps, so it stops one
// step short of heading plus spread: H0 S0.5 with three eyes gives -0.5, -0.5 + 1/3 and -0.5 +
// 2/3. Further rows in y repeat the same angles. Without codes the heading, focus and band are 0
// and the spread is pi / 4. D and R switch between degrees and radians for the values after them,
// so "d f90 r s2" reads the focus in degrees and the spread in radians.
TEST(BeastCompile, EyesFromTheirLabelCodes) {
    struct Eye {
        double angle, focus;
        int band;
    };
    struct Case {
        const char* label;
        short xreps, yreps;
        // One entry per neuron of the group, with x running fastest.
        std::vector<Eye> eyes;
    } cases[] = {
        {"$Eye H0 S0.5 B2", 3, 1, {{-0.5, 0, 2}, {-0.5 + 1.0 / 3, 0, 2}, {-0.5 + 2.0 / 3, 0, 2}}},
        {"$Eye D H90", 1, 1, {{std::numbers::pi / 2 - std::numbers::pi / 4, 0, 0}}},
        {"$Eye", 1, 1, {{-std::numbers::pi / 4, 0, 0}}},
        {"$eye b3", 1, 1, {{-std::numbers::pi / 4, 0, 3}}},
        {"$Eye Hx-1 S1 F.25", 2, 2, {{-2, 0.25, 0}, {-1, 0.25, 0}, {-2, 0.25, 0}, {-1, 0.25, 0}}},
        {"$Eye D Hy45 Sz10 Fy3 R H1",
         1,
         1,
         {{1 - std::numbers::pi / 4, 0, 0}}},  // y and z values unused
        {"$Eye d f90 r s2", 2, 1, {{-2, std::numbers::pi / 2, 0}, {0, std::numbers::pi / 2, 0}}},
        {"$Eye H+-+1", 1, 1, {{1 - std::numbers::pi / 4, 0, 0}}},  // the last sign counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Beast b;
        add_group(b, "plain", 2);
        add_group(b, c.label, c.xreps, c.yreps);
        const Compiled r = compile(b);
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Stops the case when the count is wrong, since the loop below reads that many entries of
        // optical.
        ASSERT_EQ(b.num_optical, static_cast<short>(c.eyes.size()));
        for (std::size_t k = 0; k < c.eyes.size(); ++k) {
            // The angles come from sums with pi and thirds, so a small rounding difference is
            // allowed here.
            EXPECT_NEAR(b.optical[k].angle, c.eyes[k].angle, 1e-12) << k;
            EXPECT_DOUBLE_EQ(b.optical[k].focus, c.eyes[k].focus) << k;
            EXPECT_EQ(b.optical[k].band, c.eyes[k].band) << k;
            EXPECT_EQ(index_of(b, b.optical[k].np), 2 + long(k)) << k;
            EXPECT_EQ(b.optical[k].np->is_out, 0);
        }
    }
    // The eye index runs on across groups, in list order.
    Beast b;
    // Neurons 0-1 and 3 are eyes and neuron 2 is not, so the third eye must be bound to neuron 3,
    // with the band of its own group.
    add_group(b, "$Eye B1", 2);
    add_group(b, "between");
    add_group(b, "$Eye B2");
    ASSERT_EQ(compile(b).result, 0);
    ASSERT_EQ(b.num_optical, 3);
    EXPECT_EQ(index_of(b, b.optical[2].np), 3);
    EXPECT_EQ(b.optical[1].band, 1);
    EXPECT_EQ(b.optical[2].band, 2);
}

// A bare number after the tag gives the length, and an L code replaces it: "0.2 l0.4" ends as 0.4.
// With neither, the length is 0.1. The table also pins that a bare 0.8 gives 0, while 0.5 bare and
// 0.8 after L are kept.
TEST(BeastCompile, WhiskersTakeTheirLengthFromTheLabel) {
    struct Case {
        const char* label;
        float length;
    } cases[] = {
        {"$Whisker 0.3", 0.3f},  {"$Whisker 0.8", 0.0f}, {"$Whisker L0.8", 0.8f},
        {"$Whisker", 0.1f},      {"$whisker 0.5", 0.5f}, {"$Whisker 0.2 l0.4", 0.4f},
        {"$Whiskers 0.3", 0.1f},  // "s" stands where the number is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Beast b;
        add_group(b, "plain");
        add_group(b, c.label, 2, 2);
        const Compiled r = compile(b);
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(b.bumper_length, c.length);
        ASSERT_EQ(b.num_bumper, 4);
        // The whiskers share a full turn evenly, so four of them stand pi / 2 apart. The cast
        // matches the float field, as the comparison is exact.
        EXPECT_EQ(b.bumper_angle, static_cast<float>(2 * std::numbers::pi / 4));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(index_of(b, b.bumper[k]), 1 + k);
    }
}

// The count adds up both groups, 2 + 1 = 3, but the second group is written from slot 0 again. It
// replaces neuron 0 with neuron 2, leaves neuron 1 in slot 1 and leaves slot 2 unfilled. The
// message costs no pause and the compile still succeeds.
TEST(BeastCompile, SecondWhiskerGroupIsReportedAndRefillsFromTheStart) {
    Beast b;
    add_group(b, "$Whisker", 2);
    add_group(b, "$Whisker 0.25");
    const Compiled r = compile(b);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.err, "Beast:compile_bumpers: Only one input allowed to be called $Whisker\n");
    EXPECT_EQ(r.seconds, 0.0);
    ASSERT_EQ(b.num_bumper, 3);
    EXPECT_EQ(index_of(b, b.bumper[0]), 2);
    EXPECT_EQ(index_of(b, b.bumper[1]), 1);
    // A slot below num_bumper can thus be null, and code that walks the whiskers has to allow for
    // it.
    EXPECT_EQ(b.bumper[2], nullptr);
    EXPECT_EQ(b.bumper_length, 0.25f);
    // The spacing uses the full count of 3, including the slot that was never filled.
    EXPECT_EQ(b.bumper_angle, static_cast<float>(2 * std::numbers::pi / 3));
}

// These organs take one neuron per group and a target value from the label, in three parallel
// arrays of count, neurons and targets. The groups start at brain indices 0, 1, 2 and 4. The
// plural label has two neurons and no number, so it draws both messages yet still fills an entry,
// with the default target 0.1.
TEST(BeastCompile, TargetValueOrgans) {
    struct Organ {
        const char* tag;
        short Beast::*num;
        std::unique_ptr<Neuron*[]> Beast::*refs;
        std::unique_ptr<float[]> Beast::*targets;
        int is_out;
    } organs[] = {
        {"$Nose", &Beast::num_nose, &Beast::nose, &Beast::nose_targets, 0},
        {"$Smell", &Beast::num_smell, &Beast::smell, &Beast::smell_targets, 1},
        {"$Ear Left", &Beast::num_left_ears, &Beast::left_ears, &Beast::left_ear_targets, 0},
        {"$Ear Right", &Beast::num_right_ears, &Beast::right_ears, &Beast::right_ear_targets, 0},
        {"$Voice", &Beast::num_voice, &Beast::voice, &Beast::voice_targets, 1},
    };
    for (const Organ& o : organs) {
        SCOPED_TRACE(o.tag);
        Beast b;
        const std::string tag = o.tag;
        add_group(b, "plain");
        add_group(b, (tag + " 0.5").c_str());
        add_group(b, (tag + "s").c_str(), 2);  // counts, with the first neuron and a message
        std::string upper = tag;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
        // The minus sign directly after the tag belongs to the number, so the target is -2, and
        // the upper case tag matches as well.
        add_group(b, (upper + "-2").c_str());
        const Compiled r = compile(b);
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err,
                  "Beast::compile_varray: xreps and yreps and zreps must be 1\n"
                  "Beast::compile_varray: " +
                      tag + " must be followed by a target value\n");
        // The two messages of the plural group account for this time; the other groups add none.
        EXPECT_EQ(r.seconds, 2.0);
        ASSERT_EQ(b.*o.num, 3);
        const auto& refs = b.*o.refs;
        const auto& targets = b.*o.targets;
        EXPECT_EQ(index_of(b, refs[0]), 1);
        EXPECT_EQ(index_of(b, refs[1]), 2);
        EXPECT_EQ(index_of(b, refs[2]), 4);
        EXPECT_EQ(targets[0], 0.5f);
        EXPECT_EQ(targets[1], 0.1f);
        EXPECT_EQ(targets[2], -2.0f);
        for (int i = 0; i < b.ncount; ++i) {
            // Neuron 3 is the second one of the plural group and stays unbound and unmarked.
            const bool bound = i == 1 || i == 2 || i == 4;
            EXPECT_EQ(b.brain[i].is_out, bound ? o.is_out : 0) << i;
        }
    }
}

// Probes are chosen by the beast's pointer to a group and not by a label. Group a takes neurons
// 0-1, so the four probes are neurons 2-5.
TEST(BeastCompile, ProbesAreTheProbeGroupsNeurons) {
    Beast b;
    add_group(b, "a", 2);
    NGlyph* p = add_group(b, "p", 2, 2);
    b.probe_nglyph = p;
    ASSERT_EQ(compile(b).result, 0);
    ASSERT_EQ(b.num_probes, 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(index_of(b, b.probes[k]), 2 + k);

    // A probe group that is no longer in the design is left alone.
    NGlyph stray;
    b.probe_nglyph = &stray;
    ASSERT_EQ(compile(b).result, 0);
    EXPECT_EQ(b.num_probes, 0);
    EXPECT_EQ(b.probes, nullptr);
    // stray is declared after b and so is destroyed first; without this line b would hold a
    // pointer to a dead group while its own destructor runs.
    b.probe_nglyph = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Failures

struct FailCase {
    const char* name;
    std::function<void(Beast&)> design;
    // 1 means the compile gave up. 0 together with a message means that it reported the problem
    // and carried on.
    int result;
    const char* err;
    // The sum of the pauses after the messages. In this table it is 1 second for design sizes, 3
    // for bad label codes and failed neuron lookups, and 4 for an unknown tag.
    double seconds;
};

TEST(BeastCompile, MessagesPausesAndResults) {
    const FailCase cases[] = {
        {"no groups", [](Beast&) {}, 1,
         "\aBeast::compile_design: No neurons to compile in design?\n", 1},
        {"a group with xreps 0", [](Beast& b) { add_group(b, "a", 0); }, 1,
         "\aBeast::compile_design: reps <= 0 ?\n", 1},
        {"a later group with zreps -1",
         [](Beast& b) {
             add_group(b, "a", 2);
             add_group(b, "b", 1, 1, -1);
         },
         1, "\aBeast::compile_design: reps <= 0 ?\n", 1},
        {"an unknown tag", [](Beast& b) { add_group(b, "$Foo"); }, 1,
         "Beast::compile_design: Unrecognized I/O label [$Foo]\n", 4},
        {"a tag with more after it", [](Beast& b) { add_group(b, "$Pain2"); }, 1,
         "Beast::compile_design: Unrecognized I/O label [$Pain2]\n", 4},
        {"a plain label", [](Beast& b) { add_group(b, "Foo"); }, 0, "", 0},
        {"short prefixes pass the label check",
         [](Beast& b) {
             // The check compares just the leading letters of a tag, so "$Nosy" passes because it
             // begins like "$Nose". In contrast, "$Foo" and "$Pain2" above are refused.
             for (const char* l : {"$Whiske", "$Nosy 1", "$Smel", "$Voi", "$Ear Righ"})
                 add_group(b, l);
         },
         0, "", 0},
        {"band above 3", [](Beast& b) { add_group(b, "$Eye B4"); }, 1,
         "\aBeast::compile_eyes: Band 4 is not a colour band (0 grey, 1 red, 2 green, 3 blue)\n",
         3},
        {"negative band", [](Beast& b) { add_group(b, "$Eye B-1"); }, 1,
         "\aBeast::compile_eyes: Band -1 is not a colour band (0 grey, 1 red, 2 green, 3 blue)\n",
         3},
        {"malformed band", [](Beast& b) { add_group(b, "$Eye B2.5"); }, 1,
         "\aBeast::compile_eyes: Bad band info\n", 3},
        {"band beyond 16 bits", [](Beast& b) { add_group(b, "$Eye B99999999999"); }, 1,
         "\aBeast::compile_eyes: Bad band info\n", 3},
        {"band without digits", [](Beast& b) { add_group(b, "$Eye B"); }, 1,
         "\aBeast::compile_eyes: Bad band info\n", 3},
        {"malformed heading", [](Beast& b) { add_group(b, "$Eye Hq"); }, 1,
         "\aBeast::compile_eyes: Bad heading info\n", 3},
        {"two points", [](Beast& b) { add_group(b, "$Eye Hy1.2.3"); }, 1,
         "\aBeast::compile_eyes: Bad heading info\n", 3},
        {"malformed spread", [](Beast& b) { add_group(b, "$Eye S"); }, 1,
         "\aBeast::compile_eyes: Bad spread info\n", 3},
        {"a word with an f in it", [](Beast& b) { add_group(b, "$Eye Left"); }, 1,
         "\aBeast::compile_eyes: Bad focus info\n", 3},
        {"malformed whisker length", [](Beast& b) { add_group(b, "$Whisker Long"); }, 1,
         "\aBeast::compile_bumpers: Bad heading info\n", 3},
        {"connection end naming no group",
         [](Beast& b) {
             NGlyph* a = add_group(b, "a", 2);
             CGlyph* c = add_net(b, a, xrun(1, 1), a, xrun(0, 0));
             // The destination is looked up only while links are filled in, so this is reported
             // once and costs 3 seconds. A bad source, in the next case, is met in both passes and
             // costs 6.
             c->to->who = a->serial + 999;
         },
         0, "\aBeast::brain_index: No such index?\n", 3},
        {"source outside the brain",
         [](Beast& b) {
             // The group has neurons 0 and 1, so source x = 2 is the first index past the brain.
             NGlyph* a = add_group(b, "a", 2);
             add_net(b, a, xrun(2, 2), a, xrun(0, 0));
         },
         0,
         "\aBeast::brain_index: Out of range\n"   // counting pass
         "\aBeast::brain_index: Out of range\n",  // filling pass
         6},
        {"too many neurons", [](Beast& b) { add_group(b, "a", 1024, 1024, 2); }, 1,
         "\aBeast::compile_design: design has more than 1048576 neurons\n", 1},
        {"too many links",
         [](Beast& b) {
             NGlyph* a = add_group(b, "a", 2);
             CRange r;
             // Each axis then has 30001 steps, about 2.7e13 links in all, more than 32 bits can
             // count. The group has just 2 neurons, yet no "Out of range" message is expected, so
             // the limit must be checked before any neuron is looked up.
             r.xe = r.ye = r.ze = 30000;
             add_net(b, a, r, a, r);
         },
         1, "\aBeast::compile_stims: design has more than 4194304 links\n", 1},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Beast b;
        c.design(b);
        const Compiled r = compile(b);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.seconds, c.seconds);
        // Whatever happened, the count never promises neurons that are not there.
        EXPECT_EQ(b.ncount > 0, b.brain != nullptr);
    }
}

// An end whose group cannot be found does not drop the link. The lookup falls back to index 0, so
// neuron 1 is linked to neuron 0 with its normal weight.
TEST(BeastCompile, BadEndsFallBackToNeuronZero) {
    Beast b;
    NGlyph* a = add_group(b, "a", 2);
    CGlyph* c = add_net(b, a, xrun(1, 1), a, xrun(0, 0));
    c->to->who = a->serial + 999;
    ASSERT_EQ(compile(b).result, 0);
    const std::vector<Link> expected = {{1, 0, 1}};
    EXPECT_EQ(links(b), expected);
}

// The second design has no organs, so the counts and pointers from the first compile must be
// cleared. A left_motor kept from before would point into the brain that has been replaced.
TEST(BeastCompile, CompilingReplacesTheOldBrainAndBindings) {
    Beast b;
    add_group(b, "$Nose 1");
    add_group(b, "$Wheel Left");
    ASSERT_EQ(compile(b).result, 0);
    // Any value other than 1 will do; the second compile must set it back to 1.
    b.fat = 0.25f;
    b.deallocate_design();
    add_group(b, "only", 3);
    ASSERT_EQ(compile(b).result, 0);
    EXPECT_EQ(b.ncount, 3);
    EXPECT_EQ(b.num_nose, 0);
    EXPECT_EQ(b.nose, nullptr);
    EXPECT_EQ(b.left_motor, nullptr);
    EXPECT_EQ(b.fat, 1.0f);
}

TEST(BeastCompile, ProgressBoxInTheMiddleOfTheScreen) {
    Beast b;
    add_group(b, "a");
    vtest::headless("");
    // Paints the full screen in colour 1 first, so that pixels just outside the box can be told
    // from its black (0) and yellow (14).
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, getmaxx(), getmaxy());
    // Called directly and not through compile(), which would set up the headless screen again
    // after the background was painted.
    ASSERT_EQ(b.compile_design(), 0);
    // Viewport (160, 87)-(478, 261): black inside, yellow frames at 1 and 3 pixels in.
    auto px = [](int x, int y) { return gfx::page_pixel(0, x, y); };
    EXPECT_EQ(px(159, 120), 1);
    EXPECT_EQ(px(160, 120), 0);
    EXPECT_EQ(px(161, 120), 14);
    EXPECT_EQ(px(162, 120), 0);
    EXPECT_EQ(px(163, 120), 14);
    EXPECT_EQ(px(476, 120), 14);
    EXPECT_EQ(px(477, 120), 0);
    EXPECT_EQ(px(478, 120), 14);  // the outer frame is the clipped fill's last column
    EXPECT_EQ(px(479, 120), 1);
    EXPECT_EQ(px(300, 86), 1);
    EXPECT_EQ(px(300, 87), 0);
    EXPECT_EQ(px(300, 88), 14);
    EXPECT_EQ(px(300, 90), 14);
    EXPECT_EQ(px(300, 258), 14);
    EXPECT_EQ(px(300, 260), 14);
    // Below the outer frame at y = 260 one black row remains, unlike the right side, where the
    // frame lies on the box's last column.
    EXPECT_EQ(px(300, 261), 0);
    EXPECT_EQ(px(300, 262), 1);
    // Counts yellow pixels in an area of 25 characters of 8 by 8 pixels, 1600 in all. More than
    // 100 of them proves that text was drawn there without fixing the shape of each letter.
    int text = 0;  // "Compiling Beast Design..." on the row band at y = 87 + 87
    for (int y = 174; y < 182; ++y)
        for (int x = 170; x < 170 + 25 * 8; ++x) text += px(x, y) == 14;
    EXPECT_GT(text, 100);
    viewporttype vp;
    getviewsettings(&vp);
    // The compiler leaves its own viewport in force, so whoever draws next must set the one they
    // need.
    EXPECT_EQ(vp.left, 160);
    EXPECT_EQ(vp.top, 87);
    EXPECT_EQ(vp.right, 478);
    EXPECT_EQ(vp.bottom, 261);
}

// ---------------------------------------------------------------------------------------------
// Number readers

TEST(BeastNumbers, DecimalReader) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        // Lets the caller go on reading after the number: for "0.5 B2" the returned pointer is 3
        // characters in, at the blank.
        int used;  // characters up to the end of the number
    } cases[] = {
        {"90", true, 90, 2},   {"0.5 B2", true, 0.5, 3}, {"-1.25", true, -1.25, 5},
        {"1-", true, -1, 2},   {"+-+3", true, 3, 4},     {".5", true, 0.5, 2},
        {"7.\tx", true, 7, 2}, {"12\r", true, 12, 2},    {"", false, 0, 0},
        {"-", false, 0, 0},    {".", false, 0, 0},       {"1.2.3", false, 0, 0},
        {"1x", false, 0, 0},   {"q", false, 0, 0},       {"3e2", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects, so a reader that returned success without storing a
        // number would fail.
        double v = -99;
        const char* end = beast_dconv(c.text, v);
        EXPECT_EQ(end != nullptr, c.ok);
        // Skips the value checks after a refusal, where there is no end pointer to subtract from,
        // and also when a bad text was wrongly accepted, which the line above already reports.
        if (end && c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_EQ(end - c.text, c.used);
        }
    }
}

// Accepts whole numbers from -32767 to 32767 and refuses 32768 instead of wrapping round. A
// decimal point is refused too, even in "2.0". This is why the band code "B2.5" fails in the
// compiler.
TEST(BeastNumbers, IntegerReader) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"2", true, 2},           {"-3 x", true, -3},  {"32767", true, 32767},
        {"-32767", true, -32767}, {"32768", false, 0}, {"999999999999", false, 0},
        {"2.0", false, 0},        {"", false, 0},      {"b", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = -99;
        const char* end = beast_iconv(c.text, v);
        EXPECT_EQ(end != nullptr, c.ok);
        if (end && c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

}  // namespace
