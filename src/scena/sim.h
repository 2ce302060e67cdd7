// Headless running of a scene: the tick the run loop performs, without drawing, with a state
// hash for determinism checks and a CSV trace of every beast. Used by vorlan-sim, the tests
// and the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "scena/scena.h"
#include "window/window.h"

namespace sim {

/// The simulation passes of one tick: fire, act, post_process, cycle, learn. The run loop
/// calls this and then draws the frame, which turns the wind.
void tick(Scenario& sc, Canvas& can);

/// One tick exactly as the run loop advances a scene: `tick`, then the wind turn that drawing
/// the frame causes (the drawing itself is left out).
void step(Scenario& sc, Canvas& can);

/// A canvas covering the whole screen at scale 1, as the run loop sets it.
Canvas run_canvas();

/// FNV-1a hash over every beast's position, heading, health, fat, jaw fatigue and neuron
/// state (bit patterns), the particle lists, the wind and the random state.
std::uint64_t state_hash(const Scenario& sc);

/// Writes the CSV header of a trace.
bool write_trace_header(FILE* fp);
/// Writes one trace row per beast for tick `tick`.
bool write_trace_rows(FILE* fp, long tick, const Scenario& sc);

/// Command line of vorlan-sim.
struct Options {
    std::string scene;
    long ticks = 1000;
    std::string trace;
    long every = 1;
    bool help = false;
};

/// Parses the arguments (argv[0] is the program name). On a mistake returns false with a
/// message in `error`.
bool parse_args(int argc, const char* const* argv, Options& opts, std::string& error);

/// The --help text.
const char* usage_text();

/// Runs vorlan-sim: 0 done, 1 the trace could not be written, 2 bad arguments or scene file.
/// Reports go to `out`, errors to `err`.
int run(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace sim
