/*
 * Sends file and directory requests to an installed provider, or to Qt's own dialogues when none
 * is set. The three requests share one provider, which can tell them apart by its first argument.
 */
#include "FileDialogue.h"

#include <QFileDialog>

namespace {

// The local static is built on first use, so install does not depend on the order of static
// initialisation.
FileDialogue::Provider& installed()
{
    static FileDialogue::Provider provider;
    return provider;
}

} // namespace

QString FileDialogue::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    if (installed())
        return installed()(OPEN_FILE, parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FileDialogue::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    if (installed())
        return installed()(SAVE_FILE, parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString FileDialogue::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    // A directory request has no filter, so the provider gets an empty string.
    if (installed())
        return installed()(DIRECTORY, parent, caption, dir, QString());
    return QFileDialog::getExistingDirectory(parent, caption, dir,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

FileDialogue::Provider FileDialogue::install(Provider provider)
{
    // Copied before the assignment overwrites it, so that a caller can put it back later.
    Provider previous = installed();
    installed() = std::move(provider);
    return previous;
}
