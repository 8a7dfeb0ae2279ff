#pragma once
// The "Filter Editor" window: one tab "Filters" holding the filter page. It
// takes the size of its page.
#include "QtEditorDialogue.h"

class QtFilterWidget;

class QtFilterEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtFilterEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtFilterWidget* page = nullptr;
};
