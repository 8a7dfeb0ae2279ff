// Text drawn with QPainter over a finished frame, inside the guard, leaves
// the renderer's OpenGL state as it found it (and does draw the text).
#include "PainterStateGuard.h"

#include "GlTestContext.h"
#include "PixelCapture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// The state a frame leaves and the next frame relies on.
struct Snapshot
{
    std::vector<GLint> ints;
    std::vector<GLfloat> floats;
    std::vector<GLboolean> enables;

    static Snapshot take()
    {
        Snapshot s;
        for (GLenum e : {GL_CURRENT_PROGRAM, GL_FRAMEBUFFER_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ACTIVE_TEXTURE,
                         GL_TEXTURE_BINDING_2D, GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_EQUATION_RGB,
                         GL_DEPTH_FUNC, GL_MATRIX_MODE}) {
            GLint v = 0;
            glGetIntegerv(e, &v);
            s.ints.push_back(v);
        }
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        s.ints.push_back(env);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        s.ints.insert(s.ints.end(), viewport, viewport + 4);
        for (GLenum e : {GL_LINE_WIDTH, GL_POINT_SIZE}) {
            GLfloat v = 0;
            glGetFloatv(e, &v);
            s.floats.push_back(v);
        }
        for (GLenum m : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX, GL_TEXTURE_MATRIX, GL_CURRENT_COLOR}) {
            GLfloat v[16] = {};
            glGetFloatv(m, v);
            s.floats.insert(s.floats.end(), v, v + (m == GL_CURRENT_COLOR ? 4 : 16));
        }
        for (GLenum e : {GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_2D,
                         GL_CULL_FACE, GL_CLIP_PLANE0, GL_ALPHA_TEST})
            s.enables.push_back(glIsEnabled(e));
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        s.enables.push_back(depthMask);
        return s;
    }
};

} // namespace

TEST(PainterStateGuard, TextDrawnOverTheFrameLeavesTheFramesStateAlone)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.ok);
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject target(256, 128, format);
    ASSERT_TRUE(target.bind());
    QOpenGLFunctions* f = gl.context.functions();

    // A frame's leftovers: a program, a bound texture on unit 2, blending,
    // lighting, wide lines, an orthographic projection and a rotated view.
    QOpenGLShaderProgram program;
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                                "#version 120\nvoid main() { gl_Position = ftransform(); }"));
    ASSERT_TRUE(program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                                "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }"));
    ASSERT_TRUE(program.link());
    program.bind();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    f->glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_CLIP_PLANE0);
    glLineWidth(3.0f);
    glPointSize(5.0f);
    glViewport(0, 0, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-256, 256, -256, 256, -1024, 1024);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.5f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 0, 1, 0);
    glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Snapshot before = Snapshot::take();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    {
        PainterStateGuard guard;
        glViewport(0, 0, 256, 128);
        QOpenGLPaintDevice device(QSize(256, 128));
        QPainter painter(&device);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(24);
        painter.setFont(font);
        painter.drawText(QPointF(10, 100), QStringLiteral("40 \u00B5m"));
        painter.end();
    }

    const Snapshot after = Snapshot::take();
    EXPECT_EQ(after.ints, before.ints);
    EXPECT_EQ(after.floats, before.floats);
    EXPECT_EQ(after.enables, before.enables);

    // The text is there: some bright pixels in the lower left, where y 100 of 128 lies.
    const std::vector<unsigned char> pixels = readPixels(0, 0, 256, 128).bytes;
    int bright = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        bright += pixels[i] > 128;
    EXPECT_GT(bright, 30);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    program.release();
    glDeleteTextures(1, &texture);
    target.release();
}

namespace {

// "50 µm" drawn by a painter in a fresh context (so every glyph is uploaded
// anew) after the frame left the given unpack alignment and row length.
std::vector<unsigned char> labelAfterUploads(GLint alignment, GLint rowLength, GLint* alignmentAfter)
{
    GlTestContext gl;
    if (!gl.ok)
        return {};
    QOpenGLFramebufferObject target(160, 48);
    target.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    {
        PainterStateGuard guard;
        QOpenGLPaintDevice device(QSize(160, 48));
        QPainter painter(&device);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(27);
        painter.setFont(font);
        painter.drawText(QPointF(8, 38), QStringLiteral("50 \u00B5m"));
        painter.end();
    }
    glGetIntegerv(GL_UNPACK_ALIGNMENT, alignmentAfter);
    std::vector<unsigned char> pixels = readPixels(0, 0, 160, 48).bytes;
    target.release();
    return pixels;
}

} // namespace

// Slice and section uploads leave rows tightly packed; glyphs the label needs
// for the first time must still come out whole, and the frame keeps its state.
TEST(PainterStateGuard, GlyphsUploadedAfterTightlyPackedRowsComeOutWhole)
{
    GLint after = 0;
    const std::vector<unsigned char> plain = labelAfterUploads(4, 0, &after);
    ASSERT_FALSE(plain.empty());
    int bright = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
        bright += plain[i] > 128;
    ASSERT_GT(bright, 40);
    EXPECT_EQ(labelAfterUploads(1, 0, &after), plain);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(labelAfterUploads(1, 37, &after), plain);
}
