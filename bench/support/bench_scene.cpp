// Generated scenes for benchmarks and determinism tests.
#include "bench_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "scena/sim.h"

namespace bench_scene {

namespace {

/// The generator's own sequence (a 32-bit xorshift), independent of the program's.
class Seq {
  public:
    explicit Seq(unsigned seed) : s_(seed * 2654435761u + 12345u) {
        if (s_ == 0) s_ = 1;
    }
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    /// 0 .. n-1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

  private:
    std::uint32_t s_;
};

/// `v` rounded to a multiple of 1/64: such values survive the file's six decimals exactly.
float grid64(double v) {
    return static_cast<float>(std::round(v * 64.0) / 64.0);
}

void organ_array(std::unique_ptr<Neuron*[]>& refs, std::unique_ptr<float[]>& targets, short& num,
                 Neuron* np, float target) {
    num = 1;
    refs = std::make_unique<Neuron*[]>(1);
    targets = std::make_unique<float[]>(1);
    refs[0] = np;
    targets[0] = target;
}

}  // namespace

std::unique_ptr<Beast> make_beast(const Layout& layout, unsigned seed) {
    Seq seq(seed);
    auto b = std::make_unique<Beast>();
    const int n = layout.neurons < 20 ? 20 : layout.neurons;
    b->brain = std::make_unique<Neuron[]>(static_cast<std::size_t>(n));
    b->ncount = n;

    // Neurons 0-5 eyes, 6-13 whiskers, 14 nose; the last three jaws and the two wheels.
    const int jaws = n - 3, left = n - 2, right = n - 1;
    // A circling beast's slow wheel takes no link, so nothing drives it to the other's level.
    const int slow = seed % 2 == 0 ? right : left, fast = left + right - slow;
    for (int i = 0; i < n; ++i) {
        Neuron& nr = b->brain[i];
        nr.stimin_leak = 0.5f;
        nr.charge_sustain = 0.9375f;
        nr.allocate_stims(layout.links + (i < layout.extra_links ? 1 : 0));
        const bool learning = i % 4 == 0;
        for (Stim& st : nr) {
            const int target = seq.below(n);
            st.ptr = &b->brain[layout.circling && target == slow ? fast : target];
            st.w = static_cast<float>(seq.below(97) - 32) / 64.0f;  // -0.5 .. 1.0
            // The sparse choice draws from the sequence only when asked for, so the scenes
            // of the default layout stay what they were.
            const bool learns =
                layout.learn_one_in > 0 ? seq.below(layout.learn_one_in) == 0 : learning;
            if (learns) st.set_rates(0.0078125f, 10000.0f);
        }
        nr.set_has_learn();
    }
    for (int i : {jaws, left, right}) b->brain[i].is_out = 1;
    // The wheels idle forward so the beasts roam.
    b->brain[left].stimin_seek = 0.125f;
    b->brain[right].stimin_seek = 0.125f;
    if (layout.circling) b->brain[slow].stimin_seek = 0.03125f;
    b->jaws = &b->brain[jaws];
    b->left_motor = &b->brain[left];
    b->right_motor = &b->brain[right];

    b->num_optical = 6;
    b->optical = std::make_unique<OptAngle[]>(6);
    const double angles[6] = {-1.05, -0.63, -0.21, 0.21, 0.63, 1.05};  // 120 degrees
    for (int i = 0; i < 6; ++i) {
        b->optical[i] =
            OptAngle{angles[i], 0.174533, &b->brain[i], static_cast<std::int8_t>(i % 4)};
    }
    b->num_bumper = 8;
    b->bumper = std::make_unique<Neuron*[]>(8);
    for (int i = 0; i < 8; ++i) b->bumper[i] = &b->brain[6 + i];
    b->bumper_angle = static_cast<float>(2.0 * std::numbers::pi / 8.0);
    b->bumper_length = 0.5f;
    organ_array(b->nose, b->nose_targets, b->num_nose, &b->brain[14], 0.1f);

    // The body: an arrow of five points, as the sample beasts have.
    const float body[5][2] = {
        {1, 0}, {-0.6875f, 0.59375f}, {-0.40625f, 0}, {-0.6875f, -0.59375f}, {1, 0}};
    for (const auto& p : body) b->glyph.add_point(p[0], p[1], -2);
    b->default_color = 9 + static_cast<int>(seed % 6);
    return b;
}

std::unique_ptr<BoardO> make_object(int segments, float x, float y, float radius) {
    auto bo = std::make_unique<BoardO>();
    bo->x = x;
    bo->y = y;
    bo->radi = radius;
    bo->default_color = 1 + (static_cast<int>(x + y) % 15);
    for (int i = 0; i <= segments; ++i) {
        const double a = 2.0 * std::numbers::pi * i / segments;
        // Multiples of 1/64 at unit scale times a small whole radius are exact in a float and
        // in the file's six decimals.
        bo->glyph.add_point(grid64(std::cos(a)) * radius, grid64(std::sin(a)) * radius, -2);
    }
    return bo;
}

void fill(Scenario& sc, const Layout& layout) {
    sc.deallocate(0);
    Seq seq(layout.seed);
    // Room for every beast on a grid of 40-unit cells, and never less than 400 x 400.
    int side = 1;
    while (side * side < layout.beasts) ++side;
    const double size = std::max(400.0, side * 40.0 + 40.0);
    sc.xmax = size;
    sc.ymax = size;

    // Objects sit at the centres between four beast places, clear of every beast.
    const int cells = std::max(1, static_cast<int>((size - 80.0) / 40.0));
    for (int i = 0; i < layout.objects; ++i) {
        const float x = static_cast<float>(60 + 40 * seq.below(cells));
        const float y = static_cast<float>(60 + 40 * seq.below(cells));
        auto bo = make_object(layout.segments, x, y);
        bo->next = sc.boardos;
        sc.boardos = bo.release();
    }
    for (int i = 0; i < layout.beasts; ++i) {
        auto b = make_beast(layout, layout.seed * 1000u + static_cast<unsigned>(i));
        b->x = static_cast<float>(40 + (i % side) * 40);
        b->y = static_cast<float>(40 + (i / side) * 40);
        b->heading = 0.125 * seq.below(50);
        b->next = sc.beasts;
        sc.beasts = b.release();
    }
}

DenseLayout dense(int beasts, unsigned seed) {
    DenseLayout layout;
    layout.beasts = beasts;
    layout.obstacles = beasts / 2;
    layout.side = 25.0 * std::sqrt(static_cast<double>(beasts));
    layout.seed = seed;
    return layout;
}

void fill_dense(Scenario& sc, const DenseLayout& layout) {
    sc.deallocate(0);
    Seq seq(layout.seed);
    const double side = std::max(layout.side, 16.0);
    sc.xmax = side;
    sc.ymax = side;
    // Places on a 1/64 grid, kept 4 units from the edges.
    const int steps = static_cast<int>((side - 8.0) * 64.0);
    auto coordinate = [&] { return static_cast<float>(4.0 + seq.below(steps) / 64.0); };
    struct Placed {
        float x, y, r;
    };
    std::vector<Placed> placed;
    // A place clear of everything placed so far by `gap`, or after enough tries the last one
    // drawn (a board too small for its contents still gets them all).
    auto free_place = [&](float r, float gap) {
        float x = 0.0f, y = 0.0f;
        for (int attempt = 0; attempt < 100; ++attempt) {
            x = coordinate();
            y = coordinate();
            bool clear = true;
            for (const Placed& p : placed) {
                const double dx = x - p.x, dy = y - p.y, need = r + p.r + gap;
                if (dx * dx + dy * dy < need * need) {
                    clear = false;
                    break;
                }
            }
            if (clear) break;
        }
        placed.push_back({x, y, r});
        return std::pair{x, y};
    };

    constexpr float obstacle_radius = 3.0f;
    for (int i = 0; i < layout.obstacles; ++i) {
        const auto [x, y] = free_place(obstacle_radius, 1.0f);
        auto bo = make_object(16, x, y, obstacle_radius);
        bo->next = sc.boardos;
        sc.boardos = bo.release();
    }
    Layout brain;
    brain.neurons = std::max(layout.neurons, 20);
    brain.links = layout.links / brain.neurons;
    brain.extra_links = layout.links % brain.neurons;
    brain.learn_one_in = layout.learn_one_in > 0 ? layout.learn_one_in : 1;
    brain.circling = true;
    for (int i = 0; i < layout.beasts; ++i) {
        auto b = make_beast(brain, layout.seed * 100003u + static_cast<unsigned>(i));
        const auto [x, y] = free_place(b->radi, 0.5f);
        b->x = x;
        b->y = y;
        b->heading = 0.125 * seq.below(51);
        // Bites hurt no one: the count of beasts, and with it the work of a tick, stays.
        b->armor = 1.0f;
        b->next = sc.beasts;
        sc.beasts = b.release();
    }
}

std::unique_ptr<Scenario> warmed_dense(int beasts, int warm_up,
                                       const std::function<void(Scenario&)>& before_warm_up) {
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    fill_dense(*sc, dense(beasts));
    if (before_warm_up) before_warm_up(*sc);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < warm_up; ++t) sim::step(*sc, can);
    return sc;
}

}  // namespace bench_scene
