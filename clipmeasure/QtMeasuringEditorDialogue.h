#pragma once
// The "Measuring Editor" window: one page, the measuring editor.
#include "QtEditorDialogue.h"

class QtMeasuringWidget;

class QtMeasuringEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtMeasuringEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});
    void create();

    QtMeasuringWidget* page = nullptr;

signals:
    void reload_signal();
    void undo_signal();
    void close_signal();
};
