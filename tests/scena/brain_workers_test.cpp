// The worker pool runs every item of a job exactly once, whichever thread takes it, with the
// side task beside them; a started pass has an item done when wait_item returns.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "bench_scene.h"
#include "scena/brain_workers.h"

namespace {

TEST(BrainWorkers, RunsEveryItemOnceWithTheSideTaskBeside) {
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        BrainWorkers workers(threads);
        // Uneven weights and sizes from none to many items a thread, with and without spins
        // and wake-ups between the jobs.
        for (std::size_t items : {0, 1, 5, 37, 300}) {
            std::vector<std::int64_t> work(items);
            for (std::size_t i = 0; i < items; ++i)
                work[i] = 1 + static_cast<std::int64_t>(i % 7) * 40;
            std::vector<std::atomic<int>> runs(items);
            std::vector<std::atomic<int>> by_thread(static_cast<std::size_t>(threads));
            int sides = 0;
            const std::function<void(int, std::size_t)> task = [&](int thread, std::size_t i) {
                runs[i].fetch_add(1);
                by_thread[static_cast<std::size_t>(thread)].fetch_add(1);
            };
            const std::function<void()> side = [&] { ++sides; };
            for (int job = 0; job < 20; ++job) {
                if (job % 5 == 4) workers.wake();
                workers.run_tasks(work, task, job % 2 == 0, job % 3 == 0 ? &side : nullptr);
            }
            for (std::size_t i = 0; i < items; ++i) ASSERT_EQ(runs[i].load(), 20) << "item " << i;
            int total = 0;
            for (const auto& n : by_thread) total += n.load();
            EXPECT_EQ(total, static_cast<int>(items) * 20);
            EXPECT_EQ(sides, 7);
        }
        EXPECT_EQ(workers.times().jobs, 5 * 20);
    }
}

TEST(BrainWorkers, StartedPassHasEachBeastFiredWhenWaitedFor) {
    // Each beast's fire pass, started on the workers, against the same pass run here.
    bench_scene::Layout layout;
    layout.neurons = 40;
    layout.links = 8;
    std::vector<std::unique_ptr<Beast>> mine, theirs;
    std::vector<Beast*> list;
    std::vector<std::int64_t> work;
    for (unsigned seed = 1; seed <= 50; ++seed) {
        mine.push_back(bench_scene::make_beast(layout, seed));
        theirs.push_back(bench_scene::make_beast(layout, seed));
        for (auto* b : {mine.back().get(), theirs.back().get()}) {
            for (std::int32_t i = 0; i < b->ncount; ++i) b->brain[i].fired = i % 3 == 0;
            b->links();
        }
        list.push_back(theirs.back().get());
        work.push_back(theirs.back()->ncount);
    }
    BrainWorkers workers(4);
    workers.start(list, work, BrainWorkers::Pass::fire_living);
    int delivered = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        mine[k]->fire();
        workers.wait_item(k);
        for (std::int32_t i = 0; i < mine[k]->ncount; ++i) {
            ASSERT_EQ(list[k]->brain[i].stimin, mine[k]->brain[i].stimin)
                << "beast " << k << " neuron " << i;
            delivered += mine[k]->brain[i].stimin != 0.0f;
        }
    }
    workers.finish();
    EXPECT_GT(delivered, 100);  // the pass delivered links
    EXPECT_EQ(workers.times().jobs, 1);
}

}  // namespace
