// Ray solver, point-to-segment distance, grid rounding and the random source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "boardo/vector.h"

namespace {

// Read during static initialisation, before any test can draw: the state a run starts with.
const std::uint32_t random_state_at_start = random_state();

// ---------------------------------------------------------------- Vector::solve

struct SolveCase {
    std::string name;
    Vector p;
    Vector a;
    float expected;
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const SolveCase& c, std::ostream* os) {
    *os << c.name;
}

class SolveTest : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveTest, ParameterAlongThisVector) {
    const SolveCase& c = GetParam();
    EXPECT_FLOAT_EQ(c.p.solve(c.a), c.expected);
}

const float no_hit = -10000000.0f;

INSTANTIATE_TEST_SUITE_P(
    Lines, SolveTest,
    ::testing::Values(
        SolveCase{"axis_meets_vertical", {0, 0, 1, 0}, {2, -1, 0, 1}, 2.0f},
        // t counts in units of this vector's direction length.
        SolveCase{"long_direction_scales_t", {0, 0, 4, 0}, {2, -1, 0, 1}, 0.5f},
        SolveCase{"behind_start_is_negative", {0, 0, 1, 0}, {-3, 5, 0, -2}, -3.0f},
        // Ray from the origin along (1,1) against the segment (0,4)-(4,0), both ways round.
        SolveCase{"segment_as_this", {0, 4, 4, -4}, {0, 0, 1, 1}, 0.5f},
        SolveCase{"ray_as_this", {0, 0, 1, 1}, {0, 4, 4, -4}, 2.0f},
        SolveCase{"parallel", {0, 0, 1, 2}, {5, 1, 2, 4}, no_hit},
        SolveCase{"same_line", {0, 0, 1, 0}, {3, 0, -2, 0}, no_hit},
        SolveCase{"zero_direction_this", {1, 1, 0, 0}, {0, 0, 1, 1}, no_hit},
        SolveCase{"zero_direction_other", {0, 0, 1, 1}, {1, 1, 0, 0}, no_hit}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Solve, NoHitSentinelIsMinusTenMillion) {
    EXPECT_EQ(Vector::no_hit, -10000000.0f);
    const Vector p{0, 0, 1, 1};
    EXPECT_EQ(p.solve(p), -10000000.0f);
}

// ---------------------------------------------------------------- pdist

struct PdistCase {
    std::string name;
    float ax, ay, bx, by, cx, cy;
    float expected;
    float tolerance;
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const PdistCase& c, std::ostream* os) {
    *os << c.name;
}

class PdistTest : public ::testing::TestWithParam<PdistCase> {};

TEST_P(PdistTest, DistanceToSegment) {
    const PdistCase& c = GetParam();
    const float d = pdist(c.ax, c.ay, c.bx, c.by, c.cx, c.cy);
    ASSERT_FALSE(std::isnan(d));
    EXPECT_NEAR(d, c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PdistTest,
    ::testing::Values(PdistCase{"above_middle", 0, 0, 10, 0, 5, 3, 3.0f, 1e-5f},
                      PdistCase{"beyond_a_end", 0, 0, 10, 0, -3, 4, 5.0f, 1e-5f},
                      PdistCase{"beyond_b_end", 0, 0, 10, 0, 13, 4, 5.0f, 1e-5f},
                      PdistCase{"beyond_end_of_diagonal", 1, 1, 4, 5, 7, 9, 5.0f, 1e-5f},
                      PdistCase{"at_a", 2, 3, 8, 11, 2, 3, 0.0f, 1e-5f},
                      PdistCase{"at_b", 2, 3, 8, 11, 8, 11, 0.0f, 1e-5f},
                      PdistCase{"on_horizontal", 0, 0, 10, 0, 3, 0, 0.0f, 1e-5f},
                      // Rounding leaves a slightly negative squared height here: 0, never NaN.
                      PdistCase{"on_steep_diagonal", 0, 0, 3, 7, 1.5f, 3.5f, 0.0f, 0.0f},
                      PdistCase{"on_long_diagonal", 10, 10, 20, 40, 17.5f, 32.5f, 0.0f, 0.01f},
                      PdistCase{"zero_length_segment", 1, 1, 1, 1, 4, 5, 5.0f, 1e-5f},
                      PdistCase{"zero_length_segment_at_point", 2, 2, 2, 2, 2, 2, 0.0f, 0.0f}),
    [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------- round_to

struct RoundCase {
    std::string name;
    float f;
    float r;
    double expected;
};

/// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundToTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToTest, NearestMultiple) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(round_to(c.f, c.r), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, RoundToTest,
    ::testing::Values(RoundCase{"half_up", 0.5f, 1, 1.0}, RoundCase{"half_down", -0.5f, 1, -1.0},
                      RoundCase{"below_half", 0.49f, 1, 0.0},
                      RoundCase{"negative_below_half", -0.49f, 1, 0.0},
                      RoundCase{"down_to_five", 7, 5, 5.0}, RoundCase{"up_to_ten", 8, 5, 10.0},
                      RoundCase{"negative_grid_step", -8, 5, -10.0},
                      RoundCase{"exact_multiple", 15, 5, 15.0},
                      RoundCase{"exact_negative_multiple", -15, 5, -15.0},
                      RoundCase{"zero", 0, 5, 0.0}, RoundCase{"quarter_grid", 1.1f, 0.25f, 1.0},
                      RoundCase{"quarter_grid_half", 1.125f, 0.25f, 1.25},
                      // Beyond the range of int: no overflow in the truncation.
                      RoundCase{"huge_value", 1e12f, 1, 999999995904.0},
                      // No grid: the value itself, not a division by zero.
                      RoundCase{"zero_grid", 3.7f, 0, 3.7000000476837158},
                      RoundCase{"zero_grid_negative", -2.25f, 0, -2.25}),
    [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------- random

/// Saves and restores the program-wide random state so that the tests in this file neither
/// depend on nor disturb each other's draws.
class RandomTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = random_state(); }
    void TearDown() override { set_random_state(saved_); }

  private:
    std::uint32_t saved_ = 0;
};

TEST_F(RandomTest, RunStartsAtStateOne) {
    EXPECT_EQ(random_state_at_start, 1u);
}

TEST_F(RandomTest, SequenceFromStateOne) {
    // state <- state * 22695477 + 1 (mod 2^32), output (state >> 16) & 0x7FFF.
    const std::vector<int> expected = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415};
    set_random_state(1);
    std::vector<int> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i) drawn.push_back(random(32768));
    EXPECT_EQ(drawn, expected);
}

TEST_F(RandomTest, StateAdvancesModulo2To32) {
    set_random_state(0xFFFFFFFFu);
    // (2^32 - 1) * 22695477 + 1 wraps round to 0xFEA5B1CC; the draw is its bits 16 to 30.
    EXPECT_EQ(random(32768), 32421);
    EXPECT_EQ(random_state(), 0xFEA5B1CCu);
}

TEST_F(RandomTest, ScalesToCountByTruncation) {
    // The first raw draws are 346, 130, 10982, 1090, scaled down to the count and truncated:
    // 1.06 -> 1, 3.97 -> 3, 2.01 -> 2, 997.9 -> 997.
    set_random_state(1);
    EXPECT_EQ(random(100), 1);
    EXPECT_EQ(random(1000), 3);
    EXPECT_EQ(random(6), 2);
    EXPECT_EQ(random(30000), 997);
}

TEST_F(RandomTest, ReplayingAStateRepeatsTheSequence) {
    for (int i = 0; i < 17; ++i) random(1000);
    const std::uint32_t mark = random_state();
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(random(1000));
    set_random_state(mark);
    std::vector<int> second;
    for (int i = 0; i < 50; ++i) second.push_back(random(1000));
    EXPECT_EQ(first, second);
}

TEST_F(RandomTest, StaysInRange) {
    for (int n : {1, 2, 3, 7, 640, 32767, 32768, 65537, 1 << 20, 1 << 30}) {
        int highest = -1;
        for (int i = 0; i < 20000; ++i) {
            const int v = random(n);
            ASSERT_GE(v, 0) << "n=" << n;
            ASSERT_LT(v, n) << "n=" << n;
            highest = std::max(highest, v);
        }
        // The whole range is reachable: over many draws the top comes close to n.
        EXPECT_GE(highest, n - 1 - n / 100) << "n=" << n;
    }
}

TEST_F(RandomTest, ZeroCountGivesZero) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(random(0), 0);
}

TEST_F(RandomTest, DoesNotTouchLibcGenerator) {
    // The POSIX generator stays callable and separate from ours.
    const std::uint32_t before = random_state();
    const long libc_value = ::random();
    EXPECT_GE(libc_value, 0);
    EXPECT_EQ(random_state(), before);
}

TEST_F(RandomTest, ACopyOfTheSequenceAndItsJumpsFollowTheProgramsSource) {
    for (const std::uint32_t start : {1u, 0u, 0xFFFFFFFFu, 0x9E3779B9u}) {
        set_random_state(start);
        std::uint32_t copy = start;
        std::vector<std::uint32_t> states{start};
        for (int k = 0; k < 300; ++k) {
            const int n = k % 3 == 0 ? 10000 : k % 3 == 1 ? 25 : 1000;
            ASSERT_EQ(random_from(copy, n), random(n)) << "draw " << k;
            ASSERT_EQ(copy, random_state());
            states.push_back(copy);
        }
        for (const std::uint64_t draws : {0u, 1u, 2u, 3u, 64u, 255u, 300u}) {
            EXPECT_EQ(random_jump(start, draws), states[draws]) << draws << " draws";
        }
        // A long jump is the same as two shorter ones, and the period is 2^32.
        EXPECT_EQ(random_jump(start, 123456789u),
                  random_jump(random_jump(start, 23456789u), 100000000u));
        EXPECT_EQ(random_jump(start, std::uint64_t{1} << 32), start);
    }
}

}  // namespace
