#include "Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <numeric>
#include <vector>

TEST(Parallel, ForRangeVisitsEveryIndexOnceInPiecesOfTheGrain)
{
    struct Case { std::int64_t begin, end, grain; };
    for (const Case c : {Case{0, 0, 4}, Case{0, 1, 4}, Case{3, 17, 4}, Case{0, 1000, 1}, Case{-5, 5, 0}}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.end - c.begin > 0 ? c.end - c.begin : 0));
        std::atomic<bool> badPiece{false};
        Parallel::forRange(c.begin, c.end, c.grain, [&](std::int64_t b, std::int64_t e) {
            const std::int64_t g = c.grain < 1 ? 1 : c.grain;
            if ((b - c.begin) % g != 0 || e - b > g || e > c.end)
                badPiece = true;
            for (std::int64_t i = b; i < e; ++i)
                ++seen[static_cast<std::size_t>(i - c.begin)];
        });
        EXPECT_FALSE(badPiece);
        for (auto& s : seen)
            EXPECT_EQ(s.load(), 1);
    }
}

TEST(Parallel, ReduceMergesFloatSumsInPieceOrder)
{
    // Float addition is not associative: the result must still equal the
    // serial sum of piece partials in order, whatever the thread count.
    std::vector<float> v(100003);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 1.0f / static_cast<float>(i + 1) + (i % 7 == 0 ? 1e6f : 0.0f);
    const std::int64_t grain = 997;
    float expected = 0.0f;
    for (std::int64_t b = 0; b < static_cast<std::int64_t>(v.size()); b += grain) {
        float partial = 0.0f;
        for (std::int64_t i = b; i < std::min<std::int64_t>(b + grain, v.size()); ++i)
            partial += v[static_cast<std::size_t>(i)];
        expected += partial;
    }
    for (int run = 0; run < 3; ++run) {
        const float sum = Parallel::reduce(
            0, static_cast<std::int64_t>(v.size()), grain, 0.0f,
            [&](float& acc, std::int64_t b, std::int64_t e) {
                for (std::int64_t i = b; i < e; ++i)
                    acc += v[static_cast<std::size_t>(i)];
            },
            [](float& total, const float& part) { total += part; });
        EXPECT_EQ(sum, expected);
    }
}

TEST(Parallel, ThreadCountIsPositive)
{
    EXPECT_GE(Parallel::threadCount(), 1);
}

namespace {

// Runs the body with the thread count set, restoring it afterwards.
template <class F>
void withThreads(int n, F&& f)
{
    const int previous = Parallel::limitThreads(n);
    f();
    Parallel::limitThreads(previous);
}

} // namespace

TEST(Parallel, StepsStopAtTheCancelledStepWithTheStepsBeforeItDone)
{
    // Whatever the batch size, a stop at step k leaves exactly steps 0..k-1
    // done, reports every step up to k once and in order, and reports
    // completion in step order.
    for (int threads : {1, 3, 8}) {
        for (int stopAt : {-1, 0, 1, 5, 31, 32, 33, 99}) {
            withThreads(threads, [&] {
                const int count = 100;
                std::vector<std::atomic<int>> ran(count);
                std::vector<int> reported, finished;
                const std::int64_t done = Parallel::steps(
                    count,
                    [&](std::int64_t k) {
                        reported.push_back(int(k));
                        return k != stopAt;
                    },
                    [&](std::int64_t k) { ++ran[std::size_t(k)]; },
                    [&](std::int64_t k) { finished.push_back(int(k)); });
                const int expected = stopAt < 0 ? count : stopAt;
                EXPECT_EQ(done, expected) << threads << " threads, stop at " << stopAt;
                std::vector<int> order(std::size_t(stopAt < 0 ? count : stopAt + 1));
                std::iota(order.begin(), order.end(), 0);
                EXPECT_EQ(reported, order);
                order.resize(std::size_t(expected));
                EXPECT_EQ(finished, order);
                for (int k = 0; k < count; ++k)
                    EXPECT_EQ(ran[std::size_t(k)].load(), k < expected ? 1 : 0) << "step " << k;
            });
        }
    }
}

TEST(Parallel, StepsWithOneThreadInterleaveReportWorkAndDone)
{
    withThreads(1, [] {
        std::vector<std::string> trace;
        Parallel::steps(
            3, [&](std::int64_t k) { trace.push_back("r" + std::to_string(k)); return true; },
            [&](std::int64_t k) { trace.push_back("w" + std::to_string(k)); },
            [&](std::int64_t k) { trace.push_back("d" + std::to_string(k)); });
        EXPECT_EQ(trace, (std::vector<std::string>{"r0", "w0", "d0", "r1", "w1", "d1", "r2", "w2", "d2"}));
    });
}

TEST(Parallel, WorkerSlotsAreNeverSharedByConcurrentPieces)
{
    withThreads(4, [] {
        std::vector<std::atomic<int>> busy(4);
        std::atomic<bool> clash{false}, outOfRange{false};
        Parallel::forEach(0, 2000, [&](std::int64_t) {
            const int slot = Parallel::workerIndex();
            if (slot < 0 || slot >= 4) {
                outOfRange = true;
                return;
            }
            if (busy[std::size_t(slot)].fetch_add(1) != 0)
                clash = true;
            volatile int spin = 0;
            for (int i = 0; i < 2000; ++i)
                spin = spin + i;
            busy[std::size_t(slot)].fetch_sub(1);
        });
        EXPECT_FALSE(outOfRange);
        EXPECT_FALSE(clash);
    });
}

TEST(Parallel, WorkersAreNotPinnedToTheCallersProcessor)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor";
    // Pinned like the GUI thread when the frame timer pins it, before the
    // workers exist (each test runs in its own process under CTest).
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof first, &first), 0);
    withThreads(4, [&] {
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::atomic<bool> pinned{false};
        const std::thread::id caller = std::this_thread::get_id();
        Parallel::forEach(0, 400, [&](std::int64_t) {
            cpu_set_t mine;
            sched_getaffinity(0, sizeof mine, &mine);
            if (std::this_thread::get_id() != caller && !CPU_EQUAL(&mine, &all))
                pinned = true;
            {
                std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            }
            // On a busy machine the caller can finish every piece before a
            // worker wakes: hold each piece (for at most 5 s) until a second
            // thread has joined.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < until) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    if (threads.size() > 1)
                        break;
                }
                std::this_thread::yield();
            }
        });
        EXPECT_GT(threads.size(), 1u) << "the pieces ran on the pinned thread alone";
        EXPECT_FALSE(pinned) << "a worker inherited the caller's pinning";
    });
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
}

namespace {

bool threadExists(long tid)
{
    return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

} // namespace

// At the end of main(): no worker may still be ending while the process exits.
// (Threads are told apart by their ids: a sanitizer runtime starts threads of
// its own that never end.)
TEST(Parallel, JoinWorkersLeavesOnlyTheCallerAndLaterCallsStillRun)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor";
    const long caller = syscall(SYS_gettid);
    withThreads(4, [&] {
        for (int round = 0; round < 2; ++round) {
            std::vector<int> seen(400, 0);
            std::mutex lock;
            std::set<long> threads;
            Parallel::forEach(0, 400, [&](std::int64_t i) {
                seen[size_t(i)] += 1;
                // Held (for at most 5 s) until a worker has joined, so
                // that one surely ran.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                for (;;) {
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        threads.insert(syscall(SYS_gettid));
                        if (threads.size() > 1)
                            break;
                    }
                    if (std::chrono::steady_clock::now() >= until)
                        break;
                    std::this_thread::yield();
                }
            });
            EXPECT_EQ(std::accumulate(seen.begin(), seen.end(), 0), 400) << "round " << round;
            threads.erase(caller);
            EXPECT_FALSE(threads.empty()) << "no worker ran, round " << round;
            Parallel::joinWorkers();
            // A joined worker may take a moment more to leave the kernel's
            // list; one left running never does.
            auto alive = [&] {
                for (long t : threads)
                    if (threadExists(t))
                        return true;
                return false;
            };
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (alive() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_FALSE(alive()) << "a worker outlived joinWorkers, round " << round;
        }
    });
    Parallel::joinWorkers();
}
