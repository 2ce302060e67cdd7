// BoardO: defaults, its section and stand-alone file, and its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "boardo/boardo.h"
#include "boardo_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

FILE* stream_of(const std::string& text) {
    FILE* fp = std::tmpfile();
    std::fputs(text.c_str(), fp);
    std::rewind(fp);
    return fp;
}

std::string section_of(BoardO& bo, int dumpit, int* result = nullptr) {
    return vtest::written_text([&](FILE* fp) { return bo.write_file(fp, dumpit); }, result);
}

void two_point_wall(BoardGlyph& g) {
    g.add_point(0, 0, 15);
    g.add_point(1, 0, 15);
}

TEST(BoardODefaults, DeallocateEmptiesOnlyTheDrawing) {
    BoardO bo;
    two_point_wall(bo.glyph);
    bo.x = 4;
    std::strcpy(bo.from_file, "thing.bo");
    bo.deallocate(1);
    EXPECT_EQ(bo.glyph.num_points, 0);
    EXPECT_EQ(bo.x, 4.0f);
    EXPECT_STREQ(bo.from_file, "thing.bo");
}

// ---------------------------------------------------------------------------------------------
// Section and file

const char kEmbedded[] =
    "xy 1.500000 -2.000000\n"
    "radi 3.000000\n"
    "hide_it 1\n"
    "can_collide 0\n"
    "dammage 0.250000\n"
    "armor 2.000000\n"
    "heading 0.500000\n"
    "default_color 4\n"
    "display_class 1\n"
    "glyph\n"
    "np 2     xyc 0.000000 0.000000 15\n"
    "    xyc 1.000000 0.000000 15\n"
    "endglyph\n"
    "endboardo\n";

void fill_sample(BoardO& bo) {
    bo.x = 1.5f;
    bo.y = -2.0f;
    bo.radi = 3.0f;
    bo.hide_it = 1;
    bo.can_collide = 0;
    bo.dammage = 0.25f;
    bo.armor = 2.0f;
    bo.heading = 0.5;
    bo.default_color = 4;
    bo.display_class = 1;
    two_point_wall(bo.glyph);
}

TEST(BoardOFile, WritesExactSection) {
    BoardO bo;
    fill_sample(bo);
    int r = -1;
    EXPECT_EQ(section_of(bo, 0, &r), kEmbedded);
    EXPECT_EQ(r, 0);
}

TEST(BoardOFile, DrawingFromAFileIsReferencedUnlessDumped) {
    BoardO bo;
    fill_sample(bo);
    std::strcpy(bo.glyph.from_file, "c:\\VORLAN\\wall.gly");
    std::string by_name = section_of(bo, 0);
    EXPECT_NE(by_name.find("display_class 1\nglyphfile c:\\VORLAN\\wall.gly\nendboardo\n"),
              std::string::npos)
        << by_name;
    EXPECT_EQ(by_name.find("np "), std::string::npos);
    EXPECT_EQ(section_of(bo, 1), kEmbedded);
}

TEST(BoardOFile, SectionRoundTrip) {
    BoardO bo;
    fill_sample(bo);
    FILE* fp = stream_of(section_of(bo, 1) + "next words");
    BoardO back;
    EXPECT_EQ(back.read_file(fp), 0);
    char rest[16];
    EXPECT_EQ(std::fscanf(fp, "%15s", rest), 1);
    EXPECT_STREQ(rest, "next");  // the reader stops right after its end tag
    std::fclose(fp);
    EXPECT_EQ(section_of(back, 1), kEmbedded);
}

TEST(BoardOFile, KeywordsInAnyOrderLastWinsAbsentKept) {
    BoardO bo;
    bo.armor = 7.0f;
    FILE* fp = stream_of("radi 2 xy 1 2 radi 5\nheading -1.25 default_color 3 endboardo");
    EXPECT_EQ(bo.read_file(fp), 0);
    std::fclose(fp);
    EXPECT_EQ(bo.radi, 5.0f);
    EXPECT_EQ(bo.x, 1.0f);
    EXPECT_EQ(bo.y, 2.0f);
    EXPECT_EQ(bo.heading, -1.25);
    EXPECT_EQ(bo.default_color, 3);
    EXPECT_EQ(bo.armor, 7.0f);
    EXPECT_EQ(bo.can_collide, 1);
}

TEST(BoardOFile, DrawingByReferenceIsReadAndNamed) {
    std::string path = vtest::temp_dir() + "/wall.gly";
    vtest::write_text(path, "glyphfile np 2 xyc 0 0 15 xyc 0 4 12 endglyph\n");
    BoardO bo;
    FILE* fp = stream_of("xy 1 1 glyphfile " + path + " endboardo");
    EXPECT_EQ(bo.read_file(fp), 0);
    std::fclose(fp);
    EXPECT_EQ(bo.glyph.num_points, 2);
    EXPECT_EQ(bo.glyph.points[3], 4.0f);
    EXPECT_STREQ(bo.glyph.from_file, path.c_str());
    EXPECT_EQ(section_of(bo, 0).find("glyphfile " + path + "\n") != std::string::npos, true);
}

struct BadBody {
    const char* name;
    const char* text;
    const char* message;
    bool drawing_emptied;
};

class BadBodyTable : public ::testing::TestWithParam<BadBody> {};

TEST_P(BadBodyTable, FailsWithThree) {
    const BadBody& c = GetParam();
    BoardO bo;
    FILE* fp = stream_of(c.text);
    EXPECT_EQ(vtest::stderr_of([&] { EXPECT_EQ(bo.read_file(fp), 3); }), c.message);
    std::fclose(fp);
    EXPECT_EQ(bo.glyph.num_points == 0, c.drawing_emptied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBodyTable,
    ::testing::Values(
        BadBody{"odd_end_tag", "glyph np 2 xyc 0 0 15 xyc 1 0 15 endglyph endboard",
                "BoardO::read_file: (odd end tag): Bad command [endboard]\n", false},
        BadBody{"unknown_keyword", "glyph np 2 xyc 0 0 15 xyc 1 0 15 endglyph radius 4",
                "BoardO::read_file:: Bad command [radius]\n", false},
        BadBody{"missing_value", "glyph np 2 xyc 0 0 15 xyc 1 0 15 endglyph radi endboardo", "",
                true},
        BadBody{"short_xy", "glyph np 2 xyc 0 0 15 xyc 1 0 15 endglyph xy 1", "", true},
        BadBody{"end_of_stream", "glyph np 2 xyc 0 0 15 xyc 1 0 15 endglyph xy 1 2", "", true},
        BadBody{"empty", "", "", true},
        BadBody{"bad_drawing", "glyph np 1 xyc 0 0 15 xyc 1 0 15 endglyph endboardo", "", true},
        BadBody{"drawing_with_odd_end", "glyph np 1 xyc 0 0 15 endboardo",
                "BoardGlyph::read_file: (odd end tag): Bad command [endboardo]\n", true},
        BadBody{"missing_drawing_file", "glyphfile /no/such/drawing.gly endboardo", "", true},
        BadBody{"drawing_file_is_a_device", "glyphfile /dev/zero endboardo", "", true},
        BadBody{"drawing_file_name_missing", "glyphfile", "", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardOFile, StandAloneFile) {
    std::string dir = vtest::temp_dir();
    std::string path = dir + "/thing.bo";
    BoardO bo;
    fill_sample(bo);
    EXPECT_EQ(bo.write_file(path.c_str(), 0), 0);
    EXPECT_EQ(vtest::read_text(path), std::string("boardofile\n") + kEmbedded);

    BoardO back;
    EXPECT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_STREQ(back.from_file, path.c_str());
    EXPECT_EQ(section_of(back, 1), kEmbedded);

    BoardO missing;
    EXPECT_EQ(missing.read_file((dir + "/none.bo").c_str()), 1);
    EXPECT_EQ(missing.read_file("/dev/zero"), 1);
    EXPECT_STREQ(missing.from_file, "");

    for (const char* text : {"glyphfile\nxy 1 1\nendboardo\n", "", "boardofile\nxy 1\n"}) {
        vtest::write_text(path, text);
        BoardO bad;
        two_point_wall(bad.glyph);
        EXPECT_EQ(bad.read_file(path.c_str()), 3) << text;
        EXPECT_EQ(bad.glyph.num_points, 0) << text;
    }
    EXPECT_EQ(bo.write_file((dir + "/no/dir/x.bo").c_str(), 0), 1);
    EXPECT_EQ(bo.write_file("/dev/full", 1), 1);  // a device is never saved over
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(BoardOGeometry, DistTakesOffPositionButNotHeading) {
    BoardO bo;
    bo.x = 10;
    bo.y = 0;
    bo.heading = std::numbers::pi / 2;
    bo.glyph.add_point(3, 0, 15);
    bo.glyph.add_point(0, 9, 15);
    EXPECT_FLOAT_EQ(bo.dist(13, 0), 0.0f);
    EXPECT_FLOAT_EQ(bo.dist(13, 4), 4.0f);
    EXPECT_FLOAT_EQ(BoardO().dist(0, 0), 50000.0f);
}

TEST(BoardOGeometry, CenterDistAndEdgeGap) {
    BoardO a, b;
    b.x = 3;
    b.y = 4;
    b.radi = 2;
    EXPECT_FLOAT_EQ(a.center_dist(&b), 5.0f);
    EXPECT_FLOAT_EQ(a.edge_gap(&b), 2.0f);
    b.x = 1;
    b.y = 0;
    EXPECT_FLOAT_EQ(a.edge_gap(&b), -2.0f);  // overlap

    // A two-point drawing is a wall: measured to its segment, turned by its heading.
    BoardO wall;
    wall.x = 3;
    wall.glyph.add_point(0, -5, 15);
    wall.glyph.add_point(0, 5, 15);
    EXPECT_FLOAT_EQ(a.edge_gap(&wall), 2.0f);  // the wall x = 3 from y = -5 to 5
    wall.heading = std::numbers::pi / 2;       // now along the x axis through a's centre
    EXPECT_NEAR(a.edge_gap(&wall), -1.0f, 1e-6f);
    wall.x = 100;
    wall.y = 0;
    wall.heading = 0;  // far from its segment's ends: the distance to the nearer end counts
    EXPECT_FLOAT_EQ(a.edge_gap(&wall), 99.0f);
    wall.y = 8;
    EXPECT_FLOAT_EQ(a.edge_gap(&wall), std::sqrt(100.0f * 100.0f + 9.0f) - 1.0f);
    // Only the other object's shape decides: a wall measuring a disc uses circles.
    EXPECT_FLOAT_EQ(wall.edge_gap(&a), wall.center_dist(&a) - 2.0f);
}

TEST(BoardOGeometry, DistancesAreWorkedInDouble) {
    // Only the results are 32-bit.
    //   dx = dy = 1 + 2^-12: dx^2 = 1 + 2^-11 + 2^-24, so the sum is 2 + 2^-10 + 2^-23 and the
    //   root is sqrt(2) (1 + 2^-12) = 1.41455888748168945 as a float. In float, dx^2 would
    //   lose its 2^-24 (a tie, to even) and the root would be 1.41455876827240 instead.
    BoardO a, b;
    b.x = 1.0f + 0x1p-12f;
    b.y = 1.0f + 0x1p-12f;
    EXPECT_EQ(a.center_dist(&b), static_cast<float>(std::sqrt(2.0) * (1.0 + 0x1p-12)));
    //   centres 1 apart, both radii 2^-25: the gap is 1 - 2^-24, a float. In float,
    //   1 - 2^-25 would round to 1 (a tie, to even) and the gap would come out as 1.
    BoardO c, d;
    d.x = 1.0f;
    c.radi = d.radi = 0x1p-25f;
    EXPECT_EQ(c.edge_gap(&d), 1.0f - 0x1p-24f);
}

struct AngleCase {
    const char* name;
    double heading;
    float bx, by;
    float min_angle;
    float expected;
    double heading_after;
};

class AngleToTable : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleToTable, BearingInRangeAndHeadingNormalised) {
    const AngleCase& c = GetParam();
    BoardO me, other;
    me.heading = c.heading;
    other.x = c.bx;
    other.y = c.by;
    EXPECT_NEAR(me.angle_to(&other, c.min_angle), c.expected, 2e-6f);
    EXPECT_NEAR(me.heading, c.heading_after, 1e-9);
}

constexpr float kPi = std::numbers::pi_v<float>;

INSTANTIATE_TEST_SUITE_P(
    Cases, AngleToTable,
    ::testing::Values(
        AngleCase{"ahead", 0, 1, 0, 0, 0, 0},
        // World y grows downwards: (0, 1) lies a quarter turn clockwise.
        AngleCase{"right", 0, 0, 1, 0, kPi / 2, 0},
        AngleCase{"left_from_zero", 0, 0, -1, 0, 3 * kPi / 2, 0},
        AngleCase{"left_from_minus_pi", 0, 0, -1, -kPi, -kPi / 2, 0},
        // Straight behind: the float bearing lies a hair above pi, so it wraps to
        // the bottom of the range.
        AngleCase{"behind_from_minus_pi", 0, -1, 0, -kPi, -kPi, 0},
        AngleCase{"behind_from_zero", 0, -1, 0, 0, kPi, 0},
        AngleCase{"heading_wrapped_down", 2 * std::numbers::pi + 0.5, 1, 0, -kPi, -0.5f, 0.5},
        AngleCase{"heading_wrapped_up", -7.0, 1, 0, 0,
                  static_cast<float>(7.0 - 2 * std::numbers::pi), -7.0 + 2 * std::numbers::pi},
        AngleCase{"same_position_keeps_heading", 10.0, 0, 0, 0, 0, 10.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardOGeometry, AngleToSurvivesAbsurdHeadings) {
    BoardO me, other;
    other.x = 1;
    me.heading = 1e30;  // stepping by 2 pi would never get anywhere
    float a = me.angle_to(&other, -kPi);
    EXPECT_GE(a, -kPi);
    EXPECT_LE(a, kPi);
    EXPECT_LE(std::fabs(me.heading), std::numbers::pi);
    me.heading = INFINITY;
    me.angle_to(&other, 0);  // must return; the result is not meaningful
    EXPECT_TRUE(std::isnan(me.heading));
}

using botest::ray;

struct CircleCase {
    const char* name;
    Vector v;
    float pad;
    int result;
    float dist;  // -1: left unchanged
};

class CircleSolveTable : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleSolveTable, HitsTheCircle) {
    const CircleCase& c = GetParam();
    BoardO bo;
    bo.x = 10;
    bo.y = 20;
    float dist = -1;
    EXPECT_EQ(bo.circle_solve(c.v, &dist, c.pad), c.result);
    EXPECT_FLOAT_EQ(dist, c.dist);
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleSolveTable,
                         ::testing::Values(CircleCase{"from_outside", ray(5, 20, 1, 0), 0, 1, 4},
                                           CircleCase{"from_inside_far_side", ray(10, 20, 1, 0), 0,
                                                      1, 1},
                                           CircleCase{"behind", ray(15, 20, 1, 0), 0, 0, 0},
                                           CircleCase{"miss", ray(5, 23, 1, 0), 0, 0, -1},
                                           CircleCase{"padding_widens", ray(5, 21.5f, 1, 0), 1, 1,
                                                      5 - std::sqrt(4 - 2.25f)},
                                           CircleCase{"tangent", ray(5, 21, 1, 0), 0, 1, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardOGeometry, CircleSolveFarFromTheOrigin) {
    // Rays from a looker across a circle 20 units away, aimed from 0.9 R on one side of its
    // centre to 0.9 R on the other: every one hits, at the distance the geometry gives; aimed
    // 1.1 R off, none does. Far from the origin the terms of the test are around 10^8 to
    // 10^10 and nearly cancel: in float they swamp R^2 = 1 and rays that hit were rejected.
    const float origins[][2] = {
        {0, 0}, {4000, 4000}, {7546.4f, 6482.4f}, {8000, 8000}, {-60000, 90000}};
    for (const auto& o : origins) {
        SCOPED_TRACE(testing::Message() << "looker at " << o[0] << "," << o[1]);
        BoardO bo;
        bo.x = o[0] + 20.0f;
        bo.y = o[1] + 5.0f;
        bo.radi = 1.0f;
        for (int k = -11; k <= 11; ++k) {
            // The aim point, k/10 R across the line of sight.
            const double px = bo.x + (k / 10.0) * (-5.0 / std::sqrt(425.0));
            const double py = bo.y + (k / 10.0) * (20.0 / std::sqrt(425.0));
            const double a = std::atan2(py - o[1], px - o[0]);
            const Vector v =
                ray(o[0], o[1], static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
            if (std::abs(k) == 10) continue;  // grazing: a hit and a miss are both fair
            float dist = -1;
            const int hit = bo.circle_solve(v, &dist, 0.0f);
            if (std::abs(k) > 10) {
                EXPECT_EQ(hit, 0) << "k " << k;
                continue;
            }
            ASSERT_EQ(hit, 1) << "k " << k;
            // Along the ray to the foot of the centre, less the half chord.
            const long double ex = static_cast<long double>(bo.x) - v.x;
            const long double ey = static_cast<long double>(bo.y) - v.y;
            const long double along = ex * v.dx + ey * v.dy;
            const long double across = ex * v.dy - ey * v.dx;
            const long double len2 =
                static_cast<long double>(v.dx) * v.dx + static_cast<long double>(v.dy) * v.dy;
            const long double expect =
                (along - std::sqrt(len2 - across * across)) / len2;  // radius 1
            EXPECT_NEAR(dist, static_cast<double>(expect), 1e-4) << "k " << k;
        }
    }
}

TEST(BoardOSolve, BoundingCirclePrecheckOnlyFromFourPoints) {
    // A line at x = 5 from y = -5 to 5, far outside the bounding circle of radius 2.
    BoardO bo;
    bo.glyph.add_point(5, -5, 15);
    bo.glyph.add_point(5, 5, 12);
    bo.glyph.add_point(6, 5, 12);
    Vector past_circle = ray(0, 4, 1, 0);
    float dist = -1, r = -1, g = -1, b = -1;
    EXPECT_EQ(bo.solve(past_circle, &dist, &r, &g, &b), 1);
    EXPECT_FLOAT_EQ(dist, 5.0f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);

    bo.glyph.add_point(7, 5, 12);  // four points: the ray misses the circle, no segment test
    dist = r = g = b = -1;
    EXPECT_EQ(bo.solve(past_circle, &dist, &r, &g, &b), 0);
    EXPECT_EQ(dist, 10000000.0f);
    EXPECT_EQ(r, -1.0f);
    EXPECT_EQ(g, -1.0f);
    EXPECT_EQ(b, -1.0f);

    // Inside the circle the drawing decides, placed at the object's position and heading.
    bo.x = 100;
    bo.heading = std::numbers::pi;
    bo.default_color = 9;
    bo.glyph.colors[1] = -2;
    bo.radi = 4;
    EXPECT_EQ(bo.solve(ray(100, 3, -1, 0), &dist, &r, &g, &b), 1);
    EXPECT_NEAR(dist, 5.0f, 1e-5f);
    EXPECT_EQ(b, 1.0f);  // default colour 9, light blue
    EXPECT_EQ(r, 0.0f);
}

TEST(BoardOSolve, MissInsideCircleIsBlackAtTenMillion) {
    BoardO bo;
    bo.glyph.add_point(1, -1, 15);
    bo.glyph.add_point(1, 1, 12);
    float dist = -1, r = -1, g = -1, b = -1;
    EXPECT_EQ(bo.solve(ray(0, 5, 1, 0), &dist, &r, &g, &b), 0);
    EXPECT_EQ(dist, 10000000.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(BoardOSurelyApart, OnlyWhenTheGapIsAtLeastTheReach) {
    // Pairs near the reach, on boards small and large, with odd radii; "surely apart" must
    // never be said of a pair whose measured gap is below the reach.
    std::uint32_t s = 5;
    auto unit = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    BoardO a, b;
    int apart = 0, close = 0;
    for (int k = 0; k < 200000; ++k) {
        const float scale = k % 3 == 0 ? 10000.0f : 500.0f;
        a.x = unit() * scale;
        a.y = unit() * scale;
        a.radi = k % 50 == 0 ? -unit() : unit() * 3;
        b.radi = unit() * 10;
        const float extra = k % 2 ? 0.0f : unit();
        // Along a random bearing at about the reach, give or take a little.
        const float reach = a.radi + b.radi + extra;
        const float d = k % 4 ? reach + (unit() - 0.5f) * 1e-3f : reach * (0.5f + 2.0f * unit());
        const float ang = unit() * (2 * kPi);
        b.x = a.x + d * std::cos(ang);
        b.y = a.y + d * std::sin(ang);
        if (a.surely_apart(&b, extra)) {
            ++apart;
            ASSERT_GE(a.edge_gap(&b), extra) << k;
        } else if (a.edge_gap(&b) < extra) {
            ++close;
        }
    }
    EXPECT_GT(apart, 20000);
    EXPECT_GT(close, 20000);
    // A wall is measured to its segment, never passed over.
    b.glyph.add_point(-100, 0, 15);
    b.glyph.add_point(100, 0, 15);
    b.x = 0;
    b.y = 0;
    a.x = 90;
    a.y = 3;
    a.radi = 1;
    b.radi = 1;
    EXPECT_FALSE(a.surely_apart(&b, 0.5f));
}

}  // namespace
