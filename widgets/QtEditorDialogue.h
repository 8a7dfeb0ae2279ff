#pragma once
// The window every editor of the program lives in: a title, an icon, one tab
// holding the editor's settings page, and a single "Close" button that only
// hides the window (editors are built once at start-up and live until the
// program ends). Subclasses set the title and icon, build their page, run its
// create() step and add it with addPage().
#include <QDialog>

class QPushButton;
class QTabWidget;

class QtEditorDialogue : public QDialog
{
    Q_OBJECT

public:
    QtEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    // The icon is read from a path relative to the working directory at run
    // time; a missing file leaves the window without an icon.
    void setTitleAndIcon(const QString& title, const QString& iconFile);
    void addPage(QWidget* page, const QString& tabLabel);

    QTabWidget* tabWidget;
    QPushButton* closeButton;

public slots:
    // The answer of the dialogues that connect "Close" to it: nothing beyond
    // the hiding the base does (the main window also calls it directly).
    void close_event() {}

signals:
    // "Close" was pressed; the window hides right after.
    void cancelButtonPressed();
};
