// The 3D view's volume edits: collapse to one grey channel (8-bit editor)
// and the 16-to-8-bit remap through the 16-bit editor's opacity curve. The
// arithmetic is VolumeEdit's; here the progress dialogue, the texture reload
// and the signals to the slice views and editors.
#include "QtGLWidget.h"

#include "Feedback.h"
#include "VolumeEdit.h"

#include <cstdio>

void QtGLWidget::tfunc_collapse_slot()
{
    if (!volumeData.voxels)
        return;
    {
        const auto progress = Feedback::startProgress(
            QStringLiteral("Collapsing the Volume Data to a Single Channel..."), volumeData.depth, 10, this);
        VolumeEdit::collapse(volumeData, *progress);
    }
    // Also after a cancel: the collapsed slices are grey.
    volumeData.greyscale = 1;
    volumeData.hasR = volumeData.hasG = volumeData.hasB = 0;
    emit single_channel_signal();
    afterVoxelEdit();
}

void QtGLWidget::tfunc_remap16bit_slot(int min_l, int max_l, const std::vector<Vector>&, int min_o, int max_o,
                                       const std::vector<Vector>& opa)
{
    if (!volumeData.voxels)
        return;
    std::printf("min: %d\n", min_l);
    std::printf("max: %d\n", max_l);
    std::printf("range 16bit: %d\n", int(static_cast<unsigned short>(max_l - min_l)));
    // 16-bit slices of an earlier volume, or a curve of another size, would
    // be read out of bounds.
    if (!VolumeEdit::canRemap16(volumeData, opa.size())) {
        std::printf("ERROR: no 16-bit data for this volume, nothing remapped [tfunc_remap16bit_slot(), "
                    "QtGLWidget_edit.cpp]\n");
        std::fflush(stdout);
        return;
    }
    std::fflush(stdout);
    {
        const auto progress =
            Feedback::startProgress(QStringLiteral("Remapping 16bit data to 8bit..."), volumeData.depth, 10, this);
        VolumeEdit::remap16(volumeData, min_o, max_o, opa, *progress);
    }
    volio.clear_border(1);
    runGL([this] { calls().create3DTextures(); });
    if (volumeData.voxels)
        calls().updateHistogram();
    emit tfunc_histogram_signal(&volumeData.histRGB[0][0]);
    emit tfunc_16bit_histogram_signal(volumeData.hist16, &volumeData.histRGB[0][0]);
    redraw_event();
    emit frames_redraw_signal();
}
