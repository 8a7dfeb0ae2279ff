// The GL road exists: a compatibility context under Xvfb clears an FBO to a
// colour and reads the pixel back.
#include "GlTestContext.h"
#include "PixelCapture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

TEST(GlSmoke, CompatibilityContextClearsAndReadsBackAColour)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.ok) << "no OpenGL context";
    EXPECT_EQ(gl.context.format().profile(), QSurfaceFormat::CompatibilityProfile);

    QOpenGLFramebufferObject fbo(8, 8);
    ASSERT_TRUE(fbo.bind());
    QOpenGLFunctions* f = gl.context.functions();
    f->glViewport(0, 0, 8, 8);
    f->glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    const Rgba px = pixelAt(3, 3);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(f->glGetError(), GLenum(GL_NO_ERROR));
    fbo.release();
}
