// The beast file: exact text of the writer, the reader's commands and failures, round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

using btest::add_group;
using btest::add_net;
using btest::index_of;
using btest::read_body;
using btest::written_text;
using btest::xrun;

/// A beast built field by field (no compiler), with every binding and a small design.
struct HandBeast {
    Beast b;
    // Both pointers refer to design entries that add_group and add_net made for b, kept so that a
    // test can ask for the group's serial or write either entry on its own.
    NGlyph* group = nullptr;
    CGlyph* net = nullptr;

    // Values differ from the defaults and mostly from each other, so that a swapped field shows up
    // in the text. Links run from the neuron that holds them to their target: neuron 0 links to 2
    // and 1, neuron 2 links back to 0, and neuron 1 has none.
    HandBeast() {
        b.x = 2;
        b.glyph.add_point(0, 0, 15);
        b.glyph.add_point(1, 1, 4);
        b.ncount = 3;
        // The array has to exist before anything below, because links, eyes, organs and motors are
        // plain pointers into it. The writer turns each into its position, so &n[2] becomes the 2
        // in "left_motor 2".
        b.brain = std::make_unique<Neuron[]>(3);
        Neuron* n = b.brain.get();
        n[0].allocate_stims(2);
        n[0].s[0].ptr = &n[2];
        n[0].s[0].w = 0.5f;
        n[0].s[1].ptr = &n[1];
        n[0].s[1].w = -0.25f;
        // Rates are set on the second link alone. The first keeps its defaults, which appear in
        // the file as "-1 10000", so one neuron covers both the learning and the non-learning
        // form.
        n[0].s[1].set_rates(0.01f, 0.5f);
        n[1].stimin_leak = 0.5f;
        n[1].stimin_seek = 0.25f;
        n[1].charge_sustain = 0.9f;
        n[2].allocate_stims(1);
        n[2].s[0].ptr = &n[0];
        n[2].s[0].w = 2;
        b.left_motor = &n[2];
        b.right_motor = &n[1];
        b.num_optical = 2;
        b.optical = std::make_unique<OptAngle[]>(2);
        // The fields are angle, focus, neuron and band, but the file puts the band first: this eye
        // becomes "optical 3 0.500000 0.250000 0".
        b.optical[0] = OptAngle{0.5, 0.25, &n[0], 3};  // the second eye has no neuron
        set_organ(b.num_nose, b.nose, b.nose_targets, &n[0], 0.5f);
        set_organ(b.num_smell, b.smell, b.smell_targets, &n[1], 0.75f);
        set_organ(b.num_left_ears, b.left_ears, b.left_ear_targets, &n[0], 1.0f);
        set_organ(b.num_right_ears, b.right_ears, b.right_ear_targets, &n[1], 2.0f);
        set_organ(b.num_voice, b.voice, b.voice_targets, &n[2], 0.125f);
        b.num_bumper = 2;
        // make_unique fills the array with null pointers, so slot 1 stays unbound. The file then
        // says "num_bumper 2" with a single bumper line after it, and the reader must leave the
        // second slot null again.
        b.bumper = std::make_unique<Neuron*[]>(2);
        b.bumper[0] = &n[0];
        b.num_probes = 1;
        b.probes = std::make_unique<Neuron*[]>(1);
        b.probes[0] = &n[1];
        b.bumper_length = 0.3f;
        b.jaws = &n[2];
        b.taste = &n[0];
        b.jaws_tired = &n[1];
        b.jaw_fatigue = 0.5f;
        b.pain = &n[0];
        b.hunger = &n[1];
        b.left_wind = &n[2];
        b.right_wind = &n[0];
        b.fat = 0.75f;
        // The group comes before the net, since the net uses it for both of its ends, and before
        // probe_nglyph, which points to it and is written as the group's serial.
        group = add_group(b, "$Eye", 2);
        net = add_net(b, group, xrun(0, 1), group, xrun(1, 0));
        b.probe_nglyph = group;
    }

    // Sets up an organ with a single entry. The count and the two arrays belong together:
    // targets[i] is the level for the neuron in refs[i], so both are replaced at the same size as
    // the count.
    static void set_organ(short& num, std::unique_ptr<Neuron*[]>& refs,
                          std::unique_ptr<float[]>& targets, Neuron* np, float target) {
        num = 1;
        refs = std::make_unique<Neuron*[]>(1);
        targets = std::make_unique<float[]>(1);
        refs[0] = np;
        targets[0] = target;
    }
};

TEST(BeastWrite, WholeBodyInItsExactForm) {
    HandBeast h;
    // The board-object and design-glyph sections are those classes' own text.
    const std::string boardo =
        written_text([&](FILE* fp) { return h.b.BoardO::write_file(fp, 0); });
    // Taking these sections from the objects themselves keeps the expected text free of a fixed
    // serial, and leaves this test to check only what the beast adds around them.
    const std::string group = written_text([&](FILE* fp) { return h.group->write_file(fp); });
    const std::string net = written_text([&](FILE* fp) { return h.net->write_file(fp); });
    ASSERT_NE(boardo.find("endboardo"), std::string::npos);

    // Starting from -1 makes the 0 checked below a value that the writer must have returned.
    int result = -1;
    const std::string text = written_text([&](FILE* fp) { return h.b.write_file(fp, 0); }, &result);
    EXPECT_EQ(result, 0);
    // A connect line gives target, weight, learn rate and forget rate. The word "radians" has to
    // come before the eyes, because the reader takes angles as degrees until told otherwise and
    // would convert 0.5 a second time. The unbound eye and the unbound whisker have no line,
    // though their counts still include them.
    EXPECT_EQ(text, "boardo\n" + boardo +
                        "radians\n"
                        "num_neurons 3\n"
                        "neuron 0\n"
                        "stimin_leak 1\n"
                        "stimin_seek 0\n"
                        "charge_sustain 0.99\n"
                        "num_stims 2\n"
                        "connect 2 0.5 -1 10000\n"
                        "connect 1 -0.25 0.01 0.5\n"
                        "neuron 1\n"
                        "stimin_leak 0.5\n"
                        "stimin_seek 0.25\n"
                        "charge_sustain 0.9\n"
                        "num_stims 0\n"
                        "neuron 2\n"
                        "stimin_leak 1\n"
                        "stimin_seek 0\n"
                        "charge_sustain 0.99\n"
                        "num_stims 1\n"
                        "connect 0 2 -1 10000\n"
                        "left_motor 2\n"
                        "right_motor 1\n"
                        "num_optical 2\n"
                        "    optical 3 0.500000 0.250000 0\n"
                        "num_nose 1\n"
                        "    nose 0 0.5\n"
                        "num_smell 1\n"
                        "    smell 1 0.75\n"
                        "num_left_ears 1\n"
                        "    left_ear 0 1\n"
                        "num_right_ears 1\n"
                        "    right_ear 1 2\n"
                        "num_voice 1\n"
                        "    voice 2 0.125\n"
                        "num_bumper 2\n"
                        "    bumper 0\n"
                        "num_probes 1\n"
                        "    probe 1\n"
                        "bumper_length 0.3\n"
                        "jaws 2\n"
                        "taste 0\n"
                        "jaws_tired 1\n"
                        "jaw_fatigue 0.5\n"
                        "pain 0\n"
                        "hunger 1\n"
                        "left_wind 2\n"
                        "right_wind 0\n"
                        "fat 0.75\n"
                        "n_design\n"
                        "NGlyph\n" +
                        group +
                        "end_n_design\n"
                        "c_design\n"
                        "CGlyph\n" +
                        net + "end_c_design\n" + "ProbeNGlyph " + std::to_string(h.group->serial) +
                        "\n" + "endbeast\n");
}

TEST(BeastWrite, EmptyBeastWritesOnlyTheAlwaysLines) {
    // Bindings that are null and organs with a count of zero leave no line at all, while the two
    // design lists are written with their start and end words even when empty. A new beast has a
    // bumper_length of 0.5, unlike the 0.1 that remains after reading a body without that line.
    Beast b;
    const std::string boardo = written_text([&](FILE* fp) { return b.BoardO::write_file(fp, 1); });
    EXPECT_EQ(written_text([&](FILE* fp) { return b.write_file(fp, 1); }),
              "boardo\n" + boardo +
                  "radians\nnum_neurons 0\nbumper_length 0.5\nfat 1\n"
                  "n_design\nend_n_design\nc_design\nend_c_design\nendbeast\n");
}

TEST(BeastWrite, DumpitEmbedsTheBodyDrawingAndAFailedWriteGivesThree) {
    HandBeast h;
    // With a name set, a second argument of 0 writes a reference to the drawing file, and 1 writes
    // the points themselves. A nameless drawing is embedded with 0 as well, which is how HandBeast
    // gets its two points back in the reading tests.
    std::strcpy(h.b.glyph.from_file, "BODY.GLY");
    EXPECT_NE(
        written_text([&](FILE* fp) { return h.b.write_file(fp, 0); }).find("glyphfile BODY.GLY"),
        std::string::npos);
    const std::string dumped = written_text([&](FILE* fp) { return h.b.write_file(fp, 1); });
    EXPECT_EQ(dumped.find("glyphfile"), std::string::npos);
    EXPECT_NE(dumped.find("glyph\nnp 2 "), std::string::npos);

    // On Linux this device opens normally and fails each write for lack of space, so the error
    // arises during writing and gives 3. The calls by name further down fail before that point and
    // give 1.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);  // every line reaches the device and fails there
    EXPECT_EQ(h.b.write_file(full, 0), 3);
    std::fclose(full);
    EXPECT_EQ(h.b.write_file("/dev/full", 0), 1);  // a device is never saved over
    EXPECT_EQ(h.b.write_file((vtest::temp_dir() + "/no/such/dir/X.BST").c_str(), 0), 1);
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(BeastRead, HandBuiltBeastComesBackField_by_field) {
    // Writes the beast, reads it into a fresh one, checks each field and finally writes the copy
    // again. That last comparison can demand equal text because each design list has one entry;
    // longer lists come back in reverse order.
    HandBeast h;
    const std::string text = written_text([&](FILE* fp) { return h.b.write_file(fp, 0); });
    Beast r;
    // The added words would be refused as commands if the reader went on past endbeast, so a
    // result of 0 shows that it stops there.
    const auto outcome = read_body(r, text + "trailing words stay unread");
    ASSERT_EQ(outcome.result, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ASSERT_EQ(r.ncount, 3);
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(r.glyph.num_points, 2);
    const Neuron* n = r.brain.get();
    ASSERT_EQ(n[0].nstims, 2);
    // The two beasts have separate brains, so addresses cannot be compared. index_of turns a
    // pointer back into a position in the brain of the beast it is given.
    EXPECT_EQ(index_of(r, n[0].s[0].ptr), 2);
    EXPECT_EQ(n[0].s[0].w, 0.5f);
    EXPECT_EQ(n[0].s[0].learn_rate, -1.0f);
    EXPECT_EQ(index_of(r, n[0].s[1].ptr), 1);
    EXPECT_EQ(n[0].s[1].w, -0.25f);
    EXPECT_EQ(n[0].s[1].learn_rate, 0.01f);
    EXPECT_EQ(n[0].s[1].forget_rate, 0.5f);
    // The factor is not in the file but is worked out from the rates when the link is read. With a
    // learn rate of 0.01, the value here fits 1 - 0.01 / 0.5 = 0.98, and a forget rate of 10000
    // elsewhere in these tests fits 1 - 0.01 / 10000 = 0.999999.
    EXPECT_EQ(n[0].s[1].forget_factor, 0.98f);
    EXPECT_EQ(n[0].has_learn, 1);  // from its learning link
    EXPECT_EQ(n[2].has_learn, 0);
    EXPECT_EQ(n[1].nstims, 0);
    EXPECT_EQ(n[1].stimin_leak, 0.5f);
    EXPECT_EQ(n[1].stimin_seek, 0.25f);
    EXPECT_EQ(n[1].charge_sustain, 0.9f);
    ASSERT_EQ(n[2].nstims, 1);
    EXPECT_EQ(n[2].s[0].w, 2.0f);

    EXPECT_EQ(index_of(r, r.left_motor), 2);
    EXPECT_EQ(index_of(r, r.right_motor), 1);
    ASSERT_EQ(r.num_optical, 2);
    EXPECT_EQ(index_of(r, r.optical[0].np), 0);
    EXPECT_EQ(r.optical[0].angle, 0.5);
    EXPECT_EQ(r.optical[0].focus, 0.25);
    EXPECT_EQ(r.optical[0].band, 3);
    // The count of 2 creates both slots, and a slot without an optical line stays null. Code that
    // walks the eyes must therefore expect null neurons within the count.
    EXPECT_EQ(r.optical[1].np, nullptr);
    // The arrays are held by reference because a unique_ptr cannot be copied. The table is valid
    // as long as r lives and its organs are not announced again.
    struct Organ {
        short num;
        const std::unique_ptr<Neuron*[]>& refs;
        const std::unique_ptr<float[]>& targets;
        long index;
        float target;
    } organs[] = {{r.num_nose, r.nose, r.nose_targets, 0, 0.5f},
                  {r.num_smell, r.smell, r.smell_targets, 1, 0.75f},
                  {r.num_left_ears, r.left_ears, r.left_ear_targets, 0, 1.0f},
                  {r.num_right_ears, r.right_ears, r.right_ear_targets, 1, 2.0f},
                  {r.num_voice, r.voice, r.voice_targets, 2, 0.125f}};
    for (const Organ& o : organs) {
        // The count is asserted before the arrays are indexed, so a failed read ends the test here
        // instead of reaching through a null array.
        ASSERT_EQ(o.num, 1);
        EXPECT_EQ(index_of(r, o.refs[0]), o.index);
        EXPECT_EQ(o.targets[0], o.target);
    }
    ASSERT_EQ(r.num_bumper, 2);
    EXPECT_EQ(index_of(r, r.bumper[0]), 0);
    EXPECT_EQ(r.bumper[1], nullptr);
    // The angle between whiskers is not stored but follows from the count: 2 * pi / 2 = pi here.
    // The comparison allows for rounding in the last digits of a float.
    EXPECT_FLOAT_EQ(r.bumper_angle, static_cast<float>(std::numbers::pi));
    ASSERT_EQ(r.num_probes, 1);
    EXPECT_EQ(index_of(r, r.probes[0]), 1);
    EXPECT_EQ(r.bumper_length, 0.3f);
    EXPECT_EQ(index_of(r, r.jaws), 2);
    EXPECT_EQ(index_of(r, r.taste), 0);
    EXPECT_EQ(index_of(r, r.jaws_tired), 1);
    EXPECT_EQ(r.jaw_fatigue, 0.5f);
    EXPECT_EQ(index_of(r, r.pain), 0);
    EXPECT_EQ(index_of(r, r.hunger), 1);
    EXPECT_EQ(index_of(r, r.left_wind), 2);
    EXPECT_EQ(index_of(r, r.right_wind), 0);
    EXPECT_EQ(r.fat, 0.75f);
    // Output marks: motors and jaws; the taste neuron is cleared even though it is neuron 0.
    EXPECT_EQ(n[2].is_out, 1);
    EXPECT_EQ(n[1].is_out, 1);
    EXPECT_EQ(n[0].is_out, 0);
    ASSERT_NE(r.n_design, nullptr);
    // Serials must survive the file unchanged, because ProbeNGlyph names its group by serial. A
    // group given a new number on reading could not be found again.
    EXPECT_EQ(r.n_design->serial, h.group->serial);
    EXPECT_STREQ(r.n_design->label, "$Eye");
    ASSERT_NE(r.c_design, nullptr);
    ASSERT_NE(r.c_design->to, nullptr);
    // The run was given as 1 to 0, so a start of 1 shows that its direction was kept and the ends
    // were not put in ascending order.
    EXPECT_EQ(r.c_design->to->range.xs, 1);
    // Compares addresses on purpose: the probe must be the very group in r's own list, not a copy
    // and not the group of the beast that was written.
    EXPECT_EQ(r.probe_nglyph, r.n_design);
    // And the text it writes is the text it read.
    EXPECT_EQ(written_text([&](FILE* fp) { return r.write_file(fp, 0); }), text);
}

/// Serials of a design list from its head.
std::vector<long> serials(DGlyph* head) {
    std::vector<long> out;
    for (DGlyph* g = head; g; g = g->next) out.push_back(g->serial);
    return out;
}

// One trip through a file turns both lists round and a second trip restores them. Three groups and
// two nets are enough to make the order visible, and the nets must still find their groups
// whichever way the list runs.
TEST(BeastRead, DesignListsReverseOnEachLoadAndSave) {
    Beast b;
    NGlyph* a = add_group(b, "a");
    NGlyph* c = add_group(b, "c");
    NGlyph* d = add_group(b, "d");
    add_net(b, a, xrun(0, 0), c, xrun(0, 0));
    add_net(b, c, xrun(0, 0), d, xrun(0, 0));
    const std::vector<long> groups = serials(b.n_design);
    const std::vector<long> nets = serials(b.c_design);
    const std::vector<long> groups_reversed(groups.rbegin(), groups.rend());
    const std::vector<long> nets_reversed(nets.rbegin(), nets.rend());

    Beast once;
    ASSERT_EQ(read_body(once, written_text([&](FILE* fp) { return b.write_file(fp, 0); })).result,
              0);
    EXPECT_EQ(serials(once.n_design), groups_reversed);
    EXPECT_EQ(serials(once.c_design), nets_reversed);
    // This beast is read from the text of the once-loaded one, not from the first beast's text, so
    // the order is turned a second time.
    Beast twice;
    ASSERT_EQ(
        read_body(twice, written_text([&](FILE* fp) { return once.write_file(fp, 0); })).result, 0);
    EXPECT_EQ(serials(twice.n_design), groups);
    EXPECT_EQ(serials(twice.c_design), nets);
}

// A voice or scent gland is an output: its charge is its level, and it never fires. Read back
// from its own file it must stay one, or a gland held at 1.0 fires every cycle, empties its
// charge and never sounds or emits.
TEST(BeastRead, GlandsAndVoicesReadBackStayOutputs) {
    vtest::headless("");
    Beast b;
    // Two outputs, a voice and a scent gland, are built next to two senses, a nose and an ear, all
    // with the same settings. Whatever differs after two cycles then comes from the output mark
    // alone: outputs hold a charge of 1.0 without firing, and senses fire.
    for (const char* tag : {"$Voice 1", "$Smell 0.5", "$Nose 0.5", "$Ear Left 1"}) {
        NGlyph* g = add_group(b, tag);
        g->stimin_seek = 1.0f;
        g->charge_sustain = 0.0f;
    }
    int compiled = -1;
    vtest::stderr_of([&] { compiled = b.compile_design(); });  // the report is not checked here
    ASSERT_EQ(compiled, 0);
    Beast r;
    const auto outcome = read_body(r, written_text([&](FILE* fp) { return b.write_file(fp, 0); }));
    ASSERT_EQ(outcome.result, 0) << outcome.err;
    ASSERT_EQ(r.ncount, b.ncount);
    // The compiled beast goes through the same checks as its copy. If both fail the fault lies in
    // compiling or cycling, and if only the copy fails it lies in writing or reading.
    for (Beast* beast : {&b, &r}) {
        SCOPED_TRACE(beast == &b ? "compiled" : "read back");
        // The first cycle brings the input to its resting level; the second integrates it.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < beast->ncount; ++i) beast->brain[i].cycle();
        // These two counts guard the [0] accesses that follow, since an organ with no entries need
        // not have an array at all.
        ASSERT_EQ(beast->num_voice, 1);
        ASSERT_EQ(beast->num_smell, 1);
        for (const Neuron* out : {beast->voice[0], beast->smell[0]}) {
            EXPECT_EQ(out->is_out, 1);
            EXPECT_EQ(out->charge, 1.0f);  // sounding / emitting at full strength
            EXPECT_EQ(out->fired, 0);
        }
        // Senses stay ordinary neurons that fire.
        for (const Neuron* in : {beast->nose[0], beast->left_ears[0]}) {
            EXPECT_EQ(in->is_out, 0);
            EXPECT_EQ(in->fired, 1);
        }
    }
}

// Compiles a design that uses each kind of organ tag, so the brain and bindings come from the
// compiler and not by hand, then compares the beast with its copy neuron by neuron. The numbers in
// the tags are what the later checks expect, such as 4 from "$Voice 4".
TEST(BeastRead, CompiledBeastRoundTripKeepsBrainBindingsAndDesign) {
    vtest::headless("");
    Beast b;
    NGlyph* eyes = add_group(b, "$Eye B2 H0.5 S0.25", 3);
    NGlyph* mid = add_group(b, "hidden", 2, 2);
    add_group(b, "$Whisker 0.2", 4);
    for (const char* tag : {"$Nose 0.3", "$Smell 0.6", "$Ear Left 2", "$Ear Right 3", "$Voice 4",
                            "$Wheel Left", "$Wheel Right", "$Jaws", "$Taste", "$Jaws Tired",
                            "$Pain", "$Hunger", "$Wind Left", "$Wind Right"})
        add_group(b, tag);
    CRange learning = xrun(0, 1, 1.0f, 0.5f);
    // Extends the target run over the second row of the two by two group, so the net reaches more
    // than one row. The rates set next make it a learning net, which marks the eye neurons at its
    // source.
    learning.ye = 1;
    learning.learn_rate = 0.01f;
    learning.forget_rate = 0.5f;
    add_net(b, eyes, xrun(0, 2, 0.5f, 1.0f), mid, learning);
    mid->stimin_leak = 0.5f;
    // The leak and the probe group are set before compile_design because the compiler takes them
    // from the design. Naming this group of 2 x 2 neurons is what yields the four probes checked
    // below; set afterwards, the probes would not match.
    b.probe_nglyph = mid;
    int compiled = -1;
    vtest::stderr_of([&] { compiled = b.compile_design(); });  // the report is not checked here
    ASSERT_EQ(compiled, 0);
    b.fat = 0.5f;

    Beast r;
    const auto outcome = read_body(r, written_text([&](FILE* fp) { return b.write_file(fp, 0); }));
    ASSERT_EQ(outcome.result, 0) << outcome.err;
    ASSERT_EQ(r.ncount, b.ncount);
    // Floats are compared exactly, although they have passed through text. The writer must
    // therefore print enough digits for weights and rates to return as the same float.
    for (int i = 0; i < b.ncount; ++i) {
        const Neuron& x = b.brain[i];
        const Neuron& y = r.brain[i];
        EXPECT_EQ(y.stimin_leak, x.stimin_leak) << i;
        EXPECT_EQ(y.stimin_seek, x.stimin_seek) << i;
        EXPECT_EQ(y.charge_sustain, x.charge_sustain) << i;
        ASSERT_EQ(y.nstims, x.nstims) << i;
        for (int k = 0; k < x.nstims; ++k) {
            EXPECT_EQ(index_of(r, y.s[k].ptr), index_of(b, x.s[k].ptr));
            EXPECT_EQ(y.s[k].w, x.s[k].w);
            EXPECT_EQ(y.s[k].learn_rate, x.s[k].learn_rate);
            EXPECT_EQ(y.s[k].forget_rate, x.s[k].forget_rate);
            EXPECT_EQ(y.s[k].forget_factor, x.s[k].forget_factor);
        }
        // Which neurons learn follows from the links; which are outputs from the bindings.
        EXPECT_EQ(y.has_learn, x.has_learn) << i;
        EXPECT_EQ(y.is_out, x.is_out) << i;
    }
    EXPECT_EQ(r.brain[0].has_learn, 1);  // an eye neuron, source of a learning net
    // The loop above shows only that both beasts agree, which two unmarked neurons would also do.
    // This check and the one before it make sure the marks were set in the first place.
    EXPECT_EQ(b.brain[b.nindex(b.smell[0])].is_out, 1);
    ASSERT_EQ(r.num_optical, 3);
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(index_of(r, r.optical[e].np), index_of(b, b.optical[e].np));
        EXPECT_NEAR(r.optical[e].angle, b.optical[e].angle, 1e-6);  // written with 6 decimals
        // The band comes from "B2" in the eye tag, and each of the group's three neurons became an
        // eye with that band.
        EXPECT_EQ(r.optical[e].band, 2);
    }
    ASSERT_EQ(r.num_bumper, 4);
    // One whisker group of four neurons gives four bumpers, and their order matters because the
    // position in the array decides the direction of the whisker.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(index_of(r, r.bumper[k]), index_of(b, b.bumper[k]));
    EXPECT_EQ(r.bumper_length, 0.2f);
    ASSERT_EQ(r.num_probes, 4);
    EXPECT_EQ(index_of(r, r.probes[3]), index_of(b, b.probes[3]));
    for (auto [x, y] : {std::pair{b.jaws, r.jaws},
                        {b.taste, r.taste},
                        {b.pain, r.pain},
                        {b.hunger, r.hunger},
                        {b.jaws_tired, r.jaws_tired},
                        {b.left_wind, r.left_wind},
                        {b.right_wind, r.right_wind},
                        {b.left_motor, r.left_motor},
                        {b.right_motor, r.right_motor}}) {
        // The original must be bound before the two positions are compared, since a binding unset
        // on both sides would prove nothing about the reader.
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(index_of(r, y), index_of(b, x));
    }
    EXPECT_EQ(r.voice_targets[0], 4.0f);
    EXPECT_EQ(r.right_ear_targets[0], 3.0f);
    EXPECT_EQ(r.fat, 0.5f);
    EXPECT_EQ(r.probe_nglyph, r.find_nglyph(mid->serial));
    // A file holds both the design and the brain built from it. After loading, the two must count
    // as matching, so that the beast can run without being compiled again.
    EXPECT_EQ(r.needs_compile(), 0);
}

/// One accepted body and what it must leave in the beast.
struct GoodCase {
    const char* name;
    std::string body;
    // Receives the beast after a successful read and makes the checks that belong to this body.
    std::function<void(const Beast&)> check;
    // The message is compared as a whole, so a case that leaves this empty also demands that the
    // reader writes nothing to stderr.
    const char* err = "";
};

TEST(BeastRead, AcceptedBodies) {
    const GoodCase cases[] = {
        {"just endbeast", "endbeast",
         [](const Beast& b) {
             // These are the values a beast has when no command sets them. The bumper_length is
             // 0.1 here and not the 0.5 of a newly built beast, so reading resets it first.
             EXPECT_EQ(b.ncount, 0);
             EXPECT_EQ(b.bumper_length, 0.1f);
             EXPECT_EQ(b.fat, 1.0f);
             EXPECT_EQ(b.has_design(), 0);
         }},
        {"forget rate 0 means 10000",
         "num_neurons 5 neuron 1 num_stims 1 connect 4 0.5 0.01 0 endbeast",
         [](const Beast& b) {
             const Stim& s = b.brain[1].s[0];
             EXPECT_EQ(index_of(b, s.ptr), 4);
             EXPECT_EQ(s.w, 0.5f);
             // A forget rate of 0 is replaced by 10000 before the factor is worked out, which
             // gives 0.999999, a link that hardly forgets.
             EXPECT_EQ(s.forget_rate, 10000.0f);
             EXPECT_EQ(s.forget_factor, 0.999999f);
         }},
        {"eye angles in degrees by default",
         "num_neurons 4 num_optical 1 optical 1 45 10 3 endbeast",
         [](const Beast& b) {
             // The line "optical 1 45 10 3" reads as band, angle, focus and neuron. In degrees, 45
             // becomes pi / 4 and 10 becomes pi / 18.
             EXPECT_DOUBLE_EQ(b.optical[0].angle, std::numbers::pi / 4);
             EXPECT_DOUBLE_EQ(b.optical[0].focus, std::numbers::pi / 18);
             EXPECT_EQ(b.optical[0].band, 1);
             EXPECT_EQ(index_of(b, b.optical[0].np), 3);
         }},
        {"radians, then degrees again",
         "num_neurons 4 num_optical 2 radians optical 1 45 10 3 degrees optical 0 90 0 0 "
         "endbeast",
         [](const Beast& b) {
             // The unit word applies to the eyes after it and does not touch those already read:
             // the first keeps 45.0 as given, while the 90 after "degrees" becomes pi / 2.
             EXPECT_EQ(b.optical[0].angle, 45.0);
             EXPECT_EQ(b.optical[0].focus, 10.0);
             EXPECT_DOUBLE_EQ(b.optical[1].angle, std::numbers::pi / 2);
         }},
        {"eight whiskers", "num_bumper 8 endbeast",
         [](const Beast& b) {
             EXPECT_EQ(b.bumper_angle, static_cast<float>(2 * std::numbers::pi / 8));
             EXPECT_EQ(b.num_bumper, 8);
         }},
        {"no whiskers", "num_bumper 0 endbeast",
         [](const Beast& b) {
             // No angle can be worked out from a count of zero, so the default of 0.1 is left in
             // place and no array is made.
             EXPECT_EQ(b.bumper_angle, 0.1f);
             EXPECT_EQ(b.bumper, nullptr);
         }},
        {"comments run to the end of their line",
         "# num_neurons 9\nnum_neurons 2 // fat 0.5\n#\nfat 0.25 endbeast",
         [](const Beast& b) {
             // The count of 9 and the first fat value are inside comments and must have no effect.
             // A lone # ends with its own line, so the fat command on the next line is still read.
             EXPECT_EQ(b.ncount, 2);
             EXPECT_EQ(b.fat, 0.25f);
         }},
        {"output marks from motors and jaws, cleared by taste",
         "num_neurons 4 left_motor 0 right_motor 1 jaws 2 taste 2 jaws_tired 3 endbeast",
         [](const Beast& b) {
             // The commands act in the order of the file. Jaws marks neuron 2 as an output and
             // taste, naming the same neuron later, clears the mark again, while jaws_tired on
             // neuron 3 sets none.
             EXPECT_EQ(b.brain[0].is_out, 1);
             EXPECT_EQ(b.brain[1].is_out, 1);
             EXPECT_EQ(b.brain[2].is_out, 0);
             EXPECT_EQ(b.brain[3].is_out, 0);
             EXPECT_EQ(b.jaws, b.taste);
         }},
        {"a second brain drops the references into the first",
         "num_neurons 3 left_motor 2 num_nose 1 nose 1 0.5 num_optical 1 optical 0 0 0 1 "
         "num_neurons 2 fat 0.5 endbeast",
         [](const Beast& b) {
             // A new brain frees the old neurons, so pointers into it would dangle and are set to
             // null. The organ arrays and their levels do not depend on the brain and stay, as the
             // 0.5 of the nose shows.
             EXPECT_EQ(b.ncount, 2);
             EXPECT_EQ(b.left_motor, nullptr);
             EXPECT_EQ(b.nose[0], nullptr);
             EXPECT_EQ(b.nose_targets[0], 0.5f);
             EXPECT_EQ(b.optical[0].np, nullptr);
         }},
        {"links announced again replace the old ones",
         "num_neurons 2 neuron 0 num_stims 1000 num_stims 1 connect 1 1 -1 1 neuron 1 num_stims 1 "
         "connect 0 1 -1 1 endbeast",
         [](const Beast& b) {
             // Only the last count for a neuron applies: the 1000 announced first is dropped, and
             // the check at endbeast asks for the one link that was listed.
             EXPECT_EQ(b.brain[0].nstims, 1);
             EXPECT_EQ(index_of(b, b.brain[1].s[0].ptr), 0);
         }},
        {"a count announced again starts its entries over",
         "num_neurons 3 num_voice 1 voice 0 1 num_voice 2 voice 1 2 voice 2 3 endbeast",
         [](const Beast& b) {
             // The second count also puts the fill position back to the start. Voice 0 from the
             // first round is gone, and neurons 1 and 2 take slots 0 and 1.
             EXPECT_EQ(index_of(b, b.voice[0]), 1);
             EXPECT_EQ(b.voice_targets[1], 3.0f);
         }},
        {"ProbeNGlyph with more letters",
         "n_design NGlyph DGlyph xywh 0 0 1 1 serial 77 endDGlyph endNGlyph end_n_design "
         "ProbeNGlyphXYZ 77 endbeast",
         [](const Beast& b) {
             // Further letters after ProbeNGlyph are accepted, as the word is matched by its
             // beginning only.
             ASSERT_NE(b.probe_nglyph, nullptr);
             EXPECT_EQ(b.probe_nglyph->serial, 77);
         }},
        {"a probe group that is not there", "ProbeNGlyph 123456 endbeast",
         [](const Beast& b) { EXPECT_EQ(b.probe_nglyph, nullptr); },
         "Warning -- probe NGlyph not found\n"},
        {"a damaged group section does not stop the reader",
         "n_design NGlyph bogus end_n_design fat 0.5 endbeast",
         [](const Beast& b) {
             // The group is kept as far as it was read, and the list reader picks up at
             // end_n_design. The error is reported but the result is still 0, so callers cannot
             // tell a damaged group from the result alone.
             ASSERT_NE(b.n_design, nullptr);
             EXPECT_EQ(b.n_design->next, nullptr);
             EXPECT_EQ(b.fat, 0.5f);
         },
         "NGlyph::read_file: bad command [bogus]\n"},
        {"embedded drawing and board-object section",
         "boardo xy 3 4 endboardo glyph np 1     xyc 1 2 15 endglyph endbeast",
         [](const Beast& b) {
             EXPECT_EQ(b.x, 3.0f);
             EXPECT_EQ(b.y, 4.0f);
             ASSERT_EQ(b.glyph.num_points, 1);
             // Coordinates lie in pairs, so index 1 is the y of the first point and index 2 would
             // be the x of the second.
             EXPECT_EQ(b.glyph.points[1], 2.0f);
         }},
        {"pain index 0", "num_neurons 1 pain 0 endbeast",
         [](const Beast& b) { EXPECT_EQ(b.pain, &b.brain[0]); }},
        // Organ counts: a few dozen are taken whatever follows; more need a file that can
        // list them, though the entries themselves may be missing.
        {"64 eyes with no entries", "num_optical 64 num_probes 64 endbeast",
         [](const Beast& b) {
             // Up to 64 entries are accepted without looking at the length of the file; 65 in an
             // equally short file is refused in the table of bad bodies.
             EXPECT_EQ(b.num_optical, 64);
             EXPECT_EQ(b.optical[63].np, nullptr);
             EXPECT_EQ(b.num_probes, 64);
         }},
        {"a long count in a file long enough for its entries",
         "num_bumper 100\n# " + std::string(900, 'x') + "\nendbeast",
         [](const Beast& b) {
             // The comment line serves as padding. With some 900 characters left a count of 100 is
             // believed, whereas 200 with about 600 characters left is refused.
             EXPECT_EQ(b.num_bumper, 100);
             EXPECT_EQ(b.bumper_angle, static_cast<float>(2 * std::numbers::pi / 100));
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up afresh for each case. The case with a missing probe group pauses for two seconds,
        // which on the headless clock takes no real time.
        vtest::headless("");
        Beast b;
        const auto outcome = read_body(b, c.body);
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace names
        // the one that failed.
        ASSERT_EQ(outcome.result, 0) << outcome.err;
        EXPECT_EQ(outcome.err, c.err);
        c.check(b);
    }
}

TEST(BeastRead, PartlyReadGroupsHoldNoNumberTheirWriterCouldNotReadBack) {
    // A group whose section fails is kept as far as it was read, and the word after it is
    // taken as the one between sections: each body below reads. An overflowing number in the
    // kept group must not stay, or the beast is written with "inf" and no longer loads.
    const std::string group = "n_design NGlyph DGlyph xywh 1 2 3 4 serial 2 endDGlyph ";
    // The word NGlyph follows straight after the bad number, which keeps the list going, and the
    // rest closes it properly. Without these words the read would fail and there would be no kept
    // group to write.
    const std::string rest = " NGlyph endNGlyph end_n_design endbeast";
    // A float ends near 3.4e38, so 1e39 and 1e40 fit a double but overflow on being stored, while
    // 1e400 is too large even for a double. The cases cover both ways of reaching infinity, in the
    // neuron settings and in the box of the group.
    const std::string cases[] = {
        group + "s_seek 0.5 s_leak 1 c_sus 1e40" + rest,
        group + "s_seek -1e39" + rest,
        group + "s_leak 1e400" + rest,
        "n_design NGlyph DGlyph xywh 1 2 3 1e39" + rest,
        // The input the beast reader's fuzz target found it with.
        vtest::read_text(std::string(VORLAN_DIST_DIR) +
                         "/../tests/data/beast/fuzz_overflowing_c_sus.txt"),
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body.substr(0, 80));
        Beast b;
        ASSERT_EQ(read_body(b, body).result, 0);
        const std::string written = written_text([&](FILE* fp) { return b.write_file(fp, 1); });
        EXPECT_EQ(written.find("inf"), std::string::npos) << written;
        // Reading the written text into a new beast is the real requirement; the search for "inf"
        // only makes the cause plain when it fails.
        Beast again;
        EXPECT_EQ(read_body(again, written).result, 0);
    }
}

TEST(BeastRead, MissingProbeGroupPausesTwoSeconds) {
    auto& clock = vtest::headless("");
    Beast b;
    // The pause is measured on the virtual clock. The upper bound of 2100 catches a pause made
    // twice, and the 100 ms of slack leaves room for a step of the clock.
    const auto start = clock.virtual_ms();
    ASSERT_EQ(read_body(b, "ProbeNGlyph 5 endbeast").result, 0);
    EXPECT_GE(clock.virtual_ms() - start, 2000u);
    EXPECT_LT(clock.virtual_ms() - start, 2100u);
}

/// A body the reader refuses, with a piece of the message it must write (or "" for none).
struct BadCase {
    std::string body;
    // Looked for anywhere in the output, so a piece of the message is enough. An empty string is
    // found in any text, which means such a case checks the result and the emptied beast but no
    // wording.
    const char* err;
};

TEST(BeastRead, RefusedBodiesEmptyTheBeast) {
    // Several cases sit just beyond a limit: 1048577 neurons, 4194305 links, and 32768 eyes, where
    // 32767 is the most a short can hold. Changing a limit in the reader means changing both the
    // number in the body and the range in its message.
    const BadCase cases[] = {
        // Missing operands and missing end.
        {"", ""},
        {"fat", ""},
        {"fat x endbeast", ""},
        {"num_neurons", ""},
        {"num_neurons 2 neuron 0 num_stims 1 connect 1 0.5 -1 endbeast", ""},
        {"num_neurons 2 num_optical 1 optical 0 0 0", ""},
        {"num_neurons 2 num_nose 1 nose 0 endbeast", ""},
        {"num_neurons 2", ""},
        {"n_design NGlyph endNGlyph", ""},
        {"glyphfile", ""},
        // Brain, current neuron and arrays required.
        {"neuron 0 endbeast", "[neuron 0] names a neuron before num_neurons"},
        {"num_neurons 0 neuron 0 endbeast", "[neuron 0] names a neuron before num_neurons"},
        {"num_stims 1 endbeast", ""},
        {"num_neurons 2 num_stims 1 endbeast", ""},
        {"num_neurons 2 connect 1 1 -1 1 endbeast", ""},
        {"num_neurons 2 stimin_leak 0.5 endbeast", ""},
        {"num_neurons 2 charge_sustain 0.5 endbeast", ""},
        {"num_neurons 2 neuron 0 connect 1 1 -1 1 endbeast", ""},
        {"num_neurons 2 neuron 0 num_stims 1 connect 1 1 -1 1 connect 0 1 -1 1 endbeast", ""},
        {"num_neurons 2 optical 0 0 0 1 endbeast", ""},
        {"num_neurons 2 num_optical 1 optical 0 0 0 1 optical 0 0 0 1 endbeast", ""},
        {"num_neurons 2 bumper 0 endbeast", ""},
        {"num_neurons 2 num_bumper 1 bumper 0 bumper 1 endbeast", ""},
        {"num_neurons 2 num_bumper 0 bumper 0 endbeast", ""},
        {"num_neurons 2 nose 0 0.5 endbeast", ""},
        {"num_neurons 2 num_smell 1 smell 0 1 smell 1 1 endbeast", ""},
        {"num_neurons 2 left_ear 0 1 endbeast", ""},
        {"num_neurons 2 right_ear 0 1 endbeast", ""},
        {"num_neurons 2 voice 0 1 endbeast", ""},
        {"num_neurons 2 num_probes 1 probe 0 probe 0 endbeast", ""},
        {"num_neurons 2 probe 0 endbeast", ""},
        {"left_motor 0 endbeast", "[left_motor 0] names a neuron before num_neurons"},
        {"hunger 0 endbeast", "[hunger 0] names a neuron before num_neurons"},
        // Neuron indices outside the brain.
        {"num_neurons 2 pain -1 endbeast", "[pain -1] names a neuron outside 0 .. 1"},
        {"num_neurons 2 neuron 2 endbeast", "[neuron 2] names a neuron outside 0 .. 1"},
        {"num_neurons 2 neuron 0 num_stims 1 connect 7 1 -1 1 endbeast",
         "[connect 7] names a neuron outside 0 .. 1"},
        {"num_optical 1 optical 0 0 0 1 endbeast", "[optical 1] names a neuron before num_neurons"},
        {"num_neurons 2 num_optical 1 optical 0 0 0 -3 endbeast",
         "[optical -3] names a neuron outside 0 .. 1"},
        {"num_neurons 2 num_bumper 1 bumper 2 endbeast", "[bumper 2] names a neuron outside"},
        {"num_neurons 2 num_nose 1 nose 5 0.5 endbeast", "[nose 5] names a neuron outside"},
        {"num_neurons 2 num_smell 1 smell 5 0.5 endbeast", "[smell 5]"},
        {"num_neurons 2 num_left_ears 1 left_ear 5 0.5 endbeast", "[left_ear 5]"},
        {"num_neurons 2 num_right_ears 1 right_ear 5 0.5 endbeast", "[right_ear 5]"},
        {"num_neurons 2 num_voice 1 voice 5 0.5 endbeast", "[voice 5]"},
        {"num_neurons 2 num_probes 1 probe 9 endbeast", "[probe 9]"},
        {"num_neurons 2 right_wind 2 endbeast", "[right_wind 2]"},
        {"num_neurons 2 taste 99999999999 endbeast", "[taste 99999999999]"},
        // Counts no real beast holds.
        {"num_neurons -1 endbeast", "[num_neurons -1] is not a count from 0 to 1048576"},
        {"num_neurons 1048577 endbeast", "[num_neurons 1048577] is not a count"},
        {"num_neurons 2 neuron 0 num_stims -2 endbeast", "[num_stims -2] is not a count"},
        {"num_neurons 2 neuron 0 num_stims 4194305 endbeast",
         "[num_stims 4194305] is not a count from 0 to 4194304"},
        // A short file cannot hold the links it announces (the brain's total bound would
        // need a file of tens of megabytes to be reached).
        {"num_neurons 2 neuron 0 num_stims 2500000 neuron 1 num_stims 2500000 endbeast",
         "[num_stims 2500000] is more than the file holds"},
        // Every announced link must be listed by the end tag: a link without a target would
        // be written back as a link to neuron 0.
        {"num_neurons 2 neuron 0 num_stims 2 connect 1 0.5 -1 0 endbeast",
         "[num_stims 2] of neuron 0: only 1 links are listed"},
        {"num_neurons 3 neuron 2 num_stims 1 neuron 0 num_stims 0 endbeast",
         "[num_stims 1] of neuron 2: only 0 links are listed"},
        {"num_optical 32768 endbeast", "[num_optical 32768] is not a count from 0 to 32767"},
        {"num_optical -1 endbeast", "[num_optical -1]"},
        {"num_bumper 40000 endbeast", "[num_bumper 40000]"},
        {"num_probes -5 endbeast", "[num_probes -5]"},
        {"num_nose 32768 endbeast", "[num_nose 32768]"},
        {"num_voice -1 endbeast", "[num_voice -1]"},
        // Organ counts the rest of the file could not list.
        {"num_optical 65 endbeast", "[num_optical 65] is more than the file holds"},
        {"num_bumper 32767 endbeast", "[num_bumper 32767] is more than the file holds"},
        {"num_probes 200 # " + std::string(600, 'x') + "\nendbeast",
         "[num_probes 200] is more than the file holds"},
        {"num_nose 1000 endbeast", "[num_nose 1000] is more than the file holds"},
        {"num_smell 65 endbeast", "[num_smell 65]"},
        {"num_left_ears 65 endbeast", "[num_left_ears 65]"},
        {"num_right_ears 65 endbeast", "[num_right_ears 65]"},
        {"num_voice 32767 endbeast", "[num_voice 32767]"},
        // Sections of other classes.
        {"boardo xy 1 endboardo endbeast", ""},
        {"boardo bogus endboardo endbeast", "BoardO::read_file:: Bad command [bogus]"},
        {"glyph np 1 xyc 0 0 1 xyc 1 1 1 endglyph endbeast", ""},
        {"glyphfile /no/such/file.gly endbeast", ""},
        {"c_design CGlyph bogus end_c_design endbeast", "CGlyph::read_file: bad command [bogus]"},
        {"c_design CGlyph", ""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.body);
        Beast b;
        // The beast starts with a group and a body point, so that the checks below can tell an
        // emptied beast from one that never held anything.
        add_group(b, "kept?");
        b.glyph.add_point(0, 0, 1);
        const auto outcome = read_body(b, c.body);
        EXPECT_EQ(outcome.result, 3);
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        EXPECT_EQ(b.ncount, 0);
        EXPECT_EQ(b.brain, nullptr);
        EXPECT_EQ(b.n_design, nullptr);
        EXPECT_EQ(b.c_design, nullptr);
        EXPECT_EQ(b.glyph.num_points, 0);
        // A new beast has 0.5 here, so 0.1 shows that the reset was made.
        EXPECT_EQ(b.bumper_length, 0.1f);
    }
}

// An unknown command also gives 3, but unlike a bad operand it leaves the beast as read so far.
// Callers of the body reader must not take a 3 to mean an empty beast.
TEST(BeastRead, UnknownWordStopsWithoutEmptying) {
    struct Case {
        const char* body;
        const char* err;
    } cases[] = {
        {"num_neurons 2 fat 0.5 endfoo fat 0.25 endbeast",
         "Beast::read_file: (odd end tag): Bad command [endfoo]\n"},
        {"num_neurons 2 fat 0.5 end_n_design endbeast",
         "Beast::read_file: (odd end tag): Bad command [end_n_design]\n"},
        {"num_neurons 2 fat 0.5 wings 2 endbeast", "Beast::read_file:: Bad command [wings]\n"},
        {"num_neurons 2 fat 0.5 ## endbeast", "Beast::read_file:: Bad command [##]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Beast b;
        const auto outcome = read_body(b, c.body);
        EXPECT_EQ(outcome.result, 3);
        // Words that begin with "end" are reported as odd end tags and others plainly. The text
        // must match in full, which also shows that reading stopped at the first bad word.
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(b.ncount, 2);  // what was read stays
        // In the first case a second fat command stands after the bad word; the value of 0.5 shows
        // that it was not carried out.
        EXPECT_EQ(b.fat, 0.5f);
    }
}

// ---------------------------------------------------------------------------------------------
// Files by name

TEST(BeastFile, ByNameOpenHeaderAndBody) {
    vtest::headless("");
    const std::string dir = vtest::temp_dir();
    HandBeast h;
    const std::string path = dir + "/HAND.BST";
    ASSERT_EQ(h.b.write_file(path.c_str(), 0), 0);
    const std::string text = vtest::read_text(path);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. Writing by name puts the beastfile line before the body, which the writer for an
    // open file leaves out.
    EXPECT_EQ(text.rfind("beastfile\nboardo\n", 0), 0u);

    Beast r;
    EXPECT_EQ(r.read_file(path.c_str(), 1), 0);
    EXPECT_EQ(r.ncount, 3);
    EXPECT_STREQ(r.from_file, "");  // the beast's own file name is not recorded
    vtest::write_text(dir + "/lower.bst", text);
    EXPECT_EQ(r.read_file((dir + "/LOWER.BST").c_str(), 0), 0);  // names match in any case

    // A file that cannot be opened leaves the beast as it was.
    EXPECT_EQ(r.read_file((dir + "/MISSING.BST").c_str(), 0), 1);
    // A file that fails to open gives 1 and is noticed before the reset. The failures below happen
    // after opening, give 3 and do empty the beast.
    EXPECT_EQ(r.ncount, 3);

    struct Case {
        const char* text;
        const char* err;
    } cases[] = {
        {"", ""},
        {"glyphfile np 0 endglyph", "is not a beast file\n"},
        {"beastfile num_neurons 2", ""},
        {"beastfile wings endbeast", "Bad command [wings]"},  // emptied by name in every case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bad = dir + "/BAD.BST";
        vtest::write_text(bad, c.text);
        // Loads the good file again before each bad one. Without this, the beast would already be
        // empty from the case before, and the checks that it was emptied would pass on their own.
        ASSERT_EQ(r.read_file(path.c_str(), 0), 0);
        const std::string err =
            vtest::stderr_of([&] { EXPECT_EQ(r.read_file(bad.c_str(), 0), 3); });
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(r.ncount, 0);
        EXPECT_EQ(r.has_design(), 0);
        EXPECT_EQ(r.glyph.num_points, 0);
    }
    // Relies on the loop having left its last text in BAD.BST, so a case added at the end of the
    // table changes what is read here. The exact comparison shows that the message is written
    // once, with nothing around it.
    EXPECT_EQ(vtest::stderr_of([&] { r.read_file((dir + "/BAD.BST").c_str(), 0); }),
              "Beast::read_file:: Bad command [wings]\n");
    vtest::write_text(dir + "/BAD.BST", "glyphfile");
    // The first word is checked before the body is read. A drawing file gets this message with its
    // path, and not a complaint about a bad command.
    EXPECT_EQ(vtest::stderr_of([&] { r.read_file((dir + "/BAD.BST").c_str(), 0); }),
              "file " + dir + "/BAD.BST is not a beast file\n");
}

// The drawing is loaded while the body is being read, and its points become those of the beast. A
// name that cannot be read makes the whole body fail, as the table of refused bodies shows.
TEST(BeastFile, GlyphfileCommandReadsTheNamedDrawing) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BODY.GLY", "glyphfile np 2 xyc 0 0 15 xyc 3 0 15 endglyph\n");
    Beast b;
    const auto outcome = read_body(b, "glyphfile " + dir + "/BODY.GLY endbeast");
    ASSERT_EQ(outcome.result, 0) << outcome.err;
    EXPECT_EQ(b.glyph.num_points, 2);
    // Index 2 is the x of the second point, taken from "xyc 3 0 15".
    EXPECT_EQ(b.glyph.points[2], 3.0f);
}

}  // namespace
