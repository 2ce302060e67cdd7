// Sight rays through the sight caches on constant-density scenes (bench_scene::dense), as the
// tick casts them after the moves: every beast's eye rays through the cache of the places at
// the end of the pass and the one of the places at its start. The counters show why a ray
// costs what it does: grid cells walked and entries tried per ray, and how far it looks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "beast/beast.h"
#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/sight.h"
#include "scena/sim.h"

namespace {

/// The dense scene of `beasts`, built and warmed up for 50 ticks once.
Scenario& sight_scene(int beasts) {
    static std::map<int, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[beasts];
    if (!slot) slot = bench_scene::warmed_dense(beasts, 50);
    return *slot;
}

/// One eye ray: its looker's entry in the caches and the ray.
struct Ray {
    std::size_t looker;
    Vector ray;
};

/// Takes down the directions a beast's eyes cast, seeing nothing.
class RecordSight final : public Beast::RaySight {
  public:
    RecordSight(std::vector<Ray>& out, const Beast& b, std::size_t looker)
        : out_(out), beast_(b), looker_(looker) {}
    float brightness(double dir, int /*band*/) override {
        out_.push_back({looker_, Vector{beast_.x, beast_.y, static_cast<float>(std::cos(dir)),
                                        static_cast<float>(std::sin(dir))}});
        return 0.0f;
    }

  private:
    std::vector<Ray>& out_;
    const Beast& beast_;
    std::size_t looker_;
};

/// Every beast's eye rays of one act, in list order (the beasts' eye inputs are overwritten).
std::vector<Ray> eye_rays(Scenario& sc) {
    std::vector<Ray> rays;
    std::size_t entry = 0;
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) ++entry;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++entry) {
        RecordSight record(rays, *b, entry);
        std::uint32_t state = 1;
        b->cast_eye_rays(b->heading, sc.optical_min_angle, state, record);
    }
    return rays;
}

/// One thread's rays through SightCache::look_split, both caches on the grid. Items are rays.
/// Counters per ray: cells walked, entries met in them, entries whose drawing was tried (the
/// ray's line passing its circle), the share that hit nothing and the mean
/// distance of the hits. Arg: beasts.
void BM_SightSplitDense(benchmark::State& state) {
    Scenario& sc = sight_scene(static_cast<int>(state.range(0)));
    const std::vector<Ray> rays = eye_rays(sc);
    SightCache started, ended;
    started.use_grid(SightCache::Grid::always);
    ended.use_grid(SightCache::Grid::always);
    started.begin(sc.boardos, sc.beasts);
    ended.begin(sc.boardos, sc.beasts, &started);
    SightCache::LookScratch a, b;
    double misses = 0.0, far = 0.0;
    for (auto _ : state) {
        misses = far = 0.0;
        for (const Ray& r : rays) {
            float d = 1000000.0f, red = 0, green = 0, blue = 0;
            SightCache::look_split(ended, started, a, b, r.ray, r.looker, d, red, green, blue);
            if (d == 1000000.0f) {
                misses += 1.0;
            } else {
                far += d;
            }
        }
        benchmark::DoNotOptimize(far);
    }
    ended.end();
    started.end();
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(rays.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
    state.counters["cells"] = static_cast<double>(a.cells + b.cells) / n;
    state.counters["items"] = static_cast<double>(a.items + b.items) / n;
    state.counters["tried"] = static_cast<double>(a.tried + b.tried) / n;
    state.counters["missed"] = misses / static_cast<double>(rays.size());
    state.counters["hit_dist"] = far / (static_cast<double>(rays.size()) - misses);
    state.counters["rays"] = static_cast<double>(rays.size());
}
BENCHMARK(BM_SightSplitDense)->ArgName("beasts")->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

/// What the main thread does for sight in a tick in which every beast moved, as the tick with
/// rays cast after the moves does it: the cache of the start places and the one of the end
/// places each taken in (drawings placed, grid filed), then the two trade roles. Between the
/// two every beast moves by the least float step in a round of three places. Arg: beasts.
void BM_SightSetupDense(benchmark::State& state) {
    Scenario& sc = sight_scene(static_cast<int>(state.range(0)));
    std::vector<float> home;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) home.push_back(b->x);
    SightCache started, ended;
    started.use_grid(SightCache::Grid::always);
    ended.use_grid(SightCache::Grid::always);
    int step = 0;
    for (auto _ : state) {
        started.begin(sc.boardos, sc.beasts);
        step = (step + 1) % 3;
        std::size_t k = 0;
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++k) {
            b->x = home[k];
            for (int s = 0; s < step; ++s) b->x = std::nextafter(b->x, 1e30f);
        }
        ended.begin(sc.boardos, sc.beasts, &started);
        ended.end();
        started.end();
        std::swap(started, ended);
    }
    std::size_t k = 0;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++k) b->x = home[k];
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(home.size()));
}
BENCHMARK(BM_SightSetupDense)
    ->ArgName("beasts")
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
