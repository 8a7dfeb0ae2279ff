#pragma once
// Measures the frame rate the 3D view shows. The renderer samples the counter
// at the start of each frame and calls frame() at its end; fps changes every
// tenth frame. Costs two counter reads per frame.
//
// The counter is std::chrono::steady_clock unless a test injects its own.
// Pinning the GUI thread to the first processor makes llvmpipe rasterise on
// one thread, so it happens only when KESTRAVA_PIN_GUI_THREAD is set.
#include <cstdint>
#include <functional>

class FrameTimer
{
public:
    // Returns the counter now, in ticks.
    using Counter = std::function<int64_t()>;

    FrameTimer();

    void start();
    void sample();
    void frame();

    // Replaces the counter (ticksPerSecond > 0); takes effect at the next start().
    void setCounter(Counter counter, int64_t ticksPerSecond);

    int64_t frequency;
    int64_t startCount;
    int64_t currentCount;
    double fps;
    int frameCount;
    float accumulatedSeconds;
    float previousSeconds;
    float nowSeconds;
    float deltaSeconds;

private:
    int64_t now() const;

    Counter counter;
    int64_t counterFrequency;
};
