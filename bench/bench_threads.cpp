// How a tick of the 256-beast bench scene scales with threads: each pass timed on its own, the
// act pass split into the acts in list order, the rays cast after them and the upkeep after
// those, and the calling thread's time in the shared passes split into its own part of the work
// and its wait for the workers. What the calling thread does outside the shared passes is the
// serial part of a tick, which bounds what more threads can give.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "bench_scene.h"
#include "scena/sim.h"

namespace {

/// Ticks of warm-up (the particles build up) before the timed ticks.
constexpr int WARM_TICKS = 2000;
/// Timed ticks of every row: every row times the same stretch of the same run.
constexpr int TIMED_TICKS = 1500;

/// The bench scene of `beasts` beasts (still or circling) after WARM_TICKS ticks, made afresh
/// for each row so that rows of different thread counts time the same ticks. The warm-up runs
/// on several threads: the state is the same.
std::unique_ptr<Scenario> warmed(int beasts, bool circling) {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = beasts;
    layout.circling = circling;
    bench_scene::fill(*sc, layout);
    sc->set_threads(usable_cores() < 8 ? usable_cores() : 8);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < WARM_TICKS; ++t) sim::step(*sc, can);
    sc->set_threads(1);
    return sc;
}

/// Per-pass times of whole ticks (Scenario::run_tick), in microseconds per tick. On one
/// thread the passes run one after the other and fire, act, post and cycle_learn time them.
/// On several, the fire pass runs on while the objects act and each beast's cycle and learn
/// follow its rays, so those are timed together: act_serial is the acts in list order (with
/// the waits for their beasts' fire; setup of it takes in the sight cache and the near
/// index), rays the rays with the brains' cycle and learn and, beside them, the smell drift
/// (ray_setup of it takes in the second sight cache), act_rest what act does after them, and
/// outside_act the rest of the tick. own and wait are the calling thread's time inside the
/// shared passes (its own share, and waiting for the others'); serial is the rest of the
/// tick, which no thread count shortens. Args: beasts, circling (0 the bench scene, which
/// jams, 1 beasts that keep moving), threads, move_first (1: the rays cast after the acts
/// even on one thread, which times the ray pass alone).
void BM_ThreadPasses(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const auto scene = warmed(static_cast<int>(state.range(0)), state.range(1) != 0);
    Scenario& sc = *scene;
    const int threads = static_cast<int>(state.range(2));
    sc.set_threads(threads);
    if (state.range(3) != 0) sc.set_act_order(Scenario::ActOrder::move_first);
    Canvas can = sim::run_canvas();
    const Scenario::ActTimes act0 = sc.act_times();
    const BrainWorkers::Times workers0 = sc.worker_times();
    double fire = 0, act = 0, post = 0, cycle_learn = 0, tick = 0;
    auto seconds = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = clock::now();
        if (threads == 1) {
            sc.fire();
            const auto t1 = clock::now();
            sc.act(can);
            const auto t2 = clock::now();
            sc.post_process();
            const auto t3 = clock::now();
            sc.cycle_and_learn();
            const auto t4 = clock::now();
            fire += seconds(t0, t1);
            act += seconds(t1, t2);
            post += seconds(t2, t3);
            cycle_learn += seconds(t3, t4);
        } else {
            sc.run_tick(can);
        }
        sc.turn_wind_for_frame();
        tick += seconds(t0, clock::now());
    }
    const Scenario::ActTimes& act1 = sc.act_times();
    const BrainWorkers::Times workers1 = sc.worker_times();
    const double us = 1e6 / static_cast<double>(state.iterations());
    const double own = workers1.own - workers0.own;
    const double waited = workers1.waited - workers0.waited;
    const double in_act =
        (act1.serial - act0.serial) + (act1.rays - act0.rays) + (act1.rest - act0.rest);
    if (threads == 1) {
        state.counters["fire_us"] = fire * us;
        state.counters["act_us"] = act * us;
        state.counters["post_us"] = post * us;
        state.counters["cycle_learn_us"] = cycle_learn * us;
    } else {
        state.counters["outside_act_us"] = (tick - in_act) * us;
    }
    state.counters["act_serial_us"] = (act1.serial - act0.serial) * us;
    state.counters["setup_us"] = (act1.setup - act0.setup) * us;
    state.counters["rays_us"] = (act1.rays - act0.rays) * us;
    state.counters["ray_setup_us"] = (act1.ray_setup - act0.ray_setup) * us;
    state.counters["act_rest_us"] = (act1.rest - act0.rest) * us;
    state.counters["own_us"] = own * us;
    state.counters["wait_us"] = waited * us;
    state.counters["serial_us"] = (tick - own - waited) * us;
    state.counters["jobs"] = static_cast<double>(workers1.jobs - workers0.jobs) /
                             static_cast<double>(state.iterations());
    state.counters["tick_us"] = tick * us;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadPasses)
    ->ArgNames({"beasts", "circling", "threads", "move_first"})
    ->ArgsProduct({{256}, {0, 1}, {1, 2, 8}, {0}})
    ->Args({256, 0, 1, 1})
    ->Iterations(TIMED_TICKS)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// Whole ticks (sim::step) of the bench scene on 1 to 8 threads. Args: beasts, circling,
/// threads, fire_while_acting (1: the fire pass runs on while the objects act).
void BM_ThreadTick(benchmark::State& state) {
    const auto scene = warmed(static_cast<int>(state.range(0)), state.range(1) != 0);
    Scenario& sc = *scene;
    sc.set_threads(static_cast<int>(state.range(2)));
    sc.set_fire_while_acting(state.range(3) != 0);
    Canvas can = sim::run_canvas();
    for (auto _ : state) sim::step(sc, can);
    state.SetItemsProcessed(state.iterations());
    state.counters["fire_while_acting"] = static_cast<double>(sc.fire_while_acting_passes());
}
BENCHMARK(BM_ThreadTick)
    ->ArgNames({"beasts", "circling", "threads", "fire_while_acting"})
    ->ArgsProduct({{256}, {0, 1}, {1, 2, 4, 8}, {0}})
    ->ArgsProduct({{256}, {0, 1}, {2, 8}, {1}})
    ->Iterations(TIMED_TICKS)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
