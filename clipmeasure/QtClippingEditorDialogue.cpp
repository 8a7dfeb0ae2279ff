/*
 * Builds the clipping window: the page gets the dialogue as parent, is filled by its own create()
 * and then added as a tab, and the base dialogue's cancel signal runs close_event.
 */
#include "QtClippingEditorDialogue.h"

#include "QtCLippingWidget.h"

QtClippingEditorDialogue::QtClippingEditorDialogue(QWidget* parent, const char* name, bool modal,
                                                   Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Clipping Editor"), QStringLiteral("icons/Simple/cut.png"));
    page = new QtCLippingWidget(this, "cliptab");
    page->create();
    addPage(page, QStringLiteral("Clipping"));
    connect(this, &QtEditorDialogue::cancelButtonPressed, this, &QtEditorDialogue::close_event);
}
