#include "TransferFileText.h"

#include "Feedback.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TransferFileText
{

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
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        Feedback::showWarning(QStringLiteral("ERROR"),
                              QStringLiteral("Could not save the transfer functions:\n%1\n%2")
                                  .arg(name, file.errorString()));
        return false;
    }
    return true;
}

bool read(const QString& name, std::string& text)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Feedback::showWarning(QStringLiteral("ERROR"),
                              QStringLiteral("Could not open the transfer function file:\n%1\n%2")
                                  .arg(name, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    text.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

void reportMalformed(const QString& name, const std::string& error)
{
    Feedback::showWarning(QStringLiteral("ERROR"),
                          QStringLiteral("Not a transfer function file (%1); nothing was changed:\n%2")
                              .arg(QString::fromStdString(error), name));
}

} // namespace TransferFileText
