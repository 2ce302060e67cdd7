// The run loop's frame without its tick: the canvas filled and framed, then board objects,
// beasts and particles drawn on the framebuffer, for the generated scenes of 16 and 64 beasts
// after 5,000 ticks of particles (the scenes BM_Tick uses). Compare with BM_Tick or vorlan-sim
// on the same scene: a frame should cost less than the tick it shows.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "boardo/vector.h"
#include "main/run_scene_draw.h"
#include "platform/graphics.h"
#include "scena/bench_scene.h"
#include "scena/sim.h"
#include "window/window.h"

namespace {

Scenario& frame_scene(int beasts) {
    static std::map<int, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[beasts];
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

}  // namespace
