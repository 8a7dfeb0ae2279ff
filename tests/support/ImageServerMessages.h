#pragma once
// Messages of the image-server protocol as a server sends them (Qt data
// stream version Qt_4_0, big-endian): a qint32 size and the header string,
// a qint32 size and the body. For the client's tests, its benchmark and the
// fuzz target's seeds.
#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QIODevice>
#include <QString>
#include <functional>

namespace ImageServerMessages {

inline QByteArray stream(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out.setByteOrder(QDataStream::BigEndian);
    write(out);
    return bytes;
}

// A field with its size in front.
inline QByteArray sized(const QByteArray& field)
{
    return stream([&](QDataStream& out) { out << qint32(field.size()); }) + field;
}

inline QByteArray headerOf(const QString& name)
{
    return sized(stream([&](QDataStream& out) { out << name; }));
}

inline QByteArray meta(int x, int y, int z, int c = 3, int t = 1)
{
    return headerOf(QStringLiteral("IMAGEMETA")) +
           sized(stream([&](QDataStream& out) { out << qint32(x) << qint32(y) << qint32(z) << qint32(c) << qint32(t); }));
}

// An image in its data-stream form (a marker, then PNG).
inline QByteArray imageField(const QImage& image)
{
    return stream([&](QDataStream& out) { out << image; });
}

inline QByteArray data(const QImage& image)
{
    return headerOf(QStringLiteral("IMAGEDATA")) + sized(imageField(image));
}

// A w x h slice whose pixel (i, j) is (i + 16 * seed, j, seed) modulo 256.
inline QImage slice(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            image.setPixel(i, j, qRgb((i + 16 * seed) & 255, j & 255, seed & 255));
    return image;
}

} // namespace ImageServerMessages
