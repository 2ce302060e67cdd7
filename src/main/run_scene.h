// The run loop: a scene advancing tick by tick on the whole screen, with page flipping.
#pragma once

#include <cstdint>

class Canvas;
class Scenario;

/// Runs `sc` on the whole screen until the user presses Q. `can` is the editor's canvas: the
/// run leaves it covering the whole screen at the run's last scale and position.
/// The brains run on `run_threads()` threads during the run (the results are the same for
/// every count).
void run_scene(Scenario& sc, Canvas& can);

/// Threads for the brain passes of a run: VORLAN_THREADS when it holds a whole number from 1
/// to `kMaxRunThreads`, else the processors the program may use.
int run_threads();
constexpr int kMaxRunThreads = 256;

/// Figures of the run in progress (or of the last one), as the info line shows them.
struct RunStatus {
    long passes = 0;            ///< passes of the loop since the run started
    long frames = 0;            ///< frames drawn since the run started
    long ticks = 0;             ///< the scene's tick (a saved run counts on from its own)
    int frames_per_second = 0;  ///< the pace; 0 is unlimited
    bool paused = false;
    bool info_shown = false;     ///< the info line is on
    bool running = false;        ///< a run is in progress
    std::uint64_t followed = 0;  ///< identity of the object the view follows (0: none)
};

/// The current run's figures; reset when a run starts.
const RunStatus& run_status();
