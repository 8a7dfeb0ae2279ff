/*
 * Builds the main window around the 3D view and the slice views, creates the editor dialogues and
 * joins them by signals, and applies the settings file. The constructor goes from actions and
 * menus to buttons, tool bars and editors, and connects the editors' pages once they exist. Most
 * traffic then runs between an editor page and the view, with the window handling files, scale and
 * pixel read-outs itself. loadSettings applies the file to the window, the renderer and the pages.
 * The file watcher calls it again after a change, but only when no nested event loop or progress
 * dialogue is running.
 */
#include "QtMainWindow.h"

#include "ColourConversion.h"
#include "Feedback.h"
#include "GL_Console.h"
#include "ColourDialogue.h"
#include "FileDialogue.h"
#include "InputFile.h"
#include "QtCLippingWidget.h"
#include "QtChannelEditorDialogue.h"
#include "QtClippingEditorDialogue.h"
#include "QtFilterEditorDialogue.h"
#include "QtFilterWidget.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtHistogram.h"
#include "QtIsoSurfaceWidget.h"
#include "QtLightEditorDialogue.h"
#include "QtLightSettingsWidget.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtMovieEditorDialogue.h"
#include "QtMovieSettingsWidget.h"
#include "QtNetworkClient.h"
#include "QtRenderSettingsWidget.h"
#include "QtSliceFrame.h"
#include "QtStereoEditorDialogue.h"
#include "QtStereoSettingsWidget.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"
#include "SettingsReader.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A relative name, so both the reader and the watcher look in the process's current directory.
const char* const kSettingsFile = "settings.ini";


// The window becomes the action's parent and deletes it. A null shortcut or icon leaves that part
// out. The text may hold an ampersand to mark the mnemonic, and the tip is shown in the status
// bar, not as a tool tip.
QAction* makeAction(QMainWindow* w, const char* text, const char* shortcut, const char* icon, bool toggle,
                    const char* tip)
{
    auto* a = new QAction(QString::fromLatin1(text), w);
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (icon) {
        a->setIcon(QIcon(QString::fromLatin1(icon)));
        a->setProperty("iconFile", QString::fromLatin1(icon));
    }
    a->setCheckable(toggle);
    a->setStatusTip(QString::fromLatin1(tip));
    return a;
}

// The button has no parent yet. QToolBar::addWidget takes it over, so a button that is made but
// never put on a bar would have no owner. The text doubles as the tool tip and becomes visible
// only where the style is changed to show it.
QToolButton* makeButton(const char* icon, const char* text, bool toggle)
{
    auto* b = new QToolButton();
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    b->setProperty("iconFile", QString::fromLatin1(icon)); // the path, for the control tables
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(text));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setCheckable(toggle);
    return b;
}

QToolBar* makeToolBar(QMainWindow* w, const char* title, int icon, Qt::Orientation o)
{
    auto* bar = new QToolBar(QString::fromLatin1(title), w);
    // QMainWindow identifies tool bars by object name when it saves or restores their layout, so
    // each title has to be unique.
    bar->setObjectName(QString::fromLatin1(title));
    bar->setIconSize(QSize(icon, icon));
    bar->setOrientation(o);
    bar->setMovable(true);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

} // namespace

// The 8-bit editor dialogue as the renderer's histogram sink.
class TransferEditorSink : public HistogramSink
{
public:
    // Keeps a plain pointer and owns nothing: the dialogue must live as long as the sink is in
    // use.
    explicit TransferEditorSink(QtTransferFunctionEditorDialogue* d) : dialogue(d) {}
    int histogramMode() const override { return dialogue->histogramMode(); }
    // Hands out the dialogue's own buffer, not a copy, so bins written through it are in place
    // when updateHistogramView() is called.
    double* histogramBins() override { return dialogue->histogramBuffer; }
    void updateHistogramView() override { dialogue->updateHistogramView(); }

private:
    QtTransferFunctionEditorDialogue* dialogue;
};

QtMainWindow::QtMainWindow() : QMainWindow(nullptr)
{
    // Qt deletes the window when it is closed, so it must be created with new and never as a local
    // variable.
    setAttribute(Qt::WA_DeleteOnClose);

    settingsWatcher = new QFileSystemWatcher(this);
    settingsWatcher->addPath(QString::fromLatin1(kSettingsFile));

    objectWindow = new QtGLObjectWindow(this, "editor");
    objectWindow->setFocus(Qt::OtherFocusReason);
    // The main window takes ownership of the object window, and view() reaches the 3D view through
    // it.
    setCentralWidget(objectWindow);

    QAction* openRaw = makeAction(this, "&RAW Volume", "Ctrl+R", nullptr, false, "Open a RAW Volume image.");
    connect(openRaw, &QAction::triggered, this, &QtMainWindow::openraw_event);
    QAction* openStack = makeAction(this, "BMP/PNG/JPG/TIFF &Stack", "Ctrl+S", nullptr, false,
                                    "Open a series of BMP/PNG/JPG/TIFF stack images.");
    connect(openStack, &QAction::triggered, this, &QtMainWindow::openImage_event);
    // The menu is a member because the Load button further down opens the same one.
    openMenu = new QMenu(QStringLiteral("Open Menu"), this);
    openMenu->addAction(openRaw);
    openMenu->addAction(openStack);

    // Each row becomes one action in the loop below, so a new way of saving needs only a row and
    // its slot. The order of the rows is the order in the menu.
    const struct
    {
        const char* text;
        const char* shortcut;
        const char* tip;
        // The slots take no argument. Connecting them to triggered(bool) works because Qt drops
        // arguments that a slot does not accept.
        void (QtMainWindow::*slot)();
    } saves[] = {
        {"&RAW Volume", "Alt+R", "Save a RAW Volume image.", &QtMainWindow::saveraw_event},
        {"PNG &Stack", "Alt+S", "Save a PNG stack.", &QtMainWindow::savepng_event},
        {"&PNG Render Image", "Alt+P", "Save a render image.", &QtMainWindow::saveImage_event},
    };
    QList<QAction*> saveActions;
    for (const auto& s : saves) {
        QAction* a = makeAction(this, s.text, s.shortcut, nullptr, false, s.tip);
        connect(a, &QAction::triggered, this, s.slot);
        saveActions << a;
    }
    saveMenu = new QMenu(QStringLiteral("Save Menu"), this);
    saveMenu->addActions(saveActions);

    auto* viewMenu = new QMenu(QStringLiteral("View Menu"), this);
    viewMenu->setTearOffEnabled(true);
    // Only the full-screen row is checkable. The six viewing directions carry Alt+1 to Alt+6, and
    // the rows with a null shortcut are reached through the menu alone.
    const struct
    {
        const char* text;
        const char* shortcut;
        bool toggle;
        const char* tip;
        void (QtMainWindow::*slot)();
    } views[] = {
        {"Full Screen (ON/OFF)", nullptr, true, "Enable or Disable Full Screen Mode.",
         &QtMainWindow::minibutton_fullscreen_event},
        {"Reset All", nullptr, false, "Reset All (Zoom/Translation/Orientation).", &QtMainWindow::resetviewall_event},
        {"Reset Zoom", nullptr, false, "Reset the Zoom.", &QtMainWindow::resetviewzoom_event},
        {"Reset Translation", nullptr, false, "Reset Translation.", &QtMainWindow::resetviewtrans_event},
        {"Bottom", "Alt+1", false, "View Volume image from Bottom.", &QtMainWindow::bottom_event},
        {"Top", "Alt+2", false, "View Volume image from Top.", &QtMainWindow::top_event},
        {"Back", "Alt+3", false, "View Volume image from Back.", &QtMainWindow::back_event},
        {"Front", "Alt+4", false, "View Volume image from Front.", &QtMainWindow::front_event},
        {"Left", "Alt+5", false, "View Volume image from Left.", &QtMainWindow::left_event},
        {"Right", "Alt+6", false, "View Volume image from Right.", &QtMainWindow::right_event},
    };
    for (const auto& v : views) {
        QAction* a = makeAction(this, v.text, v.shortcut, nullptr, v.toggle, v.tip);
        connect(a, &QAction::triggered, this, v.slot);
        viewMenu->addAction(a);
    }

    auto* qualityMenu = new QMenu(QStringLiteral("Render Quality Menu"), this);
    qualityMenu->setTearOffEnabled(true);
    const struct
    {
        const char* text;
        const char* icon;
        const char* tip;
        void (QtMainWindow::*slot)();
    } qualities[] = {
        {"High Quality", "icons/HQ.png", "Change Rendering to High Quality Preset.", &QtMainWindow::minibutton_hq_event},
        {"Medium Quality", "icons/mq.png", "Change Rendering to Medium Quality Preset.",
         &QtMainWindow::minibutton_mq_event},
        {"Low Quality", "icons/lq.png", "Change Rendering to Low Quality Preset.", &QtMainWindow::minibutton_lq_event},
    };
    // These actions have an icon but no shortcut, and they are not checkable: choosing a preset is
    // a single step and the menu does not show which one was chosen last.
    for (const auto& q : qualities) {
        QAction* a = makeAction(this, q.text, nullptr, q.icon, false, q.tip);
        connect(a, &QAction::triggered, this, q.slot);
        qualityMenu->addAction(a);
    }

    // Rows 1-7 of the tool buttons.
    intensityButton = makeButton("icons/I.png", "Intensity/RGB Channel Toggle", true);
    // Buttons are connected by clicked and menu actions by triggered, neither of which
    // setChecked() emits. Code can therefore correct a button's state without running its event.
    connect(intensityButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_I_event);
    redButton = makeButton("icons/red.png", "Red Channel Toggle", true);
    connect(redButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_red_event);
    greenButton = makeButton("icons/green.png", "Green Channel Toggle", true);
    connect(greenButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_green_event);
    blueButton = makeButton("icons/blue.png", "Blue Channel Toggle", true);
    connect(blueButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_blue_event);
    QToolButton* surfacesButton = makeButton("icons/s.png", "Surfaces Display Toggle", true);
    // Starts pressed. Since setChecked() does not emit clicked, the surfaces event does not run
    // during construction.
    surfacesButton->setChecked(true);
    connect(surfacesButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_surfaces_event);
    QToolButton* mipButton = makeButton("icons/mip.png", "Maximum Intensity Projection Toggle", true);
    connect(mipButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_mip_event);
    backgroundButton = makeButton("icons/bg.png", "Background Colour Options", false);
    connect(backgroundButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_bg_event);

    auto* toggleMenu = new QMenu(QStringLiteral("Toggle Menu"), this);
    toggleMenu->setTearOffEnabled(true);
    const struct
    {
        // Points at the window's own action pointer. The loop stores each new action through it,
        // so that setToggleChecked can reach the action later.
        QAction** member;
        const char* text;
        const char* icon;
        const char* tip;
        void (QtMainWindow::*slot)();
    } toggles[] = {
        {&boxAction, "Bounding Box (ON/OFF)", "icons/bb.png", "Enable or Disable the object Bounding Box.",
         &QtMainWindow::minibutton_bb_event},
        {&lightAction, "Light (ON/OFF)", "icons/l.png", "Enable or Disable the display of the Light.",
         &QtMainWindow::minibutton_lights_event},
        {&axisAction, "Axis (ON/OFF)", "icons/a.png", "Enable or Disable the display of the Axis.",
         &QtMainWindow::minibutton_axis_event},
        {&cursorAction, "Cursor (ON/OFF)", "icons/c.png", "Enable or Disable the display of the Cursor.",
         &QtMainWindow::minibutton_cursor_event},
        {&scaleBarAction, "Scalebar (ON/OFF)", "icons/scalebar.png", "Enable or Disable the display of the Scalebar.",
         &QtMainWindow::toggle_scalebar_event},
        {&fpsAction, "FPS (ON/OFF)", "icons/fps.png", "Enable or Disable the display of the Frames per Second.",
         &QtMainWindow::minibutton_fps_event},
    };
    // The member must be filled before the connect and addAction lines, which read the action back
    // through it.
    for (const auto& t : toggles) {
        *t.member = makeAction(this, t.text, nullptr, t.icon, true, t.tip);
        connect(*t.member, &QAction::triggered, this, t.slot);
        toggleMenu->addAction(*t.member);
    }

    // Rows 8-15. Info joins the display toggles; filter, label and vertex
    // finder get the "Analysis" bar below.
    infoButton = makeButton("icons/info.png", "Info Display Toggle", true);
    connect(infoButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_info_event);
    QToolButton* stereoButton = makeButton("icons/3D.png", "Stereo Display Options", false);
    connect(stereoButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_stereo_event);
    QToolButton* viewButton = makeButton("icons/view.png", "Viewing Direction Options", false);
    viewButton->setMenu(viewMenu);
    // With this mode the menu opens from the arrow beside the icon, while the icon part still acts
    // as an ordinary button.
    viewButton->setPopupMode(QToolButton::MenuButtonPopup);
    QToolButton* onOffButton = makeButton("icons/onoff.png", "Viewing Direction Options", false);
    onOffButton->setMenu(toggleMenu);
    onOffButton->setPopupMode(QToolButton::MenuButtonPopup);
    QToolButton* qualityButton = makeButton("icons/quality.png", "Render Quality Options", false);
    qualityButton->setMenu(qualityMenu);
    qualityButton->setPopupMode(QToolButton::MenuButtonPopup);
    filterButton = makeButton("icons/quality.png", "Filter", false);
    labelButton = makeButton("icons/onoff.png", "Label", false);
    vertFinderButton = makeButton("icons/quality.png", "VertFinder", false);
    connect(filterButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_filter_event);
    connect(labelButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_label_event);
    connect(vertFinderButton, &QToolButton::clicked, this, &QtMainWindow::minibutton_vertfinder_event);

    QToolBar* buttonsBar = makeToolBar(this, "Buttons Menu", 24, Qt::Vertical);
    buttonsBar->addSeparator();
    // The order in the braces is the order on the bar. Adding a button also makes the bar its
    // owner.
    for (QToolButton* b : {intensityButton, redButton, greenButton, blueButton, surfacesButton, infoButton})
        buttonsBar->addWidget(b);
    buttonsBar->addSeparator();
    for (QToolButton* b : {mipButton, backgroundButton, stereoButton})
        buttonsBar->addWidget(b);
    buttonsBar->addSeparator();
    for (QToolButton* b : {qualityButton, viewButton, onOffButton})
        buttonsBar->addWidget(b);
    buttonsBar->addSeparator();
    addToolBar(Qt::LeftToolBarArea, buttonsBar);

    // Rows 16-25.
    QToolButton* loadButton = makeButton("icons/simple/load.png", "Load data...", false);
    loadButton->setMenu(openMenu);
    // A press anywhere on the button opens the menu, so no clicked connection is needed here.
    loadButton->setPopupMode(QToolButton::InstantPopup);
    QToolButton* saveButton = makeButton("icons/simple/save.png", "Save data...", false);
    saveButton->setMenu(saveMenu);
    saveButton->setPopupMode(QToolButton::InstantPopup);
    QToolButton* renderSettingsButton = makeButton("icons/simple/spanner.png", "Render Settings", false);
    connect(renderSettingsButton, &QToolButton::clicked, this, &QtMainWindow::viewpref_event);
    QToolButton* surfacesEditorButton = makeButton("icons/simple/surface.png", "Surfaces", false);
    connect(surfacesEditorButton, &QToolButton::clicked, this, &QtMainWindow::volume_editor_event);
    QToolButton* clipButton = makeButton("icons/simple/cut.png", "Clipping Planes", false);
    connect(clipButton, &QToolButton::clicked, this, &QtMainWindow::transform_editor_event);
    QToolButton* transferButton = makeButton("icons/simple/function.png", "Transfer Functions", false);
    connect(transferButton, &QToolButton::clicked, this, &QtMainWindow::transfer_editor_event);
    QToolButton* lightButton = makeButton("icons/simple/light.png", "Light & Shading", false);
    connect(lightButton, &QToolButton::clicked, this, &QtMainWindow::lightpref_event);
    QToolButton* movieButton = makeButton("icons/simple/movie.png", "Movie Output", false);
    connect(movieButton, &QToolButton::clicked, this, &QtMainWindow::moviepref_event);
    QToolButton* measureButton = makeButton("icons/simple/ruler.png", "Measure", false);
    connect(measureButton, &QToolButton::clicked, this, &QtMainWindow::measurepref_event);
    // A second filter button, separate from filterButton above: this one runs filterpref_event,
    // the other minibutton_filter_event.
    filterEditorButton = makeButton("icons/simple/filter.png", "Filter", false);
    connect(filterEditorButton, &QToolButton::clicked, this, &QtMainWindow::filterpref_event);

    QToolBar* fileBar = makeToolBar(this, "File Menu", 48, Qt::Horizontal);
    fileBar->addSeparator();
    fileBar->addWidget(loadButton);
    fileBar->addWidget(saveButton);
    fileBar->addSeparator();
    QToolBar* toolsBar = makeToolBar(this, "Tools Menu", 48, Qt::Horizontal);
    // A separator goes before each button, and one more after the loop closes the row.
    for (QToolButton* b : {transferButton, clipButton, measureButton, surfacesEditorButton, filterEditorButton}) {
        toolsBar->addSeparator();
        toolsBar->addWidget(b);
    }
    toolsBar->addSeparator();
    QToolBar* settingsBar = makeToolBar(this, "Settings Menu", 48, Qt::Horizontal);
    for (QToolButton* b : {movieButton, lightButton, renderSettingsButton}) {
        settingsBar->addSeparator();
        settingsBar->addWidget(b);
    }
    settingsBar->addSeparator();

    // Two of the three share an icon and the third shares the toggle menu's:
    // their texts tell them apart.
    analysisBar = makeToolBar(this, "Analysis", 48, Qt::Horizontal);
    analysisBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    analysisBar->addSeparator();
    for (QToolButton* b : {filterButton, labelButton, vertFinderButton}) {
        // makeButton set every button to show its icon only, so the style is changed on the button
        // itself as well as on the bar.
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        analysisBar->addWidget(b);
    }
    analysisBar->addSeparator();
    auto* windowsMenu = new QMenu(QStringLiteral("Windows"), this);
    // Kept in a member, like the image-server action, so that it can be reached after the
    // constructor has ended.
    channelEditorAction =
        makeAction(this, "Channel Editor", nullptr, "icons/Lights.png", false, "Show the channel editor.");
    connect(channelEditorAction, &QAction::triggered, this, &QtMainWindow::openChannelEditor_event);
    imageServerAction = makeAction(this, "Image Server", nullptr, nullptr, false, "Show the image-server client.");
    connect(imageServerAction, &QAction::triggered, this, &QtMainWindow::openOME_event);
    windowsMenu->addAction(channelEditorAction);
    windowsMenu->addAction(imageServerAction);
    // Built by hand because makeButton expects an icon file, and this button shows only its text.
    windowsButton = new QToolButton();
    windowsButton->setText(QStringLiteral("Windows"));
    windowsButton->setToolTip(QStringLiteral("Windows"));
    windowsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    windowsButton->setMenu(windowsMenu);
    windowsButton->setPopupMode(QToolButton::InstantPopup);
    analysisBar->addWidget(windowsButton);
    analysisBar->addSeparator();

    addToolBar(Qt::TopToolBarArea, fileBar);
    addToolBar(Qt::TopToolBarArea, toolsBar);
    addToolBar(Qt::TopToolBarArea, settingsBar);
    // Last in the row: a row too narrow for all squeezes its last bar into
    // an extension menu, and that must not be one of the editors' bars.
    addToolBar(Qt::TopToolBarArea, analysisBar);

    // The editors, each hidden until its button shows it. The ones of later
    // features (surfaces, clipping, movie, measuring, filter, the image-server
    // client, 16-bit) take their places in this order when they exist.
    transferEditor = new QtTransferFunctionEditorDialogue(this, "QtTransferFunction", false);
    // The dialogues are children of the window and are deleted with it. The strings are passed on
    // as they stand, and each page pointer is read later by createConnections.
    volumeEditor = new QtVolumeEditorDialogue(this, "QtVolumeEditor", false);
    clippingEditor = new QtClippingEditorDialogue(this, "QtClippingEditor", false);
    viewEditor = new QtViewEditorDialogue(this, "QtViewEditor", false);
    lightEditor = new QtLightEditorDialogue(this, "QtLightEditor", false);
    stereoEditor = new QtStereoEditorDialogue(this, "QtStereoEditor", false);
    movieEditor = new QtMovieEditorDialogue(this, "QtMovieEditor", false);
    measuringEditor = new QtMeasuringEditorDialogue(this, "QtMeasureEditor", false);
    filterEditor = new QtFilterEditorDialogue(this, "QtFilterEditor", false);
    channelEditor = new QtChannelEditorDialogue(this, "QtChannelEditor", false);
    // Has no parent, which makes it a top-level window of its own that Qt does not delete along
    // with this one. The destructor does that.
    networkClient = new QtNetworkClient();
    // Without a title of its own the window would bear the program's name.
    networkClient->setWindowTitle(QStringLiteral("Image Server"));
    // Gives the client the same test that holds back a re-read of the settings. busy() has to
    // remain static for this, as no window object goes with it.
    networkClient->deferWhile = &QtMainWindow::busy;
    transferEditor16 = new QtTransferFuncDialogue(this, "QtTransferFuncDialogue", false);

    // Made after the editor, whose pointer it stores. The window owns the sink and the renderer
    // gets only a plain pointer, which the destructor has to take back.
    histogramSink = std::make_unique<TransferEditorSink>(transferEditor);
    view()->renderer.transferEditor = histogramSink.get();

    infoDialog = new QDialog(this);
    infoDialog->setObjectName(QStringLiteral("Info"));
    infoDialog->setWindowTitle(QStringLiteral("Info"));
    // Not modal, so the volume can be turned and the slices clicked while the read-out stays open.
    infoDialog->setModal(false);
    // Closed by its frame or Escape, the dialogue must not leave its toggle on.
    connect(infoDialog, &QDialog::finished, infoButton, [this] { infoButton->setChecked(false); });
    fileNameLabel = new QLabel(QStringLiteral("Filename: "), infoDialog);
    positionLabel = new QLabel(QStringLiteral("Position: x=0 y=0 z=0 \t Colour: r=0 g=0 b=0"), infoDialog);
    resolutionLabel = new QLabel(QStringLiteral("Resolution: "), infoDialog);
    dataTypeLabel = new QLabel(QStringLiteral("Data Type: "), infoDialog);
    // A blank row that sets the facts about the file apart from the cursor lines.
    auto* empty = new QLabel(infoDialog);
    auto* caption = new QLabel(QStringLiteral("Cursor (Texture Space):"), infoDialog);
    auto* infoLayout = new QVBoxLayout(infoDialog);
    infoLayout->setContentsMargins(10, 10, 10, 10);
    infoLayout->setSpacing(0);
    // The rows appear in this order, which differs from the order of creation. Equal stretch
    // shares out the spare height evenly.
    for (QLabel* l : {fileNameLabel, dataTypeLabel, resolutionLabel, empty, caption, positionLabel})
        infoLayout->addWidget(l, 1);

    // Has to wait until this point, because it follows the page pointer of every editor it
    // connects.
    createConnections();
    view()->redraw_event();
}

// This body runs before the window's members and child widgets are destroyed. The view therefore
// still exists when its sink is taken away, and histogramSink is freed only afterwards.
QtMainWindow::~QtMainWindow()
{
    // The view's renderer outlives nothing of ours, but keep it from reaching a dead sink.
    view()->renderer.transferEditor = nullptr;
    // Deleted while the window is still whole, which also ends the connections from the client to
    // the window's slots.
    delete networkClient;
}

QtGLWidget* QtMainWindow::view() const
{
    return objectWindow->glWidget;
}

namespace {

// A connection's end as the log names it: the class, and the object's name
// when it has one (the three slice views share their class).
QString endName(const QObject* o)
{
    // metaObject() reports the object's run-time class, so a frame logs as QtSliceFrame followed
    // by its object name in brackets.
    const QString cls = QString::fromLatin1(o->metaObject()->className());
    return o->objectName().isEmpty() ? cls : cls + QLatin1Char('(') + o->objectName() + QLatin1Char(')');
}

} // namespace

// Makes one connection and writes one line about it to connectionLog. A connect that fails is only
// counted in invalidConnections and still gets its line, so the log alone does not show that a
// connection holds. The template is defined in this source file and is used through the WIRE macro
// below.
template <class S, class Sig, class R, class Slot>
void QtMainWindow::wire(S* sender, Sig signal, R* receiver, Slot slot, const char* slotText)
{
    if (!connect(sender, signal, receiver, slot))
        ++invalidConnections;
    QString slotName = QString::fromLatin1(slotText);
    // Keeps what follows the last colon: "&V::measure_stop_slot" becomes "measure_stop_slot".
    // Without a colon lastIndexOf gives -1, the start becomes 0 and the whole text stays.
    slotName = slotName.mid(slotName.lastIndexOf(QLatin1Char(':')) + 1);
    // A finished line reads, for instance, "QtMeasuringWidget.measure_stop_signal ->
    // QtGLWidget.measure_stop_slot" when neither object has a name.
    connectionLog << endName(sender) + QLatin1Char('.') + QString::fromLatin1(QMetaMethod::fromSignal(signal).name()) +
                         QStringLiteral(" -> ") + endName(receiver) + QLatin1Char('.') + slotName;
}

// The log takes the signal from Qt and the slot from the call's own text, so
// it names what is connected, never a description that can drift from it.
#define WIRE(sender, signal, receiver, slot) wire(sender, signal, receiver, slot, #slot)

// All connections, in the order that decides which receiver of a signal runs
// first. Editors not built yet join in their place when they exist.
void QtMainWindow::createConnections()
{
    // The locals serve the log as well as brevity: WIRE turns its last argument into text, while
    // sender and receiver are named from the objects themselves.
    QtGLWidget* v = view();
    QtHistogram* hist = transferEditor->page->histogramWidget;
    QtTransferFunctionWidget* tf = transferEditor->page;
    QtRenderSettingsWidget* rs = viewEditor->page;
    QtLightSettingsWidget* light = lightEditor->page;
    QtStereoSettingsWidget* stereo = stereoEditor->page;
    QtIsoSurfaceWidget* iso = volumeEditor->page;
    QtCLippingWidget* clip = clippingEditor->page;
    QtGLObjectWindow* ow = objectWindow;
    QtTransferFuncWidget* tf16 = transferEditor16->page;
    QtMeasuringWidget* measure = measuringEditor->page;
    QtMovieSettingsWidget* movie = movieEditor->page;
    using M = QtMainWindow;
    using V = QtGLWidget;
    using T16 = QtTransferFuncWidget;
    using MW = QtMeasuringWidget;

    WIRE(this, &M::measure_setscale2_signal, measure, &MW::measure_setscale2_slot);
    WIRE(this, &M::measure_setrescale_signal, measure, &MW::measure_setrescale_slot);
    WIRE(this, &M::measure_setspacing_signal, measure, &MW::measure_setspacing_slot);
    WIRE(this, &M::measure_setoriginalfn_signal, measure, &MW::measure_setoriginalfn_slot);
    WIRE(this, &M::tfunc_16bit_histogram_signal, tf16, &T16::tfunc_16bit_histogram_slot);

    // Six receivers share this signal. Qt calls directly connected slots in the order of
    // connection, so the measuring page learns the directory first and the 16-bit page last.
    WIRE(this, &M::currentworkingdir_signal, measure, &MW::measure_setcurrentworkingdir_slot);
    WIRE(this, &M::currentworkingdir_signal, iso, &QtIsoSurfaceWidget::isosurface_setcurrentworkingdir_slot);
    WIRE(this, &M::currentworkingdir_signal, hist, &QtHistogram::hist_setcurrentworkingdir_slot);
    WIRE(this, &M::currentworkingdir_signal, clip, &QtCLippingWidget::cutplane_setcurrentworkingdir_slot);
    WIRE(this, &M::currentworkingdir_signal, v, &V::setcurrentworkingdir_slot);
    WIRE(this, &M::currentworkingdir_signal, tf16, &T16::tfunc16_setcurrentworkingdir_slot);

    using C = QtCLippingWidget;
    WIRE(clip, &C::cutplane_redclip_signal, v, &V::cutplane_redclip_slot);
    WIRE(clip, &C::cutplane_blueclip_signal, v, &V::cutplane_blueclip_slot);
    WIRE(clip, &C::cutplane_greenclip_signal, v, &V::cutplane_greenclip_slot);
    WIRE(clip, &C::cutplane_isoclip_signal, v, &V::cutplane_isoclip_slot);
    WIRE(clip, &C::cutplane_resetall_signal, v, &V::cutplane_resetall_slot);
    WIRE(clip, &C::cutplane_resetcurrent_signal, v, &V::cutplane_resetcurrent_slot);
    WIRE(clip, &C::cutplane_invert_signal, v, &V::cutplane_invert_slot);
    WIRE(clip, &C::cutplane_showall_signal, v, &V::cutplane_showall_slot);
    WIRE(clip, &C::cutplane_load_signal, v, &V::cutplane_load_slot);
    WIRE(clip, &C::cutplane_save_signal, v, &V::cutplane_save_slot);
    WIRE(clip, &C::cutplane_realign_signal, v, &V::cutplane_realign_slot);
    WIRE(clip, &C::cutplane_invcrop_signal, v, &V::cutplane_invcrop_slot);
    WIRE(clip, &C::cutplane_recentre_signal, v, &V::cutplane_recentre_slot);
    WIRE(clip, &C::cutplane_crop_signal, v, &V::cutplane_crop_slot);
    WIRE(clip, &C::cutplane_interact_clicked_signal, v, &V::cutplane_interact_clicked_slot);
    WIRE(clip, &C::cutplane_unselect_signal, v, &V::cutplane_unselect_slot);
    WIRE(clip, &C::cutplane_rendermode_signal, v, &V::cutplane_rendermode_slot);
    // The selection travels both ways, as the view sends its own cutplane_selected_signal back to
    // this page further down. A slot on either side that emitted again on receipt would send the
    // two round in a circle.
    WIRE(clip, &C::cutplane_selected_signal, v, &V::cutplane_selected_slot);
    WIRE(clip, &C::cutplane_applyall_drawmode_signal, v, &V::cutplane_applyall_drawmode_slot);

    using I = QtIsoSurfaceWidget;
    WIRE(iso, &I::isosurface_new_signal, v, &V::isosurface_new_slot);
    WIRE(iso, &I::isosurface_get_signal, v, &V::isosurface_get_slot);
    WIRE(iso, &I::isosurface_del_signal, v, &V::isosurface_del_slot);
    WIRE(iso, &I::isosurface_update_signal, v, &V::isosurface_update_slot);
    WIRE(iso, &I::isosurface_load_signal, v, &V::isosurface_load_slot);
    WIRE(iso, &I::isosurface_save_signal, v, &V::isosurface_save_slot);
    WIRE(iso, &I::isosurface_crop_signal, v, &V::isosurface_crop_slot);

    using RS = QtRenderSettingsWidget;
    WIRE(rs, &RS::rendersettings_framebuffer_lod_signal, v, &V::rendersettings_framebuffer_lod_slot);
    WIRE(rs, &RS::rendersettings_framebuffer_signal, v, &V::rendersettings_framebuffer_slot);
    WIRE(rs, &RS::rendersettings_postprocess_signal, v, &V::rendersettings_postprocess_slot);
    WIRE(rs, &RS::rendersettings_silhouettes_signal, v, &V::rendersettings_silhouettes_slot);
    // Carries four values, the last of which the view's slot ignores.
    WIRE(rs, &RS::rendersettings_channelmode_signal, v, &V::rendersettings_channelmode_slot);
    WIRE(rs, &RS::rendersettings_numbslices_signal, v, &V::rendersettings_numbslices_slot);
    WIRE(rs, &RS::rendersettings_numbsliceslod_signal, v, &V::rendersettings_numbsliceslod_slot);
    WIRE(rs, &RS::rendersettings_numbsliceslodtoggle_signal, v, &V::rendersettings_numbsliceslodtoggle_slot);
    WIRE(rs, &RS::rendersettings_framebuffertoggle_signal, v, &V::rendersettings_framebuffertoggle_slot);
    WIRE(rs, &RS::rendersettings_postprocesstoggle_signal, v, &V::rendersettings_postprocesstoggle_slot);
    WIRE(rs, &RS::rendersettings_maxtexturesize_signal, v, &V::rendersettings_maxtexturesize_slot);
    WIRE(rs, &RS::rendersettings_renderquality_signal, v, &V::rendersettings_renderquality_slot);
    WIRE(rs, &RS::rendersettings_renderqualitylod_signal, v, &V::rendersettings_renderqualitylod_slot);

    using L = QtLightSettingsWidget;
    WIRE(light, &L::light_azimuth_signal, v, &V::light_azimuth_slot);
    WIRE(light, &L::light_altitude_signal, v, &V::light_altitude_slot);
    WIRE(light, &L::light_colour_signal, v, &V::light_colour_slot);
    // The shading model and the Gooch values go to separate slots, so changing the colours does
    // not itself choose a model.
    WIRE(light, &L::light_volshader_signal, v, &V::light_volshader_slot);
    WIRE(light, &L::light_gooch_lighting_signal, v, &V::light_gooch_lighting_slot);

    using ST = QtStereoSettingsWidget;
    WIRE(stereo, &ST::stereo_onoff_signal, v, &V::stereo_onoff_slot);
    WIRE(stereo, &ST::stereo_rendermode_signal, v, &V::stereo_rendermode_slot);
    WIRE(stereo, &ST::stereo_seperation_signal, v, &V::stereo_seperation_slot);

    WIRE(measure, &MW::measure_start_signal, v, &V::measure_start_slot);
    WIRE(measure, &MW::measure_stop_signal, v, &V::measure_stop_slot);
    WIRE(measure, &MW::measure_edit_signal, v, &V::measure_edit_slot);
    WIRE(measure, &MW::measure_add_item_signal, v, &V::measure_add_item_slot);
    WIRE(measure, &MW::measure_update_item_signal, v, &V::measure_update_item_slot);
    WIRE(measure, &MW::measure_delete_item_signal, v, &V::measure_delete_item_slot);
    WIRE(measure, &MW::measure_update_current_signal, v, &V::measure_update_current_slot);
    WIRE(measure, &MW::measure_update_current_drawmode_signal, v, &V::measure_update_current_drawmode_slot);
    WIRE(measure, &MW::measure_pause_signal, v, &V::measure_pause_slot);
    WIRE(measure, &MW::measure_selected_vertindex_signal, v, &V::measure_selected_vertindex_slot);
    WIRE(measure, &MW::measure_update_current_verts_signal, v, &V::measure_update_current_verts_slot);
    // The scale goes to the window, unlike the neighbouring signals. The window has signals of its
    // own, connected at the top, for passing scale and spacing to the measuring page.
    WIRE(measure, &MW::measure_setscale_signal, this, &M::measure_setscale_slot);
    // Two receivers, the view first: when the clipping page's slot runs, the view's slot has
    // already been through.
    WIRE(measure, &MW::measure_setcutplane_signal, v, &V::measure_setcutplane_slot);
    WIRE(measure, &MW::measure_setcutplane_signal, clip, &QtCLippingWidget::measure_setcutplane_slot);
    WIRE(measure, &MW::measure_clearall_signal, v, &V::measure_clearall_slot);

    using MO = QtMovieSettingsWidget;
    // A movie runs inside the slot, so the page's emit returns only after the movie has finished
    // or been cancelled.
    WIRE(movie, &MO::movie_orthosectmovie_signal, v, &V::movie_orthosectmovie_slot);
    WIRE(movie, &MO::movie_rotmovie_signal, v, &V::movie_rotmovie_slot);
    WIRE(movie, &MO::movie_fademovie_signal, v, &V::movie_fademovie_slot);
    WIRE(movie, &MO::movie_clipmovie_signal, v, &V::movie_clipmovie_slot);
    WIRE(movie, &MO::movie_crossfademovie_signal, v, &V::movie_crossfademovie_slot);
    WIRE(filterEditor->page, &QtFilterWidget::filter_signal, v, &V::filter_slot);

    using F = QtSliceFrame;
    // For one click the view's slots run before the window's. With a volume loaded, placeCursor
    // has then already stored the new cursor when the window's slot is called.
    WIRE(ow->xyFrame, &F::sliceframe_pixel_signal, v, &V::sliceframe_pixelXY_slot);
    WIRE(ow->xzFrame, &F::sliceframe_pixel_signal, v, &V::sliceframe_pixelXZ_slot);
    WIRE(ow->yzFrame, &F::sliceframe_pixel_signal, v, &V::sliceframe_pixelYZ_slot);
    WIRE(ow->xyFrame, &F::sliceframe_pixel_signal, this, &M::sliceframe_pixelXY_slot);
    WIRE(ow->xzFrame, &F::sliceframe_pixel_signal, this, &M::sliceframe_pixelXZ_slot);
    WIRE(ow->yzFrame, &F::sliceframe_pixel_signal, this, &M::sliceframe_pixelYZ_slot);

    // Each slice view tells the other two and never itself, which makes six connections for three
    // views.
    WIRE(ow->xyFrame, &F::sliceframe_selected_signal, ow->xzFrame, &F::sliceframe_selected_slot);
    WIRE(ow->xyFrame, &F::sliceframe_selected_signal, ow->yzFrame, &F::sliceframe_selected_slot);
    WIRE(ow->xzFrame, &F::sliceframe_selected_signal, ow->xyFrame, &F::sliceframe_selected_slot);
    WIRE(ow->xzFrame, &F::sliceframe_selected_signal, ow->yzFrame, &F::sliceframe_selected_slot);
    WIRE(ow->yzFrame, &F::sliceframe_selected_signal, ow->xzFrame, &F::sliceframe_selected_slot);
    WIRE(ow->yzFrame, &F::sliceframe_selected_signal, ow->xyFrame, &F::sliceframe_selected_slot);

    using T = QtTransferFunctionWidget;
    WIRE(tf, &T::tfunc_rebuild_histogram_signal, v, &V::tfunc_rebuild_histogram_slot);
    WIRE(tf, &T::tfunc_brightcontrast_signal, v, &V::tfunc_brightcontrast_shader_slot);
    WIRE(tf, &T::tfunc_threshold_signal, v, &V::tfunc_threshold_shader_slot);
    WIRE(tf, &T::tfunc_invert_signal, v, &V::tfunc_invert_slot);
    WIRE(tf, &T::tfunc_slider_released_signal, v, &V::tfunc_slider_released_slot);
    WIRE(tf, &T::tfunc_histoupdate_signal, v, &V::tfunc_histoupdate_slot);
    WIRE(tf, &T::tfunc_collapse_signal, v, &V::tfunc_collapse_slot);
    // The 16-bit page drives the same brightness and invert slots as the 8-bit page, so a change
    // to those slots affects both editors. Its remapping has a slot of its own.
    WIRE(tf16, &T16::tfunc_brightcontrast_signal, v, &V::tfunc_brightcontrast_shader_slot);
    WIRE(tf16, &T16::tfunc_remap16bit_signal, v, &V::tfunc_remap16bit_slot);
    WIRE(tf16, &T16::tfunc_invert_signal, v, &V::tfunc_invert_slot);

    using H = QtHistogram;
    WIRE(hist, &H::hist_tfunc_signal, v, &V::hist_tfunc_slot);
    WIRE(hist, &H::hist_transfer_function_all_signal, v, &V::hist_transfer_function_all_slot);
    WIRE(hist, &H::hist_reset_transfer_function_parameters_signal, v, &V::hist_reset_transfer_function_parameters_slot);
    // Goes straight to the redraw, with no settings slot in between, for changes in the histogram
    // that need only a new frame.
    WIRE(hist, &H::hist_redraw_signal, v, &V::redraw_event);

    using N = QtNetworkClient;
    WIRE(networkClient, &N::ome_allocate_memory_signal, this, &M::ome_allocate_memory_slot);
    WIRE(networkClient, &N::ome_finished_signal, this, &M::ome_finished_slot);
    WIRE(networkClient, &N::ome_load_signal, this, &M::ome_loadPixmap_slot);

    WIRE(v, &V::frames_redraw_signal, ow, &QtGLObjectWindow::frames_redraw_slot);
    WIRE(v, &V::dragndrop_signal, this, &M::dragndrop_slot);
    WIRE(v, &V::isosurface_addnew_signal, iso, &I::addnew_event);
    WIRE(v, &V::single_channel_signal, this, &M::single_channel_slot);
    WIRE(v, &V::cutplane_unselect_signal, clip, &C::cutplane_unselect_slot);
    WIRE(v, &V::cutplane_selectedupdate_signal, clip, &C::cutplane_selectedupdate_slot);
    WIRE(v, &V::cutplane_selected_signal, clip, &C::cutplane_selected_slot);
    WIRE(v, &V::cutplane_enableplanepanel_signal, clip, &C::cutplane_enableplanepanel_slot);
    // Must stay a direct connection. The movie host reads sectionImageSaved immediately after its
    // emit, and with a queued one it would find the reset value -1 and report a failure.
    WIRE(v, &V::save_sectionimage_signal, ow, &QtGLObjectWindow::save_sectionimage_slot);
    // This and the next four carry what pick_measure_point and the measuring slots report, so the
    // page can keep its list in step with the renderer's copy.
    WIRE(v, &V::measure_point_signal, measure, &MW::measure_point_slot);
    WIRE(v, &V::measure_editpoint_signal, measure, &MW::measure_editpoint_slot);
    WIRE(v, &V::measure_editpoint_select_signal, measure, &MW::measure_editpoint_select_slot);
    WIRE(v, &V::measure_savecutplane_signal, measure, &MW::measure_savecutplane_slot);
    WIRE(v, &V::measure_close_signal, measure, &MW::measure_close_slot);
    WIRE(v, &V::tfunc_16bit_histogram_signal, tf16, &T16::tfunc_16bit_histogram_slot);
    WIRE(v, &V::tfunc_histogram_signal, tf, &T::tfunc_histogram_slot);

    // The watcher is a child of the window, so this connection lasts as long as the window does.
    WIRE(settingsWatcher, &QFileSystemWatcher::fileChanged, this, &M::fileChanged);
}

#undef WIRE

// --- settings ---

SettingsTargets bindSettingsTargets(QtMainWindow& w)
{
    // Collects addresses, not values: whatever is written through the result changes the window,
    // the view and the editor pages directly. The pointers are good only while those objects live,
    // so loadSettings asks for a new set each time and keeps none.
    QtGLWidget* v = w.view();
    SettingsTargets t;
    t.windowWidth = &w.windowWidth;
    t.windowHeight = &w.windowHeight;
    t.windowMaximised = &w.windowMaximised;
    t.mainScreen = &w.mainScreen;
    t.viewPreset = &w.viewPreset;
    t.defaultFileName = &w.defaultFileName;
    t.currentWorkingDir = &w.currentWorkingDir;
    t.mouseWheelSensitivity = &v->mouseWheelSensitivity;
    t.renderer = &v->renderer;
    t.volume = &v->volumeData;
    // Here the targets are whole editor pages, so the editors must have been built before the
    // settings are loaded.
    t.renderSettings = w.viewEditor->page;
    t.stereo = w.stereoEditor->page;
    return t;
}

// True while some operation is in progress below the caller on the stack. The main event loop
// counts as level 1, so a dialogue's exec() makes it 2; before the main loop starts the level is 0
// and does not count. A progress dialogue that only calls processEvents() does not raise the
// level, which is why it is asked about separately.
bool QtMainWindow::busy()
{
    // A progress dialogue or a modal dialogue runs a nested event loop, in
    // which the watcher's signal can arrive.
    return Progress::running() > 0 || QThread::currentThread()->loopLevel() > 1 ||
           QApplication::activeModalWidget() != nullptr;
}

// Reads and applies the whole file, then sizes, places and shows the window. It serves both the
// first load and every re-read, so saving the file also sets the window's size, position and state
// again.
void QtMainWindow::loadSettings()
{
    std::printf("Loading INI FILE\n");
    QByteArray bytes;
    QString cause;
    // Reads the file whole, up to a size limit. On failure cause holds the reason, and nothing has
    // been applied yet.
    if (!InputFile::readText(QString::fromLatin1(kSettingsFile), InputFile::kTextLimit, bytes, &cause)) {
        std::printf("Error loading INI file!\n");
        std::printf("%s: %s\n", kSettingsFile, cause.toLocal8Bit().constData());
        // On the first load there are no earlier settings to fall back on, so the program ends
        // with exit code 1.
        if (!settingsLoadedOnce) {
            // Standard output may be buffered. Without the flush the reason might not be visible
            // while the program waits for a key.
            std::fflush(stdout);
            GL_Console::waitForKeyPress();
            std::exit(1);
        }
        // A re-read must not end the session: keep what was applied.
        std::printf("settings.ini is missing: the current settings stay in use.\n");
        return;
    }
    std::istringstream in(bytes.toStdString());

    QtGLWidget* v = view();
    // The file is parsed completely before anything is applied. The targets let the values be
    // written straight into the members, and the window itself is passed along as well.
    applySettings(SettingsReader::read(in), bindSettingsTargets(*this), *this);
    // Set only after the settings have been applied. From here on a failed read returns early and
    // no longer ends the program.
    settingsLoadedOnce = true;
    ++settingsLoads;

    // Must follow applySettings, which writes windowWidth and windowHeight through the targets.
    resize(windowWidth, windowHeight);
    // The requested size is passed on and not read back from the window, which may not have taken
    // it yet. The result holds the position and a text for the console.
    const Placement p = placeWindow(currentScreenLayout(), mainScreen, QSize(windowWidth, windowHeight));
    std::printf("%s", p.console.c_str());
    // Moved before it is shown, because a window is maximised on the screen where it stands.
    move(p.position);
    // Only the value 1 maximises. Any other shows the window at its normal size, so a re-read can
    // also undo a maximising done by hand.
    if (windowMaximised == 1) {
        std::printf("showMaximized\n");
        activateWindow();
        raise();
        showMaximized();
    } else {
        std::printf("showNormal\n");
        activateWindow();
        raise();
        showNormal();
    }
    v->redraw_event();
}

// Ends in one of two ways: the settings are loaded now, or a look a quarter of a second later is
// arranged. If an editor moves the file away, the first call finds it missing and starts the
// timer; the next finds it again, renews the watch and loads it. The argument is ignored, so the
// timer can pass an empty string.
void QtMainWindow::fileChanged(QString)
{
    const QString name = QString::fromLatin1(kSettingsFile);
    // Editors save by writing a new file and renaming it over the old one,
    // which ends the watch: watch the file again after every change.
    const bool exists = QFile::exists(name);
    // The path is added only if the watch was lost, as QFileSystemWatcher does not take a path
    // twice.
    if (exists && !settingsWatcher->files().contains(name))
        settingsWatcher->addPath(name);
    // Inside a running operation (or while the file is being replaced) look
    // again shortly instead of replacing the volume under that operation.
    if (busy() || !exists) {
        // Printed once for each absence, although the check repeats every 250 milliseconds while
        // the file is gone.
        if (!exists && !missingReported)
            std::printf("settings.ini is missing: the current settings stay in use.\n");
        // Also resets the flag when the file is back but the program is busy, so a later absence
        // is reported again.
        missingReported = !exists;
        // One save can raise several change signals. The flag lets them share one timer, so they
        // do not each start a chain of repeated checks.
        if (!rereadPending) {
            rereadPending = true;
            // Naming the window as context cancels the call if the window is destroyed before the
            // time is up.
            QTimer::singleShot(250, this, [this] {
                // Cleared before the new check, which may find the program still busy and need to
                // start the timer again.
                rereadPending = false;
                fileChanged(QString());
            });
        }
        return;
    }
    missingReported = false;
    loadSettings();
}

void QtMainWindow::setDrawBuffer()
{
    QtGLWidget* v = view();
    // Copies the view's pointer into the lambda, so the work does not depend on this function's
    // locals if runGL puts it off.
    v->runGL([v] { v->renderer.setDrawBuffer(); });
}

void QtMainWindow::resetViewAll()
{
    resetviewall_event();
}

// The numbers are 0 box, 1 cursor, 2 frames per second, 3 axis, 4 light and 5 scale bar, which is
// not the order of the toggle menu. Other numbers are ignored. setChecked() does not emit
// triggered, so only the tick changes: the toggle's event does not run, and the caller has to see
// to the renderer's flag itself.
void QtMainWindow::setToggleChecked(int toggle, bool on)
{
    QAction* actions[] = {boxAction, cursorAction, fpsAction, axisAction, lightAction, scaleBarAction};
    if (toggle >= 0 && toggle < 6)
        actions[toggle]->setChecked(on);
}

void QtMainWindow::setMovieDirectory(const QString& dir)
{
    // Stored first, because showOutputDir() takes no argument and has to find the directory in the
    // page.
    movieEditor->page->outputDir = dir;
    movieEditor->page->showOutputDir();
}

void QtMainWindow::openFile(const QString& name)
{
    // Takes the same path as a file dropped on the 3D view, whose dragndrop_signal is connected to
    // this slot, so both ways of opening behave alike.
    dragndrop_slot(name);
}
