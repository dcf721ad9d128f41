// Long jobs: the work runs off the calling thread, its completion only inside
// DeliverFinished on the caller's thread, a cancelled job's completion never,
// and a queue with a stuck job is destroyed without waiting for it.
#include "platform/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Delivers until `done` holds or two seconds pass.
template <class Pred>
bool DeliverUntil(JobQueue* queue, Pred done)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        queue->DeliverFinished();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A gate the test opens to let a job's work return.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
};

}  // namespace

TEST(BackgroundJobs, WorkRunsElsewhereAndTheCompletionOnlyWhenDelivered)
{
    JobQueue queue;
    const std::thread::id caller = std::this_thread::get_id();
    auto gate = std::make_shared<Gate>();
    std::thread::id workThread;
    std::thread::id completionThread;
    int result = 0;
    queue.Post([&, gate](const std::atomic<bool>&) -> JobQueue::Completion {
        workThread = std::this_thread::get_id();
        gate->Wait();
        return [&] {
            completionThread = std::this_thread::get_id();
            result = 42;
        };
    });
    EXPECT_TRUE(queue.Busy());
    EXPECT_EQ(queue.DeliverFinished(), 0);  // the work is still held at the gate
    gate->Open();
    ASSERT_TRUE(DeliverUntil(&queue, [&] { return result == 42; }));
    EXPECT_NE(workThread, caller);
    EXPECT_EQ(completionThread, caller);
    EXPECT_FALSE(queue.Busy());
    EXPECT_EQ(queue.DeliverFinished(), 0);  // each completion runs once
}

TEST(BackgroundJobs, CancelledJobsNeverComplete)
{
    // cancelled while the work runs, and cancelled after it finished but before delivery
    for (const bool finishFirst : {false, true}) {
        SCOPED_TRACE(finishFirst ? "cancelled after the work finished" : "cancelled while it runs");
        JobQueue queue;
        auto gate = std::make_shared<Gate>();
        auto sawCancel = std::make_shared<std::atomic<bool>>(false);
        auto returned = std::make_shared<std::atomic<bool>>(false);
        bool completed = false;
        const uint64_t id = queue.Post([&, gate, sawCancel, returned](const std::atomic<bool>& cancelled) {
            gate->Wait();
            sawCancel->store(cancelled.load());
            returned->store(true);
            return JobQueue::Completion([&] { completed = true; });
        });
        if (finishFirst) {
            gate->Open();
            while (!returned->load()) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(5ms);
        }
        queue.Cancel(id);
        EXPECT_FALSE(queue.Busy());
        gate->Open();
        while (!returned->load()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(queue.DeliverFinished(), 0);
        EXPECT_FALSE(completed);
        if (!finishFirst) {
            EXPECT_TRUE(sawCancel->load());  // the work could return early
        }
    }
}

TEST(BackgroundJobs, CompletionsArriveInFinishingOrderAndMayPostMore)
{
    JobQueue queue;
    std::vector<int> order;
    auto second = std::make_shared<Gate>();
    auto first = std::make_shared<Gate>();
    queue.Post([&, second](const std::atomic<bool>&) {
        second->Wait();
        return JobQueue::Completion([&] { order.push_back(2); });
    });
    queue.Post([&, first](const std::atomic<bool>&) {
        first->Wait();
        return JobQueue::Completion([&] {
            order.push_back(1);
            // a completion that starts a follow-up job, as a fetch that then installs does
            queue.Post([&](const std::atomic<bool>&) { return JobQueue::Completion([&] { order.push_back(3); }); });
        });
    });
    first->Open();
    ASSERT_TRUE(DeliverUntil(&queue, [&] { return order.size() >= 1; }));
    second->Open();
    ASSERT_TRUE(DeliverUntil(&queue, [&] { return order.size() == 3; }));
    EXPECT_EQ(order[0], 1);
    EXPECT_FALSE(queue.Busy());
}

TEST(BackgroundJobs, DestroyingTheQueueNeverWaitsForAStuckJob)
{
    auto gate = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto start = std::chrono::steady_clock::now();
    {
        JobQueue queue;
        queue.Post([gate, ran](const std::atomic<bool>&) {
            gate->Wait();  // a library call that does not return
            return JobQueue::Completion([ran] { ran->store(true); });
        });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    gate->Open();  // the job ends later; its result is dropped with nobody to deliver it
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran->load());
}

// A process leaving main waits, within its bound, for a worker still inside
// a call: not a moment past the bound while it is stuck, and it goes on as
// soon as the worker ends.
TEST(BackgroundJobs, LeavingWaitsForWorkersWithinItsBound)
{
    auto gate = std::make_shared<Gate>();
    {
        JobQueue queue;
        queue.Post([gate](const std::atomic<bool>&) {
            gate->Wait();
            return JobQueue::Completion();
        });
    }
    EXPECT_FALSE(JobQueue::AwaitWorkers(0.05)) << "the stuck worker was not counted";
    gate->Open();
    EXPECT_TRUE(JobQueue::AwaitWorkers(30.0)) << "the worker that ended was not noticed";
    EXPECT_EQ(JobQueue::WorkerThreads(), 0);
}

// Many jobs at once (a folder of car types, each a thumbnail) run on a few
// workers: no more than four run together, and every one of them completes.
TEST(BackgroundJobs, ManyJobsShareAFewWorkersAndAllComplete)
{
    JobQueue queue;
    constexpr int kJobs = 40;
    auto gate = std::make_shared<Gate>();
    auto running = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    int completed = 0;
    for (int i = 0; i < kJobs; ++i) {
        queue.Post([&, gate, running, most](const std::atomic<bool>&) {
            const int now = ++*running;
            for (int seen = most->load(); now > seen && !most->compare_exchange_weak(seen, now);) {
            }
            gate->Wait();
            --*running;
            return JobQueue::Completion([&] { ++completed; });
        });
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(most->load(), 4) << "threads started for waiting jobs";
    EXPECT_GE(most->load(), 1);
    gate->Open();
    ASSERT_TRUE(DeliverUntil(&queue, [&] { return completed == kJobs; })) << completed << " of " << kJobs;
    EXPECT_FALSE(queue.Busy());
}

// A job cancelled while it waits for a worker never runs.
TEST(BackgroundJobs, AJobCancelledWhileWaitingNeverRuns)
{
    JobQueue queue;
    auto gate = std::make_shared<Gate>();
    std::vector<uint64_t> blockers;
    for (int i = 0; i < 4; ++i)
        blockers.push_back(queue.Post([gate](const std::atomic<bool>&) {
            gate->Wait();
            return JobQueue::Completion();
        }));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const uint64_t late = queue.Post([ran](const std::atomic<bool>&) {
        ran->store(true);
        return JobQueue::Completion();
    });
    queue.Cancel(late);
    gate->Open();
    ASSERT_TRUE(DeliverUntil(&queue, [&] { return !queue.Busy(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran->load());
}
