/*
 * Turns clicks and slider moves into stored lighting values and signals. create() builds the
 * groups through colourGroup() and sliderPair(), which tie each control to a slot; the slot
 * updates the member and what is shown, then emits, directly or through one of the three send
 * helpers. The Gooch and SEM settings share one signal and the warm and cool colours, and differ
 * in the contribution and exponent they put in. The model list decides which groups are visible
 * and when those parameters are sent again.
 */
#include "QtLightSettingsWidget.h"

#include "ColourDialogue.h"
#include "EditorControls.h"
#include "QtButtonGroupBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

namespace {

// The size matches the fixed 32 by 32 label made in colourGroup(); change both together.
QPixmap swatchPixmap(const QColor& c)
{
    QPixmap p(32, 32);
    p.fill(c);
    return p;
}

} // namespace

QtLightSettingsWidget::QtLightSettingsWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    // Vector is an argument of this page's signals, and Qt can copy such a type into a queued call
    // only when its meta-type is known.
    registerVectorMetaTypes();
}

// swatch refers to a member pointer and is filled here, so that the slot can later repaint that
// label through chooseColour(). The colour is only drawn at this point; create() sends the colours
// at its end.
QtButtonGroupBox* QtLightSettingsWidget::colourGroup(const QString& title, QLabel*& swatch, const QColor& colour,
                                                     void (QtLightSettingsWidget::*slot)())
{
    auto* group = new QtButtonGroupBox(1, Qt::Vertical, title, this);
    swatch = new QLabel(group);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Raised);
    swatch->setFixedSize(32, 32);
    swatch->setPixmap(swatchPixmap(colour));
    group->add(swatch);
    auto* change = new QPushButton(QStringLiteral("Change"), group);
    group->add(change);
    connect(change, &QPushButton::clicked, this, slot);
    return group;
}

// label and slider refer to member pointers, which have to be set before slot runs, since the slot
// uses both. The direct call of slot near the end stores the start value, replaces the "0" in the
// label and emits; a slider that already stands at value would emit no valueChanged to do this.
QtButtonGroupBox* QtLightSettingsWidget::sliderPair(QtButtonGroupBox* parent, QLabel*& label, QSlider*& slider,
                                                    const char* caption, const char* name, int min, int max,
                                                    int pageStep, int tick, int value,
                                                    void (QtLightSettingsWidget::*slot)(int))
{
    auto* group = new QtButtonGroupBox(1, Qt::Horizontal, QString(), parent);
    // The slot writes the label again with its own copy of the caption, so a caption changed here
    // alone is lost at the first slot call.
    label = new QLabel(QString::fromLatin1(caption) + QStringLiteral("0"), group);
    group->add(label);
    slider = makeEditorSlider(group, name, min, max, pageStep, tick, value);
    group->add(slider);
    connect(slider, &QSlider::valueChanged, this, slot);
    parent->add(group);
    (this->*slot)(value);
    return group;
}

void QtLightSettingsWidget::create()
{
    auto* topmost = new QHBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    topmost->setAlignment(Qt::AlignTop);
    auto* prefs = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Lighting Preferences:"), this);
    topmost->addWidget(prefs);

    auto* shaders = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Shader Programs:"), prefs);
    volshaderCombo = new QComboBox(shaders);
    volshaderCombo->setObjectName(QStringLiteral("volshader_combobox"));
    // The row number is the id that is sent as the model: row 3 must stay Gooch and row 4 SEM,
    // because volshader_combobox_event() tests for those numbers.
    volshaderCombo->addItems({QStringLiteral("No Lighting (FASTEST)"), QStringLiteral("Lambertian Lighting"),
                              QStringLiteral("Blinn-Phong Lighting"), QStringLiteral("NPR Gooch Lighting"),
                              QStringLiteral("SEM Lighting")});
    // activated is emitted for a user's choice only, so this does not run the slot; the hide()
    // calls below put the groups in the state that belongs to row 0.
    volshaderCombo->setCurrentIndex(0);
    shaders->add(volshaderCombo);
    connect(volshaderCombo, &QComboBox::activated, this, &QtLightSettingsWidget::volshader_combobox_event);
    prefs->add(shaders);

    goochColourGrid = new QtButtonGroupBox(4, Qt::Horizontal, QString(), prefs);
    goochColourGrid->add(colourGroup(QStringLiteral("Warm Colour:"), warmSwatch, warmColour,
                                     &QtLightSettingsWidget::warm_colourdlg_event));
    goochColourGrid->add(colourGroup(QStringLiteral("Cool Colour:"), coolSwatch, coolColour,
                                     &QtLightSettingsWidget::cool_colourdlg_event));
    goochColourGrid->hide();
    prefs->add(goochColourGrid);

    silhouetteGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Silhouttes:"), prefs);
    // Building this slider already emits the Gooch signal. That works before the exponent slider
    // exists because sendGoochPair() reads the stored numbers, not the controls.
    sliderPair(silhouetteGroup, silhContribLabel, silhContribSlider, "Contribution: ", "silh_contrib_slider", 0, 8, 1,
               1, silhouetteContribution, &QtLightSettingsWidget::silh_contrib_event);
    sliderPair(silhouetteGroup, silhExpLabel, silhExpSlider, "Exponent: ", "silh_exp_slider", 0, 32, 1, 1,
               silhouetteExponent, &QtLightSettingsWidget::silh_exp_event);
    silhouetteGroup->hide();
    prefs->add(silhouetteGroup);

    semGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("SEM Lighting:"), prefs);
    sliderPair(semGroup, semContribLabel, semContribSlider, "Contribution: ", "semsilh_contrib_slider", 0, 8, 1, 1,
               semContribution, &QtLightSettingsWidget::semsilh_contrib_event);
    sliderPair(semGroup, semExpLabel, semExpSlider, "Exponent: ", "semsilh_exp_slider", 0, 32, 1, 1, semExponent,
               &QtLightSettingsWidget::semsilh_exp_event);
    semGroup->hide();
    prefs->add(semGroup);

    lightColourGrid = new QtButtonGroupBox(3, Qt::Horizontal, QString(), prefs);
    lightColourGrid->grid->setSpacing(5);
    lightColourGrid->add(colourGroup(QStringLiteral("Ambient Colour:"), ambientSwatch, ambientColour,
                                     &QtLightSettingsWidget::amb_colourdlg_event));
    lightColourGrid->add(colourGroup(QStringLiteral("Diffuse Colour:"), diffuseSwatch, diffuseColour,
                                     &QtLightSettingsWidget::dif_colourdlg_event));
    lightColourGrid->add(colourGroup(QStringLiteral("Specular Colour:"), specularSwatch, specularColour,
                                     &QtLightSettingsWidget::spec_colourdlg_event));
    prefs->add(lightColourGrid);

    auto* position = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Light Position:"), prefs);
    sliderPair(position, altitudeLabel, altitudeSlider, "Altitude: ", "l_altitude_slider", -90, 90, 10, 36, altitude,
               &QtLightSettingsWidget::l_altitude_event);
    sliderPair(position, azimuthLabel, azimuthSlider, "Azimuth: ", "l_azimuth_slider", -180, 180, 10, 36, azimuth,
               &QtLightSettingsWidget::l_azimuth_event);
    prefs->add(position);

    sendLightColours();
    // Comes after the SEM sliders, whose building puts 8 and 1 into the shared signal; this leaves
    // the Gooch start values 1 and 4 as the last ones sent.
    sendGoochPair();
}

bool QtLightSettingsWidget::chooseColour(QColor& colour, Vector& vector, QLabel* swatch)
{
    const QColor chosen = ColourDialogue::getColour(colour, this);
    // A cancelled dialogue gives an invalid colour: keep the old one.
    if (!chosen.isValid())
        return false;
    colour = chosen;
    swatch->setPixmap(swatchPixmap(colour));
    // Channels of 0..255 become 0..1: 255 gives 1.0 and 64 gives about 0.251. The alpha of the
    // chosen colour is not carried over.
    vector.x = float(colour.red()) / 255.0f;
    vector.y = float(colour.green()) / 255.0f;
    vector.z = float(colour.blue()) / 255.0f;
    return true;
}

void QtLightSettingsWidget::sendGoochPair()
{
    emit light_gooch_lighting_signal(warmVector, coolVector, silhouetteContribution, silhouetteExponent,
                                     alphaThreshold, degenerateThreshold);
}

// The signal carries no model id, so a receiver sees only which values came last, whether from
// here or from sendGoochPair().
void QtLightSettingsWidget::sendSemPair()
{
    emit light_gooch_lighting_signal(warmVector, coolVector, semContribution, semExponent, alphaThreshold,
                                     degenerateThreshold);
}

void QtLightSettingsWidget::sendLightColours()
{
    emit light_colour_signal(ambientVector, diffuseVector, specularVector);
}

void QtLightSettingsWidget::warm_colourdlg_event()
{
    if (chooseColour(warmColour, warmVector, warmSwatch))
        sendGoochPair();
}

void QtLightSettingsWidget::cool_colourdlg_event()
{
    if (chooseColour(coolColour, coolVector, coolSwatch))
        sendGoochPair();
}

void QtLightSettingsWidget::amb_colourdlg_event()
{
    if (chooseColour(ambientColour, ambientVector, ambientSwatch))
        sendLightColours();
}

void QtLightSettingsWidget::dif_colourdlg_event()
{
    if (chooseColour(diffuseColour, diffuseVector, diffuseSwatch))
        sendLightColours();
}

void QtLightSettingsWidget::spec_colourdlg_event()
{
    if (chooseColour(specularColour, specularVector, specularSwatch))
        sendLightColours();
}

// Each slider slot sets its slider first, so a call from code moves it; when
// the slider moves, its own valueChanged runs the slot once more first.
void QtLightSettingsWidget::l_altitude_event(int value)
{
    altitudeSlider->setValue(value);
    altitude = value;
    altitudeLabel->setText(QStringLiteral("Altitude: ") + QString::number(value));
    // Only the signal has its sign turned: at 30 the label and the stored altitude hold 30 and the
    // signal carries -30.
    emit light_altitude_signal(float(-value));
}

void QtLightSettingsWidget::l_azimuth_event(int value)
{
    azimuthSlider->setValue(value);
    azimuth = value;
    azimuthLabel->setText(QStringLiteral("Azimuth: ") + QString::number(value));
    emit light_azimuth_signal(float(value));
}

void QtLightSettingsWidget::silh_contrib_event(int value)
{
    silhContribSlider->setValue(value);
    silhouetteContribution = value;
    silhContribLabel->setText(QStringLiteral("Contribution: ") + QString::number(value));
    // Both numbers of the pair go out together: moving the contribution to 3 from the start values
    // sends 3 and 4.
    sendGoochPair();
}

void QtLightSettingsWidget::silh_exp_event(int value)
{
    silhExpSlider->setValue(value);
    silhouetteExponent = value;
    silhExpLabel->setText(QStringLiteral("Exponent: ") + QString::number(value));
    sendGoochPair();
}

void QtLightSettingsWidget::semsilh_contrib_event(int value)
{
    semContribSlider->setValue(value);
    semContribution = value;
    semContribLabel->setText(QStringLiteral("Contribution: ") + QString::number(value));
    sendSemPair();
}

void QtLightSettingsWidget::semsilh_exp_event(int value)
{
    semExpSlider->setValue(value);
    semExponent = value;
    semExpLabel->setText(QStringLiteral("Exponent: ") + QString::number(value));
    sendSemPair();
}

// The renderer accepts parameters only while the Gooch or SEM program is
// installed, so those models send model, parameters, then the model again.
void QtLightSettingsWidget::volshader_combobox_event(int id)
{
    // Row 3 shows the warm and cool colours with the silhouette sliders, row 4 the SEM sliders,
    // and rows 0 to 2 the light colours. The light position is left alone here and stays visible
    // for every row.
    const bool gooch = id == 3, sem = id == 4;
    lightColourGrid->setVisible(!gooch && !sem);
    goochColourGrid->setVisible(gooch);
    silhouetteGroup->setVisible(gooch);
    semGroup->setVisible(sem);
    emit light_volshader_signal(id);
    if (gooch || sem) {
        // Sends the stored pair of the chosen model, which replaces what the other model last put
        // into the shared signal.
        if (gooch)
            sendGoochPair();
        else
            sendSemPair();
        emit light_volshader_signal(id);
    }
}
