// Breakpoints of the run loop: events after which a run pauses by itself (a neuron of the
// followed beast fires; a beast dies, eats, bites or is bitten; a beast's fat falls below a
// value), the check made after each tick, and the dialog that sets them.
#pragma once

#include <string>

#include "scena/run_events.h"

class BoardO;
class Beast;
class Scenario;

/// What stops a run. The beast events watch every beast, or only the followed one.
struct Breakpoints {
    int only_followed = 0;  ///< beast events of the followed beast only
    int death = 0;
    int eat = 0;
    int bite = 0;
    int bitten = 0;
    int fat_below = 0;  ///< stop when a beast's fat falls below `fat_value`
    float fat_value = 0.1f;
    int neuron = -1;  ///< a neuron of the followed beast whose firing stops the run; -1 none

    /// Whether any of them is set.
    bool any() const;
};

/// Watches the ticks of a run for the events of a set of breakpoints.
class BreakWatch {
  public:
    /// Takes note of the scene before a tick.
    void before(const Scenario& sc);
    /// Looks at the scene after the tick: why the run stops ("beast 2 ate"), or empty.
    /// `followed` is the object the view followed before the tick (it may have died in it: it
    /// is compared, never read, unless it is still in the scene).
    std::string after(const Scenario& sc, const Breakpoints& bp, const BoardO* followed) const;

  private:
    BeastsBefore before_;
};

/// The breakpoints dialog (full screen). A neuron the followed beast does not have is
/// refused with a warning. `followed` may be null or any object.
void edit_breakpoints(Breakpoints& bp, const BoardO* followed);
