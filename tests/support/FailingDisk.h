#pragma once
// A disk that fills up, without root or a mount: for its lifetime a file of
// this process cannot grow past a few bytes (RLIMIT_FSIZE), and with SIGXFSZ
// ignored the write that would pass the limit fails with EFBIG ("File too
// large") as a full disk's fails with ENOSPC. Also a snapshot of a folder's
// files, to show that a failed save left every old file byte for byte and no
// temporary behind.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before{};
    void (*previousHandler)(int) = SIG_DFL;
};

// Every entry of dir, hidden ones included, with the bytes of the files
// (folders as "<dir>").
inline QMap<QString, QByteArray> folderContents(const QString& dir)
{
    QMap<QString, QByteArray> files;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(d.filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>");
    }
    return files;
}

inline void writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Root writes into read-only folders all the same: such cases only mean
// something for other users.
inline bool permissionsStopUs()
{
    return geteuid() != 0;
}
