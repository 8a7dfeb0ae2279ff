#pragma once
// A measured polygon seen in its own plane: the fill triangles the 3D view
// draws and the area the measuring editor reports are both computed from
// this one outline, so the two always agree.
//
// The vertices are centred and projected on their principal axes (PCA),
// snapped to four decimals, and the axis of least spread (the plane's
// normal for vertices picked on one clipping plane) is dropped. Choosing the
// dropped axis from one vertex's coordinates instead fails whenever that
// vertex lies straight across the centroid along an in-plane axis (the apex
// of an isosceles triangle): the outline then collapses onto a line.
// Cost: one pass over the points plus a 3 x 3 eigen-decomposition.
#include "Vector.h"

#include <vector>

struct PolygonOutline
{
    std::vector<Vector> outline; // (u, v, 0) per vertex, w = its index
    Vector lastProjected;        // the last vertex's three rounded principal coordinates
};

// The outline of points in their own plane; empty for an empty list.
PolygonOutline polygonInItsPlane(const std::vector<Vector>& points);

// Fill triangles of the polygon through points, three indices into points
// each, in the order the ear clipping found them; the triangles found before
// a non-simple outline stopped the clipping are kept. Writes each point's
// index into its w, as the stored measurement vertices carry it. Fewer than
// 3 points give no triangle.
std::vector<int> triangulateMeasurement(std::vector<Vector>& points, Vector* lastProjected = nullptr);

// Unsigned shoelace area of the polygon through points, in the vertices'
// order, in their own plane; 0 for fewer than 3 points.
float measuredPolygonArea(const std::vector<Vector>& points);
