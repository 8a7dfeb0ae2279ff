// The plane set without OpenGL: box and face tables, polygons, eye order,
// selection, resets and drags.
#include "PlaneWidgetInCube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

void expectVec(const Vector& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

bool near(const Vector& a, const Vector& b, float tol = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// Signed value of the plane equation at q, with w taken as 1. Positive means the side OpenGL keeps
// when the equation is used as a clip plane, zero the plane itself.
double evaluate(const CutPlane& p, const Vector& q)
{
    return p.equation[0] * q.x + p.equation[1] * q.y + p.equation[2] * q.z + p.equation[3];
}

// Every turn of the polygon is counterclockwise about the plane's normal.
void expectCounterclockwise(const std::vector<Vector>& poly, const Vector& normal, const std::string& label)
{
    // The indices wrap round, so the turns at the last and first vertices are tested too. Greater
    // than zero also rejects repeated and collinear vertices. An empty polygon would pass
    // unnoticed, which is why the callers assert the size first.
    const size_t n = poly.size();
    for (size_t k = 0; k < n; ++k) {
        Vector turn;
        turn.cross(poly[(k + 1) % n] - poly[k], poly[(k + 2) % n] - poly[(k + 1) % n]);
        EXPECT_GT(turn.dot(normal), 0.0f) << label << " at " << k;
    }
}

// Moves the plane by d along its inward normal, so a negative d goes towards the outside. The
// normal must stay fixed through the loop and is only refreshed with the equation afterwards.
// baseCorners and the polygons are not touched: the reset tests rely on the first, and tests that
// read polygons must rebuild them.
void slide(CutPlane& p, float d)
{
    for (Vector& c : p.corners) {
        c.x += d * p.normal.x;
        c.y += d * p.normal.y;
        c.z += d * p.normal.z;
    }
    p.update_equation();
}

} // namespace

TEST(PlaneWidgetInCube, StartsEmptyWithNothingSelected)
{
    PlaneWidgetInCube set;
    EXPECT_TRUE(set.planes.empty());
    EXPECT_TRUE(set.polygons.empty());
    EXPECT_EQ(set.interactionMode + set.invert + set.showAll + set.hidden, 0);
    // Selection is kept as -1 or 1, not as 0 or 1, so a plain truth test on an entry would hold
    // for both.
    for (int s : set.selected)
        EXPECT_EQ(s, -1);
}

TEST(PlaneWidgetInCube, InitBoxPlacesTheEightCornersAtHalfTheEdges)
{
    PlaneWidgetInCube set;
    set.init_box(100, 50, 20);
    // The corner number encodes the signs: bit 0 set means +x, bit 1 set means -y and bit 2 set
    // means -z. Corner 6 is therefore (-50, -25, -10).
    const float expected[8][3] = {
        {-50, 25, 10}, {50, 25, 10}, {-50, -25, 10}, {50, -25, 10},
        {-50, 25, -10}, {50, 25, -10}, {-50, -25, -10}, {50, -25, -10},
    };
    for (int c = 0; c < 8; ++c)
        expectVec(set.cubeCorners[c], expected[c][0], expected[c][1], expected[c][2]);

    set.init(8);
    expectVec(set.cubeCorners[0], -4, 4, 4);
    expectVec(set.cubeCorners[7], 4, -4, -4);
}

TEST(PlaneWidgetInCube, FacePlanesFollowTheTableAndKeepTheInside)
{
    // One row of the expected table. The planes come in opposite pairs, 0 and 1 across z, 2 and 3
    // across x, 4 and 5 across y; both of a pair share the axes, and only the normals, which point
    // into the box, differ in sign.
    struct Face {
        int corners[4];
        Vector normal;
        Vector axis1, axis2, faceAxis;
    };
    const Vector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // In each row axis1 x axis2 = faceAxis. The corner order fixes the normal: for plane 0 the way
    // from 0 to 1 is +x and from 1 to 3 is -y, and their cross product is -z.
    const Face faces[6] = {
        {{0, 1, 3, 2}, Vector(0, 0, -1), X, Y, Z},
        {{6, 7, 5, 4}, Vector(0, 0, 1), X, Y, Z},
        {{1, 5, 7, 3}, Vector(-1, 0, 0), Y, Z, X},
        {{2, 6, 4, 0}, Vector(1, 0, 0), Y, Z, X},
        {{4, 5, 1, 0}, Vector(0, -1, 0), Z, X, Y},
        {{3, 7, 6, 2}, Vector(0, 1, 0), Z, X, Y},
    };
    PlaneWidgetInCube set;
    set.init_box(100, 50, 20);
    ASSERT_EQ(set.planes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const CutPlane& p = set.planes[size_t(i)];
        const Face& f = faces[i];
        SCOPED_TRACE("plane " + std::to_string(i));
        EXPECT_EQ(p.orientation(), i + 1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.baseCorners[k], set.cubeCorners[f.corners[k]]);
            EXPECT_EQ(p.corners[k], p.baseCorners[k]);
        }
        expectVec(p.normal, f.normal.x, f.normal.y, f.normal.z);
        // On a fresh box entries 0 and 1, the current axes that a tilt changes, equal entries 2
        // and 3.
        EXPECT_EQ(p.basis[0], f.axis1);
        EXPECT_EQ(p.basis[1], f.axis2);
        EXPECT_EQ(p.basis[2], f.axis1);
        EXPECT_EQ(p.basis[3], f.axis2);
        EXPECT_EQ(p.basis[4], f.faceAxis);
        // Zero on the face, positive at the box centre and outside negative.
        EXPECT_NEAR(evaluate(p, p.centre), 0.0, 1e-3);
        EXPECT_GT(evaluate(p, Vector(0, 0, 0)), 0.0);
        EXPECT_LT(evaluate(p, p.centre - p.normal), 0.0);
    }
    expectVec(set.planes[0].centre, 0, 0, 10);
}

TEST(PlaneWidgetInCube, EachFacePolygonRunsCounterclockwiseFromTheFirstCrossing)
{
    // Corner numbers of each face polygon; the first is the first corner met
    // in edge order, the rest follow by angle about the normal.
    const int expected[6][4] = {
        {0, 1, 3, 2}, {4, 6, 7, 5}, {1, 5, 7, 3}, {0, 2, 6, 4}, {0, 4, 5, 1}, {2, 3, 7, 6},
    };
    const float boxes[][3] = {{100, 50, 20}, {2, 2, 2}};
    for (const auto& box : boxes) {
        PlaneWidgetInCube set;
        set.init_box(box[0], box[1], box[2]);
        ASSERT_EQ(set.polygons.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const std::string label = "plane " + std::to_string(i) + " box " + std::to_string(box[0]);
            const std::vector<Vector>& poly = set.polygons[size_t(i)];
            ASSERT_EQ(poly.size(), 4u) << label;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(poly[size_t(k)], set.cubeCorners[expected[i][k]]) << label << " vertex " << k;
            expectCounterclockwise(poly, set.planes[size_t(i)].normal, label);
        }
    }
}

TEST(PlaneWidgetInCube, TiltedPlaneCutsTheBoxWhereItCrossesTheEdges)
{
    PlaneWidgetInCube set;
    set.init(2);
    CutPlane& p = set.planes[0];
    // z = x / 2, still facing down into the box like plane 0.
    p.corners[0] = Vector(-1, 1, -0.5f);
    // The corner order sets which side is kept: (2, 0, 1) x (0, -2, 0) = (2, 0, -4) points down.
    // Listed the other way round, the normal would point up and the polygon would run the other
    // way.
    p.corners[1] = Vector(1, 1, 0.5f);
    p.corners[2] = Vector(1, -1, 0.5f);
    p.corners[3] = Vector(-1, -1, -0.5f);
    p.update_equation();
    // Needs the equation refreshed just before, since the polygon comes from where the plane
    // crosses the box edges; with x at -1 or 1 on the four upright edges, they are cut at z = -0.5
    // and 0.5.
    set.update_polygons();
    const std::vector<Vector>& poly = set.polygons[0];
    ASSERT_EQ(poly.size(), 4u);
    const Vector expected[4] = {Vector(-1, 1, -0.5f), Vector(1, 1, 0.5f), Vector(1, -1, 0.5f),
                                Vector(-1, -1, -0.5f)};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(near(poly[size_t(k)], expected[k])) << k;
    expectCounterclockwise(poly, p.normal, "tilted");
}

TEST(PlaneWidgetInCube, DiagonalPlaneThroughTheCentreCutsAHexagon)
{
    PlaneWidgetInCube set;
    set.init(2);
    CutPlane& p = set.planes[3];
    // x + y + z = 0 with normal (1, 1, 1) / sqrt 3.
    p.corners[0] = Vector(1, -1, 0);
    p.corners[1] = Vector(0, 1, -1);
    p.corners[2] = Vector(-1, 0, 1);
    // Lies outside the box without effect on the result, because the polygon is cut from the box
    // edges and not from the plane's own corners.
    p.corners[3] = Vector(0, -2, 2);
    p.update_equation();
    set.update_polygons();
    const std::vector<Vector>& poly = set.polygons[3];
    // No box corner lies on the plane: their coordinate sums are 3, 1, -1 or -3. Only the six
    // edges from a sum of 1 to -1 are crossed, for instance (1, 1, -1) to (1, -1, -1) at (1, 0,
    // -1).
    ASSERT_EQ(poly.size(), 6u);
    for (const Vector& v : poly) {
        EXPECT_NEAR(v.x + v.y + v.z, 0.0f, 1e-5f);
        // Edge midpoints: one coordinate 0, the others +1 and -1.
        EXPECT_NEAR(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 2.0f, 1e-5f);
    }
    expectCounterclockwise(poly, p.normal, "hexagon");
    // The untouched planes keep their faces.
    EXPECT_EQ(set.polygons[0].size(), 4u);
}

TEST(PlaneWidgetInCube, PlaneSlidOutOfTheBoxKeepsItsOwnCornersAsPolygon)
{
    PlaneWidgetInCube set;
    set.init_box(100, 50, 20);
    CutPlane& p = set.planes[0];
    slide(p, -20.0f); // against the normal: to z = 30, beyond the box
    set.update_polygons();
    const std::vector<Vector>& poly = set.polygons[0];
    ASSERT_EQ(poly.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(poly[size_t(k)], p.corners[k]);
        EXPECT_NEAR(poly[size_t(k)].z, 30.0f, 1e-5f);
    }
}

TEST(PlaneWidgetInCube, SortPlanesPutsTheNearestFirstAndTiesToTheLowerIndex)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; Vector eye; std::vector<int> order; };
    // The cube has its face centres 5 from the origin. From (0, 0, 100) the top is 95 away, the
    // four sides tie at about 100.1 and the bottom is 105 away. When no distance beats the
    // starting limit, as with NaN, each round keeps pick 0, so order may repeat an index and is
    // then no permutation.
    const Case cases[] = {
        {"above the top", Vector(0, 0, 100), {0, 2, 3, 4, 5, 1}},
        {"at the centre", Vector(0, 0, 0), {0, 1, 2, 3, 4, 5}},
        {"beyond x = -X/2", Vector(-100, 0, 0), {3, 0, 1, 4, 5, 2}},
        {"near a corner", Vector(100, 100, 100), {0, 2, 4, 1, 3, 5}},
        {"too far to beat 1e14", Vector(1e15f, 0, 0), {0, 0, 0, 0, 0, 0}},
        {"not a number", Vector(nan, 0, 0), {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PlaneWidgetInCube set;
        set.init(10);
        set.sort_planes(c.eye);
        EXPECT_EQ(set.order, c.order) << c.name;
    }
}

TEST(PlaneWidgetInCube, SortPlanesRepeatsThePreviousPickWhenNothingIsNearer)
{
    PlaneWidgetInCube set;
    set.init(10);
    set.planes[0].centre = Vector(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    // The other centres are all 5 away and go by index; the sixth round finds only plane 0, which
    // never compares nearer, and repeats 5.
    set.sort_planes(Vector(0, 0, 0));
    EXPECT_EQ(set.order, (std::vector<int>{1, 2, 3, 4, 5, 5}));
}

TEST(PlaneWidgetInCube, ToggleSelectFlipsOnlyValidPlanes)
{
    PlaneWidgetInCube set;
    set.init(10);
    for (int bad : {6, -1, 100}) {
        set.toggle_select(bad);
        for (int s : set.selected)
            EXPECT_EQ(s, -1) << bad;
    }
    set.toggle_select(2);
    EXPECT_EQ(set.selected[2], 1);
    set.toggle_select(4);
    EXPECT_EQ(set.selected[4], 1);
    set.toggle_select(2);
    EXPECT_EQ(set.selected[2], -1);
    EXPECT_EQ(set.selected[4], 1);
}

TEST(PlaneWidgetInCube, InitBoxDeselectsAndKeepsTheFlags)
{
    PlaneWidgetInCube set;
    set.init(10);
    set.toggle_select(1);
    set.interactionMode = 2;
    set.invert = 1;
    set.showAll = 1;
    set.hidden = 1;
    set.init_box(4, 5, 6);
    EXPECT_EQ(set.selected[1], -1);
    EXPECT_EQ(set.interactionMode, 2);
    EXPECT_EQ(set.invert, 1);
    EXPECT_EQ(set.showAll, 1);
    EXPECT_EQ(set.hidden, 1);
    EXPECT_FLOAT_EQ(set.boxSize[2], 6.0f);
}

TEST(PlaneWidgetInCube, ResetAllPutsEveryPlaneBackAndClearsItsRecords)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    for (CutPlane& p : set.planes) {
        slide(p, 1.0f);
        p.angle1 = 0.3f;
        p.angle2 = -0.2f;
        p.slideDistance = 1.0f;
    }
    set.toggle_select(3);
    set.showAll = 1;
    set.reset_all();
    PlaneWidgetInCube fresh;
    fresh.init_box(10, 6, 4);
    for (size_t i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(set.planes[i].corners[k], fresh.planes[i].corners[k]);
        EXPECT_EQ(set.planes[i].angle1 + set.planes[i].angle2 + set.planes[i].slideDistance, 0.0f);
        EXPECT_EQ(set.selected[i], -1);
    }
    EXPECT_EQ(set.showAll, 1);
}

TEST(PlaneWidgetInCube, ResetSelectedRestoresOnlyTheSelectedPlanes)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    slide(set.planes[0], 1.0f);
    slide(set.planes[1], 1.0f);
    set.planes[1].angle1 = 0.25f;
    // Current axes as a tilt of the view leaves them.
    set.planes[0].basis[1] = Vector(0, 0.6f, 0.8f);
    set.planes[1].basis[1] = Vector(0, 0.6f, 0.8f);
    set.update_polygons();

    // Nothing selected: no plane moves, the polygons are recomputed.
    set.polygons.clear();
    // The list emptied above comes back although no plane is reset, so the rebuild does not depend
    // on the selection.
    set.reset_selected();
    EXPECT_NEAR(set.planes[0].centre.z, 1.0f, 1e-5f);
    ASSERT_EQ(set.polygons.size(), 6u);
    EXPECT_NEAR(set.polygons[0][0].z, 1.0f, 1e-5f);

    set.toggle_select(0);
    set.reset_selected();
    // Plane 0 returns from z = 1 to 2; plane 1, slid from -2 to -1 and not selected, stays there
    // with its angle and tilted axis.
    EXPECT_NEAR(set.planes[0].centre.z, 2.0f, 1e-5f);
    EXPECT_NEAR(set.polygons[0][0].z, 2.0f, 1e-5f);
    EXPECT_NEAR(set.planes[1].centre.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(set.planes[1].angle1, 0.25f);
    // Later tilts start again from the face's own axes.
    EXPECT_EQ(set.planes[0].basis[1], Vector(0, 1, 0));
    EXPECT_EQ(set.planes[0].basis[4], Vector(0, 0, 1));
    EXPECT_EQ(set.planes[1].basis[1], Vector(0, 0.6f, 0.8f));
    // Unlike reset_all, this reset leaves the selection standing.
    EXPECT_EQ(set.selected[0], 1);
    EXPECT_EQ(set.selected[1], -1);
}

TEST(PlaneWidgetInCube, DragMovesOnlyTheSelectedPlanesAndTheirPolygons)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);

    // No selection: nothing moves.
    set.begin_drag(Vector(0, 100), 3);
    set.drag(Vector(0, 90));
    for (size_t i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(set.planes[i].corners[k], set.planes[i].baseCorners[k]);

    set.toggle_select(0);
    set.toggle_select(5);
    // Starts the drag anew at y = 100, so that the move to 101 counts as 1. Plane 0 has normal -z
    // and goes from z = 2 to 3; plane 5 has normal +y and goes from y = -3 to -4.
    set.begin_drag(Vector(0, 100), 3);
    set.drag(Vector(0, 101)); // down by 1: against each normal
    EXPECT_NEAR(set.planes[0].centre.z, 3.0f, 1e-5f);
    EXPECT_NEAR(set.planes[5].centre.y, -4.0f, 1e-5f);
    EXPECT_NEAR(set.planes[1].centre.z, -2.0f, 1e-5f);
    // Slid out of the box: the polygon is the plane itself.
    EXPECT_NEAR(set.polygons[0][0].z, 3.0f, 1e-5f);

    set.end_drag();
    for (const CutPlane& p : set.planes) {
        EXPECT_EQ(p.trackball.sphereMode, 0);
        EXPECT_FALSE(p.trackball.rotating);
    }
    set.drag(Vector(0, 150)); // after the release the pointer moves nothing
    EXPECT_NEAR(set.planes[0].centre.z, 3.0f, 1e-5f);
}

TEST(PlaneWidgetInCube, AnEmptySetIgnoresOperationsThatNeedPlanes)
{
    PlaneWidgetInCube set;
    set.update_polygons();
    set.reset_selected();
    set.toggle_select(0);
    set.begin_drag(Vector(0, 0), 3);
    set.drag(Vector(0, 5));
    set.end_drag();
    set.sort_planes(Vector(0, 0, 0));
    EXPECT_TRUE(set.planes.empty());
    EXPECT_TRUE(set.polygons.empty());
    // The order gets its six entries even without planes, so they must not be used to index planes
    // before checking that there are any.
    EXPECT_EQ(set.order.size(), 6u);
}
