// The 3D view's edits of the volume against the user's clipping planes:
// crop, inverse crop, recentre and realign. The arithmetic is ClipEdit's;
// here the progress dialogue, the frame of the current render mode, the
// texture reload (which puts the planes back on the box faces) and the
// redraw of the view and the slice views.
#include "QtGLWidget.h"

#include "ClipEdit.h"
#include "Feedback.h"

#include <cstdio>

int QtGLWidget::cropFrameKind(int renderMode)
{
    switch (renderMode) {
    case RENDER_2D:
    case RENDER_2D_TRILINEAR:
        return ClipEdit::FRAME_STACKS_2D;
    case RENDER_BRICKS:
        return ClipEdit::FRAME_BRICKS;
    default:
        return ClipEdit::FRAME_TEXTURE_3D;
    }
}

namespace
{

ClipEdit::Channels clippedChannels(const VolumeRenderer& r)
{
    ClipEdit::Channels c;
    c.r = r.clipRed;
    c.g = r.clipGreen;
    c.b = r.clipBlue;
    return c;
}

ClipEdit::VoxelFrame drawnFrame(const VolumeData& v, const VolumeRenderer& r)
{
    return ClipEdit::voxelFrame(v, ClipEdit::FrameKind(QtGLWidget::cropFrameKind(r.renderMode)));
}

// The frame of every edit: nothing without voxels; the edit under its
// progress dialogue; the texture reload; then after(), the slice views and
// the view's redraw. A cancelled edit ends the same way.
template <class Edit, class After>
void runVolumeEdit(QtGLWidget& view, const QString& label, int steps, Edit edit, After after)
{
    if (!view.volumeData.voxels)
        return;
    {
        const auto progress = Feedback::startProgress(label, steps, 10, &view);
        edit(*progress);
    }
    view.runGL([&view] { view.calls().loadTextures(); });
    after();
    emit view.frames_redraw_signal();
    view.redraw_event();
}

} // namespace

void QtGLWidget::cutplane_crop_slot()
{
    cropAgainstPlanes(false);
}

void QtGLWidget::cutplane_invcrop_slot()
{
    cropAgainstPlanes(true);
}

void QtGLWidget::cropAgainstPlanes(bool inverse)
{
    runVolumeEdit(
        *this, QStringLiteral("Cropping the Volume Data..."), volumeData.depth,
        [&](Progress& progress) {
            const auto pass = inverse ? ClipEdit::invcrop : ClipEdit::crop;
            pass(volumeData, renderer.clipPlanes.planes, drawnFrame(volumeData, renderer), clippedChannels(renderer),
                 progress);
        },
        [] {});
}

void QtGLWidget::cutplane_recentre_slot()
{
    runVolumeEdit(
        *this, QStringLiteral("Recomputing Centre of the Volume Data..."), 2 * volumeData.depth,
        [&](Progress& progress) {
            const ClipEdit::RecentreResult r = ClipEdit::recentre(volumeData, progress);
            if (r.count > 0 && r.shifted)
                std::printf("%f, %f, %f\n", double(r.shift[0]), double(r.shift[1]), double(r.shift[2]));
            std::fflush(stdout);
        },
        [&] {
            // Planes around the recentred content, an eighth of its size out
            // on each side, in the frame the volume is drawn in. Content of
            // one voxel (or none) has no box: the planes stay on the
            // texture box.
            volumeData.boundingBox();
            const Int3& e = volumeData.bboxExtent;
            if (e.x > 0 && e.y > 0 && e.z > 0) {
                const ClipEdit::VoxelFrame f = drawnFrame(volumeData, renderer);
                renderer.clipPlanes.init_box(float(e.x) * f.scale[0] * 1.25f, float(e.y) * f.scale[1] * 1.25f,
                                             float(e.z) * f.scale[2] * 1.25f);
            }
        });
}

void QtGLWidget::cutplane_realign_slot()
{
    runVolumeEdit(
        *this, QStringLiteral("Recomputing Centre of the Volume Data..."), 2 * volumeData.depth,
        [&](Progress& progress) { ClipEdit::realign(volumeData, progress); }, [] {});
}
