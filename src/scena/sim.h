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

/// FNV-1a hash over every beast's position, heading, health, fat, jaw fatigue and neuron
/// state (bit patterns), the particle lists, the wind and the random state.
std::uint64_t state_hash(const Scenario& sc);

/// Writes the CSV header of a trace.
bool write_trace_header(FILE* fp);
/// Writes one trace row per beast for tick `tick`.
bool write_trace_rows(FILE* fp, Tick tick, const Scenario& sc);

}  // namespace sim
