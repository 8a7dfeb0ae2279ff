/*
 * Builds an off-screen target with its own depth storage and switches rendering to it and back.
 * After create(), each use runs bind(), attachTexture(), drawing, unbind(); the binding found by
 * bind() is kept for unbind(). Without a loader, or without framebuffer support, the GL steps are
 * skipped. Deletion goes through the context guard, so the names are given back where they were
 * made.
 */
#include "GL_FrameBufferObject.h"

#include <cstdio>

namespace {
const char* const targetName = "GL_FrameBufferObject";
}

GL_FrameBufferObject::GL_FrameBufferObject()
    : targetWidth(0), targetHeight(0), framebuffer(0), depthRenderbuffer(0), ext(nullptr),
      previousBinding(0), deleteRenderbuffers(nullptr), deleteFramebuffers(nullptr)
{
}

GL_FrameBufferObject::~GL_FrameBufferObject()
{
    release();
}

bool GL_FrameBufferObject::ready() const
{
    return ext && ext->framebufferSupported;
}

GLuint GL_FrameBufferObject::currentBinding() const
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return GLuint(bound);
}

void GL_FrameBufferObject::deleteNames()
{
    if (depthRenderbuffer && deleteRenderbuffers)
        deleteRenderbuffers(1, &depthRenderbuffer);
    if (framebuffer && deleteFramebuffers)
        deleteFramebuffers(1, &framebuffer);
    // Cleared even when nothing was deleted, so a repeated call finds no names and does nothing.
    depthRenderbuffer = 0;
    framebuffer = 0;
}

void GL_FrameBufferObject::release()
{
    // Names of a context that is gone went with it.
    names.release([this] { deleteNames(); });
    depthRenderbuffer = 0;
    framebuffer = 0;
}

void GL_FrameBufferObject::create(int width, int height)
{
    // Stored before the support check, so the size is up to date even when no framebuffer can be
    // made.
    targetWidth = width;
    targetHeight = height;
    if (!ready())
        return;

    GLuint before = currentBinding();
    // If this target is bound now, its name is about to be deleted and cannot be restored; the
    // binding from before bind() takes its place. With target 3 bound over window 1, before
    // changes from 3 to 1. In another context the same number could be an unrelated framebuffer,
    // hence isCurrent().
    if (before == framebuffer && framebuffer && names.isCurrent())
        before = previousBinding;
    release();
    // Replaced only after release(), which still has to delete the old names with the pointers
    // they were created under.
    deleteRenderbuffers = ext->glDeleteRenderbuffersEXT;
    deleteFramebuffers = ext->glDeleteFramebuffersEXT;

    ext->glGenFramebuffersEXT(1, &framebuffer);
    ext->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    ext->glGenRenderbuffersEXT(1, &depthRenderbuffer);
    ext->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderbuffer);
    // Storage is given to the bound renderbuffer, so the bind above must come first. Completeness
    // is not checked here, as there is no colour attachment yet.
    ext->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    ext->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                      GL_RENDERBUFFER_EXT, depthRenderbuffer);
    ext->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, before);
    names.attach([this] { deleteNames(); });
}

void GL_FrameBufferObject::bind()
{
    if (!framebuffer || !ready()) {
        printf("Invalid GL_FrameBufferObject index\n");
        return;
    }
    // A second bind must not take this target for the one to return to.
    GLuint bound = currentBinding();
    if (bound != framebuffer)
        previousBinding = bound;
    ext->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void GL_FrameBufferObject::attachTexture(GLuint texture)
{
    if (!ready())
        return;
    // Acts on whichever framebuffer is bound, so bind() must come first.
    ext->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                   texture, 0);
    checkStatus();
}

void GL_FrameBufferObject::unbind()
{
    if (!framebuffer || !ready())
        return;
    // With window 1 bound, bind() stores 1; a second bind() sees this target and keeps the 1, so
    // this still returns to the window.
    ext->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previousBinding);
}

// Only prints: callers get no result, and rendering goes on with an incomplete framebuffer.
void GL_FrameBufferObject::checkStatus()
{
    if (!ready())
        return;
    GLenum status = ext->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        printf("Error!  %s missing a required image/buffer attachment!\n", targetName);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        printf("Error!  %s has no images/buffers attached!\n", targetName);
        break;
    case 0x8CD8:
        printf("Error!  %s has an image/buffer attached in multiple locations!\n", targetName);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        printf("Error!  %s has mismatched image/buffer dimensions!\n", targetName);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        printf("Error!  %s's colorbuffer attachments have different types!\n", targetName);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        printf("Error!  %s trying to draw to non-attached color buffer!\n", targetName);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        printf("Error!  %s trying to read from a non-attached color buffer!\n", targetName);
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        printf("Error!  %s format is not supported by current graphics card/driver!\n", targetName);
        break;
    case 0x8CDE:
        printf("Error!  Non-framebuffer passed to glCheckFramebufferStatusEXT()!\n");
        break;
    default:
        printf("*UNKNOWN ERROR* reported from glCheckFramebufferStatusEXT() for %s!\n", targetName);
        break;
    }
}
