/*
 * Drives TransferCurve through the edits a user makes with the mouse and compares the control
 * points, the selection and the lifted-point state with expected values. Tests start from curve256
 * or curveWith, select a point by pick or by writing selected, then move, remove or insert. y
 * grows downwards, so the default ramp falls from 256 at the left to 0 at the right. A point
 * dragged out of the square may leave the spline and wait in pending, with pendingFlag set, until
 * a later move brings it back.
 */
#include "TransferCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Holds x and y alone, so comparisons through it ignore the other components of a control point.
struct Pt
{
    float x, y;
};

std::vector<Pt> points(const TransferCurve& c)
{
    std::vector<Pt> out;
    for (const Vector& v : c.spline.controlPoints)
        out.push_back({v.x, v.y});
    return out;
}

// Also checks that spline.n is the index of the last point, so five points need n = 4. The size
// assertion leaves just this helper when it fails, which prevents indexing past the end; the
// calling test goes on.
void expectPoints(const TransferCurve& c, const std::vector<Pt>& expected)
{
    const std::vector<Pt> got = points(c);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << "point " << i;
    }
    EXPECT_EQ(c.spline.n, int(expected.size()) - 1);
}

// The 8-bit editor's curve: graph 256, margin 0, radius 10.
TransferCurve curve256()
{
    TransferCurve c;
    c.init(256.0f, 0, 10);
    return c;
}

// A curve holding exactly these points, as an edit or a file leaves it.
TransferCurve curveWith(const std::vector<Pt>& pts)
{
    TransferCurve c = curve256();
    // The points are replaced directly in the vector, so n must be brought in line by hand and the
    // samples computed anew. The selection stays as init left it.
    c.spline.controlPoints.clear();
    for (const Pt& p : pts)
        c.spline.controlPoints.emplace_back(p.x, p.y, 0.0f, 1.0f);
    c.spline.n = int(pts.size()) - 1;
    c.spline.compute();
    return c;
}

// kDefault is what init produces for size 256 without margin: the inner points sit at a quarter
// and three quarters, 64 and 192. kFive adds the middle point, the smallest count from which an
// inner point can be removed or lifted. kSix leaves one point more to spare.
const std::vector<Pt> kDefault = {{0, 256}, {64, 192}, {192, 64}, {256, 0}};
const std::vector<Pt> kFive = {{0, 256}, {64, 192}, {128, 128}, {192, 64}, {256, 0}};
const std::vector<Pt> kSix = {{0, 256}, {40, 200}, {80, 170}, {128, 128}, {192, 64}, {256, 0}};

} // namespace

TEST(TransferCurve, FreshCurveIsAFourPointRampAtBothGraphSizes)
{
    // The last case has a margin, which shifts both axes: with 8 and 256 the points are (8, 264),
    // (72, 200), (200, 72) and (264, 8).
    struct Case
    {
        float size;
        int margin;
        int radius;
    } cases[] = {{256.0f, 0, 10}, {65536.0f, 0, 1310}, {256.0f, 8, 10}};
    for (const Case& k : cases) {
        TransferCurve c;
        c.init(k.size, k.margin, k.radius);
        const float b = float(k.margin), s = k.size;
        expectPoints(c, {{b, b + s}, {b + 0.25f * s, b + 0.75f * s}, {b + 0.75f * s, b + 0.25f * s}, {b + s, b}});
        // expectPoints does not look at z, so it is checked here: the first point carries the
        // margin in it, the next one zero.
        EXPECT_EQ(c.spline.controlPoints[0].z, b);
        EXPECT_EQ(c.spline.controlPoints[1].z, 0.0f);
        EXPECT_EQ(c.radius, float(k.radius));
        EXPECT_EQ(c.selected, -1);
        EXPECT_EQ(c.pendingFlag, 0);
        // One sample is expected per unit of graph size. The tolerance below grows with the size
        // too, from about 0.0026 at 256 to about 0.66 at 65536.
        ASSERT_EQ(c.spline.samples.size(), std::size_t(k.size));
        // The default points are collinear: every sample lies on the identity ramp.
        for (const Vector& v : c.spline.samples)
            ASSERT_NEAR(v.x + v.y, 2 * b + s, s * 1e-5f);
        // The ends are compared exactly, without the tolerance used above, so the samples must
        // reach both edges of the graph.
        EXPECT_EQ(c.spline.samples.front().x, b);
        EXPECT_EQ(c.spline.samples.back().x, b + s);
        EXPECT_EQ(c.spline.samples.back().y, b);
    }
}

TEST(TransferCurve, PickSelectsTheFirstPointWithinTheRadiusInBothAxes)
{
    // The radius applies to x and y separately: (74, 202) is 10 away from (64, 192) on both axes
    // and hits, although the straight distance is about 14. At 75 the x distance is 11 and misses.
    // A click slightly outside the square can still hit an end point.
    struct Case
    {
        int x, y;
        bool hit;
        int selected;
    } cases[] = {
        {64, 192, true, 1},  {74, 202, true, 1},  {54, 182, true, 1}, {75, 192, false, -1},
        {64, 203, false, -1}, {0, 256, true, 0},  {-10, 266, true, 0}, {256, 0, true, 3},
        {128, 128, false, -1},
    };
    for (const Case& k : cases) {
        TransferCurve c = curve256();
        EXPECT_EQ(c.pick(k.x, k.y), k.hit) << k.x << "," << k.y;
        EXPECT_EQ(c.selected, k.selected) << k.x << "," << k.y;
    }
    TransferCurve c = curve256();
    c.pick(64, 192);
    EXPECT_FALSE(c.pick(128, 128));
    EXPECT_EQ(c.selected, 1) << "a miss keeps the selection";
}

TEST(TransferCurve, InsertSortsSelectsAndIgnoresPointsOutsideTheSquare)
{
    TransferCurve c = curve256();
    // x = 100 falls between 64 and 192, so the new point lands at index 2 and the selection must
    // name that index.
    c.insertPoint(100, 50);
    expectPoints(c, {{0, 256}, {64, 192}, {100, 50}, {192, 64}, {256, 0}});
    EXPECT_EQ(c.selected, 2);

    for (Pt outside : {Pt{100, -1}, Pt{-1, 100}, Pt{257, 100}, Pt{100, 257}}) {
        TransferCurve d = curve256();
        d.insertPoint(int(outside.x), int(outside.y));
        expectPoints(d, kDefault);
        EXPECT_EQ(d.selected, -1);
    }
    TransferCurve edge = curve256();
    // The new point shares x = 256 with the last one. Only the count is checked, so the order of
    // points with equal x stays open.
    edge.insertPoint(256, 256);
    EXPECT_EQ(edge.spline.controlPoints.size(), 5u) << "the square's edges belong to it";
}

TEST(TransferCurve, RemoveTakesOnlyInnerPointsAndKeepsFour)
{
    struct Case
    {
        std::vector<Pt> start;
        int selected;
        std::vector<Pt> after;
    } cases[] = {
        {kDefault, 1, kDefault},
        {kFive, 2, {{0, 256}, {64, 192}, {192, 64}, {256, 0}}},
        {kFive, 0, kFive},
        {kFive, 4, kFive},
        {kSix, 1, {{0, 256}, {80, 170}, {128, 128}, {192, 64}, {256, 0}}},
        {kSix, 4, {{0, 256}, {40, 200}, {80, 170}, {128, 128}, {256, 0}}},
    };
    // Refused removals are covered by the four-point curve and by both end points of kFive. The
    // selection is expected to be cleared in those cases as well.
    for (const Case& k : cases) {
        TransferCurve c = curveWith(k.start);
        c.selected = k.selected;
        c.removeSelected();
        expectPoints(c, k.after);
        EXPECT_EQ(c.selected, -1);
    }
}

TEST(TransferCurve, DragsFollowTheEdgeOrderAndBandRules)
{
    // With radius 10, a point dragged past its left neighbour at 64 stops at 74, and past its
    // right neighbour at 192 it stops at 182. An inner point of a curve with more than four points
    // is lifted at y = 0 or y = 256 and beyond, while y = 1 still stays. End points keep their x
    // and have y clamped instead, whatever the count.
    struct Case
    {
        const char* what;
        std::vector<Pt> start;
        int selected;
        int x, y;
        std::vector<Pt> after;
        int selectedAfter;
        int pendingFlag;
    } cases[] = {
        {"inner point moves freely inside", kFive, 2, 120, 100,
         {{0, 256}, {64, 192}, {120, 100}, {192, 64}, {256, 0}}, 2, 0},
        {"four points: held inside the square", kDefault, 1, 300, -40,
         {{0, 256}, {182, 0}, {192, 64}, {256, 0}}, 1, 0},
        {"four points: held inside at the bottom", kDefault, 2, 150, 400,
         {{0, 256}, {64, 192}, {150, 256}, {256, 0}}, 2, 0},
        {"first point keeps x at the left edge", kFive, 0, 30, 200,
         {{0, 200}, {64, 192}, {128, 128}, {192, 64}, {256, 0}}, 0, 0},
        {"first point's y clamped, never lifted", kFive, 0, 30, -20,
         {{0, 0}, {64, 192}, {128, 128}, {192, 64}, {256, 0}}, 0, 0},
        {"last point keeps x at the right edge", kFive, 4, 200, 300,
         {{0, 256}, {64, 192}, {128, 128}, {192, 64}, {256, 256}}, 4, 0},
        {"past the left neighbour: neighbour + radius", kFive, 2, 30, 100,
         {{0, 256}, {64, 192}, {74, 100}, {192, 64}, {256, 0}}, 2, 0},
        {"past the right neighbour: neighbour - radius", kFive, 2, 250, 100,
         {{0, 256}, {64, 192}, {182, 100}, {192, 64}, {256, 0}}, 2, 0},
        {"five points: onto the top edge lifts", kFive, 2, 128, 0,
         {{0, 256}, {64, 192}, {192, 64}, {256, 0}}, -1, 1},
        {"five points: onto the bottom edge lifts", kFive, 2, 128, 256,
         {{0, 256}, {64, 192}, {192, 64}, {256, 0}}, -1, 1},
        {"six points: beyond the top lifts", kSix, 3, 128, -30,
         {{0, 256}, {40, 200}, {80, 170}, {192, 64}, {256, 0}}, -1, 1},
        {"just inside the band stays", kSix, 3, 128, 1,
         {{0, 256}, {40, 200}, {80, 170}, {128, 1}, {192, 64}, {256, 0}}, 3, 0},
    };
    for (const Case& k : cases) {
        // Failures inside expectPoints carry the helper's own location, so the trace is needed to
        // tell which row failed.
        SCOPED_TRACE(k.what);
        TransferCurve c = curveWith(k.start);
        c.selected = k.selected;
        c.moveSelected(k.x, k.y);
        expectPoints(c, k.after);
        EXPECT_EQ(c.selected, k.selectedAfter);
        EXPECT_EQ(c.pendingFlag, k.pendingFlag);
    }
}

TEST(TransferCurve, LiftedPointReturnsAtItsNewXAndStaysSelected)
{
    TransferCurve c = curveWith(kFive);
    c.selected = 2;
    c.moveSelected(128, -5);
    ASSERT_EQ(c.pendingFlag, 1);
    // The neighbours' x values are remembered at the moment of lifting, and pending keeps the raw
    // y of -5 without clamping.
    EXPECT_EQ(c.pendingLeftX, 64.0f);
    EXPECT_EQ(c.pendingRightX, 192.0f);
    EXPECT_EQ(c.pending.y, -5.0f);

    c.moveSelected(150, -8); // still out: only the lifted point follows
    EXPECT_EQ(c.pending.x, 150.0f);
    EXPECT_EQ(c.spline.controlPoints.size(), 4u);

    // y = 40 is inside the square again, so the point re-enters the spline between 64 and 192, and
    // selected goes from -1 back to its index.
    c.moveSelected(100, 40);
    EXPECT_EQ(c.pendingFlag, 0);
    expectPoints(c, {{0, 256}, {64, 192}, {100, 40}, {192, 64}, {256, 0}});
    EXPECT_EQ(c.selected, 2);
}

TEST(TransferCurve, LiftedPointCannotPassItsFormerNeighbours)
{
    // The clamp acts only beyond a neighbour, not on it: 63 jumps to 74, but 64 stays 64. On the
    // right, 250 becomes 182 and 192 stays.
    struct Case
    {
        int x;
        float expected;
    } cases[] = {{20, 74.0f}, {63, 74.0f}, {64, 64.0f}, {250, 182.0f}, {192, 192.0f}};
    for (const Case& k : cases) {
        TransferCurve c = curveWith(kFive);
        c.selected = 2;
        c.moveSelected(128, -5);
        c.moveSelected(k.x, -5);
        EXPECT_EQ(c.pending.x, k.expected) << k.x;
    }
    // The clamp truncates: a radius of 10 from a neighbour at 64.5 gives 74.
    TransferCurve c = curveWith({{0, 256}, {64.5f, 192}, {128, 128}, {192, 64}, {256, 0}});
    // The left limit is 64.5 + 10 = 74.5, which is cut to 74 rather than rounded up.
    c.selected = 2;
    c.moveSelected(128, -5);
    c.moveSelected(10, -5);
    EXPECT_EQ(c.pending.x, 74.0f);
}

TEST(TransferCurve, ResetRestoresFourPointsAndLeavesTheEditState)
{
    TransferCurve c = curveWith(kSix);
    c.selected = 3;
    c.moveSelected(128, -20);
    ASSERT_EQ(c.pendingFlag, 1);
    // reset replaces the points and recomputes the samples but does not touch the lifted state, so
    // pendingFlag must still be 1 afterwards.
    c.reset();
    expectPoints(c, kDefault);
    EXPECT_EQ(c.pendingFlag, 1);
    EXPECT_EQ(c.spline.samples.size(), 256u);

    // A curve with too few points is brought back to four as well, and the selected index
    // survives.
    TransferCurve shortCurve = curveWith({{0, 256}, {256, 0}});
    shortCurve.selected = 1;
    shortCurve.reset();
    expectPoints(shortCurve, kDefault);
    EXPECT_EQ(shortCurve.selected, 1);
}

TEST(TransferCurve, SortByXOrdersAnyListAscending)
{
    // Two points share x = 10, so the check below accepts equal neighbours. The bounds passed to
    // sortByX are inclusive, hence 6 for seven points. The y values at both ends show that a point
    // moves as a whole.
    TransferCurve c = curveWith({{200, 1}, {10, 2}, {128, 3}, {10, 4}, {256, 5}, {0, 6}, {90, 7}});
    c.sortByX(0, 6);
    const std::vector<Pt> p = points(c);
    for (std::size_t i = 1; i < p.size(); ++i)
        EXPECT_LE(p[i - 1].x, p[i].x);
    EXPECT_EQ(p.front().y, 6.0f);
    EXPECT_EQ(p.back().y, 5.0f);

    // Presorted and reversed lists, the worst cases of the first-element pivot.
    for (bool reversed : {false, true}) {
        // Sorting works on the control points alone, so this curve is never initialised. The x
        // values are the distinct numbers 0 to 2999, which lets the result be checked by index.
        TransferCurve big;
        const int n = 3000;
        for (int i = 0; i < n; ++i)
            big.spline.controlPoints.emplace_back(float(reversed ? n - 1 - i : i), 0.0f);
        big.sortByX(0, n - 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(big.spline.controlPoints[i].x, float(i));
    }
}

// A curve read from a file may hold fewer than four points; dragging one out
// of the band used to lift it while removeSelected refused to drop it, so the
// point was both in the curve and lifted and came back as a duplicate.
TEST(TransferCurve, CurvesOfFourPointsOrFewerClampInsteadOfLifting)
{
    for (const std::vector<Pt>& start :
         {std::vector<Pt>{{0, 256}, {128, 100}, {256, 0}}, kDefault}) {
        // Index 1 is an inner point in both curves, so the count of points is what prevents the
        // lift. y = -30 is clamped to 0, and the second move must find the same point still at
        // index 1.
        TransferCurve c = curveWith(start);
        c.selected = 1;
        c.moveSelected(120, -30);
        EXPECT_EQ(c.pendingFlag, 0);
        EXPECT_EQ(c.selected, 1);
        EXPECT_EQ(c.spline.controlPoints.size(), start.size());
        EXPECT_EQ(c.spline.controlPoints[1].y, 0.0f);
        c.moveSelected(120, 50);
        EXPECT_EQ(c.spline.controlPoints.size(), start.size()) << "no duplicate on the way back";
        EXPECT_EQ(c.spline.controlPoints[1].y, 50.0f);
    }
}

// Removing the lifted point used to run the drag rules on the point that
// followed it (still named by `selected`): a neighbour lying on the top edge
// was lifted in turn, replacing the first lifted point, which was lost.
TEST(TransferCurve, LiftingAPointLeavesANeighbourOnTheEdgeInTheCurve)
{
    // The point at (160, 0) already lies on the top edge. Once the dragged point is gone it takes
    // over index 2, the index that was selected.
    TransferCurve c = curveWith({{0, 256}, {64, 192}, {128, 128}, {160, 0}, {192, 64}, {256, 0}});
    c.selected = 2;
    c.moveSelected(128, -5);
    EXPECT_EQ(c.pendingFlag, 1);
    // A value of 160 here would mean that the neighbour had been lifted in place of the dragged
    // point.
    EXPECT_EQ(c.pending.x, 128.0f);
    expectPoints(c, {{0, 256}, {64, 192}, {160, 0}, {192, 64}, {256, 0}});

    // The point lifted from 128 now has 64 and 160 as neighbours; 120 lies between them, so it
    // returns without clamping.
    c.moveSelected(120, 100);
    expectPoints(c, {{0, 256}, {64, 192}, {120, 100}, {160, 0}, {192, 64}, {256, 0}});
    EXPECT_EQ(c.selected, 2);
}

TEST(TransferCurve, MiddleButtonDeleteOfAPointBeforeAnEdgePointKeepsThatPoint)
{
    TransferCurve c = curveWith({{0, 256}, {64, 192}, {128, 128}, {160, 0}, {192, 64}, {256, 0}});
    ASSERT_TRUE(c.pick(128, 128));
    // Deleting differs from lifting: the point is not kept for a return, so pendingFlag must stay
    // 0.
    c.removeSelected();
    expectPoints(c, {{0, 256}, {64, 192}, {160, 0}, {192, 64}, {256, 0}});
    EXPECT_EQ(c.pendingFlag, 0);
}

TEST(TransferCurve, OperationsOnAnEmptyCurveDoNothingHarmful)
{
    TransferCurve c = curve256();
    // n = -1 keeps the rule that n is the point count less one. The pick at (0, 256) would hit the
    // first point of a default curve, so a miss shows that nothing is left to find.
    c.spline.clear();
    c.spline.n = -1;
    EXPECT_FALSE(c.pick(0, 256));
    c.selected = 2; // stale, as after a file replaced the points
    // With no points, index 2 is out of range, so these calls have to check selected against the
    // list before using it.
    c.moveSelected(10, 10);
    c.constrain();
    c.keepSelectedOrdered();
    c.removeSelected();
    EXPECT_TRUE(c.spline.controlPoints.empty());
    // Inserting needs no existing points: the new one becomes index 0 and is selected.
    c.insertPoint(100, 100);
    EXPECT_EQ(c.spline.controlPoints.size(), 1u);
    EXPECT_EQ(c.selected, 0);
}
