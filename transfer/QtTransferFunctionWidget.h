#pragma once
// The page of the 8-bit transfer-function editor: the histogram and curve
// widget surrounded by the controls that pick the curve (channel I, R, G, B
// and the luminance or opacity side), set the current curve's thresholds,
// brightness and contrast, invert it, switch the histogram views, reset
// curves, collapse the volume to one channel and open or save ".tfn" files.
// It edits the per-mode values of its QtHistogram directly and announces each
// change with a signal; the main window connects them to the 3D view.
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QtButtonGroupBox;
class QtHistogram;

class QtTransferFunctionWidget : public QWidget
{
    Q_OBJECT

public:
    QtTransferFunctionWidget(QWidget* parent, const char* name);

    void create();
    // Repaints the histogram widget (after the renderer wrote new counts).
    void redrawHistogram();

    int updatingControls = 0;
    int mode = 1;
    int channel = 0;     // 0 I, 1 R, 2 G, 3 B
    int channelMode = 0; // 0 Luminance, 1 Opacity
    QtHistogram* histogramWidget = nullptr;
    int thresholdMin = 0;
    int thresholdMax = 255;
    int brightness = 100;
    int contrast = 100;

    QtButtonGroupBox* fileGroup = nullptr;
    QtButtonGroupBox* channelGroup = nullptr;
    QtButtonGroupBox* channelModeGroup = nullptr;
    QtButtonGroupBox* resetGroup = nullptr;
    QtButtonGroupBox* actionGroup = nullptr;
    QtButtonGroupBox* viewGroup = nullptr;
    QtButtonGroupBox* histogramGroup = nullptr;
    QtButtonGroupBox* thresholdGroup = nullptr;
    QtButtonGroupBox* brightContrastGroup = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* intensityButton = nullptr;
    QPushButton* redButton = nullptr;
    QPushButton* greenButton = nullptr;
    QPushButton* blueButton = nullptr;
    QPushButton* luminanceButton = nullptr;
    QPushButton* opacityButton = nullptr;
    QPushButton* resetCurrentButton = nullptr;
    QPushButton* resetAllButton = nullptr;
    QPushButton* collapseButton = nullptr;
    QPushButton* invertButton = nullptr;
    QCheckBox* histogramCheck = nullptr;
    QCheckBox* cumulativeCheck = nullptr;
    QCheckBox* curveCheck = nullptr;
    QCheckBox* updateCheck = nullptr;
    QCheckBox* logScaleCheck = nullptr;
    QSlider* thresholdMinSlider = nullptr;
    QSlider* thresholdMaxSlider = nullptr;
    QSlider* brightnessSlider = nullptr;
    QSlider* contrastSlider = nullptr;
    QLabel* thresholdMinLabel = nullptr;
    QLabel* thresholdMaxLabel = nullptr;
    QLabel* brightnessLabel = nullptr;
    QLabel* contrastLabel = nullptr;

public slots:
    void open_event();
    void save_event();
    void channel_button_event(int id);
    void channelmode_button_event(int id);
    void threshmin_action(int v);
    void threshmax_action(int v);
    void brightness_action(int v);
    void contrast_action(int v);
    void invert_button_action();
    void resetcurr_button_action();
    void resetall_button_action();
    void collapse_button_action();
    void histoview_action();
    void cumfreview_action();
    void transferfun_action();
    void updatehisto_action();
    void logscalehistcb_action();
    void released_slider_slot();
    void dragndrop_slot(QString name);
    // Copies 256 counts into the histogram widget's buffer.
    void tfunc_histogram_slot(const double* histo);

signals:
    void tfunc_rebuild_histogram_signal();
    void tfunc_brightcontrast_signal(int mode, int bright, int cont);
    void tfunc_threshold_signal(int mode, int tmin, int tmax);
    void tfunc_invert_signal(int mode, int togglestate);
    void tfunc_slider_released_signal();
    void tfunc_histoupdate_signal(int toggle);
    void tfunc_collapse_signal();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Channel and side to TransferMode; 0 when the pair is outside the table.
    static int modeFor(int channel, int channelMode);
    void selectChannelAndSide();
    void refreshControls(int tmin, int tmax, int b, int c);
    void setThresholdLabels();
    // Writes a value into the histogram widget for every mode the current
    // channel covers (channel I covers its side's curve of all channels).
    void writeToCoveredModes(int* perMode, int value);
    void setViewChecks();
    void announceLoadedFunctions();
};
