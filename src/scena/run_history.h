// The history of a run, for going back in time: copies of the whole running state (the scene
// as a saved run writes it, with its random state and tick) taken every so many ticks and kept
// in memory within a bound. A tick depends on nothing but the state before it, so going back
// to tick t restores the nearest copy at or before t and runs the ticks from there again: the
// state reached is the one the run had at t, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BoardO;
class Canvas;
class Scenario;

class RunHistory {
  public:
    static constexpr std::size_t default_bound = std::size_t{256} << 20;
    /// The fewest ticks between copies at the start (the bound may make it more).
    static constexpr long first_interval = 8;

    /// `bound` bytes for the copies together. With `fixed_interval` above 0 a copy is taken
    /// every that many ticks (until the bound makes the spacing wider); otherwise when the
    /// run has spent twenty times what the last copy cost since it, and at least `interval()`
    /// ticks have passed.
    explicit RunHistory(std::size_t bound = default_bound, long fixed_interval = 0);

    /// Called with the scene as it stands after `tick` ticks (0 before the first): takes a
    /// copy when one is due. False when the bound cannot hold even one copy (then there is no
    /// history at all).
    bool record(Scenario& sc, long tick);
    /// False when `record` for `tick` would surely take no copy (a quick test for every tick).
    bool copy_due(long tick) const { return copies_.empty() || tick >= next_due_; }

    /// Puts the scene back to tick `target` (at least the oldest copy's tick, at most
    /// `current`, the tick it is at now) and returns the tick reached. The display switches
    /// and the scene's note of a saved run stay as they are. Objects are made anew: `followed`
    /// (may be null) is translated to the same object of the restored scene (null when it did
    /// not exist then).
    long go_back(Scenario& sc, Canvas& can, long current, long target, BoardO*& followed);

    /// Whether a copy is kept (false when the bound is too small for one).
    bool available() const { return !copies_.empty(); }
    /// Tick of the oldest copy (0 when none).
    long oldest() const { return copies_.empty() ? 0 : copies_.begin()->first; }
    std::size_t count() const { return copies_.size(); }
    /// Bytes the copies take together.
    std::size_t bytes() const { return bytes_; }
    std::size_t bound() const { return bound_; }
    /// The fewest ticks between copies now (doubled each time the bound thins them out).
    long interval() const { return interval_; }
    /// Whether a copy was refused because it alone is larger than the bound.
    bool too_small() const { return too_small_; }

    /// The lasting name of an object across going back: restored objects are new objects with
    /// new identities, but keep the name of the object they were copied from.
    std::uint64_t lineage(const BoardO* bo) const;

  private:
    struct Copy {
        std::string text;                  ///< the running state as a saved run writes it
        std::vector<std::uint64_t> names;  ///< lineage of each object, board objects first
        std::size_t size() const { return text.size() + names.size() * sizeof(std::uint64_t); }
    };
    /// Drops every other copy (keeping the oldest) and doubles the spacing.
    void thin_out();
    /// Whether a copy is due after `tick` (next_due_ reached); moves next_due_ on when not.
    bool copy_is_due(long tick);

    std::size_t bound_;
    bool fixed_;
    long interval_;
    long next_due_ = 0;            ///< no copy is due before this tick
    long step_ = 1;                ///< ticks to the next look at the clock
    double last_copy_cost_ = 0.0;  ///< seconds the last copy took
    std::map<long, Copy> copies_;
    std::size_t bytes_ = 0;
    bool too_small_ = false;
    std::map<std::uint64_t, std::uint64_t> lineage_;  ///< identity -> lasting name
    double last_copy_seconds_ = 0.0;                  ///< steady clock at the last copy
};
