#pragma once
// The file dialogues of the main window and the editors, behind a hook so
// tests answer them without a dialogue. Each returns an empty text when the
// user cancels.
#include <QString>
#include <functional>

class QWidget;

class FileDialogue
{
public:
    enum Kind { OPEN_FILE, SAVE_FILE, DIRECTORY };
    using Provider =
        std::function<QString(Kind kind, QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>;

    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    // Directories only, symbolic links not resolved.
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Replaces the dialogues (an empty provider restores QFileDialog); returns the previous one.
    static Provider install(Provider provider);
};
