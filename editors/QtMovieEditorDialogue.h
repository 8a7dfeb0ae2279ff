#pragma once
// The "Movie Editor" window: one tab "Movies" holding the movie page.
#include "QtEditorDialogue.h"

class QtMovieSettingsWidget;

class QtMovieEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtMovieEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    QtMovieSettingsWidget* page = nullptr;

public slots:
    void reset_event() {}
    void apply_event() {}
};
