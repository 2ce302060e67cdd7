// The sample beasts of the distribution load cleanly and their designs compile.
#include <gtest/gtest.h>

#include <string>

#include "beast/beast.h"
#include "support/test_support.h"

namespace {

long total_links(const Beast& b) {
    long n = 0;
    for (int i = 0; i < b.ncount; ++i) n += b.brain[i].nstims;
    return n;
}

/// Every organ a beast can have, as (name, bound).
std::vector<std::pair<const char*, bool>> organs(const Beast& b) {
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

TEST(BeastSamples, LoadCleanlyAndCompileAgain) {
    struct Sample {
        const char* file;
        bool every_organ;
    } samples[] = {{"SIMPLE.BST", true}, {"SEEKER.BST", false}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        vtest::headless("");
        Beast b;
        const std::string path = std::string(VORLAN_DIST_DIR) + "/" + s.file;
        testing::internal::CaptureStderr();
        ASSERT_EQ(b.read_file(path.c_str(), 0), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_GT(b.ncount, 0);
        EXPECT_EQ(b.has_design(), 1);
        EXPECT_EQ(b.needs_compile(), 0);
        EXPECT_GT(b.glyph.num_points, 2);
        ASSERT_NE(b.probe_nglyph, nullptr);
        const auto from_file = organs(b);
        for (const auto& [name, bound] : from_file) {
            if (s.every_organ) {
                EXPECT_TRUE(bound) << name;
            }
        }
        const int neurons = b.ncount;
        const long links = total_links(b);

        // The design in the file is the one the brain was compiled from.
        testing::internal::CaptureStderr();
        ASSERT_EQ(b.compile_design(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(b.ncount, neurons);
        EXPECT_EQ(total_links(b), links);
        const auto compiled = organs(b);
        for (std::size_t k = 0; k < compiled.size(); ++k)
            EXPECT_EQ(compiled[k].second, from_file[k].second) << compiled[k].first;
    }
}

}  // namespace
