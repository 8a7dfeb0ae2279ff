#pragma once
// The movie page: the output directory, the frame step, the preview switch
// and five movie presets. A preset other than "Orthogonal Sections" opens a
// small modal parameter dialogue (angle, rotation axes, channels or clipping
// axis); its "OK" sends one movie signal, which the main window connects to
// the 3D view's slot of the same stem, so the movie runs inside the emission.
// The page writes no file; the angles, channel choices, frame step and
// directory live as long as the page and are offered again next time.
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextEdit;
class QtButtonGroupBox;

class QtMovieSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // The text outputDir holds while no directory has been chosen.
    static const QString kNoDirectory;

    QtMovieSettingsWidget(QWidget* parent, const char* name);
    void create();
    // Shows outputDir in the directory text box.
    void showOutputDir();

    QPushButton* chooseDirButton = nullptr;
    QTextEdit* dirText = nullptr;
    QString outputDir;
    QLabel* samplingLabel = nullptr;
    QSlider* samplingSlider = nullptr;
    int sampling = 8;
    QPushButton* previewButton = nullptr;
    // The controls of the open parameter dialogue; null once it is gone.
    QPointer<QPushButton> axisXButton, axisYButton, axisZButton;
    QPointer<QLineEdit> angleEdit;
    QPointer<QDialog> presetDialog;
    float rotationAngle = 360.0f;
    float fadeAngle = 1080.0f;
    QPointer<QComboBox> channelOneCombo;
    int channelOne = 0;
    QPointer<QComboBox> channelTwoCombo;
    int channelTwo = 1;
    QPointer<QComboBox> channelThreeCombo;
    int channelThree = 2;
    float clipAngle = 360.0f;
    QPointer<QPushButton> clipAfterRotationButton;
    QPointer<QPushButton> clipViewAlignedButton, clipXButton, clipYButton, clipZButton;

    // The hidden "Channel Cross-Fade" preset button.
    QPushButton* crossFadeButton = nullptr;

signals:
    void movie_orthosectmovie_signal(QWidget* parent, int sampling, int preview, QString dn);
    void movie_rotmovie_signal(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                               float ang);
    void movie_fademovie_signal(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                float ang, int ch1, int ch2, int ch3);
    void movie_clipmovie_signal(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                float ang, int clipmode, int clipafterrot);
    void movie_crossfademovie_signal(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                     float ang, int ch1, int ch2, int ch3);

public slots:
    void load_event() {}
    void save_event() {}
    void choosedir_event();
    void moviesampling_event(int n);
    void movie_orthosect_event();
    void movie_rotate_event();
    void movie_crosschanfade_event();
    void movie_chanfade_event();
    void movie_clip_event();
    void okbuttonrot_event();
    void okbuttonfade_event();
    void okbuttonclip_event();
    void okbuttoncrossfade_event();
    void cancbuttonrot_event();
    void channelOne_combobox_event(int index);
    void channelTwo_combobox_event(int index);
    void channelThree_combobox_event(int index);

private:
    // True when a preset may run; otherwise shows the "Warning..." box.
    bool checkOutputDir();
    // Builds the parameter dialogue up to its axis group; returns the angle group.
    QtButtonGroupBox* beginPresetDialog(float angle);
    // Three channel combos in a group; fade lists each channel and "None",
    // cross-fade every channel and "None".
    void addChannelGroup(const QString& title, bool crossFade);
    // Adds "OK" (running ok) and "Cancel", then shows the dialogue without waiting.
    void finishPresetDialog(void (QtMovieSettingsWidget::*ok)());
    // The preview flag, the axis flags and the angle field of the dialogue,
    // the angle stored into stored.
    void readPresetDialog(int& preview, int& x, int& y, int& z, float& stored);
    void closePresetDialog();
};
