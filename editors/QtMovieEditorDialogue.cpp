/*
 * Fills the window in its constructor: the page is made as its child, built by create() and added
 * as a tab last.
 */
#include "QtMovieEditorDialogue.h"

#include "QtMovieSettingsWidget.h"

QtMovieEditorDialogue::QtMovieEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Movie Editor"), QStringLiteral("icons/Simple/movie.png"));
    page = new QtMovieSettingsWidget(this, "Movieettings_tab");
    page->create();
    addPage(page, QStringLiteral("Movies"));
}
