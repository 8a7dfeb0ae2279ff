/*
 * Computes sizes, frustum values, colour masks and images from plain arguments and a Camera,
 * keeping no state between calls. stereoAspect supplies the factors that both frustum functions
 * take. stereoHalfWidthAt reads its answer from stereoFrustum, so the two share one formula, and
 * grabImage takes its output size from grabImageSize.
 */
#include "FrameGeometry.h"

#include "Camera.h"

#include <algorithm>

namespace FrameGeometry {

namespace {
// Stereo mode values (StereoMode of the renderer).
const int redBlue = 1;
const int redGreen = 2;
const int redCyan = 3;
} // namespace

int clampTargetSize(int requested, int maxTextureSize, int maxRenderbufferSize)
{
    int limit = 0;
    for (int l : {maxTextureSize, maxRenderbufferSize})
        if (l > 0)
            limit = limit > 0 ? std::min(limit, l) : l;
    // The request is raised to 1 first and a known limit is at least 1, so the result never drops
    // below 1. A request of 4096 with limits 0 and 2048 gives 2048.
    int size = std::max(1, requested);
    if (limit > 0)
        size = std::min(size, limit);
    return size;
}

std::size_t targetBufferBytes(int size)
{
    if (size < 1)
        return 0;
    // Widened before multiplying: an edge of 32768 needs 4294967296 bytes, more than a 32-bit int
    // holds.
    return std::size_t(size) * std::size_t(size) * 4;
}

StereoAspect stereoAspect(int viewportWidth, int viewportHeight)
{
    const int w = viewportWidth > 0 ? viewportWidth : 1;
    const int h = viewportHeight > 0 ? viewportHeight : 1;
    // Integer division drops the fraction: 1920 x 1080 gives e = 1, 2000 x 900 gives e = 2.
    return {h > w ? h / w : 1, w > h ? w / h : 1};
}

Frustum stereoFrustum(float separation, const Camera& camera, StereoAspect aspect)
{
    const double s = separation;
    const double l = camera.zNear / camera.focalDistance;
    const double h = camera.viewportWidth / 120.0;
    // The separation shifts left and right by the same amount, so the frustum turns asymmetric but
    // keeps its width.
    return {(s - h) * l * aspect.e, (s + h) * l * aspect.e, -l * h * aspect.d, l * h * aspect.d,
            double(camera.zNear), double(camera.zFar)};
}

double stereoHalfWidthAt(const Camera& camera, StereoAspect aspect, double distance)
{
    const Frustum f = stereoFrustum(0.0f, camera, aspect);
    // Written as negated comparisons so that NaN also ends in 0.
    if (!(distance > 0.0) || !(f.zNear > 0.0))
        return 0.0;
    return f.right * distance / f.zNear;
}

ColourMask anaglyphMask(int stereoMode, int eye)
{
    if (eye == 0)
        return {true, false, false, true};
    switch (stereoMode) {
    case redBlue:
        return {false, false, true, true};
    case redGreen:
        return {false, true, false, true};
    case redCyan:
        return {false, true, true, true};
    default:
        return {true, false, false, true}; // no mask of its own: the left eye's stays
    }
}

QSize grabImageSize(int viewportWidth, int viewportHeight, int maxRes)
{
    const QSize window(std::max(0, viewportWidth), std::max(0, viewportHeight));
    const int edge = int(2.0 * maxRes);
    if (edge < 1 || window.isEmpty())
        return window;
    const QSize fitted = window.scaled(edge, edge, Qt::KeepAspectRatio);
    // A very thin window can round to nothing: 2000 x 1 fitted to edge 512 has height 0, so the
    // window's size is used.
    return fitted.isEmpty() ? window : fitted;
}

QImage grabImage(const unsigned char* rgba, int width, int height, int maxRes)
{
    if (!rgba || width < 1 || height < 1)
        return QImage();
    // RGBX reads the bytes in OpenGL's order and drops alpha, so the RGB32
    // copy holds the red/blue-swapped pixels of the read, always opaque:
    // a target blended to alpha below 255 cannot show through a snapshot.
    const QImage read(rgba, width, height, width * 4, QImage::Format_RGBX8888);
    // The QImage above only wraps the caller's bytes; this conversion makes the copy that lets the
    // result outlive them.
    QImage image = read.convertToFormat(QImage::Format_RGB32);
    const QSize size = grabImageSize(width, height, maxRes);
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.mirrored(false, true);
}

} // namespace FrameGeometry
