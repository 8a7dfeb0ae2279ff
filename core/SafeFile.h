#pragma once
// The one save path of every writer: the bytes go into a temporary file
// beside the target, every write, the final flush, fsync and close are
// checked, and only then is the temporary renamed over the target. On any
// failure, or when the writer gives up (a cancel), the temporary is removed
// and the old file stays byte for byte. QSaveFile is not used because Qt 6.4's
// commit() reports success after a failed final flush (ENOSPC, EFBIG).
//
// A SafeFile is a write-only, sequential QIODevice, so the text and image
// writers that take a QIODevice write into it directly. Writes are buffered
// (1 MiB); the first failed one latches, later writes are refused, and
// errorString() keeps the cause of the first failure. One instance is used by
// one thread at a time; different instances may run on different threads.
//
// Costs: one fsync per file, so a file is on the disk when commit() returns.
#include <QIODevice>
#include <QString>

#include <initializer_list>
#include <vector>

class QImage;

class SafeFile : public QIODevice
{
public:
    explicit SafeFile(const QString& target);
    ~SafeFile() override; // discards an uncommitted temporary

    // Creates the temporary file. Fails (nothing created) when the target
    // exists and is not a regular file, or the folder cannot be written. A
    // symbolic link to a regular file is followed: the file it names is
    // replaced, the link stays. Only writing is possible.
    bool open() { return open(QIODevice::WriteOnly); }
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }

    // Flushes, fsyncs, closes and renames over the target. False, with the
    // temporary removed and the target untouched, on any failure.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();

    // Commits several files as one unit: all are written out first, then
    // renamed in order; if one rename fails the files already renamed get
    // their old contents back. Every file is committed or discarded after it.
    static bool commitAll(std::initializer_list<SafeFile*> files);

    // The whole file in one call; error receives the cause on failure.
    static bool writeWhole(const QString& target, const QByteArray& bytes, QString* error = nullptr);
    // The image's bytes in the given format; empty when it cannot be encoded.
    static QByteArray encodeImage(const QImage& image, const char* format);
    // An image in the given format (PNG) through writeWhole.
    static bool saveImage(const QImage& image, const QString& target, const char* format, QString* error = nullptr);

    const QString& fileName() const { return target; }
    bool failed() const { return error != 0; }
    // "file: cause", as the informative text of a failure box.
    QString failureDetails() const;
    // The cause of a failure as errno text ("No space left on device").
    static QString causeOf(int errnum);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushBuffer();
    bool fail(int errnum, const QString& cause = QString());
    bool prepare(); // flush, fsync, close: the temporary is complete
    bool renameOver();
    void removeTemporary();

    QString target;        // the file replaced (links resolved)
    QString temporaryName; // beside it, empty when none exists
    int fd = -1;
    int error = 0;
    bool committed = false;
    std::vector<char> buffer;
};
