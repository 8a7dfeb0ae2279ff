/*
 * Builds the measuring window: the constructor sets a fixed size policy, title and icon, then
 * calls create() to make, fill and add the page.
 */
#include "QtMeasuringEditorDialogue.h"

#include "QtMeasuringWidget.h"

#include <QSizePolicy>

#include <cstdio>

QtMeasuringEditorDialogue::QtMeasuringEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTitleAndIcon(QStringLiteral("Measuring Editor"), QStringLiteral("icons/Simple/ruler.png"));
    create();
}

// The constructor already runs this; another call would add a second page.
void QtMeasuringEditorDialogue::create()
{
    std::printf("creating measuretab\n");
    page = new QtMeasuringWidget(this, "measuretab");
    page->create();
    addPage(page, QStringLiteral("Measuring"));
}
