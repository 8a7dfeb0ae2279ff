/*
 * Lays widgets out by a running cell count shared by add() and addButton(), and forwards the
 * button group's clicks as clicked(id).
 */
#include "QtButtonGroupBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>

#include <algorithm>

// At least one strip, because add() divides by strips.
QtButtonGroupBox::QtButtonGroupBox(int strips_, Qt::Orientation orientation_, const QString& title, QWidget* parent)
    : QGroupBox(title, parent), strips(std::max(strips_, 1)), orientation(orientation_)
{
    setAlignment(Qt::AlignLeft);
    grid = new QGridLayout(this);
    buttons = new QButtonGroup(this);
    buttons->setExclusive(false);
    connect(buttons, &QButtonGroup::idClicked, this, &QtButtonGroupBox::clicked);
}

void QtButtonGroupBox::add(QWidget* w)
{
    // With 2 strips the third widget (cells = 2) gets along 1, across 0: row 1, column 0 if
    // horizontal, row 0, column 1 if vertical.
    const int along = cells / strips;
    const int across = cells % strips;
    if (orientation == Qt::Horizontal)
        grid->addWidget(w, along, across);
    else
        grid->addWidget(w, across, along);
    ++cells;
}

int QtButtonGroupBox::addButton(QAbstractButton* b)
{
    // Counts buttons only; widgets placed with add() use up a cell but no id.
    const int id = int(buttons->buttons().size());
    buttons->addButton(b, id);
    add(b);
    return id;
}

void QtButtonGroupBox::setExclusive(bool exclusive)
{
    buttons->setExclusive(exclusive);
}
