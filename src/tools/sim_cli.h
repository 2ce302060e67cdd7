// vorlan-sim's command line, kept apart from the model so the tool can grow options without
// touching the library the program links.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/frames.h"
#include "tools/recorder.h"
#include "tools/sim_save.h"

namespace sim {

/// Command line of vorlan-sim.
struct Options {
    Tick ticks = 1000;
    std::string trace;
    Tick every = 1;
    long threads = 0;  ///< threads for the brain passes; 0: the cores the process may use
    bool help = false;
    std::vector<SaveAt> saves;  ///< --save-at, in the order given

    // Research runs: neuron recorder, frames, random state, many runs. ---------------------
    std::vector<std::string> scenes;            ///< every scene file, in order
    std::vector<RecordSel> record;              ///< --record, repeatable
    std::string record_file;                    ///< --record-file
    std::string frames;                         ///< --frames DIR
    Tick frame_every = 1;                       ///< --frame-every
    std::optional<FrameView> frame_view;        ///< --frame-view; none: the whole board
    std::optional<std::uint32_t> random_state;  ///< --random-state; none: the program's start
    long repeat = 1;                            ///< --repeat
    long jobs = 0;                              ///< --jobs; 0: the cores the process may use
    std::string summary;                        ///< --summary FILE.csv
};

/// Parses the arguments (argv[0] is the program name) by the option table, which also
/// writes the --help text. On a mistake returns false with a message in `error`.
bool parse_args(int argc, const char* const* argv, Options& opts, std::string& error);

/// The --help text.
const char* usage_text();

/// Runs vorlan-sim: 0 done, 1 an output could not be written, 2 bad arguments, scene file,
/// or an output path (trace, saved scene) naming the scene or a file it names. With many runs, the
/// worst status of any run. Reports go to `out`, errors and the progress line to `err`.
int run(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace sim
