// The main window's file roads: where each dropped name goes, the steps
// after a load in their order per road, the channel and slice dialogues,
// the cancelled and failed loads, and the saves read back.
#include "FileDialogue.h"
#include "ModalDialogue.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtHistoTfuncPixmap.h"
#include "QtMainWindow.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtVolumeEditorDialogue.h"
#include "RecordingFeedback.h"
#include "TransferFunction16File.h"
#include "VolumeFiles.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstring>

namespace {

// Installs a modal answer and a file-dialogue answer for one scope.
struct Answers
{
    // Installs a counting provider that presses the named button and keeps the one it replaces for
    // the destructor. An empty name closes the dialogue without a choice.
    explicit Answers(const QString& button) : modal(ModalDialogue::install(count(ModalDialogue::pressing(button)))) {}
    // Puts back what was installed before. Nested Answers unwind correctly because inner scopes
    // end first, so each one restores the provider that its outer neighbour had set.
    ~Answers()
    {
        ModalDialogue::install(modal);
        if (filesInstalled)
            FileDialogue::install(files);
    }
    // Makes file dialogues return this answer, whatever their kind, caption or filter. It may be
    // called again to change the answer: just the first call stores the previous provider, since a
    // later one would store the test's own and the destructor would then restore that.
    void file(const QString& answer)
    {
        FileDialogue::Provider p = [answer](FileDialogue::Kind, QWidget*, const QString&, const QString&,
                                            const QString&) { return answer; };
        if (filesInstalled)
            FileDialogue::install(p);
        else
            files = FileDialogue::install(p);
        filesInstalled = true;
    }
    // Wraps a provider so that each dialogue adds one to shown before it is answered.
    ModalDialogue::Provider count(ModalDialogue::Provider p)
    {
        // The lambda holds this, so the object must stay at its address while the provider is
        // installed.
        return [this, p](QDialog* d) {
            ++shown;
            p(d);
        };
    }
    // Declared before modal so that it is already 0 when the constructor installs the provider
    // that increments it. Tests set it back to 0 to count from a chosen point.
    int shown = 0;
    ModalDialogue::Provider modal;
    // Holds a saved provider only once filesInstalled is true.
    FileDialogue::Provider files;
    bool filesInstalled = false;
};

// Compares sizes first, so that memcmp reads the same number of bytes from both buffers. A volume
// without voxels equals nothing, not even another empty one.
bool sameVolume(const VolumeData& a, const VolumeData& b)
{
    if (a.width != b.width || a.height != b.height || a.depth != b.depth || !a.voxels || !b.voxels)
        return false;
    return std::memcmp(a.voxels, b.voxels, VolumeData::voxelBytes(a.width, a.height, a.depth)) == 0;
}

} // namespace

// Qt Test runs each private slot except init as a test. Most build their own main window, drop
// files on it and then read its public state, with Answers standing in for the user at modal
// dialogues.
class TestFileRoads : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test; a failure here keeps that test from running.
    void init() { QVERIFY(dir.isValid()); }
    void dropGoesToItsRoad();
    void postLoadOrderPerRoad();
    void loadedStateAndControls();
    void channelDialogue();
    void missingHeaderChangesNothing();
    void refusedLoadKeepsNameAndDirectory();
    void cancelledDialogues();
    void savesReadBack();
    void sliceDialogueKeepsLastChoice();
    void channelFlagsFollowTheChannelsInTheFile();
    void spacingAndScaleReachTheMeasuringEditorAxisByAxis();

private:
    // One folder serves all the tests, so files written by one are still there for the next. Tests
    // write the inputs they need themselves and do not rely on an earlier test.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QStringLiteral("/") + name; }
};

// Drops one name per row and compares the first trace entry, which names the road taken, and the
// number of channel dialogues shown.
void TestFileRoads::dropGoesToItsRoad()
{
    RecordingFeedback feedback;
    QtMainWindow w;
    QStringList log;
    w.loadTrace = &log;
    Answers answers{QString()}; // closes the channel dialogue: nothing loads
    QVERIFY(!writeRawVolume(dir.path(), QStringLiteral("cells")).isEmpty());
    QVERIFY(writePngStack(path(QStringLiteral("stack"))));
    // These files exist but hold just a line of text. That is enough here, because the test looks
    // at the road chosen and not at a loaded result.
    for (const char* n : {"mesh.obj", "slice.jpeg", "slice.Png", "slice.tiff", "t.tfn", "planes.slc", "m.msr"}) {
        QFile f(path(QString::fromLatin1(n)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x\n");
    }
    // slice.jpeg and slice.Png exist on disk and are still ignored, so it is their endings that
    // are refused; absent.dat has a known ending but no file, and is ignored too.
    const struct
    {
        QString name;
        QString first; // the road recorded, empty when ignored
        int dialogues; // channel dialogues shown
    } rows[] = {
        {path("cells.dat"), "raw " + path("cells.dat"), 1},
        {path("cells.raw"), "raw " + path("cells.raw"), 1},
        {path("stack/Slice000.png"), "stack " + path("stack/Slice000.png"), 1},
        {path("mesh.obj"), "surface " + path("mesh.obj"), 0},
        {path("planes.slc"), "clipping " + path("planes.slc"), 0},
        {path("t.tfn"), "transfer8 " + path("t.tfn"), 0},
        {path("m.msr"), "measuring " + path("m.msr"), 0},
        {path("slice.tiff"), "stack " + path("slice.tiff"), 1},
        {path("slice.jpeg"), QString(), 0},
        {path("slice.Png"), QString(), 0},
        {path("absent.dat"), QString(), 0},
        {QString(), QString(), 0},
    };
    // Created before the loop, because a spy records only signals emitted after it is connected.
    QSignalSpy planeLoads(w.clippingEditor->page, &QtCLippingWidget::cutplane_load_signal);
    for (const auto& r : rows) {
        // Trace and counter start afresh for each row, so one drop cannot satisfy the check of the
        // next.
        log.clear();
        answers.shown = 0;
        w.dragndrop_slot(r.name);
        // An ignored drop leaves the trace empty, and first() must not be called on an empty list.
        QCOMPARE(log.isEmpty() ? QString() : log.first(), r.first);
        QCOMPARE(answers.shown, r.dialogues);
    }
    // Plane files go on through the clipping page.
    QCOMPARE(planeLoads.count(), 1);
    QCOMPARE(planeLoads.first()[0].toString(), path("planes.slc"));
    // The view's drop signal reaches the dispatcher.
    log.clear();
    emit w.view()->dragndrop_signal(path("cells.dat"));
    // value(0) yields an empty string if the signal led nowhere, so the comparison fails instead
    // of reading past the end.
    QCOMPARE(log.value(0), "raw " + path("cells.dat"));
}

// Compares the whole trace of each load, so a step that is added, lost or moved fails the test.
// Adding a step to a road means updating the lists here.
void TestFileRoads::postLoadOrderPerRoad()
{
    QtMainWindow w;
    QStringList log;
    w.loadTrace = &log;
    Answers answers(QStringLiteral("RGBA"));
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    QVERIFY(writePngStack(path(QStringLiteral("stack"))));
    QVERIFY(writeTiff16Stack(path(QStringLiteral("deep"))));

    // Every load empties the surface list.
    w.volumeEditor->page->addnew_event(QStringLiteral("earlier"), Vector(1.0f, 1.0f, 1.0f));
    w.dragndrop_slot(raw);
    // The RAW road resets the view and uploads textures before the view editor is refreshed; the
    // stack road below refreshes first, and applies the preset near the end.
    QCOMPARE(log, QStringList({"raw " + raw, "load_RAW", "update_info_labels", "measure_scale", "channels_seen",
                               "channel_controls", "measure_spacing", "clear_surfaces", "loadTextures", "resetviewall",
                               "view_editor_refresh", "hide_transfer16", "createSliceFrames", "updateVolumeLabel",
                               "redraw"}));
    // Shows that the clear_surfaces step took effect and was not merely recorded.
    QCOMPARE(w.volumeEditor->page->itemCount, 0);
    log.clear();
    w.dragndrop_slot(path("stack/Slice000.png"));
    const QStringList stack8 = {"stack " + path("stack/Slice000.png"), "load_PNG", "update_info_labels",
                                "measure_scale", "channels_has", "channel_controls", "measure_spacing",
                                "clear_surfaces", "view_editor_refresh", "loadTextures", "hide_transfer16", "preset",
                                "createSliceFrames", "updateVolumeLabel", "redraw"};
    QCOMPARE(log, stack8);
    log.clear();
    w.dragndrop_slot(path("deep/slice000.tif"));
    // The 16-bit stack must follow the 8-bit list except in two places: the path in the first
    // entry, and the 16-bit editor being reset where it was hidden before.
    QStringList stack16 = stack8;
    stack16[0] = "stack " + path("deep/slice000.tif");
    stack16[stack16.indexOf("hide_transfer16")] = "transfer16_reset";
    QCOMPARE(log, stack16);
    QVERIFY(w.view()->volumeData.is16bit);
}

// Loads a RAW volume, an 8-bit stack, a 16-bit stack, a transfer function and the RAW volume again
// into one window. The order matters: each part checks what the new load changes or keeps of the
// state left by the one before.
void TestFileRoads::loadedStateAndControls()
{
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    QVERIFY(writePngStack(path(QStringLiteral("stack"))));
    // References, so the checks after each drop read the window's current state.
    VolumeRenderer& r = w.view()->renderer;
    const VolumeData& v = w.view()->volumeData;

    // The RAW road resets zoom and pan and restores the preset.
    w.viewPreset = VIEW_LEFT;
    // Zoom and pan are moved off 0 so that the reset can be seen.
    r.zoom = 3.0f;
    r.panX = 2.0f;
    w.dragndrop_slot(path("cells.raw"));
    // The .raw file was dropped, yet the recorded name must be the path that writeRawVolume
    // returned.
    QCOMPARE(v.fileName, raw);
    QCOMPARE(v.fileType, int(FILE_RAW));
    QCOMPARE(w.currentWorkingDir, dir.path() + "/");
    // RGBA was pressed for this load, but the mode is back at none afterwards, so the choice does
    // not carry over to the next load.
    QCOMPARE(w.channelMode, int(CHANNEL_NONE));
    QCOMPARE(r.zoom, 0.0f);
    QCOMPARE(r.panX, 0.0f);
    // The expected rotation for the left preset. The memcmp below demands identical bytes, so even
    // a rounding difference in the matrix would fail.
    float left[16];
    matrix4_from_euler_degrees(left, 0.0f, 0.0f, 90.0f);
    QVERIFY(std::memcmp(r.trackball.transform, left, sizeof left) == 0);
    QCOMPARE(r.volumeVisible, 1);
    QCOMPARE(w.objectWindow->infoLabel->text(), QStringLiteral("vol: [16x12x8x3] | file: [%1]").arg(raw));
    QCOMPARE(w.dataTypeLabel->text(), QStringLiteral("Data Type: UCHAR"));
    QCOMPARE(w.fileNameLabel->text(), "Filename: " + raw);
    QCOMPARE(w.resolutionLabel->text(), QStringLiteral("Resolution: %1x%2x%3").arg(v.width).arg(v.height).arg(v.depth));
    // Every colour was seen: every control is on.
    QCOMPARE(r.channelR, 1);
    QCOMPARE(r.channelG, 1);
    QCOMPARE(r.channelB, 1);
    QVERIFY(w.intensityButton->isChecked());
    QVERIFY(w.redButton->isChecked());
    QVERIFY(w.transferEditor->page->redButton->isEnabled());

    // The stack road applies the preset but keeps zoom and pan.
    w.viewPreset = VIEW_TOP;
    // The same kind of change as before the RAW load, but here the values must survive.
    r.zoom = 3.0f;
    r.panY = 1.0f;
    w.dragndrop_slot(path("stack/Slice003.png"));
    // A slice from the middle of the stack was dropped; the volume is named after its folder, with
    // a trailing slash.
    QCOMPARE(v.fileName, path("stack/"));
    QCOMPARE(v.fileType, int(FILE_STACK));
    QCOMPARE(w.currentWorkingDir, path("stack/"));
    QCOMPARE(r.zoom, 3.0f);
    QCOMPARE(r.panY, 1.0f);
    float top[16];
    matrix4_from_euler_degrees(top, 0.0f, 180.0f, 0.0f);
    QVERIFY(std::memcmp(r.trackball.transform, top, sizeof top) == 0);

    // A grey 16-bit stack: only the intensity control is on; the 8-bit editor hides.
    QVERIFY(writeTiff16Stack(path(QStringLiteral("deep"))));
    // Shown first, otherwise the check that the load hides it would pass without any hiding.
    w.transferEditor->show();
    QtTransferFuncWidget* tf16 = w.transferEditor16->page;
    // Gives the reset something to undo: after the load the lower threshold must read 0.
    tf16->thresholdMinSlider->setValue(500);
    w.dragndrop_slot(path("deep/slice000.tif"));
    QVERIFY(v.is16bit);
    QVERIFY(!w.transferEditor->isVisible());
    // A grey volume counts one channel (the stack reader pads the 6 slices to 8).
    QCOMPARE(w.objectWindow->infoLabel->text(), QStringLiteral("vol: [16x16x8x1] | file: [%1]").arg(path("deep/")));
    // The 16-bit editor was reset and shows the stack's histogram.
    QCOMPARE(tf16->opacityWidget->thresholdMin, 0);
    QCOMPARE(tf16->luminanceWidget->thresholdMax, 65535);
    // One bin for each 16-bit value. The histogram must hold at least 65536 entries, because
    // std::equal takes its length from the first range.
    QVERIFY(std::equal(v.hist16, v.hist16 + 65536, tf16->opacityWidget->histogram.begin()));
    QVERIFY(std::equal(v.hist16, v.hist16 + 65536, tf16->luminanceWidget->histogram.begin()));
    // A dropped ".tf2" file reaches the 16-bit editor, which remaps the volume once.
    {
        TransferFunction16Set set;
        // The curves are copied from the editor, so the file differs from the present state just
        // in its thresholds, 100 and 60000.
        set.luminance.points = tf16->luminanceWidget->curve.spline.controlPoints;
        set.opacity.points = tf16->opacityWidget->curve.spline.controlPoints;
        set.opacity.thresholdMin = 100;
        set.opacity.thresholdMax = 60000;
        // The closing brace below destroys f, which flushes and closes the file before it is
        // dropped.
        QFile f(path("deep.TF2"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(TransferFunction16File::write(set)));
    }
    // Connected after the stack has loaded, so the count of 1 covers just the remap caused by the
    // dropped file.
    QSignalSpy remapped(w.view(), &QtGLWidget::tfunc_16bit_histogram_signal);
    w.dragndrop_slot(path("deep.TF2"));
    QCOMPARE(tf16->opacityWidget->thresholdMin, 100);
    QCOMPARE(tf16->opacityWidget->thresholdMax, 60000);
    QCOMPARE(remapped.count(), 1);
    QVERIFY(w.intensityButton->isChecked());
    QCOMPARE(v.greyscale, 1);
    QVERIFY(!w.redButton->isChecked());
    QVERIFY(!w.transferEditor->page->redButton->isEnabled());
    // A RAW volume after it clears the 16-bit flag again.
    w.dragndrop_slot(raw);
    QVERIFY(!v.is16bit);
}

// Uses its own provider to inspect the dialogue while it is open, then checks the mode that each
// button sets.
void TestFileRoads::channelDialogue()
{
    QtMainWindow w;
    QDialog* seen = nullptr;
    QStringList texts;
    QString layoutName;
    const auto previous = ModalDialogue::install([&](QDialog* d) {
        // Kept to prove that the provider ran; after the call it is tested for null and not
        // dereferenced.
        seen = d;
        // A failing check in here returns from the lambda, not from the test, so seen is set
        // before it.
        QCOMPARE(d->windowTitle(), QStringLiteral("Select Channel Mode"));
        QVERIFY(d->isModal());
        QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(d->parentWidget(), &w);
        layoutName = d->layout()->objectName();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            texts << b->text();
        // Position 2 is "G" in the list of texts checked below, so reordering the buttons changes
        // which mode this click selects.
        d->findChildren<QPushButton*>().at(2)->click(); // "G"
    });
    w.openImagechannelmsgbox_event();
    // Put back before the checks, since a failing one returns at once and the provider refers to
    // locals of this function.
    ModalDialogue::install(previous);
    QVERIFY(seen);
    QCOMPARE(texts, QStringList({"RGBA", "R", "G", "B"}));
    QCOMPARE(layoutName, QStringLiteral("channel_layout"));
    QCOMPARE(w.channelMode, int(CHANNEL_G));
    QVERIFY(!w.channelModeDialog);

    // Closed by its frame: the mode stays.
    Answers close{QString()};
    w.openImagechannelmsgbox_event();
    QCOMPARE(w.channelMode, int(CHANNEL_G));
    const struct
    {
        const char* button;
        int mode;
    } rows[] = {{"RGBA", CHANNEL_RGBA}, {"R", CHANNEL_R}, {"G", CHANNEL_G}, {"B", CHANNEL_B}};
    for (const auto& r : rows) {
        Answers a(QString::fromLatin1(r.button));
        // Without this, a button that does nothing could pass on the mode left by an earlier step.
        w.channelMode = CHANNEL_NONE;
        w.openImagechannelmsgbox_event();
        QCOMPARE(w.channelMode, r.mode);
    }
}

// Loads a good volume first, then drops a name whose header is missing. Name, type, working
// directory and voxels must all stay as the first load left them.
void TestFileRoads::missingHeaderChangesNothing()
{
    RecordingFeedback feedback;
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    w.dragndrop_slot(raw);
    const VolumeData& v = w.view()->volumeData;
    const QString cwd = w.currentWorkingDir;
    // Connected after the good load, so a count of 0 speaks for the failed one alone.
    QSignalSpy dirSignal(&w, &QtMainWindow::currentworkingdir_signal);
    // A PNG inside a directory whose name holds ".dat": the RAW road, no header.
    QVERIFY(writePngStack(path(QStringLiteral("run.dat.old"))));
    answers.shown = 0;
    // The ".dat" in the folder name decides the road, although the file is a PNG in a readable
    // stack.
    w.dragndrop_slot(path("run.dat.old/Slice000.png"));
    // The missing header is noticed before the channel question, so the user is not asked in vain.
    QCOMPARE(answers.shown, 0);
    QCOMPARE(feedback.messages.size(), size_t(1));
    QCOMPARE(feedback.messages[0].text, QStringLiteral("ERROR: File does not exist!"));
    QCOMPARE(v.fileName, raw);
    QCOMPARE(v.fileType, int(FILE_RAW));
    QCOMPARE(w.currentWorkingDir, cwd);
    QCOMPARE(dirSignal.count(), 0);
    QVERIFY(v.voxels);
}

// Two loads that get past the choice of road but deliver nothing: a bad header and a stack with no
// channel chosen. Both must leave the first volume's name and directory in place.
void TestFileRoads::refusedLoadKeepsNameAndDirectory()
{
    RecordingFeedback feedback;
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    w.dragndrop_slot(raw);
    VolumeData& v = w.view()->volumeData;
    const int width = v.width;

    // A header naming sizes the voxel file cannot hold, elsewhere.
    QTemporaryDir other;
    QFile header(other.path() + "/bad.dat");
    QVERIFY(header.open(QIODevice::WriteOnly));
    // All three sizes are 0, and no voxel file is written beside this header.
    header.write("X 0\nY 0\nZ 0\n");
    // Closed now, so the text is on disk before the drop reads it.
    header.close();
    w.dragndrop_slot(other.path() + "/bad.dat");
    QCOMPARE(v.fileName, raw);
    QCOMPARE(v.fileType, int(FILE_RAW));
    QCOMPARE(w.currentWorkingDir, dir.path() + "/");
    QCOMPARE(v.width, width);
    QCOMPARE(w.channelMode, int(CHANNEL_NONE));

    // No channel chosen: the stack keeps the loaded volume and its name.
    QVERIFY(writePngStack(other.path() + "/stack"));
    // Takes over from answers until the test ends, and is destroyed first, which puts the
    // providers back in the right order.
    Answers none{QString()};
    w.dragndrop_slot(other.path() + "/stack/Slice000.png");
    QCOMPARE(v.fileName, raw);
    QCOMPARE(w.currentWorkingDir, dir.path() + "/");

    // A stack file without a directory part: the empty-name error.
    w.openImageDir(QString());
    // Unlike the refused loads above, an empty directory clears the name and the type.
    QVERIFY(v.fileName.isEmpty());
    QCOMPARE(v.fileType, int(FILE_NONE));
}

// Runs the open and save commands with file dialogues that return an empty string. The commands
// depend on each other, because each leaves the working directory from which the next dialogue
// starts.
void TestFileRoads::cancelledDialogues()
{
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    // Every file dialogue is cancelled; each records its kind, caption, start and filter.
    QStringList asked;
    const auto files = FileDialogue::install([&asked](FileDialogue::Kind kind, QWidget*, const QString& caption,
                                                      const QString& start, const QString& filter) {
        // Gives entries such as "1||/|*.dat": kind, caption, start folder and filter. The last
        // three are filled in by one call, so a percent sign in a path is not taken for a
        // placeholder.
        asked << QStringLiteral("%1|%2|%3|%4").arg(int(kind)).arg(caption, start, filter);
        return QString();
    });
    QSignalSpy dirSignal(&w, &QtMainWindow::currentworkingdir_signal);
    // Directory and name are given values first, so that their clearing by the cancelled open can
    // be seen.
    w.currentWorkingDir = dir.path();
    w.view()->volumeData.fileName = QStringLiteral("before");
    w.openraw_event();
    // With no file picked, the channel question is not asked.
    QCOMPARE(answers.shown, 0);
    QVERIFY(w.currentWorkingDir.isEmpty());
    QCOMPARE(dirSignal.count(), 1);
    QVERIFY(w.view()->volumeData.fileName.isEmpty());
    QCOMPARE(w.view()->volumeData.fileType, int(FILE_NONE));

    // Set again because the cancelled RAW open has just emptied it; the image dialogue is expected
    // to start here.
    w.currentWorkingDir = dir.path();
    w.openImage_event();
    QVERIFY(w.currentWorkingDir.isEmpty());
    QCOMPARE(answers.shown, 0);

    w.savepng_event();
    // The empty answer with a slash appended. The RAW save that follows therefore starts at "/",
    // and the snapshot after it at an empty path, as the list below expects.
    QCOMPARE(w.currentWorkingDir, QStringLiteral("/"));
    w.saveraw_event();
    QVERIFY(w.currentWorkingDir.isEmpty());
    // A cancelled snapshot asks for no slice.
    w.saveImage_event();
    QCOMPARE(answers.shown, 0);
    FileDialogue::install(files);

    const QString d = dir.path();
    QCOMPARE(asked, QStringList({QStringLiteral("0||%1|*.dat").arg(d),
                                 QStringLiteral("0||%1|*.png *.bmp *.jpg *.jpeg *.tif *.tiff").arg(d),
                                 QStringLiteral("2|Please pick a save directory.||"), QStringLiteral("1||/|*.dat"),
                                 QStringLiteral("1|||*.png")}));
}

// Saves the loaded volume by each save command and loads the result again, once with a separate
// reader and once through the window.
void TestFileRoads::savesReadBack()
{
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    w.dragndrop_slot(writeRawVolume(dir.path(), QStringLiteral("cells")));
    // Refers to the window's own volume, so it shows the new contents after each later drop.
    const VolumeData& loaded = w.view()->volumeData;
    QVERIFY(loaded.voxels);

    const QString saved = path("saved.dat");
    answers.file(saved);
    w.saveraw_event();
    QCOMPARE(w.currentWorkingDir, dir.path() + "/");
    {
        // A volume and reader apart from the window, so the comparison is between the file and the
        // volume still loaded there.
        VolumeData back;
        VOLIO io;
        io.volume = &back;
        // The channel mode is passed directly, so this load needs no dialogue.
        QVERIFY(io.load_RAW(saved, CHANNEL_RGBA));
        QVERIFY(sameVolume(loaded, back));
    }

    // A stack saved as PNG slices reads back as the same stack.
    QVERIFY(writePngStack(path(QStringLiteral("stack"))));
    w.dragndrop_slot(path("stack/Slice000.png"));
    // A deep copy, needed because the next drop replaces the voxels that loaded refers to.
    const QByteArray before(reinterpret_cast<const char*>(loaded.voxels),
                            qsizetype(VolumeData::voxelBytes(loaded.width, loaded.height, loaded.depth)));
    const int width = loaded.width, height = loaded.height, depth = loaded.depth;
    const QString pngDir = path("pngs");
    QVERIFY(QDir().mkpath(pngDir));
    // For a PNG save the answer is a folder, not a file; it replaces the answer given for the RAW
    // save.
    answers.file(pngDir);
    w.savepng_event();
    QCOMPARE(w.currentWorkingDir, pngDir + "/");
    w.dragndrop_slot(pngDir + "/Slice000.png");
    // Proves that the second stack was really read. A refused load would keep the old volume, and
    // the voxel comparison below would then pass without testing anything.
    QCOMPARE(loaded.fileName, pngDir + "/");
    QCOMPARE(loaded.width, width);
    QCOMPARE(loaded.height, height);
    QCOMPARE(loaded.depth, depth);
    // Reads before.size() bytes from the new buffer, which is valid because the three sizes were
    // found equal first.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(loaded.voxels), before.size()), before);
}

// Inspects the slice dialogue through its own provider, then checks that each button sets the mode
// and that closing the dialogue keeps it.
void TestFileRoads::sliceDialogueKeepsLastChoice()
{
    QtMainWindow w;
    QStringList texts;
    QString name, layoutName;
    const auto previous = ModalDialogue::install([&](QDialog* d) {
        name = d->objectName();
        layoutName = d->layout()->objectName();
        QVERIFY(d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("Choose Slice"));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            texts << b->text();
        // Position 3 is "YZ", as the list of texts below confirms.
        d->findChildren<QPushButton*>().at(3)->click();
    });
    w.saveImagemsgbox_event();
    ModalDialogue::install(previous);
    QCOMPARE(name, QStringLiteral("Choose Slice"));
    QCOMPARE(layoutName, QStringLiteral("image_layout"));
    QCOMPARE(texts, QStringList({"RENDERING", "XY", "XZ", "YZ"}));
    QCOMPARE(w.sliceSaveMode, int(SAVE_YZ));
    // Closed by its frame (the empty answer), the last choice stays.
    const struct
    {
        const char* button;
        int mode;
    } rows[] = {{"RENDERING", SAVE_RENDERING}, {"XY", SAVE_XY}, {"XZ", SAVE_XZ}, {"", SAVE_XZ}};
    // The mode is deliberately not reset between rows: the last one presses nothing and expects
    // the XZ that the row before it left.
    for (const auto& r : rows) {
        Answers a{QString::fromLatin1(r.button)};
        w.saveImagemsgbox_event();
        QCOMPARE(w.sliceSaveMode, r.mode);
    }
}

// The block volume with only the channels of mask (bit 0 red, 1 green, 2 blue).
static void fillBlockChannels(VolumeData& v, int mask)
{
    // Fills all channels first; the loop then clears those missing from mask. Bytes are
    // interleaved, so i % 3 is the channel: mask 5 keeps bytes 0 and 2 of each voxel and zeroes
    // byte 1.
    fillBlockVolume(v);
    for (std::size_t i = 0; i < VolumeData::voxelBytes(v.width, v.height, v.depth); ++i)
        if (!((mask >> (i % 3)) & 1))
            v.voxels[i] = 0;
}

// Saves a volume for each channel mix, drops it, and compares the renderer's flags with both sets
// of buttons.
void TestFileRoads::channelFlagsFollowTheChannelsInTheFile()
{
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    const VolumeRenderer& r = w.view()->renderer;
    QtTransferFunctionWidget* page = w.transferEditor->page;
    // Three single channels, then three pairs. The window is shared, so a flag left on from the
    // previous file shows up: going from 1 to 2 must turn red off.
    for (int mask : {1, 2, 4, 3, 6, 5}) {
        // Both roads are tried because they find the channels in separate steps, channels_seen for
        // RAW and channels_has for stacks.
        for (bool raw : {true, false}) {
            const QString name = QStringLiteral("ch%1%2").arg(mask).arg(raw ? "raw" : "stack");
            VolumeData v;
            fillBlockChannels(v, mask);
            VOLIO io;
            io.volume = &v;
            if (!raw)
                QDir().mkpath(path(name));
            QVERIFY(raw ? io.save_RAW(path(name + ".dat")) : io.save_PNG(path(name)));
            w.dragndrop_slot(raw ? path(name + ".dat") : path(name + "/Slice000.png"));
            // A named copy, so that the pointer given to QVERIFY2 stays valid.
            const QByteArray what = name.toLatin1();
            // A volume with a single colour must still count as colour, not as grey.
            QVERIFY2(w.view()->volumeData.greyscale == 0, what.constData());
            // Copied after the drop, so they hold the flags of the file just loaded.
            const int flags[3] = {r.channelR, r.channelG, r.channelB};
            const QPushButton* pageButtons[3] = {page->redButton, page->greenButton, page->blueButton};
            const QToolButton* ours[3] = {w.redButton, w.greenButton, w.blueButton};
            for (int c = 0; c < 3; ++c) {
                const bool in = (mask >> c) & 1;
                QVERIFY2(flags[c] == (in ? 1 : 0), qPrintable(name + QStringLiteral(" channel %1").arg(c)));
                QVERIFY2(pageButtons[c]->isEnabled() == in, qPrintable(name + QStringLiteral(" page %1").arg(c)));
                QVERIFY2(ours[c]->isChecked() == in, qPrintable(name + QStringLiteral(" tool %1").arg(c)));
            }
        }
    }
}

// Sends spacing and scale through a saved stack into the measuring page. All three values differ
// in each set, so swapped axes would be noticed.
void TestFileRoads::spacingAndScaleReachTheMeasuringEditorAxisByAxis()
{
    QtMainWindow w;
    Answers answers(QStringLiteral("RGBA"));
    VolumeData v;
    fillBlockVolume(v);
    // The largest component is 4, so the page should show 1/4 = 0.25, 2/4 = 0.5 and 4/4 = 1.
    v.spacing = Float3{1.0f, 2.0f, 4.0f};
    v.voxelScale = Float3{0.5f, 3.0f, 7.0f};
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
    VOLIO io;
    io.volume = &v;
    QDir().mkpath(path("spaced"));
    // The window has no access to v, so the values checked below can reach it only through the
    // saved files.
    QVERIFY(io.save_PNG(path("spaced")));
    w.dragndrop_slot(path("spaced/Slice000.png"));
    const QtMeasuringWidget* m = w.measuringEditor->page;
    // Spacing over its largest component, scale as written.
    QCOMPARE(m->spacing[0], 0.25f);
    QCOMPARE(m->spacing[1], 0.5f);
    QCOMPARE(m->spacing[2], 1.0f);
    QCOMPARE(m->unitSize[0], 0.5f);
    QCOMPARE(m->unitSize[1], 3.0f);
    QCOMPARE(m->unitSize[2], 7.0f);
}

// Supplies main, which creates the application and runs the slots. The moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFileRoads)
#include "tst_FileRoads.moc"
