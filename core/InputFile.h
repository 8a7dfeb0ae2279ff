#pragma once
// The one way outside files come in. Before anything is read, what is not a
// regular file is refused (a FIFO would block the open or the read for good,
// a device such as /dev/zero never ends, a directory is no file); opens never
// block. Text files are read whole into memory, their size checked with
// fstat against a limit of their kind before a byte is read, and never more
// than that limit is read even when the file grows meanwhile; the readers
// then parse the bytes, so a reader always reaches the end of its input.
// Symbolic links to regular files are followed.
//
// Costs: one open, one fstat and one read per file.
#include <QByteArray>
#include <QString>

namespace InputFile {

// The largest file of each kind the program reads; well above any real one.
constexpr qint64 kSurfaceLimit = qint64(64) << 20; // OBJ surfaces
constexpr qint64 kTextLimit = qint64(1) << 20;     // every other text file: settings.ini, ".tfn", ".tf2",
                                                   // ".msr", clip planes, the RAW header, scale, spacing, "*.log"

// Opens name for reading, refusing what is not a regular file; the file
// descriptor (close it), or -1 with the cause in error. size receives the
// file's size.
int openRegular(const QString& name, QString* error = nullptr, qint64* size = nullptr);

// The whole file, at most limit bytes: false, with the cause in error
// ("File too large (... bytes; at most ... are read)"), for a larger file.
bool readText(const QString& name, qint64 limit, QByteArray& bytes, QString* error = nullptr);

// Whether name is (or links to) a regular file; the cause in error if not.
bool isRegular(const QString& name, QString* error = nullptr);

} // namespace InputFile
