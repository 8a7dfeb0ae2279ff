/*
 * Moves whole transfer-function texts between the editors and the disk and tells the user when
 * that fails. save settles the final name before it writes; read hands back the bytes unparsed,
 * and reportMalformed serves a caller whose parser rejects them. Failures are printed to stdout as
 * well as shown in a box, except for the refused overwrite, which only gets the box.
 */
#include "TransferFileText.h"

#include "Feedback.h"
#include "InputFile.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace TransferFileText
{

// Any three-character ending counts as an extension: with ".tfn", "ramp.dat" stays as it is, while
// "ramp" becomes "ramp.tfn" and "a.b" becomes "a.b.tfn".
QString withExtension(const QString& name, const QString& extension)
{
    if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('.'))
        return name + extension;
    return name;
}

bool save(const QString& chosen, const QString& extension, const std::string& text)
{
    const QString name = withExtension(chosen, extension);
    // The dialogue asked before overwriting the name it returned, not the one
    // with the extension added.
    if (name != chosen && QFileInfo::exists(name)) {
        Feedback::showWarning(QStringLiteral("ERROR"),
                              QStringLiteral("The file already exists and was not replaced:\n%1\n"
                                             "Choose it with its extension to replace it.")
                                  .arg(name));
        return false;
    }
    QString failure;
    if (!SafeFile::writeWhole(name, QByteArray::fromStdString(text), &failure)) {
        std::printf("Could not save %s\n", failure.toLocal8Bit().constData());
        // Flushed before the box opens, so the line is not held in a buffer while the user reads
        // it.
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save the transfer functions."),
                              failure);
        return false;
    }
    return true;
}

bool read(const QString& name, std::string& text)
{
    QByteArray bytes;
    QString cause;
    if (!InputFile::readText(name, InputFile::kTextLimit, bytes, &cause)) {
        std::printf("Could not open %s: %s\n", name.toLocal8Bit().constData(), cause.toLocal8Bit().constData());
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not open the transfer function file."),
                              QDir::toNativeSeparators(name) + QStringLiteral(": ") + cause);
        return false;
    }
    // text is assigned only after a successful read, so a failure leaves the caller's string
    // alone; the explicit length keeps any zero bytes.
    text.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

void reportMalformed(const QString& name, const std::string& error)
{
    std::printf("Not a transfer function file (%s): %s\n", error.c_str(), name.toLocal8Bit().constData());
    std::fflush(stdout);
    Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Not a transfer function file; nothing was changed."),
                          QDir::toNativeSeparators(name) + QStringLiteral(": ") + QString::fromStdString(error));
}

} // namespace TransferFileText
