// The run history that going back in time restores, on the generated scene of 64 beasts after
// 2,000 ticks: what one copy of the whole running state costs (time and bytes), what it costs
// per tick at the spacing the history chooses, and what going back one tick costs (restoring
// the nearest copy and running on to the tick before).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/run_history.h"
#include "scena/sim.h"
#include "window/window.h"

namespace {

std::unique_ptr<Scenario> history_scene(int beasts) {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = beasts;
    bench_scene::fill(*sc, layout);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 2000; ++t) sim::step(*sc, can);
    return sc;
}

/// One copy of the whole running state.
void BM_HistoryCopy(benchmark::State& state) {
    auto sc = history_scene(static_cast<int>(state.range(0)));
    long tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        RunHistory history(RunHistory::default_bound, 1);
        history.record(*sc, tick++);
        bytes = history.bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["copies_in_256MB"] = static_cast<double>(RunHistory::default_bound / bytes);
}
BENCHMARK(BM_HistoryCopy)->Arg(64)->Unit(benchmark::kMillisecond);

/// A tick and its share of the copies, flat out, at the spacing the history settles on after
/// 12,000 ticks; compare with BM_TickOnly.
void BM_TickWithHistory(benchmark::State& state) {
    auto sc = history_scene(static_cast<int>(state.range(0)));
    Canvas can = sim::run_canvas();
    RunHistory history;
    long tick = 0;
    history.record(*sc, tick);
    while (tick < 12000) {
        sim::step(*sc, can);
        history.record(*sc, ++tick);
    }
    for (auto _ : state) {
        sim::step(*sc, can);
        history.record(*sc, ++tick);
    }
    state.counters["interval"] = static_cast<double>(history.interval());
    state.counters["copies"] = static_cast<double>(history.count());
    state.counters["MB"] = static_cast<double>(history.bytes()) / (1 << 20);
}
BENCHMARK(BM_TickWithHistory)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(8000);

void BM_TickOnly(benchmark::State& state) {
    auto sc = history_scene(static_cast<int>(state.range(0)));
    Canvas can = sim::run_canvas();
    for (auto _ : state) sim::step(*sc, can);
}
BENCHMARK(BM_TickOnly)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(8000);

/// Going back one tick, `range(1)` ticks after the nearest copy (the worst case is one less
/// than the spacing), then forward again to where it was.
void BM_GoBackOneTick(benchmark::State& state) {
    auto sc = history_scene(static_cast<int>(state.range(0)));
    Canvas can = sim::run_canvas();
    const long after_copy = state.range(1);
    RunHistory history(RunHistory::default_bound, 1000000);
    history.record(*sc, 0);
    for (long t = 1; t <= after_copy + 1; ++t) sim::step(*sc, can);
    const long now = after_copy + 1;
    BoardO* none = nullptr;
    for (auto _ : state) {
        history.go_back(*sc, can, now, now - 1, none);
        state.PauseTiming();
        sim::step(*sc, can);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GoBackOneTick)
    ->Args({64, 0})
    ->Args({64, 63})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
