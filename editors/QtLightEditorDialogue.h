#pragma once
// The "Lighting Editor" window: one tab "Lighting" holding the lighting page.
#include "QtEditorDialogue.h"

class QtLightSettingsWidget;

class QtLightEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtLightEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtLightSettingsWidget* page = nullptr;
};
