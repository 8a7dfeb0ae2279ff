/*
 * Builds the box on the stack, runs it through ModalDialogue and reads the answer from
 * clickedButton(), since run() returns nothing.
 */
#include "QuestionBox.h"

#include "ModalDialogue.h"

#include <QMessageBox>

bool QuestionBox::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    ModalDialogue::run(&box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}
