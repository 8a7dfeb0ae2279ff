// The main window as built: its controls (one table over every action and
// tool button), tool-bar order, editor dialogues, the renderer link and the
// connections with the order of receivers that matters.
#include "ColourDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtHistogram.h"
#include "QtMainWindow.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMovieEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtRenderSettingsWidget.h"
#include "QtSliceFrame.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtViewEditorDialogue.h"

#include "QtButtonGroupBox.h"
#include "QtCLippingWidget.h"
#include "QtChannelEditorDialogue.h"
#include "QtClippingEditorDialogue.h"
#include "QtFilterEditorDialogue.h"
#include "QtIsoSurfaceWidget.h"
#include "QtVolumeEditorDialogue.h"

#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Builds a real main window for each test and compares its controls with lists written here: menu
// actions, tool buttons, tool bars, child dialogues and the log of signal connections. Controls
// are mostly reached through Qt's object tree; actions are then triggered, buttons clicked and
// signals emitted to see the effect arrive in the renderer or on an editor page. Objects are
// recognised by title, text, object name or the iconFile property, so changing such a string in
// the window means changing it here too. The order in which children and connections are created
// is part of what is compared.
QAction* findAction(QtMainWindow& w, const QString& menu, const QString& text)
{
    for (QMenu* m : w.findChildren<QMenu*>())
        if (m->title() == menu)
            for (QAction* a : m->actions())
                if (a->text() == text)
                    return a;
    // Callers must be ready for null. The table loop checks the pointer before using it, which
    // also vouches for the later lookups of the same actions.
    return nullptr;
}

// Flattens a bar into button texts with "sep" for each separator, in display order. An entry that
// is neither a separator nor a QToolButton is left out, so it would not show in a comparison.
QStringList toolBarContents(QToolBar* bar)
{
    QStringList items;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            items << "sep";
        } else if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            // A widget placed on a bar is held by an action, and widgetForAction leads from that
            // action back to the widget.
            items << b->text();
        }
    }
    return items;
}

} // namespace

// Each test builds its own window on the stack, so flags flipped or dialogues opened in one test
// are not seen by the next.
class TestQtMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void actionsTable();
    void toolButtonsTable();
    void toolBarsInOrder();
    void editorsAndInfoDialogue();
    void connectionsAndTheirOrder();
    void analysisButtonsBringBackAColourVolume();
};

void TestQtMainWindow::actionsTable()
{
    QtMainWindow w;
    QtGLWidget* v = w.view();
    // One row per action. The flag pointers refer to fields of the window and view created above,
    // so the table has to be built after them and must not outlive them.
    struct Row
    {
        const char* menu;
        const char* text;
        const char* shortcut;
        const char* icon;
        bool toggle;
        const char* tip;
        int* flag; // a display flag the action flips, when it has one
    } rows[] = {
        {"Open Menu", "&RAW Volume", "Ctrl+R", "", false, "Open a RAW Volume image.", nullptr},
        {"Open Menu", "BMP/PNG/JPG/TIFF &Stack", "Ctrl+S", "", false, "Open a series of BMP/PNG/JPG/TIFF stack images.", nullptr},
        {"Save Menu", "&RAW Volume", "Alt+R", "", false, "Save a RAW Volume image.", nullptr},
        {"Save Menu", "PNG &Stack", "Alt+S", "", false, "Save a PNG stack.", nullptr},
        {"Save Menu", "&PNG Render Image", "Alt+P", "", false, "Save a render image.", nullptr},
        {"View Menu", "Full Screen (ON/OFF)", "", "", true, "Enable or Disable Full Screen Mode.", &w.objectWindow->fullView},
        {"View Menu", "Reset All", "", "", false, "Reset All (Zoom/Translation/Orientation).", nullptr},
        {"View Menu", "Reset Zoom", "", "", false, "Reset the Zoom.", nullptr},
        {"View Menu", "Reset Translation", "", "", false, "Reset Translation.", nullptr},
        {"View Menu", "Bottom", "Alt+1", "", false, "View Volume image from Bottom.", nullptr},
        {"View Menu", "Top", "Alt+2", "", false, "View Volume image from Top.", nullptr},
        {"View Menu", "Back", "Alt+3", "", false, "View Volume image from Back.", nullptr},
        {"View Menu", "Front", "Alt+4", "", false, "View Volume image from Front.", nullptr},
        {"View Menu", "Left", "Alt+5", "", false, "View Volume image from Left.", nullptr},
        {"View Menu", "Right", "Alt+6", "", false, "View Volume image from Right.", nullptr},
        {"Render Quality Menu", "High Quality", "", "icons/HQ.png", false, "Change Rendering to High Quality Preset.", nullptr},
        {"Render Quality Menu", "Medium Quality", "", "icons/mq.png", false, "Change Rendering to Medium Quality Preset.", nullptr},
        {"Render Quality Menu", "Low Quality", "", "icons/lq.png", false, "Change Rendering to Low Quality Preset.", nullptr},
        {"Toggle Menu", "Bounding Box (ON/OFF)", "", "icons/bb.png", true, "Enable or Disable the object Bounding Box.", &v->renderer.boxVisible},
        {"Toggle Menu", "Light (ON/OFF)", "", "icons/l.png", true, "Enable or Disable the display of the Light.", &v->renderer.lightGizmoVisible},
        {"Toggle Menu", "Axis (ON/OFF)", "", "icons/a.png", true, "Enable or Disable the display of the Axis.", &v->renderer.axesVisible},
        {"Toggle Menu", "Cursor (ON/OFF)", "", "icons/c.png", true, "Enable or Disable the display of the Cursor.", &v->renderer.cursorVisible},
        {"Toggle Menu", "Scalebar (ON/OFF)", "", "icons/scalebar.png", true, "Enable or Disable the display of the Scalebar.", &v->renderer.scaleBarVisible},
        {"Toggle Menu", "FPS (ON/OFF)", "", "icons/fps.png", true, "Enable or Disable the display of the Frames per Second.", &v->renderer.fpsVisible},
        {"Windows", "Channel Editor", "", "icons/Lights.png", false, "Show the channel editor.", nullptr},
        {"Windows", "Image Server", "", "", false, "Show the image-server client.", nullptr},
    };
    // Replaces the colour chooser with one that returns the colour it was given, so no dialogue
    // can wait for input while actions are triggered. install hands back the previous chooser,
    // which is put back after the loop.
    const auto colours = ColourDialogue::install([](const QColor& c, QWidget*) { return c; });
    for (const Row& r : rows) {
        QAction* a = findAction(w, r.menu, r.text);
        QVERIFY2(a, r.text);
        QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
        // The file name is read from a property set on the action, because a QIcon does not tell
        // which file it came from.
        QCOMPARE(a->property("iconFile").toString(), QString::fromLatin1(r.icon));
        QCOMPARE(a->isCheckable(), r.toggle);
        // Toggle actions also start unchecked. The row says nothing about the starting value of
        // the flag behind them, only that triggering flips it.
        QVERIFY(!a->isChecked());
        QCOMPARE(a->statusTip(), QString::fromLatin1(r.tip));
        if (r.flag) {
            // The action is triggered twice: the first time must change the flag, the second must
            // bring back the old value. That leaves the window as it was built for the rows that
            // follow.
            const int before = *r.flag;
            a->trigger();
            QVERIFY2(*r.flag != before, r.text);
            a->trigger();
            QCOMPARE(*r.flag, before);
        }
    }
    ColourDialogue::install(colours);

    // The quality presets write both qualities and refresh.
    QtRenderSettingsWidget* rs = w.viewEditor->page;
    // These lookups are used without a null check, which holds because the table above has already
    // found both actions.
    findAction(w, "Render Quality Menu", "Low Quality")->trigger();
    QCOMPARE(rs->renderQuality, 2);
    QCOMPARE(rs->renderQualityOnMove, 2);
    // The slider has to follow as well. A preset that only wrote the two numbers would leave the
    // settings page showing the old quality.
    QCOMPARE(rs->qualitySlider->value(), 2);
    findAction(w, "Render Quality Menu", "Medium Quality")->trigger();
    // Medium follows Low, so the value has to go from 2 to 5; a preset without effect would be
    // noticed.
    QCOMPARE(rs->renderQualityOnMove, 5);

    // Tear-off on the view, quality and toggle menus only.
    for (QMenu* m : w.findChildren<QMenu*>())
        QCOMPARE(m->isTearOffEnabled(), m != w.openMenu && m != w.saveMenu && m != w.windowsButton->menu());
}

void TestQtMainWindow::toolButtonsTable()
{
    QtMainWindow w;
    // Describes one button. on is the checked state right after construction, and menu is the
    // title of the attached menu or null when there is none.
    struct Row
    {
        const char* icon;
        const char* text;
        bool toggle;
        bool on;
        const char* menu;
        QToolButton::ToolButtonPopupMode popup;
        // Rows that leave the style out get an icon without text; only the buttons of the Analysis
        // bar name another style.
        Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly;
    } rows[] = {
        {"icons/I.png", "Intensity/RGB Channel Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/red.png", "Red Channel Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/green.png", "Green Channel Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/blue.png", "Blue Channel Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/s.png", "Surfaces Display Toggle", true, true, nullptr, QToolButton::DelayedPopup},
        {"icons/info.png", "Info Display Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/mip.png", "Maximum Intensity Projection Toggle", true, false, nullptr, QToolButton::DelayedPopup},
        {"icons/bg.png", "Background Colour Options", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/3D.png", "Stereo Display Options", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/quality.png", "Render Quality Options", false, false, "Render Quality Menu", QToolButton::MenuButtonPopup},
        {"icons/view.png", "Viewing Direction Options", false, false, "View Menu", QToolButton::MenuButtonPopup},
        {"icons/onoff.png", "Viewing Direction Options", false, false, "Toggle Menu", QToolButton::MenuButtonPopup},
        {"icons/quality.png", "Filter", false, false, nullptr, QToolButton::DelayedPopup, Qt::ToolButtonTextBesideIcon},
        {"icons/onoff.png", "Label", false, false, nullptr, QToolButton::DelayedPopup, Qt::ToolButtonTextBesideIcon},
        {"icons/quality.png", "VertFinder", false, false, nullptr, QToolButton::DelayedPopup, Qt::ToolButtonTextBesideIcon},
        {"", "Windows", false, false, "Windows", QToolButton::InstantPopup, Qt::ToolButtonTextBesideIcon},
        {"icons/simple/load.png", "Load data...", false, false, "Open Menu", QToolButton::InstantPopup},
        {"icons/simple/save.png", "Save data...", false, false, "Save Menu", QToolButton::InstantPopup},
        {"icons/simple/spanner.png", "Render Settings", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/surface.png", "Surfaces", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/cut.png", "Clipping Planes", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/function.png", "Transfer Functions", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/light.png", "Light & Shading", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/movie.png", "Movie Output", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/ruler.png", "Measure", false, false, nullptr, QToolButton::DelayedPopup},
        {"icons/simple/filter.png", "Filter", false, false, nullptr, QToolButton::DelayedPopup},
    };
    // Collects buttons by way of the bars, so tool buttons placed elsewhere in the window or in
    // its dialogues are not counted.
    QList<QToolButton*> onBars;
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                onBars << b;
    // The table has 26 rows as well. With the count fixed and each row looked up below, a button
    // added to a bar without a row makes the test fail.
    QCOMPARE(onBars.size(), 26);
    for (const Row& r : rows) {
        QToolButton* found = nullptr;
        // Text alone is not enough: "Filter" and "Viewing Direction Options" each occur twice and
        // differ only by icon. If two buttons matched both values, the last one would be taken.
        for (QToolButton* b : onBars)
            if (b->text() == QLatin1String(r.text) && b->property("iconFile").toString() == QLatin1String(r.icon))
                found = b;
        QVERIFY2(found, r.text);
        QCOMPARE(found->toolTip(), found->text());
        QCOMPARE(found->toolButtonStyle(), r.style);
        QCOMPARE(found->isCheckable(), r.toggle);
        QCOMPARE(found->isChecked(), r.on);
        QCOMPARE(found->menu() ? found->menu()->title() : QString(), QString::fromLatin1(r.menu ? r.menu : ""));
        // The popup mode is compared only for buttons with a menu; the value in the other rows is
        // a filler.
        if (r.menu)
            QCOMPARE(found->popupMode(), r.popup);
    }
    // Two buttons read "Filter". This member must be the one that opens the filter editor, not the
    // filter button of the Analysis bar.
    QCOMPARE(w.filterEditorButton->property("iconFile").toString(), QStringLiteral("icons/simple/filter.png"));

    // Clicks reach their slots: channel toggles flip the renderer's channels,
    // the editor buttons show their dialogues.
    VolumeRenderer& r = w.view()->renderer;
    // Both buttons start unchecked, yet one click leaves channelR at 0 and volumeVisible at 1. The
    // checked state of a button therefore does not by itself tell the value of the flag behind it.
    QTest::mouseClick(w.redButton, Qt::LeftButton);
    QCOMPARE(r.channelR, 0);
    QTest::mouseClick(w.intensityButton, Qt::LeftButton);
    QCOMPARE(r.volumeVisible, 1);
    // Buttons are picked by text, so "Filter" clicks two of them: the one on the Tools bar and the
    // one on the Analysis bar. The dialogues are checked only after all clicks, which also shows
    // that opening one does not close another.
    for (QToolButton* b : onBars) {
        const QString t = b->text();
        if (t == "Render Settings" || t == "Light & Shading" || t == "Transfer Functions" ||
            t == "Stereo Display Options" || t == "Surfaces" || t == "Clipping Planes" || t == "Movie Output" ||
            t == "Filter")
            QTest::mouseClick(b, Qt::LeftButton);
    }
    QVERIFY(w.viewEditor->isVisible());
    QVERIFY(w.transferEditor->isVisible());
    // The light and stereo editors are looked up by object name, so renaming them would make
    // findChild return null here.
    QVERIFY(w.findChild<QDialog*>("QtLightEditor")->isVisible());
    QVERIFY(w.findChild<QDialog*>("QtStereoEditor")->isVisible());
    QVERIFY(w.volumeEditor->isVisible());
    QVERIFY(w.clippingEditor->isVisible());
    QVERIFY(w.movieEditor->isVisible());
    QVERIFY(w.filterEditor->isVisible());
    // None of the clicked buttons may open the channel editor; its action sits in the Windows
    // menu.
    QVERIFY(!w.channelEditor->isVisible());
    QTest::mouseClick(w.infoButton, Qt::LeftButton);
    QVERIFY(w.infoDialog->isVisible());
}

void TestQtMainWindow::toolBarsInOrder()
{
    QtMainWindow w;
    QStringList titles;
    // findChildren returns direct children in the order they were added, so this compares the
    // order in which the bars are created. The indices used for bars below depend on it.
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        titles << bar->windowTitle();
    QCOMPARE(titles, QStringList({"Buttons Menu", "File Menu", "Tools Menu", "Settings Menu", "Analysis"}));
    const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
    // The first bar stands alone at the left edge with small icons; the loop below covers the
    // other four, which share the top area and the larger size.
    QCOMPARE(w.toolBarArea(bars[0]), Qt::LeftToolBarArea);
    QCOMPARE(bars[0]->orientation(), Qt::Vertical);
    QCOMPARE(bars[0]->iconSize(), QSize(24, 24));
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(w.toolBarArea(bars[i]), Qt::TopToolBarArea);
        QCOMPARE(bars[i]->iconSize(), QSize(48, 48));
        QVERIFY(bars[i]->isMovable());
    }
    // The viewing-direction text is expected twice in a row, because the view button and the
    // toggle button share it. This list cannot tell them apart; the button table does so by icon.
    QCOMPARE(toolBarContents(bars[0]),
             QStringList({"sep", "Intensity/RGB Channel Toggle", "Red Channel Toggle", "Green Channel Toggle",
                          "Blue Channel Toggle", "Surfaces Display Toggle", "Info Display Toggle", "sep",
                          "Maximum Intensity Projection Toggle", "Background Colour Options",
                          "Stereo Display Options", "sep", "Render Quality Options", "Viewing Direction Options",
                          "Viewing Direction Options", "sep"}));
    QCOMPARE(toolBarContents(bars[1]), QStringList({"sep", "Load data...", "Save data...", "sep"}));
    QCOMPARE(toolBarContents(bars[2]), QStringList({"sep", "Transfer Functions", "sep", "Clipping Planes", "sep",
                                                    "Measure", "sep", "Surfaces", "sep", "Filter", "sep"}));
    QCOMPARE(toolBarContents(bars[3]),
             QStringList({"sep", "Movie Output", "sep", "Light & Shading", "sep", "Render Settings", "sep"}));
    QCOMPARE(toolBarContents(bars[4]),
             QStringList({"sep", "Filter", "Label", "VertFinder", "sep", "Windows", "sep"}));
    // The window may have no menu widget at all, so the null test comes first. Menus are reached
    // from tool buttons instead of a menu bar.
    QVERIFY(!w.menuWidget() || !w.menuWidget()->isVisible());
}

void TestQtMainWindow::editorsAndInfoDialogue()
{
    QtMainWindow w;
    // The connection log writes this name in brackets after the class, so the links checked in the
    // connection test depend on it.
    QCOMPARE(w.objectWindow->objectName(), QStringLiteral("editor"));
    QCOMPARE(w.centralWidget(), w.objectWindow);
    // With this attribute, closing a window makes Qt delete it. The windows in these tests live on
    // the stack and therefore must not be closed.
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
    QStringList names;
    // Limited to direct children, so dialogues owned by an editor or by one of its pages do not
    // appear in the list. The names come in order of creation.
    for (QDialog* d : w.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        names << d->objectName();
    QCOMPARE(names, QStringList({"QtTransferFunction", "QtVolumeEditor", "QtClippingEditor", "QtViewEditor",
                                 "QtLightEditor", "QtStereoEditor", "QtMovieEditor", "QtMeasureEditor", "QtFilterEditor",
                                 "QtChannelEditor",
                                 "QtTransferFuncDialogue", "Info"}));
    // Starting up must not show an editor, and none may be modal: several can be open at once
    // while the view stays usable.
    for (QDialog* d : w.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        QVERIFY(!d->isVisible());
        QVERIFY(!d->isModal());
    }
    // Checked first because the next line dereferences it. The renderer's link to the transfer
    // editor has to be in place as soon as the window is built.
    QVERIFY(w.view()->renderer.transferEditor);
    QCOMPARE(w.view()->renderer.transferEditor->histogramBins(), w.transferEditor->histogramBuffer);
    // The text before any voxel has been picked, with a tab between position and colour. A click
    // in a slice view replaces it with a different format.
    QCOMPARE(w.positionLabel->text(), QStringLiteral("Position: x=0 y=0 z=0 \t Colour: r=0 g=0 b=0"));
    QStringList labels;
    for (QLabel* l : w.infoDialog->findChildren<QLabel*>())
        labels << l->text();
    QCOMPARE(labels.size(), 6);
    QVERIFY(labels.contains("Cursor (Texture Space):"));
}

void TestQtMainWindow::connectionsAndTheirOrder()
{
    QtMainWindow w;
    // The window counts the connections that could not be made. Checking this first separates a
    // signal or slot that no longer resolves from a mere change in the log.
    QCOMPARE(w.invalidConnections, 0);
    // The exact size of the log. Adding or removing a connection means updating this number, even
    // when the link is not in the list below.
    QCOMPARE(w.connectionLog.size(), 125);
    QCOMPARE(w.connectionLog.last(), QStringLiteral("QFileSystemWatcher.fileChanged -> QtMainWindow.fileChanged"));
    // The log names each connection by the signal Qt resolved and the slot
    // the call passed. These must appear in it in this order: the receivers
    // of one signal in the order they run, and the groups in theirs.
    const QStringList movies = {
         "QtMovieSettingsWidget(Movieettings_tab).movie_orthosectmovie_signal -> QtGLWidget(glvoxel).movie_orthosectmovie_slot",
         "QtMovieSettingsWidget(Movieettings_tab).movie_rotmovie_signal -> QtGLWidget(glvoxel).movie_rotmovie_slot",
         "QtMovieSettingsWidget(Movieettings_tab).movie_fademovie_signal -> QtGLWidget(glvoxel).movie_fademovie_slot",
         "QtMovieSettingsWidget(Movieettings_tab).movie_clipmovie_signal -> QtGLWidget(glvoxel).movie_clipmovie_slot",
         "QtMovieSettingsWidget(Movieettings_tab).movie_crossfademovie_signal -> QtGLWidget(glvoxel).movie_crossfademovie_slot"};
    // A selection from the log, not all of it; other links may stand between two entries. Qt calls
    // directly connected receivers in the order they were connected, so for one signal the order
    // here is the order of execution. For measure_setcutplane_signal, the view restores the plane
    // before the clipping page hears of it.
    const QStringList order =
        QStringList{"QtMainWindow.tfunc_16bit_histogram_signal -> QtTransferFuncWidget(transfertab).tfunc_16bit_histogram_slot",
         "QtMainWindow.currentworkingdir_signal -> QtMeasuringWidget(measuretab).measure_setcurrentworkingdir_slot",
         "QtMainWindow.currentworkingdir_signal -> QtIsoSurfaceWidget(isovaluetab).isosurface_setcurrentworkingdir_slot",
         "QtMainWindow.currentworkingdir_signal -> QtHistogram(histogram).hist_setcurrentworkingdir_slot",
         "QtMainWindow.currentworkingdir_signal -> QtCLippingWidget(cliptab).cutplane_setcurrentworkingdir_slot",
         "QtMainWindow.currentworkingdir_signal -> QtGLWidget(glvoxel).setcurrentworkingdir_slot",
         "QtMainWindow.currentworkingdir_signal -> QtTransferFuncWidget(transfertab).tfunc16_setcurrentworkingdir_slot",
         "QtCLippingWidget(cliptab).cutplane_redclip_signal -> QtGLWidget(glvoxel).cutplane_redclip_slot",
         "QtCLippingWidget(cliptab).cutplane_applyall_drawmode_signal -> QtGLWidget(glvoxel).cutplane_applyall_drawmode_slot",
         "QtIsoSurfaceWidget(isovaluetab).isosurface_new_signal -> QtGLWidget(glvoxel).isosurface_new_slot",
         "QtIsoSurfaceWidget(isovaluetab).isosurface_crop_signal -> QtGLWidget(glvoxel).isosurface_crop_slot",
         "QtRenderSettingsWidget(rendersettings_tab).rendersettings_framebuffer_lod_signal -> QtGLWidget(glvoxel).rendersettings_framebuffer_lod_slot",
         "QtStereoSettingsWidget(stereosettings_tab).stereo_seperation_signal -> QtGLWidget(glvoxel).stereo_seperation_slot",
         "QtMeasuringWidget(measuretab).measure_start_signal -> QtGLWidget(glvoxel).measure_start_slot",
         "QtMeasuringWidget(measuretab).measure_setcutplane_signal -> QtGLWidget(glvoxel).measure_setcutplane_slot",
         "QtMeasuringWidget(measuretab).measure_setcutplane_signal -> QtCLippingWidget(cliptab).measure_setcutplane_slot",
         "QtMeasuringWidget(measuretab).measure_clearall_signal -> QtGLWidget(glvoxel).measure_clearall_slot"}
        // The movie page's five signals next to each other.
        + movies + QStringList{
         "QtFilterWidget(filttab).filter_signal -> QtGLWidget(glvoxel).filter_slot",
         "QtSliceFrame(xylb).sliceframe_pixel_signal -> QtGLWidget(glvoxel).sliceframe_pixelXY_slot",
         "QtSliceFrame(xylb).sliceframe_pixel_signal -> QtMainWindow.sliceframe_pixelXY_slot",
         "QtTransferFunctionWidget(transfertab).tfunc_rebuild_histogram_signal -> QtGLWidget(glvoxel).tfunc_rebuild_histogram_slot",
         "QtTransferFunctionWidget(transfertab).tfunc_brightcontrast_signal -> QtGLWidget(glvoxel).tfunc_brightcontrast_shader_slot",
         "QtTransferFunctionWidget(transfertab).tfunc_threshold_signal -> QtGLWidget(glvoxel).tfunc_threshold_shader_slot",
         "QtTransferFunctionWidget(transfertab).tfunc_invert_signal -> QtGLWidget(glvoxel).tfunc_invert_slot",
         "QtTransferFunctionWidget(transfertab).tfunc_collapse_signal -> QtGLWidget(glvoxel).tfunc_collapse_slot",
         "QtTransferFuncWidget(transfertab).tfunc_brightcontrast_signal -> QtGLWidget(glvoxel).tfunc_brightcontrast_shader_slot",
         "QtTransferFuncWidget(transfertab).tfunc_remap16bit_signal -> QtGLWidget(glvoxel).tfunc_remap16bit_slot",
         "QtTransferFuncWidget(transfertab).tfunc_invert_signal -> QtGLWidget(glvoxel).tfunc_invert_slot",
         "QtHistogram(histogram).hist_redraw_signal -> QtGLWidget(glvoxel).redraw_event",
         "QtNetworkClient.ome_allocate_memory_signal -> QtMainWindow.ome_allocate_memory_slot",
         "QtNetworkClient.ome_finished_signal -> QtMainWindow.ome_finished_slot",
         "QtNetworkClient.ome_load_signal -> QtMainWindow.ome_loadPixmap_slot",
         "QtGLWidget(glvoxel).frames_redraw_signal -> QtGLObjectWindow(editor).frames_redraw_slot",
         "QtGLWidget(glvoxel).dragndrop_signal -> QtMainWindow.dragndrop_slot",
         "QtGLWidget(glvoxel).isosurface_addnew_signal -> QtIsoSurfaceWidget(isovaluetab).addnew_event",
         "QtGLWidget(glvoxel).single_channel_signal -> QtMainWindow.single_channel_slot",
         "QtGLWidget(glvoxel).cutplane_enableplanepanel_signal -> QtCLippingWidget(cliptab).cutplane_enableplanepanel_slot",
         "QtGLWidget(glvoxel).save_sectionimage_signal -> QtGLObjectWindow(editor).save_sectionimage_slot",
         "QtGLWidget(glvoxel).tfunc_16bit_histogram_signal -> QtTransferFuncWidget(transfertab).tfunc_16bit_histogram_slot",
         "QtGLWidget(glvoxel).tfunc_histogram_signal -> QtTransferFunctionWidget(transfertab).tfunc_histogram_slot"};
    // Starting at -1 lets one comparison cover two failures. indexOf gives -1 for a link that is
    // not in the log, which is never greater than last, and a link found too early fails in the
    // same way.
    int last = -1;
    for (const QString& link : order) {
        const int at = w.connectionLog.indexOf(link);
        QVERIFY2(at > last, qPrintable(link));
        last = at;
    }
    // Taking five entries from the first movie link and comparing the whole slice proves that
    // nothing stands between them, which the loop above would accept.
    QCOMPARE(w.connectionLog.mid(w.connectionLog.indexOf(movies.first()), 5), movies);

    // The working directory reaches the editors and the view.
    emit w.currentworkingdir_signal(QStringLiteral("/data/run/"));
    QCOMPARE(w.view()->currentWorkingDir, QStringLiteral("/data/run/"));
    QCOMPARE(w.measuringEditor->page->workingDir, QStringLiteral("/data/run/"));
    QCOMPARE(w.measuringEditor->objectName(), QStringLiteral("QtMeasureEditor"));
    QCOMPARE(w.volumeEditor->page->currentWorkingDir, QStringLiteral("/data/run/"));
    QCOMPARE(w.clippingEditor->page->currentWorkingDir, QStringLiteral("/data/run/"));

    // The view's answers reach the two pages.
    emit w.view()->isosurface_addnew_signal(QStringLiteral("cells.obj"), Vector(1.0f, 0.0f, 0.0f));
    QCOMPARE(w.volumeEditor->page->itemCount, 1);
    QtCLippingWidget* clip = w.clippingEditor->page;
    // Plane 2 with draw mode 1: the second argument becomes the index of the draw-mode box.
    emit w.view()->cutplane_selectedupdate_signal(2, 1);
    QCOMPARE(clip->drawModeBox->currentIndex(), 1);
    emit w.view()->cutplane_enableplanepanel_signal();
    QVERIFY(clip->planePanel->isEnabled());
    emit w.view()->cutplane_unselect_signal();
    QVERIFY(!clip->planePanel->isEnabled());

    // The clipping page's selection reaches the view, whose answer (the
    // plane's draw mode) comes back within the same emission.
    w.view()->renderer.clipDrawMode[4] = 2;
    // Calls the page's handler directly, as if the plane number had been changed. The page tells
    // the view, the view selects plane 4 and answers with its mode, all before this call returns.
    clip->planespinbox_event(4);
    QCOMPARE(w.view()->selectedCutplane(), 4);
    QCOMPARE(clip->drawModeBox->currentIndex(), 2);
    emit clip->cutplane_rendermode_signal(1);
    QCOMPARE(w.view()->renderer.clipDrawMode[4], 1);
    // The page has its own value for no plane, which reaches the view as a selection of -1.
    clip->planespinbox_event(QtCLippingWidget::PLANE_NONE);
    QCOMPARE(w.view()->selectedCutplane(), -1);
    QCOMPARE(w.transferEditor16->page->currentWorkingDir, QStringLiteral("/data/run/"));

    // A click in a slice view: the view's slot sets the cursor voxel first,
    // then the main window writes it into the cursor lines.
    w.view()->renderer.cursorVoxel = Vector(1.0f, 2.0f, 3.0f);
    emit w.objectWindow->xyFrame->sliceframe_pixel_signal(4, 5, 6, 10, 20, 30, 0, 0, 128, 128);
    // Built after the emission from the cursor voxel the view has stored, not from the 4, 5, 6
    // that were sent, so the test does not depend on how the view converts the position. Numbers
    // use up to six significant digits, and the text ends with a space that belongs to it.
    const QString expected = QStringLiteral("cursor: [x:%1 y:%2 z:%3][ r:10 g:20 b:30] ")
                                 .arg(QString::number(double(w.view()->renderer.cursorVoxel.x), 'g', 6),
                                      QString::number(double(w.view()->renderer.cursorVoxel.y), 'g', 6),
                                      QString::number(double(w.view()->renderer.cursorVoxel.z), 'g', 6));
    QCOMPARE(w.positionLabel->text(), expected);
    // The same text goes to two labels, one in the main window and one in the object window.
    QCOMPARE(w.objectWindow->cursorLabel->text(), expected);

    // The editors' signals reach the view.
    w.viewEditor->page->maxTextureSize = 384;
    // refresh makes the page send its current values. The new limit then has to arrive in the
    // volume's maximum dimensions, which shows that the settings page is linked to the view.
    w.viewEditor->refresh();
    QCOMPARE(w.view()->volumeData.maxDims.z, 384);
    emit w.transferEditor->page->histogramWidget->hist_redraw_signal(); // reaches redraw_event without a crash
}

void TestQtMainWindow::analysisButtonsBringBackAColourVolume()
{
    QtMainWindow w;
    // The three analysis buttons must have the same effect on the channels, so each goes through
    // the same steps in one window.
    for (QToolButton* button : {w.filterButton, w.vertFinderButton, w.labelButton}) {
        VolumeData& v = w.view()->volumeData;
        // Puts the volume back into the greyscale state on each pass, because the previous button
        // has already turned it into a colour volume.
        v.greyscale = 1;
        v.hasR = v.hasG = v.hasB = 0;
        w.view()->renderer.channelG = 0;
        // setChecked changes the button without a click, so slots tied to clicked do not run and
        // the flags set above stay as they are.
        for (QToolButton* b : {w.intensityButton, w.redButton, w.greenButton, w.blueButton})
            b->setChecked(false);
        // click emits clicked as a user's press would, but without needing the window to be shown.
        button->click();
        QCOMPARE(v.greyscale, 0);
        QVERIFY(v.hasR == 1 && v.hasG == 1 && v.hasB == 1);
        // Channel G was switched off above, so the 1 shows that the renderer's channels are
        // switched on again as well as the volume's own flags.
        QCOMPARE(w.view()->renderer.channelG, 1);
        for (QToolButton* b : {w.intensityButton, w.redButton, w.greenButton, w.blueButton})
            QVERIFY2(b->isChecked(), qPrintable(button->text()));
        // The transfer page has to follow too: its green button must be usable once the volume has
        // a green channel.
        QVERIFY(w.transferEditor->page->greenButton->isEnabled());
    }
}

// Supplies main with a QApplication, which must exist before the first window is built, and runs
// the private slots in the order they are declared.
QTEST_MAIN(TestQtMainWindow)
#include "tst_QtMainWindow.moc"
