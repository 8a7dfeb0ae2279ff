/*
 * Moves a clipping plane by changing its four corners and then having the plane update its
 * equation from them. slideCorners shifts the corners in place, whereas tilt recomputes them from
 * the base corners and restores the offset. Base corners are only read here.
 */
#include "PlaneMotion.h"

namespace PlaneMotion
{

void slideCorners(CutPlane& plane, float dist)
{
    const Vector& n = plane.normal;
    // With normal (0, 0, 1) and dist 2 each corner rises by 2 in z.
    for (Vector& c : plane.corners) {
        c.x += dist * n.x;
        c.y += dist * n.y;
        c.z += dist * n.z;
    }
    plane.update_equation();
}

namespace
{

Vector meanOf(const Vector (&corners)[4])
{
    Vector m = corners[0];
    m += corners[1];
    m += corners[2];
    m += corners[3];
    return m / 4.0f;
}

Vector crossed(const Vector& a, const Vector& b)
{
    Vector c;
    c.cross(a, b);
    return c;
}

} // namespace

float slideLength(const CutPlane& plane)
{
    Vector d = meanOf(plane.corners) - meanOf(plane.baseCorners);
    d.w = 1.0f;
    return d.length();
}

void tilt(CutPlane& plane, int axis, float ang)
{
    Vector* b = plane.basis;
    const Vector m = meanOf(plane.baseCorners);
    Vector r[4];
    // Taken relative to their mean, so that the rotation turns the corners about the middle of the
    // base and not about the origin.
    for (int k = 0; k < 4; ++k)
        r[k] = plane.baseCorners[k] - m;

    float R[16];
    Vector h;
    if (axis == 1) {
        Vector::rotationMatrix(b[0], ang, R);
        b[1] = b[1] * R;
        h = crossed(b[1], b[0]);
    } else {
        Vector::rotationMatrix(b[1], ang, R);
        b[0] = b[0] * R;
        h = crossed(b[0], b[1]);
    }
    // The first three vectors are the current axes, with h completing them; b[2] to b[4] are the
    // rest axes.
    matrix4_basis_change(plane.rotation, b[0], b[1], h, b[2], b[3], b[4]);

    // The offset the plane has from its base now (slide and earlier tilts
    // about the same centre) is kept.
    const Vector offset = plane.centre - m;
    // The offset was read from the centre above, before any corner is overwritten.
    for (int k = 0; k < 4; ++k) {
        Vector c = r[k] * plane.rotation + m + offset;
        c.w = 1.0f;
        plane.corners[k] = c;
    }
    plane.update_equation();
}

} // namespace PlaneMotion
