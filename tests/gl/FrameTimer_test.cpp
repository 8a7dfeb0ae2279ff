// The frame-rate figures on an injected clock.
#include "FrameTimer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <cstdlib>

namespace {

// A clock the test moves by hand, 600 ticks per second.
struct ManualClock
{
    int64_t ticks = 0;
};

// The counter holds a reference to the clock, so the clock must outlive the timer. Returning the
// timer by value is fine because the lambda refers to the caller's clock and to nothing local
// here.
FrameTimer timerOn(ManualClock& clock)
{
    FrameTimer t;
    t.setCounter([&clock] { return clock.ticks; }, 600);
    return t;
}

} // namespace

TEST(FrameTimer, StartsWithEveryFigureZero)
{
    FrameTimer t;
    EXPECT_EQ(t.frequency, 0);
    EXPECT_EQ(t.startCount, 0);
    EXPECT_EQ(t.currentCount, 0);
    EXPECT_EQ(t.fps, 0.0);
    EXPECT_EQ(t.frameCount, 0);
    EXPECT_EQ(t.accumulatedSeconds, 0.0f);
    EXPECT_EQ(t.nowSeconds, 0.0f);
}

TEST(FrameTimer, TheTenthFrameAtSixtyPerSecondShowsTwiceTheRate)
{
    ManualClock clock;
    FrameTimer t = timerOn(clock);
    t.start();
    EXPECT_EQ(t.frequency, 600);
    for (int i = 1; i <= 10; ++i) {
        // Ten ticks at 600 per second make each frame last 1/60 s.
        clock.ticks = i * 10; // i / 60 s
        t.sample();
        t.frame();
        if (i < 10) {
            EXPECT_EQ(t.fps, 0.0) << "frame " << i;
            EXPECT_EQ(t.frameCount, i);
        }
    }
    // Ten frames span 100 ticks, or 1/6 s, which is 60 frames per second, and the figure expected
    // is double that. The same frame starts a new interval, so the count and the sum return to
    // zero.
    EXPECT_NEAR(t.fps, 120.0, 1e-3);
    EXPECT_EQ(t.frameCount, 0);
    EXPECT_EQ(t.accumulatedSeconds, 0.0f);
    EXPECT_NEAR(t.nowSeconds, 10.0f / 60.0f, 1e-6);
    EXPECT_NEAR(t.deltaSeconds, 1.0f / 60.0f, 1e-6);
}

TEST(FrameTimer, TheRateKeepsItsValueBetweenTenthFramesAndFollowsTheNextInterval)
{
    ManualClock clock;
    FrameTimer t = timerOn(clock);
    clock.ticks = 300; // the interval starts at start(), not at zero
    t.start();
    for (int i = 1; i <= 10; ++i) {
        clock.ticks = 300 + i * 60; // 10 frames per second
        t.sample();
        t.frame();
    }
    // The ten frames take 600 ticks, or 1 s, so the doubled figure is 20. Measured from zero they
    // would take 900 ticks and give about 13.3.
    EXPECT_NEAR(t.fps, 20.0, 1e-3);
    for (int i = 1; i <= 9; ++i) {
        clock.ticks = 900 + i * 30; // 20 frames per second
        t.sample();
        t.frame();
        EXPECT_NEAR(t.fps, 20.0, 1e-3) << "unchanged until the tenth frame";
    }
    clock.ticks = 900 + 10 * 30;
    t.sample();
    t.frame();
    // The second interval takes 300 ticks, or 0.5 s: 20 frames per second, shown as 40.
    EXPECT_NEAR(t.fps, 40.0, 1e-3);
}

TEST(FrameTimer, TheRealCounterAdvances)
{
    FrameTimer t;
    t.start();
    EXPECT_GT(t.frequency, 0);
    t.sample();
    // Equality is allowed because two close readings can return the same count.
    EXPECT_GE(t.currentCount, t.startCount);
}

namespace {

cpu_set_t currentAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

} // namespace

// Pinning makes llvmpipe rasterise on one thread: only on request.
TEST(FrameTimer, PinsTheThreadToTheFirstProcessorOnlyWhenAsked)
{
    // Affinity belongs to the thread and outlasts the timer, so the mask is kept to be put back at
    // the end.
    const cpu_set_t before = currentAffinity();
    unsetenv("KESTRAVA_PIN_GUI_THREAD");
    {
        FrameTimer t;
        cpu_set_t after = currentAffinity();
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }
    // The skip comes before the variable is set and the thread pinned, so leaving here has nothing
    // to undo.
    if (!CPU_ISSET(0, &before))
        GTEST_SKIP() << "processor 0 is not available to this process";
    setenv("KESTRAVA_PIN_GUI_THREAD", "1", 1);
    {
        FrameTimer t;
        cpu_set_t after = currentAffinity();
        EXPECT_EQ(CPU_COUNT(&after), 1);
        EXPECT_TRUE(CPU_ISSET(0, &after));
    }
    unsetenv("KESTRAVA_PIN_GUI_THREAD");
    pthread_setaffinity_np(pthread_self(), sizeof(before), &before);
}
