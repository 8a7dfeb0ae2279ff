#pragma once
// One clipping plane of the volume box: a quadrilateral built on a box face
// that can be slid along its normal and tilted about two axes lying in it.
// It supplies the glClipPlane equation, the centre and normal used by
// picking, cropping and the plane file, and the corners the plane set cuts
// with the box. Six live in a PlaneWidgetInCube. A plain value type with
// public fields: the view's slide and tilt code and the plane file write
// corners, baseCorners, basis and the angles directly, then call
// update_equation(). No OpenGL here; every operation costs a few dozen flops.
#include "Trackball.h"
#include "Vector.h"

class CutPlane
{
public:
    // Placeholder used when a plane list is sized before being filled: all
    // corners at the origin, orientation 0, equation zero, normal undefined.
    CutPlane();
    // A plane on a box face from its corners in quadrilateral order; the
    // orientation (1-6, see PlaneWidgetInCube) names the face and the
    // coordinate that stays fixed while the trackball turns the plane.
    CutPlane(const Vector& c0, const Vector& c1, const Vector& c2, const Vector& c3, int orientation);

    // Drag modes: 1 turn about the trackball's x axis, 2 about its y axis,
    // 3 slide along the normal; 0 is idle.
    void begin_drag(Vector point, int mode);
    // One drag step; while idle it only rebuilds corners from baseCorners
    // and the trackball transform.
    void update(Vector point);
    void end_drag();
    // centre, normal and equation from corners.
    void update_equation();

    int orientation() const { return trackball.axisMode; }

    Vector normal;          // unit normal of corners[0..2]; clipping keeps the side it points to
    Vector centre;          // mean of the four corners
    double equation[4];     // A, B, C, D for glClipPlane, (A, B, C) along normal
    Trackball trackball;    // sphereMode = drag mode, axisMode = orientation
    Vector lastPoint;       // pointer position of the last begin_drag or slide step
    float angle1 = 0.0f;    // accumulated tilt about axis 1, radians
    float angle2 = 0.0f;    // accumulated tilt about axis 2, radians
    float slideDistance = 0.0f;
    // [0], [1] current axes 1 and 2; [2], [3] the same at rest; [4] face axis.
    Vector basis[5];
    float rotation[16];     // last rest-to-current frame change of a tilt
    Vector baseCorners[4];  // the corners on the face the plane was built on
    Vector corners[4];      // the moved corners: drawn, clipped with, written to files
};
