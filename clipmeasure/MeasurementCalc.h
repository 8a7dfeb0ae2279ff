#pragma once
// The numbers a measurement gives: the length of its line, chain or loop,
// the area of a flat polygon or of a sphere's surface, and a sphere's
// volume, from its vertices in the 3D view's coordinates. All arithmetic
// is in single precision; the measuring editor supplies the kind (a
// MeasureDrawMode) and the scale.
#include "Vector.h"

#include <vector>

// What one voxel measures: unitSize units span voxelSize voxels; spacing is
// the voxel spacing divided by its largest component and rescale the
// resampling factors of the loaded volume.
struct MeasureScale
{
    float voxelSize[3] = {1.0f, 1.0f, 1.0f};
    float unitSize[3] = {1.0f, 1.0f, 1.0f};
    float rescale[3] = {1.0f, 1.0f, 1.0f};
    float spacing[3] = {1.0f, 1.0f, 1.0f};

    // (unit / voxel) / spacing x rescale per axis; w is 1 and not used.
    Vector factors() const;
};

namespace Measure {

constexpr float kPi = 3.1415927f;

// The sum of the scaled segment lengths; a line loop adds the segment back
// to the first vertex. 0 for points or fewer than two vertices.
float length(const std::vector<Vector>& vertices, int kind, const Vector& scale);

// The surface of the sphere whose diameter joins the first two vertices;
// 0 with fewer than two.
float sphereArea(const std::vector<Vector>& vertices, const Vector& scale);

// The volume of that sphere, defined for exactly two vertices (0 otherwise).
float sphereVolume(const std::vector<Vector>& vertices, const Vector& scale);

// The shoelace area of the polygon through the scaled vertices in their
// order, in their own plane (the one the view's fill triangles lie in);
// 0 with fewer than three vertices.
float polygonArea(const std::vector<Vector>& vertices, const Vector& scale);

} // namespace Measure
