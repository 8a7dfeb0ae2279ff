#pragma once
// What the 8-bit and the 16-bit histogram widgets compute alike: the scale
// of the bars (the largest count and the range of the counts' logarithms over
// the bins that take part), the height fraction of one bar, and a mouse
// position in graph units. Both rescan every bin on each repaint.
#include <algorithm>
#include <cmath>

struct HistogramScale
{
    double max = 0.0;
    float logMin = std::log(float(1 << 30));
    float logMax = 0.0f;
};

// Over the bins [first, end) of counts; null counts are all zero.
inline HistogramScale histogramScale(const double* counts, int first, int end)
{
    HistogramScale s;
    if (!counts)
        return s;
    for (int i = first; i < end; ++i) {
        const double v = counts[i];
        if (v > s.max)
            s.max = v;
        if (v != 0.0) {
            const float l = std::log(float(v));
            s.logMin = std::min(s.logMin, l);
            s.logMax = std::max(s.logMax, l);
        }
    }
    return s;
}

// The bar's height as a fraction 0..1 of the graph; `max` is the linear
// scale's divisor (never 0). With every non-empty bin of one count the log
// scale has no range: those bins are the largest, so they reach full height.
// With no non-empty bin in the scanned range the range is reversed (logMax
// still 0 below logMin's start), which would draw a larger count of an
// excluded bin shorter: those bins too reach full height, as on the linear
// scale.
inline float barFraction(double count, const HistogramScale& s, double max, bool logScale)
{
    float v;
    if (!logScale)
        v = float(count / max);
    else if (count == 0.0)
        v = 0.0f;
    else if (s.logMax <= s.logMin)
        v = 1.0f;
    else
        v = (std::log(float(count)) - s.logMin) / (s.logMax - s.logMin);
    if (!(v > 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    return v;
}

// A mouse coordinate in graph units, in single precision and truncated
// toward zero.
inline int toGraphUnits(double pixel, int pixels, float extent, float border)
{
    return int(float(pixel) / float(pixels) * extent - border);
}
