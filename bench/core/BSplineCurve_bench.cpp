// Cost of resampling a transfer curve as the 16-bit editor does on every
// mouse move: 65,536 samples from 4, 16 and 64 control points, through
// compute() and through the full recursion it must match bit for bit.
#include "BSplineCurve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

// Control points get x evenly spread from 0 to 65536 and a repeatable pseudo-random y, so runs
// stay comparable. With 4 points x is 0, about 21845, about 43691 and 65536. At least 2 points are
// needed, because points - 1 is a divisor.
BSplineCurve makeCurve(int points)
{
    BSplineCurve c;
    c.setup(points, 65536, 2);
    unsigned state = 2024u;
    for (int i = 0; i < points; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The upper 16 bits become y, in
        // 0..65535, as the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        c.controlPoints[i] = Vector(65536.0f * float(i) / float(points - 1),
                                    float(state >> 16), 0.0f);
    }
    return c;
}

bool sameBits(const BSplineCurve& a, const BSplineCurve& b)
{
    // Sizes are compared first, since std::equal reads b for as many samples as a has.
    return a.samples.size() == b.samples.size()
        && std::equal(a.samples.begin(), a.samples.end(), b.samples.begin(),
                      [](const Vector& p, const Vector& q) {
                          // Comparing bytes instead of using == tells 0.0 from -0.0 and accepts
                          // identical NaNs.
                          const float fp[4] = {p.x, p.y, p.z, p.w};
                          const float fq[4] = {q.x, q.y, q.z, q.w};
                          return std::memcmp(fp, fq, sizeof fp) == 0;
                      });
}

void BM_Compute(benchmark::State& state)
{
    BSplineCurve curve = makeCurve(int(state.range(0)));
    BSplineCurve reference = curve;
    reference.computeReference();
    curve.compute();
    // The comparison runs once, before the timed loop, so a mismatch yields an error instead of a
    // timing.
    if (!sameBits(curve, reference)) {
        state.SkipWithError("compute() differs from the full recursion");
        return;
    }
    for (auto _ : state) {
        curve.compute();
        benchmark::DoNotOptimize(curve.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * curve.sampleCount);
}

void BM_ComputeReference(benchmark::State& state)
{
    BSplineCurve curve = makeCurve(int(state.range(0)));
    for (auto _ : state) {
        curve.computeReference();
        benchmark::DoNotOptimize(curve.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * curve.sampleCount);
}

} // namespace

BENCHMARK(BM_Compute)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeReference)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
