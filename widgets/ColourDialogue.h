#pragma once
// The modal colour chooser of the editors and the main window, behind a hook
// so tests answer it without a dialogue. getColour returns an invalid colour
// when the user cancels.
#include <QColor>
#include <functional>

class QWidget;

class ColourDialogue
{
public:
    using Provider = std::function<QColor(const QColor& initial, QWidget* parent)>;

    static QColor getColour(const QColor& initial, QWidget* parent);
    // Replaces the chooser (an empty provider restores QColorDialog); returns the previous one.
    static Provider install(Provider provider);
};
