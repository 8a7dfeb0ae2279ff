// main() of the GL tests: the default surface format must be set before the
// application exists, exactly as the viewer does it.
#include "GL_SurfaceFormat.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    GL_setDefaultSurfaceFormat();

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
