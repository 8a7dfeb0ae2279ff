#pragma once
// The page of the 16-bit transfer-function editor: a luminance and an
// opacity curve over the same 65,536-bin histogram (one shown at a time),
// each with its own thresholds, brightness and contrast, and the controls
// that set them, switch the views, reset, invert and open or save ".tf2"
// files. It computes nothing: it sends the remap of the 16-bit volume
// (both curves, both threshold pairs), brightness and contrast, and the
// inversion as signals the main window connects to the 3D view.
//
// remapOnTheFly -1 on a curve widget marks the spans in which the page moves
// several controls itself and wants no remap sent.
#include "Vector.h"

#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QtButtonGroupBox;
class QtHistoTfuncPixmap;

class QtTransferFuncWidget : public QWidget
{
    Q_OBJECT

public:
    QtTransferFuncWidget(QWidget* parent, const char* name);

    void create();
    void resetAll();
    // The ".tf2" writer behind save_event for the name the dialogue
    // returned; false after an "ERROR" box.
    bool saveTransferFunctions(const QString& chosen);
    // The widget shown and edited: luminance (channelMode 0) or opacity.
    QtHistoTfuncPixmap* current() const;
    // TF_L for the luminance curve, TF_LA for the opacity curve.
    int currentMode() const;

    QString currentWorkingDir;
    int channelMode = 1;
    QtHistoTfuncPixmap* luminanceWidget = nullptr;
    QtHistoTfuncPixmap* opacityWidget = nullptr;
    QtButtonGroupBox* viewGroup = nullptr;
    QtButtonGroupBox* thresholdGroup = nullptr;
    QCheckBox* histogramCheck = nullptr;
    QCheckBox* cumulativeCheck = nullptr;
    QCheckBox* curveCheck = nullptr;
    QCheckBox* logScaleCheck = nullptr;
    QCheckBox* onTheFlyCheck = nullptr;
    QtButtonGroupBox* applyGroup = nullptr;
    int thresholdMin = 0;
    QLabel* thresholdMinLabel = nullptr;
    QSlider* thresholdMinSlider = nullptr;
    int thresholdMax = 65535;
    QLabel* thresholdMaxLabel = nullptr;
    QSlider* thresholdMaxSlider = nullptr;
    int brightness = 100;
    QLabel* brightnessLabel = nullptr;
    QSlider* brightnessSlider = nullptr;
    int contrast = 100;
    QLabel* contrastLabel = nullptr;
    QSlider* contrastSlider = nullptr;
    QPushButton* invertButton = nullptr;

    // Controls the tests reach by name as well.
    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* luminanceButton = nullptr;
    QPushButton* opacityButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* resetCurrentButton = nullptr;
    QPushButton* resetAllButton = nullptr;
    QPushButton* collapseButton = nullptr;
    QtButtonGroupBox* channelGroup = nullptr;

public slots:
    void tfunc_loadfile(QString fn);
    void dragndrop_slot(QString sFileName);
    void tfunc_16bit_histogram_slot(double* histo16, double* histo8);
    void tfunc_remapslot();
    void tfunc16_setcurrentworkingdir_slot(QString dn);

signals:
    void tfunc_remap16bit_signal(int minL, int maxL, const std::vector<Vector>& lum, int minO, int maxO,
                                 const std::vector<Vector>& opa);
    void tfunc_brightcontrast_signal(int mode, int bright, int cont);
    void tfunc_invert_signal(int mode, int toggle);

private slots:
    void open_event();
    void save_event();
    void channelmode_button_event(int mode);
    void histoview_action();
    void cumfreview_action();
    void transferfun_action();
    void threshmin_action(int i);
    void threshmax_action(int i);
    void logscalehistcb_action();
    void remaponflycb_action();
    void contrast_action(int i);
    void brightness_action(int i);
    void invert_button_action();
    void resetcurrent_button_action();
    void resetall_button_action();
    void apply_button_action();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void emitRemap();
    // Moves the threshold controls to (min, max) and writes them into the
    // current curve; no remap while they move.
    void showThresholds(int min, int max);
    void repaintCurves();
};
