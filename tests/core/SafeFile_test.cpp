// The one save path: a failure at any point (a full disk part-way, a missing
// or read-only folder, a target that is no file) keeps the old file byte for
// byte, leaves no temporary and names the cause; a pair of files changes
// together or not at all.
#include "SafeFile.h"

#include "FailingDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// Differs from everything the tests write later, so a byte comparison tells a kept file from a
// replaced one.
const QByteArray kOld = "the old contents\n";

// 65536 bytes, sixteen times the 4096-byte limit used below, so a write under that limit has to
// break off part-way.
QByteArray bigText()
{
    return QByteArray(64 * 1024, 'n');
}

} // namespace

TEST(SafeFile, ReplacesTheFileWithExactlyTheBytesWrittenAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.txt");
    writeBytes(target, kOld);
    const QByteArray bytes = bigText() + QByteArray(3 * 1024 * 1024, 'b'); // past the buffer too
    QString error;
    ASSERT_TRUE(SafeFile::writeWhole(target, bytes, &error)) << error.toStdString();
    // The map holds names as well as contents, so a leftover temporary would show up as an extra
    // key.
    EXPECT_EQ(folderContents(dir.path()), (QMap<QString, QByteArray>{{"a.txt", bytes}}));
}

TEST(SafeFile, EveryFailureKeepsTheOldFileAndNamesTheCause)
{
    // The loop has already put kOld into a.txt when prepare runs. prepare may rearrange the
    // folder, and whatever it leaves is what the failed save must preserve.
    struct Case
    {
        const char* what;
        std::function<QString(const QString& dir)> prepare; // returns the target
        const char* cause;
        bool needsPermissions = false;
    };
    // The causes are the system's own error texts. "File too large" belongs to EFBIG, the error of
    // a write past a file size limit, which plays the part of the full disk here.
    const std::vector<Case> cases = {
        {"disk full part-way", [](const QString& d) { return d + "/a.txt"; }, "File too large"},
        {"missing folder", [](const QString& d) { return d + "/no/such/a.txt"; }, "No such file or directory"},
        {"target is a folder",
         [](const QString& d) {
             // mkdir cannot create a folder under a name that is taken, so the plain file goes
             // first.
             QFile::remove(d + "/a.txt");
             QDir(d).mkdir("a.txt");
             return d + "/a.txt";
         },
         "Is a directory"},
        {"read-only folder",
         [](const QString& d) {
             QDir(d).mkdir("ro");
             writeBytes(d + "/ro/a.txt", kOld);
             // Only the folder loses its write bits. The file in it stays writable, but no new
             // entry can be created beside it or renamed over it.
             chmod(QFile::encodeName(d + "/ro").constData(), 0555);
             return d + "/ro/a.txt";
         },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permission bits do not hold back every user, root for one, and the save would then
        // succeed.
        if (c.needsPermissions && !permissionsStopUs())
            continue;
        QTemporaryDir dir;
        writeBytes(dir.filePath("a.txt"), kOld);
        const QString target = c.prepare(dir.path());
        // Taken after prepare, so that its changes count as the old state.
        const auto before = folderContents(dir.path());
        QString error;
        bool ok = true;
        {
            // The limit covers every case, yet the other three must still name their own cause and
            // not the size. It ends with this block, before the folder is read back and results
            // are reported.
            FileSizeLimit limit(4096);
            ok = SafeFile::writeWhole(target, bigText(), &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(folderContents(dir.path()), before);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(target))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.cause)) << error.toStdString();
        // Gives the write bits back so that QTemporaryDir can delete the folder. In the other
        // cases there is no "ro" and the call fails without effect.
        chmod(QFile::encodeName(dir.filePath("ro")).constData(), 0755);
    }
}

TEST(SafeFile, ADeviceIsNeverReplaced)
{
    SafeFile file(QStringLiteral("/dev/null"));
    // The refusal has to come from open, before there is anything to put in the target's place.
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.errorString(), QStringLiteral("Not a regular file"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // exists() would also hold for a plain file put in the device's place; only the file type
    // shows that the node itself survived.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(SafeFile, ADiscardedOrUncommittedFileChangesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.txt");
    writeBytes(target, kOld);
    {
        // The two blocks end in different ways, by discard and by the destructor alone, and the
        // second starts from whatever the first left behind. One comparison at the end covers
        // both.
        SafeFile file(target);
        ASSERT_TRUE(file.open());
        file.write("new");
        file.discard();
    }
    {
        SafeFile file(target);
        ASSERT_TRUE(file.open());
        file.write("new"); // destroyed without commit: a cancel
    }
    EXPECT_EQ(folderContents(dir.path()), (QMap<QString, QByteArray>{{"a.txt", kOld}}));
}

TEST(SafeFile, ALinkKeepsPointingAtTheFileItNamesAndThePermissionsStay)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    writeBytes(real, kOld);
    chmod(QFile::encodeName(real).constData(), 0640);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.txt")));
    // Saving through the link has to reach the file it names. Replacing the name itself would turn
    // the link into a plain file and leave real.txt old.
    ASSERT_TRUE(SafeFile::writeWhole(dir.filePath("link.txt"), "new"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. 0640 is
    // neither 0600 nor 0644, the usual modes of temporary and new files, so a match means the mode
    // was carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeFile, APairChangesTogetherOrNotAtAll)
{
    struct Case
    {
        const char* what;
        bool secondFailsToWrite;  // the disk fills during the second file
        bool secondFailsToRename; // a folder appears where the second goes
        bool firstIsNew;          // no old first file
    };
    const Case cases[] = {
        {"both written", false, false, false},
        {"second file cannot be written", true, false, false},
        {"second rename fails, old first restored", false, true, false},
        {"second rename fails, new first removed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString first = dir.filePath("v.dat"), second = dir.filePath("v.raw");
        if (!c.firstIsNew)
            writeBytes(first, "old header");
        // The name v.raw must be free if a folder is to appear there later.
        if (!c.secondFailsToRename)
            writeBytes(second, "old voxels");
        const auto before = folderContents(dir.path());
        SafeFile a(first), b(second);
        ASSERT_TRUE(a.open() && b.open());
        a.write("new header");
        b.write(bigText() + bigText());
        // Made after both opens, so the failure falls in commitAll. A file cannot be renamed over
        // a folder.
        if (c.secondFailsToRename)
            QDir(dir.path()).mkpath("v.raw/inside");
        // Optional, so that the limit can start after the writes and end before the checks. The
        // ten bytes of the first file fit under 4096; the 131072 of the second do not.
        std::optional<FileSizeLimit> limit;
        if (c.secondFailsToWrite)
            limit.emplace(4096); // the buffered bytes reach the file in the commit
        const bool ok = SafeFile::commitAll({&a, &b});
        limit.reset();
        if (c.secondFailsToWrite || c.secondFailsToRename) {
            EXPECT_FALSE(ok);
            auto expected = before;
            // The folder was made after the snapshot, so it is added by hand. Its inner folder is
            // not listed.
            if (c.secondFailsToRename)
                expected["v.raw"] = "<dir>";
            EXPECT_EQ(folderContents(dir.path()), expected);
            EXPECT_TRUE(b.failed());
            EXPECT_FALSE(b.errorString().isEmpty());
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(folderContents(dir.path()),
                      (QMap<QString, QByteArray>{{"v.dat", "new header"}, {"v.raw", bigText() + bigText()}}));
        }
    }
}

TEST(SafeFile, AnImageIsWrittenAsItsFormatAndANullImageIsRefused)
{
    QTemporaryDir dir;
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(SafeFile::saveImage(image, dir.filePath("i.png"), "PNG"));
    // PNG is lossless, so the colour must match exactly. (7, 3) is the last pixel of the 8 x 4
    // image.
    EXPECT_EQ(QImage(dir.filePath("i.png"), "PNG").pixel(7, 3), qRgb(10, 20, 30));
    QString error;
    EXPECT_FALSE(SafeFile::saveImage(QImage(), dir.filePath("n.png"), "PNG", &error));
    EXPECT_TRUE(error.contains("n.png"));
    EXPECT_FALSE(QFile::exists(dir.filePath("n.png")));
}
