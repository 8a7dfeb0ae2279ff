// The arithmetic behind the 3D view's input handlers, its quality slots and
// the slice views' labels, names and pixel mapping.
#include "ViewLogic.h"

#include <limits>

#include <gtest/gtest.h>

#include <cmath>

using namespace ViewLogic;

// One step is a delta of 120, and smaller movements are lost. Truncation goes towards zero for
// both signs: -239 gives -1, where rounding down would give -2.
TEST(ViewLogic, WheelStepsTruncateEachDivision)
{
    struct Case { int delta, steps; };
    for (Case c : {Case{120, 1}, {60, 0}, {119, 0}, {240, 2}, {-120, -1}, {-60, 0}, {-239, -1}, {0, 0}})
        EXPECT_EQ(wheelSteps(c.delta), c.steps) << c.delta;
}

// The limit itself is allowed: -256 stays. Anything below it does not stop at the limit but jumps
// to 2 - 256 = -254, slightly inside the range.
TEST(ViewLogic, ZoomBelowMinusMaxResSnapsToTwoMinusMaxRes)
{
    EXPECT_EQ(limitZoom(-257.0f, 256), -254.0f);
    EXPECT_EQ(limitZoom(-256.0f, 256), -256.0f);
    EXPECT_EQ(limitZoom(-256.5f, 256), -254.0f);
    EXPECT_EQ(limitZoom(100.0f, 256), 100.0f);
}

// The move is the negated step count divided by the sensitivity: 3 steps at 2.0 give -1.5, and -1
// step at 0.5 gives 2.
TEST(ViewLogic, PlaneWheelMoveIgnoresSensitivityOfZeroOrBelow)
{
    EXPECT_EQ(planeWheelMove(2, 1.0f), -2.0f);
    EXPECT_EQ(planeWheelMove(3, 2.0f), -1.5f);
    EXPECT_EQ(planeWheelMove(-1, 0.5f), 2.0f);
    // These values count as a sensitivity of 1, so 2 steps give -2. Dividing by them would give an
    // infinite, undefined or vanishing move.
    for (float bad : {0.0f, -1.0f, -0.0f, NAN, INFINITY}) {
        float m = planeWheelMove(2, bad);
        EXPECT_TRUE(std::isfinite(m)) << bad;
        EXPECT_EQ(m, -2.0f) << bad;
    }
}

TEST(ViewLogic, SliceOffsetKeysStopAtOneAndAHalfAndMinusHalfTheSlices)
{
    struct Case { int slices, top, bottom; };
    // The limits use whole-number division: 7 slices give 7 * 3 / 2 = 10 upwards and -(7 / 2) = -3
    // downwards. The 2000 presses are more than the farthest limit, 768, needs, so each loop runs
    // into its stop.
    for (Case c : {Case{512, 768, -256}, {7, 10, -3}, {1, 1, 0}}) {
        int up = 0, down = 0;
        for (int i = 0; i < 2000; ++i) {
            up = sliceOffsetUp(up, c.slices);
            down = sliceOffsetDown(down, c.slices);
        }
        EXPECT_EQ(up, c.top) << c.slices;
        EXPECT_EQ(down, c.bottom) << c.slices;
    }
    EXPECT_EQ(sliceOffsetUp(5, 7), 6);
    EXPECT_EQ(sliceOffsetDown(5, 7), 4);
}

// With 2 bricks per axis the count ends at 2 * 2 * 2 = 8, however many of the 20 presses remain.
TEST(ViewLogic, BrickKeysStopAtTheCubeOfBricksPerAxisAndAtZero)
{
    int b = 0;
    for (int i = 0; i < 20; ++i)
        b = brickUp(b, 2);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(brickUp(3, 2), 4);
    EXPECT_EQ(brickDown(0), 0);
    EXPECT_EQ(brickDown(8), 7);
}

TEST(ViewLogic, RenderQualityGivesHalfTheScaledLargestSideAsSlices)
{
    // The edge is the largest side times q, cut to a whole number, and the slices are half of it:
    // 512 * 1.5 gives 768 and 384. The fourth row falls just short of 40, so it gives 39 and 19.
    // The largest side may be any of the three.
    struct Case { int w, h, d; float q; int slices, edge; };
    // 0.39999998f is twice the editor's quality-1 factor 0.199999988f.
    for (Case c : {Case{512, 512, 64, 1.5f, 384, 768}, {256, 256, 100, 0.5f, 64, 128}, {100, 30, 7, 1.0f, 50, 100},
                   {100, 100, 100, 0.39999998f, 19, 39}, {7, 100, 30, 1.0f, 50, 100}}) {
        QualitySizes s = qualitySizes(c.w, c.h, c.d, c.q);
        EXPECT_EQ(s.slices, c.slices) << c.w << "x" << c.h << "x" << c.d << " q " << c.q;
        EXPECT_EQ(s.framebuffer, c.edge) << c.w << "x" << c.h << "x" << c.d << " q " << c.q;
    }
}

TEST(ViewLogic, OutOfRangeRenderQualitiesSaturateAndKeepSizesPositive)
{
    // A settings quality of INT_MAX arrives as INT_MAX / 5 in float; the
    // products below leave int's range, which int() must not see.
    struct Case { int w, h, d; float q; int slices, edge; };
    const int big = std::numeric_limits<int>::max();
    const float inf = std::numeric_limits<float>::infinity();
    // Slices stop at 16 times the largest side, while the framebuffer edge stops only at the
    // largest int. At 1024 and 160 the edge is 163840, but half of that exceeds 16 * 1024 and is
    // cut. At 256 and 31 the half, 3968, is still below 4096 and stays. Zero, negative and NaN
    // qualities, and a volume without extent, give 1 for both.
    for (Case c : {Case{256, 256, 100, float(big) / 5.0f, 16 * 256, big}, {256, 256, 100, 1e30f, 16 * 256, big},
                   {256, 256, 100, inf, 16 * 256, big}, {1024, 1024, 1024, 160.0f, 16 * 1024, 163840},
                   {256, 256, 100, 31.0f, 3968, 7936}, {256, 256, 100, 0.0f, 1, 1}, {256, 256, 100, -0.2f, 1, 1},
                   {256, 256, 100, float(-big) / 5.0f, 1, 1}, {256, 256, 100, -inf, 1, 1},
                   {256, 256, 100, std::numeric_limits<float>::quiet_NaN(), 1, 1}, {1, 1, 1, 0.0f, 1, 1},
                   {1, 1, 1, 0.2f, 1, 1}, {0, 0, 0, 1e30f, 1, 1}}) {
        QualitySizes s = qualitySizes(c.w, c.h, c.d, c.q);
        EXPECT_EQ(s.slices, c.slices) << c.w << "x" << c.h << "x" << c.d << " q " << c.q;
        EXPECT_EQ(s.framebuffer, c.edge) << c.w << "x" << c.h << "x" << c.d << " q " << c.q;
    }
}

// 120 needs three digits, so two significant ones force the exponent form.
TEST(ViewLogic, FpsTextUsesTwoSignificantDigits)
{
    EXPECT_EQ(fpsText(60.0), QStringLiteral("FPS: 60"));
    EXPECT_EQ(fpsText(7.46), QStringLiteral("FPS: 7.5"));
    EXPECT_EQ(fpsText(120.0), QStringLiteral("FPS: 1.2e+02"));
}

// Each digit missing from three is replaced by two spaces, so one digit gets four spaces and two
// digits get two. Three digits get none.
TEST(ViewLogic, SliceNumbersArePaddedByTheirDigits)
{
    EXPECT_EQ(sliceNumberText(0), QStringLiteral("    0"));
    EXPECT_EQ(sliceNumberText(9), QStringLiteral("    9"));
    EXPECT_EQ(sliceNumberText(10), QStringLiteral("  10"));
    EXPECT_EQ(sliceNumberText(99), QStringLiteral("  99"));
    EXPECT_EQ(sliceNumberText(100), QStringLiteral("100"));
}

// What counts is a dot as the fourth character from the end, in any letter case of the extension.
// "a.tiff" has a t there and gets .png added; "abc" is too short to have one; the dot in
// "dir.x/shot" lies too far left.
TEST(ViewLogic, SnapshotNamesGetPngUnlessTheyEndInAThreeLetterExtension)
{
    struct Case { const char* in; const char* out; };
    for (Case c : {Case{"shot", "shot.png"}, {"shot.PNG", "shot.PNG"}, {"a.jpg", "a.jpg"}, {"a.tiff", "a.tiff.png"},
                   {".png", ".png"}, {"abc", "abc.png"}, {"", ".png"}, {"dir.x/shot", "dir.x/shot.png"}})
        EXPECT_EQ(snapshotFileName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(ViewLogic, ClicksPickTheVoxelOfTheirPlane)
{
    // The view's slices are (x 5, y 7, z 9); the click is image pixel (10, 20).
    struct Case { int axis; float x, y, z; };
    // The axis selects which coordinate comes from the view's slice, and the click fills the other
    // two in order: axis 0 keeps z 9, axis 1 keeps y 7 and axis 2 keeps x 5.
    for (Case c : {Case{0, 10, 20, 9}, {1, 10, 7, 20}, {2, 5, 10, 20}}) {
        Vector v = clickedVoxel(c.axis, 5, 7, 9, 10, 20);
        EXPECT_EQ(v.x, c.x) << c.axis;
        EXPECT_EQ(v.y, c.y) << c.axis;
        EXPECT_EQ(v.z, c.z) << c.axis;
    }
}

// Both functions take the pixel, the view size and the image size, multiply before they divide and
// drop the remainder: 10 * 64 / 30 gives 21, and 31 * 128 / 64 gives 62. Dividing first would lose
// nearly everything.
TEST(ViewLogic, ViewAndImagePixelsMapBothWays)
{
    EXPECT_EQ(imagePixel(40, 128, 64), 20);
    EXPECT_EQ(imagePixel(127, 128, 64), 63);
    EXPECT_EQ(imagePixel(0, 128, 64), 0);
    EXPECT_EQ(imagePixel(10, 30, 64), 21);
    EXPECT_EQ(viewPixel(31, 128, 64), 62);
    EXPECT_EQ(viewPixel(15, 64, 32), 30);
    // A view or an image of size 0 would be the divisor here; the result is pixel 0 instead of a
    // division by zero.
    EXPECT_EQ(imagePixel(5, 0, 64), 0);
    EXPECT_EQ(viewPixel(5, 64, 0), 0);
}
