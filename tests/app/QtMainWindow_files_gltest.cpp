// The main window on a real OpenGL view: volumes entering by the command-line
// road and by a drop on the view load (their pixels are checked end to end
// against the built program), the snapshot road writes a PNG, and every
// command reaches its effect (one table).
#include "ColourDialogue.h"
#include "FileDialogue.h"
#include "ModalDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "QtChannelEditorDialogue.h"
#include "QtClippingEditorDialogue.h"
#include "QtLightEditorDialogue.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtRenderSettingsWidget.h"
#include "QtSliceFrame.h"
#include "QtStereoEditorDialogue.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"
#include "VolumeFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shows a main window with a modal dialogue provider that presses "RGBA" standing in for the user,
// so loading a RAW volume does not block. Each test builds its own instance, drives it through
// slots or events, and then reads the view, the renderer or the widgets. The destructor puts the
// earlier provider back before the members are destroyed, so the window itself goes away with that
// provider installed again.
struct Window
{
    Window()
    {
        // install() hands back the provider it replaces, and that is kept for the destructor.
        // Because of this a test may install further modal providers without saving this one.
        modal = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
        w.resize(900, 700);
        w.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the enclosing function
        // and does not compile in a constructor. A window that fails to show is reported, but the
        // test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // qWait runs the event loop while it waits, so events still queued after the exposure are
        // handled before a test touches the view.
        QTest::qWait(300);
    }
    ~Window() { ModalDialogue::install(modal); }
    QtMainWindow w;
    ModalDialogue::Provider modal;
};

} // namespace

// Feeds three kinds of file to the slot and checks the recorded type and that voxels exist. A
// stack is named by just one of its slices, and the expected type is then FILE_STACK rather than
// that of a single image.
TEST(MainWindowFiles, CommandLineRoadLoads)
{
    QTemporaryDir dir;
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    ASSERT_TRUE(writePngStack(dir.path() + "/stack"));
    ASSERT_TRUE(writeTiff16Stack(dir.path() + "/deep", 32, 32, 8));
    const struct
    {
        QString file;
        FileType type;
    } rows[] = {{raw, FILE_RAW}, {dir.path() + "/stack/Slice000.png", FILE_STACK},
                {dir.path() + "/deep/slice000.tif", FILE_STACK}};
    for (const auto& r : rows) {
        // A fresh window for each row. The second and third rows both expect FILE_STACK, so with a
        // shared window a failed third load could pass on what the second one left behind.
        Window win;
        // The road main() takes with the command-line argument.
        win.w.dragndrop_slot(r.file);
        EXPECT_EQ(win.w.view()->volumeData.fileType, int(r.type)) << r.file.toStdString();
        EXPECT_TRUE(win.w.view()->volumeData.voxels) << r.file.toStdString();
    }
}

TEST(MainWindowFiles, DropOnTheViewLoads)
{
    QTemporaryDir dir;
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    Window win;
    // Has to outlive the drop event, which holds only a pointer to it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(raw)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the view's handler: a drop outside a drag is not routed.
    static_cast<QObject*>(win.w.view())->event(&drop);
    // The drop carries a file URL, so this also shows that it was turned back into the same plain
    // local path.
    EXPECT_EQ(win.w.view()->volumeData.fileName, raw);
}

TEST(MainWindowFiles, SnapshotWritesPng)
{
    QTemporaryDir dir;
    Window win;
    // Loads while the window's "RGBA" provider is still installed; the loop below replaces it with
    // answers meant for the snapshot question.
    win.w.dragndrop_slot(writeRawVolume(dir.path(), QStringLiteral("cells")));
    const QString shot = dir.path() + "/shot.png";
    // Answers any file dialogue with the same path, whatever kind, title or filter is asked for.
    const auto files = FileDialogue::install(
        [shot](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) { return shot; });
    for (const char* button : {"RENDERING", "XY"}) {
        // Without the removal, the "XY" pass could succeed by reading the picture left by
        // "RENDERING". On the first pass there is nothing to remove, which is harmless.
        QFile::remove(shot);
        ModalDialogue::install(ModalDialogue::pressing(QString::fromLatin1(button)));
        win.w.saveImage_event();
        const QImage image(shot);
        EXPECT_FALSE(image.isNull()) << button;
        EXPECT_GT(image.width(), 1) << button;
    }
    FileDialogue::install(files);
}

// Runs one table of commands on a single window with no volume loaded. Each row prepares the
// state, fires its slot and then evaluates its check, and many rows build on what earlier ones
// left behind, so their order matters.
TEST(MainWindowFiles, EveryCommandReachesItsEffect)
{
    Window win;
    QtMainWindow& w = win.w;
    VolumeRenderer& r = w.view()->renderer;
    QtGLObjectWindow* o = w.objectWindow;
    // Captured by reference in the provider below, so a row changes the next answer simply by
    // assigning to it. The value stays in force for later rows until it is assigned again.
    QColor answer(250, 240, 10); // the colour dialogue's answer; invalid when cancelled
    const auto colours = ColourDialogue::install([&answer](const QColor&, QWidget*) { return answer; });
    // Compares all 16 floats bit for bit, without tolerance, so the slot must arrive at exactly
    // the matrix that matrix4_from_euler_degrees gives for these angles.
    auto rotated = [&r](float ax, float ay, float az) {
        float m[16];
        matrix4_from_euler_degrees(m, ax, ay, az);
        return std::memcmp(r.trackball.transform, m, sizeof m) == 0;
    };
    // Must be called before the slot, since it copies the current value as the starting point. The
    // returned check reads the live flag through the reference: a start of 0 expects 1, and any
    // other start expects 0.
    auto flips = [](int& flag) {
        const int before = flag;
        return [&flag, before] { return flag == (before ? 0 : 1); };
    };
    using Check = std::function<bool()>;
    struct Row
    {
        const char* name;
        // Works in two stages: the outer call runs before the slot and may capture old values, and
        // the function it returns runs afterwards.
        std::function<Check()> arrange; // state before, and the check of the effect
        void (QtMainWindow::*slot)();
    };
    // Do not reorder freely. "background ignored in mip" needs the MIP mode switched on just
    // before it, "background cancelled" expects the colour chosen one row earlier, and "full view
    // off" and "info hides" undo the row above them.
    const Row rows[] = {
        {"intensity", [&] { return Check(flips(r.volumeVisible)); }, &QtMainWindow::minibutton_I_event},
        {"cursor", [&] { return Check(flips(r.cursorVisible)); }, &QtMainWindow::minibutton_cursor_event},
        {"lights", [&] { return Check(flips(r.lightGizmoVisible)); }, &QtMainWindow::minibutton_lights_event},
        {"axis", [&] { return Check(flips(r.axesVisible)); }, &QtMainWindow::minibutton_axis_event},
        {"surfaces", [&] { return Check(flips(r.surfacesVisible)); }, &QtMainWindow::minibutton_surfaces_event},
        {"fps", [&] { return Check(flips(r.fpsVisible)); }, &QtMainWindow::minibutton_fps_event},
        {"scalebar", [&] { return Check(flips(r.scaleBarVisible)); }, &QtMainWindow::toggle_scalebar_event},
        {"red", [&] { return Check(flips(r.channelR)); }, &QtMainWindow::minibutton_red_event},
        {"green", [&] { return Check(flips(r.channelG)); }, &QtMainWindow::minibutton_green_event},
        {"blue", [&] { return Check(flips(r.channelB)); }, &QtMainWindow::minibutton_blue_event},
        {"box on asks a colour",
         [&] {
             r.boxVisible = 0;
             return Check([&] { return r.boxVisible == 1 && r.boxColour == QColor(250, 240, 10); });
         },
         &QtMainWindow::minibutton_bb_event},
        {"box off keeps the colour",
         [&] {
             // Red differs from the dialogue's pending answer, so the check fails if switching the
             // box off also takes over a colour.
             r.boxVisible = 1;
             r.boxColour = Qt::red;
             return Check([&] { return r.boxVisible == 0 && r.boxColour == QColor(Qt::red); });
         },
         &QtMainWindow::minibutton_bb_event},
        {"mip on",
         [&] {
             // Starts from alpha explicitly, so that one toggle has to end in MIP whatever the
             // initial mode was.
             w.view()->runGL([&r] { r.setBlendMode(BLEND_ALPHA); });
             return Check([&] { return r.blendMode == BLEND_MIP; });
         },
         &QtMainWindow::minibutton_mip_event},
        {"background ignored in mip",
         [&] {
             // Copied before the slot runs. The dialogue would still answer with a valid colour,
             // so an unchanged background does not come from a cancelled choice.
             const QColor before = r.background;
             return Check([&, before] { return r.background == before; });
         },
         &QtMainWindow::minibutton_bg_event},
        {"mip off", [&] { return Check([&] { return r.blendMode == BLEND_ALPHA; }); },
         &QtMainWindow::minibutton_mip_event},
        {"background in alpha",
         [&] {
             // A light colour such as (250, 240, 10) must bring black text, and the choice is also
             // kept in userBackground.
             return Check([&] {
                 return r.background == QColor(250, 240, 10) && r.userBackground == r.background &&
                        r.textColour == QColor(0, 0, 0);
             });
         },
         &QtMainWindow::minibutton_bg_event},
        {"background cancelled keeps its colour",
         [&] {
             // An invalid QColor is what the provider returns for a cancelled dialogue. Both the
             // background and the text colour from the previous row must survive.
             answer = QColor();
             return Check([&] { return r.background == QColor(250, 240, 10) && r.textColour == QColor(0, 0, 0); });
         },
         &QtMainWindow::minibutton_bg_event},
        {"dark background, white text",
         [&] {
             // The dark counterpart of the earlier light colour: (10, 20, 120) must switch the
             // text to white.
             answer = QColor(10, 20, 120);
             return Check([&] { return r.background == answer && r.textColour == QColor(255, 255, 255); });
         },
         &QtMainWindow::minibutton_bg_event},
        {"box cancelled keeps its colour",
         [&] {
             // Cancelling refuses only the colour: the box is still switched on, and it keeps its
             // red.
             answer = QColor();
             r.boxVisible = 0;
             r.boxColour = Qt::red;
             return Check([&] { return r.boxVisible == 1 && r.boxColour == QColor(Qt::red); });
         },
         &QtMainWindow::minibutton_bb_event},
        {"front", [&] { return Check([&] { return rotated(-90, 180, 0); }); }, &QtMainWindow::front_event},
        {"back", [&] { return Check([&] { return rotated(90, 0, 0); }); }, &QtMainWindow::back_event},
        {"left", [&] { return Check([&] { return rotated(0, 0, 90); }); }, &QtMainWindow::left_event},
        {"right", [&] { return Check([&] { return rotated(0, 0, -90); }); }, &QtMainWindow::right_event},
        {"top", [&] { return Check([&] { return rotated(0, 180, 0); }); }, &QtMainWindow::top_event},
        {"bottom", [&] { return Check([&] { return rotated(0, 0, 0); }); }, &QtMainWindow::bottom_event},
        {"reset zoom",
         [&] {
             // The pan is set as well, to show that resetting the zoom leaves it alone. The next
             // row checks the reverse.
             r.zoom = 2;
             r.panX = 1;
             return Check([&] { return r.zoom == 0 && r.panX == 1; });
         },
         &QtMainWindow::resetviewzoom_event},
        {"reset translation",
         [&] {
             r.zoom = 2;
             r.panX = r.panY = 1;
             return Check([&] { return r.zoom == 2 && r.panX == 0 && r.panY == 0; });
         },
         &QtMainWindow::resetviewtrans_event},
        {"reset all without preset",
         [&] {
             // With no preset there is no orientation to return to, so the rotation (10, 20, 30)
             // stays while zoom and pan go to 0.
             w.viewPreset = VIEW_NONE;
             r.setRotation(10, 20, 30);
             r.zoom = 2;
             r.panX = r.panY = 1;
             return Check([&] { return rotated(10, 20, 30) && r.zoom == 0 && r.panX == 0 && r.panY == 0; });
         },
         &QtMainWindow::resetviewall_event},
        {"reset all with preset",
         [&] {
             // The rotation is still (10, 20, 30) from the row above, so reaching (0, 0, -90), the
             // same angles as the "right" command, proves that the preset is applied again. The
             // preset itself must remain set.
             w.viewPreset = VIEW_RIGHT;
             r.zoom = 2;
             return Check([&] { return rotated(0, 0, -90) && r.zoom == 0 && w.viewPreset == VIEW_RIGHT; });
         },
         &QtMainWindow::resetviewall_event},
        {"high quality",
         [&] {
             // Two different starting values, neither of them 10, so both fields have to be
             // written. The medium and low rows then start from the values the previous preset
             // left.
             w.viewEditor->page->renderQuality = 3;
             w.viewEditor->page->renderQualityOnMove = 7;
             return Check([&] { return w.viewEditor->page->renderQuality == 10 && w.viewEditor->page->renderQualityOnMove == 10; });
         },
         &QtMainWindow::minibutton_hq_event},
        {"medium quality",
         [&] { return Check([&] { return w.viewEditor->page->renderQuality == 5 && w.viewEditor->page->renderQualityOnMove == 5; }); },
         &QtMainWindow::minibutton_mq_event},
        {"low quality",
         [&] { return Check([&] { return w.viewEditor->page->renderQuality == 2 && w.viewEditor->page->renderQualityOnMove == 2; }); },
         &QtMainWindow::minibutton_lq_event},
        {"full view on",
         [&] {
             return Check([&] {
                 return o->fullView == 1 && o->xyFrame->isHidden() && o->cursorLabel->isHidden() &&
                        !o->zSlider->isEnabled();
             });
         },
         &QtMainWindow::minibutton_fullscreen_event},
        {"full view off",
         [&] {
             return Check([&] {
                 return o->fullView == 0 && !o->xyFrame->isHidden() && !o->yzNumberLabel->isHidden() &&
                        o->xSlider->isEnabled();
             });
         },
         &QtMainWindow::minibutton_fullscreen_event},
        {"info shows", [&] { return Check([&] { return w.infoDialog->isVisible(); }); },
         &QtMainWindow::minibutton_info_event},
        {"info hides", [&] { return Check([&] { return !w.infoDialog->isVisible(); }); }, &QtMainWindow::info_event},
        {"view editor", [&] { return Check([&] { return w.viewEditor->isVisible(); }); }, &QtMainWindow::viewpref_event},
        {"light editor", [&] { return Check([&] { return w.lightEditor->isVisible(); }); },
         &QtMainWindow::lightpref_event},
        {"transfer editor", [&] { return Check([&] { return w.transferEditor->isVisible(); }); },
         &QtMainWindow::transfer_editor_event},
        {"16-bit transfer editor",
         [&] {
             // The flag alone decides which editor is expected, so no 16-bit volume is loaded.
             w.view()->volumeData.is16bit = true;
             return Check([&] {
                 // Puts the flag back before reading the result, so later rows do not run with a
                 // 16-bit setting.
                 w.view()->volumeData.is16bit = false;
                 return w.transferEditor16->isVisible();
             });
         },
         &QtMainWindow::transfer_editor_event},
        {"measuring editor", [&] { return Check([&] { return w.measuringEditor->isVisible(); }); },
         &QtMainWindow::measurepref_event},
        {"surfaces editor", [&] { return Check([&] { return w.volumeEditor->isVisible(); }); },
         &QtMainWindow::volume_editor_event},
        {"clipping editor", [&] { return Check([&] { return w.clippingEditor->isVisible(); }); },
         &QtMainWindow::transform_editor_event},
        {"stereo editor", [&] { return Check([&] { return w.stereoEditor->isVisible(); }); },
         &QtMainWindow::minibutton_stereo_event},
        {"channel editor", [&] { return Check([&] { return w.channelEditor->isVisible(); }); },
         &QtMainWindow::openChannelEditor_event},
        {"single channel",
         [&] {
             // Both buttons start opposite to the expected result, so the slot has to change each
             // of them.
             w.intensityButton->setChecked(false);
             w.redButton->setChecked(true);
             return Check([&] { return w.intensityButton->isChecked() && !w.redButton->isChecked(); });
         },
         &QtMainWindow::single_channel_slot},
    };
    for (const Row& row : rows) {
        // Has to come before the slot: it sets the starting state and captures the old values.
        const Check check = row.arrange();
        (w.*row.slot)();
        // Lets queued events, such as those from showing or hiding widgets, take effect before the
        // check.
        QApplication::processEvents();
        // Not fatal, so the remaining rows still run; a failure here can also upset rows that rely
        // on this one's state.
        EXPECT_TRUE(check()) << row.name;
    }
    ColourDialogue::install(colours);

    // A quality preset reaches the view through the render-settings page.
    QSignalSpy quality(w.viewEditor->page, &QtRenderSettingsWidget::rendersettings_renderquality_signal);
    // Both spies are created after the table, so the presets fired there are not counted.
    QSignalSpy qualityOnMove(w.viewEditor->page, &QtRenderSettingsWidget::rendersettings_renderqualitylod_signal);
    w.minibutton_lq_event();
    // Fatal on purpose: first() below needs at least one recorded signal. The page already holds 2
    // from the table's low quality row, so the signals are expected even when the preset changes
    // nothing.
    ASSERT_EQ(quality.count(), 1);
    ASSERT_EQ(qualityOnMove.count(), 1);
    // The page stores 2 for low quality, but the signal carries 0.4, so listeners receive a
    // converted value rather than the stored number.
    EXPECT_FLOAT_EQ(quality.first()[0].toFloat(), 0.4f);
    EXPECT_FLOAT_EQ(qualityOnMove.first()[0].toFloat(), 0.4f);

    // A slice click writes the renderer's cursor voxel, not the arguments.
    r.cursorVoxel = Vector(1.5f, 2.0f, 1234567.0f);
    // The leading 7, 8 and 9 must not show up in the label, while 10, 20 and 30 appear as its r, g
    // and b.
    w.sliceframe_pixelXZ_slot(7, 8, 9, 10, 20, 30, 0, 0, 0, 0);
    // Coordinates are printed with six significant digits and no trailing zeros: 2.0 becomes "2"
    // and 1234567 becomes "1.23457e+06".
    EXPECT_EQ(w.positionLabel->text().toStdString(), "cursor: [x:1.5 y:2 z:1.23457e+06][ r:10 g:20 b:30] ");
    EXPECT_EQ(o->cursorLabel->text(), w.positionLabel->text());
    w.measure_setscale_slot(0.5f, 0.25f, 2.0f);
    // The third argument is the z scale. 2.0 is exactly representable as a float, so plain
    // equality is enough.
    EXPECT_EQ(w.view()->volumeData.voxelScale.z, 2.0f);
}
