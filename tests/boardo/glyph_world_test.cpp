// GlyphWorld: a drawing placed once answers every ray exactly as BoardGlyph::solve does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "boardo/boardo.h"
#include "boardo_test_util.h"
#include "support/lane_widths.h"
#include "support/test_support.h"

namespace {

using vtest::Gen;
using vtest::same_bits;

using botest::ray;

/// Both forms on one ray: same hit, and the same distance and colour bit for bit.
void expect_same(const BoardGlyph& g, const GlyphWorld& w, float cx, float cy, double ang, int dc,
                 const Vector& v) {
    float d1 = -1, r1 = -1, g1 = -1, b1 = -1;
    float d2 = -1, r2 = -1, g2 = -1, b2 = -1;
    const int h1 = g.solve(cx, cy, ang, dc, v, d1, r1, g1, b1);
    const int h2 = w.solve(v, d2, r2, g2, b2);
    ASSERT_EQ(h1, h2) << "ray " << v.x << "," << v.y << " dir " << v.dx << "," << v.dy;
    ASSERT_TRUE(same_bits(d1, d2)) << d1 << " vs " << d2;
    ASSERT_TRUE(same_bits(r1, r2) && same_bits(g1, g2) && same_bits(b1, b2));
}

void random_drawings_and_rays();
void odd_rays();

TEST(GlyphWorld, RandomDrawingsAndRaysMatchTheDrawingTest) {
    vtest::with_each_lane_width([] { random_drawings_and_rays(); });
}

TEST(GlyphWorld, LaneWidthsAreGrantedUpToTheWidestPresent) {
    const int widest = set_sight_lanes(1000);
    EXPECT_TRUE(widest == 1 || widest == 2 || widest == 4 || widest == 8) << widest;
    EXPECT_EQ(sight_lanes(), widest);
    EXPECT_EQ(set_sight_lanes(0), 1);  // the plain walk is always there
    EXPECT_EQ(set_sight_lanes(3), widest >= 2 ? 2 : 1);
    set_sight_lanes(8);
}

void random_drawings_and_rays() {
    Gen gen(2024);
    for (int round = 0; round < 400; ++round) {
        BoardGlyph g;
        const int n = 1 + gen.below(30);
        const float scale = round % 3 == 0 ? 10.0f : 1.0f;
        for (int i = 0; i < n; ++i) {
            // Pen-ups, the owner's colour, palette colours and codes out of range.
            const int code = i == 0 ? 15 : gen.below(21) - 3;
            // Repeated points give lines of length 0.
            if (i > 0 && gen.below(8) == 0) {
                g.add_point(g.points[2 * i - 2], g.points[2 * i - 1], code);
            } else {
                g.add_point(gen.range(-2, 2) * scale, gen.range(-2, 2) * scale, code);
            }
        }
        const float cx = gen.range(-100, 600), cy = gen.range(-100, 600);
        const double ang = round % 5 == 0 ? 0.0 : gen.range(-7, 7);
        const int dc = gen.below(18) - 1;
        GlyphWorld w;
        w.place(g, cx, cy, ang, dc);

        for (int k = 0; k < 60; ++k) {
            const float a = gen.range(0, 2 * std::numbers::pi_v<float>);
            Vector v =
                ray(cx + gen.range(-30, 30), cy + gen.range(-30, 30), std::cos(a), std::sin(a));
            if (k % 4 == 1 && n > 0) {
                // Aimed at a vertex, where the rounding of u decides between hit and miss.
                const int i = gen.below(n);
                const float x = g.points[2 * i], y = g.points[2 * i + 1];
                v.dx = static_cast<float>(x * std::cos(ang) - y * std::sin(ang) + cx) - v.x;
                v.dy = static_cast<float>(x * std::sin(ang) + y * std::cos(ang) + cy) - v.y;
            } else if (k % 4 == 2) {
                // Along an axis: many lines parallel to the ray.
                v.dx = k % 8 == 2 ? 1.0f : 0.0f;
                v.dy = k % 8 == 2 ? 0.0f : -1.0f;
            } else if (k % 4 == 3 && n > 1) {
                // Starting on a vertex.
                const int i = gen.below(n);
                const float x = g.points[2 * i], y = g.points[2 * i + 1];
                v.x = static_cast<float>(x * std::cos(ang) - y * std::sin(ang) + cx);
                v.y = static_cast<float>(x * std::sin(ang) + y * std::cos(ang) + cy);
            }
            expect_same(g, w, cx, cy, ang, dc, v);
        }
    }
}

TEST(GlyphWorld, OddRaysMatchTheDrawingTest) {
    vtest::with_each_lane_width([] { odd_rays(); });
}

void odd_rays() {
    BoardGlyph g;
    const float pts[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {2, 2}};
    for (const auto& p : pts) g.add_point(p[0], p[1], 3);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector rays[] = {
        ray(2, -5, 0, 1),           // straight through two sides
        ray(-5, 0, 1, 0),           // along a side
        ray(2, 2, 0, 0),            // no direction
        ray(2, -5, 0, 1e-30f),      // a direction too small to matter
        ray(2, -5, 1e-40f, 1),      // a subnormal component
        ray(2, -5, 0, inf),         // infinite
        ray(nan, 0, 1, 0),          // not a number
        ray(1e30f, 1e30f, -1, -1),  // far away
        ray(4, 4, -1, -1),          // from a corner along the diagonal line
    };
    for (double ang : {0.0, 0.5, -3.0}) {
        GlyphWorld w;
        w.place(g, 1.5f, -2.25f, ang, 7);
        for (const Vector& v : rays) expect_same(g, w, 1.5f, -2.25f, ang, 7, v);
    }
}

TEST(GlyphWorld, RaysRuledOutNeverHit) {
    Gen gen(77);
    int ruled_out = 0;
    for (int round = 0; round < 200; ++round) {
        BoardGlyph g;
        const int n = 2 + gen.below(12);
        for (int i = 0; i < n; ++i)
            g.add_point(gen.range(-8, 8), gen.range(-8, 8), i == 0 ? 15 : gen.below(18) - 2);
        const float cx = gen.range(-500, 500), cy = gen.range(-500, 500);
        const double ang = gen.range(-4, 4);
        GlyphWorld w;
        w.place(g, cx, cy, ang, 3);
        for (int k = 0; k < 200; ++k) {
            // Rays that graze the drawing: aimed at a point just off one of its vertices.
            const int i = gen.below(n);
            const float x = static_cast<float>(g.points[2 * i] * std::cos(ang) -
                                               g.points[2 * i + 1] * std::sin(ang) + cx);
            const float y = static_cast<float>(g.points[2 * i] * std::sin(ang) +
                                               g.points[2 * i + 1] * std::cos(ang) + cy);
            const float a = gen.range(0, 2 * std::numbers::pi_v<float>);
            const float off = k % 2 ? gen.range(-1e-3f, 1e-3f) : gen.range(-20, 20);
            const Vector v =
                ray(x - 50 * std::cos(a) - off * std::sin(a),
                    y - 50 * std::sin(a) + off * std::cos(a), std::cos(a), std::sin(a));
            float d, r, gr, b;
            const int hit = w.solve(v, d, r, gr, b);
            if (!w.may_hit(v)) {
                ++ruled_out;
                ASSERT_EQ(hit, 0) << "round " << round << " ray " << k;
            }
        }
    }
    // The test rules out a good share of the rays, or it saves nothing.
    EXPECT_GT(ruled_out, 10000);
}

TEST(GlyphWorld, TooFewPointsLeaveTheResultsAlone) {
    for (int n : {0, 1}) {
        BoardGlyph g;
        for (int i = 0; i < n; ++i) g.add_point(1, 1, 15);
        GlyphWorld w;
        w.place(g, 0, 0, 0.0, 15);
        float d = 42, r = 1, gr = 2, b = 3;
        EXPECT_EQ(w.solve(ray(0, 0, 1, 1), d, r, gr, b), 0);
        EXPECT_EQ(d, 42);
        EXPECT_EQ(r + gr + b, 6);
        EXPECT_EQ(w.lines(), 0);
    }
}

TEST(GlyphWorld, KeepsOnlyVisibleLinesAndIsPlacedAgainAfterChanges) {
    BoardGlyph g;
    g.add_point(0, 0, 15);
    g.add_point(1, 0, 15);
    g.add_point(1, 1, -1);  // pen-up move
    g.add_point(2, 1, -2);
    GlyphWorld w;
    w.place(g, 0, 0, 0.0, 12);
    EXPECT_EQ(w.lines(), 2);
    float d, r, gr, b;
    // The second line, in the owner's colour 12 (red).
    ASSERT_EQ(w.solve(ray(1.5f, 5, 0, -1), d, r, gr, b), 1);
    EXPECT_EQ(d, 4.0f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(gr + b, 0.0f);
    // Placed elsewhere, the same ray misses.
    w.place(g, 10, 0, 0.0, 12);
    EXPECT_EQ(w.solve(ray(1.5f, 5, 0, -1), d, r, gr, b), 0);
}

}  // namespace
