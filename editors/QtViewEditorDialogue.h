#pragma once
// The "Settings Editor" window: one tab "Rendering" holding the render-settings page.
#include "QtEditorDialogue.h"

class QtRenderSettingsWidget;

class QtViewEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtViewEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});
    // Re-sends the page's stored values to the view.
    void refresh();

    QtRenderSettingsWidget* page = nullptr;
};
