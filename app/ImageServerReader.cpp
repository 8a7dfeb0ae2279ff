/*
 * Decodes a stream of framed messages: a four-byte size, a header string, a second four-byte size,
 * then five volume numbers or one image. Each call of step() goes as far as the buffered bytes
 * allow and keeps its place in the member fields, so a message may arrive in pieces over many
 * calls. Sizes are checked against limits before a frame is allocated, and a frame is taken from
 * the device whole or not at all. Metadata restarts the slice count; each image after it takes the
 * next slice number.
 */
#include "ImageServerReader.h"

#include "VolumeData.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <cstdarg>

namespace {

const QString kMeta = QStringLiteral("IMAGEMETA");
const QString kData = QStringLiteral("IMAGEDATA");

void setUp(QDataStream& s)
{
    // The layout of strings and images depends on the stream version, so it is pinned. The streams
    // over inner frames start with Qt's defaults and need this call as well.
    s.setVersion(QDataStream::Qt_4_0);
    s.setByteOrder(QDataStream::BigEndian);
}

// One qint32 taken as a whole or not at all.
bool readInt(QDataStream& in, qint32& value)
{
    in.startTransaction();
    qint32 v = 0;
    in >> v;
    if (!in.commitTransaction())
        return false;
    value = v;
    return true;
}

// Exactly size bytes (all buffered), or nothing.
bool readFrame(QDataStream& in, qint32 size, QByteArray& frame)
{
    in.startTransaction();
    frame.resize(size);
    // A short read has to mark the stream as failed, since that status makes the commit roll back
    // and put the bytes back in the device.
    if (in.readRawData(frame.data(), size) != size)
        in.setStatus(QDataStream::ReadPastEnd);
    return in.commitTransaction();
}

} // namespace

void ImageServerReader::print(const char* format, ...) const
{
    if (!console)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(console, format, args);
    va_end(args);
}

// Records and prints the reason but leaves the message fields and the device as they stand. The
// position in the stream is then lost, so reset() has to come before the reader takes a new
// stream.
ImageServerReader::Step ImageServerReader::fail(const QString& why)
{
    error = why;
    print("ERROR: image server: %s; the connection is closed.\n", why.toLocal8Bit().constData());
    return Step::Error;
}

void ImageServerReader::reset()
{
    *this = ImageServerReader{console};
}

ImageServerReader::ImageServerReader(std::FILE* out) : console(out) {}

// Returns to the message boundary: with headerRead at 0 the next step() starts on a header size.
// The volume sizes, the image and the slice count outlive the message.
void ImageServerReader::finishMessage()
{
    metaSize = imageSize = headerSize = headerRead = 0;
    header.clear();
    printedStage = NONE;
}

// Delivers at most one message per call, so after Meta or Image the caller has to call again for
// messages already buffered. Idle means fewer than four bytes at a message boundary; Wait means a
// message has begun and needs more.
ImageServerReader::Step ImageServerReader::step(QIODevice& device)
{
    QDataStream in(&device);
    setUp(in);

    if (headerRead == 0) {
        // At a message boundary nothing is due until a whole size is there.
        if (headerSize == 0 && device.bytesAvailable() < 4)
            return Step::Idle;
        if (printedStage != HEADER) {
            print("Reading header...\n");
            printedStage = HEADER;
        }
        if (headerSize == 0) {
            print("Reading header size...\n");
            qint32 size = 0;
            // The result can go unchecked: a failed read leaves size at 0, which the range test
            // below rejects.
            readInt(in, size);
            if (size <= 0 || size > maxHeaderBytes)
                return fail(QStringLiteral("header size %1 is outside 1..%2").arg(size).arg(maxHeaderBytes));
            headerSize = size;
        }
        if (device.bytesAvailable() < headerSize)
            return Step::Wait;
        QByteArray frame;
        if (!readFrame(in, headerSize, frame))
            return Step::Wait;
        QDataStream f(frame);
        setUp(f);
        // The string's own length must lie inside the frame before it is read.
        quint32 bytes = 0;
        f >> bytes;
        // The length counts bytes of two-byte characters, with 0xffffffff for a null string.
        // "IMAGEMETA" has 9 characters, so 18 bytes, and needs a frame of at least 22.
        if (bytes != 0xffffffffu && (bytes % 2 != 0 || qint64(bytes) > qint64(frame.size()) - 4))
            return fail(QStringLiteral("header string of %1 bytes in a header of %2").arg(bytes).arg(frame.size()));
        f.device()->seek(0);
        QString text;
        f >> text;
        if (f.status() != QDataStream::Ok)
            return fail(QStringLiteral("unreadable header"));
        header = text;
        print("header_string: %s\n", header.toLocal8Bit().constData());
        headerRead = 1;
    }

    if (header == kMeta) {
        if (metaSize == 0) {
            if (device.bytesAvailable() < 4)
                return Step::Wait;
            print("Reading image metadata size...\n");
            qint32 size = 0;
            readInt(in, size);
            if (size <= 0 || size > maxMetaBytes)
                return fail(QStringLiteral("metadata size %1 is outside 1..%2").arg(size).arg(maxMetaBytes));
            metaSize = size;
        }
        if (printedStage != BODY) {
            print("reading image metadata .");
            printedStage = BODY;
        }
        if (device.bytesAvailable() < metaSize) {
            print(".");
            return Step::Wait;
        }
        QByteArray frame;
        if (!readFrame(in, metaSize, frame))
            return Step::Wait;
        print("\n");
        QDataStream f(frame);
        setUp(f);
        // Five numbers take 20 bytes. A shorter frame fails the status test below; bytes beyond
        // the twentieth are ignored.
        qint32 v[5] = {};
        for (qint32& value : v)
            f >> value;
        if (f.status() != QDataStream::Ok)
            return fail(QStringLiteral("metadata of %1 bytes holds no five sizes").arg(frame.size()));
        print("metadata(%d,%d,%d,%d,%d)\n", v[0], v[1], v[2], v[3], v[4]);
        // Channels and time points are not used; the volume must fit the data model.
        if (VolumeData::voxelBytes(v[0], v[1], v[2]) == 0)
            return fail(QStringLiteral("a volume of %1 x %2 x %3 voxels is outside the data model")
                            .arg(v[0])
                            .arg(v[1])
                            .arg(v[2]));
        volumeX = v[0];
        volumeY = v[1];
        volumeZ = v[2];
        channels = v[3];
        timePoints = v[4];
        finishMessage();
        count = 0;
        return Step::Meta;
    }

    if (header == kData) {
        if (imageSize == 0) {
            if (device.bytesAvailable() < 4)
                return Step::Wait;
            print("Reading image size...\n");
            qint32 size = 0;
            readInt(in, size);
            if (size <= 0 || size > maxImageBytes)
                return fail(QStringLiteral("image size %1 is outside 1..%2").arg(size).arg(maxImageBytes));
            imageSize = size;
        }
        if (printedStage != BODY) {
            print("Reading image.");
            printedStage = BODY;
        }
        if (device.bytesAvailable() < imageSize) {
            print(".");
            return Step::Wait;
        }
        QByteArray frame;
        if (!readFrame(in, imageSize, frame))
            return Step::Wait;
        print("\n");
        QBuffer buffer(&frame);
        buffer.open(QIODevice::ReadOnly);
        QDataStream f(&buffer);
        setUp(f);
        // A null image is a marker 0 alone; any other must decode.
        qint32 marker = 0;
        f >> marker;
        QImage read;
        if (f.status() == QDataStream::Ok && marker != 0) {
            // The image reader expects the marker too, so the buffer goes back to its start after
            // the peek.
            buffer.seek(0);
            f >> read;
        }
        if (f.status() != QDataStream::Ok || (marker != 0 && read.isNull()))
            return fail(QStringLiteral("an image of %1 bytes that does not decode").arg(frame.size()));
        image = read;
        print("image: %d x %d\n", image.width(), image.height());
        // Taken before the increment: the first image after metadata gets slice 0 and leaves count
        // at 1. A null image uses up a slice number as well.
        slice = count;
        ++count;
        finishMessage();
        print("zhelper %d\n", count);
        return Step::Image;
    }

    // The stream cannot be resynchronised past a header it does not know.
    return fail(QStringLiteral("unknown header \"%1\"").arg(header.left(32)));
}
