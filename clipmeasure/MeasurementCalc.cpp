/*
 * Computes lengths, areas and a volume from vertices whose coordinates are first multiplied by a
 * factor per axis. MeasureScale::factors builds such factors in the form the scale arguments take.
 * polygonArea passes its scaled points on to measuredPolygonArea, while the others work from
 * scaled distances.
 */
#include "MeasurementCalc.h"

#include "MeasurePolygon.h"

#include <cmath>

Vector MeasureScale::factors() const
{
    float f[3];
    // With unitSize 3, voxelSize 2, spacing 0.5 and rescale 1 the factor is (3 / 2) / 0.5 * 1 = 3.
    // voxelSize and spacing are divisors and must not be 0.
    for (int a = 0; a < 3; ++a)
        f[a] = (unitSize[a] / voxelSize[a]) / spacing[a] * rescale[a];
    return Vector(f[0], f[1], f[2], 1.0f);
}

namespace Measure {
namespace {

Vector scaled(const Vector& v, const Vector& s)
{
    return Vector(v.x * s.x, v.y * s.y, v.z * s.z, v.w);
}

float scaledDistance(const Vector& a, const Vector& b, const Vector& s)
{
    Vector d = scaled(a, s) - scaled(b, s);
    return d.length();
}

} // namespace

float length(const std::vector<Vector>& vertices, int kind, const Vector& scale)
{
    const std::size_t n = vertices.size();
    if (n == 0 || kind == 0)
        return 0.0f;
    float total = 0.0f;
    for (std::size_t j = 0; j + 1 < n; ++j)
        total += scaledDistance(vertices[j + 1], vertices[j], scale);
    // Two vertices 5 apart give 5 as a line but 10 as a loop, since the way back counts too.
    if (kind == 3)
        total += scaledDistance(vertices[0], vertices[n - 1], scale);
    return total;
}

float sphereArea(const std::vector<Vector>& vertices, const Vector& scale)
{
    if (vertices.size() < 2)
        return 0.0f;
    const float r = scaledDistance(vertices[0], vertices[1], scale) / 2.0f;
    return 4.0f * kPi * r * r;
}

float sphereVolume(const std::vector<Vector>& vertices, const Vector& scale)
{
    if (vertices.size() != 2)
        return 0.0f;
    const float r = scaledDistance(vertices[0], vertices[1], scale) / 2.0f;
    return 4.0f / 3.0f * kPi * r * r * r;
}

float polygonArea(const std::vector<Vector>& vertices, const Vector& scale)
{
    // Scaling comes before the flattening: unequal factors change the polygon's plane and shape,
    // so the area could not be corrected by one factor afterwards.
    std::vector<Vector> points;
    points.reserve(vertices.size());
    for (const Vector& v : vertices)
        points.push_back(scaled(v, scale));
    return measuredPolygonArea(points);
}

} // namespace Measure
