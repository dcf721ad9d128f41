// Worker threads for long jobs, at most a few per queue: a job beyond them
// waits until a worker is free. Each worker is a detached thread that holds
// the queue's shared state alive, so a queue can be destroyed while a job is
// stuck in a library call: the job's result is then dropped when it finally
// returns, and jobs that never started are dropped with the queue.
#include "platform/BackgroundJobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {
std::atomic<int> workerThreads{0};  // of every queue, this one's gone or not
// told whenever a worker ends, for AwaitWorkers
std::mutex workerEndMutex;
std::condition_variable workerEnded;

void WorkerEnds()
{
    {
        std::lock_guard<std::mutex> lock(workerEndMutex);
        workerThreads.fetch_sub(1);
    }
    workerEnded.notify_all();
}

// Enough for a fetch beside a few thumbnails, few enough that a folder of a
// thousand car types does not start a thousand threads.
int DefaultWorkers()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 4);
}
}  // namespace

struct JobQueue::Shared {
    struct Job {
        uint64_t id = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    struct Finished {
        uint64_t id = 0;
        Completion completion;
    };
    struct Waiting {
        uint64_t id = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
        Work work;
    };

    mutable std::mutex mutex;
    uint64_t nextId = 1;
    std::vector<Job> running;       // posted, not yet delivered or cancelled
    std::vector<Finished> finished;  // waiting for DeliverFinished
    std::deque<Waiting> waiting;     // posted while every worker was busy, in order
    int workers = 0;                 // threads running or about to
    int maxWorkers = 0;
    bool closed = false;             // the queue is gone: results are dropped

    std::shared_ptr<std::atomic<bool>> FlagOf(uint64_t id) const
    {
        for (const Job& job : running)
            if (job.id == id) return job.cancelled;
        return nullptr;
    }

    void Forget(uint64_t id)
    {
        for (size_t i = 0; i < running.size(); ++i) {
            if (running[i].id != id) continue;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
};

namespace {
// A worker: runs its job, hands the completion over, then takes the next job
// that waits, until none does.
void RunWorker(std::shared_ptr<JobQueue::Shared> shared, JobQueue::Shared::Waiting job)
{
    for (;;) {
        JobQueue::Completion completion = job.work(*job.cancelled);
        job.work = nullptr;  // what the work captured goes with it, off the frame thread
        std::unique_lock<std::mutex> lock(shared->mutex);
        // a cancelled job's completion is dropped here, on the worker, so that
        // whatever it captured is released without touching the frame thread
        if (!shared->closed && !job.cancelled->load() && shared->FlagOf(job.id) != nullptr)
            shared->finished.push_back({job.id, std::move(completion)});
        while (!shared->waiting.empty() && shared->waiting.front().cancelled->load()) shared->waiting.pop_front();
        if (shared->closed || shared->waiting.empty()) {
            --shared->workers;
            lock.unlock();
            completion = nullptr;  // a dropped completion is released after the lock
            WorkerEnds();
            return;
        }
        job = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        lock.unlock();
        completion = nullptr;
    }
}
}  // namespace

JobQueue::JobQueue() : shared_(std::make_shared<Shared>()) { shared_->maxWorkers = DefaultWorkers(); }

JobQueue::~JobQueue()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
    for (const Shared::Job& job : shared_->running) job.cancelled->store(true);
    shared_->running.clear();
    shared_->finished.clear();
    shared_->waiting.clear();
}

uint64_t JobQueue::Post(Work work)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const uint64_t id = shared_->nextId++;
    shared_->running.push_back({id, cancelled});
    Shared::Waiting job{id, cancelled, std::move(work)};
    if (shared_->workers >= shared_->maxWorkers) {
        shared_->waiting.push_back(std::move(job));
        return id;
    }
    ++shared_->workers;
    workerThreads.fetch_add(1);
    std::thread(RunWorker, shared_, std::move(job)).detach();
    return id;
}

void JobQueue::Cancel(uint64_t id)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (std::shared_ptr<std::atomic<bool>> flag = shared_->FlagOf(id)) flag->store(true);
    shared_->Forget(id);
    for (size_t i = 0; i < shared_->finished.size(); ++i) {
        if (shared_->finished[i].id != id) continue;
        shared_->finished.erase(shared_->finished.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
}

int JobQueue::WorkerThreads() { return workerThreads.load(); }

bool JobQueue::AwaitWorkers(double seconds)
{
    std::unique_lock<std::mutex> lock(workerEndMutex);
    return workerEnded.wait_for(lock, std::chrono::duration<double>(seconds),
                                [] { return workerThreads.load() == 0; });
}

bool JobQueue::Idle() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->workers == 0;
}

bool JobQueue::Busy() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->running.empty();
}

int JobQueue::DeliverFinished()
{
    std::vector<Shared::Finished> ready;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->finished.empty()) return 0;
        ready.swap(shared_->finished);
        for (const Shared::Finished& f : ready) shared_->Forget(f.id);
    }
    // completions run unlocked: they may post or cancel jobs of their own
    int delivered = 0;
    for (Shared::Finished& f : ready) {
        if (f.completion) f.completion();
        ++delivered;
    }
    return delivered;
}
