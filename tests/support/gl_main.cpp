// main() of the GL tests: the default surface format must be set before the
// application exists, exactly as the viewer does it. Sanitizer builds load
// the driver once and keep it loaded to the end, as the viewer does, and the
// parallel layer's workers are gone before main() returns, as in the viewer.
#include "GL_DriverPin.h"
#include "GL_SurfaceFormat.h"
#include "Parallel.h"
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    GL_setDefaultSurfaceFormat();

    QApplication app(argc, argv);
#ifdef KV_SANITIZE
    {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (context.create() && context.makeCurrent(&surface)) {
            GL_keepDriverLoaded();
            context.doneCurrent();
        }
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    Parallel::joinWorkers();
    return failed;
}
