/*
 * Opens files without blocking, judges their kind from file status and reads text whole within a
 * byte limit. readText takes its descriptor and first size from openRegular and then owns that
 * descriptor, closing it on success and on failure alike. isRegular makes the same check by path,
 * without opening anything.
 */
#include "InputFile.h"

#include "SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO), not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a regular file");
    return QStringLiteral("not a regular file");
}

// The constant false lets a failing caller store the cause and return in one statement; a null
// error drops the cause.
bool setError(QString* error, const QString& cause)
{
    if (error)
        *error = cause;
    return false;
}

} // namespace

int openRegular(const QString& name, QString* error, qint64* size)
{
    // O_NONBLOCK: opening a FIFO without a writer would wait for one forever.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, SafeFile::causeOf(errno));
        return -1;
    }
    // The status comes from the descriptor, not the name, so the file checked is the one read even
    // if the name is replaced meanwhile.
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        setError(error, known ? kindOf(st.st_mode) : SafeFile::causeOf(errno));
        ::close(fd);
        return -1;
    }
    // Reads of a regular file block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = qint64(st.st_size);
    return fd;
}

bool readText(const QString& name, qint64 limit, QByteArray& bytes, QString* error)
{
    bytes.clear();
    qint64 size = 0;
    const int fd = openRegular(name, error, &size);
    if (fd < 0)
        return false;
    auto tooLarge = [&](qint64 seen) {
        ::close(fd);
        bytes.clear();
        return setError(error, QStringLiteral("File too large (%1 bytes; at most %2 are read)").arg(seen).arg(limit));
    };
    if (size > limit)
        return tooLarge(size);
    // One byte more than the limit shows a file that grew past it meanwhile.
    bytes.resize(qsizetype(size < limit ? size + 1 : limit + 1));
    // A 10-byte file gets an 11-byte buffer, so if it has not grown the loop ends on a read of 0
    // bytes, not on a full buffer.
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            // Taken before close(), which may overwrite errno.
            const QString cause = SafeFile::causeOf(errno);
            ::close(fd);
            bytes.clear();
            return setError(error, cause);
        }
        if (r == 0)
            break;
        got += r;
        // With a limit of 100, a full 11-byte buffer grows to 22, 44, 88 and finally 101 bytes,
        // where the 101st byte proves the file too large.
        if (got == bytes.size() && got <= limit)
            bytes.resize(qsizetype(std::min(limit + 1, got * 2))); // it grew: read on up to the limit
    }
    if (got > limit)
        return tooLarge(got);
    ::close(fd);
    bytes.resize(qsizetype(got));
    return true;
}

bool isRegular(const QString& name, QString* error)
{
    struct stat st;
    if (::stat(QFile::encodeName(name).constData(), &st) != 0)
        return setError(error, SafeFile::causeOf(errno));
    if (!S_ISREG(st.st_mode))
        return setError(error, kindOf(st.st_mode));
    return true;
}

} // namespace InputFile
