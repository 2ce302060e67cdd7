// Headless running of a scene: the tick the run loop performs, without drawing, with a state
// hash for determinism checks and a CSV trace of every beast. Used by vorlan-sim, the tests
// and the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scena/scena.h"
#include "window/window.h"

namespace sim {

/// The simulation passes of one tick: fire, act, post_process, cycle, learn. In a run the
/// frame's wind turn follows (Scenario::turn_wind_for_frame).
void tick(Scenario& sc, Canvas& can);

/// One tick exactly as the run loop advances a scene whose frame is not drawn: `tick`, then
/// Scenario::turn_wind_for_frame.
void step(Scenario& sc, Canvas& can);

/// A canvas covering the whole screen at scale 1, as the run loop sets it.
Canvas run_canvas();

/// Everything a tick leaves behind that the next ticks depend on, in one fixed order, handed
/// to `v` as values: `v.f(float)`, `v.d(double)` and `v.u32(std::uint32_t)`. Per beast in list
/// order its position, heading, health, fat, jaw fatigue and every neuron's input, charge,
/// firing and link weights; then the count and every particle of the smell and the fat lists,
/// the wind and the random state. The determinism hash and the state comparisons of the tests
/// both read the state through it.
template <class Visitor>
void visit_state(const Scenario& sc, Visitor& v) {
    for (const Beast* b = sc.beasts; b != nullptr; b = static_cast<const Beast*>(b->next)) {
        v.f(b->x);
        v.f(b->y);
        v.d(b->heading);
        v.f(b->dammage);
        v.f(b->fat);
        v.f(b->jaw_fatigue);
        for (std::int32_t i = 0; i < b->ncount; ++i) {
            const Neuron& n = b->brain[i];
            v.f(n.stimin);
            v.f(n.charge);
            v.u32(static_cast<std::uint32_t>(n.fired));
            for (const Stim& st : n) v.f(st.w);
        }
    }
    auto particles = [&v](const LinkFloat* head, int num) {
        v.u32(static_cast<std::uint32_t>(num));
        for (const LinkFloat* lf = head; lf != nullptr; lf = lf->next) {
            v.f(lf->x);
            v.f(lf->y);
            v.f(lf->v);
        }
    };
    particles(sc.smells, sc.num_smells);
    particles(sc.fat, sc.num_fat);
    v.d(sc.wind_dir);
    v.u32(random_state());
}

/// FNV-1a hash over the bit patterns of what visit_state hands out.
std::uint64_t state_hash(const Scenario& sc);

/// Writes the CSV header of a trace.
bool write_trace_header(FILE* fp);
/// Writes one trace row per beast for tick `tick`.
bool write_trace_rows(FILE* fp, Tick tick, const Scenario& sc);

}  // namespace sim
