#pragma once
// Work handed to the parallel layer's workers while the caller goes on, with
// a serial end: each job has a part that runs on any worker, in parallel with
// the other jobs and with the caller, and a commit that runs afterwards in
// the order the jobs were submitted, one at a time. The movie recorder uses
// it so that PNG frames are encoded and written while the GUI thread renders
// the next ones, and the files still appear in frame order.
//
// The queue is bounded: submit waits while maxPending jobs are not yet
// committed, so what the jobs hold (a frame and its encoding) stays limited.
// The first commit that returns false stops the queue: later jobs skip their
// work and their commit, as if a serial loop had stopped there. With one
// thread (KESTRAVA_THREADS=1) submit runs the job and its commit at once.
// Nothing is still running once finish() or the destructor has returned.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Parallel {

class OrderedQueue
{
public:
    // maxPending < 1 means twice the thread count.
    explicit OrderedQueue(int maxPending = 0);
    ~OrderedQueue();
    OrderedQueue(const OrderedQueue&) = delete;
    OrderedQueue& operator=(const OrderedQueue&) = delete;

    // Waits for room, then queues the job. Returns false (and drops the job)
    // once a commit has failed.
    bool submit(std::function<void()> work, std::function<bool()> commit);
    // Waits until every queued job has been committed or skipped; false when
    // a commit failed.
    bool finish();
    // A commit has failed (seen so far).
    bool failed();
    int capacity() const { return limit; }

private:
    struct Job
    {
        std::function<void()> work;
        std::function<bool()> commit;
        bool done = false;
    };
    void run(const std::shared_ptr<Job>& job);

    int limit;
    bool serial;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs; // submitted, not yet committed, in order
    int pending = 0;
    bool committing = false;
    bool stopped = false;
};

} // namespace Parallel
