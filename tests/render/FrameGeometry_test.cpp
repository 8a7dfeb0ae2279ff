// Target sizes, stereo aspect, frustum and masks, and the grabbed image's
// size, channels and row order, without OpenGL.
#include "FrameGeometry.h"

#include "Camera.h"

#include <gtest/gtest.h>

#include <vector>

using namespace FrameGeometry;

// Feeds tables and hand-worked values to free functions and compares the results, so each test
// stands alone and shares no state. A camera and a StereoAspect go into stereoFrustum, and
// stereoHalfWidthAt has to agree with the frustum that comes out. Raw RGBA bytes go into
// grabImage, whose output size is the one grabImageSize gives for the same width, height and
// volume size. Most tables include zero or out-of-range input, because the functions answer it
// with a defined value instead of failing.
TEST(FrameGeometry, TargetSizesAreClampedToOneAndTheSmallerDriverLimit)
{
    struct Case
    {
        int requested, maxTexture, maxRenderbuffer, expected;
    };
    // The result is the request held between 1 and the smaller known limit: 9000 against 4096 and
    // 16384 gives 4096. A limit of 0 means unknown and is left out, so 70000 with limits 0 and
    // 2048 gives 2048.
    const Case cases[] = {
        {256, 16384, 8192, 256}, {0, 16384, 8192, 1},    {-40, 16384, 8192, 1},
        {100000, 16384, 8192, 8192}, {9000, 4096, 16384, 4096}, {70000, 0, 0, 70000}, // unknown limits
        {70000, 0, 2048, 2048},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampTargetSize(c.requested, c.maxTexture, c.maxRenderbuffer), c.expected)
            << c.requested << " " << c.maxTexture << " " << c.maxRenderbuffer;
}

TEST(FrameGeometry, TargetBuffersAreSizedWithoutIntOverflow)
{
    EXPECT_EQ(targetBufferBytes(256), 262144u);
    // 40000 * 40000 * 4 is 6.4e9, too large for an int. The cast on the first factor makes the
    // whole expected product std::size_t.
    EXPECT_EQ(targetBufferBytes(40000), std::size_t(40000) * 40000 * 4); // above 2^32
    EXPECT_EQ(targetBufferBytes(0), 0u);
    EXPECT_EQ(targetBufferBytes(-3), 0u);
}

TEST(FrameGeometry, StereoAspectUsesIntegerQuotientsAndCountsAZeroSideAsOne)
{
    struct Case
    {
        int w, h, d, e;
    };
    // e is w / h and d is h / w in whole numbers, each at least 1: 1300 / 600 gives e = 2, while
    // 600 / 1300 gives 0 and counts as d = 1. A side of 0 is divided as 1, so 0 x 600 gives d =
    // 600.
    const Case cases[] = {
        {1300, 600, 1, 2}, {600, 800, 1, 1}, {300, 800, 2, 1}, {800, 800, 1, 1},
        {0, 600, 600, 1},  {800, 0, 1, 800}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const StereoAspect a = stereoAspect(c.w, c.h);
        EXPECT_EQ(a.d, c.d) << c.w << "x" << c.h;
        EXPECT_EQ(a.e, c.e) << c.w << "x" << c.h;
    }
}

TEST(FrameGeometry, EyeFrustumShiftsWithTheSeparation)
{
    Camera camera;
    camera.zNear = 1.0f;
    camera.zFar = 500.0f;
    camera.focalDistance = 10.0f;
    camera.viewportWidth = 1200; // h = 10
    const Frustum f = stereoFrustum(2.0f, camera, StereoAspect{1, 2});
    // l = zNear / focalDistance is a float quotient.
    EXPECT_NEAR(f.left, (2.0 - 10.0) * 0.1 * 2, 1e-6);
    // Left is -1.6 and right 2.4: the separation of 2 moves both sides the same way and the width
    // stays 4. The tolerance covers 0.1 being a float.
    EXPECT_NEAR(f.right, (2.0 + 10.0) * 0.1 * 2, 1e-6);
    EXPECT_NEAR(f.bottom, -1.0, 1e-6);
    EXPECT_NEAR(f.top, 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(f.zNear, 1.0);
    EXPECT_DOUBLE_EQ(f.zFar, 500.0);
    // The opposite separation mirrors the frustum, here to -2.4 and 1.6; the two eyes must match
    // exactly, hence no tolerance.
    const Frustum right = stereoFrustum(-2.0f, camera, StereoAspect{1, 2});
    EXPECT_DOUBLE_EQ(right.left, -f.right);
    EXPECT_DOUBLE_EQ(right.right, -f.left);
}

TEST(FrameGeometry, StereoHalfWidthIsWhereTheEyeFrustumsSidesMeetThatDistance)
{
    Camera camera;
    camera.zNear = 0.5f;
    camera.focalDistance = 10.0f;
    camera.viewportWidth = 1200;
    const StereoAspect aspect{1, 2};
    // Separation 0 gives a symmetric frustum with sides at -1 and 1 on the near plane 0.5, so the
    // half width is twice the distance: 80 at distance 40.
    const Frustum f = stereoFrustum(0.0f, camera, aspect);
    for (double distance : {1.0, 40.0, 512.0}) {
        const double half = stereoHalfWidthAt(camera, aspect, distance);
        // glFrustum's x row for a point at (half, 0, -distance): the right edge of the picture.
        const double ndc = (2.0 * f.zNear / (f.right - f.left) * half + (f.right + f.left) / (f.right - f.left) * -distance) / distance;
        EXPECT_NEAR(ndc, 1.0, 1e-9) << distance;
    }
    EXPECT_EQ(stereoHalfWidthAt(camera, aspect, 0.0), 0.0) << "the eye itself";
    EXPECT_EQ(stereoHalfWidthAt(camera, aspect, -5.0), 0.0) << "behind the eye";
}

TEST(FrameGeometry, AnaglyphEyesWriteRedAndTheirModesChannels)
{
    struct Case
    {
        int mode, eye;
        ColourMask mask;
    };
    // Eye 0 writes red in each listed mode. Eye 1 writes blue in mode 1, green in mode 2 and both
    // in mode 3; mode 7, which is none of these, falls back to red. Alpha stays writable
    // throughout.
    const Case cases[] = {
        {1, 0, {true, false, false, true}},  {2, 0, {true, false, false, true}},
        {3, 0, {true, false, false, true}},  {1, 1, {false, false, true, true}},
        {2, 1, {false, true, false, true}},  {3, 1, {false, true, true, true}},
        {7, 1, {true, false, false, true}},
    };
    for (const Case& c : cases) {
        const ColourMask m = anaglyphMask(c.mode, c.eye);
        EXPECT_EQ(m.red, c.mask.red) << c.mode << "/" << c.eye;
        EXPECT_EQ(m.green, c.mask.green) << c.mode << "/" << c.eye;
        EXPECT_EQ(m.blue, c.mask.blue) << c.mode << "/" << c.eye;
        EXPECT_EQ(m.alpha, c.mask.alpha) << c.mode << "/" << c.eye;
    }
}

TEST(FrameGeometry, GrabbedImagesFitTwiceTheVolumeSizeKeepingTheAspect)
{
    struct Case
    {
        int w, h, maxRes;
        QSize size;
    };
    // The longer side becomes 2 * maxRes and the other follows: 800 x 600 at 256 gives 512 and 512
    // * 600 / 800 = 384. Small pictures are enlarged the same way. A maxRes or side of 0 leaves
    // the size as it is.
    const Case cases[] = {
        {800, 600, 256, QSize(512, 384)}, {600, 800, 256, QSize(384, 512)}, {100, 50, 256, QSize(512, 256)},
        {800, 600, 0, QSize(800, 600)},   {0, 600, 256, QSize(0, 600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grabImageSize(c.w, c.h, c.maxRes), c.size) << c.w << "x" << c.h << " " << c.maxRes;
}

TEST(FrameGeometry, GrabbedImagesAreUprightOpaqueRgb32)
{
    // 4 x 2 read back bottom row first: bottom row red, green, blue, white;
    // top row black except its last pixel yellow. Alpha 0 everywhere.
    const unsigned char rows[2][4][4] = {
        {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 0, 0}},
    };
    const QImage image = grabImage(&rows[0][0][0], 4, 2, 2); // fits 4 x 4: no scaling
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 0)); // top right is the last row read
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    // Image rows count from the top, so y = 1 is rows[0], the first row read back.
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 255));
    const QRgb* raw = reinterpret_cast<const QRgb*>(image.constScanLine(1));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qAlpha(raw[x]), 255); // the stored alpha, not only what pixel() reports

    // No pixels or a zero width gives a null image, which callers can test for.
    EXPECT_TRUE(grabImage(nullptr, 4, 2, 2).isNull());
    EXPECT_TRUE(grabImage(&rows[0][0][0], 0, 2, 2).isNull());
}

TEST(FrameGeometry, GrabbedImagesAreScaledSmoothly)
{
    std::vector<unsigned char> rgba(std::size_t(800) * 600 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // One colour everywhere makes the result independent of the smoothing filter. Three
        // different channel values reveal a swap, and the alpha of 7 must not darken the colour
        // while scaling.
        rgba[i] = 10;
        rgba[i + 1] = 120;
        rgba[i + 2] = 230;
        rgba[i + 3] = 7;
    }
    const QImage image = grabImage(rgba.data(), 800, 600, 256);
    ASSERT_EQ(image.size(), QSize(512, 384));
    // Both extreme corners are sampled, since a filter that reached past the border would show
    // there first.
    for (const QPoint p : {QPoint(0, 0), QPoint(511, 383), QPoint(256, 100)})
        EXPECT_EQ(image.pixel(p), qRgb(10, 120, 230));
}
