/*
 * Builds the controls of one surface's property dialogue as a column of groups and hands them out
 * through public pointers. Nothing is connected here: the page that creates the dialogue wires the
 * sliders and buttons, fills the slider labels and reads the name and the clip state back after
 * OK. Every widget has a parent inside the dialogue, so deleting the dialogue frees them too and
 * leaves those pointers dangling.
 */
#include "QtIsoSurfaceItemDialogue.h"

#include "QtButtonGroupBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The item dialogue's sliders follow the handle while it moves.
QSlider* makeSlider(QWidget* parent, const char* name, int max, int pageStep, int singleStep, int tick, int value)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range goes in before the value: QSlider clamps setValue() to the current range, and its
    // default maximum is 99, so 100 would not fit.
    s->setRange(0, max);
    s->setPageStep(pageStep);
    s->setSingleStep(singleStep);
    s->setTickInterval(tick);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTracking(true);
    s->setValue(value);
    return s;
}

} // namespace

QtIsoSurfaceItemDialogue::QtIsoSurfaceItemDialogue(QWidget* parent, const QString& name, int vertices, int faces,
                                                   bool clipOn)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Iso-Surface Properties"));
    auto* outer = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    auto* topmost = new QVBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost_blayout"));
    topmost->setContentsMargins(0, 0, 0, 0);
    topmost->setSpacing(0);
    topmost->addWidget(outer, 1);

    auto* info = new QtButtonGroupBox(1, Qt::Horizontal, QString(), outer);
    info->add(new QLabel(QStringLiteral("Name:\t"), info));
    nameField = new QLineEdit(name, info);
    info->add(nameField);
    info->add(new QLabel(QStringLiteral("Number of Vertices:\t"), info));
    vertexField = new QLineEdit(QString::number(vertices), info);
    vertexField->setReadOnly(true);
    info->add(vertexField);
    info->add(new QLabel(QStringLiteral("Number of Faces:\t"), info));
    faceField = new QLineEdit(QString::number(faces), info);
    faceField->setReadOnly(true);
    info->add(faceField);
    outer->add(info);

    auto* sliders = new QtButtonGroupBox(1, Qt::Horizontal, QString(), outer);
    // The three slider labels start without text; the page's slider handlers write it, so each
    // handler has to run once before the dialogue is shown.
    qualityLabel = new QLabel(sliders);
    sliders->add(qualityLabel);
    // A page step of 12 moves one notch once the page has snapped the value: from 37 it gives 49,
    // which snaps to 50; from 50 it gives 38, which snaps to 37.
    qualitySlider = makeSlider(sliders, "isoqual_slider", 100, 12, 25, 25, 100);
    sliders->add(qualitySlider);
    smoothingLabel = new QLabel(sliders);
    sliders->add(smoothingLabel);
    smoothingSlider = makeSlider(sliders, "isosmooth_slider", 100, 25, 25, 25, 100);
    sliders->add(smoothingSlider);
    valueLabel = new QLabel(sliders);
    sliders->add(valueLabel);
    valueSlider = makeSlider(sliders, "isoval_slider", 255, 1, 1, 8, 0);
    sliders->add(valueSlider);
    outer->add(sliders);

    auto* colourGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), outer);
    colourGroup->add(new QLabel(QStringLiteral("Colour:"), colourGroup));
    auto* colourRow = new QtButtonGroupBox(1, Qt::Vertical, QString(), colourGroup);
    swatch = new QLabel(colourRow);
    swatch->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The frame is drawn inside the fixed 32 x 32 label, so the pixmap is scaled to the smaller
    // area left within it.
    swatch->setScaledContents(true);
    swatch->setFixedSize(32, 32);
    colourRow->add(swatch);
    changeButton = new QPushButton(QStringLiteral("change"), colourRow);
    colourRow->add(changeButton);
    colourGroup->add(colourRow);
    outer->add(colourGroup);

    auto* clipGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), outer);
    clipButton = new QPushButton(QStringLiteral("Clip ON/OFF"), clipGroup);
    clipButton->setCheckable(true);
    // The toggle keeps its own state; the page reads isChecked() after OK, so a cancelled change
    // is dropped.
    clipButton->setChecked(clipOn);
    clipGroup->add(clipButton);
    outer->add(clipGroup);

    auto* cropGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), outer);
    cropButton = new QPushButton(QStringLiteral("Crop Data"), cropGroup);
    cropGroup->add(cropButton);
    outer->add(cropGroup);

    auto* answer = new QtButtonGroupBox(1, Qt::Vertical, QString(), outer);
    okButton = new QPushButton(QStringLiteral("OK"), answer);
    answer->add(okButton);
    cancelButton = new QPushButton(QStringLiteral("CANCEL"), answer);
    answer->add(cancelButton);
    outer->add(answer);
}

void QtIsoSurfaceItemDialogue::showColour(const QColor& colour)
{
    QPixmap p(32, 32);
    p.fill(colour);
    swatch->setPixmap(p);
}
