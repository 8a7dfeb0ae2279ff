/*
 * Turns a mouse position into a segment and finds what it meets. mouseRay supplies the near and
 * far ends, which nearestOnPlane tests against one plane's polygon. Calling it for several planes
 * with the same Hit leaves the nearest crossing in it, and nearVertex can then look for a measured
 * point close to such a position.
 */
#include "PlanePicking.h"

#include "Triangle.h"

#include <GL/glu.h>
#include <cmath>

namespace PlanePicking {

namespace {

bool unproject(double winX, double winY, double winZ, const double modelview[16], const double projection[16],
               const int viewport[4], Vector& out)
{
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    if (gluUnProject(winX, winY, winZ, modelview, projection, viewport, &x, &y, &z) != GL_TRUE)
        return false;
    out = Vector(float(x), float(y), float(z), 1.0f);
    // Tested after the narrowing to float, because a finite double can still overflow to infinity
    // there.
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

} // namespace

bool mouseRay(int x, int y, int viewWidth, int viewHeight, const double modelview[16],
              const double projection[16], const int viewport[4], Vector& nearPoint, Vector& farPoint)
{
    const double winX = double(x);
    // Flips y and adds the vertical centring. For an 800 x 600 view, y = 0 gives 800 - (0 + 100) =
    // 700 and y = 600 gives 100, so the view shows the band from 100 to 700 of the square
    // viewport.
    const double winY = double(viewWidth) - (double(y) + double(viewWidth - viewHeight) * 0.5);
    // Local results keep the caller's points unchanged when either end fails.
    Vector p0, p1;
    if (!unproject(winX, winY, 0.0, modelview, projection, viewport, p0)
        || !unproject(winX, winY, 1.0, modelview, projection, viewport, p1))
        return false;
    nearPoint = p0;
    farPoint = p1;
    return true;
}

bool nearestOnPlane(const std::vector<Vector>& polygon, const Vector& centre, int plane, const Vector& nearPoint,
                    const Vector& farPoint, Hit& best)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    // The triangles hold pointers to their vertices, so the centre and corners are copied into
    // locals that outlive every test.
    Vector c = centre;
    std::vector<Vector> corners(polygon);
    bool changed = false;
    auto test = [&](size_t a, size_t b) {
        Triangle t;
        t.vertex0 = &corners[a];
        t.vertex1 = &corners[b];
        t.vertex2 = &c;
        Vector h;
        if (!t.intersectSegment(farPoint, nearPoint, h))
            return;
        const float d = (h - nearPoint).length();
        // On a tie the earlier hit stays, for instance when the segment crosses an edge shared by
        // two fan triangles.
        if (d < best.distance) {
            best.plane = plane;
            best.point = Vector(h.x, h.y, h.z, 1.0f);
            best.normal = t.plane;
            best.distance = d;
            changed = true;
        }
    };
    for (size_t i = 1; i < n; ++i)
        test(i - 1, i);
    test(n - 1, 0);
    return changed;
}

int nearVertex(const std::vector<Vector>& points, const Vector& h)
{
    int found = -1;
    // The loop runs on after a match, so a later point replaces an earlier one even if that one is
    // closer. A difference of 4.9 on every axis matches, while exactly 5 on one axis does not.
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector& p = points[i];
        if (std::fabs(h.x - p.x) < 5.0f && std::fabs(h.y - p.y) < 5.0f && std::fabs(h.z - p.z) < 5.0f)
            found = int(i);
    }
    return found;
}

} // namespace PlanePicking
