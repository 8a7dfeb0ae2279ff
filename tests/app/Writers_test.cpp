// Every writer of the program on a disk that fills up part-way, in a folder
// that is gone and in one that cannot be written: the old files stay byte for
// byte, no temporary is left, the writer says it failed, and what the user is
// shown names the file and the cause.
#include "CellAnalyzer.h"
#include "ConsoleCapture.h"
#include "FailingDisk.h"
#include "MeshListObject.h"
#include "MovieFrameWriter.h"
#include "PlaneWidgetInCube.h"
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"
#include "TransferFileText.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// Noise compresses badly, so every image and volume file is larger than the
// limit below.
void fillNoise(VolumeData& v, int w, int h, int d)
{
    QRandomGenerator random(7);
    fillVolume(v, w, h, d, false, [&](int, int, int) {
        const quint32 n = random.generate();
        return std::array<unsigned char, 3>{static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                            static_cast<unsigned char>(n >> 16)};
    });
}

QImage noiseImage()
{
    QImage image(64, 64, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

struct Writer
{
    const char* name;
    // What each run replaces: these files exist with old contents before.
    QStringList oldFiles;
    // The file the user must be told about when writing fails, and when the
    // folder cannot take a new file.
    QString named, namedWhenRefused;
    // Runs the writer into dir; true when it reports success. details
    // receives what the user is shown below the message.
    std::function<bool(const QString& dir, RecordingFeedback& feedback, QString& details)> save;
};

// What the writers that show their own box showed below its text.
QString lastDetails(const RecordingFeedback& feedback)
{
    return feedback.messages.empty() ? QString() : feedback.messages.back().informative;
}

std::vector<Writer> writers()
{
    return {
        {"RAW pair", {"v.dat", "v.raw"}, "v.raw", "v.dat",
         [](const QString& dir, RecordingFeedback& feedback, QString& details) {
             VolumeData volume;
             VOLIO io;
             io.volume = &volume;
             fillNoise(volume, 24, 24, 8);
             const bool ok = io.save_RAW(dir + "/v.dat");
             details = lastDetails(feedback);
             if (!ok && !feedback.messages.empty()) { // the box text the program has always shown
                 EXPECT_EQ(feedback.messages.back().text, QStringLiteral("Could not save file. \n"));
             }
             return ok;
         }},
        {"PNG stack", {"Slice000.png", "voxelscale.txt"}, "Slice000.png", "", // the folder
         [](const QString& dir, RecordingFeedback& feedback, QString& details) {
             VolumeData volume;
             VOLIO io;
             io.volume = &volume;
             fillNoise(volume, 48, 48, 4);
             const bool ok = io.save_PNG(dir);
             details = lastDetails(feedback);
             return ok;
         }},
        {".tfn file", {"t.tfn"}, "t.tfn", "t.tfn",
         [](const QString& dir, RecordingFeedback& feedback, QString& details) {
             const bool ok = TransferFileText::save(dir + "/t.tfn", ".tfn", std::string(64 * 1024, '1'));
             details = lastDetails(feedback);
             return ok;
         }},
        {"Cells.txt", {"Cells.txt"}, "Cells.txt", "Cells.txt",
         [](const QString& dir, RecordingFeedback&, QString& details) {
             CellAnalyzer analyzer;
             analyzer.centres.assign(3000, Vector(1.25f, 2.5f, 3.75f));
             analyzer.axes.assign(3000, Vector(0.125f, 0.25f, 0.5f));
             const bool ok = analyzer.writeReport(dir + "/Cells.txt");
             details = analyzer.error; // the view shows it in its box
             return ok;
         }},
        {"clip planes", {"p.slc"}, "p.slc", "p.slc",
         [](const QString& dir, RecordingFeedback& feedback, QString& details) {
             PlaneWidgetInCube planes;
             planes.init_box(40, 30, 20); // six planes: about 5 KB
             bool ok = false;
             printedBy([&] { ok = planes.save(dir + "/p.slc"); });
             details = lastDetails(feedback);
             return ok;
         }},
        {"OBJ surface", {"Cell1.obj"}, "Cell1.obj", "Cell1.obj",
         [](const QString& dir, RecordingFeedback& feedback, QString& details) {
             MeshListObject list;
             std::vector<Vector> vertices;
             std::vector<Mesh::FaceIndices> faces;
             for (int i = 0; i < 3000; ++i)
                 vertices.push_back(Vector(0.1f * float(i), 1.0f / float(i + 1), 3.0f));
             for (int i = 0; i + 2 < 3000; ++i)
                 faces.push_back({i, i + 1, i + 2});
             int failures = 0;
             printedBy([&] {
                 list.new_mesh().set_data(vertices, faces);
                 list.add("Cell1", Vector(1, 0.5f, 0.25f), 80, 128, 3.0f, 1.5f, 0);
                 failures = list.save(dir);
             });
             details = lastDetails(feedback);
             return failures == 0;
         }},
        {"movie frame", {"100000.png"}, "100000.png", "100000.png",
         [](const QString& dir, RecordingFeedback&, QString& details) {
             MovieFrameWriter writer;
             writer.write(noiseImage(), dir + "/100000.png");
             const bool ok = writer.finish().isEmpty();
             details = writer.failureDetails(); // the movie's "Warning..." shows it
             return ok;
         }},
    };
}

} // namespace

TEST(Writers, EachWritesItsFilesWhenNothingFails)
{
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        for (const QString& f : w.oldFiles)
            writeBytes(dir.filePath(f), "old");
        RecordingFeedback feedback;
        QString details;
        EXPECT_TRUE(w.save(dir.path(), feedback, details));
        EXPECT_TRUE(feedback.messages.empty());
        for (const QString& f : w.oldFiles)
            EXPECT_NE(folderContents(dir.path()).value(f), QByteArray("old")) << f.toStdString();
        for (const QString& f : folderContents(dir.path()).keys())
            EXPECT_FALSE(f.startsWith('.')) << "left behind: " << f.toStdString();
    }
}

TEST(Writers, AFailureKeepsEveryOldFileLeavesNoTemporaryAndNamesTheFileAndTheCause)
{
    struct Fault
    {
        const char* what;
        const char* folder; // below the test folder; created with the old files
        const char* cause;
        rlim_t sizeLimit = RLIM_INFINITY;
        bool readOnly = false;
    };
    const Fault faults[] = {
        {"disk full part-way", "", "File too large", 512},
        {"folder gone", "gone", "No such file or directory"},
        {"read-only folder", "ro", "Permission denied", RLIM_INFINITY, true},
    };
    for (const Writer& w : writers()) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(w.name) + ", " + fault.what);
            if (fault.readOnly && !permissionsStopUs())
                continue;
            QTemporaryDir top;
            const QString dir = top.filePath(fault.folder);
            const bool gone = QString(fault.folder) == "gone";
            if (!gone) {
                QDir().mkpath(dir);
                for (const QString& f : w.oldFiles)
                    writeBytes(dir + "/" + f, "old " + f.toUtf8());
            }
            if (fault.readOnly)
                chmod(QFile::encodeName(dir).constData(), 0555);
            const auto before = folderContents(dir);
            RecordingFeedback feedback;
            QString details;
            bool ok = true;
            {
                FileSizeLimit limit(fault.sizeLimit);
                ok = w.save(dir, feedback, details);
            }
            chmod(QFile::encodeName(dir).constData(), 0755);
            EXPECT_FALSE(ok);
            EXPECT_EQ(folderContents(dir), before);
            EXPECT_TRUE(details.contains(QDir::toNativeSeparators(dir))) << details.toStdString();
            EXPECT_TRUE(details.contains(fault.sizeLimit != RLIM_INFINITY ? w.named : w.namedWhenRefused))
                << details.toStdString();
            EXPECT_TRUE(details.contains(fault.cause)) << details.toStdString();
        }
    }
}
