#pragma once
// Running a modal choice dialogue of the program's own (channel mode, slice
// choice) behind a hook, so tests answer it without an event loop blocking:
// a provider gets the built dialogue and presses one of its buttons, or
// closes it as the window frame would.
#include <QString>
#include <functional>

class QDialog;

class ModalDialogue
{
public:
    using Provider = std::function<void(QDialog* dialogue)>;

    // Runs the dialogue modally (exec) or hands it to the installed provider.
    static void run(QDialog* dialogue);
    // Replaces the modal run (an empty provider restores exec); returns the previous one.
    static Provider install(Provider provider);
    // A provider that clicks the push button with this text; an empty text
    // closes the dialogue without a choice.
    static Provider pressing(const QString& buttonText);
};
