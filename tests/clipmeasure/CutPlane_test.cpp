// One clipping plane: construction, equation, the three drag modes and the
// rebuild of the corners from the base corners.
#include "CutPlane.h"
#include "PlaneWidgetInCube.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The trackball of a plane maps an 800 x 800 window: its centre is 399.5.
constexpr float kCentre = 399.5f;

// Face z = +2 of a 10 x 6 x 4 box, as the plane set builds it (normal -z).
CutPlane topFace(int orientation = 1)
{
    return CutPlane(Vector(-5, 3, 2), Vector(5, 3, 2), Vector(5, -3, 2), Vector(-5, -3, 2), orientation);
}

double evaluate(const CutPlane& p, const Vector& q)
{
    return p.equation[0] * q.x + p.equation[1] * q.y + p.equation[2] * q.z + p.equation[3];
}

void expectVec(const Vector& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(CutPlane, PlaneOnAFaceKeepsItsBaseCornersAndDescribesThem)
{
    CutPlane p = topFace();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.corners[k], p.baseCorners[k]) << k;
    expectVec(p.centre, 0, 0, 2);
    expectVec(p.normal, 0, 0, -1);
    // (A, B, C) is the unnormalised cross product: -60 z + 120.
    EXPECT_DOUBLE_EQ(p.equation[0], 0.0);
    EXPECT_DOUBLE_EQ(p.equation[1], 0.0);
    EXPECT_DOUBLE_EQ(p.equation[2], -60.0);
    EXPECT_DOUBLE_EQ(p.equation[3], 120.0);
    EXPECT_EQ(p.orientation(), 1);
    EXPECT_EQ(p.trackball.sphereMode, 0);
    EXPECT_FLOAT_EQ(p.trackball.scaleX, 1.0f / kCentre);
    EXPECT_FLOAT_EQ(p.angle1 + p.angle2 + p.slideDistance, 0.0f);
    expectVec(p.basis[0], 1, 0, 0);
    expectVec(p.basis[1], 0, 1, 0);
    for (int k = 2; k < 5; ++k)
        expectVec(p.basis[k], 0, 0, 0);
    for (float r : p.rotation)
        EXPECT_EQ(r, 0.0f);
}

TEST(CutPlane, EquationIsZeroOnThePlaneAndPositiveOnTheNormalSide)
{
    // A tilted quadrilateral: the equation must follow corners 0-2 and the
    // normal, wherever they point.
    CutPlane p = topFace();
    p.corners[0] = Vector(-1, 1, -0.5f);
    p.corners[1] = Vector(1, 1, 0.5f);
    p.corners[2] = Vector(1, -1, 0.5f);
    p.corners[3] = Vector(-1, -1, -0.5f);
    p.update_equation();
    for (const Vector& c : p.corners)
        EXPECT_NEAR(evaluate(p, c), 0.0, 1e-6);
    const Vector ahead = p.centre + p.normal;
    EXPECT_GT(evaluate(p, ahead), 0.0);
    EXPECT_LT(evaluate(p, p.centre - p.normal), 0.0);
    EXPECT_NEAR(p.normal.length(), 1.0f, 1e-6f);
    expectVec(p.centre, 0, 0, 0);
}

TEST(CutPlane, PlaceholderSitsAtTheOriginWithAZeroEquation)
{
    CutPlane p;
    for (int k = 0; k < 4; ++k) {
        expectVec(p.corners[k], 0, 0, 0);
        expectVec(p.baseCorners[k], 0, 0, 0);
    }
    expectVec(p.centre, 0, 0, 0);
    for (double e : p.equation)
        EXPECT_EQ(e, 0.0);
    EXPECT_EQ(p.orientation(), 0);
    EXPECT_FALSE(std::isfinite(p.normal.x)); // no area, no normal
    expectVec(p.basis[2], 1, 0, 0);
    expectVec(p.basis[3], 0, 1, 0);
    expectVec(p.basis[4], 0, 0, 1);
}

TEST(CutPlane, TranslationMovesAgainstTheNormalWhenThePointerGoesDown)
{
    struct Case { float pointerDy; float expectedZ; };
    // Normal (0, 0, -1): pointer down by 10 moves the plane to z = 12.
    const Case cases[] = {{10.0f, 12.0f}, {-10.0f, -8.0f}, {0.0f, 2.0f}};
    for (const Case& c : cases) {
        CutPlane p = topFace();
        p.begin_drag(Vector(300, 400), 3);
        p.update(Vector(300, 400 + c.pointerDy));
        for (const Vector& corner : p.corners)
            EXPECT_NEAR(corner.z, c.expectedZ, 1e-5f) << c.pointerDy;
        expectVec(p.normal, 0, 0, -1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(p.corners[k].x, p.baseCorners[k].x);
            EXPECT_FLOAT_EQ(p.corners[k].y, p.baseCorners[k].y);
        }
    }
}

TEST(CutPlane, TranslationStepsAddUpFromTheLastPointer)
{
    CutPlane p = topFace();
    p.begin_drag(Vector(0, 100), 3);
    p.update(Vector(0, 104));
    p.update(Vector(0, 110));
    p.update(Vector(0, 107));
    EXPECT_FLOAT_EQ(p.lastPoint.y, 107.0f);
    EXPECT_NEAR(p.centre.z, 2.0f + 7.0f, 1e-5f);
}

// Mode 1 turns about the trackball's x axis, mode 2 about its y axis; the
// orientation permutes them onto the two axes of the face. A quarter of the
// way to the rim (0.5 of the unit circle) turns by 60 degrees.
TEST(CutPlane, TiltModesTurnAboutTheFaceAxesAndPivotOnTheFaceCentre)
{
    struct Case { int plane; int mode; int fixedAxis; };
    const Case cases[] = {
        {0, 1, 0}, {0, 2, 1}, // z faces: x, then y
        {2, 1, 2}, {2, 2, 1}, // x faces: z, then y
        {4, 1, 0}, {4, 2, 2}, // y faces: x, then z
        {1, 1, 0}, {3, 2, 1}, {5, 1, 0},
    };
    for (const Case& c : cases) {
        PlaneWidgetInCube set;
        set.init_box(10, 6, 4);
        CutPlane p = set.planes[size_t(c.plane)];
        const Vector rest = p.normal;
        const Vector faceCentre = p.centre;
        if (c.mode == 1) {
            p.begin_drag(Vector(123, kCentre), 1);
            EXPECT_EQ(p.lastPoint.x, 0.0f);
            EXPECT_EQ(p.trackball.sphereMode, 1);
            p.update(Vector(77, kCentre * 0.5f));
        } else {
            p.begin_drag(Vector(kCentre, 321), 2);
            EXPECT_EQ(p.lastPoint.y, 0.0f);
            EXPECT_EQ(p.trackball.sphereMode, 2);
            p.update(Vector(kCentre * 1.5f, 55));
        }
        const std::string label = "plane " + std::to_string(c.plane) + " mode " + std::to_string(c.mode);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.corners[k][c.fixedAxis], p.baseCorners[k][c.fixedAxis], 1e-4f) << label;
        expectVec(p.centre, faceCentre.x, faceCentre.y, faceCentre.z, 1e-4f);
        EXPECT_NEAR(p.normal.dot(rest), 0.5f, 1e-4f) << label;
        EXPECT_NEAR(p.normal[c.fixedAxis], 0.0f, 1e-5f) << label;
    }
}

TEST(CutPlane, UpdateRebuildsCornersFromTheBaseCornersAndTheTransform)
{
    // A slide written straight into the corners (as the view's slots do) is
    // replaced by the trackball's position at the next step.
    CutPlane p = topFace();
    for (Vector& c : p.corners)
        c += Vector(0.0f, 0.0f, 5.0f, 0.0f);
    p.update_equation();
    EXPECT_NEAR(p.centre.z, 7.0f, 1e-6f);
    p.update(Vector(10, 10)); // idle: no drag mode
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.corners[k], p.baseCorners[k]);
    EXPECT_NEAR(p.centre.z, 2.0f, 1e-6f);
}

TEST(CutPlane, OnlyFaceOrientationsLockACoordinate)
{
    // A half turn about x: with z locked the face stays at z = 2; an
    // orientation naming no face lets the turn carry it to z = -2.
    struct Case { int orientation; float expectedZ; };
    const Case cases[] = {{1, 2.0f}, {2, 2.0f}, {0, -2.0f}, {7, -2.0f}, {-3, -2.0f}};
    for (const Case& c : cases) {
        CutPlane p = topFace(c.orientation);
        float* m = p.trackball.transform;
        m[5] = -1.0f;
        m[10] = -1.0f;
        p.update(Vector(0, 0));
        for (const Vector& corner : p.corners)
            EXPECT_NEAR(corner.z, c.expectedZ, 1e-6f) << c.orientation;
    }
}

TEST(CutPlane, EndDragStopsTheDragAndKeepsThePosition)
{
    CutPlane idle = topFace();
    idle.end_drag();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(idle.corners[k], idle.baseCorners[k]);
    EXPECT_FALSE(idle.trackball.rotating);

    CutPlane p = topFace();
    p.begin_drag(Vector(0, kCentre), 1);
    EXPECT_TRUE(p.trackball.rotating);
    p.update(Vector(0, kCentre * 0.5f));
    const Vector tilted = p.normal;
    p.end_drag();
    EXPECT_EQ(p.trackball.sphereMode, 0);
    EXPECT_FALSE(p.trackball.rotating);
    p.update(Vector(0, 0)); // after the drag, pointer moves change nothing
    expectVec(p.normal, tilted.x, tilted.y, tilted.z);
}
