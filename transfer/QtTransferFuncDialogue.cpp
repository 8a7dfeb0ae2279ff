/*
 * Constructing the window also builds its page, so callers need not call create() themselves.
 */
#include "QtTransferFuncDialogue.h"

#include "QtTransferFuncWidget.h"

QtTransferFuncDialogue::QtTransferFuncDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Transfer Function Editor"), QStringLiteral("icons/Simple/function.png"));
    create();
    resize(780, 700);
}

void QtTransferFuncDialogue::create()
{
    page = new QtTransferFuncWidget(this, "transfertab");
    // The page's constructor makes no controls; create() fills it before it becomes a tab.
    page->create();
    addPage(page, QStringLiteral("Transfer Function"));
}
