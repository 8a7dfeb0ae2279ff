#pragma once
// Small builders shared by the editors' pages.
#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

// A horizontal slider with tick marks below that delivers its value once,
// when the handle is released.
inline QSlider* makeEditorSlider(QWidget* parent, const char* name, int min, int max, int pageStep, int tick,
                                 int value)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setPageStep(pageStep);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(tick);
    s->setTracking(false);
    s->setValue(value);
    return s;
}

// A checkable "ON\nOFF" push button, on, that keeps its size.
template <class Button> Button* makeOnOffButton(QWidget* parent, const QString& text)
{
    auto* b = new Button(text, parent);
    b->setCheckable(true);
    b->setChecked(true);
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return b;
}

// A checkable push button in the given state.
inline QPushButton* toggleButton(const QString& text, bool checked, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setChecked(checked);
    return b;
}

inline void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::ButtonText, colour);
    w->setPalette(pal);
}

// The brightness and contrast sliders of the transfer-function editors:
// vertical, 0 to 200, delivering on release. Holds 200 - percent, so that
// the top of the slider is 200 %.
QSlider* makePercentSlider(QWidget* parent, const char* name = "");
// A percentage as the editors label it: "100%".
QString percentText(int percent);

// The editors' nested box layouts: no margins, 5 pixels between items.
QBoxLayout* makeBoxLayout(QBoxLayout::Direction dir, const char* name = "");
