/*
 * Routes each modal run through one shared provider slot, falling back to exec() while the slot is
 * empty.
 */
#include "ModalDialogue.h"

#include <QDialog>
#include <QPushButton>

namespace {

ModalDialogue::Provider& installed()
{
    // Constructed on first use, so install() works even from another static initialiser.
    static ModalDialogue::Provider provider;
    return provider;
}

} // namespace

void ModalDialogue::run(QDialog* dialogue)
{
    if (installed())
        installed()(dialogue);
    else
        dialogue->exec();
}

ModalDialogue::Provider ModalDialogue::install(Provider provider)
{
    Provider previous = installed();
    installed() = std::move(provider);
    return previous;
}

ModalDialogue::Provider ModalDialogue::pressing(const QString& buttonText)
{
    return [buttonText](QDialog* dialogue) {
        if (!buttonText.isEmpty())
            for (QPushButton* b : dialogue->findChildren<QPushButton*>())
                if (b->text() == buttonText) {
                    b->click();
                    return;
                }
        dialogue->close();
    };
}
