// The lookup-table textures and the slicing passes in a real context, checked
// by pixels of small synthetic volumes. Each test draws one frame the way the
// renderer's frame does around its volume pass: orthographic box of maxRes +
// zoom, modelview translate(0, 0, -zoom), clip planes loaded in volume space.
#include "VolumeRenderer.h"

#include "GlTestContext.h"
#include "SyntheticVolume.h"
#include "TransferLUT.h"

#include <QOpenGLFramebufferObject>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Voxel = std::array<unsigned char, 3>;
using RGB = std::array<int, 3>;

const int viewSize = 64;

class Passes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        window = std::make_unique<QOpenGLFramebufferObject>(viewSize, viewSize, format);
        ASSERT_TRUE(window->bind());
        r = std::make_unique<VolumeRenderer>();
        r->volume = &volume;
        testing::internal::CaptureStdout();
        r->initializeGL();
        testing::internal::GetCapturedStdout();
        r->userBackground = QColor(0, 0, 0);
        r->numSlices = 128;
    }

    void TearDown() override
    {
        r.reset();
        if (window)
            window->release();
    }

    // The volume's textures for the current render mode.
    void buildTextures()
    {
        const int mode = r->renderMode;
        if (mode == RENDER_2D || mode == RENDER_2D_TRILINEAR)
            uploadStacks();
        else
            upload3D();
        r->cubeSize = float(volume.maxRes);
        r->uploadLUTs();
    }

    void upload3D()
    {
        const size_t n = size_t(volume.width) * volume.height * volume.depth;
        std::vector<unsigned char> channel(n);
        for (int c = 0; c < 3; ++c) {
            for (size_t i = 0; i < n; ++i)
                channel[i] = volume.voxels[i * 3 + size_t(c)];
            glBindTexture(GL_TEXTURE_3D, r->textureName(c));
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            r->glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, volume.width, volume.height, volume.depth, 0,
                                  GL_LUMINANCE, GL_UNSIGNED_BYTE, channel.data());
        }
    }

    void uploadStacks()
    {
        const int w = volume.width, h = volume.height, d = volume.depth;
        auto build = [&](std::vector<GLuint>& names, int count, int cols, int rows, auto voxel) {
            names.resize(size_t(count));
            glGenTextures(count, names.data());
            std::vector<unsigned char> image(size_t(cols) * rows);
            for (int k = 0; k < count; ++k) {
                for (int row = 0; row < rows; ++row)
                    for (int col = 0; col < cols; ++col)
                        image[size_t(row) * cols + col] = volume.voxels[size_t(voxel(k, col, row)) * 3];
                glBindTexture(GL_TEXTURE_2D, names[size_t(k)]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, cols, rows, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                             image.data());
            }
        };
        build(r->stackNamesZ, d, w, h, [&](int k, int c, int row) { return volume.index(c, row, k); });
        build(r->stackNamesY, h, w, d, [&](int k, int c, int row) { return volume.index(c, k, row); });
        build(r->stackNamesX, w, d, h, [&](int k, int c, int row) { return volume.index(k, row, c); });
        r->stackDepth = d;
        r->stackHalfExtent[0] = w * 0.5f;
        r->stackHalfExtent[1] = h * 0.5f;
        r->stackHalfExtent[2] = d * 0.5f;
    }

    // One frame around the volume pass; returns the window's pixels.
    std::vector<unsigned char> frame()
    {
        glViewport(0, 0, viewSize, viewSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const double m = volume.maxRes + r->zoom;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-m, m, -m, m, -1024, 1024);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(r->panX, r->panY, -r->zoom);
        glPushMatrix();
        glMultMatrixf(r->trackball.transform);
        r->clipPlanes.apply();
        glPopMatrix();
        if (r->renderMode != RENDER_BRICKS)
            r->clipPlanes.enable_all();
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        r->setBlendMode(r->blendMode);
        switch (r->renderMode) {
        case RENDER_2D: r->render2DStacks(); break;
        case RENDER_3D: r->render3DTexture(); break;
        case RENDER_3D_SECTIONS: r->render3DSinglePass(); break;
        case RENDER_2D_TRILINEAR: r->render2DTrilinear(); break;
        default: break;
        }
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        r->clipPlanes.disable_all();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "mode " << r->renderMode;
        std::vector<unsigned char> pixels(size_t(viewSize) * viewSize * 4);
        glReadPixels(0, 0, viewSize, viewSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static RGB pixel(const std::vector<unsigned char>& p, int x, int y)
    {
        const unsigned char* q = p.data() + (size_t(y) * viewSize + x) * 4;
        return {q[0], q[1], q[2]};
    }

    // Tables: value 100 red, value 220 green, each a little opaque in a
    // narrow band, everything else transparent. A slab of many slices adds
    // up to nearly opaque; the few samples where an interpolated edge
    // crosses the other band add only a trace of its colour.
    void slabTables()
    {
        for (int i = 0; i < 256; ++i) {
            const bool red = std::abs(i - 100) <= 3, green = std::abs(i - 220) <= 3;
            r->colourLUT[i][0] = red ? 255 : 0;
            r->colourLUT[i][1] = green ? 255 : 0;
            r->colourLUT[i][2] = 0;
            for (int c = 0; c < 3; ++c)
                r->alphaLUT[i][c] = (red || green) ? 40 : 0;
        }
    }

    GlTestContext gl;
    std::unique_ptr<QOpenGLFramebufferObject> window;
    VolumeData volume;
    std::unique_ptr<VolumeRenderer> r;
};

// A 64^3 grey volume: value 100 in a slab near the viewer (z 40..55), 220 in
// one at the back (z 8..23), 0 elsewhere. The 2D stacks hold only one byte
// per voxel, so the slabs differ by value, not by channel.
Voxel slabs(int, int, int z)
{
    const unsigned char v = (z >= 40 && z < 56) ? 100 : (z >= 8 && z < 24) ? 220 : 0;
    return {v, v, v};
}

// The same slabs by channel: red near, green far.
Voxel channelSlabs(int, int, int z)
{
    return {(unsigned char)(z >= 40 && z < 56 ? 255 : 0), (unsigned char)(z >= 8 && z < 24 ? 255 : 0), 0};
}

bool isRed(RGB c)
{
    return c[0] > 200 && c[1] < 40 && c[2] < 40;
}

bool isGreen(RGB c)
{
    return c[1] > 200 && c[0] < 40 && c[2] < 40;
}

} // namespace

TEST_F(Passes, LookupTextureUploadsReadBackAsTheTablesWithTheOpacityCorrection)
{
    fillVolume(volume, 256, 4, 4, true, [](int, int, int) { return Voxel{1, 1, 1}; });
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            r->colourLUT[i][c] = (unsigned char)((i * (c + 3)) % 256);
            r->alphaLUT[i][c] = (unsigned char)(c == 0 ? i : c == 1 ? 128 : 64);
        }
    auto readBack = [&](int id) {
        std::vector<unsigned char> t(256 * 3);
        glBindTexture(GL_TEXTURE_2D, r->textureName(id));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, t.data());
        return t;
    };
    struct Case {
        int slices;
        float e;
    } cases[] = {{512, 0.5f}, {128, 2.0f}, {256, 1.0f}};
    for (const Case& k : cases) {
        r->numSlices = k.slices;
        r->uploadLUTs();
        const auto colour = readBack(TEX_COLOUR_LUT);
        const auto alpha = readBack(TEX_ALPHA_LUT);
        unsigned char corrected[256][3];
        TransferLUT::correctOpacity(r->alphaLUT, k.e, corrected);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(colour[size_t(i) * 3 + c], r->colourLUT[i][c]) << i;
                ASSERT_EQ(alpha[size_t(i) * 3 + c], corrected[i][c]) << i;
            }
        if (k.slices == 512) {
            EXPECT_EQ(alpha[128 * 3], 75);
            EXPECT_EQ(alpha[1 * 3 + 1], 75);
            EXPECT_EQ(alpha[1 * 3 + 2], 34);
        }
        if (k.slices == 128) {
            EXPECT_EQ(alpha[128 * 3], 191);
        }
    }
    // A pass after a change of the slice count corrects the opacity again.
    r->numSlices = 512;
    r->renderMode = RENDER_3D;
    upload3D();
    frame();
    EXPECT_EQ(readBack(TEX_ALPHA_LUT)[128 * 3], 75);
}

TEST_F(Passes, NoVoxelsUploadsNothingAndDrawsNothing)
{
    volume.maxRes = 64;
    r->numSlices = 512;
    r->uploadLUTs();
    for (int mode : {RENDER_2D, RENDER_3D, RENDER_3D_SECTIONS, RENDER_2D_TRILINEAR}) {
        r->renderMode = mode;
        const auto p = frame();
        EXPECT_EQ(pixel(p, 32, 32), (RGB{0, 0, 0})) << mode;
    }
}

TEST_F(Passes, MaximumIntensityOfABrightColumnIsTheTableEntryOf255)
{
    // A 3 x 3 voxel column through the whole depth at the centre.
    fillVolume(volume, 64, 64, 64, true, [](int x, int y, int) {
        const unsigned char v = (std::abs(x - 32) <= 1 && std::abs(y - 32) <= 1) ? 255 : 0;
        return Voxel{v, v, v};
    });
    // A rising table: the maximum along the ray is the entry of 255.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            r->colourLUT[i][c] = (unsigned char)(i * (200 - 70 * c) / 255);
            r->alphaLUT[i][c] = (unsigned char)i;
        }
    r->renderMode = RENDER_3D;
    r->blendMode = BLEND_MIP;
    buildTextures();
    const auto p = frame();
    EXPECT_EQ(pixel(p, 32, 32), (RGB{200, 130, 60}));
    EXPECT_EQ(pixel(p, 20, 32), (RGB{0, 0, 0}));
}

TEST_F(Passes, AlphaBlendingShowsTheNearSlabFromEitherSide)
{
    // The plain stacks draw one slice per voxel whatever numSlices says, so
    // there the count is the depth (no opacity correction).
    struct Case {
        int mode;
        float zoom;
        int slices;
    } cases[] = {{RENDER_3D, 0, 512}, {RENDER_3D, -50, 512}, {RENDER_2D, 0, 64}, {RENDER_2D, -50, 64},
                 {RENDER_2D_TRILINEAR, 0, 512}, {RENDER_2D_TRILINEAR, -50, 512}, {RENDER_3D_SECTIONS, 0, 512},
                 {RENDER_3D_SECTIONS, -50, 512}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " zoom " << k.zoom);
        SetUp();
        // The single pass has no opacity table (opacity is the strongest
        // colour): there the slabs differ by channel.
        if (k.mode == RENDER_3D_SECTIONS) {
            fillVolume(volume, 64, 64, 64, false, channelSlabs);
        } else {
            fillVolume(volume, 64, 64, 64, true, slabs);
            slabTables();
        }
        r->renderMode = k.mode;
        r->zoom = k.zoom;
        r->numSlices = k.slices;
        buildTextures();
        r->setRotation(0, 0, 0);
        const RGB front = pixel(frame(), 32, 32);
        r->setRotation(0, 180, 0);
        const RGB back = pixel(frame(), 32, 32);
        if (k.mode == RENDER_3D_SECTIONS) {
            // Its fading edges are dark and partly opaque: the slab's colour
            // shows, darkened.
            EXPECT_TRUE(front[0] > 80 && front[1] == 0) << front[0] << " " << front[1];
            EXPECT_TRUE(back[1] > 80 && back[0] == 0) << back[0] << " " << back[1];
        } else {
            EXPECT_TRUE(isRed(front)) << front[0] << " " << front[1] << " " << front[2];
            EXPECT_TRUE(isGreen(back)) << back[0] << " " << back[1] << " " << back[2];
        }
        TearDown();
    }
}

TEST_F(Passes, ColourChannelsDrawEachOwnSlabAndFollowTheirClipFlags)
{
    fillVolume(volume, 64, 64, 64, false, channelSlabs);
    r->renderMode = RENDER_3D;
    buildTextures();
    EXPECT_TRUE(isRed(pixel(frame(), 32, 32)));
    r->setRotation(0, 180, 0);
    EXPECT_TRUE(isGreen(pixel(frame(), 32, 32)));

    // Only green drawn: green from the front as well.
    r->setRotation(0, 0, 0);
    r->channelR = 0;
    EXPECT_TRUE(isGreen(pixel(frame(), 32, 32)));
}

TEST_F(Passes, ClipPlaneBlanksHalfTheImageOnlyWhenTheChannelIsClipped)
{
    fillVolume(volume, 64, 64, 64, false, [](int, int, int) { return Voxel{255, 0, 0}; });
    r->renderMode = RENDER_3D;
    buildTextures();
    // Plane 0 keeps x >= 0; the others keep everything.
    for (size_t i = 0; i < r->clipPlanes.planes.size(); ++i) {
        double* e = r->clipPlanes.planes[i].equation;
        e[0] = i == 0 ? 1.0 : 0.0;
        e[1] = e[2] = 0.0;
        e[3] = i == 0 ? 0.0 : 1.0;
    }
    // The volume covers pixels 16 .. 47.
    auto p = frame();
    EXPECT_TRUE(isRed(pixel(p, 40, 32)));
    EXPECT_EQ(pixel(p, 24, 32), (RGB{0, 0, 0}));
    r->clipRed = 0;
    p = frame();
    EXPECT_TRUE(isRed(pixel(p, 40, 32)));
    EXPECT_TRUE(isRed(pixel(p, 24, 32)));
}

TEST_F(Passes, UnpaddedVolumeKeepsItsProportions)
{
    // 32 wide in a 48-voxel box: the volume spans x = -16 .. 16 and
    // y = -24 .. 24 in the +-48 view.
    fillVolume(volume, 32, 48, 48, true, [](int, int, int) { return Voxel{200, 200, 200}; });
    for (auto& e : r->alphaLUT)
        e[0] = e[1] = e[2] = 255;
    r->renderMode = RENDER_3D;
    buildTextures();
    const auto p = frame();
    // maxRes 48 over 64 pixels: x = +-16 units lie at pixels 32 +- 10.7.
    EXPECT_NE(pixel(p, 32 + 9, 32), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(p, 32 + 12, 32), (RGB{0, 0, 0}));
    EXPECT_NE(pixel(p, 32, 32 + 14), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(p, 32, 32 + 17), (RGB{0, 0, 0}));
}
