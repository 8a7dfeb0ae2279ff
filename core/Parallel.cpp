#include "Parallel.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdlib>
#include <thread>

namespace Parallel {

int threadCount()
{
    static const int count = [] {
        if (const char* env = std::getenv("KESTRAVA_THREADS")) {
            char* endp = nullptr;
            const long n = std::strtol(env, &endp, 10);
            if (endp != env && n > 0)
                return n > 1024 ? 1024 : static_cast<int>(n);
        }
        const unsigned hw = std::thread::hardware_concurrency();
        return hw > 0 ? static_cast<int>(hw) : 1;
    }();
    return count;
}

namespace detail {

void runPieces(std::int64_t count, void (*task)(void*, std::int64_t), void* context)
{
    if (count <= 0)
        return;
    if (count == 1 || threadCount() == 1) {
        for (std::int64_t k = 0; k < count; ++k)
            task(context, k);
        return;
    }
    // One arena for the whole run, sized once; its workers are TBB's own and
    // are not pinned to the GUI thread's processor.
    static oneapi::tbb::task_arena arena(threadCount());
    arena.execute([&] {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<std::int64_t>(0, count, 1),
            [&](const oneapi::tbb::blocked_range<std::int64_t>& r) {
                for (std::int64_t k = r.begin(); k < r.end(); ++k)
                    task(context, k);
            },
            oneapi::tbb::simple_partitioner());
    });
}

} // namespace detail
} // namespace Parallel
