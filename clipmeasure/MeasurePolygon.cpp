/*
 * Flattens a vertex list onto the plane that fits it best and derives fill triangles and an area
 * from the flat outline. triangulateMeasurement and measuredPolygonArea both go through
 * polygonInItsPlane, which runs the PCA and picks the two axes to keep. Each outline vertex
 * carries its list index in w through the ear clipping, which lets the triangles come back as
 * plain indices.
 */
#include "MeasurePolygon.h"

#include "PCA.h"
#include "PolygonTriangulation.h"

#include <cmath>

PolygonOutline polygonInItsPlane(const std::vector<Vector>& points)
{
    PolygonOutline result;
    if (points.empty())
        return result;

    PCA pca;
    pca.points = points;
    pca.compute();
    pca.project();
    if (pca.axes.size() < 3 || pca.projected.size() != points.size())
        return result;

    // The axis of least spread: ties keep the earlier axis.
    int dropped = 0;
    for (int j = 1; j < 3; ++j)
        if (pca.axes[size_t(j)].w < pca.axes[size_t(dropped)].w)
            dropped = j;
    // The two kept axes in ascending order: dropping 0 leaves 1 and 2, dropping 1 leaves 0 and 2,
    // dropping 2 leaves 0 and 1.
    const int first = dropped == 0 ? 1 : 0;
    const int second = dropped == 2 ? 1 : 2;

    result.outline.reserve(points.size());
    for (size_t k = 0; k < pca.projected.size(); ++k) {
        Vector p = pca.projected[k];
        p.round(4);
        result.outline.emplace_back(p[first], p[second], 0.0f, float(k));
        if (k + 1 == pca.projected.size())
            result.lastProjected = p;
    }
    return result;
}

std::vector<int> triangulateMeasurement(std::vector<Vector>& points, Vector* lastProjected)
{
    for (size_t k = 0; k < points.size(); ++k)
        points[k].w = float(k);
    const PolygonOutline plane = polygonInItsPlane(points);
    if (lastProjected)
        *lastProjected = plane.lastProjected;

    std::vector<Vector> triangles;
    triangulatePolygon(plane.outline, triangles);
    std::vector<int> indices;
    indices.reserve(triangles.size());
    for (const Vector& corner : triangles)
        indices.push_back(int(corner.w));
    return indices;
}

float measuredPolygonArea(const std::vector<Vector>& points)
{
    if (points.size() < 3)
        return 0.0f;
    // The sign of the shoelace sum only tells the winding, so it is removed.
    return std::fabs(polygonArea(polygonInItsPlane(points).outline));
}
