/*
 * Pins down the values a camera starts with, both by default and when built from eye, target and
 * up, where the up vector is normalised.
 */
#include "Camera.h"

#include <gtest/gtest.h>

TEST(Camera, DefaultCameraLooksDownTheZAxisWithTheRendererDefaults)
{
    const Camera c;
    EXPECT_EQ(c.eye, Vector(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(c.target, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.up, Vector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(c.eye.w, 1.0f);
    EXPECT_EQ(c.up.w, 1.0f);
    EXPECT_EQ(c.fovY, 45.0f);
    EXPECT_EQ(c.viewportWidth, 800);
}

TEST(Camera, EyeTargetUpConstructorNormalisesUpOverAllFourComponents)
{
    const Camera c(Vector(0.0f, 0.0f, -400.0f), Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(c.eye, Vector(0.0f, 0.0f, -400.0f));
    EXPECT_EQ(c.target, Vector(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.up.x, 0.0f);
    // Up carries w = 1, so its length over four components is the root of 2 and y becomes 1 /
    // 1.41421. The w read back is 1, not scaled along.
    EXPECT_FLOAT_EQ(c.up.y, 0.70710677f);
    EXPECT_FLOAT_EQ(c.up.z, 0.0f);
    EXPECT_FLOAT_EQ(c.up.w, 1.0f);
    EXPECT_FLOAT_EQ(c.fovY, 45.0f);
    EXPECT_FLOAT_EQ(c.zNear, 0.01f);
    EXPECT_FLOAT_EQ(c.zFar, 10000.0f);
    EXPECT_FLOAT_EQ(c.focalDistance, 10.0f);
    EXPECT_EQ(c.viewportWidth, 800);
    EXPECT_EQ(c.viewportHeight, 600);
}
