// The main window's image-server slots: a volume pushed by the server
// replaces the loaded one (allocate on its metadata, one slice per image,
// textures and slice views renewed when the last slice is in; the surfaces
// of the replaced volume are dropped at once). The volume
// keeps the previous file name, spacing, scale, channel flags and render
// settings, and is not resampled to the texture-size limit.
#include "QtMainWindow.h"

#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtNetworkClient.h"
#include "QtVolumeEditorDialogue.h"
#include "QtViewEditorDialogue.h"
#include "ReceivedVolume.h"

#include <cstdio>

void QtMainWindow::openOME_event()
{
    networkClient->show();
}

void QtMainWindow::ome_allocate_memory_slot(int x, int y, int z, int, int)
{
    std::printf("alloc OME\n");
    VolumeData& v = view()->volumeData;
    receivedVoxels = nullptr;
    if (!ReceivedVolume::allocate(v, x, y, z))
        return;
    receivedVoxels = v.voxels;
    trace(QStringLiteral("alloc"));
    // The surfaces belong to the volume just replaced, as on the file roads.
    trace(QStringLiteral("clear_surfaces"));
    view()->isoSurface.reset();
    volumeEditor->page->clear_all();
}

void QtMainWindow::ome_loadPixmap_slot(int index, QPixmap pix)
{
    VolumeData& v = view()->volumeData;
    if (!receivedVoxels || v.voxels != receivedVoxels)
        return;
    ReceivedVolume::storeSlice(v, index, pix.toImage());
}

void QtMainWindow::ome_finished_slot()
{
    std::printf("finished OME\n");
    QtGLWidget* view = this->view();
    // Nothing to show when the allocation failed or another load came since.
    if (!receivedVoxels || view->volumeData.voxels != receivedVoxels)
        return;
    trace(QStringLiteral("loadTextures"));
    view->runGL([view] { view->calls().loadTextures(); });
    trace(QStringLiteral("view_editor_refresh"));
    viewEditor->refresh();
    trace(QStringLiteral("createSliceFrames"));
    objectWindow->createSliceFrames();
    trace(QStringLiteral("redraw"));
    view->redraw_event();
}
