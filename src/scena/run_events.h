// What happened to the beasts of a scene in one tick: which died, ate, bit another, were
// bitten, whose fat fell below a value and which neurons fired. The run loop's breakpoints and
// vorlan-sim's --until both stop on these, so both stop after the same tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Beast;
class Scenario;

/// The beasts of a scene as they stand before a tick.
class BeastsBefore {
  public:
    BeastsBefore() = default;
    explicit BeastsBefore(const Scenario& sc);

  private:
    friend class TickEvents;
    struct Was {
        const Beast* beast;
        std::uint64_t identity;
        float fat, dammage, x, y;
    };
    std::vector<Was> was_;
};

/// One tick's events, worked out from the beasts as they stood before the tick and the scene
/// after it. Beasts are numbered by their place in the beast list before the tick.
class TickEvents {
  public:
    /// `before` must outlive the events. No beast joins a scene during a tick: the beasts
    /// after it are those before it, short of the dead, in the same order.
    TickEvents(const BeastsBefore& before, const Scenario& after);

    /// The beasts before the tick.
    std::size_t size() const { return was_.size(); }
    /// The beast `i` was before the tick; compare it, never read it unless it is still alive.
    const Beast* beast(std::size_t i) const { return was_[i].beast; }
    /// The place before the tick of the beast of `identity`; -1 when it was not there.
    long index_of(std::uint64_t identity) const;

    bool died(std::size_t i) const { return !alive_[i]; }
    /// It stood where a meal of the tick was eaten.
    bool ate(std::size_t i) const;
    /// Its health fell, short of starving: a bite.
    bool bitten(std::size_t i) const { return bitten_[i]; }
    /// Its jaws were closed in a tick in which another beast was bitten.
    bool bit(std::size_t i) const;
    /// Its fat was `value` or more before the tick and is below it after.
    bool fat_fell_below(std::size_t i, float value) const;
    /// It is alive and has neuron `neuron`, which fired in the tick.
    bool fired(std::size_t i, long neuron) const;

  private:
    const std::vector<BeastsBefore::Was>& was_;
    const Scenario& after_;
    std::vector<bool> alive_;
    std::vector<bool> bitten_;
    int bitten_count_ = 0;
};
