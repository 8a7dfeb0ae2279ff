#pragma once
// The filter page: a button per filter ("Mean Filter", "Median Filter",
// "Gaussian Smooth", "Unsharp Mask"), each opening a small parameter
// dialogue (2D or 3D, kernel width, and for Gaussian and unsharp mask the
// kernel strength), and the channel toggles the request names. OK sends one
// filter_signal, which the main window connects to the view's filter_slot;
// the volume is filtered and the view redrawn before the emission returns.
// The page keeps no history and shows no result.
//
// One parameter dialogue at a time: a filter button closes the open one
// first, and a dialogue closed in any way (OK, Cancel, Escape, the window
// frame) is destroyed, so hidden dialogues never pile up on the page. The
// fields read numbers in the "C" notation under every locale.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QLineEdit;
class QPushButton;
class QtButtonGroupBox;

class QtFilterWidget : public QWidget
{
    Q_OBJECT

public:
    QtFilterWidget(QWidget* parent, const char* name);
    void create();

    // FilterType of the dialogue opened last; 0 until a filter button is clicked.
    int filterType = 0;
    // Red, green, blue: empty until create(), then all true.
    std::vector<bool> channels;
    QPushButton* redButton = nullptr;
    QPushButton* greenButton = nullptr;
    QPushButton* blueButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* resetButton = nullptr;
    QtButtonGroupBox* filtersGroup = nullptr;
    // The open parameter dialogue and its controls; null once it is gone.
    QPointer<QDialog> filterDialogue;
    QPointer<QPushButton> dim2DButton;
    QPointer<QPushButton> dim3DButton;
    QPointer<QLineEdit> widthField;
    QPointer<QLineEdit> strengthField; // Gaussian and unsharp mask only

signals:
    // sigma is 0 for median and mean (the receiver ignores it); dim 0 = 2D, 1 = 3D.
    void filter_signal(int filter_type, int size, double sigma, int dim, std::vector<bool> channels);

public slots:
    // Dropped files: nothing to load on this page.
    void dragndrop_slot(QString sFileName);

private slots:
    void reset_button_event();
    void channel_button_event(int selected);
    void load_event();
    void save_event();
    void filterok_event();
    void filtercancel_event();
    void gaussian_event();
    void median_event();
    void unsharp_event();
    void mean_event();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void openFilterDialogue(int type, const QString& width);
    // Forgets the open dialogue and returns it (null when none is open).
    QDialog* takeFilterDialogue();
};
