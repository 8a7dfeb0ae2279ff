#pragma once
// The "Channeling Editor" window: one tab "Channels" holding the inert channel page.
#include "QtEditorDialogue.h"

class QtChannelSettingsWidget;

class QtChannelEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtChannelEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtChannelSettingsWidget* page = nullptr;

signals:
    void reset_signal();

public slots:
    void reset_event();
    void apply_event();
};
