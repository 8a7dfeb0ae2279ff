// The crop against the user's planes in a real context: in every render mode
// the cropped volume, drawn without clipping, shows its edge where the GL
// clip planes cut the uncropped one, so the crop removes what the user saw
// removed. The brick pass does not clip with the user's planes; there the
// edge must lie where the plane is drawn in the brick pass's 256-unit cube.
#include "ClipEdit.h"
#include "Feedback.h"
#include "PlaneMotion.h"
#include "QtGLWidget.h"
#include "PixelCapture.h"
#include "RendererTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace RendererTestUtil;

namespace {

const int viewSize = 64;

class ClipCrop : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        r->userBackground = QColor(0, 0, 0);
        r->postprocessOn = 0;
        r->volumeVisible = 1;
        r->boxVisible = 0;
        r->axesVisible = 0;
        for (int& m : r->clipDrawMode)
            m = 0;
        // Empty voxels transparent, every other value opaque white.
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) {
                r->colourLUT[i][c] = i == 0 ? 0 : 255;
                r->alphaLUT[i][c] = i == 0 ? 0 : 255;
            }
    }

    void buildTextures()
    {
        printedBy([this] { r->loadTextures(); });
        r->framebufferSize = r->framebufferSizeLod = viewSize;
        r->createFramebufferTextures();
        r->resize(viewSize, viewSize);
    }

    // The first column of row 32 showing the volume, or -1.
    int leftEdge()
    {
        r->setBlendMode(r->blendMode);
        printedBy([this] { r->render(0); });
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<unsigned char> p = readPixels(0, 0, viewSize, viewSize).bytes;
        for (int x = 0; x < viewSize; ++x) {
            const unsigned char* q = p.data() + (std::size_t(32) * viewSize + x) * 4;
            if (std::max({q[0], q[1], q[2]}) > 100)
                return x;
        }
        return -1;
    }
};

} // namespace

TEST_F(ClipCrop, TheCroppedVolumeEndsWhereTheClipPlaneCutIt)
{
    struct Case {
        int mode;
        float zoom;     // the brick pass draws a 256 cube: widen the view
        int slices;
        float face;     // where plane 3 (normal +x) rests after the texture build
        float cut;      // where it is slid to
        float unitsPerPixel;
    } cases[] = {
        {RENDER_3D, 0, 256, -32.0f, -10.25f, 2.0f},
        {RENDER_3D_SECTIONS, 0, 256, -32.0f, -10.25f, 2.0f},
        {RENDER_2D, 0, 64, -35.2f, -10.25f, 2.0f},
        {RENDER_2D_TRILINEAR, 0, 256, -35.2f, -10.25f, 2.0f},
        {RENDER_BRICKS, 192, 256, -128.0f, -40.5f, 8.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode);
        SetUp();
        // The single pass takes its opacity from the strongest colour.
        const bool grey = k.mode != RENDER_3D_SECTIONS;
        fillVolume(*volume, 64, 64, 64, [grey](int, int, int, int c) { return (grey || c == 0) ? 200 : 0; });
        volume->greyscale = grey ? 1 : 0;
        volume->maxRes = 64;
        r->renderMode = k.mode;
        buildTextures();
        r->zoom = k.zoom;
        r->numSlices = k.slices;
        r->setRotation(0, 0, 0);

        const int whole = leftEdge();
        CutPlane& plane = r->clipPlanes.planes[3];
        ASSERT_NEAR(plane.centre.x, k.face, 1e-3f);
        PlaneMotion::slideCorners(plane, k.cut - k.face);
        r->clipPlanes.update_polygons();
        const int clipped = leftEdge();

        const ClipEdit::VoxelFrame frame =
            ClipEdit::voxelFrame(*volume, ClipEdit::FrameKind(QtGLWidget::cropFrameKind(k.mode)));
        const auto progress = Feedback::startProgress(QStringLiteral("crop"), 64);
        ClipEdit::crop(*volume, r->clipPlanes.planes, frame, {}, *progress);
        buildTextures();
        r->zoom = k.zoom;
        r->numSlices = k.slices;
        if (k.mode == RENDER_BRICKS)
            r->clipPlanes.init(256.0f); // the pass never clips with them anyway
        const int cropped = leftEdge();

        const int expected = int(std::lround(viewSize / 2 + k.cut / k.unitsPerPixel));
        EXPECT_NEAR(cropped, expected, 1) << "whole " << whole << " clipped " << clipped;
        if (k.mode != RENDER_BRICKS) {
            EXPECT_NEAR(cropped, clipped, 1);
            EXPECT_LT(whole, clipped - 5);
        } else {
            EXPECT_LT(whole, cropped - 5);
        }
        TearDown();
    }
}
