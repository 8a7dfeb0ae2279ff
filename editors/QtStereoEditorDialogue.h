#pragma once
// The "Stereo Editor" window: one tab "Stereo Rendering" holding the stereo page.
#include "QtEditorDialogue.h"

class QtStereoSettingsWidget;

class QtStereoEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtStereoEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtStereoSettingsWidget* page = nullptr;
};
