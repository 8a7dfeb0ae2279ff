#include "Parallel.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

// oneTBB is not built with ThreadSanitizer, which then cannot see that a
// piece starts after the call that hands it out and ends before the call
// returns: tell it. (The ThreadSanitizer build compiles this file without
// instrumentation and defines KV_TSAN_ANNOTATE.)
#ifdef KV_TSAN_ANNOTATE
#define KV_TSAN 1
#endif
#ifdef KV_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define KV_HAPPENS_BEFORE(addr) __tsan_release(addr)
#define KV_HAPPENS_AFTER(addr) __tsan_acquire(addr)
#else
#define KV_HAPPENS_BEFORE(addr) (void)(addr)
#define KV_HAPPENS_AFTER(addr) (void)(addr)
#endif

namespace Parallel {
namespace {

// The processors the process may use, taken before main() runs and so
// before anything pins the GUI thread.
struct StartMask
{
    cpu_set_t set;
    int count = 1;
    StartMask()
    {
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            count = CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
        else
            CPU_SET(0, &set);
    }
};
const StartMask startMask;

int defaultThreads()
{
    if (const char* env = std::getenv("KESTRAVA_THREADS")) {
        char* endp = nullptr;
        const long n = std::strtol(env, &endp, 10);
        if (endp != env && n > 0)
            return n > 1024 ? 1024 : static_cast<int>(n);
    }
    return startMask.count;
}

std::atomic<int> limit{0};

// Threads that join an arena leave any pinning inherited from the thread
// that started them behind, once per thread.
class Unpin : public oneapi::tbb::task_scheduler_observer
{
public:
    explicit Unpin(oneapi::tbb::task_arena& arena) : task_scheduler_observer(arena) { observe(true); }
    ~Unpin() override { observe(false); }
    void on_scheduler_entry(bool worker) override
    {
        thread_local bool done = false;
        if (worker && !done) {
            sched_setaffinity(0, sizeof startMask.set, &startMask.set);
            done = true;
        }
    }
};

// Arenas are created on first use per thread count and live until
// joinWorkers(); they are never destroyed at exit, because a worker may still
// be entering an arena while static destructors run, and an observer taken
// away under it is then never freed.
std::mutex arenaLock;
oneapi::tbb::global_control* control = nullptr;
int allowed = 0;
oneapi::tbb::task_arena* arenas[1025] = {};
Unpin* observers[1025] = {};
bool started = false;

} // namespace

static oneapi::tbb::task_arena& arenaFor(int threads)
{
    std::lock_guard<std::mutex> hold(arenaLock);
    auto& a = arenas[threads];
    if (!a) {
        started = true;
        // Without this the scheduler sizes itself from the affinity of the
        // thread that first uses it, which may be pinned to one processor.
        if (threads > allowed) {
            allowed = threads;
            delete control;
            control = new oneapi::tbb::global_control(
                oneapi::tbb::global_control::max_allowed_parallelism, std::size_t(allowed));
        }
        a = new oneapi::tbb::task_arena(threads);
        a->initialize();
        observers[threads] = new Unpin(*a);
    }
    return *a;
}

void joinWorkers()
{
    std::lock_guard<std::mutex> hold(arenaLock);
    for (int i = 0; i < 1025; ++i) {
        delete observers[i];
        observers[i] = nullptr;
        delete arenas[i];
        arenas[i] = nullptr;
    }
    if (started) {
        // Taken only now: a handle taken before the first arena would size
        // the scheduler from the affinity of a pinned caller. Finalizing
        // fails only while some other arena or handle holds the scheduler;
        // the workers then end as they would have without this call. The
        // limit goes after it: with the limit gone first, finalizing waited
        // for good on workers started from a pinned caller.
        oneapi::tbb::task_scheduler_handle scheduler{oneapi::tbb::attach{}};
        oneapi::tbb::finalize(scheduler, std::nothrow);
        started = false;
    }
    delete control;
    control = nullptr;
    allowed = 0;
}

int threadCount()
{
    static const int count = defaultThreads();
    const int l = limit.load(std::memory_order_relaxed);
    return l > 0 ? l : count;
}

int limitThreads(int n)
{
    const int previous = threadCount();
    limit.store(n > 0 ? (n > 1024 ? 1024 : n) : 0, std::memory_order_relaxed);
    return previous;
}

int workerIndex()
{
    const int i = oneapi::tbb::this_task_arena::current_thread_index();
    return i >= 0 && i < threadCount() ? i : 0;
}

namespace detail {

namespace {
char slotHandover[1025];
} // namespace

void runPieces(std::int64_t count, void (*task)(void*, std::int64_t), void* context)
{
    if (count <= 0)
        return;
    const int threads = threadCount();
    if (count == 1 || threads == 1) {
        for (std::int64_t k = 0; k < count; ++k)
            task(context, k);
        return;
    }
    int handOut = 0, handBack = 0;
    KV_HAPPENS_BEFORE(&handOut);
    arenaFor(threads).execute([&] {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<std::int64_t>(0, count, 1),
            [&](const oneapi::tbb::blocked_range<std::int64_t>& r) {
                // A worker slot passes from thread to thread inside the
                // scheduler; so does whatever PerWorker keeps in it.
                char* slot = &slotHandover[workerIndex()];
                KV_HAPPENS_AFTER(&handOut);
                KV_HAPPENS_AFTER(slot);
                for (std::int64_t k = r.begin(); k < r.end(); ++k)
                    task(context, k);
                KV_HAPPENS_BEFORE(slot);
                KV_HAPPENS_BEFORE(&handBack);
            },
            oneapi::tbb::simple_partitioner());
    });
    KV_HAPPENS_AFTER(&handBack);
}

void enqueue(std::function<void()> task)
{
    auto* held = new std::function<void()>(std::move(task));
    KV_HAPPENS_BEFORE(held);
    arenaFor(threadCount()).enqueue([held] {
        KV_HAPPENS_AFTER(held);
        (*held)();
        delete held;
    });
}

} // namespace detail
} // namespace Parallel
