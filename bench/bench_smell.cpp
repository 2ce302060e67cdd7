// The smell field of a busy scene, pass by pass: the drift of every particle with the wind
// (with the particles that leave the board taken out), the nose readings through the grid, and
// both together as one tick has them; each beside its floor, a plain loop over the same floats.
//
// The field is what 256 beasts leave behind on a 400 x 400 board under a steady wind: each
// beast gives off a particle about once in `emit_one_in` ticks, and the field is filled as if
// that had gone on for as long as a particle takes to cross the board, so it is at its
// steady size from the first tick (particles come in at the beasts and leave at the edges).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "scena/scena.h"

namespace {

constexpr double BOARD = 400.0;
constexpr int SOURCES = 256;
constexpr double WIND = 0.5;    ///< radians
constexpr double NOSE_R = 5.0;  ///< radius of a bench beast

/// The generator's own sequence (never the program's random source).
struct Lcg {
    std::uint32_t s = 12345;
    std::uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    double unit() { return next() / double(1u << 24); }
};

/// A scene of nothing but the smell field and the places of its sources.
struct Field {
    std::unique_ptr<Scenario> sc = std::make_unique<Scenario>();
    std::vector<double> src_x, src_y;
    std::vector<double> nose_x, nose_y;
    Lcg gen;
    int emit_one_in = 64;

    /// One tick's worth of new particles: each source gives off one with odds 1 in emit_one_in.
    void emit() {
        for (int i = 0; i < SOURCES; ++i)
            if (gen.next() % static_cast<std::uint32_t>(emit_one_in) == 0)
                sc->add_smell(src_x[i], src_y[i], 0.1f);
    }
    /// Every nose reads the field.
    float noses() {
        float total = 0.0f;
        for (int i = 0; i < SOURCES; ++i)
            total += sc->compute_smell(nose_x[i], nose_y[i], NOSE_R, 0.1f);
        return total;
    }
    void tick() {
        emit();
        sc->move_smells();
    }
};

/// The field whose steady size is about `particles`, warmed up by 100 ticks with noses.
Field make_field(int particles) {
    Field f;
    f.sc->xmax = f.sc->ymax = BOARD;
    f.sc->set_wind(WIND);
    for (int i = 0; i < SOURCES; ++i) {
        f.src_x.push_back(20.0 + f.gen.unit() * (BOARD - 40.0));
        f.src_y.push_back(20.0 + f.gen.unit() * (BOARD - 40.0));
    }
    // The noses are elsewhere: beasts move, and a scene's noses mostly read the trails of others.
    for (int i = 0; i < SOURCES; ++i) {
        f.nose_x.push_back(20.0 + f.gen.unit() * (BOARD - 40.0));
        f.nose_y.push_back(20.0 + f.gen.unit() * (BOARD - 40.0));
    }
    // A particle lives until it reaches an edge: on average about half the board's width over
    // the drift per tick. That gives the odds of emission for the size asked.
    const double step = 0.02;
    const int max_age = static_cast<int>(BOARD * 1.5 / step);
    const double mean_life = BOARD * 0.55 / step;
    f.emit_one_in = std::max(1, static_cast<int>(SOURCES * mean_life / particles));
    for (int age = max_age; age > 0; --age) {
        for (int i = 0; i < SOURCES; ++i) {
            if (f.gen.next() % static_cast<std::uint32_t>(f.emit_one_in) != 0) continue;
            const double x = f.src_x[i] + age * f.sc->smell_cos;
            const double y = f.src_y[i] + age * f.sc->smell_sin;
            if (x < 0.0 || y < 0.0 || x > BOARD || y > BOARD) continue;
            f.sc->add_smell(x, y, 0.1f);
        }
    }
    for (int t = 0; t < 100; ++t) {
        f.tick();
        benchmark::DoNotOptimize(f.noses());
    }
    return f;
}

void count_particles(benchmark::State& state, const Field& f) {
    state.counters["particles"] = f.sc->num_smells;
}

/// The drift of every particle (and the few new ones of a tick). Items: particles moved.
/// Argument: steady size.
void BM_SmellFieldDrift(benchmark::State& state) {
    Field f = make_field(static_cast<int>(state.range(0)));
    std::int64_t moved = 0;
    for (auto _ : state) {
        moved += f.sc->num_smells;
        f.tick();
    }
    state.SetItemsProcessed(moved);
    count_particles(state, f);
}
BENCHMARK(BM_SmellFieldDrift)->Arg(40000)->Arg(10000)->Arg(160000);

/// The floor of the drift: the same arithmetic (a float moved by a double step, rounded back)
/// in a plain loop over two arrays of as many floats. Items: particles moved.
void BM_SmellFieldDriftFloor(benchmark::State& state) {
    Field f = make_field(static_cast<int>(state.range(0)));
    std::vector<float> xs, ys;
    for (const LinkFloat& lf : f.sc->smell_store.nodes) {
        xs.push_back(lf.x);
        ys.push_back(lf.y);
    }
    double dx = f.sc->smell_cos, dy = f.sc->smell_sin;
    for (auto _ : state) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            xs[i] = static_cast<float>(xs[i] + dx);
            ys[i] = static_cast<float>(ys[i] + dy);
        }
        dx = -dx;  // back and forth, so the floats stay where they are
        dy = -dy;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
    count_particles(state, f);
}
BENCHMARK(BM_SmellFieldDriftFloor)->Arg(40000)->Arg(10000)->Arg(160000);

/// Every beast's nose reading the field once (the field holding still). Items: readings.
void BM_SmellFieldNoses(benchmark::State& state) {
    Field f = make_field(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(f.noses());
    state.SetItemsProcessed(state.iterations() * SOURCES);
    count_particles(state, f);
}
BENCHMARK(BM_SmellFieldNoses)->Arg(40000)->Arg(10000);

/// The floor of the readings: for each nose, a plain loop over the floats of the particles a
/// grid of the same cells must look at (those in the cells its circle touches), laid out side
/// by side in advance, with the same test and sum. Items: readings.
void BM_SmellFieldNosesFloor(benchmark::State& state) {
    Field f = make_field(static_cast<int>(state.range(0)));
    // The cells of a grid built now (about four particles a cell, as the scene's grid).
    const std::vector<LinkFloat>& nodes = f.sc->smell_store.nodes;
    const double side = std::sqrt(BOARD * BOARD / std::max(1.0, nodes.size() / 4.0));
    struct Nose {
        double x, y;
        std::vector<float> px, py, pv;
    };
    std::vector<Nose> noses;
    std::int64_t looked_at = 0;
    for (int i = 0; i < SOURCES; ++i) {
        Nose n;
        n.x = f.nose_x[i];
        n.y = f.nose_y[i];
        const double x0 = std::floor((n.x - NOSE_R) / side) * side;
        const double x1 = std::floor((n.x + NOSE_R) / side + 1.0) * side;
        const double y0 = std::floor((n.y - NOSE_R) / side) * side;
        const double y1 = std::floor((n.y + NOSE_R) / side + 1.0) * side;
        for (std::size_t k = nodes.size(); k-- > 0;) {
            const LinkFloat& lf = nodes[k];
            if (lf.x < x0 || lf.x >= x1 || lf.y < y0 || lf.y >= y1) continue;
            n.px.push_back(lf.x);
            n.py.push_back(lf.y);
            n.pv.push_back(lf.v);
        }
        looked_at += static_cast<std::int64_t>(n.px.size());
        noses.push_back(std::move(n));
    }
    const double r2 = NOSE_R * NOSE_R;
    const float targ = 0.1f;
    for (auto _ : state) {
        float total = 0.0f;
        for (const Nose& n : noses) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n.px.size(); ++k) {
                const double dx = n.x - n.px[k];
                const double dy = n.y - n.py[k];
                if (!(r2 > dx * dx + dy * dy)) continue;
                const double w = 1.0 - std::fabs(targ - n.pv[k]) * 10.0;
                if (w > 0.0) sum = sum + w * 0.1;
            }
            total += static_cast<float>(sum);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SOURCES);
    state.counters["looked_at"] = static_cast<double>(looked_at) / SOURCES;
    count_particles(state, f);
}
BENCHMARK(BM_SmellFieldNosesFloor)->Arg(40000)->Arg(10000);

/// A whole tick's smell work: new particles, the drift, every nose. Items: particles moved.
void BM_SmellFieldTick(benchmark::State& state) {
    Field f = make_field(static_cast<int>(state.range(0)));
    std::int64_t moved = 0;
    for (auto _ : state) {
        moved += f.sc->num_smells;
        f.tick();
        benchmark::DoNotOptimize(f.noses());
    }
    state.SetItemsProcessed(moved);
    count_particles(state, f);
}
BENCHMARK(BM_SmellFieldTick)->Arg(40000)->Arg(10000);

}  // namespace
