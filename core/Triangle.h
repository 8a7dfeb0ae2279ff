#pragma once
// Face record of surface meshes and the primitive of mouse-ray picking
// against clipping planes and measurement polygons. The vertices are not
// owned: they point into a mesh's vertex list or a caller's point list.
// Winding matters: the normal is (v1 - v0) x (v2 - v0), and the inside test
// of intersectSegment expects that orientation.
#include "Vector.h"

class Triangle
{
public:
    Triangle() = default;

    // Unit normal into plane (plane.cachedLength = twice the area); returns
    // twice the area.
    float updatePlane();
    // Crossing point of segment a-b with the triangle, edges included. hit is
    // written only on success. Degenerate triangles and non-finite crossings
    // report no hit.
    bool intersectSegment(const Vector& a, const Vector& b, Vector& hit);

    Vector* vertex0 = nullptr;
    Vector* vertex1 = nullptr;
    Vector* vertex2 = nullptr;
    Vector plane{0.0f, 0.0f, 0.0f, 0.0f};
    int index0 = 0;
    int index1 = 0;
    int index2 = 0;
};
