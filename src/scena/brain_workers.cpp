/*
 * Cuts a list of items into contiguous chunks of similar work and runs them on long-lived threads,
 * the calling thread taking part as thread 0. Each job fills one claim word per thread and then
 * raises the job number, which releases the workers; they take chunks by compare-and-swap and mark
 * each one done. One path blocks until the job ends. The other posts it and returns, after which
 * the caller waits for items in rising order and then finishes. Chunk bounds and item pointers are
 * shared without a lock, so a job must be over before the next is cut.
 */
#include "scena/brain_workers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#include "beast/beast.h"

namespace {

using clock = std::chrono::steady_clock;

constexpr auto spin_budget = BrainWorkers::spin_budget;
/// Spinning past this yields the core now and then: on a machine with more threads than free
/// cores the thread spun for may be the one waiting for it. Before it, a hand-over costs no
/// system call.
constexpr std::chrono::microseconds yield_after{50};
/// Most chunks a job is cut into (a thread's run of chunks is kept in 16 bits).
constexpr std::size_t max_chunks = 0xffff;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    // Tells the processor this is a spin loop, which leaves more of the core to a sibling hardware
    // thread.
    __builtin_ia32_pause();
#endif
}

/// Spins until `done()` holds or the budget is spent; true when it holds.
template <class Pred>
bool spin_until(Pred done) {
    const auto start = clock::now();
    for (;;) {
        // The clock is read once per 64 tests, so the budget can be overrun by one such batch.
        for (int k = 0; k < 64; ++k) {
            if (done()) return true;
            cpu_relax();
        }
        const auto spun = clock::now() - start;
        // One last test catches a condition that came true while the clock was being read.
        if (spun > spin_budget) return done();
        if (spun > yield_after) std::this_thread::yield();
    }
}

double seconds(clock::time_point a, clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// Counts the cores this thread may run on, not those of the machine: bound to 2 of 16, it returns
// 2.
int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    // The affinity call can fail, for instance when the kernel's mask is larger than cpu_set_t;
    // hardware_concurrency may itself answer 0 for unknown, hence the floor of 1.
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

BrainWorkers::BrainWorkers(int threads) {
    // The caller counts as one thread, so 4 gives 3 workers. There is at least one worker even for
    // 1, because finish() only waits and takes no chunks itself.
    const int extra = threads > 1 ? threads - 1 : 1;
    claims_ = std::make_unique<Claim[]>(static_cast<std::size_t>(extra) + 1);
    // One flag per chunk, sized for the finer of the two cuts, since both kinds of job use the
    // same array.
    chunk_done_ = std::make_unique<std::atomic<std::uint32_t>[]>(
        std::min(max_chunks, static_cast<std::size_t>(extra + 1) *
                                 std::max(chunks_per_thread, started_chunks_per_thread)));
    workers_.reserve(static_cast<std::size_t>(extra));
    for (int k = 1; k <= extra; ++k) workers_.emplace_back([this, k] { worker_loop(k); });
}

BrainWorkers::~BrainWorkers() {
    // Set before the job number moves: the workers watch only that number, and one that sees it
    // change must also see the stop.
    stop_.store(true, std::memory_order_release);
    job_.fetch_add(1, std::memory_order_acq_rel);
    job_.notify_all();
    for (std::thread& t : workers_) t.join();
}

// Returns once the job number differs from `seen`, or false when stopping. Without `spin` it
// sleeps at once, which suits a long gap between jobs.
bool BrainWorkers::wait_for_job(std::uint32_t seen, bool spin) {
    auto moved = [&] { return job_.load(std::memory_order_acquire) != seen; };
    if (!spin || !spin_until(moved)) {
        while (!moved()) job_.wait(seen, std::memory_order_acquire);
    }
    return !stop_.load(std::memory_order_acquire);
}

void BrainWorkers::worker_loop(int thread) {
    std::uint32_t seen = 0;
    bool spin = true;
    for (;;) {
        if (!wait_for_job(seen, spin)) return;
        // Read again because the number may have moved on by more than one; a worker that slept
        // through a job simply joins the current one.
        seen = job_.load(std::memory_order_acquire);
        spin = next_soon_.load(std::memory_order_relaxed);
        work_on(seen, thread);
    }
}

// Empties the thread's own claim first, then helps the others in ring order: thread 2 of 4 looks
// at 2, 3, 0, 1. Returns -1 when nothing is left to take, though chunks may still be running.
int BrainWorkers::take_chunk(std::uint32_t job, int thread) {
    const int n = threads();
    for (int k = 0; k < n; ++k) {
        Claim& claim = claims_[static_cast<std::size_t>((thread + k) % n)];
        std::uint64_t word = claim.word.load(std::memory_order_acquire);
        for (;;) {
            // A later job's number: this one is over (every chunk was taken before it came).
            if (static_cast<std::uint32_t>(word >> 32) != job) return -1;
            const std::uint32_t next = word & 0xffff;
            const std::uint32_t end = (word >> 16) & 0xffff;
            if (next >= end) break;
            // Adding 1 advances only the low 16 bits; it cannot carry into the end field because
            // next is below end here. A failed exchange reloads the word, so job and range are
            // tested afresh.
            if (claim.word.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
                return static_cast<int>(next);
        }
    }
    return -1;
}

void BrainWorkers::work_on(std::uint32_t job, int thread) {
    for (int chunk = take_chunk(job, thread); chunk >= 0; chunk = take_chunk(job, thread)) {
        // Read while this chunk is outstanding: the job cannot end, nor the next one begin.
        const std::uint32_t chunks = static_cast<std::uint32_t>(chunk_bounds_.size() - 1);
        run_chunk(thread, static_cast<std::size_t>(chunk));
        chunk_done(job, static_cast<std::size_t>(chunk), chunks);
    }
}

// `chunks` is passed in because once the last chunk is counted the caller may go on and cut new
// bounds.
void BrainWorkers::chunk_done(std::uint32_t job, std::size_t chunk, std::uint32_t chunks) {
    std::atomic<std::uint32_t>& flag = chunk_done_[chunk];
    // The flag holds the job number, so flags need no clearing between jobs. Sequential
    // consistency matters: either this thread sees main_waiting_ set, or the waiter sees the new
    // value before it sleeps. Weaker orders could lose the wake-up.
    flag.store(job, std::memory_order_seq_cst);
    const bool last = done_.fetch_add(1, std::memory_order_seq_cst) + 1 == chunks;
    if (main_waiting_.load(std::memory_order_seq_cst)) {
        flag.notify_one();
        if (last) done_.notify_one();
    }
}

// Takes `chunk` only if it is the next one in claim 0, where an in-order job keeps all its chunks.
bool BrainWorkers::take_first(std::uint32_t job, std::size_t chunk) {
    Claim& claim = claims_[0];
    std::uint64_t word = claim.word.load(std::memory_order_acquire);
    while (static_cast<std::uint32_t>(word >> 32) == job && (word & 0xffff) == chunk &&
           (word & 0xffff) < ((word >> 16) & 0xffff)) {
        if (claim.word.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return true;
    }
    return false;
}

int BrainWorkers::take_last(std::uint32_t job) {
    Claim& claim = claims_[0];
    std::uint64_t word = claim.word.load(std::memory_order_acquire);
    for (;;) {
        const std::uint32_t next = word & 0xffff;
        const std::uint32_t end = (word >> 16) & 0xffff;
        if (static_cast<std::uint32_t>(word >> 32) != job || next >= end) return -1;
        // Shortens the range from the back: next 3, end 8 becomes end 7 and yields chunk 7, while
        // the workers go on taking from the front.
        if (claim.word.compare_exchange_weak(word, claim_word(job, next, end - 1),
                                             std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(end - 1);
    }
}

void BrainWorkers::run_chunk(int thread, std::size_t chunk) {
    const std::size_t first = chunk_bounds_[chunk];
    const std::size_t last = chunk_bounds_[chunk + 1];
    if (task_ != nullptr) {
        for (std::size_t i = first; i < last; ++i) (*task_)(thread, i);
        return;
    }
    const std::vector<Beast*>& beasts = *beasts_;
    for (std::size_t i = first; i < last; ++i) {
        Beast* b = beasts[i];
        if (pass_ == Pass::fire) {
            b->fire();
        } else if (pass_ == Pass::fire_living) {
            b->fire_living();
        } else {
            b->cycle();
            b->learn();
        }
    }
}

void BrainWorkers::cut_chunks(const std::vector<std::int64_t>& work, std::size_t items,
                              int per_thread) {
    // Contiguous chunks of about equal work, in list order.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < items; ++i) total += work[i];
    const std::size_t chunks =
        std::min({items, static_cast<std::size_t>(threads() * per_thread), max_chunks});
    chunk_bounds_.assign(chunks + 1, 0);
    std::size_t i = 0;
    std::int64_t sum = 0;
    for (std::size_t c = 1; c < chunks; ++c) {
        // An item joins the chunk if its midpoint lies below the goal. Work {10, 1, 1} in 3 chunks
        // has goals 4 and 8, giving bounds 0, 0, 1, 3: the first chunk is empty, yet it is still
        // run and counted.
        const std::int64_t goal =
            total * static_cast<std::int64_t>(c) / static_cast<std::int64_t>(chunks);
        while (i < items && sum + work[i] / 2 < goal) sum += work[i++];
        chunk_bounds_[c] = i;
    }
    chunk_bounds_[chunks] = items;
}

void BrainWorkers::post(std::size_t chunks, bool next_soon, bool in_order) {
    const std::uint32_t job = job_.load(std::memory_order_relaxed) + 1;
    const std::size_t n = static_cast<std::size_t>(threads());
    for (std::size_t k = 0; k < n; ++k) {
        // Shares the chunks evenly without gaps: 10 among 4 threads gives 0-2, 2-5, 5-7 and 7-10,
        // ends excluded.
        auto lo = static_cast<std::uint32_t>(chunks * k / n);
        auto hi = static_cast<std::uint32_t>(chunks * (k + 1) / n);
        // In order, claim 0 gets everything and the rest are empty, so all threads draw from one
        // front and early items are begun first.
        if (in_order) {
            lo = 0;
            hi = k == 0 ? static_cast<std::uint32_t>(chunks) : 0;
        }
        claims_[k].word.store(claim_word(job, lo, hi), std::memory_order_relaxed);
    }
    done_.store(0, std::memory_order_relaxed);
    next_soon_.store(next_soon, std::memory_order_relaxed);
    // Publishes the job: the release makes the claims, bounds, pass and pointers written before it
    // visible to a worker that reads the new number. Anything the job needs must be set above this
    // line.
    job_.store(job, std::memory_order_release);
    job_.notify_all();
}

void BrainWorkers::wake() {
    // A single bound means zero chunks, so the workers wake, find nothing and spin for the job
    // expected soon.
    chunk_bounds_.assign(1, 0);
    post(0, true);
}

void BrainWorkers::run(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work,
                       Pass pass, bool next_soon) {
    cut_chunks(work, beasts.size(), chunks_per_thread);
    beasts_ = &beasts;
    task_ = nullptr;
    pass_ = pass;
    run_job(next_soon, nullptr);
}

void BrainWorkers::run_tasks(const std::vector<std::int64_t>& work,
                             const std::function<void(int, std::size_t)>& task, bool next_soon,
                             const std::function<void()>* side) {
    cut_chunks(work, work.size(), chunks_per_thread);
    task_ = &task;
    run_job(next_soon, side);
    // The pointer refers to the caller's function, and a null task_ is what makes run_chunk work
    // on beasts.
    task_ = nullptr;
}

void BrainWorkers::run_job(bool next_soon, const std::function<void()>* side) {
    const auto chunks = static_cast<std::uint32_t>(chunk_bounds_.size() - 1);
    post(chunks, next_soon);
    const std::uint32_t job = job_.load(std::memory_order_relaxed);
    const auto started = clock::now();
    // Runs on the calling thread while the workers are already busy; its time counts as own work.
    if (side != nullptr) (*side)();
    work_on(job, 0);
    const auto own_done = clock::now();
    wait_all(chunks);
    times_.own += seconds(started, own_done);
    times_.waited += seconds(own_done, clock::now());
    ++times_.jobs;
}

void BrainWorkers::wait_all(std::uint32_t chunks) {
    // Every chunk is taken: what is left is as long as the longest chunk still running.
    auto all_done = [&] { return done_.load(std::memory_order_acquire) == chunks; };
    if (spin_until(all_done)) return;
    main_waiting_.store(true, std::memory_order_seq_cst);
    // Only the last chunk notifies done_, and a count that changed before the wait makes it return
    // at once.
    for (std::uint32_t seen = done_.load(std::memory_order_seq_cst); seen != chunks;
         seen = done_.load(std::memory_order_seq_cst))
        done_.wait(seen, std::memory_order_seq_cst);
    main_waiting_.store(false, std::memory_order_relaxed);
}

// Returns while the job is running, so `beasts` must stay alive and unchanged in layout until
// finish() returns.
void BrainWorkers::start(const std::vector<Beast*>& beasts, const std::vector<std::int64_t>& work,
                         Pass pass) {
    cut_chunks(work, beasts.size(), started_chunks_per_thread);
    beasts_ = &beasts;
    task_ = nullptr;
    pass_ = pass;
    item_chunk_ = 0;
    post(chunk_bounds_.size() - 1, true, true);
}

// Returns when item i has been processed. Call with rising i: item_chunk_ only moves forward, so a
// smaller i would wait for a later chunk than its own.
void BrainWorkers::wait_item(std::size_t i) {
    const std::size_t chunks = chunk_bounds_.size() - 1;
    while (item_chunk_ < chunks && chunk_bounds_[item_chunk_ + 1] <= i) ++item_chunk_;
    if (item_chunk_ >= chunks) return;
    const std::uint32_t job = job_.load(std::memory_order_relaxed);
    std::atomic<std::uint32_t>& flag = chunk_done_[item_chunk_];
    auto done = [&] { return flag.load(std::memory_order_acquire) == job; };
    if (done()) return;
    // Not begun yet (the workers are few or late): this thread runs it itself. Begun: it runs
    // the last chunk no one has taken meanwhile, as it would have in a pass of its own.
    const auto working = clock::now();
    bool worked = false;
    for (;;) {
        if (take_first(job, item_chunk_)) {
            run_chunk(0, item_chunk_);
            chunk_done(job, item_chunk_, static_cast<std::uint32_t>(chunks));
            times_.own += seconds(working, clock::now());
            return;
        }
        if (done()) break;
        const int last = take_last(job);
        // Nothing is left to take, so the wanted chunk is in another thread's hands and waiting is
        // all that remains.
        if (last < 0) break;
        run_chunk(0, static_cast<std::size_t>(last));
        chunk_done(job, static_cast<std::size_t>(last), static_cast<std::uint32_t>(chunks));
        worked = true;
    }
    if (worked) times_.own += seconds(working, clock::now());
    if (done()) return;
    const auto waiting = clock::now();
    if (!spin_until(done)) {
        main_waiting_.store(true, std::memory_order_seq_cst);
        for (std::uint32_t seen = flag.load(std::memory_order_seq_cst); seen != job;
             seen = flag.load(std::memory_order_seq_cst))
            flag.wait(seen, std::memory_order_seq_cst);
        // Relaxed is enough, as a worker that still reads true merely sends a needless
        // notification.
        main_waiting_.store(false, std::memory_order_relaxed);
    }
    times_.waited += seconds(waiting, clock::now());
}

// Ends a job begun with start(); only after this may the next one be posted.
void BrainWorkers::finish() {
    const auto waiting = clock::now();
    wait_all(static_cast<std::uint32_t>(chunk_bounds_.size() - 1));
    times_.waited += seconds(waiting, clock::now());
    ++times_.jobs;
}
