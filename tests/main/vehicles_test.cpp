// The four lamp vehicles of the distribution do what their help page says, from several
// starting places and headings: each scene's vehicle is put at the case's place and run with
// the program's own step for as many ticks as the run loop shows at its default pace in 20
// seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "main/run_pace.h"
#include "scena/samples_support.h"

namespace {

/// Ticks that the run loop shows in `seconds` at its default pace.
long ticks_in(double seconds) {
    return std::lround(seconds * RunPace().frames_per_second());
}

/// The vehicle against the lamp after one tick.
struct Sample {
    double dist;     ///< centre to centre
    double bearing;  ///< of the lamp from the heading, degrees in [-180, 180]
    double speed;    ///< distance moved in this tick
};

/// The lamp's radius plus the vehicle's: the centres' distance when they touch.
constexpr double kTouching = 3.0;

/// Runs the scene `file` with its vehicle put at (x, y), heading `heading_deg`; one sample for
/// the start and one after every tick.
std::vector<Sample> drive(const std::string& file, double x, double y, double heading_deg,
                          long ticks) {
    auto sc = samples::load(file.c_str());
    std::vector<Sample> out;
    if (!sc->boardos || !sc->beasts) {
        ADD_FAILURE() << file << " has no lamp or no vehicle";
        return out;
    }
    const BoardO& lamp = *sc->boardos;
    Beast& v = *sc->beasts;
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    v.heading = heading_deg * std::numbers::pi / 180.0;
    double px = v.x, py = v.y;
    auto sample = [&] {
        const double dx = lamp.x - v.x, dy = lamp.y - v.y;
        const double b = (std::atan2(dy, dx) - v.heading) * 180.0 / std::numbers::pi;
        out.push_back(
            {std::hypot(dx, dy), std::remainder(b, 360.0), std::hypot(v.x - px, v.y - py)});
        px = v.x;
        py = v.y;
    };
    sample();
    samples::run(*sc, ticks, [&](long) { sample(); });
    return out;
}

/// Mean speed of the ticks [from, to) in which the vehicle moved (a tick against the board's
/// edge moves it not at all and says nothing about its wheels).
double moving_speed(const std::vector<Sample>& s, size_t from, size_t to) {
    double sum = 0;
    int n = 0;
    for (size_t t = from; t < std::min(to, s.size()); ++t) {
        if (s[t].speed > 0) {
            sum += s[t].speed;
            ++n;
        }
    }
    return n ? sum / n : 0.0;
}

size_t closest(const std::vector<Sample>& s) {
    return static_cast<size_t>(
        std::min_element(s.begin(), s.end(), [](auto& a, auto& b) { return a.dist < b.dist; }) -
        s.begin());
}

/// 2a: turns away, never touches, and goes slower the farther it gets while it flees.
void fears(const std::vector<Sample>& s) {
    EXPECT_GT(s[closest(s)].dist, kTouching + 0.5) << "touched the lamp";
    EXPECT_GT(std::abs(s.back().bearing), 135.0) << "the lamp is not behind it";
    EXPECT_GT(s.back().dist, s.front().dist + 5) << "did not get away";
    // While fleeing (lamp behind), the first quarter of its way against the last.
    std::vector<Sample> fleeing;
    for (const Sample& x : s)
        if (std::abs(x.bearing) > 150 && x.speed > 0) fleeing.push_back(x);
    ASSERT_GT(fleeing.size(), 60u) << "hardly fled";
    const size_t quarter = fleeing.size() / 4;
    const double near = moving_speed(fleeing, 0, quarter);
    const double far = moving_speed(fleeing, fleeing.size() - quarter, fleeing.size());
    std::printf("    fleeing: near %.4f, far %.4f per tick\n", near, far);
    EXPECT_LT(far, 0.85 * near) << "did not slow as it got farther";
}

/// 2b: turns to the lamp and runs into it, faster at the end than at the start.
void attacks(const std::vector<Sample>& s) {
    size_t hit = 0;
    while (hit < s.size() && s[hit].dist > kTouching + 0.2) ++hit;
    ASSERT_LT(hit, s.size()) << "never reached the lamp; closest " << s[closest(s)].dist;
    EXPECT_LT(std::abs(s[hit].bearing), 30.0) << "hit it side on";
    ASSERT_GT(hit, 60u);
    const double start = moving_speed(s, 1, 31);
    const double end = moving_speed(s, hit - 30, hit);
    std::printf("    speed: start %.4f, before the hit %.4f per tick\n", start, end);
    EXPECT_GT(end, 1.5 * start) << "did not speed into it";
}

/// 3a: approaches and comes to rest near the lamp, facing it: over its last three seconds it
/// keeps its distance within a unit (cruising, it covers several units a second).
void loves(const std::vector<Sample>& s) {
    const size_t rest = s.size() - static_cast<size_t>(ticks_in(3));
    double lo = s[rest].dist, hi = lo, bearing = 0;
    for (size_t t = rest; t < s.size(); ++t) {
        lo = std::min(lo, s[t].dist);
        hi = std::max(hi, s[t].dist);
        bearing = std::max(bearing, std::abs(s[t].bearing));
    }
    std::printf("    at rest: %.2f to %.2f away, within %.1f degrees; cruising %.4f per tick\n", lo,
                hi, bearing, moving_speed(s, 1, 31));
    EXPECT_LT(hi, 9.0);
    EXPECT_GT(s[closest(s)].dist, kTouching + 0.2) << "ran into the lamp";
    EXPECT_LT(hi, s.front().dist - 5) << "did not approach";
    EXPECT_LT(hi - lo, 1.0) << "does not rest";
    EXPECT_LT(bearing, 25.0) << "does not face the lamp";
}

/// 3b: approaches, then turns away and speeds off.
void explores(const std::vector<Sample>& s) {
    const size_t near = closest(s);
    EXPECT_LT(s[near].dist, s.front().dist - 2) << "did not approach";
    EXPECT_GT(s[near].dist, kTouching + 0.2) << "ran into the lamp";
    EXPECT_GT(std::abs(s.back().bearing), 135.0) << "did not turn away";
    size_t gone = near;
    while (gone < s.size() && s[gone].dist < s[near].dist + 8) ++gone;
    ASSERT_LT(gone, s.size()) << "did not leave";
    ASSERT_GT(near, 30u);
    const double slow = moving_speed(s, near - 15, near + 15);
    const double fast = moving_speed(s, gone - 30, gone);
    std::printf("    speed: closest %.4f, leaving %.4f per tick\n", slow, fast);
    EXPECT_GT(fast, 1.2 * slow) << "did not speed off";
}

struct Case {
    const char* scene;
    double x, y, heading_deg;
    void (*behaves)(const std::vector<Sample>&);
};

// The lamp stands at (30, 20) on a 60 by 40 board; the fearful vehicle's at (120, 90) on a
// board of 240 by 180, so that it can flee for minutes before it reaches an edge. Each case
// has the lamp in view, nearer or farther, to the left or to the right, in front or to the
// side.
const Case kCases[] = {
    {"VEH2A.SCN", 111, 88, 0, fears},     {"VEH2A.SCN", 128, 96, 190, fears},
    {"VEH2A.SCN", 120, 80, 110, fears},   {"VEH2A.SCN", 126, 94, 200, fears},
    {"VEH2B.SCN", 8, 8, 0, attacks},      {"VEH2B.SCN", 52, 34, 170, attacks},
    {"VEH2B.SCN", 30, 2, 45, attacks},    {"VEH2B.SCN", 10, 30, -60, attacks},
    {"VEH3A.SCN", 8, 32, 0, loves},       {"VEH3A.SCN", 50, 6, 120, loves},
    {"VEH3A.SCN", 30, 38, -120, loves},   {"VEH3A.SCN", 6, 14, 60, loves},
    {"VEH3B.SCN", 14, 30, -35, explores}, {"VEH3B.SCN", 50, 18, 185, explores},
    {"VEH3B.SCN", 18, 20, 6, explores},   {"VEH3B.SCN", 40, 30, -140, explores},
};

class Vehicles : public ::testing::TestWithParam<Case> {};

TEST_P(Vehicles, BehaveWithinTwentySecondsOfGo) {
    const Case& c = GetParam();
    std::printf("%s from (%g, %g) heading %g\n", c.scene, c.x, c.y, c.heading_deg);
    const auto s = drive(c.scene, c.x, c.y, c.heading_deg, ticks_in(20));
    ASSERT_FALSE(s.empty());
    c.behaves(s);
}

INSTANTIATE_TEST_SUITE_P(FromSeveralPlaces, Vehicles, ::testing::ValuesIn(kCases));

// The scene as shipped: its vehicle starts in the place of the first case of its kind.
TEST(VehicleScenes, StartWhereTheFirstCaseStarts) {
    for (const char* file : {"VEH2A.SCN", "VEH2B.SCN", "VEH3A.SCN", "VEH3B.SCN"}) {
        auto sc = samples::load(file);
        ASSERT_NE(sc->beasts, nullptr) << file;
        const Case* first = std::find_if(std::begin(kCases), std::end(kCases), [&](const Case& c) {
            return std::string(c.scene) == file;
        });
        ASSERT_NE(first, std::end(kCases));
        EXPECT_NEAR(sc->beasts->x, first->x, 1e-4) << file;
        EXPECT_NEAR(sc->beasts->y, first->y, 1e-4) << file;
        EXPECT_NEAR(sc->beasts->heading * 180 / std::numbers::pi, first->heading_deg, 1e-3) << file;
        ASSERT_NE(sc->boardos, nullptr) << file;
        const bool far_and_wide = std::string(file) == "VEH2A.SCN";
        EXPECT_FLOAT_EQ(sc->boardos->x, far_and_wide ? 120.0f : 30.0f) << file;
        EXPECT_FLOAT_EQ(sc->boardos->y, far_and_wide ? 90.0f : 20.0f) << file;
    }
}

// ---------------------------------------------------------------------------------------------
// A minute and more after the first 20 seconds: the fearful vehicle still flees, slower and
// slower, and never gets to the edge of its wide board.

/// The vehicle against every lamp of the scene, one row per tick.
struct Track {
    std::vector<std::vector<double>> dist;  ///< centre to centre, per tick per lamp
    std::vector<double> speed;              ///< distance moved in the tick
    std::vector<double> edge;               ///< the nearest board edge's distance from the centre
};

Track drive_among_lamps(const std::string& file, double x, double y, double heading_deg,
                        long ticks) {
    auto sc = samples::load(file.c_str());
    Track out;
    if (!sc->beasts) {
        ADD_FAILURE() << file << " has no vehicle";
        return out;
    }
    Beast& v = *sc->beasts;
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    v.heading = heading_deg * std::numbers::pi / 180.0;
    double px = v.x, py = v.y;
    samples::run(*sc, ticks, [&](long) {
        std::vector<double> d;
        for (const BoardO* o = sc->boardos; o; o = o->next)
            d.push_back(std::hypot(o->x - v.x, o->y - v.y));
        out.dist.push_back(d);
        out.speed.push_back(std::hypot(v.x - px, v.y - py));
        out.edge.push_back(
            std::min({double(v.x), double(v.y), sc->board_xmax() - v.x, sc->board_ymax() - v.y}));
        px = v.x;
        py = v.y;
    });
    return out;
}

double nearest_lamp(const Track& t) {
    double m = 1e9;
    for (const auto& row : t.dist)
        for (double d : row) m = std::min(m, d);
    return m;
}

/// Ticks of each 20-second stretch in which the vehicle did not move.
std::vector<long> still_ticks(const Track& t) {
    const size_t stretch = static_cast<size_t>(ticks_in(20));
    std::vector<long> out((t.speed.size() + stretch - 1) / stretch, 0);
    for (size_t i = 0; i < t.speed.size(); ++i) out[i / stretch] += t.speed[i] < 1e-4;
    return out;
}

/// 2a over a minute: never touches a lamp, keeps moving in every stretch of 20 seconds and
/// does not stay by the board's edge.
void keeps_fleeing(const Track& t) {
    const auto still = still_ticks(t);
    long by_edge = 0;
    for (double e : t.edge) by_edge += e < 2.0;
    std::printf("    nearest lamp %.2f, still ticks per 20 s:", nearest_lamp(t));
    for (long n : still) std::printf(" %ld", n);
    std::printf(", %ld of %zu ticks by the edge\n", by_edge, t.edge.size());
    EXPECT_GT(nearest_lamp(t), kTouching + 0.5) << "touched a lamp";
    for (size_t k = 0; k < still.size(); ++k)
        EXPECT_LT(still[k], ticks_in(2)) << "stood still in stretch " << k;
    EXPECT_LT(by_edge, ticks_in(10)) << "stayed by the board's edge";
    // Still fleeing at the end: farther from the lamps than a minute before, and on its way.
    const size_t shows = static_cast<size_t>(ticks_in(20));
    ASSERT_GT(t.dist.size(), shows + static_cast<size_t>(ticks_in(20)));
    const auto nearest_at = [&](size_t i) {
        return *std::min_element(t.dist[i].begin(), t.dist[i].end());
    };
    double last_way = 0;
    for (size_t i = t.speed.size() - shows; i < t.speed.size(); ++i) last_way += t.speed[i];
    std::printf(
        "    nearest lamp after 20 s %.1f, at the end %.1f; %.1f covered in the last "
        "20 s\n",
        nearest_at(shows), nearest_at(t.dist.size() - 1), last_way);
    EXPECT_GT(nearest_at(t.dist.size() - 1), nearest_at(shows) + 5) << "stopped fleeing";
    EXPECT_GT(last_way, 5.0) << "hardly moves any more";
}

struct LongCase {
    const char* scene;
    double x, y, heading_deg;
    void (*behaves)(const Track&);
};

const LongCase kLongCases[] = {
    {"VEH2A.SCN", 111, 88, 0, keeps_fleeing},
    {"VEH2A.SCN", 128, 96, 190, keeps_fleeing},
    {"VEH2A.SCN", 120, 80, 110, keeps_fleeing},
    {"VEH2A.SCN", 126, 94, 200, keeps_fleeing},
};

class VehiclesOverAMinute : public ::testing::TestWithParam<LongCase> {};

TEST_P(VehiclesOverAMinute, KeepAtItForAMinuteAfterTheFirstTwentySeconds) {
    const LongCase& c = GetParam();
    std::printf("%s from (%g, %g) heading %g\n", c.scene, c.x, c.y, c.heading_deg);
    const Track t = drive_among_lamps(c.scene, c.x, c.y, c.heading_deg, ticks_in(80));
    ASSERT_FALSE(t.speed.empty());
    c.behaves(t);
}

INSTANTIATE_TEST_SUITE_P(FromSeveralPlaces, VehiclesOverAMinute, ::testing::ValuesIn(kLongCases));

}  // namespace
