#pragma once
// Turns mouse drags into rotations. The renderer holds one for the view and
// every clipping plane holds one to tilt itself. A drag maps window points
// onto a unit sphere and turns by the quaternion of the start and end sphere
// points, which is deliberately not normalised: a drag turns by twice the arc.
// Cheap: a few dozen float operations per mouse move.
#include "Vector.h"

class Trackball
{
public:
    Trackball();
    Trackball(float width, float height);
    ~Trackball() = default;

    Trackball(const Trackball&) = default;
    // Keeps the target's scaleX/scaleY: a view reset that assigns a fresh
    // trackball must not lose the current viewport mapping.
    Trackball& operator=(const Trackball& o);

    void setViewportSize(float width, float height);
    // Maps window pixels (x right, y down) onto the unit sphere; out.w is not written.
    void projectToSphere(const Vector& point, Vector& out) const;
    void beginRotation(const Vector& point);
    void updateRotation(const Vector& point);
    void mouseMotion(const Vector& point);

    // 0 maps x and y, 1 only y, 2 only x, other values neither.
    int sphereMode = 0;
    // 0-2 axis as is, 3-4 x and z exchanged, 5-6 y and z exchanged, others no rotation.
    int axisMode = 0;
    bool rotating = false;
    float transform[16];    // rotation times a uniform scale, plus translation
    float lastRotation[9];  // rotation when the current drag began
    float thisRotation[9];  // current rotation
    Vector startPoint;
    Vector endPoint;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
};
