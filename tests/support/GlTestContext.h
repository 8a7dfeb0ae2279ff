#pragma once
// A current OpenGL context on an offscreen surface, for GL tests that need
// no widget. Requires the QApplication created by gl_main.cpp.
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <memory>

class GlTestContext
{
public:
    GlTestContext()
    {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        ok = context.create() && context.makeCurrent(&surface);
    }
    ~GlTestContext() { context.doneCurrent(); }

    bool ok = false;
    QOffscreenSurface surface;
    QOpenGLContext context;
};
