/*
 * Turns counter readings into frame times and a rate averaged over ten frames. start() fixes the
 * origin and tick rate; after that each frame needs sample() before frame(), which works from the
 * last sampled count and reads no clock itself.
 */
#include "FrameTimer.h"

#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace {

int64_t steadyTicks()
{
    // Nanoseconds, to match the default counterFrequency of 1000000000.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pinToFirstProcessor()
{
    const char* pin = std::getenv("KESTRAVA_PIN_GUI_THREAD");
    // Unset, empty or starting with '0' leaves the thread alone.
    if (!pin || !*pin || *pin == '0')
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    // Applies to the calling thread, and threads it creates later inherit it.
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

} // namespace

FrameTimer::FrameTimer()
    : frequency(0), startCount(0), currentCount(0), fps(0.0), frameCount(0),
      accumulatedSeconds(0.0f), previousSeconds(0.0f), nowSeconds(0.0f), deltaSeconds(0.0f),
      counter(steadyTicks), counterFrequency(1000000000)
{
    pinToFirstProcessor();
}

void FrameTimer::setCounter(Counter c, int64_t ticksPerSecond)
{
    if (!c || ticksPerSecond <= 0)
        return;
    counter = std::move(c);
    counterFrequency = ticksPerSecond;
}

int64_t FrameTimer::now() const
{
    return counter();
}

void FrameTimer::start()
{
    // Copied here so that a counter's rate and its start count change together.
    frequency = counterFrequency;
    startCount = now();
}

void FrameTimer::sample()
{
    currentCount = now();
}

void FrameTimer::frame()
{
    frameCount = frameCount + 1;
    previousSeconds = nowSeconds;
    // Before start() the frequency is 0: no time has passed then.
    nowSeconds = frequency > 0 ? float(double(currentCount - startCount) / double(frequency)) : 0.0f;
    deltaSeconds = nowSeconds - previousSeconds;
    accumulatedSeconds = accumulatedSeconds + deltaSeconds;
    if (frameCount >= 10) {
        // Twice the frames per second, as the view has always shown it.
        fps = double(float(frameCount) / accumulatedSeconds) * 2.0;
        frameCount = 0;
        accumulatedSeconds = 0.0f;
    }
}
