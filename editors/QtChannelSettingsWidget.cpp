/*
 * Builds a page with two buttons in two steps: the constructor only names the widget, and create()
 * makes the buttons, wires their clicks and lays them out. The two slots wired to the clicks are
 * empty.
 */
#include "QtChannelSettingsWidget.h"

#include "QtButtonGroupBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

QtChannelSettingsWidget::QtChannelSettingsWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
}

void QtChannelSettingsWidget::create()
{
    auto* file = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    openButton = new QPushButton(QIcon(QStringLiteral("icons/fileopen.xpm")), QStringLiteral("Open"), file);
    openButton->setObjectName(QStringLiteral("open"));
    file->add(openButton);
    connect(openButton, &QPushButton::clicked, this, &QtChannelSettingsWidget::load_event);
    saveButton = new QPushButton(QIcon(QStringLiteral("icons/filesave.xpm")), QStringLiteral("Save"), file);
    saveButton->setObjectName(QStringLiteral("save"));
    file->add(saveButton);
    connect(saveButton, &QPushButton::clicked, this, &QtChannelSettingsWidget::save_event);

    // Installs the layout of the page itself, which Qt allows once per widget, so create() is to
    // run a single time; openButton and saveButton are null before it.
    auto* topmost = new QHBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    topmost->setAlignment(Qt::AlignTop);
    topmost->addWidget(file, 0, Qt::AlignTop);
}

void QtChannelSettingsWidget::load_event() {}

void QtChannelSettingsWidget::save_event() {}
