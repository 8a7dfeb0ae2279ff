// The lit volume programs at the lighting the program starts with, judged by
// whole frames against the unlit program: the renderer's own light 0
// (ambient black, diffuse mid grey, specular dark grey, at the viewer), the
// silhouette pairs the lighting editor sends with each model (Gooch 1 and
// 4, SEM 8 and 1), the identity tables, 512 slices, a black background and
// no post-processing. Brightness is Rec. 601 luma.
#include "VolumeRenderer.h"

#include "PixelCapture.h"
#include "RendererTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace RendererTestUtil;

namespace {

// The 64^3 volume spans pixels 32 to 95.
const int viewSize = 128;

struct Model
{
    const char* name;
    int model;
    int contribution, exponent; // what the editor sends with it
};

const Model gooch = {"Gooch", LIGHTING_GOOCH, 1, 4};
const Model sem = {"SEM", LIGHTING_SEM, 8, 1};
const Model litModels[] = {
    {"Lambertian", LIGHTING_LAMBERTIAN, 0, 0}, {"Blinn-Phong", LIGHTING_BLINN_PHONG, 0, 0}, gooch, sem,
    {"toon", LIGHTING_TOON, 0, 0},
};

double luma(const Rgba& p)
{
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

int peak(const Rgba& p)
{
    return std::max({p[0], p[1], p[2]});
}

using Pixels = std::vector<std::pair<int, int>>;

double meanLuma(const GlPixels& image, const Pixels& where)
{
    double sum = 0;
    for (auto [x, y] : where)
        sum += luma(image.at(x, y));
    return where.empty() ? 0 : sum / double(where.size());
}

// A stained membrane: a hollow ball whose wall rises and falls over four
// voxels either side of radius 20, so that every sample of it has a clear
// gradient.
unsigned char membrane(int x, int y, int z, int)
{
    const double c = 31.5, r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    return (unsigned char)std::lround(255 * std::max(0.0, 1 - std::abs(r - 20) / 4));
}

// Two cubes with hard faces, seen head-on: on the left solid 200, flat
// inside; on the right 200 at its faces, rising by 4 per voxel towards its
// middle, so that every normal inside faces the viewer.
const int flatCubeX = 32 + 17, risingCubeX = 32 + 47;

unsigned char cubes(int x, int y, int z, int)
{
    if (y < 21 || y >= 43 || z < 21 || z >= 43)
        return 0;
    if (x >= 6 && x < 28)
        return 200;
    if (x >= 36 && x < 58)
        return (unsigned char)(200 + 4 * std::min(z - 21, 42 - z));
    return 0;
}

class LitPrograms : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        makeWindow(viewSize, viewSize);
        r->userBackground = QColor(0, 0, 0);
        r->postprocessOn = 0;
        r->volumeVisible = 1;
        r->renderMode = RENDER_3D;
    }

    void build(const std::function<unsigned char(int, int, int, int)>& f)
    {
        fillVolume(*volume, 64, 64, 64, f);
        volume->greyscale = 1;
        volume->maxRes = 64;
        printedBy([this] { r->loadTextures(); });
        r->framebufferSize = r->framebufferSizeLod = viewSize;
        r->createFramebufferTextures();
        r->resize(viewSize, viewSize);
    }

    // As the lighting editor does: the model, its silhouette pair, the model again.
    void choose(int model, int contribution, int exponent)
    {
        printedBy([&] {
            r->setLightingModel(model);
            r->setGooch(Vector(1, 1, 0), Vector(0, 0, 1), contribution, exponent, 100, 0);
            r->setLightingModel(model);
        });
    }

    void choose(const Model& m) { choose(m.model, m.contribution, m.exponent); }

    GlPixels frame()
    {
        r->setBlendMode(r->blendMode);
        printedBy([this] { r->render(0); });
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return readPixels(0, 0, viewSize, viewSize);
    }

    // The unlit membrane; ball := the pixels it covers.
    GlPixels unlitMembrane()
    {
        build(membrane);
        choose(LIGHTING_NONE, 0, 0);
        GlPixels unlit = frame();
        ball.clear();
        for (int y = 0; y < viewSize; ++y)
            for (int x = 0; x < viewSize; ++x)
                if (peak(unlit.at(x, y)) > 8)
                    ball.push_back({x, y});
        EXPECT_GT(ball.size(), 1500u);
        return unlit;
    }

    static double patchLuma(const GlPixels& image, int cx, int cy)
    {
        Pixels patch;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                patch.push_back({x, y});
        return meanLuma(image, patch);
    }

    Pixels ball;
};

} // namespace

TEST_F(LitPrograms, EveryModelKeepsTheBallWithinAFactorOfTwoOfItsUnlitBrightness)
{
    const double unlit = meanLuma(unlitMembrane(), ball);
    for (const Model& m : litModels) {
        choose(m);
        const double lit = meanLuma(frame(), ball);
        EXPECT_GE(lit, unlit / 2) << m.name << ": " << lit << " against " << unlit << " unlit";
        EXPECT_LE(lit, unlit * 2) << m.name << ": " << lit << " against " << unlit << " unlit";
    }
}

TEST_F(LitPrograms, TheHalfOfTheBallFacingTheLightIsTheBrighterOne)
{
    unlitMembrane();
    struct Turn
    {
        float azimuth, altitude;
    };
    const Turn turns[] = {{45, 0}, {-45, 0}, {0, 45}, {0, -45}};
    for (const Model& m : litModels) {
        choose(m);
        for (const Turn& t : turns) {
            r->lightAzimuth = t.azimuth;
            r->lightAltitude = t.altitude;
            const GlPixels image = frame();
            // The light sits off the view axis along x or y of the window.
            const bool alongX = t.azimuth != 0;
            const float offset = alongX ? r->lightPosition.x : r->lightPosition.y;
            ASSERT_GT(std::abs(offset), 100.0f);
            Pixels lit, away;
            for (auto [x, y] : ball) {
                const bool litSide = ((alongX ? x : y) >= viewSize / 2) == (offset > 0);
                (litSide ? lit : away).push_back({x, y});
            }
            const double toward = meanLuma(image, lit), from = meanLuma(image, away);
            EXPECT_GE(toward, from * 1.05) << m.name << " azimuth " << t.azimuth << " altitude " << t.altitude
                                           << ": " << toward << " towards the light, " << from << " away";
        }
    }
}

// A flat inside has no gradient; seen through the cube's thin lit face it must
// keep the share of its unlit brightness that the inside facing the viewer
// keeps, whichever way the light falls.
TEST_F(LitPrograms, FlatInsidesAreShadedLikeInsidesFacingTheViewer)
{
    build(cubes);
    choose(LIGHTING_NONE, 0, 0);
    const GlPixels unlit = frame();
    const double unlitFlat = patchLuma(unlit, flatCubeX, 64), unlitRising = patchLuma(unlit, risingCubeX, 64);
    ASSERT_GT(unlitFlat, 100);
    ASSERT_GT(unlitRising, 100);
    for (const Model& m : litModels) {
        choose(m);
        for (float azimuth : {0.0f, 45.0f}) {
            r->lightAzimuth = azimuth;
            const GlPixels image = frame();
            const double flat = patchLuma(image, flatCubeX, 64) / unlitFlat;
            const double rising = patchLuma(image, risingCubeX, 64) / unlitRising;
            EXPECT_NEAR(flat, rising, 0.06) << m.name << " azimuth " << azimuth;
        }
    }
}

// Over the editor's range 0 to 8 the ball neither fades away nor blows out, and
// every step shows.
TEST_F(LitPrograms, SilhouetteContributionsNeitherHideNorBlowOutTheBall)
{
    const GlPixels unlit = unlitMembrane();
    const double unlitMean = meanLuma(unlit, ball);
    for (const Model& m : {gooch, sem}) {
        GlPixels previous;
        for (int contribution = 0; contribution <= 8; ++contribution) {
            SCOPED_TRACE(testing::Message() << m.name << " contribution " << contribution);
            choose(m.model, contribution, m.exponent);
            const GlPixels image = frame();
            int kept = 0;
            for (auto [x, y] : ball)
                kept += peak(image.at(x, y)) * 4 >= peak(unlit.at(x, y));
            EXPECT_GE(kept, int(ball.size() * 9 / 10)) << "pixels keeping a quarter of their unlit peak";
            EXPECT_LE(meanLuma(image, ball), unlitMean * 1.5) << "unlit mean " << unlitMean;
            if (contribution > 0) {
                double change = 0;
                for (auto [x, y] : ball)
                    change += std::abs(luma(image.at(x, y)) - luma(previous.at(x, y)));
                EXPECT_GE(change / double(ball.size()), 1.0) << "mean change from the step before";
            }
            previous = image;
        }
    }
}
