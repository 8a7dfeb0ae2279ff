#pragma once
// Files that are not what their names say, for the readers' tests: a FIFO
// with no writer (an open or read of it blocks for good), a link to
// /dev/zero (a read never ends), a sparse file one byte over a size limit
// (costs no disk), a folder where a file is expected. A watchdog ends the
// test process if a call hangs, so a hang fails at once instead of at the
// CTest timeout.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct SpecialFile
{
    const char* what;
    const char* cause; // what the message must say
    // Makes the file at path; limit is the reader's size limit.
    bool (*make)(const QString& path, qint64 limit);
};

inline const std::vector<SpecialFile>& specialFiles()
{
    static const std::vector<SpecialFile> files = {
        {"FIFO", "a pipe (FIFO)",
         [](const QString& p, qint64) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to /dev/zero", "a device",
         [](const QString& p, qint64) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"sparse file over the limit", "File too large",
         [](const QString& p, qint64 limit) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.resize(limit + 1);
         }},
        {"folder", "a folder", [](const QString& p, qint64) { return QDir().mkdir(p); }},
    };
    return files;
}

// Ends the process with SIGALRM when not disarmed within seconds.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

// The peak resident size of this process so far, in MiB.
inline long peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
