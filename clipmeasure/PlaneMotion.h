#pragma once
// Moving one clipping plane of a plane set by a given amount: the slide along
// its normal and the two tilts about the axes lying in it, as the 3D view's
// clip-plane slots, the mouse and wheel drags and the restoring of a plane
// saved with a measurement apply them. A tilt always rebuilds the corners
// from the base corners by the whole rotation from the rest frame, while the
// current axes turn step by step, so repeated small tilts do not drift.
// No OpenGL; a few dozen flops per call plus the set's polygon update.
#include "CutPlane.h"

namespace PlaneMotion
{

// Corners += dist x normal, then the equation. slideDistance is not touched.
void slideCorners(CutPlane& plane, float dist);

// Mean of the corners minus mean of the base corners, as a length.
float slideLength(const CutPlane& plane);

// Turns the plane's current axis 2 (axis 1: about axis 1, the first current
// axis) or axis 1 (axis 2) by ang radians and rebuilds the corners from the
// base corners by the rotation from the rest frame, keeping the plane's
// present offset from its base. The angles are not touched.
void tilt(CutPlane& plane, int axis, float ang);

} // namespace PlaneMotion
