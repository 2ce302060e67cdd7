// The sample beasts of the distribution load cleanly and their designs compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

// Adds up the incoming links of every neuron, a cheap figure for noticing when a recompile gains
// or loses connections.
long total_links(const Beast& b) {
    long n = 0;
    for (int i = 0; i < b.ncount; ++i) n += b.brain[i].nstims;
    return n;
}

/// Every organ a beast can have, as (name, bound).
std::vector<std::pair<const char*, bool>> organs(const Beast& b) {
    // The count is tested before element 0 is read, so an organ with no entries yields false
    // without touching its array. Only the first entry of each array is looked at. The order of
    // the list is fixed, which lets callers compare two results position by position.
    return {{"eyes", b.num_optical > 0 && b.optical[0].np},
            {"whiskers", b.num_bumper > 0 && b.bumper[0]},
            {"nose", b.num_nose > 0 && b.nose[0]},
            {"smell", b.num_smell > 0 && b.smell[0]},
            {"left ear", b.num_left_ears > 0 && b.left_ears[0]},
            {"right ear", b.num_right_ears > 0 && b.right_ears[0]},
            {"voice", b.num_voice > 0 && b.voice[0]},
            {"jaws", b.jaws != nullptr},
            {"taste", b.taste != nullptr},
            {"jaws tired", b.jaws_tired != nullptr},
            {"pain", b.pain != nullptr},
            {"hunger", b.hunger != nullptr},
            {"left wind", b.left_wind != nullptr},
            {"right wind", b.right_wind != nullptr},
            {"left wheel", b.left_motor != nullptr},
            {"right wheel", b.right_motor != nullptr},
            {"probes", b.num_probes > 0 && b.probes[0]}};
}

// Loads each listed sample, notes its size and organs, then compiles the same beast again and
// expects the same figures.
TEST(BeastSamples, LoadCleanlyAndCompileAgain) {
    struct Sample {
        const char* file;
        // Set for SIMPLE.BST alone, which must have all 17 entries of organs() bound. For the
        // others the bindings only have to survive the recompile unchanged.
        bool every_organ;
    } samples[] = {{"SIMPLE.BST", true},   {"SEEKER.BST", false}, {"AVOIDER.BST", false},
                   {"FORAGER.BST", false}, {"FOOD.BST", false},   {"PREDATOR.BST", false},
                   {"PREY.BST", false},    {"CALLER.BST", false}, {"LISTENER.BST", false},
                   {"LEARNER.BST", false}, {"VEH2A.BST", false},  {"VEH2B.BST", false},
                   {"VEH3A.BST", false},   {"VEH3B.BST", false}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        vtest::headless("");
        Beast b;
        const std::string path = std::string(VORLAN_DIST_DIR) + "/" + s.file;
        int read = -1;
        // An empty capture is what counts as a clean load: any complaint on stderr fails the
        // sample even if read_file returns 0.
        EXPECT_EQ(vtest::stderr_of([&] { read = b.read_file(path.c_str(), 0); }), "");
        ASSERT_EQ(read, 0);
        EXPECT_GT(b.ncount, 0);
        EXPECT_EQ(b.has_design(), 1);
        // The file brings its own brain along with the design, so nothing is left to compile after
        // reading.
        EXPECT_EQ(b.needs_compile(), 0);
        EXPECT_GT(b.glyph.num_points, 2);
        ASSERT_NE(b.probe_nglyph, nullptr);
        // Holds plain flags instead of neuron pointers, so it stays usable after compile_design
        // has replaced the brain.
        const auto from_file = organs(b);
        for (const auto& [name, bound] : from_file) {
            if (s.every_organ) {
                EXPECT_TRUE(bound) << name;
            }
        }
        // Both totals must be taken before the compile below, which rebuilds the brain they are
        // counted from.
        const int neurons = b.ncount;
        const long links = total_links(b);

        // The design in the file is the one the brain was compiled from.
        int result = -1;
        EXPECT_EQ(vtest::stderr_of([&] { result = b.compile_design(); }), "");
        ASSERT_EQ(result, 0);
        EXPECT_EQ(b.ncount, neurons);
        EXPECT_EQ(total_links(b), links);
        const auto compiled = organs(b);
        for (std::size_t k = 0; k < compiled.size(); ++k)
            EXPECT_EQ(compiled[k].second, from_file[k].second) << compiled[k].first;
    }
}

/// Every beast file of the distribution.
std::vector<std::string> sample_beasts() {
    std::vector<std::string> files;
    // The extension match is case-sensitive, so a file ending in .bst would be passed over.
    for (const auto& e : std::filesystem::directory_iterator(VORLAN_DIST_DIR))
        if (e.path().extension() == ".BST") files.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting makes each run visit the files in the
    // same sequence.
    std::sort(files.begin(), files.end());
    return files;
}

/// The brain stored in each sample file is exactly the one the compiler makes of the file's
/// design: same neurons with the same parameters, and the same links in the same order with
/// the same targets, weights and rates, and the same organ bindings.
TEST(BeastSamples, StoredBrainIsTheCompiledDesign) {
    const std::vector<std::string> files = sample_beasts();
    // Without this, an empty directory would let the loop below run zero times and the test pass.
    ASSERT_GE(files.size(), 2u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        vtest::headless("");
        const std::string path = std::string(VORLAN_DIST_DIR) + "/" + file;
        // Both beasts read the same file, but only the second is recompiled, so the first keeps
        // the brain as stored for comparison.
        Beast stored, compiled;
        ASSERT_EQ(stored.read_file(path.c_str(), 0), 0);
        ASSERT_EQ(compiled.read_file(path.c_str(), 0), 0);
        ASSERT_EQ(compiled.has_design(), 1);
        int result = -1;
        EXPECT_EQ(vtest::stderr_of([&] { result = compiled.compile_design(); }), "");
        ASSERT_EQ(result, 0);
        // Has to be an assertion: the loop indexes both brains by the stored count and would run
        // past the shorter one. The link and eye counts below are asserted for the same reason.
        ASSERT_EQ(stored.ncount, compiled.ncount);
        for (int i = 0; i < stored.ncount; ++i) {
            const Neuron& a = stored.brain[i];
            const Neuron& b = compiled.brain[i];
            SCOPED_TRACE("neuron " + std::to_string(i));
            EXPECT_EQ(a.stimin_seek, b.stimin_seek);
            EXPECT_EQ(a.stimin_leak, b.stimin_leak);
            EXPECT_EQ(a.charge_sustain, b.charge_sustain);
            EXPECT_EQ(a.is_out, b.is_out);
            EXPECT_EQ(a.has_learn, b.has_learn);
            ASSERT_EQ(a.nstims, b.nstims);
            for (int k = 0; k < a.nstims; ++k) {
                SCOPED_TRACE("link " + std::to_string(k));
                // The two brains are separate arrays, so the pointers can never be equal; the
                // position of the target within its own brain is what can be compared.
                EXPECT_EQ(stored.nindex(a.s[k].ptr), compiled.nindex(b.s[k].ptr));
                // Weights and rates are compared exactly, so the values read from the file must
                // equal the compiler's to the last bit.
                EXPECT_EQ(a.s[k].w, b.s[k].w);
                EXPECT_EQ(a.s[k].learn_rate, b.s[k].learn_rate);
                EXPECT_EQ(a.s[k].forget_rate, b.s[k].forget_rate);
            }
        }
        const auto sa = organs(stored);
        const auto cb = organs(compiled);
        // This only shows that the same organs are bound in both; the index checks after it show
        // that wheels and jaws sit on the same neurons.
        for (std::size_t k = 0; k < sa.size(); ++k)
            EXPECT_EQ(sa[k].second, cb[k].second) << sa[k].first;
        // Null maps to -1 because nindex returns 0 for it, which would make an unbound motor look
        // the same as one bound to neuron 0.
        auto idx = [](const Beast& b, const Neuron* n) { return n ? b.nindex(n) : -1; };
        EXPECT_EQ(idx(stored, stored.left_motor), idx(compiled, compiled.left_motor));
        EXPECT_EQ(idx(stored, stored.right_motor), idx(compiled, compiled.right_motor));
        EXPECT_EQ(idx(stored, stored.jaws), idx(compiled, compiled.jaws));
        ASSERT_EQ(stored.num_optical, compiled.num_optical);
        for (int k = 0; k < stored.num_optical; ++k) {
            // The file keeps eye angles with six decimals.
            EXPECT_NEAR(stored.optical[k].angle, compiled.optical[k].angle, 1e-6);
            EXPECT_NEAR(stored.optical[k].focus, compiled.optical[k].focus, 1e-6);
            EXPECT_EQ(stored.optical[k].band, compiled.optical[k].band);
        }
        ASSERT_EQ(stored.num_bumper, compiled.num_bumper);
        // Allows a difference of a few units in the last place, where the plain equality used for
        // the weights allows none.
        EXPECT_FLOAT_EQ(stored.bumper_length, compiled.bumper_length);
    }
}

}  // namespace
