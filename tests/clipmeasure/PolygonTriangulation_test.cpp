// Ear clipping of 2D outlines: the exact triangles of small outlines in both
// senses, concave, collinear and duplicated corners, and that any simple
// outline is cut into n - 2 triangles covering exactly its area.
#include "PolygonTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Outline points with their index in w, as the measurements pass them.
std::vector<Vector> outline(const std::vector<std::pair<float, float>>& xy)
{
    std::vector<Vector> o;
    // The index goes into w as a float. Small whole numbers are exact in a float, so indices() and
    // the w comparisons below get the same number back.
    for (size_t i = 0; i < xy.size(); ++i)
        o.emplace_back(xy[i].first, xy[i].second, 0.0f, float(i));
    return o;
}

// Reads the vertex numbers back out of w, three per triangle, so that a test can state which
// corners were chosen and in which order without comparing coordinates.
std::vector<int> indices(const std::vector<Vector>& result)
{
    std::vector<int> out;
    for (const Vector& v : result)
        out.push_back(int(v.w));
    return out;
}

// Half the cross product of b - a and c - a, so the sign gives the sense: (0,0), (4,0), (0,4)
// gives 0.5 * (4 * 4 - 0 * 0) = 8, and swapping two corners gives -8.
float triangleArea(const Vector& a, const Vector& b, const Vector& c)
{
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

} // namespace

TEST(PolygonTriangulation, SmallOutlinesGiveTheirExactTriangles)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> points;
        // The expected return value. The triangles are compared when it is false too, because
        // those cut before the clipping got stuck stay in the result.
        bool complete;
        std::vector<int> triangles;
    };
    // Triangles come out counter-clockwise whatever the outline's sense: 0, 3, 2 of the clockwise
    // square is (0,0), (1,0), (1,1). The concave case starts at 1, 2, 3 because vertex 3 at (1,1)
    // lies on the cuts 4-1 and 0-2, which rules out the corners at 0 and 1. Its three triangles
    // have area 1 each, together the outline's 3.
    const Case cases[] = {
        {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {3, 0, 1, 1, 2, 3}},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true, {0, 3, 2, 2, 1, 0}},
        {"triangle starts at its last vertex", {{0, 0}, {1, 0}, {0, 1}}, true, {2, 0, 1}},
        {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, true, {0, 2, 1}},
        {"concave", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, true, {1, 2, 3, 3, 4, 0, 0, 1, 3}},
        {"three collinear", {{0, 0}, {1, 0}, {2, 0}}, false, {}},
        {"five collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, false, {}},
        {"all on one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, false, {}},
        // The duplicate lies on the corner of every triangle next to it, and
        // the inclusive test keeps those from being clipped.
        {"square with a doubled corner", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, false, {3, 4, 0}},
        {"two points", {{0, 0}, {1, 0}}, false, {}},
        {"no points", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector> result;
        EXPECT_EQ(triangulatePolygon(outline(c.points), result), c.complete);
        EXPECT_EQ(indices(result), c.triangles);
    }
}

TEST(PolygonTriangulation, OnlyAppendsToTheResult)
{
    // The vertex marked 7 was there before the call and has to stay in front of the new triangle;
    // clearing or overwriting the vector would lose it.
    std::vector<Vector> result{Vector(9.0f, 9.0f, 9.0f, 7.0f)};
    ASSERT_TRUE(triangulatePolygon(outline({{0, 0}, {1, 0}, {0, 1}}), result));
    EXPECT_EQ(indices(result), (std::vector<int>{7, 2, 0, 1}));
}

// A lone triangle starts at its last vertex, so result[0] is the third input point (z 7, w 12) and
// result[1] is the first (z 5).
TEST(PolygonTriangulation, ZAndWRideAlongUnchanged)
{
    std::vector<Vector> o{Vector(0, 0, 5, 10), Vector(1, 0, 6, 11), Vector(0, 1, 7, 12)};
    std::vector<Vector> result;
    ASSERT_TRUE(triangulatePolygon(o, result));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].z, 7.0f);
    EXPECT_EQ(result[0].w, 12.0f);
    EXPECT_EQ(result[1].z, 5.0f);
}

TEST(PolygonTriangulation, SimpleOutlinesAreCutIntoNMinusTwoTrianglesCoveringTheirArea)
{
    // Convex n-gons, and star-shaped concave ones (alternating radii), in both senses.
    for (int n : {3, 4, 5, 7, 12, 33, 100}) {
        for (bool star : {false, true}) {
            // With an odd n the last and the first vertex would both have the outer radius, and
            // the radii would no longer alternate around the whole outline.
            if (star && n % 2)
                continue;
            for (bool clockwise : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + (star ? " star" : " convex") + (clockwise ? " cw" : " ccw"));
                std::vector<std::pair<float, float>> xy;
                for (int i = 0; i < n; ++i) {
                    // Negating i walks the same circle backwards from the same first vertex, which
                    // reverses the sense.
                    const double a = 2.0 * M_PI * (clockwise ? -i : i) / n;
                    const double r = star && (i % 2) ? 40.0 : 100.0;
                    xy.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
                }
                const std::vector<Vector> o = outline(xy);
                std::vector<Vector> result;
                ASSERT_TRUE(triangulatePolygon(o, result));
                // This must hold before the loop below, which reads result[t + 1] and result[t +
                // 2]. For n = 12 it is 30 vertices, 10 triangles.
                ASSERT_EQ(result.size(), size_t(3 * (n - 2)));
                float sum = 0.0f;
                for (size_t t = 0; t < result.size(); t += 3) {
                    // The sign is checked for each triangle before the areas are added, since a
                    // reversed one would subtract from the sum and could cancel out an overlap.
                    const float a = triangleArea(result[t], result[t + 1], result[t + 2]);
                    EXPECT_GT(a, 0.0f) << "every triangle counter-clockwise";
                    sum += a;
                    for (const Vector& p : o) {
                        // A triangle's own corners count as inside for pointInTriangle(), so they
                        // are left out, by index rather than by position.
                        if (p.w == result[t].w || p.w == result[t + 1].w || p.w == result[t + 2].w)
                            continue;
                        EXPECT_FALSE(pointInTriangle(result[t].x, result[t].y, result[t + 1].x, result[t + 1].y,
                                                     result[t + 2].x, result[t + 2].y, p.x, p.y))
                            << "vertex " << p.w << " inside triangle " << t / 3;
                    }
                }
                // The outline's area is negative when clockwise while the triangles' sum is
                // positive, hence fabs. The tolerance is relative: the convex 100-gon has an area
                // of about 31395, which allows an error of about 31.
                EXPECT_NEAR(sum, std::fabs(polygonArea(o)), 1e-3f * std::fabs(polygonArea(o)));
            }
        }
    }
}

// Counter-clockwise is positive: the 2 by 3 rectangle gives 6, and -6 when walked the other way.
// Collinear points and an empty outline give 0.
TEST(PolygonTriangulation, AreaSignFollowsTheSense)
{
    EXPECT_FLOAT_EQ(polygonArea(outline({{0, 0}, {2, 0}, {2, 3}, {0, 3}})), 6.0f);
    EXPECT_FLOAT_EQ(polygonArea(outline({{0, 0}, {0, 3}, {2, 3}, {2, 0}})), -6.0f);
    EXPECT_FLOAT_EQ(polygonArea(outline({{0, 0}, {1, 0}, {2, 0}})), 0.0f);
    EXPECT_FLOAT_EQ(polygonArea({}), 0.0f);
}

TEST(PolygonTriangulation, PointInTriangleCountsEdgesAndCorners)
{
    struct Case
    {
        float px, py;
        bool inside;
    };
    // The counter-clockwise triangle (0,0), (4,0), (0,4).
    const Case cases[] = {
        {1, 1, true},  {0, 0, true},   {4, 0, true},     {2, 0, true},   {2, 2, true},
        {0, 2, true},  {-0.01f, 1, false}, {1, -0.01f, false}, {2.01f, 2, false}, {5, 5, false},
    };
    // The slanted edge is x + y = 4, so (2,2) lies on it and counts as inside, while (2.01, 2) is
    // just beyond it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        EXPECT_EQ(pointInTriangle(0, 0, 4, 0, 0, 4, c.px, c.py), c.inside);
    }
}

TEST(PolygonTriangulation, EarNeedsAStrictlyConvexCornerAndNoVertexInside)
{
    // Positions 0-4 of the concave outline; order is the identity.
    const std::vector<Vector> o = outline({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}});
    const int order[] = {0, 1, 2, 3, 4};
    // The three numbers are the positions of the previous corner, the tip and the next corner. At
    // tip 2 the cross product is 0 * 1 - 2 * (-1) = 2, a left turn, and vertices 0 and 4 lie
    // outside the triangle.
    EXPECT_TRUE(isEar(o, 1, 2, 3, 5, order));
    EXPECT_FALSE(isEar(o, 0, 1, 2, 5, order)) << "vertex 3 on the cut (0,0)-(2,2)";
    EXPECT_FALSE(isEar(o, 2, 3, 4, 5, order)) << "the reflex corner";
    // The cut from (0,2) to (2,0) is the line x + y = 2, and vertex 3 at (1,1) is on it.
    EXPECT_FALSE(isEar(o, 4, 0, 1, 5, order)) << "vertex 3 inside (on its edge)";
    // Vertex 3 is well off the line through the other three, so only the zero cross product at the
    // tip can reject this corner.
    const std::vector<Vector> flat = outline({{0, 0}, {1, 0}, {2, 0}, {1, 5}});
    const int flatOrder[] = {0, 1, 2, 3};
    EXPECT_FALSE(isEar(flat, 0, 1, 2, 4, flatOrder)) << "a straight corner";
}
