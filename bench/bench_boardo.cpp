// Sight-ray speed: BoardGlyph::solve and BoardO::solve on a drawing of 20 lines.
// Reports rays per second (items); for the drawing alone also ray-line tests per second
// ("line_tests").
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "boardo/boardo.h"

namespace {

constexpr int kLines = 20;

/// A closed, star-like outline of 20 visible lines around the origin, about 1 unit across,
/// in a few colours (one line in the owner's default colour).
void star_outline(BoardGlyph& g) {
    for (int i = 0; i <= kLines; ++i) {
        double a = 2.0 * std::numbers::pi * i / kLines;
        float r = (i % 2) ? 0.55f : 1.0f;
        int code = i == 0 ? 15 : (i == 7 ? -2 : 1 + i % 14);
        g.add_point(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), code);
    }
}

/// Unit rays from a ring around (cx, cy), aimed near the centre: most cross the outline, some
/// pass beside it.
std::vector<Vector> rays_towards(float cx, float cy, int n) {
    std::vector<Vector> rays;
    rays.reserve(n);
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * std::numbers::pi * i / n;
        double aim = a + std::numbers::pi + 0.6 * std::sin(i * 1.7);
        Vector v;
        v.x = static_cast<float>(cx + 6.0 * std::cos(a));
        v.y = static_cast<float>(cy + 6.0 * std::sin(a));
        v.dx = static_cast<float>(std::cos(aim));
        v.dy = static_cast<float>(std::sin(aim));
        rays.push_back(v);
    }
    return rays;
}

void BM_BoardGlyphSolve(benchmark::State& state) {
    BoardGlyph g;
    star_outline(g);
    const std::vector<Vector> rays = rays_towards(40.0f, -12.0f, 1024);
    std::size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        float dist, r, gr, b;
        hits += g.solve(40.0f, -12.0f, 0.7, 9, rays[k], dist, r, gr, b);
        benchmark::DoNotOptimize(dist);
        k = (k + 1) & 1023;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
    state.counters["line_tests"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoardGlyphSolve);

void BM_BoardOSolve(benchmark::State& state) {
    BoardO bo;
    star_outline(bo.glyph);
    bo.x = 40.0f;
    bo.y = -12.0f;
    bo.heading = 0.7;
    bo.radi = 1.0f;
    const std::vector<Vector> rays = rays_towards(bo.x, bo.y, 1024);
    std::size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        float dist, r, gr, b;
        hits += bo.solve(rays[k], &dist, &r, &gr, &b);
        benchmark::DoNotOptimize(dist);
        k = (k + 1) & 1023;
    }
    benchmark::DoNotOptimize(hits);
    // Rays that miss the bounding circle test no lines, so only rays are counted here.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoardOSolve);

}  // namespace
