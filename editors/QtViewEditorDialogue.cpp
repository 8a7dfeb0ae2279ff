/*
 * Wraps a single render-settings page, filled by create() before it becomes a tab; refresh()
 * passes straight through to that page.
 */
#include "QtViewEditorDialogue.h"

#include "QtRenderSettingsWidget.h"

QtViewEditorDialogue::QtViewEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Settings Editor"), QStringLiteral("icons/Simple/spanner.png"));
    page = new QtRenderSettingsWidget(this, "rendersettings_tab");
    page->create();
    addPage(page, QStringLiteral("Rendering"));
}

void QtViewEditorDialogue::refresh()
{
    page->refresh();
}
