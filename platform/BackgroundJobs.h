// Long jobs (a fetch, a thumbnail, a picture decode) run on worker threads and
// hand their results back to the frame thread between frames. A job's work
// returns a completion; DeliverFinished runs the finished completions on the
// caller's thread, in the order the jobs finished. Nothing GL or window-related
// may happen inside the work itself: that belongs in the completion.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class JobQueue {
public:
    using Completion = std::function<void()>;
    using Work = std::function<Completion(const std::atomic<bool>& cancelled)>;

    JobQueue();
    ~JobQueue();  // cancels everything; never waits for a job that is stuck
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Starts the work on a worker thread, or queues it until one is free (a
    // queue runs at most a few at once); the id names it for Cancel.
    uint64_t Post(Work work);
    // The completion of a cancelled job never runs; its work should poll
    // `cancelled` and return early.
    void Cancel(uint64_t id);
    // A job posted and neither delivered nor cancelled yet.
    bool Busy() const;
    // No worker is running a job, not even a cancelled one still at work
    // (which Busy no longer counts): what it writes is written.
    bool Idle() const;
    // Worker threads still running in the process, those of queues already
    // gone among them (a job stuck in a fetch outlives its queue).
    static int WorkerThreads();
    // Waits up to `seconds` for every worker thread of the process to end;
    // true when none runs. A process calls it before it leaves main: a worker
    // still inside a library call (a fetch being cancelled) would otherwise
    // meet that library's teardown at exit.
    static bool AwaitWorkers(double seconds);
    // Runs the completions of the jobs that finished since the last call and
    // returns how many ran. Allocates nothing when nothing has finished.
    int DeliverFinished();

    struct Shared;  // the state a worker keeps alive after the queue is gone

private:
    std::shared_ptr<Shared> shared_;
};
