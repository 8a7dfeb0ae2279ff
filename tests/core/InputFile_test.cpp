// How outside files are read: whole, up to their limit and not a byte more,
// and never at all when they are no regular file.
#include "InputFile.h"

#include "FailingDisk.h"
#include "SpecialFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The limit of 100 is inclusive: 100 bytes are read whole and 101 are refused, not cut to 100. An
// empty file counts as a success.
TEST(InputFile, ReadsAFileOfUpToItsLimitWholeAndRefusesOneByteMore)
{
    QTemporaryDir dir;
    const struct
    {
        qint64 size;
        bool read;
    } cases[] = {{0, true}, {1, true}, {99, true}, {100, true}, {101, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QString::number(c.size));
        const QByteArray text(int(c.size), 'a');
        writeBytes(path, text);
        // Old content must not survive either outcome: a refused file leaves the array empty,
        // never stale or partly filled.
        QByteArray bytes = "stale";
        QString error;
        EXPECT_EQ(InputFile::readText(path, 100, bytes, &error), c.read);
        EXPECT_EQ(bytes, c.read ? text : QByteArray());
        EXPECT_EQ(error.isEmpty(), c.read) << error.toStdString();
    }
}

TEST(InputFile, ALinkToARegularFileIsReadAndAMissingFileNamesTheCause)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("real"), "text");
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    QByteArray bytes;
    ASSERT_TRUE(InputFile::readText(dir.filePath("link"), 100, bytes));
    EXPECT_EQ(bytes, QByteArray("text"));
    QString error;
    EXPECT_FALSE(InputFile::readText(dir.filePath("none"), 100, bytes, &error));
    // This is the system's own text for a missing file, so the cause reaches the user and not just
    // the failure.
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

TEST(InputFile, WhatIsNoRegularFileIsRefusedWithoutBlocking)
{
    for (const SpecialFile& s : specialFiles()) {
        SCOPED_TRACE(s.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("f");
        ASSERT_TRUE(s.make(path, 100));
        // The watchdog has to stand before the first read, since a call that blocks would
        // otherwise hang the test instead of failing it.
        Watchdog watchdog(10);
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(InputFile::readText(path, 100, bytes, &error));
        EXPECT_TRUE(error.contains(s.cause)) << error.toStdString();
        // The sparse kinds are regular files refused for their size alone. So readText fails on
        // them as on the others, while isRegular and openRegular, which are given no limit, accept
        // them.
        const bool regular = QString(s.what).startsWith("sparse");
        EXPECT_EQ(InputFile::isRegular(path), regular);
        qint64 size = -1;
        const int fd = InputFile::openRegular(path, &error, &size);
        EXPECT_EQ(fd >= 0, regular);
        if (fd >= 0) {
            // One byte above the limit of 100 passed to make, the smallest size that readText must
            // refuse. The open descriptor belongs to the caller, who closes it.
            EXPECT_EQ(size, 101);
            ::close(fd);
        }
    }
}
