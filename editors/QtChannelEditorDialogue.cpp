/*
 * Sets the window up in its constructor: the page is made as a child, filled by create() and then
 * added as a tab; both slots are empty.
 */
#include "QtChannelEditorDialogue.h"

#include "QtChannelSettingsWidget.h"

QtChannelEditorDialogue::QtChannelEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Channeling Editor"), QStringLiteral("icons/Lights.png"));
    page = new QtChannelSettingsWidget(this, "Channelettings_tab");
    page->create();
    addPage(page, QStringLiteral("Channels"));
}

void QtChannelEditorDialogue::reset_event() {}

void QtChannelEditorDialogue::apply_event() {}
