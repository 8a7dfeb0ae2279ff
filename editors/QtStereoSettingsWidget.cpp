/*
 * Shows a stereo switch, four output modes and a separation slider, and sends a signal when the
 * user changes one of them. The slider counts hundredths: its slot divides by 100 on the way out,
 * and setValues multiplies by 100 on the way in. setValues goes through the same slots for the
 * switch and the separation, so values set from code are also sent. The controls exist only after
 * create(), which has to run before setValues.
 */
#include "QtStereoSettingsWidget.h"

#include "EditorControls.h"
#include "QtButtonGroupBox.h"
#include "Saturate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

QtStereoSettingsWidget::QtStereoSettingsWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
}

void QtStereoSettingsWidget::create()
{
    auto* topmost = new QHBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("vboxlayout"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    topmost->addLayout(column, 10);

    auto* top = new QtButtonGroupBox(1, Qt::Vertical, QString(), this);
    stereoOnOffButton = makeOnOffButton<QPushButton>(top, QStringLiteral("ON\nOFF"));
    top->add(stereoOnOffButton);
    connect(stereoOnOffButton, &QPushButton::clicked, this, &QtStereoSettingsWidget::stereo_onoff_event);
    renderModeGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Render Mode:"), top);
    // Checking one mode releases the others, so setValues needs to check only the new one.
    renderModeGroup->setExclusive(true);
    for (const char* text : {"RIGHT/LEFT Quad Buffer", "RED/BLUE Anaglyth", "RED/GREEN Anaglyth", "RED/CYAN Anaglyth"}) {
        auto* b = new QPushButton(QString::fromLatin1(text), renderModeGroup);
        b->setCheckable(true);
        renderModeGroup->addButton(b);
    }
    renderModeGroup->buttons->button(0)->setChecked(true);
    connect(renderModeGroup, &QtButtonGroupBox::clicked, this, &QtStereoSettingsWidget::stereo_rendermode_event);
    top->add(renderModeGroup);
    column->addWidget(top, 0, Qt::AlignTop);

    separationGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    separationLabel = new QLabel(QStringLiteral("Stereo Seperation: 0"), separationGroup);
    separationGroup->add(separationLabel);
    separationSlider = makeEditorSlider(separationGroup, "renderquality_slider", 0, 100, 1, 10, 0);
    separationGroup->add(separationSlider);
    connect(separationSlider, &QSlider::valueChanged, this, &QtStereoSettingsWidget::stereo_seperation_event);
    column->addWidget(separationGroup, 0, Qt::AlignTop);
}

// Disabling the two groups leaves the chosen mode and the separation as they are, so they are
// still there when stereo is switched on again.
void QtStereoSettingsWidget::stereo_onoff_event()
{
    const bool on = stereoOnOffButton->isChecked();
    emit stereo_onoff_signal(on ? 1 : 0);
    renderModeGroup->setEnabled(on);
    separationGroup->setEnabled(on);
}

// The button id is sent as the mode, so the order of the texts in create() decides the numbers: 0
// is the quad buffer and 3 is red/cyan.
void QtStereoSettingsWidget::stereo_rendermode_event(int id)
{
    emit stereo_rendermode_signal(id);
}

// Sets the slider first (when it moves, its own valueChanged sends once more first).
void QtStereoSettingsWidget::stereo_seperation_event(int v)
{
    separationSlider->setValue(v);
    // Position 35 is shown and sent as 0.35. The value comes from v and not from the slider, which
    // stops at 100.
    const float separation = float(v) / 100.0f;
    separationLabel->setText(QStringLiteral("Stereo Seperation: ") + QString::number(double(separation), 'g', 6));
    emit stereo_seperation_signal(separation);
}

// The separation that is sent can differ from the one given: 0.255 becomes 25 on the slider and
// goes out as 0.25.
void QtStereoSettingsWidget::setValues(int onOff, int mode, float separation)
{
    stereoOnOffButton->setChecked(onOff != 0);
    // setChecked does not emit clicked, so the slot is called here to send the switch and enable
    // or disable the groups.
    stereo_onoff_event();
    // A mode outside 0 to 3 leaves the checked button as it was.
    if (mode >= 0 && mode <= 3)
        renderModeGroup->buttons->button(mode)->setChecked(true);
    // Single precision, truncated; a huge value from the settings saturates.
    stereo_seperation_event(saturateToInt(double(separation * 100.0f)));
}
