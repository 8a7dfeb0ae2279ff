// Mouse rays and plane fans without OpenGL: the window-to-square mapping
// through hand-built pick matrices, refused unprojections, fan hits with the
// nearest plane winning, and the vertex a press lands near.
#include "PlanePicking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using PlanePicking::Hit;

namespace {

// What the renderer stores after a frame: glOrtho(-e, e, -e, e, -1024, 1024),
// a modelview shifted by (tx, ty, tz), the square viewport of the width.
struct PickMatrices
{
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {};
    int viewport[4] = {0, 0, 0, 0};

    PickMatrices(double e, int width, double tx = 0, double ty = 0, double tz = 0)
    {
        projection[0] = 1.0 / e;
        projection[5] = 1.0 / e;
        projection[10] = -2.0 / 2048.0;
        projection[15] = 1.0;
        modelview[12] = tx;
        modelview[13] = ty;
        modelview[14] = tz;
        viewport[2] = viewport[3] = width;
    }
};

// The face z = 10 of a 20-cube seen from +z, as the plane set cuts it.
const std::vector<Vector> kTop{Vector(-10, -10, 10), Vector(10, -10, 10), Vector(10, 10, 10), Vector(-10, 10, 10)};
const std::vector<Vector> kBottom{Vector(-10, -10, -10), Vector(-10, 10, -10), Vector(10, 10, -10),
                                  Vector(10, -10, -10)};
const Vector kTopCentre(0, 0, 10), kBottomCentre(0, 0, -10);

} // namespace

TEST(PlanePicking, TheRayMapsWindowRowsOntoTheCentredSquare)
{
    struct Case
    {
        int w, h, x, y;
        double row; // window row of the square, counted upwards
    };
    const Case cases[] = {
        {200, 200, 0, 0, 200},   {200, 200, 50, 150, 50}, {800, 600, 0, 0, 700},
        {800, 600, 400, 300, 400}, {600, 800, 10, 799, -99}, {801, 600, 3, 7, 801 - (7 + 100.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.y));
        const double e = 100.0;
        PickMatrices m(e, c.w, 5.0, -3.0, -20.0);
        Vector p0, p1;
        ASSERT_TRUE(PlanePicking::mouseRay(c.x, c.y, c.w, c.h, m.modelview, m.projection, m.viewport, p0, p1));
        const double ex = -e + 2.0 * e * c.x / c.w - 5.0;
        const double ey = -e + 2.0 * e * c.row / c.w + 3.0;
        EXPECT_NEAR(p0.x, ex, 1e-3);
        EXPECT_NEAR(p0.y, ey, 1e-3);
        EXPECT_NEAR(p1.x, ex, 1e-3);
        EXPECT_NEAR(p1.y, ey, 1e-3);
        EXPECT_NEAR(p0.z, 1024.0 + 20.0, 1e-2) << "near end first";
        EXPECT_NEAR(p1.z, -1024.0 + 20.0, 1e-2);
        EXPECT_EQ(p0.w, 1.0f);
    }
}

TEST(PlanePicking, NoRayBeforeTheFirstFrame)
{
    // The renderer's pick matrices are zero until a frame has stored them.
    const double zero[16] = {};
    const int viewport[4] = {0, 0, 0, 0};
    Vector p0(1, 2, 3), p1(4, 5, 6);
    EXPECT_FALSE(PlanePicking::mouseRay(10, 10, 200, 200, zero, zero, viewport, p0, p1));
    EXPECT_EQ(p0, Vector(1, 2, 3)) << "left as they were";
    EXPECT_EQ(p1, Vector(4, 5, 6));

    PickMatrices m(100.0, 200);
    EXPECT_FALSE(PlanePicking::mouseRay(10, 10, 200, 200, zero, m.projection, m.viewport, p0, p1));
    EXPECT_FALSE(PlanePicking::mouseRay(10, 10, 200, 200, m.modelview, zero, m.viewport, p0, p1));
}

TEST(PlanePicking, FanHitsGiveThePointTheNormalAndTheDistance)
{
    Hit best;
    EXPECT_TRUE(PlanePicking::nearestOnPlane(kTop, kTopCentre, 0, Vector(3, -4, 100), Vector(3, -4, -100), best));
    EXPECT_EQ(best.plane, 0);
    EXPECT_NEAR(best.point.x, 3.0f, 1e-4f);
    EXPECT_NEAR(best.point.y, -4.0f, 1e-4f);
    EXPECT_NEAR(best.point.z, 10.0f, 1e-4f);
    EXPECT_NEAR(best.distance, 90.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(best.normal.z), 1.0f, 1e-6f);
    EXPECT_NEAR(best.normal.x * best.normal.x + best.normal.y * best.normal.y, 0.0f, 1e-6f);

    struct Miss
    {
        const char* name;
        std::vector<Vector> polygon;
        Vector from, to;
    };
    const Miss misses[] = {
        {"beside the face", kTop, Vector(10.5f, 0, 100), Vector(10.5f, 0, -100)},
        {"segment ends before the plane", kTop, Vector(0, 0, 100), Vector(0, 0, 20)},
        {"parallel to the plane", kTop, Vector(-50, 0, 10), Vector(50, 0, 10)},
        {"empty polygon", {}, Vector(0, 0, 100), Vector(0, 0, -100)},
        {"one point", {Vector(0, 0, 10)}, Vector(0, 0, 100), Vector(0, 0, -100)},
    };
    for (const Miss& m : misses) {
        SCOPED_TRACE(m.name);
        Hit none;
        EXPECT_FALSE(PlanePicking::nearestOnPlane(m.polygon, kTopCentre, 0, m.from, m.to, none));
        EXPECT_EQ(none.plane, -1);
    }

    // Edges and corners of the face count.
    Hit edge;
    EXPECT_TRUE(PlanePicking::nearestOnPlane(kTop, kTopCentre, 0, Vector(10, 10, 50), Vector(10, 10, -50), edge));
}

TEST(PlanePicking, TheStrictlyNearestPlaneWins)
{
    const Vector from(1, 1, 100), to(1, 1, -100);
    Hit best;
    EXPECT_TRUE(PlanePicking::nearestOnPlane(kBottom, kBottomCentre, 1, from, to, best));
    EXPECT_TRUE(PlanePicking::nearestOnPlane(kTop, kTopCentre, 0, from, to, best));
    EXPECT_EQ(best.plane, 0) << "the top face is nearer the viewer";
    EXPECT_FALSE(PlanePicking::nearestOnPlane(kBottom, kBottomCentre, 1, from, to, best));
    EXPECT_EQ(best.plane, 0);

    // A tie keeps the plane found first.
    Hit tie;
    PlanePicking::nearestOnPlane(kTop, kTopCentre, 2, from, to, tie);
    EXPECT_FALSE(PlanePicking::nearestOnPlane(kTop, kTopCentre, 4, from, to, tie));
    EXPECT_EQ(tie.plane, 2);

    // Seen from below, the bottom face wins.
    Hit below;
    PlanePicking::nearestOnPlane(kTop, kTopCentre, 0, to, from, below);
    PlanePicking::nearestOnPlane(kBottom, kBottomCentre, 1, to, from, below);
    EXPECT_EQ(below.plane, 1);
}

TEST(PlanePicking, APressIsNearAVertexWithinFiveOnEveryAxis)
{
    const std::vector<Vector> points{Vector(0, 0, 0), Vector(3, 3, 0), Vector(20, 0, 0)};
    struct Case
    {
        Vector h;
        int vertex;
    };
    const Case cases[] = {
        {Vector(0.5f, 0.5f, 0), 1},  // near 0 and 1: the higher index
        {Vector(-4.9f, 0, 4.9f), 0}, {Vector(-5, 0, 0), -1}, {Vector(0, 0, 5), -1},
        {Vector(22, 1, -1), 2},      {Vector(10, 0, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h.x) + "," + std::to_string(c.h.y) + "," + std::to_string(c.h.z));
        EXPECT_EQ(PlanePicking::nearVertex(points, c.h), c.vertex);
    }
    EXPECT_EQ(PlanePicking::nearVertex({}, Vector(0, 0, 0)), -1);
}
