#pragma once
// Writes the frames of a movie as PNG files while the GUI thread renders the
// next ones: each frame is encoded on a worker of the parallel layer and
// written in frame order, so the files, their names and their bytes are those
// of a serial run. At most a bounded number of frames wait at once, so the
// memory of a long movie stays flat. The first frame that cannot be written
// stops the writing: later frames are not written, and write() says so, so
// the movie stops as a serial one would at that frame.
//
// Costs: one PNG encoding per frame (the bulk of a movie's time at 512 or
// 1024 pixels) on a worker, one file write in order.
#include "OrderedQueue.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class MovieFrameWriter
{
public:
    // maxPending < 1: twice the thread count.
    explicit MovieFrameWriter(int maxPending = 0);
    ~MovieFrameWriter();

    // Queues the frame for file. A null image writes nothing (the number is
    // still used). Returns false once an earlier frame could not be written.
    bool write(QImage image, const QString& file);
    // Waits for every queued frame; the file of the first that could not be
    // written, or empty text.
    QString finish();

    // The PNG bytes of an image as written (default quality, no alpha for an
    // RGB32 frame); empty when the encoder failed.
    static QByteArray encode(const QImage& image);
    // Writes bytes to file through a temporary file; false on any failure,
    // with "file: cause" in error.
    static bool writeFile(const QString& file, const QByteArray& bytes, QString* error = nullptr);
    // "file: cause" of the first frame not written, once finish() returned it.
    const QString& failureDetails() const { return failure; }

private:
    Parallel::OrderedQueue queue;
    QString firstFailure; // written by the commits, which never overlap
    QString failure;
};
