// Generated scenes of a given size for benchmarks and determinism tests. Generation uses its
// own number sequence, never the program's random source, and only values that the scenario
// file stores exactly, so a generated scene saved and read back is the same scene.
#pragma once

#include <functional>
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
    /// Which links learn: 0, every link of every fourth neuron; n > 0, about one link in n,
    /// in every neuron (the learn pass then visits few of the links it passes).
    int learn_one_in = 0;
    /// The first `extra_links` neurons take one link more than `links`.
    int extra_links = 0;
    /// False: the wheels rest at the same level, so a beast goes straight until something
    /// stops it, and stays there. True: one wheel (the right, or the left for every other
    /// beast) takes no link and rests at a quarter of the other's level, so the beast
    /// circles, turns away from whatever stops it and keeps moving.
    bool circling = false;
};

/// A scene of constant density: `beasts` beasts on a board of side `side`, `obstacles` round
/// obstacles of radius 3 and beasts of `neurons` neurons and `links` links in all (one link
/// in `learn_one_in` learns), all at places and headings drawn from `seed`'s sequence. Made
/// by `dense`, which gives the sizes that keep the density at one beast per 25 x 25 units.
struct DenseLayout {
    int beasts = 64;
    int obstacles = 32;
    double side = 200.0;
    int neurons = 60;
    int links = 600;
    int learn_one_in = 10;
    unsigned seed = 1;
};

/// The constant-density layout of `beasts` beasts: a board of side 25 sqrt(beasts), one
/// obstacle for two beasts, brains of 60 neurons and 600 links.
DenseLayout dense(int beasts, unsigned seed = 1);

/// A beast with 6 eyes over 120 degrees (focus 10 degrees), 8 whiskers, a nose, jaws and two
/// wheels, `neurons` neurons with `links` links each (which of them learn: `learn_one_in`).
std::unique_ptr<Beast> make_beast(const Layout& layout, unsigned seed);

/// A closed polygon of `segments` sides and radius `radius` (a whole number) at (x, y).
std::unique_ptr<BoardO> make_object(int segments, float x, float y, float radius = 8.0f);

/// Fills `sc` (emptied first) with the scene of `layout` on a board sized to hold it.
void fill(Scenario& sc, const Layout& layout);

/// Fills `sc` (emptied first) with the scene of `layout`: obstacles first, then beasts, each
/// at a random place clear of everything placed before it (the board permitting), with a
/// random heading. The beasts circle (see Layout::circling), so the scene keeps moving, and
/// wear armour that no bite passes, so their number stays.
void fill_dense(Scenario& sc, const DenseLayout& layout);

/// A new scene of dense(`beasts`) from random state 1, after `warm_up` ticks of the run loop's
/// step; `before_warm_up`, when given, sees it as it was filled.
std::unique_ptr<Scenario> warmed_dense(int beasts, int warm_up,
                                       const std::function<void(Scenario&)>& before_warm_up = {});

}  // namespace bench_scene
