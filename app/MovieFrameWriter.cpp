/*
 * Turns images into PNG bytes and hands the work to an ordered queue in two steps: one encodes,
 * the other writes the file. A shared frame record carries the image into the first step and its
 * bytes into the second. A failed write leaves the file's name for finish() to return.
 */
#include "MovieFrameWriter.h"

#include "SafeFile.h"

#include <QDir>

#include <memory>

MovieFrameWriter::MovieFrameWriter(int maxPending) : queue(maxPending) {}

MovieFrameWriter::~MovieFrameWriter() { queue.finish(); }

QByteArray MovieFrameWriter::encode(const QImage& image)
{
    return SafeFile::encodeImage(image, "PNG");
}

bool MovieFrameWriter::writeFile(const QString& file, const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = QDir::toNativeSeparators(file) + QStringLiteral(": the frame could not be encoded");
        return false;
    }
    return SafeFile::writeWhole(file, bytes, error);
}

bool MovieFrameWriter::write(QImage image, const QString& file)
{
    if (image.isNull())
        return !queue.failed();
    struct Frame
    {
        QImage image;
        QByteArray png;
    };
    auto frame = std::make_shared<Frame>();
    frame->image = std::move(image);
    return queue.submit(
        [frame] {
            frame->png = encode(frame->image);
            // Drops the pixels at once, so a frame waiting to be written holds only its PNG bytes.
            frame->image = QImage();
        },
        [this, frame, file] {
            if (writeFile(file, frame->png, &failure))
                return true;
            firstFailure = file;
            return false;
        });
}

QString MovieFrameWriter::finish()
{
    queue.finish();
    return firstFailure;
}
