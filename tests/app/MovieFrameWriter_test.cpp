// The movie frame writer: frames encoded on workers land as the same files
// with the same bytes as written one after the other on one thread, and a
// frame that cannot be written stops every later one. CTest runs it a
// second time on one thread.
#include "MovieFrameWriter.h"
#include "MovieRecorder.h"
#include "Parallel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A frame whose pixels name its number.
QImage frame(int k)
{
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + k * 13) & 255, (y * 5 + k) & 255, (x ^ y ^ k) & 255));
    return image;
}

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeMovie(const QString& dir, int frames, int threads)
{
    const int previous = Parallel::limitThreads(threads);
    {
        MovieFrameWriter writer(3);
        for (int k = 0; k < frames; ++k)
            ASSERT_TRUE(writer.write(frame(k), Movie::frameFile(dir, Movie::kFirstFrame + k)));
        EXPECT_TRUE(writer.finish().isEmpty());
    }
    Parallel::limitThreads(previous);
}

} // namespace

TEST(MovieFrameWriter, WorkersWriteTheFilesAndBytesOfAOneThreadRun)
{
    QTemporaryDir serial, parallel;
    writeMovie(serial.path(), 12, 1);
    writeMovie(parallel.path(), 12, Parallel::threadCount());
    for (int k = 0; k < 12; ++k) {
        const QString name = QString::number(Movie::kFirstFrame + k) + QStringLiteral(".png");
        const QByteArray bytes = contents(QDir(serial.path()).filePath(name));
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_EQ(bytes, contents(QDir(parallel.path()).filePath(name))) << name.toStdString();
        EXPECT_EQ(bytes, MovieFrameWriter::encode(frame(k)));
        QImage back;
        ASSERT_TRUE(back.loadFromData(bytes, "PNG"));
        EXPECT_FALSE(back.hasAlphaChannel()) << "frames are written without alpha";
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), frame(k));
    }
    EXPECT_EQ(QDir(parallel.path()).entryList(QDir::Files).size(), 12);
}

TEST(MovieFrameWriter, AFrameThatCannotBeWrittenStopsEveryLaterFrame)
{
    QTemporaryDir dir;
    // A directory in the place of frame 3: no file can be written there,
    // whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("100003.png")));
    MovieFrameWriter writer(2);
    int accepted = 0;
    for (int k = 0; k < 30; ++k) {
        if (!writer.write(frame(k), Movie::frameFile(dir.path(), Movie::kFirstFrame + k)))
            break;
        ++accepted;
    }
    EXPECT_EQ(writer.finish(), Movie::frameFile(dir.path(), 100003));
    EXPECT_GE(accepted, 3);
    EXPECT_LT(accepted, 30) << "write() never reported the failure";
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.join(' ').toStdString(), "100000.png 100001.png 100002.png");
}

TEST(MovieFrameWriter, ANullFrameWritesNothing)
{
    QTemporaryDir dir;
    MovieFrameWriter writer;
    EXPECT_TRUE(writer.write(QImage(), Movie::frameFile(dir.path(), 100000)));
    EXPECT_TRUE(writer.write(frame(1), Movie::frameFile(dir.path(), 100001)));
    EXPECT_TRUE(writer.finish().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "100001.png");
}
