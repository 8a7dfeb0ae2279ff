/*
 * Turns pointer drags into a rotation by placing the start and current points on a unit sphere and
 * rotating along the arc between them. beginRotation keeps the rotation reached so far, and each
 * updateRotation combines it with the whole arc from the start point, so the moves of one drag do
 * not pile up.
 */
#include "Trackball.h"

#include <cmath>
#include <cstring>

Trackball::Trackball()
{
    matrix4_identity(transform);
    matrix3_identity(lastRotation);
    matrix3_identity(thisRotation);
}

Trackball::Trackball(float width, float height) : Trackball()
{
    setViewportSize(width, height);
}

Trackball& Trackball::operator=(const Trackball& o)
{
    if (this == &o)
        return *this;
    sphereMode = o.sphereMode;
    axisMode = o.axisMode;
    rotating = o.rotating;
    std::memcpy(transform, o.transform, sizeof transform);
    std::memcpy(lastRotation, o.lastRotation, sizeof lastRotation);
    std::memcpy(thisRotation, o.thisRotation, sizeof thisRotation);
    startPoint = o.startPoint;
    endPoint = o.endPoint;
    return *this;
}

void Trackball::setViewportSize(float width, float height)
{
    // Maps pixels 0 to width - 1 onto 0 to 2, which projectToSphere shifts to -1 to 1: at width
    // 801, x = 400 lands on 0. A size of 1 would divide by zero.
    scaleX = 1.0f / ((width - 1.0f) * 0.5f);
    scaleY = 1.0f / ((height - 1.0f) * 0.5f);
}

void Trackball::projectToSphere(const Vector& point, Vector& out) const
{
    float X = point.x;
    float Y = point.y;
    if (sphereMode == 0 || sphereMode == 2)
        X = point.x * scaleX - 1.0f;
    if (sphereMode == 0 || sphereMode == 1)
        Y = 1.0f - point.y * scaleY;
    const float d = X * X + Y * Y;
    // Points outside the unit circle are pulled onto its rim, (3, 4) to (0.6, 0.8, 0); those
    // inside are lifted onto the sphere, (0.6, 0) to (0.6, 0, 0.8).
    if (d > 1.0f) {
        const float r = std::sqrt(d);
        out.x = X / r;
        out.y = Y / r;
        out.z = 0.0f;
    } else {
        out.x = X;
        out.y = Y;
        out.z = std::sqrt(1.0f - d);
    }
}

void Trackball::beginRotation(const Vector& point)
{
    std::memcpy(lastRotation, thisRotation, sizeof lastRotation);
    rotating = true;
    projectToSphere(point, startPoint);
}

void Trackball::updateRotation(const Vector& point)
{
    projectToSphere(point, endPoint);
    Vector c;
    c.cross(startPoint, endPoint);
    Vector q(0.0f, 0.0f, 0.0f, 0.0f);
    // Parallel or opposite points give no usable axis, so q stays zero.
    if (c.length() > 1e-5f) {
        switch (axisMode) {
        case 0: case 1: case 2: q = Vector(c.x, c.y, c.z, 0.0f); break;
        case 3: case 4: q = Vector(c.z, c.y, c.x, 0.0f); break;
        case 5: case 6: q = Vector(c.x, c.z, c.y, 0.0f); break;
        default: break; // zero axis: no rotation
        }
        q.w = startPoint.dot(endPoint);
    }
    // Unnormalised on purpose: sine and cosine of the arc as parts double the angle.
    matrix3_from_quaternion(thisRotation, q);
    matrix3_multiply(thisRotation, lastRotation);
    matrix4_set_rotation_keep_scale(transform, thisRotation);
}

void Trackball::mouseMotion(const Vector& point)
{
    if (rotating)
        updateRotation(point);
}
