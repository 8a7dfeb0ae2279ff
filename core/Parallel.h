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
// pieces, report, check the cancel flag, run the next batch. Nothing started
// here is still running when a call returns.
#include <cstdint>
#include <vector>

namespace Parallel {

// Threads a call may use: KESTRAVA_THREADS when set to a positive number,
// else the number of processors. Read once.
int threadCount();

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

namespace detail {
// Runs task(k) for k in [0, count) on the worker arena (or serially).
void runPieces(std::int64_t count, void (*task)(void*, std::int64_t), void* context);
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

} // namespace Parallel
