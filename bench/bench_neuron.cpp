// Speed of the neural passes on a brain of 10,000 neurons with 100 links each (and of a
// 1,000-neuron brain, whose links fit in the processor cache, for comparison).
// Items are links handled (fire, learn, full step) or neurons handled (cycle), so the
// reported rate reads as links (or neurons) per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "neuron/stim.h"

namespace {

constexpr std::int32_t links_per_neuron = 100;

/// A brain wired at random (fixed seed, so every run measures the same brain).
std::vector<Neuron> make_brain(std::int32_t brain_neurons, bool learning, float w_low,
                               float w_high) {
    std::vector<Neuron> brain(brain_neurons);
    std::mt19937 gen(12345);
    std::uniform_int_distribution<std::int32_t> target(0, brain_neurons - 1);
    std::uniform_real_distribution<float> weight(w_low, w_high);
    for (Neuron& n : brain) {
        n.allocate_stims(links_per_neuron);
        for (Stim& st : n) {
            st.ptr = &brain[target(gen)];
            st.w = weight(gen);
            if (learning) st.set_rates(0.01f, 10000.0f);
        }
        n.set_has_learn();
    }
    return brain;
}

/// Marks every other neuron (by a fixed random pattern) as fired.
void mark_half_fired(std::vector<Neuron>& brain) {
    std::mt19937 gen(777);
    for (Neuron& n : brain) n.fired = static_cast<std::int16_t>(gen() & 1u);
}

void BM_FireAllFired(benchmark::State& state) {
    const auto brain_neurons = static_cast<std::int32_t>(state.range(0));
    std::vector<Neuron> brain = make_brain(brain_neurons, false, -0.001f, 0.001f);
    for (auto _ : state) {
        for (Neuron& n : brain) n.fired = 1;
        fire_neurons(brain.data(), brain_neurons);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(brain_neurons) * links_per_neuron);
}
BENCHMARK(BM_FireAllFired)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Cycle(benchmark::State& state) {
    const auto brain_neurons = static_cast<std::int32_t>(state.range(0));
    std::vector<Neuron> brain = make_brain(brain_neurons, false, 0.0f, 0.0f);
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> input(-0.5f, 1.5f);
    for (Neuron& n : brain) {
        n.stimin = input(gen);
        n.stimin_seek = 0.3f;
        n.stimin_leak = 0.5f;
    }
    for (auto _ : state) {
        cycle_neurons(brain.data(), brain_neurons);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * brain_neurons);
}
BENCHMARK(BM_Cycle)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LearnHalfFired(benchmark::State& state) {
    const auto brain_neurons = static_cast<std::int32_t>(state.range(0));
    // Every link learns; half the sources fired (learn path), half did not (forget path).
    std::vector<Neuron> brain = make_brain(brain_neurons, true, -0.1f, 0.1f);
    mark_half_fired(brain);
    for (auto _ : state) {
        learn_neurons(brain.data(), brain_neurons);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(brain_neurons) * links_per_neuron);
}
BENCHMARK(BM_LearnHalfFired)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StepLearningBrain(benchmark::State& state) {
    const auto brain_neurons = static_cast<std::int32_t>(state.range(0));
    // fire, cycle, learn in the order of a simulation step, on an active learning brain
    // kept going by a steady input. Items: the links handled by the fire pass (those of
    // neurons that fired) plus those handled by the learn pass (all of them).
    std::vector<Neuron> brain = make_brain(brain_neurons, true, -0.03f, 0.03f);
    for (Neuron& n : brain) n.stimin_seek = 0.02f;
    std::int64_t links = 0;
    std::int64_t spikes = 0;
    for (auto _ : state) {
        std::int64_t fired = 0;
        for (const Neuron& n : brain) fired += n.fired;
        fire_neurons(brain.data(), brain_neurons);
        cycle_neurons(brain.data(), brain_neurons);
        learn_neurons(brain.data(), brain_neurons);
        benchmark::ClobberMemory();
        spikes += fired;
        links += (fired + brain_neurons) * links_per_neuron;
    }
    state.SetItemsProcessed(links);
    state.counters["fired_share"] =
        state.iterations() ? double(spikes) / (double(state.iterations()) * brain_neurons) : 0.0;
}
BENCHMARK(BM_StepLearningBrain)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
