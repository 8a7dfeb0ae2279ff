#pragma once
// The "Clipping Editor" window: one tab "Clipping" holding the clipping page.
#include "QtEditorDialogue.h"

class QtCLippingWidget;

class QtClippingEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtClippingEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtCLippingWidget* page = nullptr;
};
