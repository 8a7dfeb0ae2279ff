/*
 * Turns folders of generated images into a volume through load_PNG, and turns a volume back into
 * slice files through save_PNG, checking voxels, sizes, histograms and user messages along the
 * way. A test usually writes its images first, then loads them and reads voxels back at padded
 * positions, so expected coordinates are image coordinates plus offsetX, offsetY and offsetZ.
 * Slices run against name order: the last name fills the lowest used slice, and saving numbers its
 * files from the top down to match. The volume, the loader and the recorded feedback are shared by
 * all loads within a test, so a cancellation has to be set up before the call it should stop.
 */
#include "FailingDisk.h"
#include "VolumeTestUtil.h"

#include <QFileInfo>
#include <QImage>

#include <vector>

namespace {

// The helpers are static so that a lambda without a captured test object can call them, as the one
// that builds the intact PNG bytes does.
class StackTest : public VolumeTest
{
protected:
    // Paints through scanLine, which works because Format_RGB32 stores one 32-bit QRgb per pixel.
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test is marked failed but runs on.
    static void writeImage(const QString& file, int w, int h, const std::function<Rgb(int, int)>& colour,
                           const char* format = "PNG")
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const Rgb c = colour(x, y);
                line[x] = qRgb(c.r, c.g, c.b);
            }
        }
        ASSERT_TRUE(image.save(file, format)) << file.toStdString();
    }
    static void writeSolid(const QString& file, int w, int h, Rgb c, const char* format = "PNG")
    {
        writeImage(file, w, h, [c](int, int) { return c; }, format);
    }
};

} // namespace

// Names compare by character code, so '.' comes before capitals and capitals before small letters,
// and img10 precedes img2 because '1' is less than '2'. The extension matches in either case, but
// jpeg and tiff in their long spelling are left out, as is a bare "png" without a dot.
TEST_F(StackTest, StackListTakesSliceFilesInCharacterCodeOrder)
{
    const QString dir = subdir("list");
    for (const char* name : {"img1.png", "img10.png", "img2.png", "B.png", "a.PNG", "c.jpeg", "d.tiff", "e.bmp",
                             "f.JPG", "g.tif", ".hidden.png", "notes.txt", "png"})
        writeFile(dir + name, "x");
    // A folder and a symbolic link with matching names must both stay out of the list.
    QDir(dir).mkdir("folder.png");
    QFile::link(dir + "img1.png", dir + "link.png");
    EXPECT_EQ(VOLIO::stackList(dir), (QStringList{".hidden.png", "B.png", "a.PNG", "e.bmp", "f.JPG", "g.tif",
                                                  "img1.png", "img10.png", "img2.png"}));
}

TEST_F(StackTest, OnlyTheFirstSprNameIsDropped)
{
    // Three files give two steps: a_spr.png is dropped, while b_SPR.png stays a slice although its
    // name matches too. The colours tell which of the two survived.
    const QString dir = subdir("spr");
    writeSolid(dir + "a_spr.png", 16, 16, {10, 10, 10});
    writeSolid(dir + "b_SPR.png", 16, 16, {20, 20, 20});
    writeSolid(dir + "c.png", 16, 16, {30, 30, 30});
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(feedback.operations.at(0)->options.steps, 2);
    // Two slices, padded to 8 with offset 3: the first name fills the higher one.
    EXPECT_EQ(vol->depth, 8);
    // The offset is (8 - 2) / 2 = 3, so c.png, the last name, lies in slice 3 and b_SPR.png in
    // slice 4.
    EXPECT_EQ(at(*vol, 5, 5, 4), (Rgb{20, 20, 20}));
    EXPECT_EQ(at(*vol, 5, 5, 3), (Rgb{30, 30, 30}));

    // With its only name dropped the list is empty, which has to end in the same warning as an
    // empty folder. The count of one message also shows that the first load raised none.
    const QString lone = subdir("lone");
    writeSolid(lone + "x_spr.png", 16, 16, {10, 10, 10});
    EXPECT_FALSE(io.load_PNG(lone, CHANNEL_RGBA));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, "WARNING");
    EXPECT_EQ(feedback.messages[0].text, "No files found in directory in [VOLIO load_PNG()] \n");
    EXPECT_EQ(vol->fileName, dir) << "a refused load leaves the volume as it was";
}

// The longest axis decides one factor for all three, here 1000 / 512 = 1.953125, and a stack that
// fits keeps 1. Each axis is then padded to a step of its own, at least 8, and the offset is half
// the gap rounded down: (512 - 400) / 2 = 56, and (512 - 385) / 2 = 63. In the 2000-wide row 10 /
// 3.90625 = 2.56 counts as 2, so the offset is (8 - 2) / 2 = 3. The last row shows that 384 is a
// step between 256 and 512.
TEST_F(StackTest, StackPaddingStepsEachAxisAndCentres)
{
    struct Case
    {
        int w, h, d;
        float factor;
        int maxRes;
        Int3 padded, offset;
    } cases[] = {
        {500, 400, 100, 1.0f, 500, {512, 512, 128}, {6, 56, 14}},
        {1000, 800, 120, 1.953125f, 512, {512, 512, 64}, {0, 51, 1}},
        {64, 64, 1, 1.0f, 64, {64, 64, 8}, {0, 0, 3}},
        {1, 1, 1, 1.0f, 1, {8, 8, 8}, {3, 3, 3}},
        {2000, 10, 10, 3.90625f, 512, {512, 8, 8}, {0, 3, 3}},
        {300, 200, 385, 1.0f, 385, {384, 256, 512}, {42, 28, 63}},
    };
    for (const Case& c : cases) {
        vol->sourceWidth = c.w;
        vol->sourceHeight = c.h;
        vol->sourceDepth = c.d;
        io.compute_resize();
        // Read on y although width or depth is the longest axis in these rows, so a factor set for
        // the longest axis alone would fail.
        EXPECT_FLOAT_EQ(vol->resizeFactor.y, c.factor) << c.w;
        EXPECT_EQ(vol->maxRes, c.maxRes) << c.w;
        EXPECT_EQ(io.paddedWidth, c.padded.x) << c.w;
        EXPECT_EQ(io.paddedHeight, c.padded.y) << c.w;
        EXPECT_EQ(io.paddedDepth, c.padded.z) << c.w;
        EXPECT_EQ(io.offsetX, c.offset.x) << c.w;
        EXPECT_EQ(io.offsetY, c.offset.y) << c.w;
        EXPECT_EQ(io.offsetZ, c.offset.z) << c.w;
    }
}

TEST_F(StackTest, EveryPixelOfAHundredFilesLandsInThePaddedVolume)
{
    const QString dir = subdir("hundred");
    // Red carries the file number plus one, so no image pixel is black and a swapped slice shows
    // up. Green and blue carry the position modulo 256.
    auto colour = [](int i, int x, int y) { return Rgb{i + 1, x & 255, y & 255}; };
    for (int i = 0; i < 100; ++i)
        writeImage(dir + QStringLiteral("s%1.png").arg(i, 3, 10, QLatin1Char('0')), 500, 400,
                   [&](int x, int y) { return colour(i, x, y); });
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->width, 512);
    EXPECT_EQ(vol->height, 512);
    EXPECT_EQ(vol->depth, 128);
    // The load replaces the source depth of 100 by the padded one.
    EXPECT_EQ(vol->sourceDepth, 128);
    EXPECT_EQ(vol->maxRes, 500);
    EXPECT_EQ(vol->resizeFactor.x, 1.0f);
    EXPECT_EQ(vol->fileName, dir);
    // The first file in name order fills slice 14 + 99 = 113.
    std::size_t wrong = 0;
    // Each file is checked on every third row, starting at i % 3, so three neighbouring files
    // together cover all rows at a third of the cost. Mismatches are counted rather than asserted
    // one by one, which keeps a failure readable.
    for (int i = 0; i < 100; ++i)
        for (int y = i % 3; y < 400; y += 3)
            for (int x = 0; x < 500; ++x)
                wrong += !(at(*vol, 6 + x, 56 + y, 113 - i) == colour(i, x, y));
    EXPECT_EQ(wrong, 0u);
    // Column 5 is the last one left of the image, which starts at 6, and slice 114 is the first
    // above the top file in 113.
    EXPECT_EQ(at(*vol, 5, 100, 60), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(*vol, 100, 100, 114), (Rgb{0, 0, 0}));
    EXPECT_EQ(vol->hasR + vol->hasG + vol->hasB, 3);
    EXPECT_EQ(vol->greyscale, 0);
    // The histogram counts image pixels only. Had the padding been counted, the sum would exceed
    // 100 x 500 x 400. Red value 1 occurs in the first file alone, hence 500 x 400 in that bin.
    double red = 0;
    for (auto& bin : vol->histRGB)
        red += bin[0];
    EXPECT_EQ(red, 100.0 * 500 * 400);
    EXPECT_EQ(vol->histRGB[1][0], 500.0 * 400);

    const auto& op = *feedback.operations.at(0);
    EXPECT_EQ(op.options.label, "Loading PNG/BMP/JPG/TIFF Stack...");
    EXPECT_EQ(op.options.steps, 100);
    EXPECT_EQ(op.raised, 1);
    // Progress is reported once per file with a zero-based index, so the last value is 99 and not
    // 100.
    EXPECT_EQ(op.values.size(), 100u);
    EXPECT_EQ(op.values.back(), 99);
}

// A 64 x 64 image needs no padding sideways, so the one-voxel border clear eats into the image
// itself: 1 to 62 survive, 0 and 63 turn black. In depth one slice pads to 8 with offset (8 - 1) /
// 2 = 3.
TEST_F(StackTest, SingleImageFillsTheMiddleOfEightSlices)
{
    const QString dir = subdir("single");
    writeSolid(dir + "only.png", 64, 64, {1, 2, 3});
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->width, 64);
    EXPECT_EQ(vol->depth, 8);
    EXPECT_EQ(io.offsetZ, 3);
    EXPECT_EQ(at(*vol, 1, 1, 3), (Rgb{1, 2, 3}));
    EXPECT_EQ(at(*vol, 62, 62, 3), (Rgb{1, 2, 3}));
    EXPECT_EQ(at(*vol, 0, 1, 3), (Rgb{0, 0, 0})) << "the border clear reaches the image's outer columns";
    EXPECT_EQ(at(*vol, 1, 63, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(*vol, 1, 1, 2), (Rgb{0, 0, 0}));
}

// JPG loses exact values, so only the BMP row compares a coloured voxel; the two grey rows check
// that equal channels are recognised as greyscale.
TEST_F(StackTest, BmpJpgAndGreyImagesLoadThroughTheirReaders)
{
    struct Case
    {
        const char* name;
        const char* format;
        bool grey;
        int greyscale;
    } cases[] = {
        {"s.bmp", "BMP", false, 0},
        {"s.jpg", "JPG", true, 1}, // a lossy file of equal channels stays grey
        {"s.png", "PNG", true, 1},
    };
    for (const Case& c : cases) {
        const QString dir = subdir(QString::fromLatin1(c.format));
        for (int i = 0; i < 3; ++i)
            writeImage(dir + QString::number(i) + c.name, 24, 20,
                       [&](int x, int) { return c.grey ? Rgb{100, 100, 100} : Rgb{x * 10, 50, 200}; }, c.format);
        ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA)) << c.format;
        EXPECT_EQ(vol->width, 32) << c.format;
        EXPECT_EQ(vol->height, 32) << c.format;
        EXPECT_EQ(vol->greyscale, c.greyscale) << c.format;
        if (!c.grey) {
            // 24 x 20 pads to 32 x 32 with offsets 4 and 6, and three files occupy slices 2 to 4.
            // Image column 3 therefore lies at x = 7 with red 3 * 10 = 30.
            EXPECT_EQ(at(*vol, 4 + 3, 6 + 5, 3), (Rgb{30, 50, 200})) << c.format;
        }
    }
}

// The grey value is copied to all three channels of the voxel, yet only hasR is set: the flags do
// not simply mirror which channels are non-zero.
TEST_F(StackTest, GreyscaleImagesSetOnlyTheRedFlag)
{
    const QString dir = subdir("grey8");
    QImage image(16, 16, QImage::Format_Grayscale8);
    image.fill(77);
    ASSERT_TRUE(image.save(dir + "g.png"));
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(at(*vol, 5, 5, 3), (Rgb{77, 77, 77}));
    EXPECT_EQ(vol->greyscale, 1);
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 0);
    EXPECT_EQ(vol->hasB, 0);
}

// The width and height of an added channel must equal the padded size of the volume, while its
// depth is compared after padding: 10 files of 64 x 64 fit because 10 pads to 16. The 60 x 40
// images that created the volume are refused as a second channel.
TEST_F(StackTest, AddedChannelMustHaveThePaddedSizeOfTheVolume)
{
    const QString small = subdir("small");
    const QString exact = subdir("exact");
    const QString deeper = subdir("deeper");
    for (int i = 0; i < 10; ++i) {
        writeSolid(small + QStringLiteral("r%1.png").arg(i), 60, 40, {100, 0, 0});
        writeSolid(exact + QStringLiteral("g%1.png").arg(i), 64, 64, {0, 150, 0});
    }
    for (int i = 0; i < 20; ++i)
        writeSolid(deeper + QStringLiteral("g%1.png").arg(i, 2, 10, QLatin1Char('0')), 64, 64, {0, 150, 0});

    ASSERT_TRUE(io.load_PNG(small, CHANNEL_R));
    ASSERT_EQ(vol->width, 64);
    ASSERT_EQ(vol->height, 64);
    ASSERT_EQ(vol->depth, 16);
    EXPECT_EQ(vol->hasR, 1);
    // Taken before the two refused loads, to prove that neither touched a voxel.
    const std::uint64_t redOnly = checksum(*vol);

    // The images the first channel came from no longer fit.
    EXPECT_FALSE(io.load_PNG(small, CHANNEL_G));
    EXPECT_FALSE(io.load_PNG(deeper, CHANNEL_G)) << "20 files pad to 32 slices, the volume has 16";
    ASSERT_EQ(feedback.messages.size(), 2u);
    for (const auto& m : feedback.messages)
        EXPECT_EQ(m.text, "Could not append the data channel.\nData channel spatial dimensions differs from the "
                          "current volume. \n");
    EXPECT_EQ(checksum(*vol), redOnly);

    // Read before the green load, since that load must leave the red counts alone and not start
    // the histograms afresh.
    const double redCounts = vol->histRGB[100][0];
    ASSERT_TRUE(io.load_PNG(exact, CHANNEL_G));
    EXPECT_EQ(at(*vol, 10, 20, 5), (Rgb{100, 150, 0}));
    // Red was centred with offset (64 - 60) / 2 = 2, so column 1 holds green alone, while column
    // 10 holds both.
    EXPECT_EQ(at(*vol, 1, 20, 5), (Rgb{0, 150, 0})) << "red covered only the centred 60 x 40";
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 1);
    EXPECT_EQ(vol->hasB, 0);
    EXPECT_EQ(vol->histRGB[100][0], redCounts) << "channel loads add to the histograms";
    EXPECT_EQ(vol->histRGB[150][1], 10.0 * 64 * 64);
}

// Cancelling a load is no failure: it returns true with a complete padded volume. Six files pad to
// 8 with offset 1, so the two files read, the last two names, fill slices 1 and 2, and slice 3
// stays black. The greyscale flag is still worked out from what was read.
TEST_F(StackTest, CancelledLoadKeepsTheFilesReadAndStillPads)
{
    const QString dir = subdir("cancel");
    for (int i = 0; i < 6; ++i)
        writeSolid(dir + QStringLiteral("c%1.png").arg(i), 16, 16, {9, 9, 9});
    feedback.cancelAt(2);
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->depth, 8);
    EXPECT_EQ(at(*vol, 5, 5, 1), (Rgb{9, 9, 9}));
    EXPECT_EQ(at(*vol, 5, 5, 2), (Rgb{9, 9, 9}));
    EXPECT_EQ(at(*vol, 5, 5, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(vol->greyscale, 1);
}

// An unreadable slice does not fail the load; its place stays black and one box sums up all of
// them. At most five names are listed, in name order although reading starts from the last name,
// and the rest become a count: seven bad files give five names "and 2 more". The cause shown
// belongs to the first name listed.
TEST_F(StackTest, SlicesThatCannotBeReadAreNamedInOneWarning)
{
    enum Bad { Garbage, Truncated, Small };
    struct Case
    {
        const char* name;
        int files;
        std::vector<std::pair<int, Bad>> bad;
        int cancelAt;
        const char* listed; // after "Not read: "; nullptr: no box
        const char* first;  // the file whose cause is given
        const char* cause;  // nullptr: whatever the image reader says
    } cases[] = {
        {"every slice read", 5, {}, -1, nullptr, nullptr, nullptr},
        {"a corrupt slice", 5, {{1, Garbage}}, -1, "s1.png", "s1.png", nullptr},
        {"a truncated slice", 5, {{3, Truncated}}, -1, "s3.png", "s3.png", nullptr},
        {"a smaller slice", 5, {{3, Small}}, -1, "s3.png", "s3.png", "smaller than 16 x 16"},
        // The middle file (s5) sets the size and must be good.
        {"many", 10, {{7, Garbage}, {0, Garbage}, {1, Small}, {2, Garbage}, {3, Truncated}, {4, Garbage}, {6, Garbage}},
         -1, "s0.png, s1.png, s2.png, s3.png, s4.png and 2 more", "s0.png", nullptr},
        // The last name is read first; the load stops after two files.
        {"a cancelled load", 5, {{4, Garbage}}, 2, nullptr, nullptr, nullptr},
    };
    // The bytes outlive the temporary folder, which is deleted when the lambda returns. Cutting
    // them in half gives a file that starts as a valid PNG and then breaks off.
    const QByteArray good = [] {
        QTemporaryDir d;
        writeSolid(d.path() + "/g.png", 16, 16, {1, 2, 3});
        return readFile(d.path() + "/g.png");
    }();
    // A different red for each file, so a slice that lands in a neighbour's place is noticed.
    auto colour = [](int i) { return Rgb{10 * (i + 1), 5, 7}; };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feedback.messages.clear();
        feedback.operations.clear();
        feedback.cancelAt(c.cancelAt);
        const QString dir = subdir(QStringLiteral("bad%1").arg(k++));
        std::vector<bool> left(std::size_t(c.files), false);
        for (int i = 0; i < c.files; ++i) {
            const QString file = dir + QStringLiteral("s%1.png").arg(i);
            writeSolid(file, 16, 16, colour(i));
            for (const auto& [index, how] : c.bad)
                if (index == i) {
                    // The good image just written is replaced. The slice must then be entirely
                    // black, even for a truncated file whose first rows might still decode.
                    left[std::size_t(i)] = true;
                    if (how == Garbage)
                        writeFile(file, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, '\xee'));
                    else if (how == Truncated)
                        writeFile(file, good.left(good.size() / 2));
                    else
                        writeSolid(file, 8, 8, colour(i));
                }
        }
        ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
        if (!c.listed) {
            // The message text is streamed only if the check fails, and in that case there is an
            // element 0 to read.
            EXPECT_TRUE(feedback.messages.empty()) << feedback.messages[0].informative.toStdString();
        } else {
            ASSERT_EQ(feedback.messages.size(), 1u);
            const auto& m = feedback.messages[0];
            EXPECT_EQ(m.title, "WARNING");
            EXPECT_EQ(m.text, "Some slices could not be read and were left empty.");
            const QString head = QStringLiteral("Not read: %1\n%2: ")
                                     .arg(QLatin1String(c.listed), QDir::toNativeSeparators(dir + c.first));
            if (c.cause)
                EXPECT_EQ(m.informative, head + c.cause);
            else
                EXPECT_TRUE(m.informative.startsWith(head) && m.informative.size() > head.size())
                    << m.informative.toStdString();
        }
        // After a cancelled load the files not reached are black too, so the comparison below
        // would not hold. That row only shows that s4.png, although read and corrupt, raises no
        // box.
        if (c.cancelAt >= 0)
            continue;
        // The last name fills the lowest slice.
        for (int i = 0; i < c.files; ++i) {
            // Five files have offset 1, so s4 lies in slice 1 and s0 in slice 1 + 5 - 1 = 5.
            const Rgb expected = left[std::size_t(i)] ? Rgb{0, 0, 0} : colour(i);
            EXPECT_EQ(at(*vol, 5, 5, io.offsetZ + c.files - 1 - i), expected) << i;
        }
    }
}

// --- The pixel-size log ------------------------------------------------------------

TEST_F(StackTest, PixelSizeLineOfTheFirstLogSetsTheVoxelScale)
{
    // Every row starts from a scale of 5, so an expected 5 means the log gave no usable number and
    // the old scale was kept.
    struct Case
    {
        const char* name;
        QStringList files; // name, text, name, text ...
        float expected;    // starting from 5
    } cases[] = {
        {"the usual line", {"scan.log", "Objective 20x\nPixel Size (um)=0.645\n"}, 0.645f},
        {"the last of several lines wins", {"a.log", "Pixel Size (um)=1\nPixel Size (um)=2\n"}, 2.0f},
        {"the log ends after '='", {"a.log", "Pixel Size (um)="}, 5.0f},
        {"the number may come later", {"a.log", "Pixel Size (um) is about 0.5"}, 0.5f},
        {"other units do not count", {"a.log", "Pixel Size (nm)=645\n"}, 5.0f},
        {"case-sensitive words", {"a.log", "pixel size (um)=3\n"}, 5.0f},
        {"only the first log in name order", {"b.log", "Pixel Size (um)=2\n", "A.LOG", "Pixel Size (um)=3\n"}, 3.0f},
        {"no log", {"a.txt", "Pixel Size (um)=2\n"}, 5.0f},
        {"zero is no size", {"a.log", "Pixel Size (um)=0\n"}, 5.0f},
    };
    int k = 0;
    for (const Case& c : cases) {
        const QString dir = subdir(QStringLiteral("log%1").arg(k++));
        for (int i = 0; i + 1 < c.files.size(); i += 2)
            writeFile(dir + c.files[i], c.files[i + 1].toLatin1());
        // Set again for each row, as the volume is shared and would otherwise carry over the scale
        // found by the previous log.
        vol->voxelScale = Float3{5, 5, 5};
        io.read_logfile(dir);
        EXPECT_FLOAT_EQ(vol->voxelScale.x, c.expected) << c.name;
        EXPECT_FLOAT_EQ(vol->voxelScale.z, c.expected) << c.name;
    }
}

// The log has one number for all axes and beats the separate values of voxelscale.txt, but leaves
// the spacing to its own file.
TEST_F(StackTest, LogOverridesTheScaleFileOnLoad)
{
    const QString dir = subdir("withlog");
    writeSolid(dir + "a.png", 16, 16, {1, 1, 1});
    writeFile(dir + "voxelscale.txt", "x 2\ny 3\nz 4\n");
    writeFile(dir + "voxelspacing.txt", "z 5\n");
    writeFile(dir + "scan.log", "Pixel Size (um)=0.645\n");
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_FLOAT_EQ(vol->voxelScale.x, 0.645f);
    EXPECT_FLOAT_EQ(vol->voxelScale.z, 0.645f);
    EXPECT_FLOAT_EQ(vol->spacing.z, 5.0f);

    // Without a number after '=' the log no longer counts, and the second load must return to y =
    // 3 from voxelscale.txt rather than keep the 0.645 already in the volume.
    writeFile(dir + "scan.log", "Pixel Size (um)=");
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_FLOAT_EQ(vol->voxelScale.y, 3.0f);
}

// --- Saving slices -----------------------------------------------------------------

TEST_F(StackTest, SavedSlicesLoadBackIdentically)
{
    // 256 x 256 x 64 is already a padded size, so loading it back neither shifts nor shrinks
    // anything and the checksums can be compared.
    fill(*vol, 256, 256, 64, [](int x, int y, int z) { return Rgb{x, y, (x + z * 3) & 255}; });
    // Loading clears the border, so it has to be cleared before the checksum is taken or the outer
    // voxels would differ.
    io.clear_border(1);
    vol->resizeFactor = Float3{2, 2, 2};
    vol->voxelScale = Float3{0.25f, 0.5f, 1.5f};
    vol->spacing = Float3{1, 1, 3};
    const std::uint64_t before = checksum(*vol);
    // Slice 62 is the second from the top, and is therefore expected in Slice001.png.
    const Rgb top = at(*vol, 10, 20, 62);
    const QString dir = path("saved");
    QDir().mkpath(dir);
    ASSERT_TRUE(io.save_PNG(dir));

    QStringList expected;
    for (int i = 0; i < 64; ++i)
        expected << QStringLiteral("Slice%1.png").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(VOLIO::stackList(dir + "/"), expected);
    EXPECT_EQ(QImage(dir + "/Slice001.png").pixel(10, 20), qRgb(top.r, top.g, top.b)) << "the top slice comes first";
    // The saved scale is multiplied by the resize factor, 0.25 * 2 = 0.5 and 1.5 * 2 = 3, because
    // the files hold the reduced pixels and know nothing of the factor. The spacing is written
    // unchanged.
    EXPECT_EQ(readFile(dir + "/voxelscale.txt"), "x 0.5\ny 1\nz 3\n");
    EXPECT_EQ(readFile(dir + "/voxelspacing.txt"), "x 1\ny 1\nz 3\n");
    const auto& op = *feedback.operations.at(0);
    EXPECT_EQ(op.options.label, "Saving PNG Slices...");
    EXPECT_EQ(op.options.steps, 64);

    // A fresh volume and reader make sure that the scale and spacing come from the files and not
    // from the volume that was saved.
    auto loaded = std::make_unique<VolumeData>();
    loaded->maxDims = Int3{512, 512, 512};
    VOLIO reader;
    reader.volume = loaded.get();
    ASSERT_TRUE(reader.load_PNG(dir + "/", CHANNEL_RGBA));
    EXPECT_EQ(checksum(*loaded), before);
    EXPECT_FLOAT_EQ(loaded->voxelScale.x, 0.5f);
    EXPECT_FLOAT_EQ(loaded->voxelScale.z, 3.0f);
    EXPECT_FLOAT_EQ(loaded->spacing.z, 3.0f);
}

// Three different channel values show which one is written: the pixel must be grey 20, not red 10
// or blue 30.
TEST_F(StackTest, SixteenBitVolumesSaveTheirGreenByteAsGrey)
{
    fill(*vol, 4, 4, 2, [](int, int, int) { return Rgb{10, 20, 30}; });
    vol->is16bit = true;
    ASSERT_TRUE(io.save_PNG(path("")));
    EXPECT_EQ(QImage(path("Slice000.png")).pixel(1, 1), qRgb(20, 20, 20));
}

// The number is padded to three digits and grows beyond that, so slice 1000 gets four.
// Single-voxel slices keep the 1001 files small.
TEST_F(StackTest, SliceNamesHaveAtLeastThreeDigits)
{
    fill(*vol, 1, 1, 1001, [](int, int, int) { return Rgb{1, 1, 1}; });
    ASSERT_TRUE(io.save_PNG(path("")));
    for (const char* name : {"Slice000.png", "Slice099.png", "Slice999.png", "Slice1000.png"})
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name;
    // Read back, 'Slice1000.png' sorts between 'Slice100.png' and 'Slice101.png'.
    const QStringList list = VOLIO::stackList(path(""));
    // '.' sorts before '0' and '0' before '1', which puts Slice1000 right after Slice100. A stack
    // of more than 1000 saved slices thus does not load back in its original order.
    EXPECT_EQ(list.indexOf("Slice1000.png"), list.indexOf("Slice100.png") + 1);
}

// The first call meets a volume without voxels, the second one of depth 1. Both must return before
// writing, so not even the scale and spacing files may appear.
TEST_F(StackTest, SaveWritesNothingForASingleSliceOrWithoutVoxels)
{
    EXPECT_FALSE(io.save_PNG(path("")));
    fill(*vol, 8, 8, 1, [](int, int, int) { return Rgb{1, 1, 1}; });
    EXPECT_FALSE(io.save_PNG(path("")));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
}

// Unlike a cancelled load, a cancelled save returns false. Slices already finished must not
// remain, and an older Slice000.png must keep its content, so it cannot be overwritten before the
// save is known to complete. The user asked for the stop, so no message is shown.
TEST_F(StackTest, CancelledSaveLeavesTheFolderAsItWas)
{
    fill(*vol, 8, 8, 6, [](int, int, int) { return Rgb{1, 1, 1}; });
    writeBytes(path("Slice000.png"), "an old slice");
    const auto before = folderContents(tmp.path());
    feedback.cancelAt(2);
    EXPECT_FALSE(io.save_PNG(path("")));
    EXPECT_EQ(folderContents(tmp.path()), before);
    EXPECT_TRUE(feedback.messages.empty());
}
