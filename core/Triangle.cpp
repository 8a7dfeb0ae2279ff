#include "Triangle.h"

#include <cmath>

float Triangle::updatePlane()
{
    return plane.planeNormal(*vertex0, *vertex1, *vertex2);
}

bool Triangle::intersectSegment(const Vector& a, const Vector& b, Vector& hit)
{
    const float area2 = updatePlane();
    // A triangle without area has no normal (0/0); every test below would
    // then be false and a NaN point would pass as a hit.
    if (!(area2 > 0.0f) || !std::isfinite(area2))
        return false;
    const Vector& n = plane;

    const float da = (a - *vertex0).dot(n);
    const float db = (b - *vertex0).dot(n);
    if (da * db >= 0.0f || da == db)
        return false;

    const float t = -da / (db - da);
    const Vector p = a + (b - a) * t;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;

    const Vector* const corners[3] = {vertex0, vertex1, vertex2};
    for (int i = 0; i < 3; ++i) {
        const Vector& s = *corners[i];
        const Vector& e = *corners[(i + 1) % 3];
        Vector inward;
        inward.cross(n, e - s);
        if ((p - s).dot(inward) < 0.0f)
            return false;
    }
    hit = p;
    return true;
}
