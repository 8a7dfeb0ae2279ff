#pragma once
// The "Iso-Surface Editor" window: one tab "IsoSurface" holding the
// iso-surface page.
#include "QtEditorDialogue.h"

class QtIsoSurfaceWidget;

class QtVolumeEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtVolumeEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtIsoSurfaceWidget* page = nullptr;
};
