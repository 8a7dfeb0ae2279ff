/*
 * Builds percentage sliders, their label text and nested box layouts for the editors.
 */
#include "EditorControls.h"

QSlider* makePercentSlider(QWidget* parent, const char* name)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 200);
    s->setPageStep(1);
    s->setValue(100);
    s->setInvertedAppearance(true);
    // Keys and wheel are inverted along with the appearance, so that moving up still raises the
    // percentage; a slider value of 50 means 150 %.
    s->setInvertedControls(true);
    s->setTickPosition(QSlider::TicksRight);
    s->setTickInterval(10);
    s->setTracking(false);
    return s;
}

QString percentText(int percent)
{
    return QString::number(percent) + QStringLiteral("%");
}

// The layout is created without a parent, so the caller must add it to one.
QBoxLayout* makeBoxLayout(QBoxLayout::Direction dir, const char* name)
{
    auto* l = new QBoxLayout(dir);
    l->setObjectName(QString::fromLatin1(name));
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(5);
    return l;
}
