// The form of a brain's links that the per-tick passes walk.
//
// The stims stay the brain's links as files and editors know them; this is a copy laid out
// for speed, built from them and kept in step with them:
// - delivery: per neuron, one contiguous run of (target index, weight) pairs, in the order of
//   its stims, leaving out stims without a target (they carry nothing); the indexes in 16 bits
//   when the brain has no more neurons than that counts, so a scene's brains take less memory;
// - learning: one array of the learning stims only (rate, forgetting factor, source, target,
//   where the weight lives), so the learn pass costs what learns. A neuron
//   of which half the stims or more learn is walked over its stims instead, its delivery
//   weights copied after: that reads less memory than the runs would.
// A learned weight is written both to its stim and to its delivery slot, so the stims stay
// exact between passes. Whoever changes a brain's stims in another way rebuilds (see Beast).
#pragma once

#include <cstdint>
#include <vector>

#include "neuron/stim.h"

class BrainLinks {
  public:
    /// Builds the passes' form from the stims of `brain[0 .. count-1]`.
    void build(Neuron* brain, std::int32_t count);
    /// Forgets everything; `built_for` is false afterwards.
    void clear();
    /// True when built from this brain array of this size and not cleared since.
    bool built_for(const Neuron* brain, std::int32_t count) const {
        return built_ && brain == brain_ && count == count_;
    }

    /// The fire pass: every neuron that fired delivers its links in order and clears `fired`.
    /// Gives exactly what `fire_neurons` gives.
    void fire(Neuron* brain) const;
    /// The learn pass: exactly what `learn_neurons` gives, visiting only the learning links.
    void learn(Neuron* brain);

    /// The passes a brain's data is asked for ahead of (see `prefetch`).
    enum class Pass { fire, cycle_learn };
    /// Asks the cache for the arrays `pass` reads (nothing when not built).
    void prefetch(Pass pass) const;

    /// Links delivered when every neuron fires; learning links.
    std::size_t delivery_links() const { return delivered_; }
    std::size_t learning_links() const { return learners_.size() + dense_learning_; }
    /// Learning neurons walked over their stims (see above).
    std::size_t dense_neurons() const { return dense_.size(); }
    /// Bytes of the delivery runs (starts, targets, weights), for benchmarks.
    std::size_t delivery_bytes() const;
    /// Bytes the learn pass reads besides the neurons' flags: the learning records and their
    /// starts, the stims of the neurons walked over their stims, and every learning weight
    /// twice (delivery slot and stim), for benchmarks.
    std::size_t learning_bytes() const;

  private:
    /// The fire pass with target indexes of type `Index`.
    template <class Index>
    void deliver(Neuron* brain, const Index* target) const;
    /// The learn pass over the neurons walked over their stims, and over the runs.
    void learn_dense(Neuron* brain);
    void learn_runs(Neuron* brain);

    /// One learning stim: its rates, its source and target and the two places its weight is
    /// kept.
    struct Learner {
        Stim* stim;           ///< the stim whose `w` this is
        float rate;           ///< `learn_rate`
        float forget_factor;  ///< `forget_factor`
        std::int32_t source;  ///< index of the neuron that owns the stim
        std::int32_t target;  ///< target neuron index; -1 for a stim without target
        std::int32_t slot;    ///< its weight's slot (past the delivered ones without target)
    };

    bool built_ = false;
    const Neuron* brain_ = nullptr;
    std::int32_t count_ = 0;
    std::size_t delivered_ = 0;                ///< delivery slots (those past them hold no target)
    std::vector<std::int32_t> first_;          ///< count+1 starts into the targets and weight_
    std::vector<std::int32_t> target_;         ///< target neuron index of each delivery slot
    std::vector<std::uint16_t> short_target_;  ///< the same in 16 bits, target_ left empty
    std::vector<float> weight_;                ///< weight of each slot
    std::vector<Learner> learners_;            ///< in the order of their neurons and stims
    std::vector<std::int32_t> dense_;          ///< learning neurons walked over their stims
    std::size_t dense_learning_ = 0;           ///< their learning stims
};
