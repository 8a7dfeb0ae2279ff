#include "CutPlane.h"

namespace {

// Trackballs of the planes map an 800 x 800 window until the renderer gives
// them the view's size.
constexpr float kInitialViewport = 800.0f;

// The coordinate a turn of the trackball leaves alone: the one normal to the
// face the plane was built on. -1 for orientations that name no face.
int lockedAxis(int orientation)
{
    switch (orientation) {
    case 1: case 2: return 2;
    case 3: case 4: return 0;
    case 5: case 6: return 1;
    default: return -1;
    }
}

} // namespace

CutPlane::CutPlane()
    : trackball(kInitialViewport, kInitialViewport)
{
    for (double& e : equation)
        e = 0.0;
    basis[0] = Vector(1.0f, 0.0f, 0.0f);
    basis[1] = Vector(0.0f, 1.0f, 0.0f);
    basis[2] = Vector(1.0f, 0.0f, 0.0f);
    basis[3] = Vector(0.0f, 1.0f, 0.0f);
    basis[4] = Vector(0.0f, 0.0f, 1.0f);
    matrix4_zero(rotation);
    update(Vector(0.0f, 0.0f, 0.0f));
}

CutPlane::CutPlane(const Vector& c0, const Vector& c1, const Vector& c2, const Vector& c3,
                   int orientation)
    : trackball(kInitialViewport, kInitialViewport)
{
    trackball.axisMode = orientation;
    baseCorners[0] = c0;
    baseCorners[1] = c1;
    baseCorners[2] = c2;
    baseCorners[3] = c3;
    for (double& e : equation)
        e = 0.0;
    basis[0] = Vector(1.0f, 0.0f, 0.0f);
    basis[1] = Vector(0.0f, 1.0f, 0.0f);
    // The plane set assigns the rest frame of the face afterwards.
    for (int k = 2; k < 5; ++k)
        basis[k] = Vector(0);
    matrix4_zero(rotation);
    update(Vector(0.0f, 0.0f, 0.0f));
}

void CutPlane::begin_drag(Vector point, int mode)
{
    trackball.sphereMode = mode;
    if (mode == 1)
        point.x = 0.0f;
    else if (mode == 2)
        point.y = 0.0f;
    trackball.beginRotation(point);
    lastPoint = point;
}

void CutPlane::update(Vector point)
{
    switch (trackball.sphereMode) {
    case 1:
        point.x = 0.0f;
        trackball.mouseMotion(point);
        break;
    case 2:
        point.y = 0.0f;
        trackball.mouseMotion(point);
        break;
    case 3: {
        // Pointer down (y grows) moves the plane against its normal.
        const float dy = lastPoint.y - point.y;
        lastPoint = point;
        trackball.transform[12] += dy * normal.x;
        trackball.transform[13] += dy * normal.y;
        trackball.transform[14] += dy * normal.z;
        break;
    }
    default:
        break;
    }

    // Always from the base corners, so drag steps do not accumulate error;
    // the locked coordinate is taken out so the turn pivots on the face.
    const int lock = lockedAxis(trackball.axisMode);
    for (int k = 0; k < 4; ++k) {
        corners[k] = baseCorners[k];
        if (lock >= 0)
            corners[k][lock] = 0.0f;
        matrix4_transform_point(trackball.transform, corners[k]);
        if (lock >= 0)
            corners[k][lock] += baseCorners[k][lock];
    }
    update_equation();
}

void CutPlane::end_drag()
{
    trackball.sphereMode = 0;
    trackball.rotating = false;
}

void CutPlane::update_equation()
{
    centre = corners[0];
    centre += corners[1];
    centre += corners[2];
    centre += corners[3];
    centre = centre / 4.0f;
    normal = Vector(); // planeNormal divides w as well: start from 1 each time
    normal.planeNormal(corners[0], corners[1], corners[2]);

    const float x1 = corners[0].x, y1 = corners[0].y, z1 = corners[0].z;
    const float x2 = corners[1].x, y2 = corners[1].y, z2 = corners[1].z;
    const float x3 = corners[2].x, y3 = corners[2].y, z3 = corners[2].z;
    const float A = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
    const float B = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
    const float C = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
    const float D = -(x1 * (y2 * z3 - y3 * z2) + x2 * (y3 * z1 - y1 * z3) + x3 * (y1 * z2 - y2 * z1));
    equation[0] = A;
    equation[1] = B;
    equation[2] = C;
    equation[3] = D;
}
