// The 3D view's volume edits under Xvfb: the progress dialogue they run
// under (cancelled at step k), the flags, the renderer calls and the signals
// that follow, and the remap's border and histogram.
#include "QtGLWidget.h"

#include "RecordingFeedback.h"
#include "RecordingRendererCalls.h"
#include "ShownView.h"
#include "ViewTestUtil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace ViewTest;

namespace {

// Fixture around a shown view whose renderer calls go to a recorder. The feedback object stands in
// for the dialogues, so progress steps can be cancelled at a chosen point.
class Edit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Showing the view draws and sets up the renderer. The reset below drops those calls, so a
        // test sees just the ones its edit causes.
        ASSERT_TRUE(showView(view, 120, 100, &rec));
        rec.reset();
    }

    // An opacity curve whose output at input v is v.
    static std::vector<Vector> identity()
    {
        // One point for each 16-bit value. The y of a point runs downwards from 65536, so the
        // output is 65536 - y: value 1000 has y = 64536 and gives 1000 back.
        std::vector<Vector> c(65536);
        for (int v = 0; v < 65536; ++v)
            c[std::size_t(v)] = Vector(float(v), 65536.0f - float(v), 0.0f);
        return c;
    }
    void make16(int w, int h, int d)
    {
        VolumeData& v = view->volumeData;
        // The 8-bit voxels get their usual colours first, so a slice that the remap did not reach
        // can be told by its old bytes.
        fillTestVolume(v, w, h, d);
        ASSERT_TRUE(v.allocateSlices16(d, std::size_t(w) * h));
        v.is16bit = true;
        // The value grows by 10 per voxel within a slice and by 1 per slice, where i is y * w + x.
        for (int z = 0; z < d; ++z)
            for (int i = 0; i < w * h; ++i)
                v.slices16[z][i] = (unsigned short)(2000 + 10 * i + z);
    }
    // Returns the three bytes of a voxel inside the volume's own buffer, looked up afresh on each
    // call, so the pointer should not be kept across a change of volume.
    const unsigned char* voxel(int x, int y, int z) const
    {
        return view->volumeData.voxels + std::size_t(view->volumeData.index(x, y, z)) * 3;
    }

    RecordingFeedback feedback;
    RecordingRendererCalls rec;
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

TEST_F(Edit, CollapseCancelledAtTheThirdSliceStillMarksTheVolumeGrey)
{
    fillTestVolume(view->volumeData, 8, 6, 5);
    // The channel flags are set beforehand so that their clearing can be seen at the end.
    view->volumeData.hasR = view->volumeData.hasG = view->volumeData.hasB = 1;
    QSignalSpy single(view.get(), &QtGLWidget::single_channel_signal);
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    // Cancelling at step 2 lets slices 0 and 1 through and leaves 2 to 4 in colour.
    feedback.cancelAt(2);
    view->tfunc_collapse_slot();
    ASSERT_EQ(feedback.operations.size(), 1u);
    const auto& op = *feedback.operations[0];
    EXPECT_EQ(op.options.label, QStringLiteral("Collapsing the Volume Data to a Single Channel..."));
    EXPECT_EQ(op.options.steps, 5);
    EXPECT_EQ(op.options.minimumDuration, 10);
    EXPECT_TRUE(op.finished);
    // (4x, 8y, 16z) at (3, 2, z): mean of the non-zero bytes in slices 0, 1.
    EXPECT_EQ(voxel(3, 2, 0)[0], (12 + 16) / 2);
    EXPECT_EQ(voxel(3, 2, 1)[2], (12 + 16 + 16) / 3);
    EXPECT_EQ(voxel(3, 2, 2)[0], 12) << "not collapsed after the cancel";
    EXPECT_EQ(voxel(3, 2, 2)[2], 32);
    // The flags, signals and texture upload follow even after a cancel, because part of the volume
    // has already been changed.
    EXPECT_EQ(view->volumeData.greyscale, 1);
    EXPECT_EQ(view->volumeData.hasR + view->volumeData.hasG + view->volumeData.hasB, 0);
    EXPECT_EQ(single.count(), 1);
    EXPECT_EQ(frames.count(), 1);
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("loadTextures")));
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("render 1")));
}

TEST_F(Edit, RemapRewritesCountsClearsTheBorderAndTellsBothEditors)
{
    // Three different sides, so a mix-up of the axes would show in the border or in the voxel
    // checked.
    make16(7, 6, 5);
    QSignalSpy hist(view.get(), &QtGLWidget::tfunc_histogram_signal);
    QSignalSpy hist16(view.get(), &QtGLWidget::tfunc_16bit_histogram_signal);
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    view->tfunc_remap16bit_slot(0, 100, {}, 1000, 3000, identity());
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Remapping 16bit data to 8bit..."));
    EXPECT_EQ(feedback.operations[0]->options.minimumDuration, 10);
    // Inner voxel (3, 2, 2): value 2000 + 10 * 17 + 2 = 2172, c = 1172.
    const int g = int(double(1172.0f / 2000.0f) * 255.0);
    EXPECT_EQ(voxel(3, 2, 2)[0], g);
    EXPECT_EQ(voxel(3, 2, 2)[1], g);
    EXPECT_EQ(voxel(3, 2, 2)[2], 0);
    // The outermost layer on all six faces is cleared, which leaves 5 x 4 x 3 voxels with remapped
    // values.
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                if (x == 0 || y == 0 || z == 0 || x == 6 || y == 5 || z == 4) {
                    const unsigned char* p = voxel(x, y, z);
                    ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << " " << y << " " << z;
                }
    // Each channel's histogram adds up to all 210 voxels, so the cleared border is counted as
    // well.
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += view->volumeData.histRGB[i][c];
        EXPECT_EQ(sum, 7.0 * 6 * 5);
    }
    EXPECT_EQ(hist.count(), 1);
    EXPECT_EQ(hist16.count(), 1);
    EXPECT_EQ(frames.count(), 1);
    // The signal carries the address of the volume's own histogram, so a receiver reads live data
    // and not a copy.
    EXPECT_EQ(qvariant_cast<double*>(hist.at(0).at(0)), &view->volumeData.histRGB[0][0]);
    const int create = int(rec.calls.indexOf(QStringLiteral("create3DTextures")));
    const int update = int(rec.calls.indexOf(QStringLiteral("updateHistogram")));
    // indexOf gives -1 for a missing call, so this check has to come first. The next one then
    // proves both that the histogram was updated and that it came after the textures.
    EXPECT_GE(create, 0);
    EXPECT_GT(update, create);
}

TEST_F(Edit, RemapCancelledAtAStepKeepsTheSlicesBefore)
{
    make16(6, 6, 6);
    feedback.cancelAt(3);
    view->tfunc_remap16bit_slot(0, 0, {}, 1000, 3000, identity());
    // This inner voxel had blue 32 before, so 0 means slice 2 was remapped. Slice 3, where the
    // cancel came, still has its blue of 48.
    EXPECT_EQ(voxel(2, 2, 2)[2], 0) << "rewritten";
    EXPECT_EQ(voxel(2, 2, 3)[2], 16 * 3) << "kept";
}

TEST_F(Edit, NothingHappensWithoutAVolumeOrWithoutItsSixteenBitSlices)
{
    // Four edits are refused in turn: two without a volume, one with 8-bit data alone, and one
    // whose curve has 256 points instead of 65536. A refusal must come before the progress
    // dialogue opens or the renderer is called.
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    view->tfunc_collapse_slot();
    view->tfunc_remap16bit_slot(0, 0, {}, 0, 100, identity());
    fillTestVolume(view->volumeData, 4, 4, 4); // 8-bit
    view->tfunc_remap16bit_slot(0, 0, {}, 0, 100, identity());
    make16(4, 4, 4);
    view->tfunc_remap16bit_slot(0, 0, {}, 0, 100, std::vector<Vector>(256));
    EXPECT_TRUE(feedback.operations.empty());
    EXPECT_EQ(frames.count(), 0);
    EXPECT_TRUE(rec.calls.isEmpty());
}
