// The off-screen target: created, bound, drawn into, read back, and unbound to
// whatever framebuffer was bound before it (the widget's own, inside Qt).
#include "GL_Ext_Loader.h"
#include "GL_FrameBufferObject.h"
#include "ConsoleCapture.h"
#include "GlTestContext.h"
#include "PixelCapture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

GLuint boundFramebuffer()
{
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return GLuint(bound);
}

class GlFrameBufferObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        testing::internal::CaptureStdout();
        ext.load_GLextension();
        capturedStdout();
        ASSERT_EQ(ext.framebufferSupported, 1);
        target.ext = &ext;
    }

    GLuint makeColourTexture(int size)
    {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        return tex;
    }

    GlTestContext gl;
    GL_Ext_Loader ext;
    GL_FrameBufferObject target;
};

} // namespace

TEST_F(GlFrameBufferObject, DrawsIntoItsTextureAndReturnsToTheWidgetsFramebuffer)
{
    // Stands in for the QOpenGLWidget's framebuffer, which is not 0.
    QOpenGLFramebufferObject widget(8, 8);
    ASSERT_TRUE(widget.bind());
    const GLuint widgetFbo = widget.handle();

    target.create(16, 16);
    EXPECT_EQ(target.targetWidth, 16);
    EXPECT_EQ(target.targetHeight, 16);
    EXPECT_NE(target.framebuffer, 0u);
    EXPECT_NE(target.depthRenderbuffer, 0u);
    EXPECT_EQ(boundFramebuffer(), widgetFbo) << "create leaves the previous binding bound";

    GLuint tex = makeColourTexture(16);
    target.bind();
    EXPECT_EQ(boundFramebuffer(), target.framebuffer);
    testing::internal::CaptureStdout();
    target.attachTexture(tex);
    EXPECT_EQ(capturedStdout(), "") << "complete with a colour texture and the depth buffer";

    glViewport(0, 0, 16, 16);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A quad in the left half, closer than one behind it: the depth buffer decides.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor3f(1, 0, 0);
    glRectf(-1, -1, 0, 1);
    glBegin(GL_QUADS);
    glColor3f(0, 0, 1);
    glVertex3f(-1, -1, 0.5f);
    glVertex3f(1, -1, 0.5f);
    glVertex3f(1, 1, 0.5f);
    glVertex3f(-1, 1, 0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);

    const Rgba left = pixelAt(2, 8);
    const Rgba right = pixelAt(13, 8);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);

    target.unbind();
    EXPECT_EQ(boundFramebuffer(), widgetFbo);

    // The texture holds the picture after unbinding.
    unsigned char texels[16 * 16 * 4];
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[(8 * 16 + 2) * 4 + 0], 255);
    EXPECT_EQ(texels[(8 * 16 + 13) * 4 + 2], 255);
    glDeleteTextures(1, &tex);
    widget.release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlFrameBufferObject, BindingTwiceStillReturnsToTheFramebufferBeforeIt)
{
    QOpenGLFramebufferObject widget(8, 8);
    ASSERT_TRUE(widget.bind());
    target.create(8, 8);
    target.bind();
    target.bind();
    target.unbind();
    EXPECT_EQ(boundFramebuffer(), widget.handle());
    widget.release();
}

TEST_F(GlFrameBufferObject, RecreatingReplacesTheNamesAndTheSize)
{
    target.create(8, 8);
    const GLuint firstDepth = target.depthRenderbuffer;
    target.create(32, 16);
    EXPECT_EQ(target.targetWidth, 32);
    EXPECT_EQ(target.targetHeight, 16);
    EXPECT_EQ(ext.glIsRenderbufferEXT(firstDepth), GLboolean(GL_FALSE)) << "the old depth buffer is released";
    ext.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depthRenderbuffer);
    GLint width = 0;
    ext.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &width);
    EXPECT_EQ(width, 32);
}

TEST_F(GlFrameBufferObject, BindingATargetNeverCreatedReportsAndLeavesTheBinding)
{
    QOpenGLFramebufferObject widget(8, 8);
    ASSERT_TRUE(widget.bind());
    testing::internal::CaptureStdout();
    target.bind();
    EXPECT_EQ(capturedStdout(), "Invalid GL_FrameBufferObject index\n");
    EXPECT_EQ(boundFramebuffer(), widget.handle());
    target.unbind();
    EXPECT_EQ(boundFramebuffer(), widget.handle());
    widget.release();
}

TEST_F(GlFrameBufferObject, AnIncompleteTargetIsReported)
{
    target.create(16, 16);
    GLuint small = makeColourTexture(0);
    target.bind();
    testing::internal::CaptureStdout();
    target.attachTexture(small); // a colour texture with no image
    std::string out = capturedStdout();
    target.unbind();
    EXPECT_EQ(out.rfind("Error!  GL_FrameBufferObject", 0), 0u) << out;
    glDeleteTextures(1, &small);
}

// The renderer declares its targets before its loader, so the loader is
// destroyed first: a target must release its names without reading it.
TEST_F(GlFrameBufferObject, ReleasesItsNamesAfterItsLoaderIsGone)
{
    GL_Ext_Loader loader;
    testing::internal::CaptureStdout();
    loader.load_GLextension();
    capturedStdout();
    GLuint framebuffer = 0;
    GLuint depth = 0;
    {
        GL_FrameBufferObject owned;
        owned.ext = &loader;
        owned.create(8, 8);
        framebuffer = owned.framebuffer;
        depth = owned.depthRenderbuffer;
        ASSERT_NE(framebuffer, 0u);
        loader = GL_Ext_Loader(); // what is left of a destroyed loader: no flags, no entry points
    }
    EXPECT_EQ(ext.glIsFramebufferEXT(framebuffer), GLboolean(GL_FALSE));
    EXPECT_EQ(ext.glIsRenderbufferEXT(depth), GLboolean(GL_FALSE));
}

// Qt's own framebuffer in a second context may carry the same names as a
// target made in the first: re-creating the target there must not delete them.
TEST_F(GlFrameBufferObject, RecreatedInAnotherContextItLeavesThatContextsFramebuffersAlone)
{
    GlTestContext& first = gl;
    target.create(8, 8);
    const GLuint oldName = target.framebuffer;
    QOpenGLFunctions* firstGl = first.context.functions();
    ASSERT_TRUE(firstGl->glIsFramebuffer(oldName));

    auto second = std::make_unique<GlTestContext>();
    ASSERT_TRUE(second->ok);
    std::vector<std::unique_ptr<QOpenGLFramebufferObject>> qtTargets;
    while (qtTargets.empty() || qtTargets.back()->handle() < oldName)
        qtTargets.push_back(std::make_unique<QOpenGLFramebufferObject>(4, 4));
    QOpenGLFunctions* f = second->context.functions();
    ASSERT_TRUE(f->glIsFramebuffer(oldName));

    target.create(8, 8);
    for (const auto& qt : qtTargets)
        EXPECT_TRUE(f->glIsFramebuffer(qt->handle())) << qt->handle();
    EXPECT_TRUE(f->glIsFramebuffer(target.framebuffer));
    qtTargets.clear();
    second->context.doneCurrent();

    ASSERT_TRUE(first.context.makeCurrent(&first.surface));
    EXPECT_FALSE(firstGl->glIsFramebuffer(oldName)) << "the old name went in its own context";
    // The second context goes first: the target forgets its names with it.
    second.reset();
    EXPECT_EQ(target.framebuffer, 0u);
    EXPECT_EQ(target.depthRenderbuffer, 0u);
}
