#pragma once
// The readers of surface and clip-plane files take a path: each fuzz input
// is written to one file per process, which the next input overwrites.
#include "SilentFeedback.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace FuzzInputFile {

// A scratch folder of this process under the system's temporary folder,
// removed at a normal exit (a crash leaves it, with the last input).
inline QString folder()
{
    static const QString* dir = [] {
        const QString* d = new QString(QDir::temp().filePath(QStringLiteral("kv_fuzz_%1").arg(qint64(::getpid()))));
        QDir().mkpath(*d);
        std::atexit([] { QDir(*dir).removeRecursively(); });
        return d;
    }();
    return *dir;
}

// Writes the bytes to folder()/name and returns that path.
inline QString write(const char* name, const std::uint8_t* data, std::size_t size)
{
    const QString path = folder() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        __builtin_trap(); // the harness itself cannot work
    return path;
}

// The readers report every file on stdout and every refused one in a box
// (stderr without a display); at fuzzing speed that only fills the log, and
// the crash reports go to stderr.
inline void quietStdout()
{
    static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)done;
    static SilentFeedback silent;
    Feedback::install(&silent);
}

} // namespace FuzzInputFile
