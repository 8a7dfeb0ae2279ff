// The ordered queue: jobs whose work finishes out of order commit in the
// order they were submitted, the first failing commit stops the rest as a
// serial loop would, and no more than the bound are ever waiting. CTest runs
// it a second time on one thread.
#include "OrderedQueue.h"
#include "Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

TEST(OrderedQueue, CommitsInSubmissionOrderWhateverOrderTheWorkEnds)
{
    const int count = 24;
    std::vector<int> committed;
    std::atomic<int> worked{0};
    Parallel::OrderedQueue queue(6);
    for (int k = 0; k < count; ++k) {
        // Early jobs take longest, so later ones finish their work first.
        const int ms = (k % 6 == 0) ? 30 : 1;
        ASSERT_TRUE(queue.submit([&worked, ms] { pause(ms); ++worked; },
                                 [&committed, k] {
                                     committed.push_back(k);
                                     return true;
                                 }));
    }
    EXPECT_TRUE(queue.finish());
    EXPECT_EQ(worked.load(), count);
    ASSERT_EQ(int(committed.size()), count);
    for (int k = 0; k < count; ++k)
        EXPECT_EQ(committed[k], k);
}

TEST(OrderedQueue, TheFirstFailingCommitStopsEveryLaterOne)
{
    for (int failAt : {0, 3, 9}) {
        SCOPED_TRACE(failAt);
        std::vector<int> committed;
        Parallel::OrderedQueue queue(4);
        int accepted = 0;
        for (int k = 0; k < 20; ++k) {
            const bool taken = queue.submit([k] { pause(k % 3); },
                                            [&committed, k, failAt] {
                                                committed.push_back(k);
                                                return k != failAt;
                                            });
            if (!taken)
                break;
            ++accepted;
        }
        EXPECT_FALSE(queue.finish());
        EXPECT_TRUE(queue.failed());
        ASSERT_EQ(int(committed.size()), failAt + 1) << "commits after the failure ran";
        for (int k = 0; k <= failAt; ++k)
            EXPECT_EQ(committed[k], k);
        EXPECT_GE(accepted, failAt) << "write() takes every frame before the failed one";
        EXPECT_FALSE(queue.submit([] {}, [] { return true; })) << "a stopped queue takes no more jobs";
    }
}

TEST(OrderedQueue, NeverHoldsMoreThanItsBoundAndSerialCommitsAtOnce)
{
    const int bound = 3;
    std::mutex m;
    int submitted = 0, committed = 0, most = 0;
    Parallel::OrderedQueue queue(bound);
    for (int k = 0; k < 30; ++k) {
        queue.submit([] { pause(2); },
                     [&] {
                         std::lock_guard<std::mutex> hold(m);
                         ++committed;
                         return true;
                     });
        std::lock_guard<std::mutex> hold(m);
        ++submitted;
        most = std::max(most, submitted - committed);
        if (Parallel::threadCount() == 1) {
            EXPECT_EQ(committed, submitted) << "one thread: the job is done when submit returns";
        }
    }
    queue.finish();
    EXPECT_LE(most, bound);
    EXPECT_EQ(committed, 30);
}
