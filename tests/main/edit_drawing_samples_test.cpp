// The sample drawings shipped in data/: readable, written as the editor writes them, without
// empty segments, and within the object's circle give or take a tail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "boardo/boardo.h"
#include "support/test_support.h"

namespace {

class SampleDrawing : public testing::TestWithParam<const char*> {};

TEST_P(SampleDrawing, ReadsAndWritesBackUnchanged) {
    const std::string path = std::string(VORLAN_DIST_DIR) + "/" + GetParam();
    BoardGlyph g;
    ASSERT_EQ(g.read_file(path.c_str()), 0) << path;
    EXPECT_GT(g.nsegs(), 1);
    EXPECT_NE(g.colors[0], -1);

    // Saving it from the editor (which first drops empty segments) gives the same file.
    BoardGlyph cleaned = g;
    cleaned.clean_segs();
    EXPECT_EQ(cleaned.num_points, g.num_points);
    const std::string copy = vtest::temp_dir() + "/COPY.GLY";
    ASSERT_EQ(cleaned.write_file(copy.c_str(), 0), 0);
    EXPECT_EQ(vtest::read_text(copy), vtest::read_text(path));

    for (int i = 0; i < g.num_points; ++i) {
        EXPECT_LE(std::hypot(g.points[2 * i], g.points[2 * i + 1]), 1.25f) << "point " << i;
        EXPECT_TRUE(g.colors[i] >= -2 && g.colors[i] <= 15) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, SampleDrawing,
                         testing::Values("SAMPLE.GLY", "ROCK.GLY", "default.gly",
                                         "help/segments.gly"));

}  // namespace
