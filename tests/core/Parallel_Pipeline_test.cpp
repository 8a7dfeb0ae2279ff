// The pipeline: items are used in order on the calling thread once all their
// parts are made, a buffer set is not made again before the item in it has
// been used, and nothing goes on after the call, even when a use throws.
// CTest runs it a second time on one thread.
#include "Pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

void pauseMicroseconds(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

} // namespace

TEST(Pipeline, UsesEachItemInOrderWithAllItsPartsBeforeItsSetIsMadeAgain)
{
    struct Case
    {
        int items, pieces, sets;
    };
    for (const Case c : {Case{60, 5, 3}, Case{17, 1, 1}, Case{9, 7, 4}, Case{3, 2, 8}}) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.pieces << " pieces, " << c.sets << " sets");
        // Each set holds one slot per piece, stamped with the item made in it.
        std::vector<std::atomic<int>> slots(std::size_t(c.sets * c.pieces));
        for (auto& s : slots)
            s.store(-1);
        std::vector<std::atomic<int>> madeCount(std::size_t(c.items * c.pieces));
        for (auto& m : madeCount)
            m.store(0);
        std::vector<int> used;
        int stale = 0, wrongSet = 0, wrongThread = 0;
        const std::thread::id caller = std::this_thread::get_id();

        Parallel::pipeline(
            c.items, c.pieces, c.sets,
            [&](int k, int piece, int set) {
                if ((k + piece) % 4 == 0)
                    pauseMicroseconds(200); // parts finish out of order
                slots[std::size_t(set * c.pieces + piece)].store(k);
                ++madeCount[std::size_t(k * c.pieces + piece)];
            },
            [&](int k, int set) {
                wrongThread += std::this_thread::get_id() != caller;
                wrongSet += set != k % c.sets;
                // Slow uses let the makers run ahead: they must wait for the set.
                if (k % 5 == 0)
                    pauseMicroseconds(2000);
                for (int p = 0; p < c.pieces; ++p)
                    stale += slots[std::size_t(set * c.pieces + p)].load() != k;
                used.push_back(k);
            });

        ASSERT_EQ(int(used.size()), c.items);
        for (int k = 0; k < c.items; ++k)
            EXPECT_EQ(used[std::size_t(k)], k);
        EXPECT_EQ(stale, 0) << "a use saw a part of another item in its set";
        EXPECT_EQ(wrongSet, 0);
        EXPECT_EQ(wrongThread, 0);
        int notOnce = 0;
        for (auto& m : madeCount)
            notOnce += m.load() != 1;
        EXPECT_EQ(notOnce, 0) << "every part is made exactly once";
    }
}

TEST(Pipeline, NoItemsMakeNothingAndNoPiecesCountAsOne)
{
    int calls = 0;
    Parallel::pipeline(0, 4, 2, [&](int, int, int) { ++calls; }, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);

    std::atomic<int> made{0};
    std::vector<int> used;
    Parallel::pipeline(
        3, 0, 0, [&](int, int piece, int set) { made += piece == 0 && set == 0; },
        [&](int k, int set) { used.push_back(k * 10 + set); });
    EXPECT_EQ(made.load(), 3);
    EXPECT_EQ(used, (std::vector<int>{0, 10, 20}));
}

TEST(Pipeline, AThrowingUseEndsThePipelineWithNothingStillRunning)
{
    std::atomic<int> running{0}, made{0};
    std::vector<int> used;
    EXPECT_THROW(Parallel::pipeline(
                     200, 4, 2,
                     [&](int, int, int) {
                         ++running;
                         pauseMicroseconds(50);
                         ++made;
                         --running;
                     },
                     [&](int k, int) {
                         if (k == 3)
                             throw std::runtime_error("upload failed");
                         used.push_back(k);
                     }),
                 std::runtime_error);
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(running.load(), 0);
    const int after = made.load();
    pauseMicroseconds(20000);
    EXPECT_EQ(made.load(), after) << "no part is made once the call has returned";
    EXPECT_LT(after, 200 * 4) << "the parts after the failure are not made";
}
