// Whole ticks of scenes of constant density (bench_scene::dense: one beast per 25 x 25 units,
// an obstacle for two beasts, brains of 60 neurons and 600 links) from 64 to 4,096 beasts, so
// the cost per beast shows how a tick grows with the beasts; and of the first bench scene with
// circling beasts, which keep moving where the straight-going ones of BM_Tick jam.
//
// Set VORLAN_BENCH_SCENE_DIR to a directory to have the rows also write their scenes there
// (DENSE_<beasts>.SCN, MOVING_<beasts>.SCN) as they stand before the warm-up, e.g. for timing
// vorlan-sim on the same scene with another build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/sight.h"
#include "scena/sim.h"

namespace {

/// Ticks run before timing: the particles of a few dozen ticks and beasts off their places.
constexpr int kDenseWarmUp = 50;

void write_scene(Scenario& sc, const char* name, int beasts) {
    if (const char* dir = std::getenv("VORLAN_BENCH_SCENE_DIR")) {
        const std::string path = std::string(dir) + "/" + name + std::to_string(beasts) + ".SCN";
        sc.write_file(path.c_str(), 1);
    }
}

/// The constant-density scene of `beasts`, built and warmed up once.
Scenario& dense_scene(int beasts) {
    static std::map<int, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[beasts];
    if (!slot) {
        slot = bench_scene::warmed_dense(beasts, kDenseWarmUp,
                                         [&](Scenario& sc) { write_scene(sc, "DENSE_", beasts); });
    }
    return *slot;
}

/// The first bench scene (200 neurons and 4,000 links a beast) with circling beasts, warmed
/// up for 5,000 ticks as BM_Tick's scenes are.
Scenario& moving_scene(int beasts) {
    static std::map<int, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[beasts];
    if (slot) return *slot;
    set_random_state(1);
    slot = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = beasts;
    layout.circling = true;
    bench_scene::fill(*slot, layout);
    write_scene(*slot, "MOVING_", beasts);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 5000; ++t) sim::step(*slot, can);
    return *slot;
}

struct Place {
    float x, y;
};

std::vector<Place> places(const Scenario& sc) {
    std::vector<Place> out;
    for (const Beast* b = sc.beasts; b != nullptr; b = static_cast<const Beast*>(b->next))
        out.push_back({b->x, b->y});
    return out;
}

/// Ticks `sc` while the state runs, and counts per beast (beast_us: microseconds of a tick
/// divided by the beasts at the start) and the share of beasts that moved during the timing.
void time_ticks(benchmark::State& state, Scenario& sc) {
    Canvas can = sim::run_canvas();
    const std::vector<Place> before = places(sc);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) sim::step(sc, can);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::vector<Place> after = places(sc);
    int moved = 0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        moved += before[i].x != after[i].x || before[i].y != after[i].y ? 1 : 0;
    const double ticks = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(before.size()));
    state.counters["beast_us"] = seconds * 1e6 / (ticks * static_cast<double>(before.size()));
    state.counters["moved"] = before.empty() ? 0.0 : double(moved) / double(before.size());
    state.counters["beasts_alive"] = static_cast<double>(after.size());
    state.counters["smells"] = sc.num_smells;
}

/// One thread. Items are beast-ticks. Arg: beasts.
void BM_TickDense(benchmark::State& state) {
    Scenario& sc = dense_scene(static_cast<int>(state.range(0)));
    sc.set_threads(1);
    time_ticks(state, sc);
}
BENCHMARK(BM_TickDense)
    ->ArgName("beasts")
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);

/// The spatial indexes always used, or never: where the automatic choice should switch.
/// One thread. Args: beasts, indexes (1 always, 0 never).
void BM_TickDenseIndexes(benchmark::State& state) {
    Scenario& sc = dense_scene(static_cast<int>(state.range(0)));
    sc.set_threads(1);
    sc.set_grids(state.range(1) != 0 ? Scenario::Grids::always : Scenario::Grids::never);
    time_ticks(state, sc);
    sc.set_grids(Scenario::Grids::automatic);
}
BENCHMARK(BM_TickDenseIndexes)
    ->ArgNames({"beasts", "indexes"})
    ->ArgsProduct({{64, 128, 256, 512}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

/// Sight alone on a dense scene: 12 rays over 120 degrees ahead of every beast through one
/// sight cache, each beast's rays cast as its act casts them. Items are rays. Args: beasts, grid
/// (0 never, 1 always).
void BM_SightRaysDense(benchmark::State& state) {
    Scenario& sc = dense_scene(static_cast<int>(state.range(0)));
    std::vector<Vector> rays;
    std::vector<const BoardO*> lookers;
    std::vector<std::size_t> entries;  // each looker's place in the cache, as act tells it
    std::size_t entry = 0;
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) ++entry;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++entry) {
        for (int k = 0; k < 12; ++k) {
            const double a = b->heading + (k - 5.5) * (std::numbers::pi / 33.0);
            rays.push_back(Vector{b->x, b->y, static_cast<float>(std::cos(a)),
                                  static_cast<float>(std::sin(a))});
            lookers.push_back(b);
            entries.push_back(entry);
        }
    }
    SightCache cache;
    cache.use_grid(state.range(1) != 0 ? SightCache::Grid::always : SightCache::Grid::never);
    cache.begin(sc.boardos, sc.beasts);
    for (auto _ : state) {
        float seen = 0.0f;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            if (i % 12 == 0) cache.acting(entries[i]);
            float d = 1000000.0f, r = 0, g = 0, b = 0;
            cache.look(lookers[i], rays[i], d, r, g, b);
            seen += d;
        }
        benchmark::DoNotOptimize(seen);
    }
    cache.end();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_SightRaysDense)
    ->ArgNames({"beasts", "grid"})
    ->ArgsProduct({{64, 128, 256, 1024}, {0, 1}});

/// Threads for the brain passes (0: every processor, as vorlan-sim takes by default). Real
/// time counts. Args: beasts, threads.
void BM_TickDenseThreads(benchmark::State& state) {
    Scenario& sc = dense_scene(static_cast<int>(state.range(0)));
    const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1))
                                           : static_cast<int>(std::thread::hardware_concurrency());
    sc.set_threads(threads);
    time_ticks(state, sc);
    state.counters["threads"] = threads;
    sc.set_threads(1);
}
BENCHMARK(BM_TickDenseThreads)
    ->ArgNames({"beasts", "threads"})
    ->ArgsProduct({{256, 1024, 4096}, {0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// Each pass of a dense tick timed on its own, microseconds per tick. On several threads
/// cycle and learn run as one shared pass (timed as cycle_us). Real time counts. Args: beasts,
/// threads (0: every processor).
void BM_TickDensePasses(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    Scenario& sc = dense_scene(static_cast<int>(state.range(0)));
    const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1))
                                           : static_cast<int>(std::thread::hardware_concurrency());
    sc.set_threads(threads);
    Canvas can = sim::run_canvas();
    double fire = 0, act = 0, post = 0, cycle = 0, learn = 0;
    auto seconds = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = clock::now();
        sc.fire();
        const auto t1 = clock::now();
        sc.act(can);
        const auto t2 = clock::now();
        sc.post_process();
        const auto t3 = clock::now();
        if (threads > 1) {
            sc.cycle_and_learn();
        } else {
            sc.cycle();
        }
        const auto t4 = clock::now();
        if (threads <= 1) sc.learn();
        const auto t5 = clock::now();
        sc.turn_wind_for_frame();
        fire += seconds(t0, t1);
        act += seconds(t1, t2);
        post += seconds(t2, t3);
        cycle += seconds(t3, t4);
        learn += seconds(t4, t5);
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["fire_us"] = fire * 1e6 / ticks;
    state.counters["act_us"] = act * 1e6 / ticks;
    state.counters["post_us"] = post * 1e6 / ticks;
    state.counters["cycle_us"] = cycle * 1e6 / ticks;
    state.counters["learn_us"] = learn * 1e6 / ticks;
    sc.set_threads(1);
}
BENCHMARK(BM_TickDensePasses)
    ->ArgNames({"beasts", "threads"})
    ->ArgsProduct({{64, 256, 1024, 4096}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// The first bench scene with beasts that keep moving, one thread. Arg: beasts.
void BM_TickMoving(benchmark::State& state) {
    Scenario& sc = moving_scene(static_cast<int>(state.range(0)));
    time_ticks(state, sc);
}
BENCHMARK(BM_TickMoving)->ArgName("beasts")->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
