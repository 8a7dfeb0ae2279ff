/*
 * Routes each colour request to an installed provider, or to QColorDialog when none is set;
 * installed() holds the one provider that all callers share.
 */
#include "ColourDialogue.h"

#include <QColorDialog>

namespace {

ColourDialogue::Provider& installed()
{
    static ColourDialogue::Provider provider;
    return provider;
}

} // namespace

QColor ColourDialogue::getColour(const QColor& initial, QWidget* parent)
{
    if (installed())
        return installed()(initial, parent);
    return QColorDialog::getColor(initial, parent);
}

ColourDialogue::Provider ColourDialogue::install(Provider provider)
{
    Provider previous = installed();
    installed() = std::move(provider);
    return previous;
}
