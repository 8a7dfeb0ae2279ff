// The renderer's state without OpenGL: defaults and the view rotation.
#include "VolumeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void expectMatrixNear(const float* a, const float* b, int n)
{
    // Each element gets its own non-fatal check, so one run lists every differing index. Callers
    // pass n = 16 for a full transform and 9 for a packed rotation.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6) << "element " << i;
}

} // namespace

TEST(VolumeRendererState, StartsWithIdentityTablesAndNoProgram)
{
    auto r = std::make_unique<VolumeRenderer>();
    EXPECT_EQ(r->lightingState, 0);
    EXPECT_EQ(r->drawBufferName, QString("GL_BACK"));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(r->colourLUT[i][c], i);
            ASSERT_EQ(r->alphaLUT[i][c], i);
            ASSERT_EQ(r->colourCurveLUT[i][c], i);
            ASSERT_EQ(r->alphaCurveLUT[i][c], i);
        }
    // Corners in drawing order, scaled by the half box of a 256 cube.
    const float corners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                 {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    // Exact comparison works because 128 times 1 or -1 has no rounding in float. Corner 6, for
    // example, must be (-128, -128, -128).
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r->boxCorners[i].x, 128 * corners[i][0]);
        EXPECT_EQ(r->boxCorners[i].y, 128 * corners[i][1]);
        EXPECT_EQ(r->boxCorners[i].z, 128 * corners[i][2]);
    }
    EXPECT_EQ(r->clipPlanes.planes.size(), 6u);
    EXPECT_EQ(r->pickPlanes.boxSize[0], 512.0f);
    EXPECT_FALSE(r->userBackground.isValid());
}

TEST(VolumeRendererState, SetRotationReplacesTheWholeTransform)
{
    auto r = std::make_unique<VolumeRenderer>();
    r->trackball.transform[0] = 3.0f;  // a scale
    r->trackball.transform[12] = 9.0f; // and a translation
    r->setRotation(10, 20, 30);
    float m[16];
    matrix4_from_euler_degrees(m, 10, 20, 30);
    expectMatrixNear(r->trackball.transform, m, 16);
    // The 4 x 4 matrix is column-major, so skipping indices 3, 7 and 11 and the last column leaves
    // the rotation packed as 3 x 3.
    const float rot[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    expectMatrixNear(r->trackball.thisRotation, rot, 9);
}

TEST(VolumeRendererState, SetRotationKeepScaleTurnsFromTheSameStartEveryTime)
{
    auto r = std::make_unique<VolumeRenderer>();
    r->setRotation(15, 0, 0);
    // Only the rotation part is doubled, which makes the uniform scale 2 without touching the
    // translation in elements 12 to 14.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        r->trackball.transform[i] *= 2.0f;
    r->trackball.transform[13] = 5.0f;

    EXPECT_NEAR(r->setRotationKeepScale(0, 30, 0), 2.0f, 1e-5);
    float once[16];
    std::copy(r->trackball.transform, r->trackball.transform + 16, once);
    // The same call again must land on the same matrix. If turns added up, this one would stand at
    // 60 degrees instead of 30.
    EXPECT_NEAR(r->setRotationKeepScale(0, 30, 0), 2.0f, 1e-5);
    expectMatrixNear(r->trackball.transform, once, 16);

    // The new rotation is the turn applied to thisRotation, times the kept scale.
    float turn[16], start[16];
    matrix4_from_euler_degrees(turn, 0, 30, 0);
    matrix4_from_euler_degrees(start, 15, 0, 0);
    float expected[16] = {};
    // Element 4 * c + row is row `row` of turn times column c of start. The order matters, since
    // start * turn would be a different rotation.
    for (int c = 0; c < 4; ++c) // column-major turn * start
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                expected[4 * c + row] += turn[4 * k + row] * start[4 * c + k];
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(once[i], 2.0f * expected[i], 1e-5) << i;
    EXPECT_EQ(once[13], 5.0f) << "the translation stays";
    float rot15[16];
    matrix4_from_euler_degrees(rot15, 15, 0, 0);
    // Index 4 of the packed 3 x 3 is index 5 of the 4 x 4. Neither the scale of 2 nor the 30
    // degree turn may leak into it.
    EXPECT_NEAR(r->trackball.thisRotation[4], rot15[5], 1e-6) << "thisRotation is not changed";
}
