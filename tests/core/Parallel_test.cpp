#include "Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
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
