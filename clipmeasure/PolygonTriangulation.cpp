/*
 * Cuts a 2D outline into triangles by repeatedly clipping an ear, a convex corner whose triangle
 * holds no other remaining vertex. triangulatePolygon takes the winding from polygonArea, then
 * walks a shrinking list of point indices and puts candidate corners to isEar, which relies on
 * pointInTriangle. Both tests assume counter-clockwise order, so the list is put in that order
 * before the first test.
 */
#include "PolygonTriangulation.h"

namespace {

// A corner flatter than this is not clipped, so collinear runs are never
// cut into zero-area triangles.
constexpr float EPSILON = 1e-10f;

} // namespace

float polygonArea(const std::vector<Vector>& outline)
{
    const int n = int(outline.size());
    float a = 0.0f;
    // p trails q by one and starts on the last point, so the closing edge is counted too; an empty
    // outline gives 0.
    for (int p = n - 1, q = 0; q < n; p = q++)
        a += outline[size_t(p)].x * outline[size_t(q)].y - outline[size_t(q)].x * outline[size_t(p)].y;
    return a * 0.5f;
}

bool pointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py)
{
    const float c1 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    const float c2 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    const float c3 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return c1 >= 0.0f && c2 >= 0.0f && c3 >= 0.0f;
}

bool isEar(const std::vector<Vector>& outline, int u, int v, int w, int nv, const int* order)
{
    const Vector& A = outline[size_t(order[u])];
    const Vector& B = outline[size_t(order[v])];
    const Vector& C = outline[size_t(order[w])];
    // Twice the signed area of A, B, C: negative at a reflex corner, near zero on a straight run.
    if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < EPSILON)
        return false;
    for (int p = 0; p < nv; ++p) {
        if (p == u || p == v || p == w)
            continue;
        const Vector& P = outline[size_t(order[p])];
        if (pointInTriangle(A.x, A.y, B.x, B.y, C.x, C.y, P.x, P.y))
            return false;
    }
    return true;
}

bool triangulatePolygon(const std::vector<Vector>& outline, std::vector<Vector>& result)
{
    const int n = int(outline.size());
    if (n < 3)
        return false;

    // The working order runs counter-clockwise whatever the outline's own sense.
    std::vector<int> order(static_cast<size_t>(n));
    const bool counterClockwise = polygonArea(outline) > 0.0f;
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = counterClockwise ? i : n - 1 - i;

    int nv = n;
    int attempts = 2 * nv;
    int v = nv - 1;
    while (nv > 2) {
        // A full round of corners without an ear: nothing left can be clipped.
        if (attempts <= 0)
            return false;
        --attempts;

        int u = v;
        // Clipping the last position leaves v equal to nv, hence the wrap.
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;

        if (isEar(outline, u, v, w, nv, order.data())) {
            result.push_back(outline[size_t(order[size_t(u)])]);
            result.push_back(outline[size_t(order[size_t(v)])]);
            result.push_back(outline[size_t(order[size_t(w)])]);
            // The old w becomes the next u, so a counter-clockwise square 0, 1, 2, 3 yields the
            // triangles 3, 0, 1 and 1, 2, 3.
            order.erase(order.begin() + v);
            --nv;
            attempts = 2 * nv;
        }
    }
    return true;
}
