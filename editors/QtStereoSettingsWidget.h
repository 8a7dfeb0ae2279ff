#pragma once
// The stereo page: stereo on or off, the output (quad buffer or one of three
// anaglyphs) and the eye separation. It keeps no values besides its
// controls; the main window pushes the renderer's values in with setValues.
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QtButtonGroupBox;

class QtStereoSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    QtStereoSettingsWidget(QWidget* parent, const char* name);
    void create();
    // Shows the three values and sends them: the switch, then (without a
    // signal) the mode button, then the separation x 100 truncated.
    void setValues(int onOff, int mode, float separation);

    QPushButton* stereoOnOffButton = nullptr;
    QtButtonGroupBox* renderModeGroup = nullptr;
    QtButtonGroupBox* separationGroup = nullptr;
    QLabel* separationLabel = nullptr;
    QSlider* separationSlider = nullptr;

signals:
    void stereo_onoff_signal(int);
    void stereo_rendermode_signal(int);
    void stereo_seperation_signal(float);

private slots:
    void stereo_onoff_event();
    void stereo_rendermode_event(int id);
    void stereo_seperation_event(int v);
};
