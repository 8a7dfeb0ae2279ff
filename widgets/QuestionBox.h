#pragma once
// A modal Yes/No question (warning icon, No the default button) run through
// ModalDialogue, so tests answer it by pressing one of its buttons.
#include <QString>

class QWidget;

class QuestionBox
{
public:
    // True only when Yes was pressed; closing the box answers No.
    static bool askYesNo(QWidget* parent, const QString& title, const QString& text);
};
