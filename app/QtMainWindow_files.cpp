// The main window's file roads: the drop dispatcher (also the command line
// and the default file), the stack and RAW loads with the channel dialogue
// and the post-load steps, and the three saves with the slice dialogue.
#include "QtMainWindow.h"

#include "Feedback.h"
#include "FileDialogue.h"
#include "FileRoads.h"
#include "InputFile.h"
#include "ModalDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLWidget.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"

#include <QDir>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace {

// The texture upload after a load, with the view's context current (or
// queued until OpenGL is initialised); a renderer without one uploads nothing.
template <class R> auto uploadTextures(R& r, int) -> decltype(r.loadTextures(), void())
{
    r.loadTextures();
}
// The literal 0 passed below matches int exactly and would need a conversion for long, so the
// first template wins whenever r.loadTextures() compiles. Otherwise its decltype return type
// removes it from the overload set and this empty one is chosen.
template <class R> void uploadTextures(R&, long) {}

void loadTextures(QtGLWidget* view)
{
    // The lambda keeps only the view pointer and reads the renderer when it runs, so a queued
    // upload works on the state of that later moment and needs the view to be still alive.
    view->runGL([view] { uploadTextures(view->renderer, 0); });
}

} // namespace

void QtMainWindow::trace(const QString& step)
{
    if (loadTrace)
        loadTrace->append(step);
}

// Hands one file to the loader or editor its road belongs to. An empty name is dropped silently, a
// missing file is reported both on the console and in a warning, and a file without a road is
// ignored without a trace entry.
void QtMainWindow::dragndrop_slot(QString filename)
{
    if (filename.isEmpty())
        return;
    if (!QFileInfo::exists(filename)) {
        // From the command line or file_default_filename: a typing error must not pass unseen.
        std::printf("File not found: %s\n", filename.toLocal8Bit().constData());
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("The file to open does not exist."),
                              QDir::toNativeSeparators(filename));
        return;
    }
    const FileRoad road = fileRoad(filename);
    if (road != FileRoad::NONE)
        trace(QString::fromLatin1(fileRoadName(road)) + QStringLiteral(" ") + filename);
    switch (road) {
    case FileRoad::RAW:
        openRawFile(filename);
        break;
    case FileRoad::STACK:
        // One image stands for its whole stack: only its directory goes on, so dropping the first
        // or the last slice of a folder gives the same load.
        openImageDir(directoryPart(filename));
        break;
    case FileRoad::TRANSFER8:
        transferEditor->page->dragndrop_slot(filename);
        break;
    case FileRoad::TRANSFER16:
        transferEditor16->page->dragndrop_slot(filename);
        break;
    case FileRoad::MEASURING:
        measuringEditor->page->dragndrop_slot(filename);
        break;
    case FileRoad::SURFACE:
        view()->isosurface_load_slot(filename);
        break;
    case FileRoad::CLIPPING:
        clippingEditor->page->dragndrop_slot(filename);
        break;
    case FileRoad::NONE:
        break;
    }
}

// Asks for the channel mode and leaves the answer in channelMode; nothing is returned. Closing the
// dialogue without a button leaves the member as it was, so it must be CHANNEL_NONE on entry for
// the callers to recognise that no choice was made.
void QtMainWindow::openImagechannelmsgbox_event()
{
    channelModeDialog = new QDialog(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    channelModeDialog->setAttribute(Qt::WA_DeleteOnClose);
    channelModeDialog->setModal(true);
    channelModeDialog->setWindowTitle(QStringLiteral("Select Channel Mode"));
    auto* layout = new QHBoxLayout(channelModeDialog);
    layout->setObjectName(QStringLiteral("channel_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    const struct
    {
        const char* text;
        void (QtMainWindow::*slot)();
    } buttons[] = {{"RGBA", &QtMainWindow::openImageRGBA_event},
                   {"R", &QtMainWindow::openImageR_event},
                   {"G", &QtMainWindow::openImageG_event},
                   {"B", &QtMainWindow::openImageB_event}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), channelModeDialog);
        layout->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, b.slot);
    }
    ModalDialogue::run(channelModeDialog);
    // With WA_DeleteOnClose the closed dialogue is deleted by Qt, so the member is cleared before
    // a later slot call can reach it through the old pointer.
    channelModeDialog = nullptr;
    view()->update();
    update();
}

void QtMainWindow::openImageRGBA_event()
{
    // The mode is stored before the close, because closing ends the dialogue and the waiting load
    // then reads channelMode. Without an open dialogue the slot just sets the mode; the R, G and B
    // slots work alike.
    channelMode = CHANNEL_RGBA;
    if (channelModeDialog)
        channelModeDialog->close();
}

void QtMainWindow::openImageR_event()
{
    channelMode = CHANNEL_R;
    if (channelModeDialog)
        channelModeDialog->close();
}

void QtMainWindow::openImageG_event()
{
    channelMode = CHANNEL_G;
    if (channelModeDialog)
        channelModeDialog->close();
}

void QtMainWindow::openImageB_event()
{
    channelMode = CHANNEL_B;
    if (channelModeDialog)
        channelModeDialog->close();
}

void QtMainWindow::openImage_event()
{
    currentWorkingDir = FileDialogue::getOpenFileName(this, QString(), currentWorkingDir,
                                                      QStringLiteral("*.png *.bmp *.jpg *.jpeg *.tif *.tiff"));
    const QString dir = directoryPart(currentWorkingDir);
    std::printf("%s\n", dir.toLocal8Bit().constData());
    openImageDir(dir);
}

void QtMainWindow::openraw_event()
{
    openRawFile(FileDialogue::getOpenFileName(this, QString(), currentWorkingDir, QStringLiteral("*.dat")));
}

// The volume takes its new name and type, and the working directory moves,
// only once the reader has taken the data: a refused load or no channel
// chosen leaves the loaded volume as it was, under its own name.
void QtMainWindow::openImageDir(QString dn)
{
    VolumeData& v = view()->volumeData;
    if (dn.isEmpty()) {
        v.fileName.clear();
        v.fileType = FILE_NONE;
        std::printf("ERROR: filename/directory name is empty!\n");
        return;
    }
    openImagechannelmsgbox_event();
    // Both load roads put channelMode back to CHANNEL_NONE when they are done, so this value means
    // that the dialogue was closed without a choice.
    if (channelMode == CHANNEL_NONE) {
        std::printf("ERROR: no channel_mode has been selected!\n");
        return;
    }
    trace(QStringLiteral("load_PNG"));
    if (!view()->volio.load_PNG(dn, channelMode)) {
        // Without this reset the refused choice would survive: after a failed load with R, closing
        // the next channel dialogue unanswered would load with R again.
        channelMode = CHANNEL_NONE;
        return;
    }
    v.fileName = dn;
    v.fileType = FILE_STACK;
    currentWorkingDir = dn;
    emit measure_setoriginalfn_signal(dn);
    emit currentworkingdir_signal(dn);
    postLoad(false);
}

void QtMainWindow::openRawFile(QString fn)
{
    VolumeData& v = view()->volumeData;
    if (fn.isEmpty()) {
        // A cancelled dialogue.
        emit measure_setoriginalfn_signal(fn);
        currentWorkingDir.clear();
        emit currentworkingdir_signal(currentWorkingDir);
        v.fileName.clear();
        v.fileType = FILE_NONE;
        return;
    }
    // fn is the file as it was chosen, name is the header derived from it. The check, the reader
    // and fileName use the header, while the measuring signal and the working directory follow fn.
    const QString name = rawHeaderName(fn);
    QString cause;
    // Checked before the channel dialogue opens, so no mode is asked for when the header is not a
    // regular file.
    if (!InputFile::isRegular(name, &cause)) {
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("ERROR: File does not exist!"),
                              QDir::toNativeSeparators(name) + QStringLiteral(": ") + cause);
        return;
    }
    openImagechannelmsgbox_event();
    if (channelMode == CHANNEL_NONE)
        return;
    trace(QStringLiteral("load_RAW"));
    if (!view()->volio.load_RAW(name, channelMode)) {
        channelMode = CHANNEL_NONE;
        return;
    }
    emit measure_setoriginalfn_signal(fn);
    currentWorkingDir = directoryPart(fn);
    emit currentworkingdir_signal(currentWorkingDir);
    v.fileName = name;
    v.fileType = FILE_RAW;
    postLoad(true);
}

// Brings the channel buttons in line with the renderer's flags, so these must be set first, as
// postLoad does. Two groups are handled together: the tool bar's buttons are checked or unchecked,
// the transfer-function page's enabled or disabled.
void QtMainWindow::channelControls()
{
    QtTransferFunctionWidget* page = transferEditor->page;
    const VolumeRenderer& r = view()->renderer;
    // Copied before a button is touched, so the second loop works on the flags as they were on
    // entry, whatever setChecked triggers through its toggled signal.
    const int flags[3] = {r.channelR, r.channelG, r.channelB};
    QPushButton* pageButtons[3] = {page->redButton, page->greenButton, page->blueButton};
    QToolButton* ours[3] = {redButton, greenButton, blueButton};
    for (int c = 0; c < 3; ++c) {
        pageButtons[c]->setEnabled(false);
        ours[c]->setChecked(false);
    }
    intensityButton->setChecked(true);
    // Greyscale data ends here with intensity alone checked. Colour data goes on: flags 1, 0, 1
    // enable and check red and blue and leave green off.
    if (view()->volumeData.greyscale == 1)
        return;
    for (int c = 0; c < 3; ++c)
        if (flags[c] == 1) {
            pageButtons[c]->setEnabled(true);
            ours[c]->setChecked(true);
        }
}

void QtMainWindow::applyViewPreset()
{
    switch (viewPreset) {
    case VIEW_FRONT: front_event(); break;
    case VIEW_BACK: back_event(); break;
    case VIEW_LEFT: left_event(); break;
    case VIEW_RIGHT: right_event(); break;
    case VIEW_TOP: top_event(); break;
    case VIEW_BOTTOM: bottom_event(); break;
    default: break;
    }
}

// What every load does afterwards, road by road (the two differ in the
// channel flags' source, the order of the texture upload and the view
// reset, and the transfer-function editors).
void QtMainWindow::postLoad(bool raw)
{
    QtGLWidget* view = this->view();
    VolumeData& v = view->volumeData;
    VolumeRenderer& r = view->renderer;
    trace(QStringLiteral("update_info_labels"));
    update_info_labels();
    channelMode = CHANNEL_NONE;
    trace(QStringLiteral("measure_scale"));
    emit measure_setscale2_signal(v.voxelScale.x, v.voxelScale.y, v.voxelScale.z);
    emit measure_setrescale_signal(v.resizeFactor.x, v.resizeFactor.y, v.resizeFactor.z);
    trace(raw ? QStringLiteral("channels_seen") : QStringLiteral("channels_has"));
    r.volumeVisible = 1;
    // RAW flags come from the reader's seen fields, stack flags from the volume's has fields.
    // Either way the renderer's flags must be set before channelControls reads them.
    if (raw) {
        r.channelR = view->volio.seenR ? 1 : 0;
        r.channelG = view->volio.seenG ? 1 : 0;
        r.channelB = view->volio.seenB ? 1 : 0;
    } else {
        r.channelR = v.hasR == 1;
        r.channelG = v.hasG == 1;
        r.channelB = v.hasB == 1;
    }
    trace(QStringLiteral("channel_controls"));
    channelControls();
    trace(QStringLiteral("measure_spacing"));
    // The spacing is scaled so that its largest axis becomes 1: 0.5, 0.5, 2 gives m = 2 and sends
    // 0.25, 0.25, 1. The largest value must be above zero, since it is the divisor.
    const float m = std::max({v.spacing.x, v.spacing.y, v.spacing.z});
    emit measure_setspacing_signal(v.spacing.x / m, v.spacing.y / m, v.spacing.z / m);
    trace(QStringLiteral("clear_surfaces"));
    // The view's surface and the volume editor's page are cleared together, since both still refer
    // to the volume that was just replaced.
    view->isoSurface.reset();
    volumeEditor->page->clear_all();
    if (raw) {
        trace(QStringLiteral("loadTextures"));
        loadTextures(view);
        trace(QStringLiteral("resetviewall"));
        // resetviewall_event applies the view preset itself and also zeroes zoom and pan. The
        // stack road calls applyViewPreset alone further down, so a new stack keeps the zoom and
        // pan of the previous volume.
        resetviewall_event();
        trace(QStringLiteral("view_editor_refresh"));
        viewEditor->refresh();
        trace(QStringLiteral("hide_transfer16"));
        // transfer_editor_event picks its editor by this flag, so after a RAW load it opens the
        // 8-bit one, in step with hiding the other here.
        v.is16bit = false;
        transferEditor16->hide();
    } else {
        trace(QStringLiteral("view_editor_refresh"));
        viewEditor->refresh();
        trace(QStringLiteral("loadTextures"));
        loadTextures(view);
        if (v.is16bit) {
            trace(QStringLiteral("transfer16_reset"));
            transferEditor->hide();
            transferEditor->page->resetall_button_action();
            transferEditor16->page->resetAll();
            // Sent after both resets, so the histograms arrive when the editors have already been
            // put back. histRGB goes as a bare pointer to its first element, so a receiver must
            // know its layout and length.
            emit tfunc_16bit_histogram_signal(v.hist16, &v.histRGB[0][0]);
        } else {
            trace(QStringLiteral("hide_transfer16"));
            transferEditor16->hide();
        }
        trace(QStringLiteral("preset"));
        applyViewPreset();
    }
    trace(QStringLiteral("createSliceFrames"));
    objectWindow->createSliceFrames();
    trace(QStringLiteral("updateVolumeLabel"));
    updateVolumeLabel();
    trace(QStringLiteral("redraw"));
    view->redraw_event();
}

void QtMainWindow::saveraw_event()
{
    const QString name = FileDialogue::getSaveFileName(this, QString(), currentWorkingDir, QStringLiteral("*.dat"));
    currentWorkingDir = directoryPart(name);
    if (!name.isEmpty())
        view()->volio.save_RAW(name);
    const VolumeData& v = view()->volumeData;
    if (v.voxels && v.depth != 1) {
        view()->update();
        update();
    }
}

void QtMainWindow::savepng_event()
{
    const QString dir =
        FileDialogue::getExistingDirectory(this, QStringLiteral("Please pick a save directory."), currentWorkingDir);
    currentWorkingDir = dir + QStringLiteral("/");
    std::printf("last_working_dir: %s\n", currentWorkingDir.toLocal8Bit().constData());
    if (!dir.isEmpty())
        view()->volio.save_PNG(dir);
    const VolumeData& v = view()->volumeData;
    if (v.voxels && v.depth != 1) {
        view()->update();
        update();
    }
}

void QtMainWindow::saveImage_event()
{
    const QString name = FileDialogue::getSaveFileName(this, QString(), currentWorkingDir, QStringLiteral("*.png"));
    currentWorkingDir = directoryPart(name);
    if (name.isEmpty())
        return;
    saveImagemsgbox_event();
    if (sliceSaveMode != 0) {
        objectWindow->saveimageEvent(name, sliceSaveMode);
        view()->update();
        update();
    }
}

// Works like the channel dialogue: the chosen slot writes sliceSaveMode and closes the window, and
// saveImage_event reads the member after ModalDialogue::run has returned.
void QtMainWindow::saveImagemsgbox_event()
{
    sliceChoiceDialog = new QDialog(this);
    sliceChoiceDialog->setAttribute(Qt::WA_DeleteOnClose);
    sliceChoiceDialog->setObjectName(QStringLiteral("Choose Slice"));
    // Untitled, the four buttons would stand under the program's name.
    sliceChoiceDialog->setWindowTitle(QStringLiteral("Choose Slice"));
    sliceChoiceDialog->setModal(true);
    auto* layout = new QHBoxLayout(sliceChoiceDialog);
    layout->setObjectName(QStringLiteral("image_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    const struct
    {
        const char* text;
        void (QtMainWindow::*slot)();
    } buttons[] = {{"RENDERING", &QtMainWindow::saveImageREN_event},
                   {"XY", &QtMainWindow::saveImageXY_event},
                   {"XZ", &QtMainWindow::saveImageXZ_event},
                   {"YZ", &QtMainWindow::saveImageYZ_event}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), sliceChoiceDialog);
        layout->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, b.slot);
    }
    ModalDialogue::run(sliceChoiceDialog);
    sliceChoiceDialog = nullptr;
    view()->update();
    update();
}

void QtMainWindow::saveImageREN_event()
{
    // The choice is stored first, because the close lets saveImage_event go on and read it. The
    // other three slots differ in the stored value alone.
    sliceSaveMode = SAVE_RENDERING;
    if (sliceChoiceDialog)
        sliceChoiceDialog->close();
}

void QtMainWindow::saveImageXY_event()
{
    sliceSaveMode = SAVE_XY;
    if (sliceChoiceDialog)
        sliceChoiceDialog->close();
}

void QtMainWindow::saveImageXZ_event()
{
    sliceSaveMode = SAVE_XZ;
    if (sliceChoiceDialog)
        sliceChoiceDialog->close();
}

void QtMainWindow::saveImageYZ_event()
{
    sliceSaveMode = SAVE_YZ;
    if (sliceChoiceDialog)
        sliceChoiceDialog->close();
}
