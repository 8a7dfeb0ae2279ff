/*
 * Drives a trackball with window points and reads its matrices back. A drag is beginRotation at
 * the start point, then mouseMotion or updateRotation at the end point: the first saves
 * thisRotation in lastRotation, the second combines that saved rotation with the turn between the
 * two sphere points and carries the result into transform. Matrices are column-major. Most tests
 * use a 512 x 512 view, where the scale is 1 / 255.5 and the expected numbers can be worked out by
 * hand.
 */
#include "Trackball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A tolerance of 0 asks for exact equality and suits matrices that are only copied or left alone;
// the default allows for float rounding.
void expectMatrix3(const float* m, const float (&expected)[9], float tol = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], tol) << "element " << i;
}

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// On a 512 x 512 view the centre is the sphere's pole and (511, 255.5) the
// point (1, 0, 0) on the equator: a quarter arc.
const Vector kCentre(255.5f, 255.5f);
const Vector kRightEdge(511.0f, 255.5f);

// The drag is never ended, so the trackball returned is still rotating; the assignment test
// depends on that.
Trackball dragged(int axisMode, const Vector& from, const Vector& to)
{
    Trackball t(512, 512);
    t.axisMode = axisMode;
    t.beginRotation(from);
    t.mouseMotion(to);
    return t;
}

} // namespace

TEST(Trackball, DefaultConstructionIsIdentityWithNoViewportMapping)
{
    Trackball t;
    EXPECT_EQ(t.sphereMode, 0);
    EXPECT_EQ(t.axisMode, 0);
    EXPECT_FALSE(t.rotating);
    expectMatrix3(t.lastRotation, kIdentity3, 0);
    expectMatrix3(t.thisRotation, kIdentity3, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.transform[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_EQ(t.startPoint, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t.scaleX, 0.0f);
    EXPECT_EQ(t.scaleY, 0.0f);
}

TEST(Trackball, ViewportOf512MapsCentreToPoleAndCornerToRim)
{
    Trackball t(512, 512);
    EXPECT_FLOAT_EQ(t.scaleX, 1.0f / 255.5f);
    EXPECT_FLOAT_EQ(t.scaleY, 1.0f / 255.5f);

    // The odd starting values show which components projectToSphere writes.
    Vector out(9.0f, 9.0f, 9.0f, 7.0f);
    t.projectToSphere(kCentre, out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    EXPECT_EQ(out.w, 7.0f) << "w is not written";

    // The window corner maps to (-1, 1), as y is flipped. Its length of about 1.414 lies outside
    // the sphere, so it is scaled back to the rim with z = 0.
    t.projectToSphere(Vector(0.0f, 0.0f), out);
    EXPECT_FLOAT_EQ(out.x, -0.70710677f);
    EXPECT_FLOAT_EQ(out.y, 0.70710677f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(Trackball, SphereModeChoosesWhichCoordinatesAreMapped)
{
    // Window point (383.25, 127.75) maps to (0.5, 0.5); 0.25 is taken as it comes.
    struct Case { int mode; float px, py; float x, y; };
    // In mode 0, x is 383.25 / 255.5 - 1 = 0.5 and y is 1 - 127.75 / 255.5 = 0.5. Values outside 0
    // to 2 leave both coordinates as given.
    const Case cases[] = {
        {0, 383.25f, 127.75f, 0.5f, 0.5f},
        {1, 0.25f, 127.75f, 0.25f, 0.5f},   // only y mapped
        {2, 383.25f, 0.25f, 0.5f, 0.25f},   // only x mapped
        {3, 0.25f, 0.5f, 0.25f, 0.5f},      // neither
        {-1, 0.25f, 0.5f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        Trackball t(512, 512);
        t.sphereMode = c.mode;
        Vector out;
        t.projectToSphere(Vector(c.px, c.py), out);
        EXPECT_NEAR(out.x, c.x, 1e-5f) << "mode " << c.mode;
        EXPECT_NEAR(out.y, c.y, 1e-5f) << "mode " << c.mode;
        EXPECT_NEAR(out.z, std::sqrt(1.0f - c.x * c.x - c.y * c.y), 1e-5f) << "mode " << c.mode;
    }
}

TEST(Trackball, QuarterArcDragTurnsByHalfATurnAboutTheAxisChosenByAxisMode)
{
    // The cross product of pole and equator point is the y axis.
    const float aboutY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    // The half turn is twice the quarter arc dragged. With y and z exchanged, the axis (0, 1, 0)
    // becomes (0, 0, 1).
    const float aboutZ[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    struct Case { int axisMode; const float* expected; };
    const Case cases[] = {
        {0, aboutY}, {2, aboutY},
        {3, aboutY}, {4, aboutY},   // x and z exchanged: y stays
        {5, aboutZ}, {6, aboutZ},   // y and z exchanged
        {7, kIdentity3}, {100, kIdentity3}, {-1, kIdentity3},
    };
    // Each drag starts from identity, so the unlisted modes show that no turn is applied.
    for (const Case& c : cases) {
        const Trackball t = dragged(c.axisMode, kCentre, kRightEdge);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(t.thisRotation[i], c.expected[i], 1e-5f)
                << "axisMode " << c.axisMode << " element " << i;
    }
}

TEST(Trackball, TinyOrZeroDragKeepsTheStartingRotation)
{
    // A thousandth of a pixel at the pole gives a cross product of about 4e-6.
    const Vector tinyMove(255.5f + 1e-3f, 255.5f);
    const float start[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}; // 90 degrees about z
    for (const Vector& to : {kCentre, tinyMove}) {
        Trackball t(512, 512);
        // Goes into thisRotation because beginRotation copies that into lastRotation, the base of
        // the drag.
        std::copy(start, start + 9, t.thisRotation);
        t.beginRotation(kCentre);
        t.updateRotation(to);
        expectMatrix3(t.thisRotation, start, 0);
    }
}

TEST(Trackball, DragRotationIsAppliedAfterTheRotationTheDragBeganWith)
{
    Trackball t(512, 512);
    const float rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(rz90, rz90 + 9, t.thisRotation);
    t.beginRotation(kCentre);
    expectMatrix3(t.lastRotation, rz90, 0);
    EXPECT_TRUE(t.rotating);
    t.updateRotation(kRightEdge);
    // Ry(180) * Rz(90), column-major; the other order would be (0,-1,0, -1,0,0, 0,0,-1).
    const float expected[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    expectMatrix3(t.thisRotation, expected);
    // The base must not move during a drag, or each further motion would add to the one before.
    expectMatrix3(t.lastRotation, rz90, 0);
}

TEST(Trackball, DragKeepsTheScaleAndTranslationOfTheTransform)
{
    Trackball t(512, 512);
    // The diagonal carries a uniform scale of 2.5 on an identity rotation, and elements 12 and 13
    // the translation. After the half turn about y the diagonal is -2.5, 2.5, -2.5.
    for (int i : {0, 5, 10})
        t.transform[i] = 2.5f;
    t.transform[12] = 7.0f;
    t.transform[13] = -3.0f;
    t.beginRotation(kCentre);
    t.updateRotation(kRightEdge);
    const float expected[16] = {-2.5f, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, -2.5f, 0, 7.0f, -3.0f, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(t.transform[i], expected[i], 1e-5f) << "element " << i;
}

TEST(Trackball, MouseMotionRotatesOnlyDuringADrag)
{
    Trackball t(512, 512);
    // Set by hand to the pole, so that a motion wrongly taken as a drag would show up as a half
    // turn.
    t.startPoint = Vector(0.0f, 0.0f, 1.0f);
    t.mouseMotion(kRightEdge);
    expectMatrix3(t.thisRotation, kIdentity3, 0);
    EXPECT_EQ(t.endPoint, Vector(0.0f, 0.0f, 0.0f));
}

TEST(Trackball, AssignmentCopiesTheRotationStateButKeepsTheViewportMapping)
{
    const Trackball source = dragged(5, kCentre, kRightEdge);
    // A view of another size, whose scales 2 / 99 and 2 / 49 cannot be confused with the source's.
    Trackball target(100, 50);
    target = source;
    EXPECT_FLOAT_EQ(target.scaleX, 1.0f / 49.5f);
    EXPECT_FLOAT_EQ(target.scaleY, 1.0f / 24.5f);
    EXPECT_EQ(target.axisMode, 5);
    EXPECT_TRUE(target.rotating);
    expectMatrix3(target.thisRotation, source.thisRotation, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.transform[i], source.transform[i]);
    EXPECT_EQ(target.startPoint, source.startPoint);
    EXPECT_EQ(target.endPoint, source.endPoint);

    Trackball viewed(512, 512);
    // The default object has scales of 0; copying them would leave the view without a mapping.
    viewed = Trackball();
    EXPECT_FLOAT_EQ(viewed.scaleX, 1.0f / 255.5f) << "a reset keeps the mapping";
}
