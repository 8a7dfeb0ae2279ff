#pragma once
// The arithmetic of a frame that needs no OpenGL: off-screen target sizes,
// the stereo aspect factors, eye frustum and colour masks, and the image a
// frame grab returns (size, channel order, row order). The renderer's frame
// code calls these; they are tested headless.
#include <QImage>
#include <QSize>

#include <cstddef>

class Camera;

namespace FrameGeometry {

// A target edge from the settings, clamped to 1 .. the smaller of the two
// limits (limits of 0 or below are not known and do not clamp).
int clampTargetSize(int requested, int maxTextureSize, int maxRenderbufferSize);
// Bytes of a size x size RGBA buffer, in size_t (0 for sizes below 1).
std::size_t targetBufferBytes(int size);

// Aspect factors of the stereo frustum, integer quotients of the camera's
// viewport: d = height / width when the height is larger, else 1; e =
// width / height when the width is larger, else 1. A side of 0 counts as 1.
struct StereoAspect
{
    int d;
    int e;
};
StereoAspect stereoAspect(int viewportWidth, int viewportHeight);

struct Frustum
{
    double left, right, bottom, top, zNear, zFar;
};
// The eye's glFrustum for separation s: l = zNear / focalDistance,
// h = viewport width / 120: ((s - h) l e, (s + h) l e, -l h d, l h d).
Frustum stereoFrustum(float separation, const Camera& camera, StereoAspect aspect);
// Half the width the eye frustum spans at distance in front of the eye:
// h e distance / focalDistance; 0 when distance is not in front of it.
double stereoHalfWidthAt(const Camera& camera, StereoAspect aspect, double distance);

struct ColourMask
{
    bool red, green, blue, alpha;
};
// The colour mask of an anaglyph eye (0 left, 1 right): the left eye writes
// red, the right eye blue, green, or green and blue (STEREO_RED_BLUE,
// _RED_GREEN, _RED_CYAN). In other modes the right eye keeps the left mask.
ColourMask anaglyphMask(int stereoMode, int eye);

// Size of a grabbed frame: the window's size scaled to fit a square of edge
// 2 * maxRes, keeping the aspect ratio. Without a volume size (maxRes 0)
// the window's size.
QSize grabImageSize(int viewportWidth, int viewportHeight, int maxRes);

// The grabbed image from the window's RGBA bytes as OpenGL reads them
// (bottom row first): RGB32, opaque, scaled smoothly to grabImageSize and
// upright. Null for an empty window.
QImage grabImage(const unsigned char* rgba, int width, int height, int maxRes);

} // namespace FrameGeometry
