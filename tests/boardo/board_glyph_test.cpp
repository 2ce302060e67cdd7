// BoardGlyph: storage, segment editing, pick, dist, the sight ray test and the drawing file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "boardo/boardo.h"
#include "boardo_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

// One stored point: its position and the colour code of the line that ends there, where -1 means
// the pen was up. The tests build drawings from lists of these with make and read them back with
// contents, so one comparison covers count, order, positions and codes. Equality on the floats is
// exact, so expected values must be ones the code under test yields without rounding.
struct Pt {
    float x, y;
    int c;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y && c == o.c; }
};

// googletest finds this operator when a comparison of points fails and prints readable triples
// instead of raw bytes. It has to stay in the same namespace as Pt for that lookup to work.
std::ostream& operator<<(std::ostream& os, const Pt& p) {
    return os << "(" << p.x << "," << p.y << "," << p.c << ")";
}

// Goes through add_point, so nearly all tests here lean on that method too. An empty list adds
// nothing and gives the drawing as default constructed.
BoardGlyph make(const std::vector<Pt>& pts) {
    BoardGlyph g;
    for (const Pt& p : pts) g.add_point(p.x, p.y, p.c);
    return g;
}

// Copies the points out, so the result stays valid after the drawing reallocates its arrays.
// Coordinates lie interleaved, with point i at 2i and 2i + 1, while colours have one entry per
// point. With a count of 0 the loop does not touch the arrays, which may then be null.
std::vector<Pt> contents(const BoardGlyph& g) {
    std::vector<Pt> out;
    for (int i = 0; i < g.num_points; ++i)
        out.push_back({g.points[2 * i], g.points[2 * i + 1], g.colors[i]});
    return out;
}

// The small drawing used throughout: a white line, a pen-up move, a red line.
const std::vector<Pt> kTwoSegs = {{0, 0, 15}, {1, 0, 15}, {1, 1, -1}, {2, 1, 4}};

/// A stream holding `text`, rewound for reading (closed by the caller).
FILE* stream_of(const std::string& text) {
    // The temporary file is removed by the system when it is closed, so the tests leave nothing
    // behind.
    FILE* fp = std::tmpfile();
    std::fputs(text.c_str(), fp);
    // Needed for two reasons: reading must start at the first byte, and C requires a reposition or
    // flush between writing and reading on the same stream.
    std::rewind(fp);
    return fp;
}

using vtest::written_text;

// ---------------------------------------------------------------------------------------------
// Storage

TEST(BoardGlyphStorage, ReallocateKeepsLeadingPointsAndEmptiesAtZero) {
    BoardGlyph g = make(kTwoSegs);
    g.reallocate(2);
    EXPECT_EQ(contents(g), (std::vector<Pt>{{0, 0, 15}, {1, 0, 15}}));
    // Growing from 2 to 3 promises nothing about the new point's contents, so only the count and
    // the two leading points are checked below.
    g.reallocate(3);
    ASSERT_EQ(g.num_points, 3);
    EXPECT_EQ((std::vector<Pt>{contents(g)[0], contents(g)[1]}),
              (std::vector<Pt>{{0, 0, 15}, {1, 0, 15}}));
    // Emptying must release both arrays and leave null pointers, not arrays of length zero; other
    // tests here use a null pointer as the sign of an empty drawing.
    g.reallocate(0);
    EXPECT_EQ(g.num_points, 0);
    EXPECT_EQ(g.points, nullptr);
    EXPECT_EQ(g.colors, nullptr);
    // A negative count is taken as no points.
    g.allocate(-3);
    EXPECT_EQ(g.num_points, 0);
    EXPECT_EQ(g.points, nullptr);
}

TEST(BoardGlyphStorage, CopiesAreIndependent) {
    BoardGlyph a = make(kTwoSegs);
    std::strcpy(a.from_file, "a.gly");
    BoardGlyph b(a);
    // Changes the copy in two ways, an overwritten coordinate and an added point. If the arrays
    // were shared, the original would show 9 as its first x.
    b.points[0] = 9;
    b.add_point(5, 5, 2);
    EXPECT_EQ(contents(a), kTwoSegs);
    EXPECT_STREQ(b.from_file, "a.gly");
    // Assignment onto a drawing that already owns four points, from one that has five: the target
    // has to take the new size and still end up with arrays of its own.
    a = b;
    EXPECT_EQ(contents(a), contents(b));
    EXPECT_NE(a.points, b.points);
}

TEST(BoardGlyphStorage, DeallocateForgetsPointsAndFileName) {
    BoardGlyph g = make(kTwoSegs);
    std::strcpy(g.from_file, "x.gly");
    g.deallocate(1);
    EXPECT_EQ(g.num_points, 0);
    EXPECT_EQ(g.points, nullptr);
    EXPECT_STREQ(g.from_file, "");
}

// ---------------------------------------------------------------------------------------------
// Segments

struct SegCase {
    const char* name;
    std::vector<Pt> pts;
    // One for the first stretch plus one for each break after it, so doubled_break with its two
    // breaks counts 3 although its middle segment has no lines.
    int nsegs;
    // The first point after the segment's break, not the break itself. In two_segments the break
    // is point 2, so segment 1 starts at 3.
    std::vector<int> starts;  // seg_start(-1), seg_start(0), seg_start(1), ...
    // Points from the segment's start up to the next break or the end, the pen-up point left out.
    // That gives 0 for a segment between two adjacent breaks, and 1 for a lone point.
    std::vector<int> sizes;   // seg_size(-1), seg_size(0), seg_size(1), ...
};

class SegmentTable : public ::testing::TestWithParam<SegCase> {};

TEST_P(SegmentTable, CountsStartsAndSizes) {
    const SegCase& c = GetParam();
    BoardGlyph g = make(c.pts);
    EXPECT_EQ(g.nsegs(), c.nsegs);
    // Entry i stands for segment i - 1, so each list also asks for one segment before the first
    // and one or more past the last; both must answer -1.
    for (std::size_t i = 0; i < c.starts.size(); ++i)
        EXPECT_EQ(g.seg_start(static_cast<int>(i) - 1), c.starts[i]) << "segment " << i - 1;
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
        EXPECT_EQ(g.seg_size(static_cast<int>(i) - 1), c.sizes[i]) << "segment " << i - 1;
}

// In three_segments the breaks are points 2 and 5, so the starts are 0, 3 and 6 and the sizes 2, 2
// and 1. The code -2 on the last point counts as a drawn line, since only -1 breaks a segment. The
// lambda turns the case name into the test name, which googletest limits to letters, digits and
// underscores and requires to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTable,
    ::testing::Values(
        SegCase{"empty", {}, 0, {-1, -1, -1}, {-1, -1, -1}},
        SegCase{"single_point", {{0, 0, 15}}, 1, {-1, 0, -1}, {-1, 1, -1}},
        SegCase{"two_segments", kTwoSegs, 2, {-1, 0, 3, -1}, {-1, 2, 1, -1}},
        // A break as the last point starts no segment that can be found.
        SegCase{
            "trailing_break", {{0, 0, 15}, {1, 0, 15}, {2, 0, -1}}, 2, {-1, 0, -1}, {-1, 2, -1}},
        // Two breaks in a row: segment 1 starts on the second break and has no lines.
        SegCase{"doubled_break",
                {{0, 0, 15}, {1, 0, -1}, {2, 0, -1}, {3, 0, 4}, {4, 0, 4}},
                3,
                {-1, 0, 2, 3, -1},
                {-1, 1, 0, 2, -1}},
        SegCase{"three_segments",
                {{0, 0, 1}, {1, 0, 1}, {1, 1, -1}, {2, 1, 2}, {3, 1, 2}, {3, 3, -1}, {4, 4, -2}},
                3,
                {-1, 0, 3, 6, -1},
                {-1, 2, 2, 1, -1}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Input, segment number and expected points for one deletion. Numbers outside the drawing belong
// to the table as well, and there the expected result is the unchanged input.
struct EditCase {
    const char* name;
    std::vector<Pt> before;
    int seg;
    std::vector<Pt> after;
};

class DeleteSegTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(DeleteSegTable, LeavesExpectedPoints) {
    const EditCase& c = GetParam();
    BoardGlyph g = make(c.before);
    g.delete_seg(c.seg);
    EXPECT_EQ(contents(g), c.after);
    // Holds the storage rule after deletion: the pointer is null exactly when no points are left.
    EXPECT_EQ(g.points == nullptr, c.after.empty());
}

const std::vector<Pt> kThreeSegs = {{0, 0, 1}, {1, 0, 1},  {1, 1, -1}, {2, 1, 2},
                                    {3, 1, 2}, {3, 3, -1}, {4, 4, 3}};

// A segment goes together with the pen-up move that leads to it. In middle_of_three that is point
// 2 plus the lines ending at 3 and 4, so points 0, 1, 5 and 6 remain. Deleting the first segment
// removes points 0 and 1, and the -1 of the old point 2 has to become 15 because a drawing's first
// point is not a pen-up move.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSegTable,
    ::testing::Values(
        // The next segment's pen-up start becomes point 0 and gets a visible colour.
        EditCase{"first_of_two", kTwoSegs, 0, {{1, 1, 15}, {2, 1, 4}}},
        EditCase{"last_of_two", kTwoSegs, 1, {{0, 0, 15}, {1, 0, 15}}},
        EditCase{"middle_of_three", kThreeSegs, 1, {{0, 0, 1}, {1, 0, 1}, {3, 3, -1}, {4, 4, 3}}},
        EditCase{"first_of_three",
                 kThreeSegs,
                 0,
                 {{1, 1, 15}, {2, 1, 2}, {3, 1, 2}, {3, 3, -1}, {4, 4, 3}}},
        EditCase{"last_of_three",
                 kThreeSegs,
                 2,
                 {{0, 0, 1}, {1, 0, 1}, {1, 1, -1}, {2, 1, 2}, {3, 1, 2}}},
        EditCase{"only_segment", {{0, 0, 1}, {1, 0, 1}}, 0, {}},
        EditCase{"missing_segment", kTwoSegs, 2, kTwoSegs},
        EditCase{"negative_segment", kTwoSegs, -1, kTwoSegs}, EditCase{"empty_drawing", {}, 0, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ColorCase {
    const char* name;
    int seg;
    std::vector<int> codes;
};

class SetSegColorTable : public ::testing::TestWithParam<ColorCase> {};

// The -1 codes must survive recolouring: overwriting one would draw the pen-up move and join two
// segments. The drawing's first point has no line ending at it but is recoloured with segment 0,
// hence 12, 12 in the first case.
TEST_P(SetSegColorTable, RecoloursOnlyThatSegment) {
    BoardGlyph g = make(kThreeSegs);
    g.set_seg_color(GetParam().seg, 12);
    std::vector<int> codes(g.colors, g.colors + g.num_points);
    EXPECT_EQ(codes, GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetSegColorTable,
                         ::testing::Values(ColorCase{"first", 0, {12, 12, -1, 2, 2, -1, 3}},
                                           ColorCase{"middle", 1, {1, 1, -1, 12, 12, -1, 3}},
                                           ColorCase{"last", 2, {1, 1, -1, 2, 2, -1, 12}},
                                           ColorCase{"missing", 3, {1, 1, -1, 2, 2, -1, 3}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardGlyphEdit, DeletePointMovesLaterPointsDown) {
    BoardGlyph g = make(kTwoSegs);
    // The capture also shows that a valid deletion prints nothing; the message belongs to the
    // out-of-range path alone.
    EXPECT_EQ(vtest::stderr_of([&] { EXPECT_EQ(g.delete_point(1), 0); }), "");
    EXPECT_EQ(contents(g), (std::vector<Pt>{{0, 0, 15}, {1, 1, -1}, {2, 1, 4}}));
    // Each index refers to the drawing as already shortened: 2 is the last of three points, then 0
    // removes the remaining two one by one. The last deletion must release the arrays.
    g.delete_point(2);
    g.delete_point(0);
    g.delete_point(0);
    EXPECT_EQ(g.num_points, 0);
    EXPECT_EQ(g.points, nullptr);
}

TEST(BoardGlyphEdit, DeletePointOutOfRangeReportsAndKeepsDrawing) {
    // The drawing has points 0 to 3, so -1 and 4 are the nearest indexes on either side of the
    // valid range, and 100 lies well past it.
    for (int n : {-1, 4, 100}) {
        BoardGlyph g = make(kTwoSegs);
        EXPECT_EQ(vtest::stderr_of([&] { g.delete_point(n); }),
                  "\aBoardGlyph::delete_point: Out of range\n");
        EXPECT_EQ(contents(g), kTwoSegs);
    }
    // With no points even index 0 is out of range.
    BoardGlyph empty;
    EXPECT_EQ(vtest::stderr_of([&] { empty.delete_point(0); }),
              "\aBoardGlyph::delete_point: Out of range\n");
}

struct CleanCase {
    const char* name;
    std::vector<Pt> before;
    std::vector<Pt> after;
};

class CleanSegsTable : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSegsTable, RemovesEmptySegments) {
    BoardGlyph g = make(GetParam().before);
    g.clean_segs();
    EXPECT_EQ(contents(g), GetParam().after);
}

// A break is dropped when it leads to no line: at the start, at the end, or right before another
// break. In run_at_end point 2 goes because point 3 is a break, and point 3 because it is last.
// Dropping a break at the start also leaves the drawing beginning with a visible code.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanSegsTable,
    ::testing::Values(
        CleanCase{"already_clean", kTwoSegs, kTwoSegs},
        CleanCase{"break_at_end", {{0, 0, 15}, {1, 0, 15}, {5, 5, -1}}, {{0, 0, 15}, {1, 0, 15}}},
        CleanCase{"break_at_start", {{5, 5, -1}, {0, 0, 15}, {1, 0, 15}}, {{0, 0, 15}, {1, 0, 15}}},
        // Of two breaks in a row the first goes: the pen ends up where the second one put it.
        CleanCase{"doubled_break",
                  {{0, 0, 15}, {1, 1, -1}, {2, 2, -1}, {3, 3, 4}},
                  {{0, 0, 15}, {2, 2, -1}, {3, 3, 4}}},
        CleanCase{"only_breaks", {{0, 0, -1}, {1, 1, -1}}, {}},
        CleanCase{"run_at_end",
                  {{0, 0, 15}, {1, 0, 15}, {2, 0, -1}, {3, 0, -1}},
                  {{0, 0, 15}, {1, 0, 15}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

/// The clean-up as a loop of single deletions, to check the one-pass version against.
std::vector<Pt> clean_by_deletion(std::vector<Pt> pts) {
    // Each pass removes the first useless break and searches again from the start, because a
    // removal can make another break useless. For codes 15, -1, -1 the first pass takes point 1,
    // which has a break after it, and the second takes the remaining break, now last. The loop
    // ends because each further pass has one point fewer.
    for (;;) {
        // Using n as the found index means none. The test for the last point below must come
        // before the look at pts[i + 1], which would otherwise read past the end.
        std::size_t n = pts.size(), found = n;
        for (std::size_t i = 0; i < n && found == n; ++i)
            if (pts[i].c == -1 && (i == 0 || i == n - 1 || pts[i + 1].c == -1)) found = i;
        if (found == n) return pts;
        pts.erase(pts.begin() + static_cast<long>(found));
    }
}

TEST(BoardGlyphEdit, CleanSegsMatchesRepeatedSingleDeletions) {
    // A fixed seed gives the same 500 drawings on each run, so the round number in a failure is
    // enough to reproduce it.
    std::uint32_t state = 12345;
    auto next = [&state](int n) {
        state = state * 1103515245u + 12345u;
        // Takes the upper half of the state because the low bits of a generator that wraps at a
        // power of two repeat after short periods; the lowest one would simply alternate.
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    };
    for (int round = 0; round < 500; ++round) {
        std::vector<Pt> pts;
        int n = next(9);
        // The x coordinate is the point's index, so keeping the wrong one of two breaks shows up.
        // About one code in three is a break, which makes runs and breaks at either end common
        // among the 0 to 8 points.
        for (int i = 0; i < n; ++i)
            pts.push_back(
                {static_cast<float>(i), static_cast<float>(next(5)), next(3) == 0 ? -1 : 7});
        BoardGlyph g = make(pts);
        g.clean_segs();
        ASSERT_EQ(contents(g), clean_by_deletion(pts)) << "round " << round;
    }
}

TEST(BoardGlyphEdit, ScaleMultipliesEveryCoordinate) {
    BoardGlyph g = make({{1, -2, 3}, {0.5f, 4, -1}});
    g.scale(2.0f);
    EXPECT_EQ(contents(g), (std::vector<Pt>{{2, -4, 3}, {1, 8, -1}}));
}

// ---------------------------------------------------------------------------------------------
// pick and dist

struct PickCase {
    const char* name;
    float x, y;
    int allow_invis;
    int result, seg, pt;
};

class PickTable : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickTable, FindsSegmentAndPoint) {
    const PickCase& c = GetParam();
    BoardGlyph g = make(kTwoSegs);
    // Starting values that no case expects, so the checks also show that pick wrote both outputs,
    // including when it returns 0.
    int seg = -7, pt = -7;
    EXPECT_EQ(g.pick(c.x, c.y, c.allow_invis, &seg, &pt), c.result);
    EXPECT_EQ(seg, c.seg);
    EXPECT_EQ(pt, c.pt);
}

// The point reported is the nearest one: (1.6, 1) is 0.4 from point 3 and 0.6 from point 2. At
// (0.5, 0) points 0 and 1 are equally near and the lower index is expected. The two cases at (1,
// 0.2) report the same point, 1, and differ only in the segment.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickTable,
    ::testing::Values(PickCase{"on_first_line", 0.5f, 0.0f, 0, 1, 0, 0},
                      PickCase{"on_second_line", 1.6f, 1.0f, 0, 1, 1, 3},
                      // On the pen-up move itself: only picked when pen-up moves are allowed.
                      PickCase{"on_pen_up_hidden", 1.0f, 0.2f, 0, 1, 0, 1},
                      PickCase{"on_pen_up_allowed", 1.0f, 0.2f, 1, 1, 1, 1},
                      PickCase{"near_a_point", 2.1f, 1.2f, 0, 1, 1, 3},
                      // Nothing within 5000 units: no point, the first segment.
                      PickCase{"far_away", 9000.0f, 0.0f, 0, 0, 0, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An empty drawing returns 0 like a miss on a real one, but the miss writes segment 0 and point
// -1. A caller that reads the outputs after a 0 must therefore have set them beforehand.
TEST(BoardGlyphPick, EmptyDrawingLeavesOutputsAlone) {
    BoardGlyph g;
    int seg = 42, pt = 43;
    EXPECT_EQ(g.pick(0, 0, 1, &seg, &pt), 0);
    EXPECT_EQ(seg, 42);
    EXPECT_EQ(pt, 43);
}

TEST(BoardGlyphDist, NearestPointOrFiftyThousand) {
    BoardGlyph g = make(kTwoSegs);
    EXPECT_FLOAT_EQ(g.dist(0, 0), 0.0f);
    // The nearest point is (2, 1), straight below, so the distance is 4 - 1 = 3.
    EXPECT_FLOAT_EQ(g.dist(2, 4), 3.0f);
    // Points only: the middle of a line is as far as its nearer end.
    EXPECT_FLOAT_EQ(g.dist(0.5f, 0), 0.5f);
    // The nearest point is almost 60000 away, and the result is capped at 50000. An empty drawing
    // returns the same value, so callers can compare distances without testing for emptiness.
    EXPECT_FLOAT_EQ(g.dist(0, 60000), 50000.0f);
    EXPECT_FLOAT_EQ(BoardGlyph().dist(0, 0), 50000.0f);
}

// ---------------------------------------------------------------------------------------------
// The sight ray test

using botest::ray;

struct SolveCase {
    const char* name;
    std::vector<Pt> pts;
    // Where the drawing is placed; its points are first turned by ang about their own origin and
    // then moved here.
    float cx, cy;
    double ang;
    Vector v;
    int hit;
    // A multiple of the ray's direction vector, so it is a length only when that vector has length
    // 1. A ray with direction (2, 0) meets the wall x = 2 at 1.0. A miss gives 10000000.
    float dist;
    int color;  // palette index whose intensities are expected
};

class SolveTable : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveTable, ReportsNearestCrossingAndItsColour) {
    const SolveCase& c = GetParam();
    BoardGlyph g = make(c.pts);
    float dist = -1, r = -1, gr = -1, b = -1;
    // The 9 is the default colour that code -2 stands for, which is why default_colour expects
    // index 9. On a miss the colour must be written too, as index 0.
    EXPECT_EQ(g.solve(c.cx, c.cy, c.ang, 9, c.v, dist, r, gr, b), c.hit);
    EXPECT_NEAR(dist, c.dist, 1e-5f);
    EXPECT_EQ(r, bo_rt[c.color]);
    EXPECT_EQ(gr, bo_gt[c.color]);
    EXPECT_EQ(b, bo_bt[c.color]);
}

// A vertical wall x = 2 from y = -1 to 1 in colour 12, and a second one at x = 4 in colour 10.
const std::vector<Pt> kWalls = {{2, -1, 15}, {2, 1, 12}, {4, -1, -1}, {4, 1, 10}};

// In placed_and_turned the quarter turn takes (x, y) to (-y, x), so the wall's ends (2, -1) and
// (2, 1) become (1, 2) and (-1, 2), and then (11, 2) and (9, 2) after the move by 10. The ray
// climbs from (10, -3) and meets y = 2 after 5. In all_behind the walls lie at -3 and -1, and the
// smaller value wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolveTable,
    ::testing::Values(
        SolveCase{"nearest_wall_wins", kWalls, 0, 0, 0.0, ray(0, 0, 1, 0), 1, 2.0f, 12},
        // No lower bound on t: a crossing behind the origin is smaller and wins.
        SolveCase{"behind_origin_wins", kWalls, 0, 0, 0.0, ray(3, 0, 1, 0), 1, -1.0f, 12},
        SolveCase{"all_behind", kWalls, 0, 0, 0.0, ray(5, 0, 1, 0), 1, -3.0f, 12},
        SolveCase{"direction_scales_t", kWalls, 0, 0, 0.0, ray(0, 0, 2, 0), 1, 1.0f, 12},
        // The pen-up move from (2,1) to (4,-1) is never hit.
        SolveCase{"pen_up_ignored", kWalls, 0, 0, 0.0, ray(3, -5, 0, 1), 0, 10000000.0f, 0},
        SolveCase{"miss_above", kWalls, 0, 0, 0.0, ray(0, 5, 1, 0), 0, 10000000.0f, 0},
        SolveCase{"parallel", kWalls, 0, 0, 0.0, ray(2, -5, 0, 1), 0, 10000000.0f, 0},
        // A line's start point is excluded, its end point included.
        SolveCase{"start_point_excluded",
                  {{2, -1, 15}, {2, 1, 12}},
                  0,
                  0,
                  0.0,
                  ray(0, -1, 1, 0),
                  0,
                  10000000.0f,
                  0},
        SolveCase{"end_point_included",
                  {{2, -1, 15}, {2, 1, 12}},
                  0,
                  0,
                  0.0,
                  ray(0, 1, 1, 0),
                  1,
                  2.0f,
                  12},
        SolveCase{
            "default_colour", {{2, -1, 15}, {2, 1, -2}}, 0, 0, 0.0, ray(0, 0, 1, 0), 1, 2.0f, 9},
        SolveCase{"code_out_of_range_is_black",
                  {{2, -1, 15}, {2, 1, 99}},
                  0,
                  0,
                  0.0,
                  ray(0, 0, 1, 0),
                  1,
                  2.0f,
                  0},
        // Placed at (10, 0) and turned a quarter turn: the wall x = 2 lies along y = 2.
        SolveCase{"placed_and_turned",
                  {{2, -1, 15}, {2, 1, 14}},
                  10,
                  0,
                  std::numbers::pi / 2,
                  ray(10, -3, 0, 1),
                  1,
                  5.0f,
                  14}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardGlyphSolve, FewerThanTwoPointsLeaveOutputsUntouched) {
    // A line needs two points. Below that solve returns 0 without writing anything, unlike a miss
    // on a larger drawing, which sets the distance and the colour; a caller must give its
    // variables values first.
    for (const auto& pts : {std::vector<Pt>{}, std::vector<Pt>{{2, 0, 15}}}) {
        BoardGlyph g = make(pts);
        float dist = 7, r = 7, gr = 7, b = 7;
        EXPECT_EQ(g.solve(0, 0, 0.0, 15, ray(0, 0, 1, 0), dist, r, gr, b), 0);
        EXPECT_EQ(dist, 7);
        EXPECT_EQ(r, 7);
        EXPECT_EQ(gr, 7);
        EXPECT_EQ(b, 7);
    }
}

/// The ray test written out plainly with the shared solver: the tight loop must match it bit
/// for bit.
int reference_solve(const BoardGlyph& g, float cx, float cy, double ang, int dc, const Vector& v,
                    float& dist, int& code) {
    dist = 10000000.0f;
    code = 0;
    int hit = 0;
    double c = std::cos(ang), s = std::sin(ang);
    // Computes in double, as the sine and cosine are double, and rounds to float once at the end.
    // The bit-for-bit comparison depends on this order: rounding an intermediate product would
    // shift the last bits.
    auto place = [&](int i, float& wx, float& wy) {
        float x = g.points[2 * i], y = g.points[2 * i + 1];
        wx = static_cast<float>(x * c - y * s + cx);
        wy = static_cast<float>(x * s + y * c + cy);
    };
    for (int i = 1; i < g.num_points; ++i) {
        // Skips only the line that ends at the pen-up point. The next round still takes that point
        // as its start, so the line after a break begins in the right place.
        if (g.colors[i] == -1) continue;
        float ax, ay, bx, by;
        place(i - 1, ax, ay);
        place(i, bx, by);
        Vector t = ray(ax, ay, bx - ax, by - ay);
        // Here u is the position of the crossing along the drawing's line, with 0 at its start and
        // 1 at its end; the mirrored call below gives the position along the ray.
        float u = t.solve(v);
        // Open at the start and closed at the end, so a corner shared by two lines counts for the
        // first of them only.
        if (u > 0 && u <= 1) {
            float d = v.solve(t);
            // Strictly smaller, so of two crossings at the same distance the earlier line keeps
            // its colour. There is no lower limit, and negative distances win as well.
            if (d < dist) {
                dist = d;
                hit = 1;
                code = g.colors[i] == -2 ? dc : g.colors[i];
            }
        }
    }
    // Runs after the default colour has been put in, so any code still outside the 16 palette
    // entries reads as 0 and the table lookups stay in range.
    if (code < 0 || code > 15) code = 0;
    return hit;
}

TEST(BoardGlyphSolve, MatchesPlainReferenceBitForBit) {
    std::uint32_t state = 99;
    auto unit = [&state]() {
        state = state * 1664525u + 1013904223u;
        // Keeps 24 bits, which a float holds exactly, and divides by 2 to the 24th, giving values
        // from 0 up to but not including 1. Without that upper limit the code below could come out
        // one too high.
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int round = 0; round < 300; ++round) {
        BoardGlyph g;
        int n = 2 + static_cast<int>(unit() * 20);
        for (int i = 0; i < n; ++i) {
            int code = static_cast<int>(unit() * 19) - 2;  // -2 .. 16
            g.add_point(unit() * 4 - 2, unit() * 4 - 2, i == 0 ? 15 : code);
        }
        float cx = unit() * 50, cy = unit() * 50;
        double ang = unit() * 7.0 - 3.5;
        // Twenty rays in random directions, then one aimed at each of the n points.
        for (int k = 0; k < 20 + n; ++k) {
            float a = unit() * (2 * std::numbers::pi_v<float>);
            Vector v = ray(cx + unit() * 10 - 5, cy + unit() * 10 - 5, std::cos(a), std::sin(a));
            if (k >= 20) {
                // Aimed at a vertex: the crossing falls on a line's end or start, where the
                // rounding of u decides between hit and miss.
                int i = k - 20;
                float x = g.points[2 * i], y = g.points[2 * i + 1];
                // Repeats the placement formula, so the ray's direction is the vector from its
                // origin to the placed point and the crossing lies at about 1 along it.
                v.dx = static_cast<float>(x * std::cos(ang) - y * std::sin(ang) + cx) - v.x;
                v.dy = static_cast<float>(x * std::sin(ang) + y * std::cos(ang) + cy) - v.y;
            }
            float dist = 0, r, gr, b, ref_dist;
            int ref_code;
            int hit = g.solve(cx, cy, ang, 5, v, dist, r, gr, b);
            ASSERT_EQ(hit, reference_solve(g, cx, cy, ang, 5, v, ref_dist, ref_code));
            // Compares the bytes because == would accept 0.0 for -0.0.
            ASSERT_EQ(std::memcmp(&dist, &ref_dist, sizeof dist), 0) << dist << " " << ref_dist;
            ASSERT_EQ(r, bo_rt[ref_code]);
            ASSERT_EQ(gr, bo_gt[ref_code]);
            ASSERT_EQ(b, bo_bt[ref_code]);
        }
    }
}

// The solve tests look their expected colours up in these same tables, so a changed entry would
// pass there. The literal values here are what pins them.
TEST(BoardGlyphTables, ColourIntensitiesAndJaws) {
    const float expected[16][3] = {
        {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.5f},  {0.0f, 0.5f, 0.0f},  {0.0f, 0.5f, 0.5f},
        {0.55f, 0.0f, 0.0f}, {0.55f, 0.0f, 0.5f}, {0.55f, 0.5f, 0.0f}, {0.75f, 0.75f, 0.75f},
        {0.55f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f},  {0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f},  {1.0f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.0f},  {1.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(bo_rt[i], expected[i][0]) << i;
        EXPECT_EQ(bo_gt[i], expected[i][1]) << i;
        EXPECT_EQ(bo_bt[i], expected[i][2]) << i;
    }
    // Two closed outlines of five points each: the upper jaw starts and ends at (1.0, 0.01), and
    // the lower one repeats it with y negated.
    const float jaws[10][2] = {{1.0f, 0.01f}, {1.1f, 0.1f},   {1.2f, 0.01f}, {1.1f, 0.2f},
                               {1.0f, 0.01f}, {1.0f, -0.01f}, {1.1f, -0.1f}, {1.2f, -0.01f},
                               {1.1f, -0.2f}, {1.0f, -0.01f}};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(BoardGlyph_jaws[i][0], jaws[i][0]) << i;
        EXPECT_EQ(BoardGlyph_jaws[i][1], jaws[i][1]) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// The drawing file

const char kTwoSegsText[] =
    "np 4     xyc 0.000000 0.000000 15\n"
    "    xyc 1.000000 0.000000 15\n"
    "    xyc 1.000000 1.000000 -1\n"
    "    xyc 2.000000 1.000000 4\n"
    "endglyph\n";

TEST(BoardGlyphFile, WritesExactSectionAndFile) {
    BoardGlyph g = make(kTwoSegs);
    // Writing to a stream gives the bare section, so it can stand inside a larger file; writing by
    // name puts the glyphfile header in front, as checked below.
    EXPECT_EQ(written_text([&](FILE* fp) { EXPECT_EQ(g.write_file(fp, 0), 0); }), kTwoSegsText);
    EXPECT_EQ(written_text([](FILE* fp) { BoardGlyph().write_file(fp, 1); }), "np 0 endglyph\n");

    std::string path = vtest::temp_dir() + "/two.gly";
    BoardGlyph two = make({{0, 0, 15}, {1, 0, 15}});
    EXPECT_EQ(two.write_file(path.c_str(), 0), 0);
    EXPECT_EQ(vtest::read_text(path),
              "glyphfile\n"
              "np 2     xyc 0.000000 0.000000 15\n"
              "    xyc 1.000000 0.000000 15\n"
              "endglyph\n");
    EXPECT_STREQ(two.from_file, "");  // writing does not rename the drawing
}

TEST(BoardGlyphFile, RoundTripKeepsSixDecimalsAndCodes) {
    BoardGlyph g =
        make({{0.1234564f, -7.25f, 15}, {1e3f, 3.0000004f, -2}, {-0.5f, 0, -1}, {2, 1, 0}});
    std::string path = vtest::temp_dir() + "/round.gly";
    ASSERT_EQ(g.write_file(path.c_str(), 0), 0);
    BoardGlyph back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_STREQ(back.from_file, path.c_str());
    ASSERT_EQ(back.num_points, g.num_points);
    for (int i = 0; i < g.num_points; ++i) {
        // Six decimals lose at most half a millionth: 0.1234564 is written as 0.123456, which is
        // 0.0000004 off and within the tolerance.
        EXPECT_NEAR(back.points[2 * i], g.points[2 * i], 1e-6) << i;
        EXPECT_NEAR(back.points[2 * i + 1], g.points[2 * i + 1], 1e-6) << i;
        EXPECT_EQ(back.colors[i], g.colors[i]) << i;
    }
    // Written again, the text is identical.
    std::string again = vtest::temp_dir() + "/again.gly";
    // Rounding happens on the first write only; values that were read from six decimals print as
    // the same six decimals.
    ASSERT_EQ(back.write_file(again.c_str(), 0), 0);
    EXPECT_EQ(vtest::read_text(again), vtest::read_text(path));
}

TEST(BoardGlyphFile, ReaderTakesWordsAcrossLinesAndShortLists) {
    BoardGlyph g;
    // Line breaks and tabs separate words just as spaces do, and reading ends at endglyph, so the
    // words after it are not taken as commands.
    FILE* fp = stream_of("np\n3 xyc 1\n2\t3 xyc 4 5 -2\nendglyph trailing words");
    EXPECT_EQ(g.read_file(fp), 0);
    std::fclose(fp);
    // The third announced point was never listed: it reads as zero.
    EXPECT_EQ(contents(g), (std::vector<Pt>{{1, 2, 3}, {4, 5, -2}, {0, 0, 0}}));
}

TEST(BoardGlyphFile, LastCountWinsAndRestartsThePoints) {
    BoardGlyph g;
    // The second count drops the point already read and starts filling from index 0 again. If it
    // only raised the limit, (1, 1, 1) would still be first.
    FILE* fp = stream_of("np 1 xyc 1 1 1 np 2 xyc 2 2 2 xyc 3 3 3 endglyph");
    EXPECT_EQ(g.read_file(fp), 0);
    std::fclose(fp);
    EXPECT_EQ(contents(g), (std::vector<Pt>{{2, 2, 2}, {3, 3, 3}}));
}

struct BadSection {
    const char* name;
    const char* text;
    const char* message;  // exact text on stderr
    int points_left;      // the odd end tag keeps what was read so far
};

class BadSectionTable : public ::testing::TestWithParam<BadSection> {};

TEST_P(BadSectionTable, FailsWithThreeAndItsMessage) {
    const BadSection& c = GetParam();
    // Starts from a drawing with four points, so an expected count of 0 shows that the old
    // contents were dropped and not merely left unread.
    BoardGlyph g = make(kTwoSegs);
    FILE* fp = stream_of(c.text);
    EXPECT_EQ(vtest::stderr_of([&] { EXPECT_EQ(g.read_file(fp), 3); }), c.message);
    std::fclose(fp);
    EXPECT_EQ(g.num_points, c.points_left);
    EXPECT_EQ(g.points == nullptr, c.points_left == 0);
}

// Where 2 points are left, the count np 2 had already sized the drawing although just one point
// was listed. The two oversized counts leave nothing; 100001 is the first value above the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSectionTable,
    ::testing::Values(
        BadSection{"empty", "", "", 0}, BadSection{"only_space", " \n\t ", "", 0},
        BadSection{"more_points_than_announced", "np 1\n    xyc 0 0 15\n    xyc 1 1 15\nendglyph\n",
                   "", 0},
        BadSection{"point_before_count", "xyc 0 0 15 endglyph", "", 0},
        BadSection{"count_not_a_number", "np many endglyph", "", 0},
        BadSection{"point_short", "np 2 xyc 1 2 endglyph", "", 0},
        BadSection{"no_end", "np 2 xyc 1 2 3", "", 0},
        BadSection{"odd_end_tag", "np 2 xyc 1 2 3 endboardo",
                   "BoardGlyph::read_file: (odd end tag): Bad command [endboardo]\n", 2},
        BadSection{"unknown_word", "np 2 xyc 1 2 3 colour 4",
                   "BoardGlyph::read_file:: Bad command [colour]\n", 2},
        BadSection{"huge_count", "np 2000000000 xyc 1 2 3 endglyph",
                   "\aBoardGlyph::read_file: np 2000000000 is more than 100000 points\n", 0},
        BadSection{"count_just_over", "np 100001 endglyph",
                   "\aBoardGlyph::read_file: np 100001 is more than 100000 points\n", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardGlyphFile, CountsUpToTheBoundAndNegativeCountsAreAccepted) {
    BoardGlyph g;
    // The largest count, with the points it announces (a count the rest of the file cannot
    // hold is refused).
    std::string full = "np 100000 ";
    for (int i = 0; i < 100000; ++i) full += "xyc 0 0 15\n";
    FILE* fp = stream_of(full + "endglyph");
    EXPECT_EQ(g.read_file(fp), 0);
    std::fclose(fp);
    EXPECT_EQ(g.num_points, 100000);
    // A negative count is no points, however large (its low 32 bits here make 2092083881).
    for (const char* text : {"np -4 endglyph", "np -3333333333333333335 endglyph"}) {
        // The sign must be judged on the full number: cut to 32 bits first, the second count would
        // be a large positive one and be refused as too many points.
        fp = stream_of(text);
        EXPECT_EQ(g.read_file(fp), 0) << text;
        std::fclose(fp);
        EXPECT_EQ(g.num_points, 0) << text;
        EXPECT_EQ(g.points, nullptr) << text;
    }
}

TEST(BoardGlyphFile, ReadByNameChecksHeaderAndOpen) {
    std::string dir = vtest::temp_dir();
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"glyphfile np 2 xyc 0 0 15 xyc 1 0 15 endglyph\n", 0},
        {"boardofile np 2 xyc 0 0 15 xyc 1 0 15 endglyph\n", 3},
        {"", 3},
        {"glyphfile np 1 xyc 0 0 15 xyc 1 0 15 endglyph\n", 3},
        {"glyphfile np 1 xyc 0 0 15 endboardo\n", 3},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/case.gly";
        vtest::write_text(path, c.text);
        BoardGlyph g = make(kTwoSegs);
        // An old name lets both outcomes be told apart: success replaces it with the path and
        // failure clears it.
        std::strcpy(g.from_file, "old.gly");
        vtest::stderr_of([&] { EXPECT_EQ(g.read_file(path.c_str()), c.result) << c.text; });
        if (c.result == 0) {
            EXPECT_EQ(g.num_points, 2);
            EXPECT_STREQ(g.from_file, path.c_str());
        } else {
            // A failed file read always empties the drawing, the odd end tag included.
            EXPECT_EQ(g.num_points, 0) << c.text;
            EXPECT_STREQ(g.from_file, "");
        }
    }
    BoardGlyph g = make(kTwoSegs);
    // Result 1 means the file could not be opened as a regular file, while 3 means it was opened
    // but its contents were wrong. Only the second empties the drawing.
    EXPECT_EQ(g.read_file((dir + "/missing.gly").c_str()), 1);
    // Only regular files: a device would feed the word reader forever.
    EXPECT_EQ(g.read_file("/dev/zero"), 1);
    EXPECT_EQ(g.read_file(dir.c_str()), 1);
    EXPECT_EQ(contents(g), kTwoSegs);  // a file that cannot be opened changes nothing
}

TEST(BoardGlyphFile, LongHostPathIsKeptWhole) {
    // The directory name alone has 90 characters, and the file name adds 21 more after the slash,
    // so a shorter buffer for from_file would cut the path and fail the last check.
    std::string dir = vtest::temp_dir() + "/" + std::string(90, 'd');
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    std::string path = dir + "/long_name_drawing.gly";
    BoardGlyph g = make(kTwoSegs);
    ASSERT_EQ(g.write_file(path.c_str(), 0), 0);
    BoardGlyph back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_STREQ(back.from_file, path.c_str());
}

TEST(BoardGlyphFile, WriteFailuresAreReported) {
    BoardGlyph g = make(kTwoSegs);
    // A missing directory is not created; the write just reports 1.
    EXPECT_EQ(g.write_file((vtest::temp_dir() + "/no/such/dir/x.gly").c_str(), 0), 1);
    // A device is not a file to save over: refused before anything is written.
    EXPECT_EQ(g.write_file("/dev/full", 0), 1);
    g.num_points = -1;  // a corrupted count is refused rather than written
    EXPECT_EQ(written_text([&](FILE* fp) { EXPECT_EQ(g.write_file(fp, 0), 3); }), "");
    // Puts the true count back, so that it agrees with the four-point arrays again before the
    // drawing is destroyed.
    g.num_points = 4;
}

}  // namespace
