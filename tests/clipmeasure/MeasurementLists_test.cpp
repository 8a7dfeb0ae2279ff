// The view's drawing copy of the measurements without OpenGL: polygons
// projected into their own plane and filled, their area, and the list
// operations the measuring editor drives (add, update, delete, load into the
// current measurement, replace its vertices, clear).
#include "MeasureDrawMode.h"
#include "MeasurePolygon.h"
#include "MeasurementLists.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

std::vector<Vector> pts(const std::vector<std::array<float, 3>>& xyz)
{
    std::vector<Vector> v;
    for (const auto& p : xyz)
        v.emplace_back(p[0], p[1], p[2]);
    return v;
}

// A point of the plane through origin o spanned by the unit vectors a and b.
Vector inPlane(const Vector& o, const Vector& a, const Vector& b, float u, float v)
{
    return Vector(o.x + u * a.x + v * b.x, o.y + u * a.y + v * b.y, o.z + u * a.z + v * b.z);
}

std::string str(const std::vector<int>& v)
{
    std::string s;
    for (int i : v)
        s += std::to_string(i) + " ";
    return s;
}

// Owns the state that MeasurementLists works on. The tests write these members directly and read
// back what the lists change in them, so lists must stay bound to this object's own members. It is
// declared last because members are initialised in declaration order. A copied Lists would not be
// rebound to its own vectors, so each test makes its own.
struct Lists
{
    int drawMode = MEASURE_POINTS;
    int currentItem = -1;
    std::vector<Vector> currentPoints, currentNormals;
    std::vector<int> currentIndices;
    std::vector<int> itemDrawModes;
    std::vector<std::vector<Vector>> itemPoints, itemNormals;
    std::vector<std::vector<int>> itemIndices;
    MeasurementLists lists{drawMode,      currentItem, currentPoints, currentNormals, currentIndices,
                           itemDrawModes, itemPoints,  itemNormals,   itemIndices};
};

// Corners run round the outline in order. Twice the area is 0 + 80 + 116 + 0 = 196 by the shoelace
// sum, hence the 98 expected below.
const std::vector<Vector> kQuad = pts({{0, 0, 4}, {10, 0, 4}, {12, 8, 4}, {-1, 9, 4}});
const std::vector<Vector> kTriangle = pts({{0, 0, 4}, {10, 0, 4}, {3, 8, 4}});
// Convex, with five vertices, so it gives three triangles and nine indices; its shoelace area is
// (30 + 57 + 33) / 2 = 60.
const std::vector<Vector> kPentagon = pts({{0, 0, 1}, {6, 0, 1}, {8, 5, 1}, {3, 9, 1}, {-2, 5, 1}});

// Compares exactly; the w of 1 is part of what counts as the zero normal here.
bool isZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 1.0f; }

} // namespace

TEST(MeasurePolygon, FillsEveryPolygonPickedOnOnePlaneInItsOwnPlane)
{
    const Vector o(3.0f, -7.0f, 20.0f);
    const float s = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        std::vector<Vector> points;
        size_t triangles;
        float area;
    };
    // The plane through o has the normal (s, -s, 0), and o gives 3s + 7s = 10s, about 7.07, so
    // this case covers a plane that is neither axis-aligned nor through the world origin.
    const Vector tiltA(s, s, 0), tiltB(0, 0, 1);
    // The concave area is a 20 by 20 square less the notch of base 20 and height 10: 400 - 100 =
    // 300. Five vertices still give three triangles, but a fan from an arbitrary vertex could
    // cover the notch.
    const Case cases[] = {
        {"quadrilateral in z = 4", kQuad, 2, 98.0f},
        {"triangle", kTriangle, 1, 40.0f},
        // Across the centroid from the apex: the principal coordinate along
        // the base is 0 there, and the apex alone must not pick the plane.
        {"isosceles triangle, apex last", pts({{0, 0, 0}, {2, 0, 0}, {1, 3, 0}}), 1, 3.0f},
        {"isosceles triangle, apex first", pts({{1, 3, 0}, {0, 0, 0}, {2, 0, 0}}), 1, 3.0f},
        {"square in a tilted plane",
         {inPlane(o, tiltA, tiltB, 0, 0), inPlane(o, tiltA, tiltB, 10, 0), inPlane(o, tiltA, tiltB, 10, 10),
          inPlane(o, tiltA, tiltB, 0, 10)},
         2, 100.0f},
        {"concave outline in y = 10", pts({{0, 10, 0}, {20, 10, 0}, {20, 10, 20}, {10, 10, 10}, {0, 10, 20}}), 3,
         300.0f},
        {"collinear", pts({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}), 0, 0.0f},
        {"two points", pts({{0, 0, 0}, {1, 1, 1}}), 0, 0.0f},
        {"one point", pts({{4, 4, 4}}), 0, 0.0f},
        {"no points", {}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A working copy, because triangulateMeasurement writes each vertex's index into its w;
        // the area below is taken from the untouched originals.
        std::vector<Vector> points = c.points;
        const std::vector<int> t = triangulateMeasurement(points);
        ASSERT_EQ(t.size(), 3 * c.triangles) << str(t);
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_EQ(points[k].w, float(k)) << "each vertex carries its index";
        for (int i : t)
            EXPECT_TRUE(i >= 0 && size_t(i) < points.size());
        // The size check is needed for two points, where size() - 2 is 0 and equals the expected
        // triangle count. With fewer points the unsigned subtraction wraps to a huge value and
        // does not match.
        if (c.triangles == points.size() - 2 && points.size() >= 3) {
            EXPECT_EQ(std::set<int>(t.begin(), t.end()).size(), points.size()) << "every vertex used";
        }
        EXPECT_NEAR(measuredPolygonArea(c.points), c.area, 1e-3f * (1.0f + c.area));
    }
}

TEST(MeasurePolygon, TheFillCoversTheOutlineInThePlane)
{
    // Sum of the triangles' 3D areas equals the polygon's area.
    std::vector<Vector> points = kPentagon;
    const std::vector<int> t = triangulateMeasurement(points);
    ASSERT_EQ(t.size(), 9u);
    float sum = 0.0f;
    // Half the length of the cross product of two edges is a triangle's area whatever its winding,
    // so a gap lowers the sum and an overlap raises it.
    for (size_t i = 0; i < t.size(); i += 3) {
        Vector n;
        n.cross(points[size_t(t[i + 1])] - points[size_t(t[i])], points[size_t(t[i + 2])] - points[size_t(t[i])]);
        sum += 0.5f * n.length();
    }
    EXPECT_NEAR(sum, measuredPolygonArea(kPentagon), 1e-2f) << "up to the snapping to four decimals";
}

TEST(MeasurePolygon, ReportsTheLastVertexInThePolygonsFrame)
{
    std::vector<Vector> points = pts({{0, 0, 0}, {2, 0, 0}, {1, 3, 0}});
    // Starts at a value whose coordinates add up to 27, so an output that was never written fails
    // the check for 2: the last vertex (1, 3, 0) less the centre is (0, 2, 0).
    Vector last(9.0f, 9.0f, 9.0f);
    triangulateMeasurement(points, &last);
    // Centred on (1, 1, 0); the axes are the coordinate axes up to sign.
    EXPECT_FLOAT_EQ(std::fabs(last.x) + std::fabs(last.y) + std::fabs(last.z), 2.0f);
}

TEST(MeasurementLists, AddedPolygonsGetTheirOwnTriangles)
{
    Lists l;
    // Any value but -1 would do, so that the reset by addItem shows.
    l.currentItem = 3;
    // A recorded pentagon's triangles are still the current indices.
    l.drawMode = MEASURE_POLYGON;
    l.currentPoints = kPentagon;
    ASSERT_TRUE(l.lists.evalCurrentTriangles());
    ASSERT_EQ(l.currentIndices.size(), 9u);

    l.lists.addItem(kQuad, MEASURE_POLYGON);
    l.lists.addItem(kTriangle, MEASURE_POLYGON);
    EXPECT_EQ(l.currentItem, -1);
    ASSERT_EQ(l.itemPoints.size(), 2u);
    EXPECT_EQ(l.itemDrawModes, (std::vector<int>{MEASURE_POLYGON, MEASURE_POLYGON}));
    EXPECT_EQ(l.itemIndices[0].size(), 6u);
    EXPECT_EQ(std::set<int>(l.itemIndices[0].begin(), l.itemIndices[0].end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::set<int>(l.itemIndices[1].begin(), l.itemIndices[1].end()), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(l.itemIndices[1].size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(l.itemNormals[i].size(), l.itemPoints[i].size());
        for (const Vector& n : l.itemNormals[i])
            EXPECT_TRUE(isZero(n));
    }
    EXPECT_EQ(l.currentNormals.size(), 3u) << "the last item's zero normals stay current";
    EXPECT_EQ(l.itemPoints[1][2].w, 2.0f) << "the item's vertices carry their indices";
}

TEST(MeasurementLists, TheKindIsSetBeforeTheNewItemIsTriangulated)
{
    Lists l;
    // A kind that is not triangulated. If addItem evaluated the triangles before storing the new
    // kind, the quadrilateral would end up without its six indices.
    l.drawMode = MEASURE_LINE;
    l.lists.addItem(kQuad, MEASURE_POLYGON);
    EXPECT_EQ(l.drawMode, MEASURE_POLYGON);
    EXPECT_EQ(l.itemIndices[0].size(), 6u);

    // Other kinds take the current indices as they stand; they are never drawn.
    l.lists.addItem(pts({{0, 0, 0}, {5, 5, 0}}), MEASURE_LINE);
    EXPECT_EQ(l.drawMode, MEASURE_LINE);
    EXPECT_EQ(l.itemIndices[1], l.currentIndices);
}

TEST(MeasurementLists, UpdateWritesTheCurrentMeasurementBack)
{
    Lists l;
    l.lists.addItem(kQuad, MEASURE_POLYGON);
    l.lists.addItem(kTriangle, MEASURE_LINE_LOOP);
    ASSERT_TRUE(l.lists.loadCurrent(0));
    EXPECT_EQ(l.currentItem, 0);
    EXPECT_EQ(l.currentPoints.size(), 4u);
    EXPECT_EQ(l.currentIndices, l.itemIndices[0]);

    // Editing moved a vertex and kept normals for the first two only.
    l.currentNormals = {Vector(0, 0, 1), Vector(0, 0, -1)};
    std::vector<Vector> moved = kPentagon;
    l.drawMode = MEASURE_POLYGON;
    l.currentPoints = moved;
    l.lists.evalCurrentTriangles();
    // Copied before updateItem: the item is expected to take over the current triangles, so after
    // moving vertices the caller has to run evalCurrentTriangles first, as above, or the item
    // keeps triangles of the old outline.
    const std::vector<int> kept = l.currentIndices;
    ASSERT_TRUE(l.lists.updateItem(0, moved, MEASURE_POLYGON));
    EXPECT_EQ(l.currentItem, -1);
    EXPECT_EQ(l.itemPoints[0].size(), 5u);
    ASSERT_EQ(l.itemNormals[0].size(), 5u);
    EXPECT_EQ(l.itemNormals[0][1].z, -1.0f);
    EXPECT_TRUE(isZero(l.itemNormals[0][2])) << "zero where the current normals end";
    EXPECT_EQ(l.itemIndices[0], kept) << "the triangles the editing kept, not recomputed";

    // Missing items: nothing changes.
    for (int bad : {-1, 2, 99}) {
        SCOPED_TRACE(bad);
        l.currentItem = 7;
        EXPECT_FALSE(l.lists.updateItem(bad, kTriangle, MEASURE_POINTS));
        EXPECT_FALSE(l.lists.deleteItem(bad));
        EXPECT_FALSE(l.lists.loadCurrent(bad));
        EXPECT_FALSE(l.lists.evalItemTriangles(bad));
        EXPECT_EQ(l.currentItem, 7);
        EXPECT_EQ(l.itemPoints.size(), 2u);
    }
}

TEST(MeasurementLists, LoadingAnItemKeepsTheCurrentKind)
{
    // loadCurrent copies vertices and triangles but not the item's kind. Since
    // evalCurrentTriangles goes by drawMode, a caller that goes on editing must set the kind
    // itself.
    Lists l;
    l.lists.addItem(kQuad, MEASURE_POLYGON);
    l.drawMode = MEASURE_SPHERE;
    ASSERT_TRUE(l.lists.loadCurrent(0));
    EXPECT_EQ(l.drawMode, MEASURE_SPHERE);
}

TEST(MeasurementLists, DeletingTheFirstOfThreeMovesTheOthersDown)
{
    Lists l;
    l.lists.addItem(kQuad, MEASURE_POLYGON);
    l.lists.addItem(kTriangle, MEASURE_LINE_STRIP);
    l.lists.addItem(kPentagon, MEASURE_POLYGON);
    // Taken before the deletion, which shifts the pentagon from 2 to 1 in all four lists. Its
    // triangle indices count within the item's own vertices, so they stay as they are. The
    // deletion also drops the selection even though the selected item survives.
    const std::vector<int> pentagonTriangles = l.itemIndices[2];
    l.currentItem = 2;
    ASSERT_TRUE(l.lists.deleteItem(0));
    EXPECT_EQ(l.currentItem, -1);
    EXPECT_EQ(l.itemDrawModes, (std::vector<int>{MEASURE_LINE_STRIP, MEASURE_POLYGON}));
    EXPECT_EQ(l.itemPoints[0].size(), 3u);
    EXPECT_EQ(l.itemPoints[1].size(), 5u);
    EXPECT_EQ(l.itemNormals[1].size(), 5u);
    EXPECT_EQ(l.itemIndices[1], pentagonTriangles);
}

TEST(MeasurementLists, NewCurrentVerticesKeepOneNormalEach)
{
    Lists l;
    l.currentPoints = kQuad;
    l.currentNormals = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), Vector(1, 1, 0)};
    l.lists.setCurrentPoints(kTriangle);
    ASSERT_EQ(l.currentNormals.size(), 3u);
    EXPECT_EQ(l.currentNormals[2].z, 1.0f);
    // Growing back to four does not bring back the (1, 1, 0) that was cut off.
    l.lists.setCurrentPoints(kQuad);
    ASSERT_EQ(l.currentNormals.size(), 4u);
    EXPECT_TRUE(isZero(l.currentNormals[3])) << "the new vertex has the zero normal";
}

TEST(MeasurementLists, OnlyAPolygonWithPointsIsTriangulated)
{
    struct Case
    {
        int kind;
        std::vector<Vector> points;
        bool ran;
        size_t indices;
    };
    const Case cases[] = {
        {MEASURE_POLYGON, kQuad, true, 6},     {MEASURE_POLYGON, pts({{0, 0, 0}, {1, 0, 0}}), true, 0},
        {MEASURE_POLYGON, {}, false, 3},       {MEASURE_LINE_LOOP, kQuad, false, 3},
        {MEASURE_POINTS, kPentagon, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + int(c.points.size()));
        Lists l;
        l.drawMode = c.kind;
        l.currentPoints = c.points;
        // Three indices planted beforehand tell a refused call, which leaves them alone, from one
        // that ran on two points and replaced them with an empty result.
        l.currentIndices = {0, 1, 2};
        EXPECT_EQ(l.lists.evalCurrentTriangles(), c.ran);
        EXPECT_EQ(l.currentIndices.size(), c.indices);
    }
}

TEST(MeasurementLists, ClearAllEmptiesTheListsAndKeepsTheState)
{
    Lists l;
    l.lists.addItem(kQuad, MEASURE_POLYGON);
    l.currentPoints = kTriangle;
    l.currentItem = 0;
    l.lists.clearAll();
    EXPECT_TRUE(l.currentPoints.empty());
    EXPECT_TRUE(l.currentNormals.empty());
    EXPECT_TRUE(l.currentIndices.empty());
    EXPECT_TRUE(l.itemPoints.empty() && l.itemNormals.empty() && l.itemIndices.empty() && l.itemDrawModes.empty());
    // The index is left pointing at an item that no longer exists, so code after clearAll must not
    // take currentItem as proof of an item.
    EXPECT_EQ(l.currentItem, 0);
    EXPECT_EQ(l.drawMode, MEASURE_POLYGON);
}
