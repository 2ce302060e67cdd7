// Copies of a run's state in memory, and going back to any tick since the oldest of them.
#include "scena/run_history.h"

#include <stdio_ext.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "boardo/vector.h"
#include "scena/scena.h"
#include "scena/sim.h"

namespace {

/// The widest spacing of copies (a few seconds of the quickest scenes).
constexpr long kMaxInterval = long{1} << 24;
/// Copies may take this share of the run's time before their spacing grows.
constexpr double kCopyShare = 1.0 / 20.0;

double now_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

/// The running state of `sc` after `tick` ticks as the text of a saved run (without its first
/// word); empty when it could not be written.
std::string running_state(Scenario& sc, long tick) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* fp = open_memstream(&data, &size);
    if (fp == nullptr) return {};
    // The stream is this function's own: no other thread takes its lock.
    __fsetlocking(fp, FSETLOCKING_BYCALLER);
    const int r = sc.write_run_body(fp, tick);
    const bool closed = std::fclose(fp) == 0;
    std::string text = r == 0 && closed && data != nullptr ? std::string(data, size) : "";
    std::free(data);
    return text;
}

template <class F>
void each_object(Scenario& sc, F&& f) {
    for (BoardO* o = sc.boardos; o != nullptr; o = o->next) f(o);
    for (BoardO* o = sc.beasts; o != nullptr; o = o->next) f(o);
}

}  // namespace

RunHistory::RunHistory(std::size_t bound, long fixed_interval)
    : bound_(bound),
      fixed_(fixed_interval > 0),
      interval_(fixed_interval > 0 ? fixed_interval : first_interval) {}

std::uint64_t RunHistory::lineage(const BoardO* bo) const {
    const auto it = lineage_.find(bo->identity);
    return it != lineage_.end() ? it->second : bo->identity;
}

bool RunHistory::record(Scenario& sc, long tick) {
    // Called after every tick of a run flat out: most calls end at the first test.
    if (!copies_.empty() && tick < next_due_) return true;
    if (!copies_.empty() && !copy_is_due(tick)) return true;
    if (copies_.count(tick) != 0) return true;
    const double started = now_seconds();
    Copy copy;
    copy.text = running_state(sc, tick);
    if (copy.text.empty()) return available();
    each_object(sc, [&](BoardO* o) { copy.names.push_back(lineage(o)); });
    if (copy.size() > bound_) {
        too_small_ = true;
        return available();
    }
    bytes_ += copy.size();
    copies_.emplace(tick, std::move(copy));
    while (bytes_ > bound_ && copies_.size() > 1) thin_out();

    const double finished = now_seconds();
    last_copy_seconds_ = finished;
    last_copy_cost_ = finished - started;
    step_ = interval_;
    next_due_ = fixed_ ? (tick / interval_ + 1) * interval_ : tick + step_;
    return true;
}

bool RunHistory::copy_is_due(long tick) {
    if (fixed_) {
        next_due_ = (tick / interval_ + 1) * interval_;
        return tick % interval_ == 0;
    }
    // A copy comes when the run has spent twenty times what the last copy cost since it, so
    // that copies take a twentieth of the run's time at most, paced or flat out, small scene
    // or large. The clock is read at ever wider steps of ticks until then.
    if (now_seconds() - last_copy_seconds_ >= last_copy_cost_ / kCopyShare) return true;
    if (step_ < kMaxInterval) step_ *= 2;
    next_due_ = tick + step_;
    return false;
}

void RunHistory::thin_out() {
    bool keep = true;
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (keep) {
            ++it;
        } else {
            bytes_ -= it->second.size();
            it = copies_.erase(it);
        }
        keep = !keep;
    }
    if (interval_ < kMaxInterval) interval_ *= 2;
}

long RunHistory::go_back(Scenario& sc, Canvas& can, long current, long target, BoardO*& followed) {
    if (copies_.empty()) return current;
    if (target < oldest()) target = oldest();
    if (target >= current) return current;
    auto it = copies_.upper_bound(target);
    --it;
    const Copy& copy = it->second;
    const std::uint64_t followed_name = followed != nullptr ? lineage(followed) : 0;

    const DispFlags flags = sc.dispflags;
    const Scenario::SavedRun saved = sc.saved_run;
    std::FILE* fp = fmemopen(const_cast<char*>(copy.text.data()), copy.text.size(), "r");
    if (fp != nullptr) __fsetlocking(fp, FSETLOCKING_BYCALLER);  // read here only
    const int r = fp != nullptr ? sc.read_file(fp) : 1;
    if (fp != nullptr) std::fclose(fp);
    if (r != 0 || !sc.saved_run.random) {
        // The text was written by this program a moment ago: reading it back cannot fail
        // unless memory ran out.
        std::fprintf(stderr, "vorlan: a copy of the run could not be read back\n");
        std::abort();
    }
    set_random_state(*sc.saved_run.random);
    sc.dispflags = flags;
    sc.saved_run = saved;

    lineage_.clear();
    std::size_t k = 0;
    each_object(sc, [&](BoardO* o) {
        if (k < copy.names.size()) lineage_[o->identity] = copy.names[k];
        ++k;
    });
    for (long t = it->first; t < target; ++t) sim::step(sc, can);
    next_due_ = 0;

    followed = nullptr;
    if (followed_name != 0) {
        each_object(sc, [&](BoardO* o) {
            if (followed == nullptr && lineage(o) == followed_name) followed = o;
        });
    }
    return target;
}
