#pragma once
// For GL tests of the renderer: an initialised VolumeRenderer in a context
// whose "window" is a framebuffer object, as inside a QOpenGLWidget, and
// small volumes whose bytes say which voxel they are.
#include "VolumeRenderer.h"

#include "ConsoleCapture.h"
#include "GlTestContext.h"
#include "SyntheticVolume.h"
#include "VolumeData.h"

#include <QOpenGLFramebufferObject>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RendererTestUtil {

// Red, green and blue of voxel (x, y, z) of a coded volume.
inline unsigned char codedRed(int x, int y, int z) { return (unsigned char)(x * 7 + y * 13 + z * 29 + 1); }
inline unsigned char codedGreen(int x, int y, int z) { return (unsigned char)(x * 3 + y * 5 + z * 11 + 2); }
inline unsigned char codedBlue(int x, int y, int z) { return (unsigned char)(x + y * 17 + z * 19 + 3); }

// Fills v with w x h x d voxels from value(x, y, z, channel).
inline void fillVolume(VolumeData& v, int w, int h, int d,
                       const std::function<unsigned char(int, int, int, int)>& value)
{
    fillVoxels(v, w, h, d, [&value](int x, int y, int z) {
        return std::array<unsigned char, 3>{value(x, y, z, 0), value(x, y, z, 1), value(x, y, z, 2)};
    });
}

inline void fillCoded(VolumeData& v, int w, int h, int d)
{
    fillVolume(v, w, h, d, [](int x, int y, int z, int c) {
        return c == 0 ? codedRed(x, y, z) : c == 1 ? codedGreen(x, y, z) : codedBlue(x, y, z);
    });
}

// An initialised renderer drawing into a width x height "window".
class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        makeWindow(64, 64);
        volume = std::make_unique<VolumeData>();
        r = std::make_unique<VolumeRenderer>();
        r->volume = volume.get();
        startupOutput = printedBy([this] { r->initializeGL(); });
        r->resize(window->width(), window->height());
    }

    void TearDown() override
    {
        r.reset();
        if (window)
            window->release();
    }

    void makeWindow(int w, int h)
    {
        if (window)
            window->release();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        window = std::make_unique<QOpenGLFramebufferObject>(w, h, format);
        ASSERT_TRUE(window->bind());
    }

    GlTestContext gl;
    std::unique_ptr<QOpenGLFramebufferObject> window;
    std::unique_ptr<VolumeData> volume;
    std::unique_ptr<VolumeRenderer> r;
    std::string startupOutput;
};

} // namespace RendererTestUtil
