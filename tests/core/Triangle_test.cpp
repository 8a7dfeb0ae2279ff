/*
 * Checks the plane and segment arithmetic of a triangle on small corners whose answers are plain
 * numbers. The triangle only points at its corners, so each test keeps the Vectors alive beside
 * it. updatePlane takes the direction of the normal from the order of the corners, and
 * intersectSegment writes the hit point only when it reports a hit.
 */
#include "Triangle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Right triangle in the z = 0 plane, counter-clockwise seen from +z.
struct TriangleFixture {
    Vector v0{0.0f, 0.0f, 0.0f};
    Vector v1{4.0f, 0.0f, 0.0f};
    Vector v2{0.0f, 4.0f, 0.0f};
    // Points into this same object, so the fixture must not be copied: the copy's triangle would
    // still refer to the first one's corners.
    Triangle tri;
    TriangleFixture()
    {
        tri.vertex0 = &v0;
        tri.vertex1 = &v1;
        tri.vertex2 = &v2;
    }
};

} // namespace

TEST(Triangle, DefaultTriangleHasNoVerticesAndAZeroPlane)
{
    const Triangle t;
    EXPECT_EQ(t.vertex0, nullptr);
    EXPECT_EQ(t.vertex2, nullptr);
    EXPECT_EQ(t.plane, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t.plane.w, 0.0f);
    EXPECT_EQ(t.index0 + t.index1 + t.index2, 0);
}

TEST(Triangle, UpdatePlaneGivesTheWindingNormalAndTwiceTheArea)
{
    TriangleFixture f;
    // The edges (4, 0, 0) and (0, 4, 0) have the cross product (0, 0, 16), and the area is 8. The
    // length stays in cachedLength after the normal is scaled to 1.
    EXPECT_FLOAT_EQ(f.tri.updatePlane(), 16.0f);
    EXPECT_EQ(f.tri.plane, Vector(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(f.tri.plane.cachedLength, 16.0f);

    std::swap(f.tri.vertex1, f.tri.vertex2);
    f.tri.updatePlane();
    EXPECT_EQ(f.tri.plane, Vector(0.0f, 0.0f, -1.0f));
}

TEST(Triangle, SegmentHitsAndMisses)
{
    struct Case { const char* what; Vector a, b; bool hits; Vector at; };
    // The ends must lie strictly on opposite sides of the plane, but the triangle's own border
    // counts as inside. (2, 2) lies on the hypotenuse x + y = 4 and hits; (2.5, 2.5) sums to 5 and
    // misses. The slanted segment crosses halfway, at (1, 1, 0).
    const Case cases[] = {
        {"through the interior", {1, 1, 1}, {1, 1, -1}, true, {1, 1, 0}},
        {"slanted through the interior", {0, 0, 2}, {2, 2, -2}, true, {1, 1, 0}},
        {"from below", {1, 2, -3}, {1, 2, 1}, true, {1, 2, 0}},
        {"through a vertex", {4, 0, 1}, {4, 0, -1}, true, {4, 0, 0}},
        {"through an edge", {2, 2, 1}, {2, 2, -1}, true, {2, 2, 0}},
        {"beside the hypotenuse", {2.5f, 2.5f, 1}, {2.5f, 2.5f, -1}, false, {}},
        {"beside a leg", {-0.5f, 1, 1}, {-0.5f, 1, -1}, false, {}},
        {"ending on the plane", {1, 1, 1}, {1, 1, 0}, false, {}},
        {"starting on the plane", {1, 1, 0}, {1, 1, -1}, false, {}},
        {"lying in the plane", {-1, 1, 0}, {3, 1, 0}, false, {}},
        {"short of the plane", {1, 1, 2}, {1, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        TriangleFixture f;
        Vector hit(-9.0f, -9.0f, -9.0f);
        // updatePlane is not called first, so the method may not count on the caller for a current
        // plane.
        EXPECT_EQ(f.tri.intersectSegment(c.a, c.b, hit), c.hits) << c.what;
        if (c.hits) {
            EXPECT_NEAR(hit.x, c.at.x, 1e-5f) << c.what;
            EXPECT_NEAR(hit.y, c.at.y, 1e-5f) << c.what;
            EXPECT_NEAR(hit.z, c.at.z, 1e-5f) << c.what;
            EXPECT_FLOAT_EQ(hit.w, 1.0f) << c.what;
        } else {
            EXPECT_EQ(hit, Vector(-9.0f, -9.0f, -9.0f)) << c.what << ": hit written on a miss";
        }
    }
}

TEST(Triangle, DegenerateTriangleReportsNoHit)
{
    // Collinear and coincident corners have no normal; the segment passes
    // right through where they lie.
    const Vector corners[][3] = {
        {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
        {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
    };
    for (const auto& c : corners) {
        // Local copies, because the triangle needs corners it can point to for the whole round.
        Vector v0 = c[0], v1 = c[1], v2 = c[2];
        Triangle t;
        t.vertex0 = &v0;
        t.vertex1 = &v1;
        t.vertex2 = &v2;
        Vector hit(-9.0f, -9.0f, -9.0f);
        EXPECT_FALSE(t.intersectSegment(Vector(1, 1, 1), Vector(1, 1, -1), hit));
        EXPECT_EQ(hit, Vector(-9.0f, -9.0f, -9.0f));
    }
}
