// Cost of filling a polygon measurement, which the 3D view recomputes on every
// mouse move while a polygon's vertex is dragged: ear clipping of convex and
// star-shaped (half the corners reflex) outlines, and the whole path on
// vertices picked on a tilted plane (index into w, PCA projection, snapping,
// ear clipping), with the projection alone as its floor. n = 10 .. 500.
#include "MeasurePolygon.h"
#include "PolygonTriangulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<Vector> outline(int n, bool star)
{
    std::vector<Vector> o;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = star && (i % 2) ? 60.0 : 100.0;
        o.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f, float(i));
    }
    return o;
}

// The star outline laid on the plane through (10, 20, 30) spanned by two
// orthonormal directions that are not axis-aligned.
std::vector<Vector> pickedVertices(int n)
{
    const Vector a(0.6f, 0.8f, 0.0f), b(0.0f, 0.0f, 1.0f);
    std::vector<Vector> p;
    for (const Vector& q : outline(n, true))
        p.emplace_back(10.0f + q.x * a.x + q.y * b.x, 20.0f + q.x * a.y + q.y * b.y, 30.0f + q.x * a.z + q.y * b.z);
    return p;
}

void earClip(benchmark::State& state, bool star)
{
    const int n = int(state.range(0));
    const std::vector<Vector> o = outline(n, star);
    std::vector<Vector> result;
    for (auto _ : state) {
        result.clear();
        const bool complete = triangulatePolygon(o, result);
        benchmark::DoNotOptimize(complete);
        benchmark::DoNotOptimize(result.data());
    }
    if (result.size() != size_t(3 * (n - 2)))
        state.SkipWithError("not cut into n - 2 triangles");
    state.SetComplexityN(n);
}

void BM_EarClipConvex(benchmark::State& state) { earClip(state, false); }
void BM_EarClipStar(benchmark::State& state) { earClip(state, true); }

void BM_MeasuredPolygon(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<Vector> points = pickedVertices(n);
    std::vector<int> indices;
    for (auto _ : state) {
        indices = triangulateMeasurement(points);
        benchmark::DoNotOptimize(indices.data());
    }
    if (indices.size() != size_t(3 * (n - 2)))
        state.SkipWithError("not cut into n - 2 triangles");
    state.SetComplexityN(n);
}

// Probe: the projection into the plane only, without the ear clipping.
void BM_ProjectionOnly(benchmark::State& state)
{
    const std::vector<Vector> points = pickedVertices(int(state.range(0)));
    for (auto _ : state) {
        PolygonOutline plane = polygonInItsPlane(points);
        benchmark::DoNotOptimize(plane.outline.data());
    }
    state.SetComplexityN(state.range(0));
}

#define KV_SIZES RangeMultiplier(2)->Range(10, 500)->Complexity()

BENCHMARK(BM_EarClipConvex)->KV_SIZES;
BENCHMARK(BM_EarClipStar)->KV_SIZES;
BENCHMARK(BM_MeasuredPolygon)->KV_SIZES;
BENCHMARK(BM_ProjectionOnly)->KV_SIZES;

} // namespace

BENCHMARK_MAIN();
