#pragma once
// The arithmetic of the 3D view and the slice views, apart from any widget so
// that it is tested headless: wheel steps, the zoom and key limits, the
// render-quality sizes, the overlay and label texts, the snapshot name rule
// and the mapping between slice-view pixels and voxels.
#include "Vector.h"

#include <QString>

namespace ViewLogic {

// Wheel notches of a vertical wheel delta: (delta / 8) / 15, each division
// truncating toward zero (120 gives 1, 60 gives 0).
int wheelSteps(int delta);

// Zoom after a drag or wheel step: below -maxRes it becomes 2 - maxRes.
float limitZoom(float zoom, int maxRes);

// The clip-plane move of a wheel step over a selected plane: -(steps /
// sensitivity). A sensitivity of 0 or below (or not a number) would move the
// plane without bound and is ignored: the default 1 applies instead.
float planeWheelMove(int steps, float sensitivity);

// Slice-offset keys a (up) and z (down), limited to n + n/2 and -(n/2) for
// n = numSlices.
int sliceOffsetUp(int offset, int numSlices);
int sliceOffsetDown(int offset, int numSlices);

// Brick keys g (up, limited to bricksPerAxis cubed) and b (down, to 0).
int brickUp(int brick, int bricksPerAxis);
int brickDown(int brick);

// Slice count and off-screen edge of a render quality q on a volume:
// t = (largest dimension) * q in float, slices trunc(t / 2), edge trunc(t),
// both at least 1; the slice count is capped at 16x the largest side and the
// edge saturates at INT_MAX (the GL limits clamp it later).
struct QualitySizes
{
    int slices;
    int framebuffer;
};
QualitySizes qualitySizes(int width, int height, int depth, float q);

// "FPS: " and the rate in format 'g', precision 2 (60 -> "60", 120 -> "1.2e+02").
QString fpsText(double fps);

// A slice number right-aligned: four spaces before 0-9, two before 10-99.
QString sliceNumberText(int n);

// ".png" appended unless the character four places before the end is '.'.
QString snapshotFileName(const QString& name);

// The voxel a click in a slice view picks, from the view's slice positions
// (x, y, z) and the click in image pixels: XY (mx, my, z), XZ (mx, y, my),
// YZ (x, mx, my). Axis 0 XY, 1 XZ, 2 YZ.
Vector clickedVoxel(int axis, int x, int y, int z, int mouseX, int mouseY);

// The image pixel under a view pixel: trunc(imageSize * (viewPos / viewSize)).
int imagePixel(int viewPos, int viewSize, int imageSize);
// The view pixel of an image pixel: trunc(pos * viewSize / imageSize).
int viewPixel(int imagePos, int viewSize, int imageSize);

} // namespace ViewLogic
