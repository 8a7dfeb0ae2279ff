/*
 * Checks the sampled B-spline curve in two ways: against values worked out by hand, and by
 * comparing compute() bit for bit with computeReference(), the full recursion. A curve is prepared
 * by setup(), then given its control points, then computed, which fills samples and leaves knots
 * empty again. The remaining tests cover curves without usable points, resizing and clearing, and
 * copies. Control points come from a fixed generator, so every run sees the same curves.
 */
#include "BSplineCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The points go in after setup(), which sizes the list itself and would otherwise leave default
// points in it. The count passed to setup() is taken from the same vector, so n and the list
// agree.
BSplineCurve curveThrough(const std::vector<Vector>& points, int sampleCount, int degree = 2)
{
    BSplineCurve c;
    c.setup(int(points.size()), sampleCount, degree);
    c.controlPoints = points;
    return c;
}

// Deterministic control points of a transfer curve: x rising over the graph,
// y anywhere in it.
std::vector<Vector> wigglyPoints(int count, float graph)
{
    std::vector<Vector> pts;
    // The seed depends on the count, so curves of different sizes get different heights. The
    // unsigned arithmetic wraps around by definition, which keeps the sequence the same on every
    // platform.
    unsigned state = 12345u + unsigned(count);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the quotient lies from 0 to
        // just below 1 before it is scaled to the graph.
        const float y = float(state >> 8) / float(1u << 24) * graph;
        // The max() avoids dividing by zero for a single point, a case the comparison with the
        // recursion uses.
        pts.emplace_back(graph * float(i) / float(std::max(count - 1, 1)), y, float(i % 3) * 0.37f);
    }
    return pts;
}

bool bitIdentical(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float fa[4] = {a[i].x, a[i].y, a[i].z, a[i].w};
        const float fb[4] = {b[i].x, b[i].y, b[i].z, b[i].w};
        // Compares bytes, not values: == would call two equal NaNs different and would let 0 and
        // -0 pass as the same. The test with an infinite point depends on this.
        if (std::memcmp(fa, fb, sizeof fa) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(BSplineCurve, ThreePointsOfDegreeTwoGiveTheQuadraticBezierCurve)
{
    BSplineCurve c = curveThrough({{0, 0}, {128, 255}, {255, 0}}, 9);
    c.compute();
    // The middle sample shows the weights 1/4, 1/2, 1/4: x = 128 / 2 + 255 / 4 = 127.75 and y =
    // 255 / 2 = 127.5.
    const float expected[9][2] = {{0, 0}, {31.98f, 55.78f}, {63.94f, 95.63f}, {95.86f, 119.53f},
                                  {127.75f, 127.5f}, {159.61f, 119.53f}, {191.44f, 95.63f},
                                  {223.23f, 55.78f}, {255, 0}};
    ASSERT_EQ(c.samples.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(c.samples[i].x, expected[i][0], 0.01f) << "sample " << i;
        EXPECT_NEAR(c.samples[i].y, expected[i][1], 0.01f) << "sample " << i;
        EXPECT_EQ(c.samples[i].z, 0.0f);
        EXPECT_EQ(c.samples[i].w, 1.0f);
    }
    EXPECT_TRUE(c.knots.empty()) << "knots exist only during compute";
}

TEST(BSplineCurve, SamplesAtAndBetweenInnerKnotsMatchHandComputedBlending)
{
    // Five points, knots 0 0 0 1 2 3 3 3, 7 samples at u = 0, 0.5, ..., 3.
    // At u = 1 only N(1) and N(2) are 1/2 each: a closed degree-0 interval
    // would count the knot twice. At u = 1.5 the weights are 1/8, 3/4, 1/8;
    // at u = 0.5 they are 1/4, 5/8, 1/8. Both evaluation roads must agree:
    // the span search and the degree-0 intervals of the full recursion.
    const float expected[7][2] = {{0, 0}, {0.875f, 1}, {1.5f, 4}, {2, 6}, {2.5f, 4}, {3.125f, 1}, {4, 0}};
    for (const bool reference : {false, true}) {
        BSplineCurve c = curveThrough({{0, 0}, {1, 0}, {2, 8}, {3, 0}, {4, 0}}, 7);
        if (reference)
            c.computeReference();
        else
            c.compute();
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(c.samples[i].x, expected[i][0], 1e-5f) << "sample " << i << ", reference " << reference;
            EXPECT_NEAR(c.samples[i].y, expected[i][1], 1e-5f) << "sample " << i << ", reference " << reference;
        }
    }
}

TEST(BSplineCurve, KnotVectorIsOpenUniform)
{
    BSplineCurve c = curveThrough(wigglyPoints(5, 10), 2);
    c.computeKnots();
    // Five points of order 3 need 5 + 3 = 8 knots. The end values appear three times each, which
    // ties the curve to its end points, and leave 1 and 2 as inner knots. Three points need six
    // knots and have no inner ones.
    EXPECT_EQ(c.knots, (std::vector<int>{0, 0, 0, 1, 2, 3, 3, 3}));
    BSplineCurve bezier = curveThrough(wigglyPoints(3, 10), 2);
    bezier.computeKnots();
    EXPECT_EQ(bezier.knots, (std::vector<int>{0, 0, 0, 1, 1, 1}));
}

TEST(BSplineCurve, FirstAndLastSamplesAreTheEndControlPoints)
{
    const int pointCounts[] = {3, 4, 7, 16, 64};
    const int sampleCounts[] = {2, 3, 10, 256, 1000, 65536};
    for (int points : pointCounts)
        for (int count : sampleCounts) {
            const std::vector<Vector> pts = wigglyPoints(points, 65536.0f);
            BSplineCurve c = curveThrough(pts, count);
            c.compute();
            ASSERT_EQ(int(c.samples.size()), count);
            // Compared exactly, not within a tolerance: even with 65536 samples, rounding in the
            // parameter must not move the curve off its end points.
            EXPECT_EQ(c.samples.front(), pts.front()) << points << " points, " << count << " samples";
            EXPECT_EQ(c.samples.back(), pts.back()) << points << " points, " << count << " samples";
            EXPECT_EQ(c.samples.back().w, 1.0f);
        }
}

TEST(BSplineCurve, ComputeIsBitIdenticalToTheFullRecursion)
{
    struct Case { int points, samples, degree; };
    // Besides ordinary curves, the cases take other degrees, fewer points than the order (2 and 1
    // points for order 3) and a single sample, where there is no step between samples.
    const Case cases[] = {
        {3, 9, 2}, {4, 256, 2}, {5, 257, 2}, {16, 1000, 2}, {64, 65536, 2},
        {7, 11, 2}, // u steps by 0.5 and lands exactly on every inner knot
        {6, 300, 1}, {8, 300, 3}, {2, 50, 2}, {1, 10, 2}, {7, 1, 2},
    };
    for (const Case& k : cases) {
        BSplineCurve fast = curveThrough(wigglyPoints(k.points, 255.0f), k.samples, k.degree);
        // Copied before either is computed, so both start from the same input.
        BSplineCurve direct = fast;
        fast.compute();
        direct.computeReference();
        EXPECT_TRUE(bitIdentical(fast.samples, direct.samples))
            << k.points << " points, " << k.samples << " samples, degree " << k.degree;
    }

    // A non-finite point spoils every sample of the recursion (inf * 0 = NaN);
    // compute must not quietly differ.
    std::vector<Vector> pts = wigglyPoints(6, 255.0f);
    pts[4].y = std::numeric_limits<float>::infinity();
    BSplineCurve fast = curveThrough(pts, 40);
    BSplineCurve direct = fast;
    fast.compute();
    direct.computeReference();
    EXPECT_TRUE(bitIdentical(fast.samples, direct.samples));
}

TEST(BSplineCurve, CurveWithoutUsableControlPointsLeavesDefaultSamples)
{
    BSplineCurve empty;
    empty.setup(4, 16, 2);
    empty.clear(); // as a curve file with no points for this curve leaves it...
    empty.n = -1;  // ...after setting n from the points it read
    BSplineCurve stale;
    stale.setup(4, 16, 2);
    stale.clear(); // n still 3 with an empty list
    BSplineCurve fresh;
    fresh.sampleCount = 16;

    // Three ways to have no points: n = -1, n still 3 with an empty list, and a curve never set
    // up. Each must still deliver all 16 samples, at the origin with w = 1.
    for (BSplineCurve* c : {&empty, &stale, &fresh}) {
        c->compute();
        ASSERT_EQ(c->samples.size(), 16u);
        for (const Vector& s : c->samples) {
            EXPECT_EQ(s, Vector(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(s.w, 1.0f);
        }
        EXPECT_TRUE(c->knots.empty());
    }
}

TEST(BSplineCurve, SetupResizesTheControlListAndClearKeepsTheCounts)
{
    BSplineCurve c = curveThrough(wigglyPoints(6, 100), 10);
    const std::vector<Vector> before = c.controlPoints;
    c.setup(4, 256, 2);
    EXPECT_EQ(c.n, 3);
    EXPECT_EQ(c.sampleCount, 256);
    EXPECT_EQ(c.order, 3);
    ASSERT_EQ(c.controlPoints.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.controlPoints[i], before[i]);

    c.setup(6, 256, 2);
    // Growing again adds default points; the two cut off by the smaller setup() do not return.
    EXPECT_EQ(c.controlPoints[5], Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.controlPoints[5].w, 1.0f);

    c.compute();
    c.clear();
    EXPECT_TRUE(c.controlPoints.empty());
    EXPECT_TRUE(c.samples.empty());
    // The counts now describe six points while the list is empty, so compute() cannot rely on n
    // alone.
    EXPECT_EQ(c.n, 5);
    EXPECT_EQ(c.sampleCount, 256);
    EXPECT_EQ(c.order, 3);
}

TEST(BSplineCurve, AssignedCopyIsIndependentOfItsSource)
{
    BSplineCurve source = curveThrough(wigglyPoints(5, 100), 20);
    source.compute();
    BSplineCurve copy;
    copy = source;
    EXPECT_EQ(copy.n, 4);
    EXPECT_EQ(copy.sampleCount, 20);
    EXPECT_EQ(copy.order, 3);
    EXPECT_TRUE(bitIdentical(copy.samples, source.samples));

    // Moves a point that shapes the samples, so a copy sharing its lists with the source would
    // change along with it.
    source.controlPoints[2].y += 50.0f;
    source.compute();
    EXPECT_FALSE(bitIdentical(copy.samples, source.samples));
    EXPECT_NE(copy.controlPoints[2], source.controlPoints[2]);
}
