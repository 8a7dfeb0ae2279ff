#pragma once
// Mouse-ray picking on the clipping planes, for choosing a plane and for
// placing and finding measurement vertices on the selected one. A window
// position becomes a segment from the near to the far plane through the
// renderer's last pick matrices; each plane's polygon is covered by a fan of
// triangles around its centre and the segment is tested against them.
// No OpenGL context is needed (gluUnProject is plain arithmetic); the fans
// are rebuilt on every call, a few dozen flops per triangle.
#include "Vector.h"

#include <vector>

namespace PlanePicking {

// The segment under window position (x, y) (y downwards, as Qt gives it) of
// a view viewWidth x viewHeight whose frame maps the square viewport
// (0, 0, viewWidth, viewWidth) centred vertically on the view. False when
// either unprojection fails or gives a non-finite point (singular matrices,
// as before the first frame): then nothing may be picked.
bool mouseRay(int x, int y, int viewWidth, int viewHeight, const double modelview[16],
              const double projection[16], const int viewport[4], Vector& nearPoint, Vector& farPoint);

// Hits farther than this are not hits; also the start of the nearest search.
constexpr float kFarthestHit = 1e28f;

struct Hit
{
    int plane = -1;         // -1: nothing hit
    Vector point;           // where the segment crosses the plane
    Vector normal;          // unit normal of the fan triangle crossed
    float distance = kFarthestHit; // |point - near end|
};

// Tests the segment against the fan of one plane (polygon u0..u(n-1) around
// centre: (u(i-1), u(i), centre), then (u(n-1), u0, centre)), tagging hits
// with plane; best takes a hit only when it is strictly nearer than best.
// Returns whether best changed. An empty polygon cannot be hit.
bool nearestOnPlane(const std::vector<Vector>& polygon, const Vector& centre, int plane, const Vector& nearPoint,
                    const Vector& farPoint, Hit& best);

// The highest index of points within 5 of h along each axis (strictly), or -1.
int nearVertex(const std::vector<Vector>& points, const Vector& h);

} // namespace PlanePicking
