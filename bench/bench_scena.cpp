// The world's work items: neural passes, sight rays against bounding circles and segments
// (per ray, and against a drawing placed once), every beast's rays over a whole scene, smell
// particle tests (the full walk, and the grid a tick uses), and whole ticks of generated
// scenes of 1 to 256 beasts after the particles of 5,000 ticks have built up (also with
// each pass timed on its own, per unit of its work).
//
// Set VORLAN_BENCH_SCENE_DIR to a directory to have the tick rows also write their scenes
// there (BENCH_<beasts>.SCN, SPARSE_<beasts>.SCN for sparse learning), e.g. for timing
// vorlan-sim on the same scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/sight.h"
#include "scena/sim.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Neural passes

/// One bench beast's brain with every neuron firing: the fire pass delivers every link.
/// Arg 0 walks the stims (fire_neurons), arg 1 is the beast's own pass over its lean links.
void BM_NeuralFirePass(benchmark::State& state) {
    bench_scene::Layout layout;
    auto b = bench_scene::make_beast(layout, 7);
    std::int64_t links = 0;
    for (std::int32_t i = 0; i < b->ncount; ++i) links += b->brain[i].nstims;
    const bool lean = state.range(0) != 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < b->ncount; ++i) b->brain[i].fired = 1;
        if (lean) {
            b->fire();
        } else {
            fire_neurons(b->brain.get(), b->ncount);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * links);
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_NeuralFirePass)->ArgName("lean")->Arg(0)->Arg(1);

/// The learn pass over one bench beast's brain, half its neurons fired. Arg 0: every link of
/// every neuron learns; arg 10: about one link in ten. Items are the links that learn.
void NeuralLearnPass(benchmark::State& state, bool lean) {
    bench_scene::Layout layout;
    layout.learn_one_in = static_cast<int>(state.range(0));
    auto b = bench_scene::make_beast(layout, 7);
    std::int64_t learning = 0;
    for (std::int32_t i = 0; i < b->ncount; ++i) {
        Neuron& n = b->brain[i];
        if (layout.learn_one_in == 0) {
            for (Stim& st : n) st.set_rates(0.0078125f, 10000.0f);  // every link learns
            n.set_has_learn();
        }
        n.fired = static_cast<std::int16_t>(i % 2);
        for (const Stim& st : n) learning += st.learns() ? 1 : 0;
    }
    b->links_changed();
    for (auto _ : state) {
        if (lean) {
            b->learn();
        } else {
            learn_neurons(b->brain.get(), b->ncount);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * learning);
    state.counters["learning"] = static_cast<double>(learning);
}
/// The beast's own pass, over its learning links only.
void BM_NeuralLearnPass(benchmark::State& state) {
    NeuralLearnPass(state, true);
}
BENCHMARK(BM_NeuralLearnPass)->ArgName("one_in")->Arg(0)->Arg(10);
/// The plain walk over every stim of every learning neuron.
void BM_NeuralLearnPassPlain(benchmark::State& state) {
    NeuralLearnPass(state, false);
}
BENCHMARK(BM_NeuralLearnPassPlain)->ArgName("one_in")->Arg(0)->Arg(10);

void BM_NeuralCyclePass(benchmark::State& state) {
    bench_scene::Layout layout;
    auto b = bench_scene::make_beast(layout, 7);
    for (auto _ : state) {
        cycle_neurons(b->brain.get(), b->ncount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * b->ncount);
}
BENCHMARK(BM_NeuralCyclePass);

// ---------------------------------------------------------------------------------------------
// Sight rays

/// Rays fanned around a point, each tested against one object's bounding circle.
void BM_RayBoundingCircle(benchmark::State& state) {
    auto bo = bench_scene::make_object(20, 50, 50);
    Vector rays[64];
    for (int i = 0; i < 64; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 64;
        rays[i] =
            Vector{10.0f, 10.0f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    for (auto _ : state) {
        int hits = 0;
        for (const Vector& v : rays) {
            float d;
            hits += bo->circle_solve(v, &d, bo->radi);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RayBoundingCircle);

/// Rays that pass the bounding circle, tested against the 20 segments of the drawing.
void BM_RaySegments(benchmark::State& state) {
    auto bo = bench_scene::make_object(20, 50, 50);
    Vector rays[16];
    for (int i = 0; i < 16; ++i) {
        const double a = 0.785 + (i - 8) * 0.01;
        rays[i] =
            Vector{10.0f, 10.0f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    for (auto _ : state) {
        float total = 0.0f;
        for (const Vector& v : rays) {
            float d, r, g, b;
            if (bo->glyph.solve(bo->x, bo->y, bo->heading, bo->default_color, v, d, r, g, b))
                total += d;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 16 * 20);
}
BENCHMARK(BM_RaySegments);

/// The same rays against the drawing placed once (what sight does during a tick), taking
/// state.range(0) lines at a time (1, 2, or 4 where the processor has them).
void BM_RaySegmentsPlaced(benchmark::State& state) {
    const int lanes = static_cast<int>(state.range(0));
    if (set_sight_lanes(lanes) != lanes) state.SkipWithError("no registers that wide");
    auto bo = bench_scene::make_object(20, 50, 50);
    GlyphWorld world;
    world.place(bo->glyph, bo->x, bo->y, bo->heading, bo->default_color);
    Vector rays[16];
    for (int i = 0; i < 16; ++i) {
        const double a = 0.785 + (i - 8) * 0.01;
        rays[i] =
            Vector{10.0f, 10.0f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    for (auto _ : state) {
        float total = 0.0f;
        for (const Vector& v : rays) {
            float d, r, g, b;
            if (world.solve(v, d, r, g, b)) total += d;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 16 * 20);
    set_sight_lanes(8);
}
BENCHMARK(BM_RaySegmentsPlaced)->Arg(1)->Arg(2)->Arg(4);

// ---------------------------------------------------------------------------------------------
// Smell

/// One nose reading over a field of scattered smell particles (items: particles tested).
void BM_SmellParticles(benchmark::State& state) {
    Scenario sc;
    const int n = static_cast<int>(state.range(0));
    std::uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const float x = static_cast<float>(s % 1000u);
        s = s * 1664525u + 1013904223u;
        const float y = static_cast<float>(s % 1000u);
        sc.add_smell(x, y, 0.1f);
    }
    // The walk over every particle: what a nose costs without the grid.
    for (auto _ : state) {
        benchmark::DoNotOptimize(sc.compute_smell_all(500.0, 500.0, 1.0, 0.1f));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SmellParticles)->Arg(1000)->Arg(13000);

/// The drift of every smell particle with the wind, on a board so large that none leaves it
/// (items: particles moved).
void BM_SmellDrift(benchmark::State& state) {
    Scenario sc;
    sc.xmax = sc.ymax = 1e7;
    sc.set_wind(0.5);
    const int n = static_cast<int>(state.range(0));
    std::uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const float x = static_cast<float>(s % 1000u) + 1000.0f;
        s = s * 1664525u + 1013904223u;
        sc.add_smell(x, static_cast<float>(s % 1000u) + 1000.0f, 0.1f);
    }
    for (auto _ : state) sc.move_smells();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SmellDrift)->Arg(1000)->Arg(13000);

/// One tick's smell work as the grid does it: the field drifts (so the grid is built again),
/// then 64 noses read it. Items are particle tests a walk would have made (64 per particle);
/// "noses" counts readings.
void BM_SmellNosesGrid(benchmark::State& state) {
    Scenario sc;
    sc.xmax = 1000.0;
    sc.ymax = 1000.0;
    const int n = static_cast<int>(state.range(0));
    std::uint32_t s = 12345;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s % 1000u);
    };
    for (int i = 0; i < n; ++i) {
        const float x = next();
        sc.add_smell(x, next(), 0.1f);
    }
    float noses[64][2];
    for (auto& p : noses) {
        p[0] = next();
        p[1] = next();
    }
    for (auto _ : state) {
        sc.smell_cos = -sc.smell_cos;  // back and forth, so the field stays on the board
        sc.move_smells();
        for (const auto& p : noses)
            benchmark::DoNotOptimize(sc.compute_smell(p[0], p[1], 1.0, 0.1f));
    }
    state.SetItemsProcessed(state.iterations() * 64 * n);
    state.counters["noses"] = benchmark::Counter(static_cast<double>(state.iterations()) * 64,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmellNosesGrid)->Arg(1000)->Arg(13000);

// ---------------------------------------------------------------------------------------------
// Whole ticks

/// The scenes, built and warmed up once per size and learning (5,000 ticks of particles).
Scenario& warmed_scene(int beasts, int learn_one_in = 0) {
    static std::map<std::pair<int, int>, std::unique_ptr<Scenario>> scenes;
    auto& slot = scenes[{beasts, learn_one_in}];
    if (slot) return *slot;
    set_random_state(1);
    slot = std::make_unique<Scenario>();
    bench_scene::Layout layout;
    layout.beasts = beasts;
    layout.learn_one_in = learn_one_in;
    bench_scene::fill(*slot, layout);
    if (const char* dir = std::getenv("VORLAN_BENCH_SCENE_DIR")) {
        const std::string name = learn_one_in > 0 ? "/SPARSE_" : "/BENCH_";
        const std::string path = std::string(dir) + name + std::to_string(beasts) + ".SCN";
        slot->write_file(path.c_str(), 1);
    }
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 5000; ++t) sim::step(*slot, can);
    return *slot;
}

void BM_Tick(benchmark::State& state) {
    const int beasts = static_cast<int>(state.range(0));
    Scenario& sc = warmed_scene(beasts);
    Canvas can = sim::run_canvas();
    for (auto _ : state) sim::step(sc, can);
    int alive = 0;
    for (Beast* b = sc.beasts; b != nullptr; b = static_cast<Beast*>(b->next)) ++alive;
    state.SetItemsProcessed(state.iterations());
    state.counters["beasts_alive"] = alive;
    state.counters["smells"] = sc.num_smells;
    state.counters["fat"] = sc.num_fat;
}
BENCHMARK(BM_Tick)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

/// Whole ticks of scenes where about one link in ten learns, in every neuron.
void BM_TickSparseLearning(benchmark::State& state) {
    Scenario& sc = warmed_scene(static_cast<int>(state.range(0)), 10);
    Canvas can = sim::run_canvas();
    for (auto _ : state) sim::step(sc, can);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickSparseLearning)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

/// Sight alone: every beast of a warmed scene casts 12 rays over 120 degrees ahead of it
/// through a sight cache of the scene, as its eyes do during a tick (the drawings placed
/// once). Items are rays. Args: beasts, grid (-1 as the cache chooses, 0 never, 1 always).
void BM_SightRays(benchmark::State& state) {
    Scenario& sc = warmed_scene(static_cast<int>(state.range(0)));
    std::vector<Vector> rays;
    std::vector<const BoardO*> lookers;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) {
        for (int k = 0; k < 12; ++k) {
            const double a = b->heading + (k - 5.5) * (std::numbers::pi / 33.0);
            rays.push_back(Vector{b->x, b->y, static_cast<float>(std::cos(a)),
                                  static_cast<float>(std::sin(a))});
            lookers.push_back(b);
        }
    }
    SightCache cache;
    if (state.range(1) >= 0)
        cache.use_grid(state.range(1) != 0 ? SightCache::Grid::always : SightCache::Grid::never);
    cache.begin(sc.boardos, sc.beasts);
    for (auto _ : state) {
        float seen = 0.0f;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            float d = 1000000.0f, r = 0, g = 0, b = 0;
            cache.look(lookers[i], rays[i], d, r, g, b);
            seen += d;
        }
        benchmark::DoNotOptimize(seen);
    }
    cache.end();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_SightRays)->ArgNames({"beasts", "grid"})->ArgsProduct({{64, 256}, {-1, 0, 1}});

/// What the brain passes of a scene work on, counted once so that counting does not bring the
/// links into the cache before a timed pass.
struct BrainLoad {
    std::vector<std::vector<std::int32_t>> links;  ///< per beast, per neuron: links with a target
    std::int64_t learning = 0;  ///< learning links of learning neurons: the learn pass's work

    explicit BrainLoad(Scenario& sc) {
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) {
            auto& counts = links.emplace_back();
            for (std::int32_t i = 0; i < b->ncount; ++i) {
                const Neuron& n = b->brain[i];
                std::int32_t k = 0;
                for (const Stim& st : n) {
                    k += st.ptr != nullptr ? 1 : 0;
                    learning += n.has_learn != 0 && st.learns() ? 1 : 0;
                }
                counts.push_back(k);
            }
        }
    }
    /// Links the next fire pass delivers (those of the neurons that fired).
    std::int64_t delivered(Scenario& sc) const {
        std::int64_t sum = 0;
        std::size_t k = 0;
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b), ++k) {
            if (!(b->dammage > 0.0f) || k >= links.size()) continue;
            for (std::int32_t i = 0; i < b->ncount; ++i)
                sum += b->brain[i].fired != 0 ? links[k][static_cast<std::size_t>(i)] : 0;
        }
        return sum;
    }
};

/// Whole ticks on one thread, each pass timed on its own: the pass times in microseconds per
/// tick, and the cost of one unit of each pass's work in nanoseconds (fire_ns: per link
/// delivered; learn_ns: per learning link changed; act_ns: per ray cast, so it holds
/// everything else the act pass does too; cycle_ns: per neuron). Args: beasts, learning.
void BM_TickPasses(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    Scenario& sc = warmed_scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Canvas can = sim::run_canvas();
    const BrainLoad load(sc);
    double fire = 0, act = 0, cycle = 0, learn = 0;
    std::int64_t delivered = 0, learned = 0, neurons = 0, rays = 0;
    auto seconds = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        delivered += load.delivered(sc);
        learned += load.learning;
        for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b))
            neurons += b->dammage > 0.0f ? b->ncount : 0;
        const std::int64_t rays_before = sc.rays_cast;
        state.ResumeTiming();
        const auto t0 = clock::now();
        sc.fire();
        const auto t1 = clock::now();
        sc.act(can);
        sc.post_process();
        const auto t2 = clock::now();
        sc.cycle();
        const auto t3 = clock::now();
        sc.learn();
        const auto t4 = clock::now();
        sc.turn_wind_for_frame();
        fire += seconds(t0, t1);
        act += seconds(t1, t2);
        cycle += seconds(t2, t3);
        learn += seconds(t3, t4);
        state.PauseTiming();
        rays += sc.rays_cast - rays_before;
        state.ResumeTiming();
    }
    const double ticks = static_cast<double>(state.iterations());
    auto per = [](double s, std::int64_t n) { return n > 0 ? s * 1e9 / double(n) : 0.0; };
    state.counters["fire_us"] = fire * 1e6 / ticks;
    state.counters["act_us"] = act * 1e6 / ticks;
    state.counters["cycle_us"] = cycle * 1e6 / ticks;
    state.counters["learn_us"] = learn * 1e6 / ticks;
    state.counters["fire_ns"] = per(fire, delivered);
    state.counters["learn_ns"] = per(learn, learned);
    state.counters["act_ns"] = per(act, rays);
    state.counters["cycle_ns"] = per(cycle, neurons);
    state.counters["rays"] = static_cast<double>(rays) / ticks;
    state.counters["delivered"] = static_cast<double>(delivered) / ticks;
    state.counters["learned"] = static_cast<double>(learned) / ticks;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickPasses)
    ->ArgNames({"beasts", "one_in"})
    ->ArgsProduct({{64, 256}, {0, 10}})
    ->Unit(benchmark::kMicrosecond);

/// The fire and learn passes over every brain of a scene, each from the same firing (the
/// flags of a scene run for 50 ticks, put back before each pass): arg 1 over the lean links
/// as the tick does, arg 0 by the plain walks over the stims. The scene's brains together are
/// far larger than a core's cache. fire_ns: per link delivered; learn_ns: per learning link.
/// Args: beasts, lean.
void BM_BrainPasses(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    set_random_state(1);
    Scenario sc;
    bench_scene::Layout layout;
    layout.beasts = static_cast<int>(state.range(0));
    bench_scene::fill(sc, layout);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 50; ++t) sim::step(sc, can);
    const bool lean = state.range(1) != 0;
    std::vector<Beast*> beasts;
    std::vector<std::int16_t> fired;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) {
        b->links();  // built before the timing starts
        beasts.push_back(b);
        for (std::int32_t i = 0; i < b->ncount; ++i) fired.push_back(b->brain[i].fired);
    }
    auto put_back_firing = [&] {
        std::size_t k = 0;
        for (Beast* b : beasts)
            for (std::int32_t i = 0; i < b->ncount; ++i) b->brain[i].fired = fired[k++];
    };
    const BrainLoad load(sc);
    put_back_firing();
    const std::int64_t delivered = load.delivered(sc);
    double fire = 0, learn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        put_back_firing();
        state.ResumeTiming();
        const auto t0 = clock::now();
        for (Beast* b : beasts) {
            if (lean)
                b->fire();
            else
                fire_neurons(b->brain.get(), b->ncount);
        }
        const auto t1 = clock::now();
        state.PauseTiming();
        put_back_firing();
        state.ResumeTiming();
        const auto t2 = clock::now();
        for (Beast* b : beasts) {
            if (lean)
                b->learn();
            else
                learn_neurons(b->brain.get(), b->ncount);
        }
        const auto t3 = clock::now();
        fire += std::chrono::duration<double>(t1 - t0).count();
        learn += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fire_us"] = fire * 1e6 / n;
    state.counters["learn_us"] = learn * 1e6 / n;
    state.counters["fire_ns"] = fire * 1e9 / (n * static_cast<double>(delivered));
    state.counters["learn_ns"] = learn * 1e9 / (n * static_cast<double>(load.learning));
}
BENCHMARK(BM_BrainPasses)
    ->ArgNames({"beasts", "lean"})
    ->ArgsProduct({{64, 256}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

/// Whole ticks with the brain passes on several threads: beasts, learning (0 a quarter of the
/// neurons, 10 one link in ten), threads. Real time counts: the CPU time of one thread says
/// nothing of the others'.
void BM_TickThreads(benchmark::State& state) {
    Scenario& sc = warmed_scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    sc.set_threads(static_cast<int>(state.range(2)));
    Canvas can = sim::run_canvas();
    for (auto _ : state) sim::step(sc, can);
    state.SetItemsProcessed(state.iterations());
    state.counters["shared_passes"] = static_cast<double>(sc.shared_passes());
    sc.set_threads(1);
}
BENCHMARK(BM_TickThreads)
    ->ArgNames({"beasts", "one_in", "threads"})
    ->ArgsProduct({{64}, {0, 10}, {1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
