#pragma once
// The program's one top-level window. Its constructor builds the central
// widget (the 3D view and the three slice views), the pop-up menus with their
// actions, the tool buttons on five tool bars (no menu bar, no status bar),
// the editor dialogues (hidden until a control shows them), a watcher on
// "settings.ini" and the Info dialogue, then makes every signal/slot
// connection in one place (createConnections) and draws the first frame.
// loadSettings() applies "settings.ini" and sizes, places and shows the
// window; it runs again whenever the file changes on disk.
//
// Editors of features not built yet are null members; their issues add
// their construction and connections in the order the wiring gives.
#include "HistogramSink.h"
#include "SettingsLoader.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QDialog;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QtGLObjectWindow;
class QtGLWidget;
class QtTransferFunctionEditorDialogue;
class QtVolumeEditorDialogue;
class QtClippingEditorDialogue;
class QtTransferFuncDialogue;
class QtViewEditorDialogue;
class QtLightEditorDialogue;
class QtStereoEditorDialogue;
class QtMovieEditorDialogue;
class QtChannelEditorDialogue;
class QtMeasuringEditorDialogue;
class QtFilterEditorDialogue;
class QtNetworkClient;

// Default orientation (member viewPreset, settings key "view_default_orientation").
enum ViewPreset { VIEW_NONE = -1, VIEW_FRONT = 1, VIEW_BACK, VIEW_LEFT, VIEW_RIGHT, VIEW_TOP, VIEW_BOTTOM };

class QtMainWindow;

// What "settings.ini" writes in a main window: its members, its view's and
// the render-settings and stereo editors. loadSettings uses it; tests too.
SettingsTargets bindSettingsTargets(QtMainWindow& w);

class QtMainWindow : public QMainWindow, private SettingsActions
{
    Q_OBJECT

public:
    QtMainWindow();
    ~QtMainWindow() override;

    // Applies "settings.ini"; at start-up a missing file ends the program
    // (code 1). On a re-read a missing file keeps the current settings.
    void loadSettings();
    // The 3D view inside the central widget.
    QtGLWidget* view() const;

    int windowWidth = 988;
    int windowHeight = 766;
    int windowMaximised = 0;
    int sliceSaveMode = 0;
    int channelMode = 0;
    int viewPreset = VIEW_NONE;
    int mainScreen = 0;
    QToolButton* intensityButton = nullptr;
    QToolButton* redButton = nullptr;
    QToolButton* greenButton = nullptr;
    QToolButton* blueButton = nullptr;
    QString defaultFileName;
    QString currentWorkingDir;
    QtGLObjectWindow* objectWindow = nullptr;
    QtTransferFunctionEditorDialogue* transferEditor = nullptr;
    QtVolumeEditorDialogue* volumeEditor = nullptr;
    QtClippingEditorDialogue* clippingEditor = nullptr;
    QtViewEditorDialogue* viewEditor = nullptr;
    QtLightEditorDialogue* lightEditor = nullptr;
    QtStereoEditorDialogue* stereoEditor = nullptr;
    QtMovieEditorDialogue* movieEditor = nullptr;
    QtMeasuringEditorDialogue* measuringEditor = nullptr;
    QtTransferFuncDialogue* transferEditor16 = nullptr;
    QtFilterEditorDialogue* filterEditor = nullptr;
    QtChannelEditorDialogue* channelEditor = nullptr;
    QtNetworkClient* networkClient = nullptr; // no parent; deleted with the window
    QFileSystemWatcher* settingsWatcher = nullptr;
    QDialog* channelModeDialog = nullptr;
    QDialog* sliceChoiceDialog = nullptr;
    QDialog* infoDialog = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QLabel* resolutionLabel = nullptr;
    QLabel* dataTypeLabel = nullptr;
    QToolButton* backgroundButton = nullptr;
    QAction* scaleBarAction = nullptr;
    QAction* boxAction = nullptr;
    QAction* lightAction = nullptr;
    QAction* axisAction = nullptr;
    QAction* cursorAction = nullptr;
    QAction* fpsAction = nullptr;
    QMenu* openMenu = nullptr;
    QMenu* saveMenu = nullptr;

    // On the "Buttons Menu" bar beside the display toggles.
    QToolButton* infoButton = nullptr;
    // The "Analysis" bar: the three analysis buttons, then the "Windows"
    // menu with the channel editor and the image-server client.
    QToolBar* analysisBar = nullptr;
    QToolButton* filterButton = nullptr;
    QToolButton* labelButton = nullptr;
    QToolButton* vertFinderButton = nullptr;
    QToolButton* windowsButton = nullptr;
    QAction* channelEditorAction = nullptr;
    QAction* imageServerAction = nullptr;
    // Last on the tools bar: the only way to the filter editor.
    QToolButton* filterEditorButton = nullptr;

    // True while a long operation (a progress dialogue or a modal dialogue)
    // runs; a settings change then waits until it is over.
    static bool busy();

    // Every connection createConnections made, in order, as
    // "Class(objectName).signal -> Class(objectName).slot".
    QStringList connectionLog;
    // Completed settings loads (start-up and re-reads).
    int settingsLoads = 0;
    int invalidConnections = 0;

    // When set, the file roads append the road taken and each post-load
    // step, in order, for tests (not owned).
    QStringList* loadTrace = nullptr;

signals:
    void measure_setscale2_signal(float x, float y, float z);
    void measure_setspacing_signal(float x, float y, float z);
    void measure_setrescale_signal(float x, float y, float z);
    void measure_setoriginalfn_signal(QString fn);
    void tfunc_16bit_histogram_signal(double* histo16, double* histo8);
    void currentworkingdir_signal(QString dn);

public slots:
    void fileChanged(QString);

    // Commands of the tool buttons and actions.
    void openraw_event();
    void openImage_event();
    void saveraw_event();
    void savepng_event();
    void saveImage_event();
    void minibutton_fullscreen_event();
    void resetviewall_event();
    void resetviewzoom_event();
    void resetviewtrans_event();
    void front_event();
    void back_event();
    void left_event();
    void right_event();
    void top_event();
    void bottom_event();
    void minibutton_hq_event();
    void minibutton_mq_event();
    void minibutton_lq_event();
    void minibutton_bb_event();
    void minibutton_lights_event();
    void minibutton_axis_event();
    void minibutton_cursor_event();
    void toggle_scalebar_event();
    void minibutton_fps_event();
    void minibutton_I_event();
    void minibutton_red_event();
    void minibutton_green_event();
    void minibutton_blue_event();
    void minibutton_surfaces_event();
    void minibutton_mip_event();
    void minibutton_bg_event();
    void minibutton_info_event();
    void minibutton_stereo_event();
    void viewpref_event();
    void volume_editor_event();
    void transform_editor_event();
    void transfer_editor_event();
    void lightpref_event();
    void moviepref_event();
    void measurepref_event();
    void filterpref_event();
    void openChannelEditor_event();
    void openOME_event();
    void info_event();
    // The analysis buttons (QtMainWindow_analysis.cpp).
    void minibutton_filter_event();
    void minibutton_vertfinder_event();
    void minibutton_label_event();

    // Reached through the connections.
    void sliceframe_pixelXY_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);
    void sliceframe_pixelXZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);
    void sliceframe_pixelYZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);
    void single_channel_slot();
    void measure_setscale_slot(float x, float y, float z);
    void dragndrop_slot(QString filename);

    // File roads.
    void openImageDir(QString dn);
    void openRawFile(QString fn);
    void openImagechannelmsgbox_event();
    void openImageRGBA_event();
    void openImageR_event();
    void openImageG_event();
    void openImageB_event();
    void saveImagemsgbox_event();
    void saveImageREN_event();
    void saveImageXY_event();
    void saveImageXZ_event();
    void saveImageYZ_event();

    void update_info_labels();
    void updateVolumeLabel();

    // The image server's volume: allocate, fill slice by slice, finish.
    void ome_allocate_memory_slot(int x, int y, int z, int c, int t);
    void ome_loadPixmap_slot(int index, QPixmap pix);
    void ome_finished_slot();

private:
    void createConnections();
    // Channel flags, buttons and views back to a colour volume after an analysis button.
    void showAllChannels();
    void showEditor(QWidget* editor);
    void toggleFlag(int& flag, bool repaintFirst);
    void toggleBB_event();
    void custom_layout_event();
    void applyPreset(float ax, float ay, float az);
    QString cursorText() const;
    void channelControls();
    void postLoad(bool raw);
    void applyViewPreset();
    void trace(const QString& step);

    // SettingsActions
    void setDrawBuffer() override;
    void resetViewAll() override;
    void setToggleChecked(int toggle, bool on) override;
    void setMovieDirectory(const QString& dir) override;
    void openFile(const QString& name) override;

    template <class S, class Sig, class R, class Slot>
    void wire(S* sender, Sig signal, R* receiver, Slot slot, const char* slotText);

    std::unique_ptr<HistogramSink> histogramSink;
    // The voxel buffer the image server's slices go to; any other load
    // replaces it, and slices still arriving are then dropped.
    const unsigned char* receivedVoxels = nullptr;
    bool settingsLoadedOnce = false;
    bool rereadPending = false;
    bool missingReported = false;
};
