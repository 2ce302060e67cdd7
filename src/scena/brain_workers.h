// Threads for the brain passes of a scene.
//
// A beast's fire, cycle and learn read and change its own brain only, and draw no random
// numbers, so the beasts can be shared out over threads with results unchanged bit for bit.
// Each thread takes a fixed, contiguous share of the beasts; the calling thread takes the
// first share itself and returns when every share is done.
//
// Handing work over: a worker that finished spins for a while for the next job before it
// sleeps, because waking a sleeping thread costs tens of microseconds on a busy machine. The
// spin is bounded, so an idle or paused scene does not keep a core busy; and a job whose
// next one is known to be far off (the fire pass before a long act pass) is followed by no
// spin at all, so the workers leave the cores to the thread that acts (on a processor whose
// cores run two threads each, a spinning sibling slows it down).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class Beast;

class BrainWorkers {
  public:
    enum class Pass { fire, cycle_learn };

    /// How long a thread spins for the other side before it sleeps. About one brain pass of a
    /// large scene: long enough to catch the next hand-over of a busy run, short enough that a
    /// thread does not hold a core it is not using.
    static constexpr std::chrono::microseconds spin_budget{300};

    /// `threads` in all, this one included (at least 2).
    explicit BrainWorkers(int threads);
    ~BrainWorkers();
    BrainWorkers(const BrainWorkers&) = delete;
    BrainWorkers& operator=(const BrainWorkers&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    /// Runs `pass` for every beast of `beasts` (each beast's own pass; a dead beast's does
    /// nothing), the beasts shared out by their brains' size. `work` is each beast's weight.
    /// `next_soon`: whether the next job is likely to follow within the spin budget (if not,
    /// the workers sleep as soon as this one is done).
    void run(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work, Pass pass,
             bool next_soon = true);
    /// Runs `task(share, i)` for every i in 0 .. work.size()-1, shared out as `run` shares out
    /// beasts (`work` is each item's weight; `share` is the thread's own number, 0 ..
    /// threads()-1, for scratch of its own).
    void run_tasks(const std::vector<std::int64_t>& work,
                   const std::function<void(int, std::size_t)>& task, bool next_soon = true);

  private:
    void worker_loop(int share);
    /// Sets bounds_ for items of weights `work`.
    void share_out(const std::vector<std::int64_t>& work, std::size_t items);
    /// Hands the job set up to the workers, runs share 0 and waits for the rest.
    void run_job(bool next_soon);
    void run_share(int share);
    /// Waits until `job_` differs from `seen`, spinning first when `spin`; false when told to
    /// stop.
    bool wait_for_job(std::uint32_t seen, bool spin);

    std::vector<std::thread> workers_;
    std::vector<std::size_t> bounds_;  ///< share k: beasts_[bounds_[k] .. bounds_[k+1])
    const std::vector<Beast*>* beasts_ = nullptr;
    const std::function<void(int, std::size_t)>* task_ = nullptr;  ///< or null: a brain pass
    Pass pass_ = Pass::fire;
    bool next_soon_ = true;              ///< of the job running: spin for the next one after it
    std::atomic<std::uint32_t> job_{0};  ///< bumped for each job (and to stop)
    std::atomic<int> pending_{0};        ///< worker shares not yet done
    std::atomic<bool> stop_{false};
};

/// The processors this process may run on (at least 1).
int usable_cores();
