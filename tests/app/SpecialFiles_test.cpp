// Every reader of outside files given a FIFO, an endless device, a file over
// its size limit or a folder: it returns at once, its memory stays bounded,
// what was loaded stays as it was, and a box names the file and the cause.
#include "ConsoleCapture.h"
#include "FailingDisk.h"
#include "InputFile.h"
#include "MeshListObject.h"
#include "PlaneWidgetInCube.h"
#include "RecordingFeedback.h"
#include "SpecialFiles.h"
#include "SyntheticVolume.h"
#include "TransferFileText.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct Outcome
{
    bool loaded = false;
    bool unchanged = false; // what the reader would replace is as before
};

struct Reader
{
    const char* name;
    const char* file;      // the special file's name in the folder
    qint64 limit;          // its size limit; 0: the reader reads no more than a header declares
    bool loadsAnyway;      // the special file is a side file: the load goes on without it
    std::function<Outcome(const QString& dir)> read;
};

void smallVolume(VolumeData& v)
{
    fillVolume(v, 4, 4, 4, false, [](int x, int, int) { return std::array<unsigned char, 3>{uchar(x), 9, 9}; });
}

Outcome loadRaw(const QString& dir)
{
    VolumeData volume;
    smallVolume(volume);
    const unsigned char* before = volume.voxels;
    VOLIO io;
    io.volume = &volume;
    Outcome o;
    printedBy([&] { o.loaded = io.load_RAW(dir + "/v.dat", CHANNEL_RGBA); });
    o.unchanged = volume.voxels == before && volume.width == 4 && volume.spacing.x == 1.0f;
    return o;
}

std::vector<Reader> readers()
{
    return {
        {"RAW header", "v.dat", InputFile::kTextLimit, false,
         [](const QString& dir) {
             writeBytes(dir + "/v.raw", QByteArray(8 * 8 * 8, char(5)));
             return loadRaw(dir);
         }},
        {"RAW voxels", "v.raw", 0, false,
         [](const QString& dir) {
             writeBytes(dir + "/v.dat", "Resolution: 8 8 8\n");
             return loadRaw(dir);
         }},
        {"voxel spacing", "voxelspacing.txt", InputFile::kTextLimit, true,
         [](const QString& dir) {
             writeBytes(dir + "/v.dat", "Resolution: 8 8 8\n");
             writeBytes(dir + "/v.raw", QByteArray(8 * 8 * 8, char(5)));
             Outcome o = loadRaw(dir);
             o.unchanged = true; // the load itself is wanted; the spacing stays at its default
             return o;
         }},
        {"OBJ surface", "s.obj", InputFile::kSurfaceLimit, false,
         [](const QString& dir) {
             MeshListObject list;
             Outcome o;
             printedBy([&] { o.loaded = list.load(dir + "/s.obj"); });
             o.unchanged = list.names.empty() && list.meshes.empty();
             return o;
         }},
        {"transfer function", "t.tfn", InputFile::kTextLimit, false,
         [](const QString& dir) {
             std::string text = "unchanged";
             Outcome o;
             o.loaded = TransferFileText::read(dir + "/t.tfn", text);
             o.unchanged = text == "unchanged";
             return o;
         }},
        {"clip planes", "p.slc", InputFile::kTextLimit, false,
         [](const QString& dir) {
             PlaneWidgetInCube planes;
             planes.init_box(10, 6, 4);
             const Vector before = planes.planes[0].centre;
             Outcome o;
             printedBy([&] { o.loaded = planes.load_planes(dir + "/p.slc"); });
             o.unchanged = planes.planes.size() == 6 && planes.planes[0].centre == before;
             return o;
         }},
    };
}

} // namespace

TEST(SpecialFiles, EveryReaderRefusesThemAtOnceAndSaysWhy)
{
    const long before = peakMiB();
    for (const Reader& r : readers()) {
        for (const SpecialFile& s : specialFiles()) {
            if (r.limit == 0 && QString(s.what).startsWith("sparse"))
                continue;
            SCOPED_TRACE(std::string(r.name) + ", " + s.what);
            QTemporaryDir dir;
            const QString path = dir.filePath(r.file);
            ASSERT_TRUE(s.make(path, r.limit));
            RecordingFeedback feedback;
            Outcome o;
            {
                Watchdog watchdog(20);
                o = r.read(dir.path());
            }
            EXPECT_EQ(o.loaded, r.loadsAnyway);
            EXPECT_TRUE(o.unchanged);
            ASSERT_FALSE(feedback.messages.empty());
            const QString shown = feedback.messages.front().informative;
            EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(path))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(s.cause)) << shown.toStdString();
        }
    }
    // Nothing was read whole: a read of the endless device or of the sparse
    // files would have taken hundreds of megabytes.
    EXPECT_LT(peakMiB() - before, 100);
}
