#pragma once
// The one parallel layer of the program: whole-volume kernels (loads,
// texture building, bricks, filters, labelling, iso-surfaces, crops, remaps)
// split their index range into pieces and run them here, on oneTBB.
//
// Results never depend on the thread count: the pieces are fixed by the range
// and the grain alone, each piece works on its own part of the output or its
// own partial result, and partial results are merged serially in piece order.
// KESTRAVA_THREADS=1 runs everything on the calling thread.
//
// Progress and cancel stay with the caller (the GUI thread): run a batch of
// pieces, report, check the cancel flag, run the next batch (steps(), or with
// a dialogue ParallelProgress.h). Nothing started here outlives a call.
//
// The workers never inherit the processor pinning of the thread that first
// starts them (the frame timer may pin the GUI thread): they run on every
// processor the process had when it started. Calls do not nest: a piece must
// not call into this layer again.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace Parallel {

// Threads a call may use: KESTRAVA_THREADS when set to a positive number,
// else the number of processors the process may run on. Read once; a
// test or benchmark may lower it with limitThreads.
int threadCount();

// Sets the thread count of later calls (1 = serial; n < 1 restores the
// default) and returns the previous one. For tests and benchmarks that
// compare serial and parallel runs in one process.
int limitThreads(int n);

// Ends the workers and waits until every one of them has gone; a later call
// starts them again. For the end of main(): a worker still ending while the
// process exits is what a leak checker stopping every thread trips over.
void joinWorkers();

// Runs body(begin, end) on consecutive pieces [b, min(b + grain, end)) of
// [begin, end), in parallel. Pieces must not write to shared state.
template <class Body>
void forRange(std::int64_t begin, std::int64_t end, std::int64_t grain, Body&& body);

// Same, for each index i in [begin, end).
template <class Body>
void forEach(std::int64_t begin, std::int64_t end, Body&& body)
{
    forRange(begin, end, 1, [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i)
            body(i);
    });
}

// A reduction merged in a fixed order: piece k gets its own T (copied from
// identity) and fills it with body(partial, b, e); then merge(result, partial)
// runs on the calling thread for k = 0, 1, 2, ... Because the pieces depend
// only on grain, floating-point sums come out the same for every thread count.
template <class T, class Body, class Merge>
T reduce(std::int64_t begin, std::int64_t end, std::int64_t grain, const T& identity, Body&& body,
         Merge&& merge);

// The slot of the calling thread while it runs a piece: 0 .. threadCount() - 1,
// unique among the threads running pieces of the same call. Per-worker
// scratch buffers and counts are indexed by it (see PerWorker).
int workerIndex();

// One T per worker slot: scratch that a piece may use without sharing it,
// and counts that are merged once after the call. Only order-free merges
// (integer counts, flags) belong here; sums that depend on order go
// through reduce.
template <class T>
class PerWorker
{
public:
    PerWorker() : items(static_cast<std::size_t>(threadCount())) {}
    explicit PerWorker(const T& init) : items(static_cast<std::size_t>(threadCount()), init) {}
    T& local() { return items[static_cast<std::size_t>(workerIndex())]; }
    typename std::vector<T>::iterator begin() { return items.begin(); }
    typename std::vector<T>::iterator end() { return items.end(); }

private:
    std::vector<T> items;
};

// A loop of count steps driven from the calling thread, for operations
// under a progress dialogue. Steps run in batches; before a batch,
// report(k) runs on the calling thread for each of its steps in order
// (set the progress value, check the cancel flag) and returning false stops
// the loop at step k: the steps before k still run, k and later do not, as
// in a serial loop cancelled at step k. Then work(k) runs for the batch's
// steps in parallel, and done(k) on the calling thread for each of them in
// order (console lines, merges). Returns the number of steps that ran.
// With one thread every batch is one step: report, work, done, as a plain loop.
template <class Report, class Work, class Done>
std::int64_t steps(std::int64_t count, Report&& report, Work&& work, Done&& done);

namespace detail {
// Runs task(k) for k in [0, count) on the worker arena (or serially).
void runPieces(std::int64_t count, void (*task)(void*, std::int64_t), void* context);
// Hands task to a worker of the arena and returns at once; the task runs
// later on another thread. Only OrderedQueue uses it: the one place where
// work goes on after a call returns, and which waits for it itself.
void enqueue(std::function<void()> task);
} // namespace detail

template <class Body>
void forRange(std::int64_t begin, std::int64_t end, std::int64_t grain, Body&& body)
{
    if (end <= begin)
        return;
    if (grain < 1)
        grain = 1;
    const std::int64_t pieces = (end - begin + grain - 1) / grain;
    struct Context {
        Body* body;
        std::int64_t begin, end, grain;
    } context{&body, begin, end, grain};
    detail::runPieces(pieces, [](void* p, std::int64_t k) {
        auto* c = static_cast<Context*>(p);
        const std::int64_t b = c->begin + k * c->grain;
        const std::int64_t e = b + c->grain < c->end ? b + c->grain : c->end;
        (*c->body)(b, e);
    }, &context);
}

template <class T, class Body, class Merge>
T reduce(std::int64_t begin, std::int64_t end, std::int64_t grain, const T& identity, Body&& body,
         Merge&& merge)
{
    T result = identity;
    if (end <= begin)
        return result;
    if (grain < 1)
        grain = 1;
    const std::int64_t pieces = (end - begin + grain - 1) / grain;
    std::vector<T> partials(static_cast<std::size_t>(pieces), identity);
    forRange(0, pieces, 1, [&](std::int64_t k0, std::int64_t k1) {
        for (std::int64_t k = k0; k < k1; ++k) {
            const std::int64_t b = begin + k * grain;
            const std::int64_t e = b + grain < end ? b + grain : end;
            body(partials[static_cast<std::size_t>(k)], b, e);
        }
    });
    for (auto& partial : partials)
        merge(result, partial);
    return result;
}

template <class Report, class Work, class Done>
std::int64_t steps(std::int64_t count, Report&& report, Work&& work, Done&& done)
{
    // Enough steps per batch to keep every thread busy while the slowest
    // step of the batch finishes; one step when serial.
    const int threads = threadCount();
    const std::int64_t batch = threads > 1 ? std::int64_t(threads) * 4 : 1;
    std::int64_t next = 0;
    while (next < count) {
        std::int64_t end = next + batch < count ? next + batch : count;
        bool stopped = false;
        for (std::int64_t k = next; k < end; ++k)
            if (!report(k)) {
                end = k;
                stopped = true;
                break;
            }
        // Each thread takes the next step in order when it is free: split
        // in halves, a batch started its middle steps last, and where those
        // are the costly ones (a specimen in the middle of the volume) the
        // batch waited on one of them at its end.
        std::atomic<std::int64_t> cursor{next};
        const std::int64_t takers = std::min<std::int64_t>(threads, end - next);
        forEach(0, takers, [&](std::int64_t) {
            for (std::int64_t k = cursor.fetch_add(1); k < end; k = cursor.fetch_add(1))
                work(k);
        });
        for (std::int64_t k = next; k < end; ++k)
            done(k);
        next = end;
        if (stopped)
            break;
    }
    return next;
}

} // namespace Parallel
