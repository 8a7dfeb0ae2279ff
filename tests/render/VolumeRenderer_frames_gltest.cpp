// Frames read back from the "window": off-screen targets at full quality and
// level of detail, post-processing, anaglyph and quad-buffer stereo, frames
// without data, and the frame grab. The clip-plane widget's outlines (all
// planes shown, in the text colour) are the picture: no pass is needed.
#include "PixelCapture.h"
#include "RendererTestUtil.h"

#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>
#include <set>

using namespace RendererTestUtil;

namespace {

std::vector<unsigned char> readWindow(int w, int h)
{
    return readPixels(0, 0, w, h).bytes;
}

std::vector<unsigned char> readTarget(GLuint texture, int size)
{
    std::vector<unsigned char> out(std::size_t(size) * std::size_t(size) * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// Pixel indices whose channel c is above 127.
std::set<std::size_t> lit(const std::vector<unsigned char>& rgba, int c)
{
    std::set<std::size_t> s;
    for (std::size_t i = 0; i * 4 < rgba.size(); ++i)
        if (rgba[i * 4 + std::size_t(c)] > 127)
            s.insert(i);
    return s;
}

class Frames : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        drainErrors();
        setBackground(QColor(0, 0, 0));
    }

    // The fixture's resize before any volume asks glOrtho for an empty box.
    static void drainErrors()
    {
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void setBackground(const QColor& c)
    {
        r->userBackground = c;
        r->setBlendMode(BLEND_ALPHA);
    }

    // A small volume of 256 voxels' extent, all planes' outlines shown.
    void withData()
    {
        fillCoded(*volume, 8, 8, 8);
        volume->maxRes = 256;
        r->clipPlanes.showAll = 1;
    }

    void window(int w, int h)
    {
        makeWindow(w, h);
        r->resize(w, h);
    }

    std::string frame() { return printedBy([this] { r->render(0); }); }
};

} // namespace

TEST_F(Frames, FramesWithoutDataShowTheBackgroundAndResetTheTargetSizes)
{
    window(80, 60);
    setBackground(QColor(90, 140, 200));
    r->framebufferSize = 128;
    r->framebufferSizeLod = 64;
    frame();
    EXPECT_EQ(r->framebufferSize, 256);
    EXPECT_EQ(r->framebufferSizeLod, 256);
    EXPECT_EQ(r->fboFull.targetWidth, 256);
    EXPECT_EQ(r->fboLod.targetWidth, 256);

    const QImage grab = r->grabFrame();
    ASSERT_EQ(grab.size(), QSize(80, 60)); // no volume size to scale to
    EXPECT_EQ(grab.format(), QImage::Format_RGB32);
    int other = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            other += grab.pixel(x, y) != qRgb(90, 140, 200);
    EXPECT_EQ(other, 0);
}

TEST_F(Frames, FramesWithoutDataDoNotAccumulateObjects)
{
    auto count = [this] {
        int n = 0;
        for (GLuint name = 1; name < 3000; ++name)
            n += (r->glExt.glIsFramebufferEXT(name) == GL_TRUE) + (r->glExt.glIsRenderbufferEXT(name) == GL_TRUE) +
                 (glIsTexture(name) == GL_TRUE);
        return n;
    };
    frame();
    const int before = count();
    printedBy([&] {
        for (int i = 0; i < 500; ++i) {
            // A new background each frame makes each frame rebuild its targets.
            setBackground(QColor(i % 256, 0, 0));
            r->render(0);
        }
    });
    EXPECT_EQ(count(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Frames, LaterTargetBuildsRepeatAndFillWithTheBackgroundClampedInSize)
{
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, r->textureName(TEX_TARGET_FULL));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP); // as initialised

    setBackground(QColor(12, 34, 56));
    r->framebufferSize = -5;
    r->framebufferSizeLod = 0;
    const std::string out = printedBy([&] { r->createFramebufferTextures(); });
    EXPECT_NE(out.find("WARNING: off-screen size -5 is out of range, 1 is used"), std::string::npos) << out;
    EXPECT_EQ(r->framebufferSize, 1);
    EXPECT_EQ(r->framebufferSizeLod, 1);

    r->framebufferSize = 32;
    r->framebufferSizeLod = 16;
    printedBy([&] { r->createFramebufferTextures(); });
    struct Target
    {
        int id, size;
    };
    for (const Target t : {Target{5, 32}, Target{6, 32}, Target{7, 16}, Target{8, 16}}) {
        glBindTexture(GL_TEXTURE_2D, r->textureName(t.id));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        GLint format = 0, width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(format, GL_RGBA8);
        EXPECT_EQ(width, t.size);
        const std::vector<unsigned char> px = readTarget(r->textureName(t.id), t.size);
        int other = 0;
        for (std::size_t i = 0; i < px.size(); i += 4)
            other += px[i] != 12 || px[i + 1] != 34 || px[i + 2] != 56 || px[i + 3] != 255;
        EXPECT_EQ(other, 0) << "texture " << t.id;
    }
    EXPECT_EQ(r->fboLod.targetWidth, 16);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Frames, LevelOfDetailRendersIntoTheSmallerTargetAndShowsIt)
{
    withData();
    r->framebufferSize = 256;
    r->framebufferSizeLod = 128;
    setBackground(QColor(100, 0, 0));
    printedBy([&] { r->createFramebufferTextures(); });
    setBackground(QColor(0, 0, 100)); // the frames clear their target with this (white text)

    r->setLOD(1);
    EXPECT_EQ(r->currentFramebufferSize, 128);
    QOpenGLFunctions* f = gl.context.functions();
    float texwidth = 0;
    f->glGetUniformfv(r->unsharpProgram.program, f->glGetUniformLocation(r->unsharpProgram.program, "texwidth"),
                      &texwidth);
    EXPECT_FLOAT_EQ(texwidth, 128.0f);

    frame();
    EXPECT_EQ(r->currentFramebufferSize, 128);
    const std::vector<unsigned char> lod = readTarget(r->textureName(TEX_TARGET_LOD), 128);
    const std::vector<unsigned char> full = readTarget(r->textureName(TEX_TARGET_FULL), 256);
    EXPECT_EQ(lod[2], 100);  // corner pixel: cleared by the frame
    EXPECT_EQ(full[0], 100); // untouched
    EXPECT_FALSE(lit(lod, 1).empty()); // the widget's white outlines
    const std::vector<unsigned char> shown = readWindow(64, 64);
    EXPECT_EQ(shown[2], 100);

    r->setLOD(0);
    EXPECT_EQ(r->currentFramebufferSize, 256);
    frame();
    EXPECT_EQ(readTarget(r->textureName(TEX_TARGET_FULL), 256)[2], 100);
}

TEST_F(Frames, PostProcessingSharpensEdgesAndLeavesFlatAreas)
{
    window(256, 256); // one window pixel per target texel
    withData();
    // White outlines on grey: the background beside them darkens (on black
    // the sharpened values would only clamp to what they were).
    setBackground(QColor(100, 100, 100));
    r->framebufferSize = r->framebufferSizeLod = 256;
    printedBy([&] { r->createFramebufferTextures(); });

    auto shot = [&](int on, float amount) {
        r->postprocessOn = on;
        r->postprocessAmount = amount;
        r->updatePostprocess();
        frame();
        return readWindow(256, 256);
    };
    const std::vector<unsigned char> plain = shot(0, 1.0f);
    const std::vector<unsigned char> sharp = shot(1, 1.0f);
    const std::vector<unsigned char> none = shot(1, 0.0f);
    ASSERT_FALSE(lit(plain, 0).empty());

    EXPECT_EQ(none, plain); // amount 0: the image itself
    int changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        changed += plain[i] != sharp[i];
    EXPECT_GT(changed, 0);
    // Far from every outline the image is flat and stays as it was.
    const std::size_t centre = (std::size_t(128) * 256 + 128) * 4;
    EXPECT_EQ(sharp[centre], plain[centre]);
    EXPECT_EQ(sharp[centre], 100);
}

TEST_F(Frames, TheFinalSquareSpansTheWindowWidthInBothAxes)
{
    window(800, 600);
    withData();
    r->postprocessOn = 0;
    frame();
    EXPECT_EQ(r->pickViewport[2], 800);
    EXPECT_EQ(r->pickViewport[3], 800);
    // glOrtho(-256, 256, ...): 2 / 512 on the diagonal.
    EXPECT_DOUBLE_EQ(r->pickProjection[0], 2.0 / 512.0);
    EXPECT_DOUBLE_EQ(r->pickProjection[5], 2.0 / 512.0);

    // The widget's square at y = +-128 sits at target rows 64 and 192 of 256;
    // drawn as a 1600-unit square in a 1200-unit high window, they land at
    // window rows 100 and 500 (150 and 450 if the square fitted the height).
    const std::vector<unsigned char> px = readWindow(800, 600);
    auto rowLit = [&](int row) {
        int n = 0;
        for (int x = 0; x < 800; ++x)
            n += px[(std::size_t(row) * 800 + std::size_t(x)) * 4] > 127;
        return n;
    };
    auto nearRowLit = [&](int row) {
        int best = 0;
        for (int y = row - 4; y <= row + 4; ++y)
            best = std::max(best, rowLit(y));
        return best;
    };
    EXPECT_GT(nearRowLit(100), 300);
    EXPECT_GT(nearRowLit(500), 300);
    EXPECT_LT(nearRowLit(150), 50);
    EXPECT_LT(nearRowLit(450), 50);
}

TEST_F(Frames, GrabbedFramesAreScaledAndUpright)
{
    window(800, 600);
    volume->maxRes = 256;
    // An asymmetric picture straight in the window: its top left quarter red.
    glClearColor(0.0f, 0.0f, 1.0f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 300, 400, 300);
    glClearColor(1.0f, 0.0f, 0.0f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    int madeCurrent = 0;
    r->makeContextCurrent = [&] { ++madeCurrent; };
    const QImage grab = r->grabFrame();
    EXPECT_EQ(madeCurrent, 1);
    ASSERT_EQ(grab.size(), QSize(512, 384));
    EXPECT_EQ(grab.format(), QImage::Format_RGB32);
    EXPECT_EQ(grab.pixel(10, 10), qRgb(255, 0, 0));   // top left
    EXPECT_EQ(grab.pixel(500, 10), qRgb(0, 0, 255));  // top right
    EXPECT_EQ(grab.pixel(10, 370), qRgb(0, 0, 255));  // bottom left
    EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb*>(grab.constScanLine(10))[10]), 255);
}

TEST_F(Frames, AnaglyphEyesAppearOnlyInTheirChannels)
{
    withData();
    r->postprocessOn = 0;
    r->stereoOn = 1;
    r->camera.zNear = 1.0f;
    r->camera.focalDistance = 1.0f;
    r->camera.zFar = 5000.0f;
    r->zoom = 300.0f;
    struct Case
    {
        int mode;
        std::vector<int> rightChannels;
        int untouched; // channel neither eye writes, -1 for none
    };
    const Case cases[] = {{STEREO_RED_BLUE, {2}, 1}, {STEREO_RED_GREEN, {1}, 2}, {STEREO_RED_CYAN, {1, 2}, -1}};
    for (const Case& c : cases) {
        r->stereoMode = c.mode;
        // At 600 units the eyes' frusta part by about 60 units (6 pixels).
        for (float separation : {0.1f, 0.0f}) {
            r->stereoSeparation = separation;
            frame();
            EXPECT_FLOAT_EQ(r->stereoSeparation, separation);
            GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]) << "mode " << c.mode;

            const std::vector<unsigned char> px = readWindow(64, 64);
            const std::set<std::size_t> left = lit(px, 0);
            ASSERT_FALSE(left.empty()) << "mode " << c.mode;
            for (int channel : c.rightChannels) {
                const std::set<std::size_t> right = lit(px, channel);
                ASSERT_FALSE(right.empty());
                if (separation != 0.0f) {
                    EXPECT_NE(right, left) << "mode " << c.mode << " channel " << channel;
                } else {
                    EXPECT_EQ(right, left) << "mode " << c.mode << " channel " << channel;
                }
            }
            if (c.untouched >= 0) {
                EXPECT_TRUE(lit(px, c.untouched).empty()) << "mode " << c.mode;
            }
        }
    }
}

TEST_F(Frames, QuadBufferStereoWithoutStereoBuffersShowsTheLeftEyeAndWarnsOnce)
{
    withData();
    r->postprocessOn = 0;
    r->stereoOn = 1;
    r->stereoMode = STEREO_QUAD_BUFFER;
    r->camera.zNear = 1.0f;
    r->camera.focalDistance = 1.0f;
    r->zoom = 300.0f;
    r->stereoSeparation = 0.1f;
    const std::string out = frame() + frame();
    const std::string warning = "WARNING: no stereo buffers for quad-buffer stereo, the left eye is shown alone\n";
    ASSERT_NE(out.find(warning), std::string::npos) << out;
    EXPECT_EQ(out.find(warning, out.find(warning) + 1), std::string::npos) << out;
    EXPECT_FLOAT_EQ(r->stereoSeparation, 0.1f);
    const std::vector<unsigned char> quad = readWindow(64, 64);

    // The same picture as the red channel of an anaglyph frame's left eye.
    r->stereoMode = STEREO_RED_BLUE;
    frame();
    const std::vector<unsigned char> anaglyph = readWindow(64, 64);
    EXPECT_EQ(lit(quad, 0), lit(anaglyph, 0));
    EXPECT_EQ(lit(quad, 1), lit(anaglyph, 0)); // all channels of the left eye
}

TEST_F(Frames, StereoFramesWithoutDataDrawNothingAfterTheClear)
{
    setBackground(QColor(30, 60, 90));
    r->stereoOn = 1;
    r->stereoMode = STEREO_RED_CYAN;
    r->stereoSeparation = 5.0f;
    frame();
    const std::vector<unsigned char> px = readWindow(64, 64);
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[1], 60);
    EXPECT_EQ(px[2], 90);
    EXPECT_FLOAT_EQ(r->stereoSeparation, 5.0f);
}
