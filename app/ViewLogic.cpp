/*
 * Pure functions of their arguments that keep nothing between calls, so their order does not
 * matter. Stepping functions return the new position already held at its limit. Conversions from
 * float or double to int truncate toward zero, and the size and pixel functions have a fixed
 * result for degenerate input.
 */
#include "ViewLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ViewLogic {

int wheelSteps(int delta) { return (delta / 8) / 15; }

float limitZoom(float zoom, int maxRes)
{
    // For maxRes 512, -512 stays, while -600 becomes -510, just inside the limit.
    if (zoom < -float(maxRes))
        return float(2 - maxRes);
    return zoom;
}

float planeWheelMove(int steps, float sensitivity)
{
    // The negated comparison also catches NaN. Infinity, which would stop the plane moving, falls
    // back to 1 as well.
    if (!(sensitivity > 0.0f) || !std::isfinite(sensitivity))
        sensitivity = 1.0f;
    return -(float(steps) / sensitivity);
}

int sliceOffsetUp(int offset, int numSlices)
{
    // 25 slices give a top of 25 + 12 = 37; the lower limit in sliceOffsetDown is then -12.
    int top = numSlices + numSlices / 2;
    return offset + 1 > top ? top : offset + 1;
}

int sliceOffsetDown(int offset, int numSlices)
{
    int bottom = -(numSlices / 2);
    return offset - 1 < bottom ? bottom : offset - 1;
}

int brickUp(int brick, int bricksPerAxis)
{
    // The cube is formed in float because 1300 cubed already exceeds int.
    float top = float(bricksPerAxis) * float(bricksPerAxis) * float(bricksPerAxis);
    return float(brick + 1) > top ? int(top) : brick + 1;
}

int brickDown(int brick) { return brick - 1 < 0 ? 0 : brick - 1; }

namespace {

// Truncates like int(v) inside [lo, hi], saturates outside it; NaN gives lo.
int truncateClamped(float v, int lo, int hi)
{
    if (!(v > float(lo)))
        return lo;
    // INT_MAX rounds up to 2^31 as a float, so equality must saturate too, or the cast would
    // overflow.
    if (v >= float(hi))
        return hi;
    return int(v);
}

} // namespace

QualitySizes qualitySizes(int width, int height, int depth, float q)
{
    float m = 0.0f;
    for (int d : {width, height, depth})
        if (float(d) > m)
            m = float(d);
    float t = m * q;
    // More than 16 slices per voxel of the largest side adds nothing an 8-bit
    // blend can show (quality 160 reaches it); the cap also keeps the slice
    // list, 2x the count, within int and memory.
    const int maxSlices = int(std::min(16.0 * double(m), double(std::numeric_limits<int>::max() / 4)));
    // A 512 x 256 x 100 volume at q = 1 gives 256 slices and an edge of 512. For an empty volume
    // the cap is 0, so it is raised to 1 to keep the range valid.
    return {truncateClamped(t * 0.5f, 1, std::max(1, maxSlices)),
            truncateClamped(t, 1, std::numeric_limits<int>::max())};
}

QString fpsText(double fps) { return QStringLiteral("FPS: ") + QString::number(fps, 'g', 2); }

QString sliceNumberText(int n)
{
    if (n >= 0 && n < 10)
        return QStringLiteral("    ") + QString::number(n);
    if (n >= 10 && n < 100)
        return QStringLiteral("  ") + QString::number(n);
    return QString::number(n);
}

QString snapshotFileName(const QString& name)
{
    // "a.tif" stays, but "a.jpeg" becomes "a.jpeg.png". The length test keeps the index valid.
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        return name;
    return name + QStringLiteral(".png");
}

Vector clickedVoxel(int axis, int x, int y, int z, int mouseX, int mouseY)
{
    switch (axis) {
    case 0:
        return Vector(float(mouseX), float(mouseY), float(z));
    case 1:
        return Vector(float(mouseX), float(y), float(mouseY));
    default:
        return Vector(float(x), float(mouseX), float(mouseY));
    }
}

int imagePixel(int viewPos, int viewSize, int imageSize)
{
    if (viewSize <= 0)
        return 0;
    return int(double(imageSize) * (double(viewPos) / double(viewSize)));
}

int viewPixel(int imagePos, int viewSize, int imageSize)
{
    if (imageSize <= 0)
        return 0;
    return int(double(imagePos) * double(viewSize) / double(imageSize));
}

} // namespace ViewLogic
