// vorlan-sim's command line, kept apart from the model so the tool can grow options without
// touching the library the program links.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/sim_save.h"

namespace sim {

/// Command line of vorlan-sim.
struct Options {
    std::string scene;
    long ticks = 1000;
    std::string trace;
    long every = 1;
    long threads = 0;  ///< threads for the brain passes; 0: the cores the process may use
    bool help = false;
    std::vector<SaveAt> saves;  ///< --save-at, in the order given
};

/// Parses the arguments (argv[0] is the program name). On a mistake returns false with a
/// message in `error`.
bool parse_args(int argc, const char* const* argv, Options& opts, std::string& error);

/// The --help text.
const char* usage_text();

/// Runs vorlan-sim: 0 done, 1 the trace or a saved scene could not be written, 2 bad arguments,
/// scene file, or a trace or save path naming the scene or a file it names.
/// Reports go to `out`, errors to `err`.
int run(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace sim
