// vorlan-sim's --until: the event that ends a run after the tick in which it first happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scena/run_events.h"
#include "scena/tick_count.h"

class Scenario;

namespace sim {

/// One --until event. `beast` is the beast's place in the scene's beast list as the run starts.
struct UntilEvent {
    enum class Kind { fire, death, eat, bite, bitten, fat_below };
    Kind kind = Kind::death;
    long beast = -1;   ///< -1: any beast (death only)
    long neuron = 0;   ///< fire only
    float fat = 0.0f;  ///< fat_below only
    std::string text;  ///< as given
};

/// Reads "fire:B:N", "death", "death:B", "eat:B", "bite:B", "bitten:B" or "fat-below:B:X".
/// False with a message naming the mistake.
bool parse_until(const std::string& text, UntilEvent& event, std::string& error);

/// Watches the ticks of a run for its event.
class UntilWatch {
  public:
    /// Finds the event's beast and neuron in `sc` as the run starts. False with a message when
    /// the scene lacks them.
    bool bind(const UntilEvent& event, const Scenario& sc, std::string& error);
    const UntilEvent& event() const { return event_; }

    /// Takes note of the scene before tick `tick`.
    void before(const Scenario& sc);
    /// Looks at the scene after tick `tick`: true when the event happened in it (the first time
    /// is kept as the tick the run stopped at).
    bool after(Tick tick, const Scenario& sc);
    /// The tick the event happened in, if it did.
    std::optional<Tick> stopped_at() const { return stopped_; }

  private:
    bool happened(const TickEvents& events) const;

    UntilEvent event_;
    std::uint64_t identity_ = 0;  ///< the watched beast's (unused for any beast)
    BeastsBefore before_;
    std::optional<Tick> stopped_;
};

}  // namespace sim
