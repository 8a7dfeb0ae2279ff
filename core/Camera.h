#pragma once
// Projection parameters of the 3D view. The renderer reads fovY, zNear, zFar
// and focalDistance for its projection and stereo frusta and writes the
// viewport size on every resize; eye, target and up are kept for the record.
#include "Vector.h"

class Camera
{
public:
    Camera();
    // up is stored as Vector::normalized(up), which counts w: (0, 1, 0, 1)
    // becomes (0, 0.70710677, 0, 1). The renderer reads none of the three.
    Camera(const Vector& eye, const Vector& target, const Vector& up);

    Vector eye;
    Vector target;
    Vector up;
    float fovY = 45.0f;  // degrees
    float zNear = 0.01f;
    float zFar = 10000.0f;
    float focalDistance = 10.0f;
    int viewportWidth = 800;
    int viewportHeight = 600;
};
