#pragma once
// The iso-surface page: the list of the view's named surfaces (a swatch and
// the name each), New / edit (double-click) / Delete through a modal item
// dialogue, Open and drops of ".obj" files, Save, the colour channels the
// next extraction reads, and the crop against a surface. It holds no
// geometry: every request leaves as a signal the main window connects to the
// view's iso-surface slot of the same stem, and item i of the list is
// surface i of the view's surface list (both append, both drop in place).
#include "Vector.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QtIsoSurfaceItemDialogue;

class QtIsoSurfaceWidget : public QWidget
{
    Q_OBJECT

public:
    QtIsoSurfaceWidget(QWidget* parent, const char* name);
    void create();
    // After a new volume: empties the list, one isosurface_del_signal per item.
    void clear_all();

    QString currentWorkingDir;
    bool channels[3] = {true, true, true}; // red, green, blue; passed as bool*
    int selected = -1;
    QString currentName;
    QColor currentColour;
    int numbVerts = 0;
    int numbFaces = 0;
    QPushButton* redButton = nullptr;
    QPushButton* greenButton = nullptr;
    QPushButton* blueButton = nullptr;
    int result = -1; // of the item dialogue: -1 undecided, 1 OK, 0 CANCEL
    QtIsoSurfaceItemDialogue* itemDialogue = nullptr; // while it is open
    int itemCount = 0;
    QListWidget* listBox = nullptr;
    int quality = 0;
    int isoValue = 0;
    int smoothing = 0;
    int clipState = 1;

signals:
    void isosurface_load_signal(QString fn);
    void isosurface_save_signal();
    void isosurface_new_signal(QString name, int quality, int value, int smooth, Vector col, bool* channels,
                               int clpst);
    void isosurface_get_signal(QString name, int* quality, int* value, int* smooth, Vector* col, int* nv, int* nf,
                               int* clpst);
    void isosurface_del_signal(QString name);
    void isosurface_update_signal(QString oldname, QString name, int quality, int value, int smooth, Vector col,
                                  bool* channels, int clpst);
    void isosurface_crop_signal(int selected);

public slots:
    void isosurface_setcurrentworkingdir_slot(QString dn);
    // A surface the view loaded: listed last and selected, no signal.
    void addnew_event(QString name, Vector col);
    void dragndrop_slot(QString sFileName);

private slots:
    void open_event();
    void save_event();
    void isoqual_event(int j);
    void isosmooth_event(int j);
    void isoval_event(int j);
    void add_event();
    void del_event();
    void msgbox_ok();
    void msgbox_cancel();
    void msgbox_colourdlg_event();
    void listbox_event(QListWidgetItem* item);
    void redchannel_button_event();
    void greenchannel_button_event();
    void bluechannel_button_event();
    void crop_button_event();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Builds the item dialogue on the current values and runs it modally.
    void msg_event();
    void closeItemDialogue();
    // Sets the slider first (when that moves it, its own signal runs the
    // handler once more), then stores the value and writes the label.
    void showSliderValue(QSlider* slider, QLabel* label, int& stored, int v, const QString& text);
    void appendItem(const QString& name, const QColor& colour);
    static QColor fromVector(const Vector& c);
    static Vector toVector(const QColor& c);
};
