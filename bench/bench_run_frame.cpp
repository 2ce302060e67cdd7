// The run loop's frame without its tick: the canvas filled and framed, then board objects,
// beasts and particles drawn on the framebuffer, for the generated scenes of 16 and 64 beasts
// after 5,000 ticks of particles (the scenes BM_Tick uses). Compare with BM_Tick or vorlan-sim
// on the same scene: a frame should cost at most a quarter of the tick it shows.
// BM_RunLoopVersusSim runs the run loop's tick-and-frame beside the bare tick on one scene, in
// alternating blocks, so both see the same particle counts.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <utility>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "main/run_pace.h"
#include "platform/graphics.h"
#include "scena/scene_frame.h"
#include "scena/sim.h"
#include "window/window.h"

namespace {

/// The bench scene of `beasts` after 5,000 ticks; `purpose` keeps a separate copy per use.
Scenario& frame_scene(int beasts, int purpose = 0) {
    static std::map<std::pair<int, int>, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[{beasts, purpose}];
    if (slot) return *slot;
    set_random_state(1);
    slot = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = beasts;
    bench_scene::fill(*slot, layout);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 5000; ++t) sim::step(*slot, can);
    return *slot;
}

/// The view the run starts with: the whole screen at scale 1 from the board's corner.
void BM_RunFrameDraw(benchmark::State& state) {
    Scenario& sc = frame_scene(static_cast<int>(state.range(0)));
    int gd = EGA, gm = EGAHI;
    initgraph(&gd, &gm, "");
    Canvas can = sim::run_canvas();
    int page = 0;
    for (auto _ : state) {
        draw_scene_frame(sc, can, page);
        page = 1 - page;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["smells"] = sc.num_smells;
    state.counters["fat"] = sc.num_fat;
}
BENCHMARK(BM_RunFrameDraw)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

/// CPU time of this thread in seconds (the machine may be shared: wall time counts waiting).
double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/// Milliseconds of a steady clock, as a real screen's backend reads them.
double wall_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

/// Each iteration: 25 ticks as vorlan-sim runs them, then 25 as the unpaced run loop runs
/// them (tick, then the frame drawn). Both advance the model alike, so the blocks alternate
/// over the same stretch of the run. Reports both rates and the run loop's share.
/// Arg 1 (`shown`): 0 draws every frame (the unlimited pace without a real screen); 1 draws
/// the frames a real screen shows at the unlimited pace, turning the wind for the others.
void BM_RunLoopVersusSim(benchmark::State& state) {
    constexpr int kBlock = 25;
    Scenario& sc = frame_scene(static_cast<int>(state.range(0)), 1);
    const bool real_screen = state.range(1) != 0;
    RunPace pace;
    while (pace.frames_per_second() != 0) pace.faster();
    long drawn = 0;
    int gd = EGA, gm = EGAHI;
    initgraph(&gd, &gm, "");
    Canvas can = sim::run_canvas();
    int page = 0;
    double sim_seconds = 0.0, run_tick_seconds = 0.0, run_frame_seconds = 0.0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        for (int i = 0; i < kBlock; ++i) sim::step(sc, can);
        sim_seconds += thread_seconds() - t0;
        for (int i = 0; i < kBlock; ++i) {
            const double t1 = thread_seconds();
            sim::tick(sc, can);
            const double t2 = thread_seconds();
            if (pace.frame_due(real_screen, wall_ms())) {
                draw_scene_frame(sc, can, page);
                page = 1 - page;
                ++drawn;
            } else {
                sc.turn_wind_for_frame();
            }
            run_tick_seconds += t2 - t1;
            run_frame_seconds += thread_seconds() - t2;
        }
        benchmark::ClobberMemory();
    }
    const double ticks = static_cast<double>(state.iterations()) * kBlock;
    const double run_seconds = run_tick_seconds + run_frame_seconds;
    state.counters["sim_ticks_per_second"] = ticks / sim_seconds;
    state.counters["run_ticks_per_second"] = ticks / run_seconds;
    state.counters["run_share_of_sim"] = sim_seconds / run_seconds;
    // Where the run loop's time goes: a tick between frames and a frame between ticks, in
    // microseconds, beside a tick between ticks.
    state.counters["sim_tick_us"] = sim_seconds / ticks * 1e6;
    state.counters["run_tick_us"] = run_tick_seconds / ticks * 1e6;
    state.counters["run_frame_us"] = run_frame_seconds / ticks * 1e6;
    state.counters["smells"] = sc.num_smells;
    state.counters["frames_drawn_share"] = static_cast<double>(drawn) / ticks;
}
BENCHMARK(BM_RunLoopVersusSim)
    ->ArgNames({"beasts", "shown"})
    ->ArgsProduct({{16, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
