/*
 * Sets the title and icon, then makes the stereo page and fills it with create() before handing it
 * to addPage as a tab.
 */
#include "QtStereoEditorDialogue.h"

#include "QtStereoSettingsWidget.h"

QtStereoEditorDialogue::QtStereoEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Stereo Editor"), QStringLiteral("icons/config.png"));
    page = new QtStereoSettingsWidget(this, "stereosettings_tab");
    page->create();
    addPage(page, QStringLiteral("Stereo Rendering"));
}
