/*
 * Wraps one QtFilterWidget in a dialogue: the page becomes a child of the window and create()
 * fills it before addPage() puts it on a tab.
 */
#include "QtFilterEditorDialogue.h"

#include "QtFilterWidget.h"

QtFilterEditorDialogue::QtFilterEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Filter Editor"), QStringLiteral("icons/Simple/filter.png"));
    page = new QtFilterWidget(this, "filttab");
    page->create();
    addPage(page, QStringLiteral("Filters"));
    connect(this, &QtEditorDialogue::cancelButtonPressed, this, &QtEditorDialogue::close_event);
}
