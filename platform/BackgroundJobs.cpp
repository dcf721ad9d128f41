// Worker threads for long jobs. Each job owns a detached thread that holds the
// queue's shared state alive, so a queue can be destroyed while a job is stuck
// in a library call: the job's result is then dropped when it finally returns.
#include "platform/BackgroundJobs.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct JobQueue::Shared {
    struct Job {
        uint64_t id = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    struct Finished {
        uint64_t id = 0;
        Completion completion;
    };

    mutable std::mutex mutex;
    uint64_t nextId = 1;
    std::vector<Job> running;       // posted, not yet delivered or cancelled
    std::vector<Finished> finished;  // waiting for DeliverFinished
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

JobQueue::JobQueue() : shared_(std::make_shared<Shared>()) {}

JobQueue::~JobQueue()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
    for (const Shared::Job& job : shared_->running) job.cancelled->store(true);
    shared_->running.clear();
    shared_->finished.clear();
}

uint64_t JobQueue::Post(Work work)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        id = shared_->nextId++;
        shared_->running.push_back({id, cancelled});
    }
    std::shared_ptr<Shared> shared = shared_;
    std::thread([shared, id, cancelled, work = std::move(work)]() {
        Completion completion = work(*cancelled);
        std::lock_guard<std::mutex> lock(shared->mutex);
        // a cancelled job's completion is dropped here, on the worker, so that
        // whatever it captured is released without touching the frame thread
        if (shared->closed || cancelled->load() || shared->FlagOf(id) == nullptr) return;
        shared->finished.push_back({id, std::move(completion)});
    }).detach();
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
