/*
 * Saves the current context's OpenGL state on construction, sets default pixel unpacking for the
 * painting that follows, and restores the saved state on destruction. Bindings are kept as queried
 * values, while matrices and attributes go on OpenGL's own stacks. Those stacks belong to the
 * context, so the same one must be current at both ends, and pushes made in between must be popped
 * before the guard ends.
 */
#include "PainterStateGuard.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

void pushMatrix(GLenum mode)
{
    glMatrixMode(mode);
    glPushMatrix();
}

void popMatrix(GLenum mode)
{
    glMatrixMode(mode);
    glPopMatrix();
}

} // namespace

PainterStateGuard::PainterStateGuard()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Nothing is pushed without a context; the destructor tests active so that it does not pop
    // what was never pushed.
    if (!context)
        return;
    active = true;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);

    // The texture matrix of unit 0 is the one the renderer's passes set.
    context->functions()->glActiveTexture(GL_TEXTURE0);
    pushMatrix(GL_TEXTURE);
    pushMatrix(GL_PROJECTION);
    pushMatrix(GL_MODELVIEW);
    // The caller's unit is selected again before glPushAttrib, so the attribute stack records that
    // unit and not unit 0.
    context->functions()->glActiveTexture(GLenum(activeTexture));

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The paint engine uploads new glyphs into its cache with the pixel
    // store as it finds it: rows packed for a slice upload would shear them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
}

PainterStateGuard::~PainterStateGuard()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!active || !context)
        return;
    QOpenGLExtraFunctions* f = context->extraFunctions();
    f->glUseProgram(GLuint(program));
    // Framebuffers come back before glPopAttrib because the draw buffer it restores is state of
    // the bound framebuffer.
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    f->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));

    glPopClientAttrib();
    glPopAttrib();

    // Texture matrix stacks exist per unit, so the pop must happen on unit 0, where the push was
    // made.
    f->glActiveTexture(GL_TEXTURE0);
    popMatrix(GL_MODELVIEW);
    popMatrix(GL_PROJECTION);
    popMatrix(GL_TEXTURE);
    f->glActiveTexture(GLenum(activeTexture));
    // Set last, since popMatrix changes the mode and the attribute stack recorded the one left by
    // the pushes.
    glMatrixMode(GLenum(matrixMode));
}
