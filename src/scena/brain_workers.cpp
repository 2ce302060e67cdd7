#include "scena/brain_workers.h"

#include <sched.h>

#include <chrono>

#include "beast/beast.h"

namespace {

constexpr auto spin_budget = BrainWorkers::spin_budget;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

/// Spins until `done()` holds or the budget is spent; true when it holds.
template <class Pred>
bool spin_until(Pred done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (done()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() - start > spin_budget) return done();
        // On a machine with more threads than free cores the thread spun for may be the one
        // waiting for this core.
        std::this_thread::yield();
    }
}

}  // namespace

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

BrainWorkers::BrainWorkers(int threads) {
    const int extra = threads > 1 ? threads - 1 : 1;
    bounds_.assign(static_cast<std::size_t>(extra) + 2, 0);
    workers_.reserve(static_cast<std::size_t>(extra));
    for (int k = 1; k <= extra; ++k) workers_.emplace_back([this, k] { worker_loop(k); });
}

BrainWorkers::~BrainWorkers() {
    stop_.store(true, std::memory_order_release);
    job_.fetch_add(1, std::memory_order_acq_rel);
    job_.notify_all();
    for (std::thread& t : workers_) t.join();
}

bool BrainWorkers::wait_for_job(std::uint32_t seen, bool spin) {
    auto moved = [&] { return job_.load(std::memory_order_acquire) != seen; };
    if (!spin || !spin_until(moved)) {
        while (!moved()) job_.wait(seen, std::memory_order_acquire);
    }
    return !stop_.load(std::memory_order_acquire);
}

void BrainWorkers::worker_loop(int share) {
    std::uint32_t seen = 0;
    bool spin = true;
    for (;;) {
        if (!wait_for_job(seen, spin)) return;
        seen = job_.load(std::memory_order_acquire);
        // Read before this share is reported done: the next job may change it after that.
        spin = next_soon_;
        run_share(share);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
}

void BrainWorkers::run_share(int share) {
    const std::size_t last = bounds_[static_cast<std::size_t>(share) + 1];
    if (task_ != nullptr) {
        for (std::size_t i = bounds_[static_cast<std::size_t>(share)]; i < last; ++i)
            (*task_)(share, i);
        return;
    }
    const std::vector<Beast*>& beasts = *beasts_;
    for (std::size_t i = bounds_[static_cast<std::size_t>(share)]; i < last; ++i) {
        Beast* b = beasts[i];
        if (pass_ == Pass::fire) {
            b->fire();
        } else {
            b->cycle();
            b->learn();
        }
    }
}

void BrainWorkers::share_out(const std::vector<std::int64_t>& work, std::size_t items) {
    // Contiguous shares of about equal work, in list order.
    std::int64_t total = 0;
    for (std::int64_t w : work) total += w;
    const std::size_t shares = bounds_.size() - 1;
    std::size_t i = 0;
    std::int64_t sum = 0;
    bounds_[0] = 0;
    for (std::size_t k = 1; k < shares; ++k) {
        const std::int64_t goal =
            total * static_cast<std::int64_t>(k) / static_cast<std::int64_t>(shares);
        while (i < items && sum + work[i] / 2 < goal) sum += work[i++];
        bounds_[k] = i;
    }
    bounds_[shares] = items;
}

void BrainWorkers::run(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work,
                       Pass pass, bool next_soon) {
    share_out(work, beasts.size());
    beasts_ = &beasts;
    task_ = nullptr;
    pass_ = pass;
    run_job(next_soon);
}

void BrainWorkers::run_tasks(const std::vector<std::int64_t>& work,
                             const std::function<void(int, std::size_t)>& task, bool next_soon) {
    share_out(work, work.size());
    task_ = &task;
    run_job(next_soon);
    task_ = nullptr;
}

void BrainWorkers::run_job(bool next_soon) {
    next_soon_ = next_soon;
    pending_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    job_.fetch_add(1, std::memory_order_acq_rel);
    job_.notify_all();
    run_share(0);
    auto all_done = [&] { return pending_.load(std::memory_order_acquire) == 0; };
    if (!spin_until(all_done)) {
        for (int left = pending_.load(std::memory_order_acquire); left != 0;
             left = pending_.load(std::memory_order_acquire)) {
            pending_.wait(left, std::memory_order_acquire);
        }
    }
}
