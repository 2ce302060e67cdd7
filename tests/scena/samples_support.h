// Shared by the sample-scene tests: the distributed scenes, read as the program reads them and
// run with the program's own step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "beast/beast.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "support/test_support.h"

namespace samples {

/// The scene file at `path`. The random state is set first because a new scenario draws its
/// wind from it: the scene is then the same whichever test ran before.
inline std::unique_ptr<Scenario> load_path(const std::string& path) {
    vtest::headless("");
    set_random_state(1);
    auto sc = std::make_unique<Scenario>();
    EXPECT_EQ(sc->read_file(path.c_str()), 0) << path;
    return sc;
}

/// The scene `file` of the distribution.
inline std::unique_ptr<Scenario> load(const char* file) {
    return load_path(std::string(VORLAN_DIST_DIR) + "/" + file);
}

/// Runs up to `ticks` ticks from the start of the random sequence; `each(t)`, t counted from
/// 1, is called after every tick and ends the run by returning false.
inline void run_while(Scenario& sc, long ticks, const std::function<bool(long)>& each) {
    set_random_state(1);
    Canvas can = sim::run_canvas();
    for (long t = 1; t <= ticks; ++t) {
        sim::step(sc, can);
        if (!each(t)) return;
    }
}

/// Runs `ticks` ticks from the start of the random sequence; `each(t)`, t counted from 0, is
/// called after every tick.
inline void run(Scenario& sc, long ticks, const std::function<void(long)>& each = {}) {
    run_while(sc, ticks, [&](long t) {
        if (each) each(t - 1);
        return true;
    });
}

/// The beasts in list order (the scene files are written so that this is their order).
inline std::vector<Beast*> beasts_of(Scenario& sc) {
    std::vector<Beast*> out;
    for (Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) out.push_back(b);
    return out;
}

}  // namespace samples
