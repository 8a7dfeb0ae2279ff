// The lookup-table textures and the slicing passes in a real context, checked
// by pixels of small synthetic volumes drawn by whole frames: textures built
// by loadTextures, the frame through its full-size off-screen target (no
// post-processing) onto a 64 x 64 "window".
#include "VolumeRenderer.h"

#include "ClipDrawMode.h"
#include "PixelCapture.h"
#include "RendererTestUtil.h"
#include "TransferLUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace RendererTestUtil;

namespace {

using RGB = std::array<int, 3>;

const int viewSize = 64;

class Passes : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        r->userBackground = QColor(0, 0, 0);
        r->postprocessOn = 0;
        r->volumeVisible = 1;
        r->numSlices = 128;
    }

    // A grey or colour volume of w x h x d voxels from f(x, y, z, channel).
    void makeVolume(int w, int h, int d, bool grey, const std::function<unsigned char(int, int, int, int)>& f)
    {
        fillVolume(*volume, w, h, d, f);
        volume->greyscale = grey ? 1 : 0;
        volume->maxRes = std::max({w, h, d});
    }

    // The textures of the current render mode, then the targets at the
    // window's size (the build resets zoom).
    void buildTextures()
    {
        printedBy([this] { r->loadTextures(); });
        r->framebufferSize = r->framebufferSizeLod = viewSize;
        r->createFramebufferTextures();
        r->resize(viewSize, viewSize);
    }

    // One frame; returns the window's pixels.
    std::vector<unsigned char> frame()
    {
        r->setBlendMode(r->blendMode);
        printedBy([this] { r->render(0); });
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "mode " << r->renderMode;
        return readPixels(0, 0, viewSize, viewSize).bytes;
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

    // Rising colours, a little opaque from entry `from` on, each channel
    // more than the one before; the entries below add nothing (also no
    // colour to a maximum where dark is true).
    void rampTables(int from, bool dark)
    {
        for (int i = 0; i < 256; ++i) {
            const bool black = dark && i < from;
            r->colourLUT[i][0] = (unsigned char)(black ? 0 : i);
            r->colourLUT[i][1] = (unsigned char)(black ? 0 : 255 - i);
            r->colourLUT[i][2] = (unsigned char)(black ? 0 : i / 2 + 60);
            for (int c = 0; c < 3; ++c)
                r->alphaLUT[i][c] = (unsigned char)(i < from ? 0 : 30 + i / 4 + 20 * c);
        }
    }

    // The textures of mode and a full-size target of floats, which round
    // no blend to 8 bits; slices slices, the volume turned.
    void floatFrames(int mode, int blend, int slices)
    {
        r->renderMode = mode;
        r->blendMode = blend;
        buildTextures();
        glBindTexture(GL_TEXTURE_2D, r->textureName(TEX_TARGET_FULL));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, viewSize, viewSize, 0, GL_RGBA, GL_FLOAT, nullptr);
        r->numSlices = slices;
        r->setRotation(20, 30, 0);
    }

    // Green unclipped for a colour volume; caps drawn after the volume;
    // an opaque section through (x, y, z) drawn before it; plane 0 cutting
    // the turned volume slantwise through its middle, through no pixel
    // centre, where the clipped slice's edge would keep or drop the pixel
    // by the rasteriser's tie rule.
    void frameExtras(bool colour, bool caps, bool section, int x, int y, int z, bool clip)
    {
        if (colour)
            r->clipGreen = 0;
        for (int i = 0; i < 6; ++i)
            r->clipDrawMode[i] = !caps ? CLIP_OFF : i % 2 ? CLIP_ALPHA_TEXTURE : CLIP_WIREFRAME;
        if (section) {
            const unsigned char black[4 * 4 * 4] = {};
            for (int id : {TEX_SECTION_YZ, TEX_SECTION_XZ, TEX_SECTION_XY}) {
                glBindTexture(GL_TEXTURE_2D, r->textureName(id));
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
            }
            r->sectionMode = SECTIONS_TEXTURED;
            r->sectionX = x, r->sectionY = y, r->sectionZ = z;
        }
        if (clip) {
            double* e = r->clipPlanes.planes[0].equation;
            e[0] = 1.0, e[1] = 0.5, e[2] = 0.3, e[3] = 2.05;
        }
    }

    // One frame into the float target; its pixels.
    std::vector<float> targetFrame()
    {
        r->setBlendMode(r->blendMode);
        const std::string printed = printedBy([this] { r->render(0); });
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(printed.find("rror"), std::string::npos) << printed;
        std::vector<float> p(size_t(viewSize) * viewSize * 4);
        glBindTexture(GL_TEXTURE_2D, r->textureName(TEX_TARGET_FULL));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, p.data());
        return p;
    }

    // Expects two float frames within `levels` of each other in every
    // colour, and more than `least` colours of a above 0.1.
    static void expectAlike(const std::vector<float>& a, const std::vector<float>& b, float levels, int least)
    {
        float worst = 0;
        int shown = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::fabs(a[i + c] - b[i + c]));
                shown += a[i + c] > 0.1f;
            }
        EXPECT_LT(worst * 255, levels);
        EXPECT_GT(shown, least) << "the volume shows";
    }
};

// A 64^3 grey volume: value 100 in a slab near the viewer (z 40..55), 220 in
// one at the back (z 8..23), 0 elsewhere. The 2D stacks hold only one byte
// per voxel, so the slabs differ by value, not by channel.
unsigned char slabs(int, int, int z, int)
{
    return (z >= 40 && z < 56) ? 100 : (z >= 8 && z < 24) ? 220 : 0;
}

// The same slabs by channel: red near, green far.
unsigned char channelSlabs(int, int, int z, int c)
{
    if (c == 0)
        return z >= 40 && z < 56 ? 255 : 0;
    if (c == 1)
        return z >= 8 && z < 24 ? 255 : 0;
    return 0;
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
    makeVolume(256, 4, 4, true, [](int, int, int, int) { return 1; });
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
    r->renderMode = RENDER_3D;
    buildTextures();
    r->numSlices = 512;
    frame();
    EXPECT_EQ(readBack(TEX_ALPHA_LUT)[128 * 3], 75);
}

TEST_F(Passes, NoVoxelsUploadsNothingAndDrawsNothing)
{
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
    makeVolume(64, 64, 64, true, [](int x, int y, int, int) {
        return (std::abs(x - 32) <= 1 && std::abs(y - 32) <= 1) ? 255 : 0;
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
    // there the count is the depth (no opacity correction); the bricks draw
    // four slices per voxel of this volume.
    struct Case {
        int mode;
        float zoom;
        int slices;
    } cases[] = {{RENDER_3D, 0, 512}, {RENDER_3D, -50, 512}, {RENDER_2D, 0, 64}, {RENDER_2D, -50, 64},
                 {RENDER_2D_TRILINEAR, 0, 512}, {RENDER_2D_TRILINEAR, -50, 512}, {RENDER_BRICKS, 0, 256},
                 {RENDER_BRICKS, -50, 256}, {RENDER_3D_SECTIONS, 0, 512}, {RENDER_3D_SECTIONS, -50, 512}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " zoom " << k.zoom);
        SetUp();
        // The single pass has no opacity table (opacity is the strongest
        // colour): there the slabs differ by channel.
        if (k.mode == RENDER_3D_SECTIONS) {
            makeVolume(64, 64, 64, false, channelSlabs);
        } else {
            makeVolume(64, 64, 64, true, slabs);
            slabTables();
        }
        r->renderMode = k.mode;
        buildTextures();
        r->zoom = k.zoom;
        r->numSlices = k.slices;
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
    makeVolume(64, 64, 64, false, channelSlabs);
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
    makeVolume(64, 64, 64, false, [](int, int, int, int c) { return c == 0 ? 255 : 0; });
    r->renderMode = RENDER_3D;
    buildTextures();
    // Plane 0 keeps x >= 0; the others keep everything. The planes' own
    // overlays stay off: only the passes' clipping is looked at here.
    for (int& mode : r->clipDrawMode)
        mode = 0;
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
    makeVolume(32, 48, 48, true, [](int, int, int, int) { return 200; });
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

namespace {

// A soft banded ball, 32^3: values change along every ray, so that the
// compositing order and every sample's place show in the picture.
unsigned char bandedBall(int x, int y, int z, int c)
{
    const double r = std::sqrt((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) + (z - 15.5) * (z - 15.5));
    const double ball = std::max(0.0, 1.0 - r / 15.0);
    const double bands = 0.7 + 0.3 * std::sin(x / 2.0 + c) * std::sin(y / 3.0) * std::sin(z / 2.5 + 2 * c);
    return (unsigned char)std::lround(255.0 * ball * bands);
}

} // namespace

TEST_F(Passes, SlabsOfSeveralSlicesDrawWhatTheirSlicesDraw)
{
    // The frames go into a float target, which rounds no blend to 8 bits:
    // slabs and slices must then agree to well within a level. (In the
    // 8-bit target the slices' roundings add up along a ray, and the two
    // pictures differ by a few levels there.) Plane 0 cuts the turned
    // volume slantwise through its middle, so that slabs cross it; it
    // passes through no pixel centre, where the clipped slice's edge would
    // keep or drop the pixel by the rasteriser's tie rule.
    struct Case {
        const char* what;
        int k;
        int blend;
        int lighting;
        bool clip;
        bool colour;
        bool sixteen;
        bool section; // an opaque section drawn through the middle first
        bool caps = false; // the planes drawn after the volume (caps, outlines), against its depth
    } cases[] = {
        {"alpha", 2, BLEND_ALPHA, LIGHTING_NONE, false, false, false, false},
        {"alpha", 4, BLEND_ALPHA, LIGHTING_NONE, false, false, false, false},
        {"alpha", 8, BLEND_ALPHA, LIGHTING_NONE, false, false, false, false},
        {"alpha, clipped", 4, BLEND_ALPHA, LIGHTING_NONE, true, false, false, false},
        {"alpha, behind a section", 4, BLEND_ALPHA, LIGHTING_NONE, false, false, false, true},
        {"MIP", 4, BLEND_MIP, LIGHTING_NONE, false, false, false, false},
        {"MIP, clipped, behind a section", 8, BLEND_MIP, LIGHTING_NONE, true, false, false, true},
        {"Blinn-Phong", 4, BLEND_ALPHA, LIGHTING_BLINN_PHONG, false, false, false, false},
        {"Gooch, clipped", 4, BLEND_ALPHA, LIGHTING_GOOCH, true, false, false, false},
        {"16-bit", 4, BLEND_ALPHA, LIGHTING_NONE, false, false, true, false},
        {"colour MIP, green unclipped", 4, BLEND_MIP, LIGHTING_LAMBERTIAN, true, true, false, false},
        {"alpha, clipped, capped", 8, BLEND_ALPHA, LIGHTING_NONE, true, false, false, false, true},
        {"MIP, capped", 8, BLEND_MIP, LIGHTING_NONE, false, false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.what << ", " << k.k << " samples");
        SetUp();
        makeVolume(32, 32, 32, !k.colour, bandedBall);
        volume->is16bit = k.sixteen;
        rampTables(40, false);
        floatFrames(RENDER_3D, k.blend, 64);
        printedBy([&] {
            r->setLightingModel(k.lighting);
            r->setGooch(Vector(1, 1, 0), Vector(0, 0, 1), 1, 4, 100, 0);
        });
        frameExtras(k.colour, k.caps, k.section, 16, 16, 16, k.clip);
        r->slabSamples = r->slabSamplesLit = 1;
        const auto slices = targetFrame();
        r->slabSamples = r->slabSamplesLit = k.k;
        expectAlike(slices, targetFrame(), 1.0f, 500);
        TearDown();
    }
}

TEST_F(Passes, TrilinearStackProgramsOfOneChannelDrawWhatTheSharedProgramDraws)
{
    // Each channel's own program, grey through the table of colours and
    // mean opacities, against the shared program told the channel, grey
    // through the two tables: in a float target, within a hundredth of a
    // level. The opacities differ by channel, so a grey table without their
    // mean, or without the opacity correction, shows.
    struct Case {
        const char* what;
        int blend;
        bool colour;
        bool clip;
    } cases[] = {
        {"grey alpha", BLEND_ALPHA, false, false},
        {"grey MIP", BLEND_MIP, false, false},
        {"grey alpha, clipped", BLEND_ALPHA, false, true},
        {"colour alpha, green unclipped", BLEND_ALPHA, true, true},
        {"colour MIP", BLEND_MIP, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        makeVolume(32, 32, 32, !k.colour, bandedBall);
        rampTables(40, false);
        floatFrames(RENDER_2D_TRILINEAR, k.blend, 64);
        frameExtras(k.colour, false, false, 0, 0, 0, k.clip);
        const auto own = targetFrame();
        ASSERT_TRUE(r->greyTable);
        for (int c = 0; c < 5; ++c) {
            if (k.colour ? c <= 2 : c == 3) {
                EXPECT_NE(r->trilinearPrograms[c], nullptr) << c;
            }
        }
        // The same frame (no table upload) through the shared program.
        for (int c = 0; c < 5; ++c) {
            r->trilinearPrograms[c].reset();
            r->trilinearTried[c] = true;
        }
        r->greyTable = false;
        expectAlike(targetFrame(), own, 0.01f, 500);
        TearDown();
    }
}

TEST_F(Passes, TrilinearStackLeavesOutOnlyPixelsThatAddNothingAndKeepsTheirDepth)
{
    // A small banded ball off the centre of a larger volume, and tables
    // that give values under 60 nothing: most cells add nothing, so most
    // pixels of most steps are left out. In a float target the frame must
    // equal the frame of every fragment, also where something drawn before
    // hides the volume and where the planes drawn after test its depth.
    struct Case {
        const char* what;
        int blend;
        bool colour;
        bool clip;
        bool section;
        bool caps;
    } cases[] = {
        {"grey alpha", BLEND_ALPHA, false, false, false, false},
        {"grey MIP", BLEND_MIP, false, false, false, false},
        {"grey alpha, clipped, capped", BLEND_ALPHA, false, true, false, true},
        {"grey MIP, behind a section, capped", BLEND_MIP, false, false, true, true},
        {"colour alpha, green unclipped, capped", BLEND_ALPHA, true, true, false, true},
        {"colour MIP, clipped", BLEND_MIP, true, true, false, false},
    };
    const auto ball = [](int x, int y, int z, int c) {
        const double r = std::sqrt((x - 26.0) * (x - 26.0) + (y - 20.0) * (y - 20.0) + (z - 22.0) * (z - 22.0));
        const double inside = std::max(0.0, 1.0 - r / 13.0);
        const double bands = 0.7 + 0.3 * std::sin(x / 2.0 + c) * std::sin(y / 3.0) * std::sin(z / 2.5 + 2 * c);
        return (unsigned char)std::lround(255.0 * inside * bands);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        makeVolume(48, 40, 56, !k.colour, ball);
        rampTables(60, true);
        floatFrames(RENDER_2D_TRILINEAR, k.blend, 96);
        frameExtras(k.colour, k.caps, k.section, 26, 20, 22, k.clip);
        r->skipEmptyStackCells = false;
        const auto every = targetFrame();
        r->skipEmptyStackCells = true;
        expectAlike(every, targetFrame(), 0.01f, 100);
        TearDown();
    }
}
