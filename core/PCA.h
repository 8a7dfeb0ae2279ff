#pragma once
// Principal axes of a cloud of 3D points, for the cell analysis (per-cell
// axes and lengths), the Harris corner filter (structure-tensor eigenvalues),
// the volume realignment and polygon measurement (plane of least spread).
// The caller appends to points; compute() centres them in place, forms the
// sample covariance and diagonalises it with a threshold Jacobi method.
// Cost: one pass over the points per step plus a 3 x 3 eigen-decomposition.
#include "Vector.h"

#include <vector>

// Eigen-decomposition of the symmetric n x n matrix a, packed as its upper
// triangle column by column (element (i, j), i <= j, at i + j(j+1)/2). On
// return the diagonal of a holds the eigenvalues and, with withVectors, the
// columns of v (n x n, column-major) the eigenvectors; neither is sorted.
// A matrix with a non-finite element is left as it is, with v the identity.
void jacobiEigen(bool withVectors, int n, double* a, double* v);

class PCA
{
public:
    PCA() = default;
    ~PCA() = default;

    // mean := 0 and no axes or points; box, projected, covariance and
    // centroid keep their contents.
    void clear();
    // Appends three axes (x, y, z a unit eigenvector, w its eigenvalue), in
    // the column order of the decomposition, not sorted by eigenvalue.
    // Nothing happens without points; fewer than two points, or non-finite
    // ones, give the identity axes.
    void compute();
    // Coordinates of the (centred) points along axes 0, 1, 2.
    void project();
    void bounding_box();
    // Scales axes 0-2 to the half extents of the box; w keeps the eigenvalue.
    void scale_axes();

    float meanX() const;
    float meanY() const;
    float meanZ() const;
    void computeCovariance();
    void computeAxes();

    std::vector<Vector> box;       // 8 corners in the axis frame: 0-3 at max z, 4-7 at min z
    std::vector<Vector> points;
    std::vector<Vector> projected;
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    float mean[3] = {0.0f, 0.0f, 0.0f};
    float covariance[3][3] = {};   // rows
    std::vector<Vector> axes;

private:
    float meanOf(int component) const;
};
