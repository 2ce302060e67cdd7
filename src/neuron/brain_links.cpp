#include "neuron/brain_links.h"

#include <bit>

void BrainLinks::clear() {
    built_ = false;
    brain_ = nullptr;
    count_ = 0;
    first_.clear();
    delivered_ = 0;
    target_.clear();
    short_target_.clear();
    weight_.clear();
    learners_.clear();
    dense_.clear();
    dense_learning_ = 0;
}

void BrainLinks::build(Neuron* brain, std::int32_t count) {
    clear();
    if (count < 0) count = 0;
    first_.reserve(static_cast<std::size_t>(count) + 1);
    std::size_t links = 0;
    for (std::int32_t i = 0; i < count; ++i) links += static_cast<std::size_t>(brain[i].nstims);
    target_.reserve(links);
    weight_.reserve(links);

    std::vector<std::size_t> targetless;  // learners whose weight gets a slot after delivery's
    for (std::int32_t i = 0; i < count; ++i) {
        first_.push_back(static_cast<std::int32_t>(target_.size()));
        Neuron& n = brain[i];
        std::int32_t learning = 0;
        for (const Stim& st : n) learning += st.learns() ? 1 : 0;
        // The learn pass passes over a neuron whose flag is down, learning stims or not.
        const bool learns = n.has_learn != 0 && learning > 0;
        const bool dense = learns && 2 * learning >= n.nstims;
        if (dense) {
            dense_.push_back(i);
            dense_learning_ += static_cast<std::size_t>(learning);
        }
        for (Stim& st : n) {
            std::int32_t slot = -1, target = -1;
            if (st.ptr != nullptr) {
                slot = static_cast<std::int32_t>(target_.size());
                target = static_cast<std::int32_t>(st.ptr - brain);
                target_.push_back(target);
                weight_.push_back(st.w);
            }
            if (learns && !dense && st.learns()) {
                if (slot < 0) targetless.push_back(learners_.size());
                learners_.push_back(Learner{&st, st.learn_rate, st.forget_factor, i, target, slot});
            }
        }
    }
    first_.push_back(static_cast<std::int32_t>(target_.size()));
    delivered_ = target_.size();
    if (count <= 65536) {
        short_target_.assign(target_.begin(), target_.end());
        target_.clear();
        target_.shrink_to_fit();
    }
    // Past the delivered slots, so that every learning weight has one and the learn pass
    // reads it without asking where it is.
    for (std::size_t k : targetless) {
        learners_[k].slot = static_cast<std::int32_t>(weight_.size());
        weight_.push_back(learners_[k].stim->w);
    }
    brain_ = brain;
    count_ = count;
    built_ = true;
}

namespace {

/// Asks the cache for the whole of `v`.
template <class T>
void prefetch_array(const std::vector<T>& v) {
    const char* p = reinterpret_cast<const char*>(v.data());
    const char* const last = reinterpret_cast<const char*>(v.data() + v.size());
    for (; p < last; p += 64) __builtin_prefetch(p);
}

}  // namespace

void BrainLinks::prefetch(Pass pass) const {
    if (!built_) return;
    if (pass == Pass::fire) {
        prefetch_array(first_);
        prefetch_array(short_target_);
        prefetch_array(target_);
    } else {
        prefetch_array(learners_);
        prefetch_array(dense_);
    }
    prefetch_array(weight_);
}

std::size_t BrainLinks::delivery_bytes() const {
    return first_.size() * sizeof(first_[0]) + target_.size() * sizeof(target_[0]) +
           short_target_.size() * sizeof(short_target_[0]) + delivered_ * sizeof(weight_[0]);
}

std::size_t BrainLinks::learning_bytes() const {
    std::size_t bytes = learners_.size() * sizeof(Learner) + learning_links() * 2 * sizeof(float);
    for (std::int32_t i : dense_) bytes += std::size_t(brain_[i].nstims) * sizeof(Stim);
    return bytes;
}

void BrainLinks::fire(Neuron* brain) const {
    if (short_target_.empty()) {
        deliver(brain, target_.data());
    } else {
        deliver(brain, short_target_.data());
    }
}

template <class Index>
void BrainLinks::deliver(Neuron* brain, const Index* target) const {
    const std::int32_t* const first = first_.data();
    const float* const weight = weight_.data();
    for (std::int32_t i = 0; i < count_; ++i) {
        if (brain[i].fired == 0) continue;
        brain[i].fired = 0;
        // In stim order, so every target adds up its inputs in the order the stims give; four
        // at a time, since the loop's own work is a good part of a delivery's cost.
        std::int32_t k = first[i];
        const std::int32_t last = first[i + 1];
        for (; last - k >= 4; k += 4) {
            Neuron& t0 = brain[target[k]];
            t0.stimin = t0.stimin + weight[k];
            Neuron& t1 = brain[target[k + 1]];
            t1.stimin = t1.stimin + weight[k + 1];
            Neuron& t2 = brain[target[k + 2]];
            t2.stimin = t2.stimin + weight[k + 2];
            Neuron& t3 = brain[target[k + 3]];
            t3.stimin = t3.stimin + weight[k + 3];
        }
        for (; k < last; ++k) {
            Neuron& t = brain[target[k]];
            t.stimin = t.stimin + weight[k];
        }
    }
}

void BrainLinks::learn(Neuron* brain) {
    learn_dense(brain);
    learn_runs(brain);
}

void BrainLinks::learn_dense(Neuron* brain) {
    constexpr std::size_t lag = 2 * stim_prefetch_distance;
    const std::size_t n = dense_.size();
    float* const weight = weight_.data();
    for (std::size_t j = 0; j < n; ++j) {
        if (j + lag < n) prefetch_stims(brain[dense_[j + lag]]);
        const std::int32_t i = dense_[j];
        Neuron& source = brain[i];
        // Neuron::learn, each stim's weight also put in its delivery slot (one for each stim
        // with a target, in stim order) while the stim is at hand.
        float* slot = weight + first_[static_cast<std::size_t>(i)];
        Stim* const last = source.s.get() + source.nstims;
        if (source.fired == 1) {
            for (Stim* st = source.s.get(); st != last; ++st) {
                st->learn();
                if (st->ptr != nullptr) *slot++ = st->w;
            }
        } else {
            for (Stim* st = source.s.get(); st != last; ++st) {
                st->forget();
                if (st->ptr != nullptr) *slot++ = st->w;
            }
        }
    }
}

void BrainLinks::learn_runs(Neuron* brain) {
    // One flat loop over the learning links, a neuron having one or two of them, too few for
    // a loop of their own. Every link reads only the flags, which the pass does not change,
    // and writes only its own weight, so the result is the same as the walk over the stims.
    // The stims' weights are asked for ahead: they lie all over the brain.
    constexpr std::size_t lag = 8;
    float* const weight = weight_.data();
    const Learner* const learners = learners_.data();
    const std::size_t n = learners_.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k + lag < n) __builtin_prefetch(learners[k + lag].stim, 1);
        const Learner& l = learners[k];
        const float w = weight[l.slot];
        // As Stim::learn: w + (-r) is w - r, and the sign flip negates exactly. A stim without
        // target keeps its weight when its source fires.
        const bool has_target = l.target >= 0;
        const std::int32_t target = has_target ? l.target : l.source;
        const std::uint32_t negate = std::uint32_t(brain[target].fired != 1) << 31;
        const float step = std::bit_cast<float>(std::bit_cast<std::uint32_t>(l.rate) ^ negate);
        const float learned = has_target ? finite_level(w + step) : w;
        // As Stim::forget.
        const float forgotten = finite_level(l.forget_factor * w);
        const float next = brain[l.source].fired == 1 ? learned : forgotten;
        weight[l.slot] = next;
        l.stim->w = next;
    }
}
