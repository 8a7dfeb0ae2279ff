/*
 * Makes the lighting page as a child of the window, runs its create() and only then adds it as a
 * tab.
 */
#include "QtLightEditorDialogue.h"

#include "QtLightSettingsWidget.h"

QtLightEditorDialogue::QtLightEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Lighting Editor"), QStringLiteral("icons/Simple/light.png"));
    page = new QtLightSettingsWidget(this, "lightettings_tab");
    page->create();
    addPage(page, QStringLiteral("Lighting"));
}
