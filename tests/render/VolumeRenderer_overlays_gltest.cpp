// The overlays drawn into a 256 x 256 framebuffer object with a projection
// of our own (1 pixel per unit unless a test widens it), read back pixel by
// pixel: sections, box, clip-plane backs and caps, surfaces, measurements
// and the scale bar.
#include "VolumeRenderer.h"

#include "ClipDrawMode.h"
#include "GlTestContext.h"
#include "MeasureDrawMode.h"
#include "ConsoleCapture.h"
#include "PixelCapture.h"
#include "RendererTestUtil.h"
#include "VolumeData.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Edge of the square target in pixels. Drawing, at() and the read-back all rely on it; with the
// default extent of 128 it gives 256 / (2 * 128) = 1 pixel per unit.
constexpr int kSize = 256;

// Ends a capture begun with testing::internal::CaptureStdout(). gtest holds one stdout capture at
// a time, so each begin needs its captured() before the next begin.
std::string captured()
{
    return capturedStdout();
}

// Each channel within tolerance of the other's (rasteriser rounding).
bool near(const Rgba& a, const Rgba& b, int tolerance = 3)
{
    // Alpha is left out of the comparison, so an expected colour matches whatever alpha the
    // blending left in the target.
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[size_t(c)] - b[size_t(c)]) > tolerance)
            return false;
    return true;
}

// Failure messages show alpha as well, although near() ignores it.
std::string show(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

// Counts the places where start occurs anywhere in text, not just at line beginnings. The search
// resumes one character after each hit.
int countLines(const std::string& text, const std::string& start)
{
    int n = 0;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        ++n;
    return n;
}

// Gives each test a fresh context, target, volume and renderer. A test fills in the renderer's
// fields, clears, calls a draw method directly without a whole frame, and then compares pixels
// through at() and near().
class Overlays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // members below may be null there.
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        QOpenGLFramebufferObjectFormat format;
        // Without a depth attachment the depth test would have no buffer to work on, and overlays
        // could not hide one another.
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        target = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize, format);
        ASSERT_TRUE(target->bind());
        volume = std::make_unique<VolumeData>();
        // Only the sizes are set. Tests that need voxels call loadVoxels() themselves.
        volume->width = volume->height = volume->depth = 128;
        volume->maxRes = 128;
        volume->resizeFactor = Float3{1.0f, 1.0f, 1.0f};
        r = std::make_unique<VolumeRenderer>();
        // The renderer gets a plain pointer; the fixture keeps ownership, so the volume has to
        // outlive r.
        r->volume = volume.get();
        // Whatever initialisation prints is swallowed here, so that a later capture holds just the
        // output of the calls under test.
        testing::internal::CaptureStdout();
        r->initializeGL();
        captured();
        // Binding a framebuffer object does not change the viewport, so it is set to cover the
        // whole target; at() counts on that mapping.
        glViewport(0, 0, kSize, kSize);
        project(128.0);
        clear(0, 0, 0);
    }

    void TearDown() override
    {
        // The renderer goes first, while the context is still alive: gl is a member and is
        // destroyed only after TearDown.
        r.reset();
        // The target is null when SetUp stopped at the context check.
        if (target)
            target->release();
    }

    // Orthographic box of +-half in x and y, identity modelview.
    void project(double half)
    {
        // at() inverts this projection, so the extent must be stored together with it. A glOrtho
        // call made elsewhere would send at() to the wrong pixels.
        extent = half;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-half, half, -half, half, -1024.0, 1024.0);
        // The modelview stack is left current, so matrix calls in the drawing code that follows do
        // not touch the projection.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Takes bytes, so that the cleared colour can be compared with an Rgba directly. Depth is
    // cleared too, otherwise the previous drawing could hide the next one.
    void clear(int red, int green, int blue)
    {
        glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel under scene point (x, y).
    Rgba at(double x, double y) const
    {
        // With extent 128 a unit is one pixel and x = -32 falls in column 96. With extent 256 a
        // unit is half a pixel and x = -223 gives 33 * 0.5 = 16.5, column 16.
        const double perUnit = kSize / (2.0 * extent);
        // floor puts a point on a pixel border into the pixel right of it or above it. Nothing is
        // clamped: x and y must be at least -extent and below +extent.
        return pixelAt(int(std::floor((x + extent) * perUnit)), int(std::floor((y + extent) * perUnit)));
    }

    // A loaded-looking grey cube of edge 128: voxels, unit spacing.
    void loadVoxels()
    {
        // The bytes are not filled in here. Tests that look at sampled values upload their own
        // textures, so what counts is that the buffer exists and the volume is marked grey.
        volume->replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(128, 128, 128)));
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_NE(volume->voxels, nullptr);
        volume->greyscale = 1;
    }

    // A 4 x 4 x 4 channel texture whose value depends on x only.
    void uploadChannel(int id, unsigned char left, unsigned char right)
    {
        std::vector<unsigned char> v(64);
        // x runs fastest, so i % 4 is the x index: texels 0 and 1 get left, 2 and 3 get right, in
        // every row and layer.
        for (int i = 0; i < 64; ++i)
            v[size_t(i)] = (i % 4) < 2 ? left : right;
        glBindTexture(GL_TEXTURE_3D, r->textureName(id));
        // The default minifying filter wants mipmaps, and without them the texture would be
        // incomplete. Nearest sampling also keeps the step between left and right sharp.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        r->glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE8, 4, 4, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, v.data());
        glBindTexture(GL_TEXTURE_3D, 0);
    }

    // Identity colour and opacity tables, as after initialisation.
    void uploadIdentityTables()
    {
        std::vector<unsigned char> table(256 * 3);
        for (int i = 0; i < 256 * 3; ++i)
            table[size_t(i)] = (unsigned char)(i / 3);
        for (int id : {TEX_COLOUR_LUT, TEX_ALPHA_LUT}) {
            glBindTexture(GL_TEXTURE_2D, r->textureName(id));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // With the default repeat mode a coordinate of exactly 1.0 would wrap round to entry
            // 0; clamping keeps it at entry 255.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, table.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Plane i of the user's set moved onto coordinate value of its own axis.
    void movePlane(int i, int axis, float value)
    {
        // The equation and the polygons are refreshed after all corners have moved, so that
        // neither describes the old place. Tests that also want the planes in OpenGL's clipping
        // call clipPlanes.apply() afterwards.
        CutPlane& p = r->clipPlanes.planes[size_t(i)];
        for (Vector& c : p.corners)
            c[axis] = value;
        p.update_equation();
        r->clipPlanes.update_polygons();
    }

    // Fills in the identity: i % 5 == 0 picks the diagonal elements 0, 5, 10 and 15. This agrees
    // with the identity modelview that project() loads.
    void viewDownMinusZ()
    {
        for (int i = 0; i < 16; ++i)
            r->inverseRotation[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }

    // Declared first and therefore destroyed last: the framebuffer object and the renderer must go
    // while their context still exists.
    GlTestContext gl;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    std::unique_ptr<VolumeData> volume;
    std::unique_ptr<VolumeRenderer> r;
    // Half the width of the current projection; project() keeps it up to date.
    double extent = 128.0;
};

const Rgba black{0, 0, 0, 255};
const Rgba white{255, 255, 255, 255};
const Rgba red{255, 0, 0, 255};
const Rgba green{0, 255, 0, 255};
const Rgba blue{0, 0, 255, 255};
const Rgba yellow{255, 255, 0, 255};

} // namespace

// Each outline is a square seen through the same fixed view: the XY one face on in green, the
// other two edge on as a blue vertical and a red horizontal line.
TEST_F(Overlays, SectionOutlinesStandAtTheSlicePositions)
{
    // maxRes 128: the squares span +-64 whatever the volume's size.
    volume->width = volume->height = volume->depth = 64;
    // x is (sectionX / 64 - 0.5) * 128, so 48 gives 0.25 * 128 = 32 and 16 gives -32.
    struct Case
    {
        int sectionX;
        double x;
    };
    for (const Case& c : {Case{32, 0.0}, Case{48, 32.0}, Case{16, -32.0}}) {
        SCOPED_TRACE(c.sectionX);
        clear(0, 0, 0);
        r->sectionX = c.sectionX;
        r->sectionY = 16; // y = (16 / 64 - 0.5) * 128 = -32
        r->sectionZ = 0;
        // A line at x = 0 lies on the border of columns 127 and 128. Three pixels of width cover
        // both, so rounding cannot move it off the sampled one.
        glLineWidth(3.0f);
        r->drawSections(SECTIONS_OUTLINE);
        EXPECT_TRUE(near(at(c.x, 20), blue)) << show(at(c.x, 20));
        EXPECT_TRUE(near(at(c.x + 10, 20), black)) << show(at(c.x + 10, 20));
        EXPECT_TRUE(near(at(-50, -32), red)) << show(at(-50, -32));
        EXPECT_TRUE(near(at(-64, 40), green)) << show(at(-64, 40));
        EXPECT_TRUE(near(at(50, 64), green)) << show(at(50, 64));
        EXPECT_TRUE(near(at(-80, 40), black)) << "nothing beyond the maxRes cube";
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Draws the same sections three times: without images, with an image, and with the alpha test on.
TEST_F(Overlays, TexturedSectionsWaitForTheirImagesAndTheAlphaTestDropsClearTexels)
{
    // 64 of 128 is the middle, so the three sections cross at the origin and the XY one splits
    // into four quadrants around it.
    r->sectionX = r->sectionY = r->sectionZ = 64;
    // A dark blue that none of the texels has, so an untouched pixel can be told from a drawn one,
    // black included.
    clear(0, 0, 80);
    r->drawSections(SECTIONS_TEXTURED);
    for (double x : {-32.0, 32.0})
        for (double y : {-32.0, 32.0})
            EXPECT_TRUE(near(at(x, y), Rgba{0, 0, 80, 255})) << "no section image yet: " << show(at(x, y));

    // The XY section faces the viewer: texel (0,0) at the (-m/2, -m/2) corner, s along x, t along y.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    glBindTexture(GL_TEXTURE_2D, r->textureName(TEX_SECTION_XY));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Each texel covers 64 x 64 units, and the samples at +-32 hit the texel centres.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);

    r->drawSections(SECTIONS_TEXTURED);
    EXPECT_TRUE(near(at(-32, -32), red)) << show(at(-32, -32));
    EXPECT_TRUE(near(at(32, -32), green)) << show(at(32, -32));
    EXPECT_TRUE(near(at(-32, 32), blue)) << show(at(-32, 32));
    EXPECT_TRUE(near(at(32, 32), white)) << "no alpha test in mode 2: " << show(at(32, 32));
    EXPECT_TRUE(near(at(80, 80), Rgba{0, 0, 80, 255}));

    clear(0, 0, 80);
    r->drawSections(SECTIONS_TEXTURED_ALPHA);
    EXPECT_TRUE(near(at(-32, -32), red)) << show(at(-32, -32));
    EXPECT_TRUE(near(at(32, 32), Rgba{0, 0, 80, 255})) << "alpha 0 dropped: " << show(at(32, 32));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Compares the widths left in the OpenGL state as well as the pixels, because the pixels alone
// cannot show a width below one.
TEST_F(Overlays, BoxLinesAreTwoWideAndAQuarterOfThatAtLevelOfDetail)
{
    volume->maxRes = 256;
    r->framebufferSizeLod = 256;
    r->boxColour = QColor(255, 128, 0);
    // Halved so that the edges fall well inside the view instead of on its border.
    for (int i = 0; i < 8; ++i)
        r->boxCorners[i] *= 0.5f; // +-64
    struct Case
    {
        int lod;
        float line, point;
    };
    for (const Case& c : {Case{0, 2.0f, 1.0f}, Case{1, 0.5f, 0.25f}}) {
        SCOPED_TRACE(c.lod);
        clear(0, 0, 0);
        r->lodActive = c.lod;
        r->drawBox();
        float line = 0, point = 0;
        // The query returns the width that was requested. An aliased line of width 0.5 is still
        // rasterised one pixel wide, so the colour checks below hold in both cases.
        glGetFloatv(GL_LINE_WIDTH, &line);
        glGetFloatv(GL_POINT_SIZE, &point);
        EXPECT_FLOAT_EQ(line, c.line);
        EXPECT_FLOAT_EQ(point, c.point);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        const Rgba orange{255, 128, 0, 255};
        // An edge at x = 64 lies between columns 191 and 192; the rasteriser may choose either.
        EXPECT_TRUE(near(at(63.5, 10), orange) || near(at(64.5, 10), orange)) << show(at(63.5, 10)) << show(at(64.5, 10));
        EXPECT_TRUE(near(at(10, -63.5), orange) || near(at(10, -64.5), orange));
        EXPECT_TRUE(near(at(0, 0), black));
    }
    // Before any volume the sizes are not finite: the old ones stay.
    volume->maxRes = 0;
    // Neither 2 nor 0.5, so reading 3 back shows that drawBox left the width alone.
    glLineWidth(3.0f);
    r->drawBox();
    float line = 0;
    glGetFloatv(GL_LINE_WIDTH, &line);
    EXPECT_FLOAT_EQ(line, 3.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One plane parallel to the screen crosses the volume at z = 32. Its back and its cap are drawn
// onto separate grey clears, so that each is judged without the other call.
TEST_F(Overlays, ASolidTextureClipPlaneShowsItsBlackBackAndATexturedCap)
{
    loadVoxels();
    uploadChannel(TEX_VOLUME_R, 255, 128);
    uploadIdentityTables();
    // The edge of 128 puts the plane polygons at +-64, which is why (100, 100) lies outside them.
    r->clipPlanes.init(128.0f);
    movePlane(0, 2, 32.0f); // the +z face, facing the viewer, slid into the volume
    r->clipPlanes.apply();
    // The other planes are off, so every pixel drawn comes from plane 0.
    for (int& mode : r->clipDrawMode)
        mode = CLIP_OFF;
    r->clipDrawMode[0] = CLIP_SOLID_TEXTURE;
    r->userBackground = QColor(0, 0, 0);
    r->setBlendMode(BLEND_ALPHA);
    viewDownMinusZ();

    const Rgba grey{128, 128, 128, 255};
    clear(128, 128, 128);
    r->drawClipPlaneBacks();
    EXPECT_TRUE(near(at(0, 0), black, 1)) << show(at(0, 0));
    EXPECT_TRUE(near(at(-60, 60), black, 1)) << show(at(-60, 60));
    EXPECT_TRUE(near(at(100, 100), grey, 1)) << "outside the plane's polygon";

    clear(128, 128, 128);
    r->drawClipPlanes();
    // The cap samples the volume where the plane cuts it: 255 on the left
    // half, 128 on the right, blended with its own opacity over the black back.
    EXPECT_TRUE(near(at(-32, 0), white)) << show(at(-32, 0));
    // 128 at an opacity of 128 / 255 over black gives about 64. Over the grey clear colour it
    // would come out near 128, so this value also proves that drawClipPlanes lays the black under
    // the cap.
    EXPECT_TRUE(near(at(32, 0), Rgba{64, 64, 64, 255})) << show(at(32, 0));
    EXPECT_TRUE(near(at(100, 100), grey, 1)) << show(at(100, 100));

    // Nothing is left switched on for the next pass.
    GLint unit = 0, program = -1;
    // The start values 0 and -1 differ from the expected ones, so a query that writes nothing
    // fails the test.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(GLenum(unit), GLenum(GL_TEXTURE0));
    EXPECT_EQ(program, 0);
    // Texture enables belong to the active unit, so each unit has to be selected before it is
    // asked.
    for (int u = 0; u < 6; ++u) {
        r->glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D)) << u;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << u;
    }
    r->glExt.glActiveTexture(GL_TEXTURE0);
    for (int p = 0; p < 6; ++p)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_CLIP_PLANE0 + p))) << p;
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLint depth = 0;
    // Unit 0 is active again here, and each unit has its own matrix stack. A depth of 1 means
    // every push was popped.
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Reads the cap program's uniforms after drawing, to see which channel and which texture unit the
// last cap used.
TEST_F(Overlays, CapsSampleTheGreyValueOrEachChannelThatIsOn)
{
    loadVoxels();
    uploadChannel(TEX_VOLUME_R, 255, 255);
    uploadChannel(TEX_VOLUME_B, 255, 255);
    uploadIdentityTables();
    r->clipPlanes.init(128.0f);
    movePlane(0, 2, 32.0f);
    r->clipPlanes.apply();
    for (int& mode : r->clipDrawMode)
        mode = CLIP_OFF;
    r->clipDrawMode[0] = CLIP_ALPHA_TEXTURE;
    r->userBackground = QColor(0, 0, 0);
    r->setBlendMode(BLEND_ALPHA);
    viewDownMinusZ();

    QOpenGLFunctions* f = gl.context.functions();
    // Uniform values stay in the program object after it is unbound, so they can be read once
    // drawing is over. An unknown name leaves v at -1 and raises an OpenGL error, which the final
    // check would catch as well.
    auto uniform = [&](const char* name) {
        GLint v = -1;
        f->glGetUniformiv(r->capProgram.program, f->glGetUniformLocation(r->capProgram.program, name), &v);
        return v;
    };

    clear(0, 0, 0);
    r->drawClipPlanes();
    // loadVoxels marked the volume grey: channel 3, sampled from texture unit 0.
    EXPECT_EQ(uniform("channel"), 3);
    EXPECT_EQ(uniform("volumeTexture"), 0);
    EXPECT_TRUE(near(at(0, 0), white)) << show(at(0, 0));

    volume->greyscale = 0;
    // With red and green off, blue is the only channel left to draw, so the uniforms hold its
    // values: channel 2 from unit 2.
    r->channelR = r->channelG = 0;
    r->channelB = 1;
    clear(0, 0, 0);
    r->drawClipPlanes();
    EXPECT_EQ(uniform("channel"), 2);
    EXPECT_EQ(uniform("volumeTexture"), 2);
    // The table and the texture both give 255, but only the blue component may be written.
    EXPECT_TRUE(near(at(0, 0), blue)) << show(at(0, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// All six planes ask for a solid cap, but loadVoxels() is not called, so the clear colour has to
// survive both passes.
TEST_F(Overlays, ClipPlanesAreNotDrawnWithoutVoxels)
{
    r->clipPlanes.init(128.0f);
    for (int& mode : r->clipDrawMode)
        mode = CLIP_SOLID_TEXTURE;
    clear(128, 128, 128);
    r->drawClipPlaneBacks();
    r->drawClipPlanes();
    EXPECT_TRUE(near(at(0, 0), Rgba{128, 128, 128, 255}, 1)) << show(at(0, 0));
}

// Only the outline of the plane is drawn; the centre of its polygon stays black.
TEST_F(Overlays, AWireframePlaneIsYellowWithWidthsFromTheTargetEdge)
{
    loadVoxels();
    r->clipPlanes.init(128.0f);
    movePlane(0, 2, 32.0f);
    for (int& mode : r->clipDrawMode)
        mode = CLIP_OFF;
    r->clipDrawMode[0] = CLIP_WIREFRAME;
    r->framebufferSizeLod = 256;
    viewDownMinusZ();
    r->drawClipPlanes();
    float line = 0, point = 0;
    glGetFloatv(GL_LINE_WIDTH, &line);
    glGetFloatv(GL_POINT_SIZE, &point);
    EXPECT_FLOAT_EQ(line, 2.0f);
    EXPECT_FLOAT_EQ(point, 4.0f);
    // The left edge at x = -64 lies between columns 63 and 64, and either may be lit.
    EXPECT_TRUE(near(at(-63.5, 0), yellow) || near(at(-64.5, 0), yellow)) << show(at(-63.5, 0));
    EXPECT_TRUE(near(at(0, 0), black));
}

// Two quads cross the same clip plane and differ in their clip flag, so sampling both at x = -30
// and x = 30 separates the effect of the flag from that of the plane.
TEST_F(Overlays, AClippedSurfaceIsCutByThePlanesAndAnUnclippedOneIsNot)
{
    r->clipPlanes.init(128.0f);
    movePlane(3, 0, 0.0f); // the -x face moved to x = 0: keeps x >= 0
    r->clipPlanes.apply();

    // Quads in the drawn x-y plane; a mesh stores (x, y, z) and is drawn as (x, z, y).
    auto addQuad = [&](const char* name, float y0, float y1, const Vector& colour, int clip) {
        Mesh& m = r->meshList.new_mesh();
        // The heights go into the third coordinate because drawing swaps y and z. The two
        // triangles share the diagonal from corner 0 to corner 2.
        m.set_data({Vector(-60, 0, y0), Vector(60, 0, y0), Vector(60, 0, y1), Vector(-60, 0, y1)},
                   {{0, 1, 2}, {0, 2, 3}});
        m.vertex_normals();
        r->meshList.add(name, colour, 1, 128, 1.0f, 1.0f, clip);
    };
    // Output from adding the meshes is dropped, so that the empty capture below speaks for
    // drawSurfaces alone.
    testing::internal::CaptureStdout();
    addQuad("clipped", 10, 30, Vector(1, 0, 0), 1);
    addQuad("free", -30, -10, Vector(0, 1, 0), 0);
    captured();

    clear(0, 0, 0);
    testing::internal::CaptureStdout();
    r->drawSurfaces();
    EXPECT_EQ(captured(), "");
    // Ranges instead of exact colours, because lighting shades the surface.
    auto isRed = [](const Rgba& c) { return c[0] > 50 && c[1] < 30 && c[2] < 30; };
    auto isGreen = [](const Rgba& c) { return c[1] > 50 && c[0] < 30 && c[2] < 30; };
    EXPECT_TRUE(near(at(-30, 20), black)) << "cut away: " << show(at(-30, 20));
    EXPECT_TRUE(isRed(at(30, 20))) << show(at(30, 20));
    EXPECT_TRUE(isGreen(at(-30, -20))) << show(at(-30, -20));
    EXPECT_TRUE(isGreen(at(30, -20))) << show(at(30, -20));
    for (int p = 0; p < 6; ++p)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_CLIP_PLANE0 + p))) << p;
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The current measurement and a stored one are drawn in one call, at different heights so that
// they do not overlap.
TEST_F(Overlays, TheSelectedVertexIsYellowAndStoredLinesShowTheBackgroundInside)
{
    volume->maxRes = 256;
    r->framebufferSize = 1024; // c = 4: points of 4 pixels, outlines of 8
    r->userBackground = QColor(40, 40, 40);
    r->setBlendMode(BLEND_ALPHA);
    // The white points and the white outline below depend on this default.
    ASSERT_EQ(r->textColour, QColor(255, 255, 255));

    r->measureDrawMode = MEASURE_POINTS;
    r->measurePoints = {Vector(-50, -50, 0), Vector(0, -50, 0), Vector(50, -50, 0)};
    r->measureNormals.clear(); // fewer normals than points
    // Index 1 is the middle point, at (0, -50).
    r->measureSelectedVertex = 1;
    // The measureItem lists run in parallel: entry i of each belongs to stored item i, so every
    // list gets one entry here.
    r->measureItemModes = {MEASURE_LINE};
    r->measureItemPoints = {{Vector(-80, 60, 0), Vector(80, 60, 0)}};
    r->measureItemNormals = {{Vector(0, 0, 0), Vector(0, 0, 0)}};
    r->measureItemTriangles = {{}};

    clear(0, 0, 80);
    testing::internal::CaptureStdout();
    r->drawMeasurements();
    EXPECT_EQ(captured(), "");
    EXPECT_TRUE(near(at(0, -50), yellow)) << show(at(0, -50));
    EXPECT_TRUE(near(at(-50, -50), white)) << show(at(-50, -50));
    EXPECT_TRUE(near(at(50, -50), white)) << show(at(50, -50));
    EXPECT_TRUE(near(at(0, 60.5), Rgba{40, 40, 40, 255})) << "inner line: " << show(at(0, 60.5));
    // The 8-pixel outline spans y = 56 to 64. The sample at 63.5 falls in its rim, while 60.5
    // falls in the narrower line drawn over it.
    EXPECT_TRUE(near(at(0, 63.5), white)) << "outline: " << show(at(0, 63.5));
    EXPECT_TRUE(near(at(0, 70), Rgba{0, 0, 80, 255}));

    // The item being edited is drawn from the current lists only.
    r->measureCurrentItem = 0;
    clear(0, 0, 80);
    r->drawMeasurements();
    EXPECT_TRUE(near(at(0, 60.5), Rgba{0, 0, 80, 255})) << show(at(0, 60.5));

    float line = 0, point = 0;
    glGetFloatv(GL_LINE_WIDTH, &line);
    glGetFloatv(GL_POINT_SIZE, &point);
    EXPECT_FLOAT_EQ(line, 1.0f);
    EXPECT_FLOAT_EQ(point, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Judges the sphere by its silhouette: the number of yellow pixels and how far they reach from the
// centre.
TEST_F(Overlays, ASphereMeasurementDrawsTheSphereThroughItsTwoPoints)
{
    volume->maxRes = 256;
    r->framebufferSize = 256; // c = 1
    r->userBackground = QColor(0, 0, 0);
    r->setBlendMode(BLEND_ALPHA);
    r->measureDrawMode = MEASURE_SPHERE;
    r->measurePoints = {Vector(-50, 0, 0), Vector(50, 0, 0)};
    r->measureNormals = {Vector(0, 0, 1), Vector(0, 0, 1)};
    // Yellow pixels and the farthest of them from the midpoint (0, 0).
    auto yellowSpread = [](int& count, double& farthest) {
        // The buffer has four bytes per pixel, row by row; the index below depends on that.
        const std::vector<unsigned char> pixels = readPixels(0, 0, kSize, kSize).bytes;
        count = 0;
        farthest = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const unsigned char* p = &pixels[size_t((y * kSize + x) * 4)];
                if (!(p[0] > 200 && p[1] > 200 && p[2] < 60))
                    continue;
                ++count;
                // The half moves to the pixel's centre, and 128 is the column and row of the
                // origin. Pixel (178, 128) is hypot(50.5, 0.5), about 50.5 away.
                farthest = std::max(farthest, std::hypot(x + 0.5 - 128, y + 0.5 - 128));
            }
    };
    clear(0, 0, 0);
    r->drawMeasurements();
    int count = 0;
    double farthest = 0;
    yellowSpread(count, farthest);
    EXPECT_GT(count, 200);
    // The margin above 50 leaves room for pixels that the edge only partly covers.
    EXPECT_LE(farthest, 51.5) << "radius int(100 / 2) = 50 around the midpoint";
    EXPECT_GE(farthest, 48.0);

    // A stored sphere after another stored measurement (drawn in the background colour) still shows.
    r->measureDrawMode = -1;
    r->measureItemModes = {MEASURE_POINTS, MEASURE_SPHERE};
    // The current points and normals are reused as the second item; the sphere therefore has the
    // same place and size as before.
    r->measureItemPoints = {{Vector(100, 100, 0)}, r->measurePoints};
    r->measureItemNormals = {{Vector(0, 0, 0)}, r->measureNormals};
    r->measureItemTriangles = {{}, {}};
    clear(0, 0, 0);
    r->drawMeasurements();
    yellowSpread(count, farthest);
    EXPECT_GT(count, 200);
    EXPECT_LE(farthest, 51.5);
}

// Checks label and bar for ordinary sizes, then for input that gives no usable length, and last
// for a huge zoom.
TEST_F(Overlays, TheScaleBarReadsRoundLengthsAndNeverHangs)
{
    volume->width = volume->height = volume->depth = 256;
    volume->maxRes = 256;
    r->cubeSize = 256.0f;
    r->viewportWidth = 800;
    r->viewportHeight = 600;
    r->userBackground = QColor(0, 0, 0);
    r->setBlendMode(BLEND_ALPHA);
    // Half a pixel per unit from here on, so a bar of 40 units is 20 pixels long.
    project(256.0); // the view's overlay box: +-maxRes

    clear(0, 0, 0);
    r->drawScaleBar();
    EXPECT_EQ(r->scaleBarLabel, QStringLiteral("40 \u00B5m"));
    EXPECT_FLOAT_EQ(r->scaleBarLabelX, 20.0f);
    EXPECT_FLOAT_EQ(r->scaleBarLabelY, 594.0f);
    // 40 units from x = 0.05 M - M = -243.2, at y = M / 10 - M = -230.4.
    EXPECT_TRUE(near(at(-223, -230.4), white) || near(at(-223, -229.4), white)) << show(at(-223, -230.4));
    // The bar ends at -243.2 + 40 = -203.2, so -198 is two to three pixels past it.
    EXPECT_TRUE(near(at(-198, -230.4), black)) << "the bar ends at 40 units";
    float line = 0;
    glGetFloatv(GL_LINE_WIDTH, &line);
    EXPECT_FLOAT_EQ(line, 1.0f);

    volume->resizeFactor.x = 100.0f;
    r->drawScaleBar();
    EXPECT_EQ(r->scaleBarLabel, QStringLiteral("4mm"));

    // Quantities that would loop for ever draw nothing and keep the label.
    struct Case
    {
        const char* what;
        float voxelScale, spacing, zoom, cubeSize;
    };
    const Case cases[] = {{"voxel scale 0", 0, 1, 0, 256}, {"spacing 0", 1, 0, 0, 256},
                          {"zoom at -M", 1, 1, -256, 256}, {"zoom beyond -M", 1, 1, -1e6f, 256},
                          {"no texture yet", 1, 1, 0, 1}};
    for (const Case& c : cases) {
        volume->voxelScale.x = c.voxelScale;
        volume->spacing.x = c.spacing;
        r->zoom = c.zoom;
        r->cubeSize = c.cubeSize;
        clear(0, 0, 0);
        r->drawScaleBar();
        // The label is still the one from the last valid call.
        EXPECT_EQ(r->scaleBarLabel, QStringLiteral("4mm")) << c.what;
        EXPECT_TRUE(near(at(-223, -230.4), black) && near(at(-223, -229.4), black)) << c.what;
    }
    // An extreme but valid zoom still ends with a bar.
    volume->voxelScale.x = 1.0f;
    volume->spacing.x = 1.0f;
    r->cubeSize = 256.0f;
    r->zoom = 1e30f;
    r->drawScaleBar();
    EXPECT_TRUE(r->scaleBarLabel.endsWith("mm")) << r->scaleBarLabel.toStdString();
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Three draw calls each meet one broken entry; each has to report it once and go on without an
// OpenGL error.
TEST_F(Overlays, BrokenListsLoseOnlyTheirBrokenEntriesWithALineEach)
{
    // A mesh without its colour and clip slots, a triangle naming a missing
    // vertex, a cell row shorter than its positions.
    r->meshList.meshes.emplace_back();
    r->measureDrawMode = MEASURE_POLYGON;
    r->measurePoints = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0)};
    // Indices are taken in threes: 0, 1, 2 is a valid triangle, while 7 in the second is beyond
    // the three points.
    r->measureTriangles = {0, 1, 2, 0, 1, 7};
    r->cellMeans = {{Vector(0, 0, 0), Vector(), Vector()}};
    r->cellNeighbours = {std::vector<std::vector<bool>>(6, std::vector<bool>(6))};
    // Marks cell 3 as a neighbour of cell 0, but the row holds positions 0 to 2 only.
    r->cellNeighbours[0][0][3] = true;

    testing::internal::CaptureStdout();
    r->drawSurfaces();
    r->drawMeasurements();
    r->drawCellNeighbours();
    const std::string out = captured();
    EXPECT_EQ(countLines(out, "ERROR: "), 3) << out;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Looks at the state left behind as well as the pixels, since whatever is drawn next inherits it.
TEST_F(Overlays, TheCursorAxesAndGizmoRestoreWhatTheyChange)
{
    // Switched off first, so that finding them on afterwards can only be drawCursor's doing.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    r->cursorPosition = Vector(20, 20, 0);
    clear(0, 0, 0);
    r->drawCursor();
    // Three units along the horizontal arm from the cursor. The samples cover the rows on both
    // sides of y = 20.
    EXPECT_TRUE(near(at(23, 20), green) || near(at(23, 19.5), green) || near(at(23, 20.5), green)) << show(at(23, 20));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));

    // The gizmo: a red point at the light, a yellow line 100 along its direction, a black cone.
    clear(128, 128, 128);
    r->drawLight(Vector(-60, -60, 0), Vector(1, 0, 0));
    EXPECT_TRUE(near(at(-60, -61.8), red)) << "below the line drawn over it: " << show(at(-60, -61.8));
    // The line runs from x = -60 to x = 40: -10 is its middle, and 50 below is already past its
    // end.
    EXPECT_TRUE(near(at(-10, -60), yellow) || near(at(-10, -60.5), yellow) || near(at(-10, -59.5), yellow))
        << show(at(-10, -60));
    EXPECT_TRUE(near(at(50, -60), Rgba{128, 128, 128, 255}, 1)) << "the line ends after 100";
    r->drawAxes();
    float line = 0;
    glGetFloatv(GL_LINE_WIDTH, &line);
    EXPECT_FLOAT_EQ(line, 2.0f) << "the axes leave width 2";
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The overlays inside whole frames: drawn into the off-screen target in
// volume space (box, sections) or into the window after it (axes).
namespace {

// Runs whole frames through render() instead of single draw methods, so it checks where in the
// frame each overlay is drawn and that its toggle is obeyed.
class OverlayFrames : public RendererTestUtil::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // glGetError returns one recorded error per call, so it is repeated until none is left
        // from the set-up.
        while (glGetError() != GL_NO_ERROR) {
        }
        makeWindow(128, 128);
        r->resize(128, 128);
        RendererTestUtil::fillCoded(*volume, 8, 8, 8);
        volume->maxRes = 256; // the target's +-256 box: the box corners +-128 span its middle half
        // A black background keeps every channel below the threshold of count(), so lit pixels
        // come from the overlays.
        r->userBackground = QColor(0, 0, 0);
        r->setBlendMode(BLEND_ALPHA);
        r->boxColour = QColor(255, 0, 0);
        r->postprocessOn = 0;
    }

    // printedBy captures what the frame prints; the text is dropped here.
    void frame()
    {
        printedBy([this] { r->render(0); });
    }

    // Pixels of the full-quality target (256 x 256) or of the window region
    // [x0, x1) x [y0, y1) whose channel c is above 100.
    int litInTarget(int c, int x0, int x1, int y0, int y1)
    {
        // glGetTexImage writes the whole level, so the buffer has to match the target's 256 x 256
        // RGBA size.
        std::vector<unsigned char> px(256 * 256 * 4);
        glBindTexture(GL_TEXTURE_2D, r->textureName(TEX_TARGET_FULL));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return count(px, 256, c, x0, x1, y0, y1);
    }

    int litInWindow(int c, int x0, int x1, int y0, int y1)
    {
        return count(readPixels(0, 0, 128, 128).bytes, 128, c, x0, x1, y0, y1);
    }

    // Rows and columns are half open and not checked against the buffer; callers must stay inside
    // width and height.
    static int count(const std::vector<unsigned char>& px, int width, int c, int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += px[size_t((y * width + x) * 4 + c)] > 100;
        return n;
    }
};

} // namespace

// A frame with everything off comes first and last, so the lit pixels between belong to the
// toggles and do not linger in the target.
TEST_F(OverlayFrames, TheBoxAndSectionsAreDrawnIntoTheTargetWhenTheirTogglesAreOn)
{
    frame();
    EXPECT_EQ(litInTarget(0, 0, 256, 0, 256), 0) << "nothing is on";

    r->boxVisible = 1;
    r->sectionMode = SECTIONS_OUTLINE;
    r->sectionX = 4; // x = 0 in an 8-voxel volume
    r->sectionY = 2; // y = (2 / 8 - 0.5) * 256 = -64
    frame();
    // The target shows +-256 in 256 pixels, half a pixel per unit: x = -128 lands on column (256 -
    // 128) / 2 = 64.
    EXPECT_GT(litInTarget(0, 60, 68, 100, 156), 20) << "the box's left edge at x = -128";
    // Columns 100 to 119 and rows 150 to 169 avoid the box edges, the blue line at column 128 and
    // the red one at row 96.
    EXPECT_EQ(litInTarget(0, 100, 120, 150, 170), 0) << "inside the box";
    EXPECT_GT(litInTarget(2, 126, 130, 150, 170), 10) << "the blue section through x = 0";
    EXPECT_GT(litInTarget(0, 80, 120, 94, 98), 10) << "the red section at y = -64, row 96";
    // The target is shown over the window's width.
    EXPECT_GT(litInWindow(0, 28, 36, 50, 78), 5);

    r->boxVisible = 0;
    r->sectionMode = SECTIONS_OFF;
    frame();
    EXPECT_EQ(litInTarget(0, 0, 256, 0, 256), 0);
    EXPECT_EQ(litInTarget(2, 0, 256, 0, 256), 0);
}

// Samples the window rather than the target, because the axes are drawn after the image has been
// put there.
TEST_F(OverlayFrames, TheAxesAreDrawnNearTheWindowsTopRightCornerAfterTheImage)
{
    r->axesVisible = 1;
    frame();
    EXPECT_GT(litInWindow(0, 112, 128, 112, 128), 0) << "red x axis";
    EXPECT_GT(litInWindow(1, 112, 128, 112, 128), 0) << "green y axis";
    // Red must stay out of the rest of the window; with box and sections off, nothing else could
    // bring it in.
    EXPECT_EQ(litInWindow(0, 0, 100, 0, 100), 0);
    r->axesVisible = 0;
    frame();
    EXPECT_EQ(litInWindow(0, 112, 128, 112, 128), 0);
}
