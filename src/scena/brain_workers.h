// Threads for the brain passes and the sight rays of a scene.
//
// A beast's fire, cycle and learn read and change its own brain only, and draw no random
// numbers, so the beasts can be shared out over threads with results unchanged bit for bit.
// The items of a job are cut into chunks of about equal work, in list order, and each thread
// owns a contiguous run of chunks (so a brain tends to stay in the cache of the core that ran
// it last). A thread works through its own chunks first and then takes chunks not yet started
// from the others', so a thread that woke late or was held up by the system leaves its work to
// the others instead of keeping them all waiting. Which thread runs a chunk never changes what
// the chunk computes.
//
// Handing work over: a worker that finished spins for a while for the next job before it
// sleeps, because waking a sleeping thread costs tens of microseconds on a busy machine. The
// spin is bounded, so an idle or paused scene does not keep a core busy; and a job whose
// next one is known to be far off (the fire pass before a long act pass) is followed by no
// spin at all, so the workers leave the cores to the thread that acts (on a processor whose
// cores run two threads each, a spinning sibling slows it down). `wake` gets them spinning
// again shortly before that next job comes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Beast;

class BrainWorkers {
  public:
    /// fire_living: Beast::fire_living, for beasts alive when the pass was asked for.
    enum class Pass { fire, fire_living, cycle_learn };

    /// How long a thread spins for the other side before it sleeps. About one brain pass of a
    /// large scene: long enough to catch the next hand-over of a busy run, short enough that a
    /// thread does not hold a core it is not using.
    static constexpr std::chrono::microseconds spin_budget{300};
    /// Chunks each thread owns in a job: enough that the last chunks to finish are short.
    static constexpr int chunks_per_thread = 8;
    /// For a started pass, where the calling thread waits for the chunks in turn: finer.
    static constexpr int started_chunks_per_thread = 8;

    /// `threads` in all, this one included (at least 2).
    explicit BrainWorkers(int threads);
    ~BrainWorkers();
    BrainWorkers(const BrainWorkers&) = delete;
    BrainWorkers& operator=(const BrainWorkers&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    /// Where the calling thread's time in the jobs so far went (steady clock, seconds): its
    /// own part of the work (with the side task of run_tasks), and waiting for the workers to
    /// finish theirs.
    struct Times {
        double own = 0.0;
        double waited = 0.0;
        std::int64_t jobs = 0;
    };
    const Times& times() const { return times_; }

    /// Runs `pass` for every beast of `beasts` (each beast's own pass; a dead beast's does
    /// nothing), the beasts shared out by their brains' size. `work` is each beast's weight.
    /// `next_soon`: whether the next job is likely to follow within the spin budget (if not,
    /// the workers sleep as soon as this one is done).
    void run(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work, Pass pass,
             bool next_soon = true);
    /// Runs `task(thread, i)` for every i in 0 .. work.size()-1, shared out as `run` shares out
    /// beasts (`work` is each item's weight; `thread` is the number of the thread running it,
    /// 0 .. threads()-1, for scratch of its own). When given, `side` runs on the calling
    /// thread meanwhile, before it joins in: it must touch nothing the items touch.
    void run_tasks(const std::vector<std::int64_t>& work,
                   const std::function<void(int, std::size_t)>& task, bool next_soon = true,
                   const std::function<void()>* side = nullptr);
    /// Gets sleeping workers spinning for the next job, when it is due within the spin budget.
    void wake();

    /// Starts `pass` over `beasts` as `run` does and returns at once: the workers take the
    /// beasts' chunks in list order while the calling thread goes on with other work (and,
    /// when it has to wait, runs chunks itself: the one it waits for if no worker has begun
    /// it, else the last ones). It
    /// calls `wait_item(i)` before it touches what the pass of item i changes (items in
    /// ascending order), and `finish` before any other job.
    void start(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work, Pass pass);
    /// Returns once the started pass is done with item `i`.
    void wait_item(std::size_t i);
    /// Returns once the started pass is done.
    void finish();

  private:
    /// A thread's run of chunks in a job: its next chunk and its end, with the job's number so
    /// that a worker that slept through a job cannot take chunks of a later one. Each on a
    /// cache line of its own.
    struct alignas(64) Claim {
        std::atomic<std::uint64_t> word{0};
    };
    static std::uint64_t claim_word(std::uint32_t job, std::uint32_t next, std::uint32_t end) {
        return std::uint64_t{job} << 32 | std::uint64_t{end} << 16 | next;
    }

    void worker_loop(int thread);
    /// Cuts items of weights `work` into chunks (chunk_bounds_).
    void cut_chunks(const std::vector<std::int64_t>& work, std::size_t items, int per_thread);
    /// Hands the job set up to the workers, runs chunks (after `side`) and waits for the rest.
    void run_job(bool next_soon, const std::function<void()>* side);
    /// Posts job number job_+1 with `chunks` chunks to the workers; `in_order`: one run of
    /// them all, taken in list order, else a run for each thread.
    void post(std::size_t chunks, bool next_soon, bool in_order = false);
    /// Waits until every chunk of the job is done.
    void wait_all(std::uint32_t chunks);
    /// Runs chunks of job `job` until none is left to take.
    void work_on(std::uint32_t job, int thread);
    /// A chunk of job `job` not yet taken, trying `thread`'s own run first; -1 if none.
    int take_chunk(std::uint32_t job, int thread);
    void run_chunk(int thread, std::size_t chunk);
    /// Marks `chunk` of job `job` (of `chunks`) done and wakes the calling thread if it waits.
    void chunk_done(std::uint32_t job, std::size_t chunk, std::uint32_t chunks);
    /// Takes `chunk` of a started pass when it is the next one not yet taken.
    bool take_first(std::uint32_t job, std::size_t chunk);
    /// Takes the last chunk of a started pass not yet taken; -1 if none.
    int take_last(std::uint32_t job);
    /// Waits until `job_` differs from `seen`, spinning first when `spin`; false when told to
    /// stop.
    bool wait_for_job(std::uint32_t seen, bool spin);

    std::vector<std::thread> workers_;
    std::unique_ptr<Claim[]> claims_;        ///< one per thread
    std::vector<std::size_t> chunk_bounds_;  ///< chunk c: items [chunk_bounds_[c], [c+1])
    /// Per chunk: the number of the job that last finished it.
    std::unique_ptr<std::atomic<std::uint32_t>[]> chunk_done_;
    std::size_t item_chunk_ = 0;  ///< of a started pass: the chunk of the item waited for last
    const std::vector<Beast*>* beasts_ = nullptr;
    const std::function<void(int, std::size_t)>* task_ = nullptr;  ///< or null: a brain pass
    Pass pass_ = Pass::fire;
    std::atomic<bool> next_soon_{true};  ///< of the last job posted: spin for the next one after it
    std::atomic<std::uint32_t> job_{0};  ///< bumped for each job (and to stop)
    std::atomic<std::uint32_t> done_{0};     ///< chunks of the job running that are done
    std::atomic<bool> main_waiting_{false};  ///< the calling thread sleeps until done_ is full
    std::atomic<bool> stop_{false};
    Times times_;
};

/// The processors this process may run on (at least 1).
int usable_cores();
