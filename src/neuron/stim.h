// Integrate-and-fire neurons and their weighted outgoing links (stims).
//
// Every stored quantity is a 32-bit float and every assignment narrows its result to float
// before the next step reads it. A single +, -, * or / of two floats computed in double and
// then narrowed gives exactly the float-rounded result (double has more than twice float's
// precision), so such steps are written as plain float arithmetic; only expressions with
// more than one operation are evaluated in double and narrowed once, on assignment.
//
// The three passes (fire, cycle, learn) run for every neuron of every living beast on every
// step. They are defined inline here so that the brain-wide loops compile to tight loops,
// and they allocate nothing: each neuron's stims are one contiguous block.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>

/// Keeps a level of a brain within the float range. A level that would overflow stops at
/// the largest float instead of becoming infinite (and NaN a step later, which would then move
/// the body to NaN). A run whose levels stay finite never reaches the bound, so it computes
/// exactly what it computed without it. NaN stays NaN: none arises from finite levels.
inline float finite_level(float v) {
    return std::min(std::max(v, -std::numeric_limits<float>::max()),
                    std::numeric_limits<float>::max());
}
inline double finite_level(double v) {
    constexpr double top = std::numeric_limits<float>::max();
    return std::min(std::max(v, -top), top);
}

class Neuron;

/// One weighted link from the neuron that owns it (the source) to `ptr` (the target).
class Stim {
  public:
    /// `learn_rate` marking a link whose weight is fixed (compared exactly).
    static constexpr float no_learn = -1.0f;

    Neuron* ptr = nullptr;         ///< target neuron, in the same brain array
    float w = 1.0f;                ///< added to the target's `stimin` when the source fires
    float learn_rate = no_learn;   ///< weight step per coincidence; `no_learn` for a fixed link
    float forget_rate = 10000.0f;  ///< divisor of `learn_rate` giving `forget_factor`
    /// Weight kept per step in which the source is silent. Whoever creates a learning link
    /// sets it (see `set_rates`); it starts neutral so a forgotten setting keeps the weight.
    float forget_factor = 1.0f;

    /// True when this link's weight learns (its `learn_rate` is not exactly -1).
    bool learns() const { return learn_rate != no_learn; }

    /// Sets `learn_rate` and `forget_rate` and derives `forget_factor` = 1 - learn/forget.
    void set_rates(float learn, float forget);

    /// Adds the weight to the target's input (a link without target carries nothing).
    inline void fire() const;
    /// After the source fired: strengthen if the target fired too, else weaken.
    inline void learn();
    /// After the source stayed silent: decay the weight by `forget_factor`.
    void forget() {
        if (learn_rate == no_learn) return;
        w = finite_level(forget_factor * w);
    }
};

/// An integrate-and-fire unit with a leaky input, a decaying charge and its outgoing stims.
class Neuron {
  public:
    static constexpr float fire_threshold = 1.0f;  ///< also the charge spent by a spike
    static constexpr float charge_high = 3.0f;     ///< above it the charge is halved
    static constexpr float charge_low = -3.0f;     ///< below it the charge is halved

    float stimin = 0.0f;             ///< input level: spikes and sensors add here
    float stimin_seek = 0.0f;        ///< resting level that `stimin` relaxes toward
    float stimin_leak = 1.0f;        ///< fraction of the gap to `stimin_seek` closed per cycle
    float charge = 0.0f;             ///< accumulated charge, the firing variable
    float charge_sustain = 0.99f;    ///< factor applied to `charge` every cycle
    std::int16_t fired = 0;          ///< set by `cycle` on a spike, cleared by `fire`
    std::int16_t is_out = 0;         ///< output neuron: never fires, its charge drives an organ
    std::unique_ptr<Stim[]> s;       ///< outgoing stims, `nstims` of them, owned
    std::int32_t nstims = 0;         ///< number of stims in `s`
    std::int32_t compile_index = 0;  ///< scratch counter of the design compiler
    std::int16_t has_learn = 0;      ///< 1 when some stim learns; `learn` is skipped while 0
    /// What the last cycle integrated: the input the neuron received that tick (spikes and
    /// senses), before it relaxed toward `stimin_seek`. Only read by tools; no pass uses it.
    float input = 0.0f;

    Neuron() = default;
    ~Neuron() { deallocate(0); }
    Neuron(const Neuron&) = delete;
    Neuron& operator=(const Neuron&) = delete;
    /// Moves take the stims along and leave the source empty (no stims, `nstims` 0).
    Neuron(Neuron&& other) noexcept;
    Neuron& operator=(Neuron&& other) noexcept;

    /// Releases the stims and puts every field back to its construction value.
    void deallocate(int);
    /// Replaces the stims by `count` default (fixed, target-less) ones; 0 or less leaves none.
    /// No stim learns afterwards, so `has_learn` becomes 0.
    void allocate_stims(std::int32_t count);

    /// Integrates the input into the charge and decides whether the neuron fires.
    inline void cycle();
    /// Delivers the stims of a spike decided in the previous cycle and clears `fired`.
    inline void fire();
    /// Adjusts learning stims from the firing just decided by `cycle`.
    inline void learn();
    /// Back to the start: input at rest, no charge, learned weights 0 (`fired` is kept).
    void reset_levels();
    /// Recomputes `has_learn` from the stims.
    void set_has_learn();

    /// The stims as a range, for loops.
    Stim* begin() { return s.get(); }
    Stim* end() { return s.get() + nstims; }
    const Stim* begin() const { return s.get(); }
    const Stim* end() const { return s.get() + nstims; }
};

inline void Stim::fire() const {
    if (ptr != nullptr) ptr->stimin = ptr->stimin + w;
}

inline void Stim::learn() {
    // A link without target has nothing to learn from; firing skips it as well.
    if (learn_rate == no_learn || ptr == nullptr) return;
    // w + (-r) is bit for bit w - r, and flipping the sign bit negates exactly; choosing the
    // step this way keeps the loop free of a branch on the target's (unpredictable) firing.
    const std::uint32_t negate = std::uint32_t(ptr->fired != 1) << 31;
    const float step = std::bit_cast<float>(std::bit_cast<std::uint32_t>(learn_rate) ^ negate);
    w = finite_level(w + step);
}

inline void Neuron::cycle() {
    // The spikes and senses of one tick may have added past the float range.
    stimin = finite_level(stimin);
    input = stimin;
    charge = charge_sustain * charge;
    charge = finite_level(charge + stimin);
    stimin = static_cast<float>(finite_level(
        double(stimin) + (double(stimin_seek) - double(stimin)) * double(stimin_leak)));
    // Spending the threshold instead of resetting lets strong input fire on consecutive cycles.
    if (!(charge < fire_threshold) && is_out == 0) {
        charge = charge - fire_threshold;
        fired = 1;
    }
    // Once per cycle: a charge far outside the band comes back over several cycles.
    if (charge > charge_high || !(charge >= charge_low)) charge = charge / 2.0f;
}

inline void Neuron::fire() {
    if (fired == 0) return;
    fired = 0;
    const Stim* st = s.get();
    const Stim* const last = st + nstims;
    // Four at a time, still in order: the loop overhead is a good part of a delivery's cost.
    for (; last - st >= 4; st += 4) {
        st[0].fire();
        st[1].fire();
        st[2].fire();
        st[3].fire();
    }
    for (; st != last; ++st) st->fire();
}

inline void Neuron::learn() {
    if (has_learn == 0) return;
    Stim* const last = s.get() + nstims;
    if (fired == 1) {
        for (Stim* st = s.get(); st != last; ++st) st->learn();
    } else {
        for (Stim* st = s.get(); st != last; ++st) st->forget();
    }
}

/// Asks the cache for the stims of `n` ahead of their use. Every neuron's stims are a block of
/// their own, and a whole scene's brains outgrow the nearer caches, so without this the passes
/// wait on memory at the start of each block.
inline void prefetch_stims(const Neuron& n) {
    const char* p = reinterpret_cast<const char*>(n.s.get());
    const char* const last = reinterpret_cast<const char*>(n.s.get() + n.nstims);
    for (; p < last; p += 64) __builtin_prefetch(p);
}

/// Asks the cache for a brain's neurons: a pass reaches its targets' inputs all over the array
/// from the first neuron on, long before walking it would have brought them in.
inline void prefetch_neurons(const Neuron* neurons, std::int32_t count) {
    const char* p = reinterpret_cast<const char*>(neurons);
    const char* const last = reinterpret_cast<const char*>(neurons + count);
    for (; p < last; p += 64) __builtin_prefetch(p);
}

/// How many neurons ahead the passes prefetch.
inline constexpr std::int32_t stim_prefetch_distance = 4;

/// The fire pass over a brain: `Neuron::fire` for neurons 0 .. count-1 in order. The stims
/// of neuron i are asked for while neuron i - stim_prefetch_distance fires.
inline void fire_neurons(Neuron* neurons, std::int32_t count) {
    constexpr std::int32_t lag = stim_prefetch_distance;
    for (std::int32_t i = 0; i < count; ++i) {
        if (neurons[i].fired != 0) prefetch_stims(neurons[i]);
        if (i >= lag) neurons[i - lag].fire();
    }
    for (std::int32_t i = count > lag ? count - lag : 0; i < count; ++i) neurons[i].fire();
}

/// The cycle pass over a brain: `Neuron::cycle` for neurons 0 .. count-1 in order.
inline void cycle_neurons(Neuron* neurons, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) neurons[i].cycle();
}

/// The learn pass over a brain: `Neuron::learn` for neurons 0 .. count-1 in order. Only a
/// quarter or so of the neurons learn, so it looks further ahead than the fire pass.
inline void learn_neurons(Neuron* neurons, std::int32_t count) {
    constexpr std::int32_t lag = 2 * stim_prefetch_distance;
    for (std::int32_t i = 0; i < count; ++i) {
        if (neurons[i].has_learn != 0) prefetch_stims(neurons[i]);
        if (i >= lag) neurons[i - lag].learn();
    }
    for (std::int32_t i = count > lag ? count - lag : 0; i < count; ++i) neurons[i].learn();
}
