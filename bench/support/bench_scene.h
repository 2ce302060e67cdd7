// Generated scenes of a given size for benchmarks and determinism tests. Generation uses its
// own number sequence, never the program's random source, and only values that the scenario
// file stores exactly, so a generated scene saved and read back is the same scene.
#pragma once

#include <memory>

#include "scena/scena.h"

namespace bench_scene {

/// What a generated scene holds.
struct Layout {
    int beasts = 64;
    int objects = 32;
    int segments = 20;  ///< sides of each board object's drawing
    int neurons = 200;  ///< per beast
    int links = 20;     ///< per neuron
    unsigned seed = 1;  ///< of the generator's own sequence
};

/// A beast with 6 eyes over 120 degrees (focus 10 degrees), 8 whiskers, a nose, jaws and two
/// wheels, `neurons` neurons with `links` links each (a quarter of them learning).
std::unique_ptr<Beast> make_beast(const Layout& layout, unsigned seed);

/// A closed polygon of `segments` sides and radius 8 at (x, y).
std::unique_ptr<BoardO> make_object(int segments, float x, float y);

/// Fills `sc` (emptied first) with the scene of `layout` on a board sized to hold it.
void fill(Scenario& sc, const Layout& layout);

}  // namespace bench_scene
