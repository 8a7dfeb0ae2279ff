#pragma once
// Items made on the workers and used in order on the calling thread, which
// goes on using item k while the workers make the items after it: the
// texture uploads use it so that the driver copies one slab while the next
// is split out of the volume.
//
// Item k is made in `pieces` parts, make(k, piece, set), on any thread, into
// buffer set k % sets; use(k, set) runs on the calling thread, in item
// order, once every part of item k is made. A set is made again (for item
// k + sets) only after use(k) has returned. The caller makes parts of the
// item it waits for, so the pipeline finishes even when no worker is free;
// with one thread it makes and uses the items in turn. The workers wait for
// free sets and for new parts without sleeping: the wait lasts one use.
// Nothing is still running when pipeline returns.
#include "OrderedQueue.h"
#include "Parallel.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>

namespace Parallel {

namespace detail {
// A short wait in a spin loop: the processor's pause hint for a while,
// then the rest of the time slice to other threads.
inline void relax(int& spins)
{
    if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        spins = 0;
        std::this_thread::yield();
    }
}
} // namespace detail

template <class Make, class Use>
void pipeline(int items, int pieces, int sets, Make&& make, Use&& use)
{
    if (items <= 0)
        return;
    if (pieces < 1)
        pieces = 1;
    if (sets < 1)
        sets = 1;
    const std::int64_t total = std::int64_t(items) * pieces;
    std::atomic<std::int64_t> next{0};
    std::atomic<int> used{0};
    std::unique_ptr<std::atomic<int>[]> made(new std::atomic<int>[std::size_t(items)]);
    for (int k = 0; k < items; ++k)
        made[std::size_t(k)].store(0, std::memory_order_relaxed);

    auto run = [&](std::int64_t part) {
        const int item = int(part / pieces);
        make(item, int(part % pieces), item % sets);
        made[std::size_t(item)].fetch_add(1, std::memory_order_release);
    };
    // An item's set is free once the item `sets` before it has been used.
    auto setFree = [&](std::int64_t part) {
        return int(part / pieces) - sets < used.load(std::memory_order_acquire);
    };

    OrderedQueue helpers;
    // Should use() throw, the helpers take no new parts and stop waiting.
    struct Release
    {
        std::atomic<std::int64_t>& next;
        std::atomic<int>& used;
        OrderedQueue& helpers;
        std::int64_t total;
        ~Release()
        {
            next.store(total);
            used.store(INT_MAX, std::memory_order_release);
            helpers.finish();
        }
    } release{next, used, helpers, total};

    const int threads = threadCount();
    for (int t = 1; t < threads; ++t)
        helpers.submit(
            [&] {
                for (;;) {
                    const std::int64_t part = next.fetch_add(1);
                    if (part >= total)
                        return;
                    int spins = 0;
                    while (!setFree(part))
                        detail::relax(spins);
                    run(part);
                }
            },
            [] { return true; });

    for (int item = 0; item < items; ++item) {
        int spins = 0;
        while (made[std::size_t(item)].load(std::memory_order_acquire) < pieces) {
            std::int64_t part = next.load();
            // Only parts of the item awaited: a part of a later one could
            // hold up this item's use.
            if (part < total && part / pieces == item && next.compare_exchange_weak(part, part + 1))
                run(part);
            else
                detail::relax(spins);
        }
        use(item, item % sets);
        used.store(item + 1, std::memory_order_release);
    }
}

} // namespace Parallel
