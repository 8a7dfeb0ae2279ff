#pragma once
// The surface every OpenGL context of the program asks for: a compatibility
// profile (the renderer uses the fixed-function pipeline) with depth and
// alpha. Must be set before the application object exists; the viewer, the
// GL tests and the benchmarks all start through here so they render alike.
#include <QSurfaceFormat>

inline void GL_setDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}
