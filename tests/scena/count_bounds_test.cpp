// Counts announced in files: a small file cannot make the program allocate more than the file
// can hold, a count beyond 32 bits does not wrap, and a scene cannot multiply one big object
// into gigabytes by naming it many times. Files that list fewer items than they announce, or
// exactly as many, keep loading.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <new>
#include <string>

#include "beast/beast.h"
#include "scena/scena.h"
#include "support/test_support.h"

namespace {

struct CountCase {
    const char* name;
    const char* kind;  // "glyph" or "beast"
    std::string body;  // the file after its magic word
    int expected;      // read_file's result
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

std::string points(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "xyc " + std::to_string(i) + " 0 15\n";
    return s;
}

const CountCase count_cases[] = {
    {"drawing_announcing_more_than_its_bytes", "glyph", "np 100000 " + points(2) + "endglyph\n", 3},
    {"drawing_count_beyond_32_bits", "glyph", "np 4294967298 " + points(2) + "endglyph\n", 3},
    {"drawing_count_far_beyond_64_bits", "glyph",
     "np 99999999999999999999999 " + points(2) + "endglyph\n", 3},
    {"drawing_with_a_few_points_missing", "glyph", "np 5 " + points(2) + "endglyph\n", 0},
    {"drawing_filled_exactly", "glyph", "np 3 " + points(3) + "endglyph\n", 0},
    {"beast_links_more_than_its_bytes", "beast",
     "num_neurons 2 neuron 0 num_stims 3000000 connect 1 0.5 -1 0 endbeast\n", 3},
    {"beast_links_filled", "beast",
     "num_neurons 2 neuron 0 num_stims 2 connect 1 0.5 -1 0 connect 0 1 -1 0 endbeast\n", 0},
};

class AnnouncedCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(AnnouncedCounts, AreBoundByWhatTheFileHolds) {
    const CountCase& c = GetParam();
    const std::string dir = vtest::temp_dir();
    const bool glyph = std::string(c.kind) == "glyph";
    const std::string path = dir + (glyph ? "/X.GLY" : "/X.BST");
    vtest::write_text(path, std::string(glyph ? "glyphfile\n" : "beastfile\n") + c.body);
    if (glyph) {
        BoardGlyph g;
        EXPECT_EQ(g.read_file(path.c_str()), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(g.num_points, 0);
        }
    } else {
        Beast b;
        EXPECT_EQ(b.read_file(path.c_str(), 0), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(b.ncount, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AnnouncedCounts, ::testing::ValuesIn(count_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

/// A scene naming the file `target` (of kind `word`) `times` times.
std::string scene_naming(const char* word, const std::string& target, int times) {
    std::string s = "scenariofile\n";
    for (int i = 0; i < times; ++i) s += std::string(word) + " " + target + "\n";
    return s + "endscenario\n";
}

TEST(SceneBounds, OneBigBeastNamedManyTimesIsRefused) {
    const std::string dir = vtest::temp_dir();
    // A tiny file announcing the largest brain a beast may have (neurons need no lines).
    vtest::write_text(dir + "/BIG.BST", "beastfile\nnum_neurons " +
                                            std::to_string(BEAST_MAX_NEURONS) + "\nendbeast\n");
    vtest::write_text(dir + "/TWO.SCN", scene_naming("beastfile", dir + "/BIG.BST", 2));
    vtest::write_text(dir + "/MANY.SCN", scene_naming("beastfile", dir + "/BIG.BST", 3));
    Scenario sc;
    EXPECT_EQ(sc.read_file((dir + "/TWO.SCN").c_str()), 0);  // the bound leaves room for two
    EXPECT_EQ(sc.read_file((dir + "/MANY.SCN").c_str()), 3);
    EXPECT_EQ(sc.beasts, nullptr);
}

TEST(SceneBounds, OneBigDrawingNamedManyTimesIsRefused) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BIG.GLY", "glyphfile\nnp " + std::to_string(BOARD_GLYPH_MAX_POINTS) +
                                            " " + points(BOARD_GLYPH_MAX_POINTS) + "endglyph\n");
    vtest::write_text(dir + "/BIG.BO",
                      "boardofile\nradi 1\nglyphfile " + dir + "/BIG.GLY\nendboardo\n");
    vtest::write_text(dir + "/MANY.SCN", scene_naming("boardofile", dir + "/BIG.BO", 3));
    Scenario sc;
    EXPECT_EQ(sc.read_file((dir + "/MANY.SCN").c_str()), 3);
    EXPECT_EQ(sc.boardos, nullptr);
}

/// A scene of `beasts` embedded beasts, each announcing `count` of every organ and listing
/// none of their entries.
std::string organ_scene(int beasts, int count) {
    // Appended rather than `" " + to_string(...)`: g++ 12 at -O3 warns falsely (-Wrestrict) on
    // a literal added to a temporary string.
    std::string n = " ";
    n += std::to_string(count);
    std::string beast = "beast\n";
    for (const char* word : {"num_optical", "num_bumper", "num_nose", "num_smell", "num_left_ears",
                             "num_right_ears", "num_voice", "num_probes"})
        beast += std::string(word) + n + "\n";
    beast += "endbeast\n";
    std::string s = "scenariofile\n";
    for (int i = 0; i < beasts; ++i) s += beast;
    return s + "endscenario\n";
}

/// What read_scene_within_512_mb gives when the reader ran out of memory.
constexpr int OUT_OF_MEMORY = 99;

/// Reads `path` as a scene in a child process whose address space is limited to 512 MB (left
/// unlimited in sanitizer builds, which reserve far more): the reader's result, OUT_OF_MEMORY,
/// or -1 when the child did not end normally.
int read_scene_within_512_mb(const std::string& path) {
    return vtest::in_child_within(60, [&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{512ul << 20, 512ul << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
        try {
            Scenario sc;
            return sc.read_file(path.c_str());
        } catch (const std::bad_alloc&) {
            return OUT_OF_MEMORY;
        }
    });
}

TEST(SceneBounds, BeastsAnnouncingEveryOrganStayWithinTheFile) {
    const std::string dir = vtest::temp_dir();
    // About 1,000 beasts in 170 KB, each asking for 32,767 of everything: 3.5 GB if believed.
    const std::string hostile = organ_scene(1000, BEAST_MAX_ORGANS);
    ASSERT_LT(hostile.size(), 200000u);
    vtest::write_text(dir + "/HOSTILE.SCN", hostile);
    EXPECT_EQ(read_scene_within_512_mb(dir + "/HOSTILE.SCN"), 3);
    // Counts a few dozen long without their entries still load, a thousand beasts of them.
    vtest::write_text(dir + "/SLACK.SCN", organ_scene(1000, 64));
    EXPECT_EQ(read_scene_within_512_mb(dir + "/SLACK.SCN"), 0);
}

}  // namespace
