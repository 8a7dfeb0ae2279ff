#pragma once
// The measuring editor's page: the list of named measurements made on the
// clipping planes of the 3D view, their ".msr" files, the Scale Editor and
// the Measurement Editor pop-up in which one measurement is picked. The
// widget owns the list (names, vertices, kinds, planes) and keeps the
// view's copy in step by signals; the view reports picks back by slots.
#include "MeasurementCalc.h"
#include "Vector.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct MeasurementList;

class QtMeasuringWidget : public QWidget
{
    Q_OBJECT

public:
    QtMeasuringWidget(QWidget* parent, const char* name);
    void create();

    float calc_length();
    float calc_item_length(int i);
    float calc_area();
    float calc_volume();

    // The per-axis scale of every length, area and volume.
    MeasureScale scaleFields() const;

    QListWidget* measureList = nullptr;
    QPointer<QDialog> popupDialog;
    QString originalFileName;
    QString workingDir;
    QLineEdit* nameEdit = nullptr;
    QPushButton* addPointButton = nullptr;
    QPushButton* removePointButton = nullptr;
    QPushButton* editPointButton = nullptr;
    QPushButton* modeButtons[6] = {};
    QListWidget* vertexList = nullptr;
    QLineEdit* countEdit = nullptr;
    QLineEdit* lengthEdit = nullptr;
    QLineEdit* areaEdit = nullptr;
    QLineEdit* volumeEdit = nullptr;
    QLineEdit* voxelEdits[3] = {};
    QLineEdit* unitEdits[3] = {};
    float voxelSize[3] = {1.0f, 1.0f, 1.0f};
    float unitSize[3] = {1.0f, 1.0f, 1.0f};
    float rescale[3] = {1.0f, 1.0f, 1.0f};
    float spacing[3] = {1.0f, 1.0f, 1.0f};
    std::vector<std::vector<Vector>> itemVertices;
    std::vector<int> itemKinds;
    std::vector<Vector> currentVertices;
    std::vector<Vector> itemPlanes;
    int currentItem = -1;
    int currentVertex = -1;

signals:
    void measure_start_signal();
    void measure_stop_signal();
    void measure_pause_signal();
    void measure_edit_signal();
    void measure_add_item_signal(std::vector<Vector> pnts, int draw_mode);
    void measure_update_item_signal(int index, std::vector<Vector> pnts, int draw_mode);
    void measure_delete_item_signal(int index);
    void measure_update_current_signal(int index);
    void measure_update_current_drawmode_signal(int drawmode);
    void measure_update_current_verts_signal(std::vector<Vector> pnts);
    void measure_selected_vertindex_signal(int index);
    void measure_setscale_signal(float x, float y, float z);
    void measure_setcutplane_signal(int, float, float, float);
    void measure_clearall_signal();

private slots:
    void open_file(QString fn);
    void open_event();
    void save_event();
    void drawmode_event();
    void setscale_event();
    void okscalebutton_event();
    void add_event();
    void del_event();
    void cancbutton_event();
    void okaddmeasurebutton_event();
    void okeditmeasurebutton_event();
    void addpntbutton_event();
    void rmvpntbutton_event();
    void editpntbutton_event();
    void listboxdoubleclick_event(QListWidgetItem* item);
    void vertices_clicked_slot(QListWidgetItem* item);
    void vertices_currentItemChanged_slot(QListWidgetItem* curr, QListWidgetItem* prev);

public slots:
    void measure_point_slot(Vector v);
    void measure_editpoint_slot(Vector v);
    void measure_editpoint_select_slot(int index);
    void measure_setscale2_slot(float x, float y, float z);
    void measure_setspacing_slot(float x, float y, float z);
    void measure_setoriginalfn_slot(QString fn);
    void measure_savecutplane_slot(int plane, float translate, float rot1, float rot2);
    void measure_close_slot();
    void measure_setrescale_slot(float x, float y, float z);
    void measure_setcurrentworkingdir_slot(QString dn);
    void dragndrop_slot(QString sFileName);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The checked kind button's MeasureDrawMode, -1 when none is checked
    // or no Measurement Editor is open.
    int checkedKind() const;
    // A pop-up is open: the new one is refused and the open one raised.
    bool popupOpen();
    QDialog* createPopup(const char* objectName);
    void buildMeasurementEditor(bool addMode);
    void refreshReadouts();
    // Closes and deletes the open pop-up and forgets its controls.
    void closePopup();

    // Whether the open Measurement Editor edits an existing measurement.
    bool editing = false;
    // While a read file's measurements go to the view, its plane answers are
    // not plane entries of this list: the file brought its own.
    bool sendingReadList = false;
};
