// The brain passes of a tick (fire, cycle, learn) on their own, each beside its floors, on the
// constant-density scenes (60 neurons and 600 links a beast, one link in ten learning) of 64
// to 4,096 beasts and on the first bench scene of 256 beasts (200 neurons, 4,000 links).
//
// Every row times the pass as the tick runs it (Scenario::fire, cycle, learn, cycle_and_learn
// on one thread), from the levels the scene had after its warm-up (put back before each pass,
// outside the timing); pass 3 is cycle then learn as two passes, 4 cycle_and_learn.
// Units: fire_ns per link delivered, cycle_ns per neuron, learn_ns per learning link; beast_ns
// per beast. The floors:
// - stream: a plain read-modify-write of as many bytes as the pass must move at the least (the
//   neurons it reads or writes, the delivery slots of the neurons that fired, the learning
//   records and the weights they change), in one contiguous buffer;
// - cache: the same pass over the first beasts of the scene only, as many as fit in a core's
//   own cache together, so it runs without waiting on memory.
// With evict, a walk over a buffer larger than the last-level cache comes before each timing,
// as the rest of a tick does at the large scenes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "scena/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Pass { fire, cycle, learn, cycle_then_learn, cycle_learn_per_beast };
enum class Mode { whole, cache, stream };

/// A warmed scene and what its brain passes move.
struct BrainScene {
    Scenario sc;
    std::vector<Beast*> beasts;  ///< living, in list order
    /// Every neuron's levels after the warm-up: a pass repeated from them sees the input of a
    /// tick, where repeated cycles without input would decay the levels into subnormals.
    struct Levels {
        float stimin, charge, input;
        std::int16_t fired;
    };
    std::vector<Levels> levels;
    std::int64_t neurons = 0, delivered = 0, learning = 0;
    std::size_t neuron_bytes = 0;    ///< the neuron arrays
    std::size_t delivery_bytes = 0;  ///< the delivery slots of the neurons that fired
    std::size_t learn_bytes = 0;     ///< learning records, and the weights they change

    void put_back_levels(std::size_t beast_count) {
        std::size_t k = 0;
        for (std::size_t j = 0; j < beast_count; ++j) {
            Beast* b = beasts[j];
            for (std::int32_t i = 0; i < b->ncount; ++i, ++k) {
                Neuron& n = b->brain[i];
                n.stimin = levels[k].stimin;
                n.charge = levels[k].charge;
                n.input = levels[k].input;
                n.fired = levels[k].fired;
            }
        }
    }
};

void measure(BrainScene& s) {
    for (Beast* b = s.sc.beasts; b != nullptr; b = next_beast(b)) {
        if (!(b->dammage > 0.0f)) continue;
        s.beasts.push_back(b);
        const BrainLinks& links = b->links();
        for (std::int32_t i = 0; i < b->ncount; ++i) {
            const Neuron& n = b->brain[i];
            s.levels.push_back({n.stimin, n.charge, n.input, n.fired});
            if (n.fired == 0) continue;
            for (const Stim& st : n) s.delivered += st.ptr != nullptr ? 1 : 0;
        }
        s.neurons += b->ncount;
        s.learning += static_cast<std::int64_t>(links.learning_links());
        s.neuron_bytes += static_cast<std::size_t>(b->ncount) * sizeof(Neuron);
        s.learn_bytes += links.learning_bytes();
    }
    std::size_t all = 0, links = 0;
    for (Beast* b : s.beasts) {
        all += b->links().delivery_bytes();
        links += b->links().delivery_links();
    }
    if (links > 0) s.delivery_bytes = all * static_cast<std::size_t>(s.delivered) / links;
}

/// Scene 0: constant density of `beasts`; scene 1: the first bench scene.
BrainScene& brain_scene(int scene, int beasts) {
    static std::map<std::pair<int, int>, std::unique_ptr<BrainScene>> scenes;
    auto& slot = scenes[{scene, beasts}];
    if (slot) return *slot;
    set_random_state(1);
    slot = std::make_unique<BrainScene>();
    if (scene == 0) {
        bench_scene::fill_dense(slot->sc, bench_scene::dense(beasts));
    } else {
        bench_scene::Layout layout;
        layout.beasts = beasts;
        bench_scene::fill(slot->sc, layout);
    }
    slot->sc.set_threads(1);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 50; ++t) sim::step(slot->sc, can);
    measure(*slot);
    return *slot;
}

/// Walks a buffer larger than the last-level cache, leaving none of the scene in it.
void evict_caches() {
    static std::vector<std::uint64_t> junk(std::size_t(96) << 17);  // 96 MB
    std::uint64_t sum = 0;
    for (std::uint64_t& v : junk) sum += ++v;
    benchmark::DoNotOptimize(sum);
}

/// The pass as a tick runs it, over the whole scene.
void run_scene_pass(Pass pass, Scenario& sc) {
    switch (pass) {
        case Pass::fire:
            sc.fire();
            break;
        case Pass::cycle:
            sc.cycle();
            break;
        case Pass::learn:
            sc.learn();
            break;
        case Pass::cycle_then_learn:
            sc.cycle();
            sc.learn();
            break;
        case Pass::cycle_learn_per_beast:
            sc.cycle_and_learn();
            break;
    }
}

/// The pass over the first `count` beasts.
void run_pass(Pass pass, const std::vector<Beast*>& beasts, std::size_t count) {
    switch (pass) {
        case Pass::fire:
            for (std::size_t j = 0; j < count; ++j) beasts[j]->fire();
            break;
        case Pass::cycle:
            for (std::size_t j = 0; j < count; ++j) beasts[j]->cycle();
            break;
        case Pass::learn:
            for (std::size_t j = 0; j < count; ++j) beasts[j]->learn();
            break;
        case Pass::cycle_then_learn:
            for (std::size_t j = 0; j < count; ++j) beasts[j]->cycle();
            for (std::size_t j = count; j-- > 0;) beasts[j]->learn();
            break;
        case Pass::cycle_learn_per_beast:
            for (std::size_t j = 0; j < count; ++j) {
                beasts[j]->cycle();
                beasts[j]->learn();
            }
            break;
    }
}

/// The least bytes a pass moves over the whole scene: read-only and read-written.
std::pair<std::size_t, std::size_t> pass_bytes(Pass pass, const BrainScene& s) {
    switch (pass) {
        case Pass::fire:
            return {s.delivery_bytes, s.neuron_bytes};
        case Pass::cycle:
            return {0, s.neuron_bytes};
        case Pass::learn:
            return {s.learn_bytes, s.neuron_bytes};
        default:
            return {s.learn_bytes, s.neuron_bytes};
    }
}

/// One read of `ro` and one read-modify-write of `rw`, each a contiguous buffer, in 8-byte
/// words and four independent sums, so that only the memory limits it.
double stream_seconds(std::vector<std::uint64_t>& ro, std::vector<std::uint64_t>& rw) {
    const auto t0 = Clock::now();
    std::uint64_t sum[4] = {0, 0, 0, 0};
    const std::size_t n = ro.size() & ~std::size_t(3);
    for (std::size_t i = 0; i < n; i += 4) {
        sum[0] += ro[i];
        sum[1] += ro[i + 1];
        sum[2] += ro[i + 2];
        sum[3] += ro[i + 3];
    }
    for (std::uint64_t& v : rw) v += 1;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(rw.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// Args: scene (0 dense, 1 bench), beasts, pass (see Pass), mode (see Mode), evict.
void BM_BrainPass(benchmark::State& state) {
    BrainScene& s = brain_scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto pass = static_cast<Pass>(state.range(2));
    const auto mode = static_cast<Mode>(state.range(3));
    const bool evict = state.range(4) != 0;
    std::size_t count = s.beasts.size();
    double share = 1.0;  // of the scene's work that a timing covers
    if (mode == Mode::cache && count > 0) {
        const std::size_t per_beast = (s.neuron_bytes + s.learn_bytes + s.delivery_bytes) / count +
                                      s.beasts[0]->links().delivery_bytes();
        count = std::max<std::size_t>(1, (std::size_t(512) << 10) / per_beast);
        if (count > s.beasts.size()) count = s.beasts.size();
        share = double(count) / double(s.beasts.size());  // beasts are alike in size
    }
    const auto [ro_bytes, rw_bytes] = pass_bytes(pass, s);
    std::vector<std::uint64_t> ro, rw;
    if (mode == Mode::stream) {
        ro.assign(ro_bytes / sizeof(std::uint64_t), 1);
        rw.assign(rw_bytes / sizeof(std::uint64_t), 1);
    }
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        s.put_back_levels(count);
        if (mode == Mode::stream) stream_seconds(ro, rw);  // once to fault the pages in
        if (evict) evict_caches();
        state.ResumeTiming();
        if (mode == Mode::stream) {
            seconds += stream_seconds(ro, rw);
        } else {
            const auto t0 = Clock::now();
            if (mode == Mode::whole) {
                run_scene_pass(pass, s.sc);
            } else {
                run_pass(pass, s.beasts, count);
            }
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    }
    s.put_back_levels(s.beasts.size());
    const double per_tick = seconds / (static_cast<double>(state.iterations()) * share);
    auto ns_per = [&](std::int64_t n) { return n > 0 ? per_tick * 1e9 / double(n) : 0.0; };
    state.counters["pass_us"] = per_tick * 1e6;
    state.counters["beast_ns"] = ns_per(static_cast<std::int64_t>(s.beasts.size()));
    if (pass == Pass::fire) state.counters["fire_ns"] = ns_per(s.delivered);
    if (pass == Pass::cycle) state.counters["cycle_ns"] = ns_per(s.neurons);
    if (pass == Pass::learn) state.counters["learn_ns"] = ns_per(s.learning);
    state.counters["MB"] = double(ro_bytes + rw_bytes) / 1e6;
}

/// The scenes of the rows: {scene, beasts}.
const std::vector<std::pair<int, int>> kScenes = {
    {0, 64}, {0, 256}, {0, 1024}, {0, 4096}, {1, 256}};

/// Without eviction: every pass and both orders of cycle and learn, with the floors.
void warm_rows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "beasts", "pass", "mode", "evict"});
    for (const auto& [scene, beasts] : kScenes) {
        for (int pass = 0; pass <= 4; ++pass) {
            b->Args({scene, beasts, pass, int(Mode::whole), 0});
            if (pass > 2) continue;
            b->Args({scene, beasts, pass, int(Mode::cache), 0});
            b->Args({scene, beasts, pass, int(Mode::stream), 0});
        }
    }
}
BENCHMARK(BM_BrainPass)->Apply(warm_rows)->Unit(benchmark::kMicrosecond);

/// With eviction, a fixed number of timings (the eviction is not timed, but takes long).
void evicted_rows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "beasts", "pass", "mode", "evict"});
    for (const auto& [scene, beasts] : kScenes) {
        for (int pass = 0; pass <= 4; ++pass) {
            b->Args({scene, beasts, pass, int(Mode::whole), 1});
            if (pass <= 2) b->Args({scene, beasts, pass, int(Mode::stream), 1});
        }
    }
}
BENCHMARK(BM_BrainPass)->Apply(evicted_rows)->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace
