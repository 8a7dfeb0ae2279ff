#pragma once
// The clipping page: which of the view's six clipping planes the panel
// edits (by name in the plane box, or picked in the 3D view after "Select a
// Plane"), how the selected plane is drawn and how a drag moves it, resets,
// the channels the planes clip, crop / inverse crop / recentre of the
// volume, and ".slc" plane files. It keeps only the panel's state and each
// plane's last drag mode; the planes live in the view, reached by signals
// the main window connects to the view's slots of the same stem.
//
// Exchanges run both ways inside one emission: cutplane_selected_signal
// makes the view select the plane and answer at once through
// cutplane_selectedupdate_slot, so every step stores the selected plane
// before it emits.
#include <QString>
#include <QWidget>

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QPushButton;
class QtButtonGroupBox;

class QtCLippingWidget : public QWidget
{
    Q_OBJECT

public:
    // Plane indices 0-5 in the order of the view's plane set; 6 is "None".
    enum { PLANE_NONE = 6 };

    QtCLippingWidget(QWidget* parent, const char* name);
    void create();

    QString currentWorkingDir;
    int selected = -1;                     // plane 0-5 the panel edits, -1 none
    int interactionModes[6] = {0, 0, 0, 0, 0, 0}; // per plane: 0 slide, 1 tilt axis 1, 2 tilt axis 2
    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;
    QtButtonGroupBox* planePanel = nullptr;
    QPushButton* deselectButton = nullptr;
    QPushButton* resetAllButton = nullptr;
    QPushButton* resetCurrentButton = nullptr;
    QPushButton* pickPlaneButton = nullptr;
    QPushButton* recentreButton = nullptr;
    QPushButton* realignButton = nullptr;
    QPushButton* invCropButton = nullptr;
    QPushButton* cropButton = nullptr;
    QtButtonGroupBox* interactionGroup = nullptr;
    QComboBox* planeBox = nullptr;
    QComboBox* drawModeBox = nullptr;

signals:
    void cutplane_load_signal(QString fn);
    void cutplane_save_signal(QString fn);
    void cutplane_showall_signal(int selected);
    void cutplane_resetall_signal();
    void cutplane_resetcurrent_signal();
    void cutplane_redclip_signal();
    void cutplane_greenclip_signal();
    void cutplane_blueclip_signal();
    // Wired to the view like the others; no control of this page sends them.
    void cutplane_isoclip_signal();
    void cutplane_invert_signal(int);
    void cutplane_rendermode_signal(int);
    void cutplane_crop_signal();
    void cutplane_invcrop_signal();
    void cutplane_recentre_signal();
    void cutplane_realign_signal();
    void cutplane_interact_clicked_signal(int);
    void cutplane_unselect_signal();
    void cutplane_selected_signal(int);
    void cutplane_applyall_drawmode_signal();

public slots:
    void cutplane_selectedupdate_slot(int index, int drawmode);
    void cutplane_selected_slot(int index, int drawmode);
    void cutplane_enableplanepanel_slot();
    void cutplane_unselect_slot();
    void cutplane_setcurrentworkingdir_slot(QString dn);
    void measure_setcutplane_slot(int selected, float translate, float rotang1, float rotang2);
    void dragndrop_slot(QString sFileName);
    // Selection through the panel: the plane box's handler and the step
    // every other selection goes through.
    void planespinbox_event(int i);

private slots:
    void pickplane_button_event();
    void resetall_button_event();
    void resetcurr_button_event();
    void recentre_button_event();
    void crop_button_event();
    void invcrop_button_event();
    void realign_button_event();
    void cutplane_load_event();
    void cutplane_save_event();
    void red_button_event();
    void green_button_event();
    void blue_button_event();
    void interact_clicked_event(int id);
    void unpickplane_button_event();
    void planecombo_event(int drawmode);
    void applyall_event();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showDrawMode(int drawmode);
};
