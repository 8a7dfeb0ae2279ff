#pragma once
// The lighting page: the volume program (lighting model), the warm and cool
// colours and silhouette pair of the Gooch model, the silhouette pair of the
// SEM model, the colours of light 0 and its altitude and azimuth. It holds
// every value, shows it and sends each change as a signal; it never reads
// anything back from the view.
#include "Vector.h"

#include <QColor>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;
class QtButtonGroupBox;

class QtLightSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    QtLightSettingsWidget(QWidget* parent, const char* name);
    // Builds the controls and sends the initial values.
    void create();

    QColor warmColour{255, 255, 0}, coolColour{0, 0, 255};
    Vector warmVector{1.0f, 1.0f, 0.0f}, coolVector{0.0f, 0.0f, 1.0f};
    int silhouetteContribution = 1;
    int silhouetteExponent = 4;
    int semContribution = 8;
    int semExponent = 1;
    int alphaThreshold = 100;
    int degenerateThreshold = 0;
    QColor ambientColour{0, 0, 0}, diffuseColour{64, 64, 64}, specularColour{64, 64, 64};
    Vector ambientVector{0.0f, 0.0f, 0.0f}, diffuseVector{0.25f, 0.25f, 0.25f}, specularVector{0.25f, 0.25f, 0.25f};
    int altitude = 0;
    int azimuth = 0;

    QComboBox* volshaderCombo = nullptr;
    QtButtonGroupBox* goochColourGrid = nullptr;
    QtButtonGroupBox* silhouetteGroup = nullptr;
    QtButtonGroupBox* semGroup = nullptr;
    QtButtonGroupBox* lightColourGrid = nullptr;
    QLabel *warmSwatch = nullptr, *coolSwatch = nullptr, *ambientSwatch = nullptr, *diffuseSwatch = nullptr,
           *specularSwatch = nullptr;
    QSlider *silhContribSlider = nullptr, *silhExpSlider = nullptr, *semContribSlider = nullptr,
            *semExpSlider = nullptr, *altitudeSlider = nullptr, *azimuthSlider = nullptr;
    QLabel *silhContribLabel = nullptr, *silhExpLabel = nullptr, *semContribLabel = nullptr, *semExpLabel = nullptr,
           *altitudeLabel = nullptr, *azimuthLabel = nullptr;

signals:
    void light_altitude_signal(float);
    void light_azimuth_signal(float);
    void light_colour_signal(Vector, Vector, Vector);
    void light_gooch_lighting_signal(Vector, Vector, int, int, int, int);
    void light_volshader_signal(int);

private slots:
    void warm_colourdlg_event();
    void cool_colourdlg_event();
    void amb_colourdlg_event();
    void dif_colourdlg_event();
    void spec_colourdlg_event();
    void l_altitude_event(int value);
    void l_azimuth_event(int value);
    void volshader_combobox_event(int id);
    void silh_contrib_event(int value);
    void silh_exp_event(int value);
    void semsilh_contrib_event(int value);
    void semsilh_exp_event(int value);

private:
    QtButtonGroupBox* colourGroup(const QString& title, QLabel*& swatch, const QColor& colour,
                                  void (QtLightSettingsWidget::*slot)());
    QtButtonGroupBox* sliderPair(QtButtonGroupBox* parent, QLabel*& label, QSlider*& slider, const char* caption,
                                 const char* name, int min, int max, int pageStep, int tick, int value,
                                 void (QtLightSettingsWidget::*slot)(int));
    // Asks for a colour; false (nothing changed) when the dialogue was cancelled.
    bool chooseColour(QColor& colour, Vector& vector, QLabel* swatch);
    void sendGoochPair();
    void sendSemPair();
    void sendLightColours();
};
