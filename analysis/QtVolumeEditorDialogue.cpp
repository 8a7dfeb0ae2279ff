/*
 * Sets up the iso-surface editor: the page is created before it becomes a tab, and the inherited
 * cancel signal is routed to the inherited close_event slot.
 */
#include "QtVolumeEditorDialogue.h"

#include "QtIsoSurfaceWidget.h"

QtVolumeEditorDialogue::QtVolumeEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Iso-Surface Editor"), QStringLiteral("icons/Simple/surface.png"));
    page = new QtIsoSurfaceWidget(this, "isovaluetab");
    page->create();
    addPage(page, QStringLiteral("IsoSurface"));
    connect(this, &QtEditorDialogue::cancelButtonPressed, this, &QtEditorDialogue::close_event);
    resize(400, 400);
}
