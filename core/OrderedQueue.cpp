#include "OrderedQueue.h"

#include "Parallel.h"

namespace Parallel {

OrderedQueue::OrderedQueue(int maxPending)
    : limit(maxPending > 0 ? maxPending : 2 * threadCount()), serial(threadCount() == 1)
{
}

OrderedQueue::~OrderedQueue() { finish(); }

bool OrderedQueue::submit(std::function<void()> work, std::function<bool()> commit)
{
    if (serial) {
        if (stopped)
            return false;
        work();
        if (!commit())
            stopped = true;
        return !stopped;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->commit = std::move(commit);
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return pending < limit || stopped; });
        if (stopped)
            return false;
        jobs.push_back(job);
        ++pending;
    }
    detail::enqueue([this, job] { run(job); });
    return true;
}

void OrderedQueue::run(const std::shared_ptr<Job>& job)
{
    bool skip;
    {
        std::lock_guard<std::mutex> hold(lock);
        skip = stopped;
    }
    if (!skip)
        job->work();

    std::unique_lock<std::mutex> hold(lock);
    job->done = true;
    // One thread commits at a time; whoever finds the oldest job done takes
    // over, so no worker ever waits for another.
    if (committing)
        return;
    committing = true;
    while (!jobs.empty() && jobs.front()->done) {
        std::shared_ptr<Job> next = std::move(jobs.front());
        jobs.pop_front();
        if (!stopped) {
            hold.unlock();
            const bool ok = next->commit();
            next.reset(); // the frame and its encoding go before the lock is taken
            hold.lock();
            if (!ok)
                stopped = true;
        }
        --pending;
        changed.notify_all();
    }
    committing = false;
    // The last notify may have come before committing was cleared.
    changed.notify_all();
}

bool OrderedQueue::finish()
{
    if (serial)
        return !stopped;
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return pending == 0 && !committing; });
    return !stopped;
}

bool OrderedQueue::failed()
{
    if (serial)
        return stopped;
    std::lock_guard<std::mutex> hold(lock);
    return stopped;
}

} // namespace Parallel
