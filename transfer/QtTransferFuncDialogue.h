#pragma once
// The window of the 16-bit transfer-function editor: one tab "Transfer
// Function" holding the page. The main window builds it once, shows it for
// 16-bit volumes and connects the page to the 3D view.
#include "QtEditorDialogue.h"

class QtTransferFuncWidget;

class QtTransferFuncDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtTransferFuncDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    void create();

    QtTransferFuncWidget* page = nullptr;
};
