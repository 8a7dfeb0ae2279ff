#pragma once
// Keeps the renderer's OpenGL state safe from a QPainter that draws text over
// the finished frame (the frame rate and the scale-bar label, drawn by the 3D
// view after VolumeRenderer::render). Qt's OpenGL paint engine installs its
// own program, buffers, blending, scissor, viewport and textures; this guard
// saves what it may touch on construction and puts it back on destruction:
// every attribute group, the client arrays, the program, the framebuffer and
// buffer bindings, the active texture unit and the three matrices. While it
// lives the pixel store has its defaults, which the engine's uploads expect.
// Construct it with the context current, before the painter begins; destroy
// it after the painter ended. Costs a few dozen state queries.
#include <GL/gl.h>

class PainterStateGuard
{
public:
    PainterStateGuard();
    ~PainterStateGuard();
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    bool active = false;
    GLint program = 0;
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    GLint arrayBuffer = 0, elementBuffer = 0;
    GLint activeTexture = 0;
    GLint matrixMode = 0;
};
