/*
 * Saves a file by writing a temporary in the target's folder and renaming it over the target once
 * its bytes are synced. Data runs from writeData into the buffer, then through flushBuffer and
 * writeAll to the descriptor; prepare ends that stage before renameOver swaps the names. The steps
 * share fd, temporaryName and error: a latched error refuses further writes and commits, and
 * removeTemporary clears up whatever stage was reached. The order is open, write, then commit or
 * discard; commitAll runs the same two stages over several files.
 */
#include "SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 20;
// Leaves room for the dot, the suffix and ".old" within the 255 bytes a name
// may have.
constexpr int kMaxBaseBytes = 200;

// write() may take fewer bytes than asked, so the loop goes on where it stopped: of 100 bytes with
// 60 taken, p moves by 60 and 40 remain. With n = 0 the result is true at once; err is set only on
// failure.
bool writeAll(int fd, const char* p, std::size_t n, int& err)
{
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

void syncFolder(const QByteArray& file)
{
    QByteArray dir = file.left(file.lastIndexOf('/') + 1);
    if (dir.isEmpty())
        dir = ".";
    const int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d); // the rename itself reaches the disk; a folder that cannot sync loses nothing here
        ::close(d);
    }
}

} // namespace

SafeFile::SafeFile(const QString& targetIn) : target(targetIn) {}

SafeFile::~SafeFile()
{
    if (!committed)
        removeTemporary();
}

QString SafeFile::causeOf(int errnum)
{
    return QString::fromStdString(std::generic_category().message(errnum));
}

QString SafeFile::failureDetails() const
{
    return QDir::toNativeSeparators(target) + QStringLiteral(": ") + errorString();
}

// Only the first failure is recorded, so a follow-up such as the EBADF from prepare does not
// replace it. An errnum of 0 is stored as -1, because error == 0 means no failure.
bool SafeFile::fail(int errnum, const QString& cause)
{
    if (error == 0) {
        error = errnum != 0 ? errnum : -1;
        setErrorString(cause.isEmpty() ? causeOf(errnum) : cause);
    }
    return false;
}

bool SafeFile::open(OpenMode mode)
{
    if (isOpen() || committed || error)
        return false;
    if (mode & QIODevice::ReadOnly)
        return fail(EINVAL, QStringLiteral("A file being saved cannot be read"));
    if (target.isEmpty())
        return fail(ENOENT);
    const QFileInfo info(target);
    // rename() would replace the link itself, so target becomes the file it leads to. A dangling
    // link has no canonical path; the destination it names is used instead.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QByteArray path = QFile::encodeName(target);
    struct stat st;
    bool hadFile = false;
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            return fail(EINVAL, QStringLiteral("Not a regular file"));
        hadFile = true;
    } else if (errno != ENOENT) {
        // ENOENT just means a new file; any other error stops here, before anything is created.
        return fail(errno);
    }

    const int cut = path.lastIndexOf('/');
    const QByteArray dir = path.left(cut + 1);
    const QByteArray base = path.mid(cut + 1).left(kMaxBaseBytes);
    // O_EXCL fails on a name already taken, so no existing file is opened; another random number
    // is then tried, up to 16 times. For "d/a.txt" a name looks like "d/.a.txt.1f3c.tmp". The
    // shared folder matters because rename() cannot cross file systems.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const QByteArray name = dir + '.' + base + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        // 0666 lets the umask decide, as for any new file.
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            temporaryName = QFile::decodeName(name);
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    if (hadFile)
        ::fchmod(fd, st.st_mode & 07777); // the old file's permissions, as an editor keeps them
    buffer.reserve(kBufferSize);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SafeFile::writeData(const char* data, qint64 size)
{
    if (error || fd < 0 || size < 0)
        return -1;
    const std::size_t n = std::size_t(size);
    // Flushing first keeps the bytes in order: with 1,000,000 held, a write of 100,000 would pass
    // 1,048,576, so the held bytes go out and the new ones are buffered. A block of the buffer's
    // size or more finds the buffer empty below and goes straight to the file.
    if (buffer.size() + n > kBufferSize && !flushBuffer())
        return -1;
    if (n >= kBufferSize) {
        int err = 0;
        if (!writeAll(fd, data, n, err)) {
            fail(err);
            return -1;
        }
    } else {
        buffer.insert(buffer.end(), data, data + n);
    }
    return size;
}

bool SafeFile::flushBuffer()
{
    int err = 0;
    const bool ok = writeAll(fd, buffer.data(), buffer.size(), err);
    buffer.clear();
    return ok || fail(err);
}

bool SafeFile::prepare()
{
    if (error || fd < 0)
        return fail(EBADF);
    bool ok = flushBuffer();
    if (ok && ::fsync(fd) != 0)
        ok = fail(errno);
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    // Given up even when close() failed, so that removeTemporary does not close a number that may
    // by then belong to another file.
    fd = -1;
    QIODevice::close();
    return ok;
}

bool SafeFile::renameOver()
{
    const QByteArray to = QFile::encodeName(target);
    if (::rename(QFile::encodeName(temporaryName).constData(), to.constData()) != 0)
        return fail(errno);
    temporaryName.clear();
    committed = true;
    syncFolder(to);
    return true;
}

// May run at any stage and more than once. After a rename fd is -1 and the name is empty, so the
// target is not touched; commitAll relies on this when it discards files already renamed.
void SafeFile::removeTemporary()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (isOpen())
        QIODevice::close();
    if (!temporaryName.isEmpty()) {
        ::unlink(QFile::encodeName(temporaryName).constData());
        temporaryName.clear();
    }
    buffer.clear();
}

bool SafeFile::commit()
{
    if (committed)
        return true;
    const bool ok = prepare() && renameOver();
    if (!ok)
        removeTemporary();
    return ok;
}

void SafeFile::discard()
{
    removeTemporary();
}

bool SafeFile::commitAll(std::initializer_list<SafeFile*> files)
{
    auto discardAll = [&] {
        for (SafeFile* f : files)
            f->removeTemporary();
        return false;
    };
    for (SafeFile* f : files)
        if (!f->prepare())
            return discardAll();

    // Hard links keep the old files reachable until every rename is done.
    struct Old
    {
        QByteArray backup; // empty: there was no old file, or it could not be linked
        bool existed = false;
    };
    std::vector<Old> old;
    for (SafeFile* f : files) {
        Old o;
        const QByteArray t = QFile::encodeName(f->target);
        struct stat st;
        o.existed = ::stat(t.constData(), &st) == 0;
        if (o.existed) {
            const QByteArray b = QFile::encodeName(f->temporaryName) + ".old";
            if (::link(t.constData(), b.constData()) == 0)
                o.backup = b;
        }
        old.push_back(o);
    }
    auto dropBackups = [&] {
        for (const Old& o : old)
            if (!o.backup.isEmpty())
                ::unlink(o.backup.constData());
    };
    // i counts the renames done. If the third of three files fails, i is 2 and the inner loop
    // rolls back files 0 and 1; file 2 still has its old target.
    std::size_t i = 0;
    for (SafeFile* f : files) {
        if (!f->renameOver()) {
            std::size_t j = 0;
            for (SafeFile* g : files) {
                if (j == i)
                    break;
                const QByteArray t = QFile::encodeName(g->target);
                // Renaming the backup over the target brings the old contents back in one step;
                // its name is then cleared because dropBackups has nothing left to unlink. A
                // target that did not exist before is removed.
                if (!old[j].backup.isEmpty() && ::rename(old[j].backup.constData(), t.constData()) == 0)
                    old[j].backup.clear();
                else if (!old[j].existed)
                    ::unlink(t.constData());
                ++j;
            }
            dropBackups();
            return discardAll();
        }
        ++i;
    }
    dropBackups();
    return true;
}

bool SafeFile::writeWhole(const QString& target, const QByteArray& bytes, QString* error)
{
    SafeFile file(target);
    // The chain stops at the first failure, so commit runs only once all bytes were accepted.
    // Empty bytes pass as 0 == 0 and give an empty file.
    const bool ok = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        file.discard();
        if (error)
            *error = file.failureDetails();
    }
    return ok;
}

QByteArray SafeFile::encodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        bytes.clear();
    return bytes;
}

bool SafeFile::saveImage(const QImage& image, const QString& target, const char* format, QString* error)
{
    const QByteArray bytes = encodeImage(image, format);
    if (bytes.isEmpty()) {
        if (error)
            *error = QDir::toNativeSeparators(target) + QStringLiteral(": the image could not be encoded");
        return false;
    }
    return writeWhole(target, bytes, error);
}
