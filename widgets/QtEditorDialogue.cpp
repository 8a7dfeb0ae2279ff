/*
 * Builds the editor window as a tab widget above a button box, and turns a press of "Close" into
 * cancelButtonPressed followed by hiding.
 */
#include "QtEditorDialogue.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QtEditorDialogue::QtEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QDialog(parent, f)
{
    setObjectName(QString::fromLatin1(name));
    setModal(modal);

    tabWidget = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    closeButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // The signal goes out first, so directly connected slots run while the window is still
    // visible. Escape calls reject() without passing here, so it hides the window without the
    // signal.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        emit cancelButtonPressed();
        reject(); // hides; the editor lives on
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabWidget);
    layout->addWidget(buttons);
}

void QtEditorDialogue::setTitleAndIcon(const QString& title, const QString& iconFile)
{
    setWindowTitle(title);
    setWindowIcon(QIcon(iconFile));
}

void QtEditorDialogue::addPage(QWidget* page, const QString& tabLabel)
{
    tabWidget->addTab(page, tabLabel);
}
