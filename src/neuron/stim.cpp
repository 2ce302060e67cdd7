/*
 * Sets up, moves and resets neurons around the passes that the header defines inline. Allocating
 * gives fixed links and clears `has_learn`, so `set_has_learn` must run once the rates are set, or
 * the learn pass skips the neuron.
 */
#include "neuron/stim.h"

#include <utility>

void Stim::set_rates(float learn, float forget) {
    learn_rate = learn;
    forget_rate = forget;
    // Learn 1 and forget 4 give 0.75: each silent step keeps three quarters of the weight.
    forget_factor = static_cast<float>(1.0 - double(learn) / double(forget));
}

Neuron::Neuron(Neuron&& other) noexcept {
    *this = std::move(other);
}

Neuron& Neuron::operator=(Neuron&& other) noexcept {
    if (this == &other) return *this;
    stimin = other.stimin;
    stimin_seek = other.stimin_seek;
    stimin_leak = other.stimin_leak;
    charge = other.charge;
    charge_sustain = other.charge_sustain;
    fired = other.fired;
    is_out = other.is_out;
    s = std::move(other.s);
    nstims = other.nstims;
    compile_index = other.compile_index;
    has_learn = other.has_learn;
    input = other.input;
    // Moving `s` empties only the pointer; without this `nstims` would still count stims that are
    // gone, and loops would run from null.
    other.deallocate(0);
    return *this;
}

void Neuron::deallocate(int) {
    s.reset();
    nstims = 0;
    stimin = 0.0f;
    stimin_seek = 0.0f;
    stimin_leak = 1.0f;
    charge = 0.0f;
    charge_sustain = 0.99f;
    fired = 0;
    is_out = 0;
    compile_index = 0;
    has_learn = 0;
    input = 0.0f;
}

void Neuron::allocate_stims(std::int32_t count) {
    s.reset();
    // Zeroed before the new block is requested, so a throwing allocation leaves an empty neuron.
    nstims = 0;
    has_learn = 0;
    if (count <= 0) return;
    s = std::make_unique<Stim[]>(static_cast<std::size_t>(count));
    nstims = count;
}

void Neuron::reset_levels() {
    stimin = stimin_seek;
    charge = 0.0f;
    // Learned weights start again from zero; fixed weights are part of the design.
    for (Stim& st : *this) {
        if (st.learns()) st.w = 0.0f;
    }
}

void Neuron::set_has_learn() {
    has_learn = 0;
    for (const Stim& st : *this) {
        if (st.learns()) {
            has_learn = 1;
            return;
        }
    }
}
