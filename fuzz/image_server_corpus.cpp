// Seeds of the image-server reader: transfers as a server sends them, a
// fourth image, a null image, an image before metadata, a greyscale and an
// alpha image, and broken streams. The first byte of each chooses how the
// fuzz target cuts the stream.
#include "ImageServerMessages.h"

#include <QFile>
#include <QString>

namespace M = ImageServerMessages;

bool writeImageServerSeeds(const QString& dir)
{
    QImage grey(5, 4, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage alpha(3, 3, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 40));
    const QByteArray three =
        M::meta(4, 3, 3) + M::data(M::slice(4, 3, 0)) + M::data(M::slice(4, 3, 1)) + M::data(M::slice(4, 3, 2));
    const struct
    {
        const char* name;
        char cut;
        QByteArray bytes;
    } seeds[] = {
        {"three_slices", 0, three},
        {"three_slices_cut", 7, three},
        {"fourth_image", 3, three + M::data(M::slice(4, 3, 3))},
        {"null_image", 1, M::meta(2, 2, 1) + M::data(QImage())},
        {"image_first", 5, M::data(M::slice(2, 2, 0)) + M::meta(2, 2, 1) + M::data(M::slice(2, 2, 1))},
        {"grey_alpha", 11, M::meta(5, 4, 2) + M::data(grey) + M::data(alpha)},
        {"larger_image", 2, M::meta(2, 2, 1) + M::data(M::slice(6, 5, 1))},
        {"unknown_header", 0, M::headerOf(QStringLiteral("IMAGEFOO")) + M::meta(1, 1, 1)},
        {"truncated", 4, three.left(three.size() - 9)},
    };
    bool ok = true;
    for (const auto& s : seeds) {
        QFile f(dir + QLatin1Char('/') + QString::fromLatin1(s.name));
        ok &= f.open(QIODevice::WriteOnly) && f.write(QByteArray(1, s.cut) + s.bytes) == s.bytes.size() + 1;
    }
    return ok;
}
