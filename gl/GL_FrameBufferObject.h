#pragma once
// One off-screen render target: a framebuffer object with a depth
// renderbuffer. The colour buffer is not owned: the renderer attaches one of
// its own textures each time it renders into the target. The renderer owns
// two (full quality and level of detail) and lends each its GL_Ext_Loader.
//
// Inside a QOpenGLWidget the "window" is itself a framebuffer object whose
// name changes, so unbinding restores whatever was bound before, never 0.
// The names are released in the context that made them (on re-creation, on
// destruction, and when Qt destroys that context); create() in a new context
// makes new ones.
#include "GL_ContextBound.h"
#include "GL_Ext_Loader.h"

class GL_FrameBufferObject
{
public:
    GL_FrameBufferObject();
    ~GL_FrameBufferObject();
    GL_FrameBufferObject(const GL_FrameBufferObject&) = delete;
    GL_FrameBufferObject& operator=(const GL_FrameBufferObject&) = delete;

    // (Re)creates the framebuffer and its depth buffer at width x height in
    // the current context, releasing those of an earlier create in theirs;
    // leaves the previous binding bound.
    void create(int width, int height);
    void bind();
    // Attaches texture as colour attachment 0 of the bound target.
    void attachTexture(GLuint texture);
    void unbind();
    // Prints the completeness status of the bound framebuffer.
    void checkStatus();

    int targetWidth;
    int targetHeight;
    GLuint framebuffer;
    GLuint depthRenderbuffer;
    GL_Ext_Loader* ext;

private:
    bool ready() const;
    GLuint currentBinding() const;
    void release();
    // Deletes the names; their context is current.
    void deleteNames();

    GLuint previousBinding;
    // Kept from create(): the renderer's loader is destroyed before its
    // targets, so releasing must not go through ext.
    PFNGLDELETERENDERBUFFERSEXTPROC deleteRenderbuffers;
    PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers;
    GL_ContextBound names;
};
