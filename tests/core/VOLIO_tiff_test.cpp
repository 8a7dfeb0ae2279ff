/*
 * Writes small TIFF files with computed pixel values, loads their folder through io, and compares
 * voxels, histograms, flags and messages with expectations worked out from the same sample
 * functions. Files are centred in a padded volume: 10 files give 16 slices with offsetZ 3. 8-bit
 * files fill downward from slice depth - 1 - offsetZ and 16-bit files upward from offsetZ, so the
 * expected slice depends on the sample depth. The load clears a one-pixel border of the 8-bit
 * view, so comparisons stay inside it or expect black there. Messages accumulate in feedback
 * across loads until a test clears them.
 */
#include "TiffTestUtil.h"
#include "VolumeTestUtil.h"

#include <algorithm>
#include <vector>

namespace {

class TiffTest : public VolumeTest
{
protected:
    // n files "t00.tif" ... in dir, file i from sample(i, x, y, s).
    QString stack(const QString& name, int n, TiffSpec spec,
                  const std::function<std::uint32_t(int, int, int, int)>& sample)
    {
        // File names are appended directly to dir, so this relies on subdir() returning a path
        // that ends in a separator.
        const QString dir = subdir(name);
        for (int i = 0; i < n; ++i) {
            // The index is zero-padded to two digits so that name order equals file order: as
            // plain text "t10" would sort before "t2", and the slice checks would then look at the
            // wrong file.
            const QString file = dir + QStringLiteral("t%1.tif").arg(i, 2, 10, QLatin1Char('0'));
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value. A failed write is recorded and the remaining files are still
            // written.
            EXPECT_TRUE(writeTiff(file, spec, [&](int x, int y, int s) { return sample(i, x, y, s); }));
        }
        return dir;
    }
    static TiffSpec rgb(int w, int h)
    {
        TiffSpec t;
        t.width = w;
        t.height = h;
        t.samples = 3;
        t.photometric = PHOTOMETRIC_RGB;
        return t;
    }
    // One sample per pixel and the photometric value stay at the TiffSpec defaults; the bit depth
    // is what sends these files down the 16-bit path.
    static TiffSpec grey16(int w, int h)
    {
        TiffSpec t;
        t.width = w;
        t.height = h;
        t.bits = 16;
        return t;
    }
};

// Each channel depends on one coordinate alone, so a swapped axis, a flipped row order or a wrong
// file shows up in a known channel. The + 1 keeps every sample apart from the black of padding and
// border, and the largest stack using it (64 x 32, 10 files) peaks at 190, 218 and 181, within 8
// bits.
Rgb rgbSample(int i, int x, int y)
{
    return Rgb{x * 3 + 1, y * 7 + 1, i * 20 + 1};
}

// Splits rgbSample into the per-sample form the writer asks for, so the files and the expected
// voxels can't drift apart.
std::uint32_t rgbChannel(int i, int x, int y, int s)
{
    const Rgb c = rgbSample(i, x, y);
    return std::uint32_t(s == 0 ? c.r : s == 1 ? c.g : c.b);
}

// Reference for the 16 to 8 bit conversion. Adding 0.5 before the truncating cast rounds to
// nearest: 128 scales to 0.498 and gives 0, 129 scales to 0.502 and gives 1. Valid for 0 to 65535,
// where the cast never sees a negative value.
int to8(int v)
{
    return int(v / 65535.0 * 255.0 + 0.5);
}

} // namespace

TEST_F(TiffTest, EightBitFilesKeepColumnsAndRowsAndFillFromTheTop)
{
    const QString dir = stack("rgb", 10, rgb(64, 32), rgbChannel);
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->width, 64);
    EXPECT_EQ(vol->height, 32);
    EXPECT_EQ(vol->depth, 16);
    EXPECT_EQ(io.offsetZ, 3);
    EXPECT_FALSE(vol->is16bit);
    // File i fills slice 15 - (3 + i); the top-left pixel of the first file
    // is voxel (0, 0, 12), cleared with the border.
    EXPECT_EQ(at(*vol, 0, 0, 12), (Rgb{0, 0, 0}));
    // Mismatches are counted and checked once, so a broken load gives one failure instead of
    // thousands. The loops skip the cleared border, and file i is looked up in slice 12 - i.
    std::size_t wrong = 0;
    for (int i = 0; i < 10; ++i)
        for (int y = 1; y < 31; ++y)
            for (int x = 1; x < 63; ++x)
                wrong += !(at(*vol, x, y, 12 - i) == rgbSample(i, x, y));
    EXPECT_EQ(wrong, 0u);
    // The last file, i = 9, ends in slice 3, so slice 2 is the first padding slice after it and
    // must be black.
    EXPECT_EQ(at(*vol, 5, 7, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(vol->greyscale, 0);
    EXPECT_EQ(vol->hasR + vol->hasG + vol->hasB, 3);
    // Histograms count the samples as read from the files: column 0 contributes 32 rows in each of
    // 10 files, 320 in all, although the border clear later blackens those voxels.
    EXPECT_EQ(vol->histRGB[1][0], 10.0 * 32) << "column 0 of every file has red 1";
    EXPECT_EQ(vol->histRGB[21][2], 64.0 * 32) << "file 1 is blue 21 throughout";
    const auto& op = *feedback.operations.at(0);
    EXPECT_EQ(op.options.label, "Loading TIFF Stack...");
    EXPECT_EQ(op.options.steps, 10);
    EXPECT_EQ(op.raised, 1);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(TiffTest, StackDirectoryOfTiffFilesIsHandedOverByTheStackLoader)
{
    const QString dir = stack("handover", 3, rgb(16, 16), rgbChannel);
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(feedback.operations.at(0)->options.label, "Loading TIFF Stack...");
    // Three files are padded to 8 slices with offset 2, so the first file lands in slice 7 - 2 =
    // 5.
    EXPECT_EQ(at(*vol, 2, 3, 7 - 2), rgbSample(0, 2, 3));
}

TEST_F(TiffTest, SixteenBitFilesKeepTheirValuesAndFillFromTheBottom)
{
    // The first file carries three probe values in row 1, just inside the border: full scale, and
    // the two neighbours on either side of the step from 0 to 1. Elsewhere the formula exceeds 16
    // bits for large i and x, so it wraps modulo 65536 and spreads the samples over the range.
    auto value = [](int i, int x, int y) -> std::uint32_t {
        if (i == 0 && y == 1 && x >= 1 && x <= 3)
            return std::uint32_t(std::vector<int>{65535, 128, 129}[std::size_t(x - 1)]);
        return std::uint32_t((i * 6553 + x * 1000 + y * 17) % 65536);
    };
    const QString dir = stack("deep", 10, grey16(64, 32), [&](int i, int x, int y, int) { return value(i, x, y); });
    vol->hist16[3] = 99; // a new load clears the 16-bit histogram
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    ASSERT_TRUE(vol->is16bit);
    EXPECT_EQ(vol->depth, 16);
    EXPECT_EQ(vol->slices16Count, 16);
    ASSERT_NE(vol->slices16, nullptr);
    EXPECT_EQ(vol->greyscale, 1);
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 0);
    EXPECT_EQ(vol->hasB, 0);

    std::size_t wrong16 = 0, wrong8 = 0, outside = 0;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // The border clear applies to the 8-bit view and not to slices16, so v16 is
                // compared at every pixel while the 8-bit expectation turns black on the frame.
                // Slices outside 3 to 12 are padding and must stay zero.
                const unsigned short v16 = vol->slices16[z][y * 64 + x];
                if (z < 3 || z > 12) {
                    outside += v16 != 0;
                    continue;
                }
                // The first file fills slice 3, the last slice 12.
                const int v = int(value(z - 3, x, y));
                wrong16 += v16 != v;
                const bool border = x == 0 || y == 0 || x == 63 || y == 31;
                const int l = border ? 0 : to8(v);
                wrong8 += !(at(*vol, x, y, z) == (Rgb{l, l, l}));
            }
    EXPECT_EQ(wrong16, 0u);
    EXPECT_EQ(wrong8, 0u);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(at(*vol, 1, 1, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(*vol, 2, 1, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(*vol, 3, 1, 3), (Rgb{1, 1, 1}));

    // Expected histograms are built from the sample function over whole files, border pixels
    // included and padding left out. Counting padding would add 6 x 64 x 32 zeros to bin 0.
    std::vector<double> hist16(65536, 0.0), hist8(256, 0.0);
    for (int i = 0; i < 10; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                ++hist16[value(i, x, y)];
                ++hist8[std::size_t(to8(int(value(i, x, y))))];
            }
    EXPECT_TRUE(std::equal(hist16.begin(), hist16.end(), std::begin(vol->hist16))) << "hist16 counts every sample";
    EXPECT_EQ(vol->hist16[65535], hist16[65535]);
    for (int l = 0; l < 256; ++l)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(vol->histRGB[l][c], hist8[std::size_t(l)]) << l << ", " << c;
}

// The cases sit in pairs around rounding steps. One 8-bit level spans 257 values, so 32767 / 257 =
// 127.498 gives 127 and 32768 / 257 = 127.502 gives 128; 65406 and 65407 do the same between 254
// and 255.
TEST_F(TiffTest, SixteenBitValuesMapToEightBitsByRounding)
{
    struct Case
    {
        int v, l;
    } cases[] = {{0, 0}, {128, 0}, {129, 1}, {257, 1}, {32767, 127}, {32768, 128}, {65406, 254}, {65407, 255},
                 {65535, 255}};
    const int n = int(std::size(cases));
    // One row per value inside a 3-pixel frame, so the border clear leaves it.
    const QString dir = stack("map", 1, grey16(3, n + 2), [&](int, int, int y, int) {
        return y >= 1 && y <= n ? std::uint32_t(cases[y - 1].v) : 0u;
    });
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    // A single 16-bit file lands in slice offsetZ. Case i was written to column 1, row 1 + i, and
    // the x and y offsets account for padding of so small an image.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(at(*vol, 1 + io.offsetX, 1 + i + io.offsetY, io.offsetZ).g, cases[i].l) << cases[i].v;
}

// The suffix is matched without regard to case, and dropped files are gone before the steps are
// counted: three files on disk, one step. Each file has its own grey, so the voxel shows which one
// was loaded.
TEST_F(TiffTest, EverySprNameIsDropped)
{
    const QString dir = subdir("spr");
    TiffSpec t = rgb(16, 16);
    ASSERT_TRUE(writeTiff(dir + "a_spr.tif", t, [](int, int, int) { return 10u; }));
    ASSERT_TRUE(writeTiff(dir + "b_SPR.tif", t, [](int, int, int) { return 20u; }));
    ASSERT_TRUE(writeTiff(dir + "c.tif", t, [](int, int, int) { return 30u; }));
    ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
    EXPECT_EQ(feedback.operations.at(0)->options.steps, 1);
    // One file, padded to 8 slices with offset 3: slice 7 - 3 = 4.
    EXPECT_EQ(at(*vol, 5, 5, 4), (Rgb{30, 30, 30}));
}

TEST_F(TiffTest, RgbaRasterConvertsGreyPaletteAndTiledFiles)
{
    struct Case
    {
        const char* name;
        TiffSpec spec;
        std::function<std::uint32_t(int, int, int)> sample;
        Rgb expected; // pixel (3, 4)
        int greyscale;
    };
    TiffSpec grey;
    TiffSpec palette;
    palette.photometric = PHOTOMETRIC_PALETTE;
    // The table holds all 256 reds, then the greens, then the blues, as 16-bit entries.
    // Multiplying by 257 repeats an 8-bit value in both bytes (200 becomes 51400), so it reduces
    // to 200 exactly.
    palette.palette.assign(3 * 256, 0);
    palette.palette[5] = 200 * 257;           // red of entry 5
    palette.palette[256 + 5] = 100 * 257;     // green
    palette.palette[512 + 5] = 50 * 257;      // blue
    // Neither 40 nor 24 is a multiple of the tile size 16, so the right and bottom tiles are only
    // partly covered by the image.
    TiffSpec tiled = rgb(40, 24);
    tiled.tile = 16;
    TiffSpec deflate = rgb(16, 16);
    deflate.compression = COMPRESSION_ADOBE_DEFLATE;
    const Case cases[] = {
        {"grey", grey, [](int x, int y, int) { return std::uint32_t(x * 10 + y); }, {34, 34, 34}, 1},
        {"palette", palette, [](int, int, int) { return 5u; }, {200, 100, 50}, 0},
        {"tiled", tiled, [](int x, int y, int s) { return std::uint32_t(x + y * 2 + s * 50); }, {11, 61, 111}, 0},
        {"deflate", deflate, [](int x, int y, int s) { return std::uint32_t(x * y + s); }, {12, 13, 14}, 0},
    };
    for (const Case& c : cases) {
        const QString dir = subdir(c.name);
        ASSERT_TRUE(writeTiff(dir + "a.tif", c.spec, c.sample)) << c.name;
        ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA)) << c.name;
        // These files take the 8-bit path, so the single file sits in slice depth - 1 - offsetZ.
        // Pixel (3, 4) of the tiled case is 3 + 4 * 2 = 11, then 61 and 111 for the other samples.
        EXPECT_EQ(at(*vol, io.offsetX + 3, io.offsetY + 4, vol->depth - 1 - io.offsetZ), c.expected) << c.name;
        EXPECT_EQ(vol->greyscale, c.greyscale) << c.name;
    }
    EXPECT_TRUE(feedback.messages.empty());
}

// Sizes are compared after padding. Ten files fill 16 slices, while 17 files need more than 16 and
// a width of 65 exceeds 64, so both are refused and the checksum shows that the volume is left
// untouched.
TEST_F(TiffTest, AddedChannelMustMatchThePaddedVolume)
{
    const QString red = stack("red", 10, rgb(64, 32), [](int, int, int, int s) { return s == 0 ? 90u : 0u; });
    const QString green = stack("green", 10, grey16(64, 32), [](int, int, int, int) { return 65535u; });
    const QString deeper = stack("deeper", 17, rgb(64, 32), [](int, int, int, int) { return 5u; });
    const QString wider = stack("wider", 10, rgb(65, 32), [](int, int, int, int) { return 5u; });
    ASSERT_TRUE(io.load_TIFF(red, CHANNEL_R));
    const std::uint64_t before = checksum(*vol);
    EXPECT_FALSE(io.load_TIFF(deeper, CHANNEL_G));
    EXPECT_FALSE(io.load_TIFF(wider, CHANNEL_B));
    ASSERT_EQ(feedback.messages.size(), 2u);
    EXPECT_EQ(feedback.messages[1].text, "Could not append the data channel.\nData channel spatial dimensions "
                                          "differs from the current volume. \n");
    EXPECT_EQ(checksum(*vol), before);

    ASSERT_TRUE(io.load_TIFF(green, CHANNEL_G));
    // The two stacks fill slices 3 to 12 from opposite ends, but each has one value throughout, so
    // any slice in that range will do. Green 65535 becomes 255 and red keeps its 90, although the
    // volume is now 16-bit.
    EXPECT_EQ(at(*vol, 4, 4, 4), (Rgb{90, 255, 0}));
    EXPECT_TRUE(vol->is16bit);
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 1);
    EXPECT_EQ(vol->hasB, 0);
    EXPECT_EQ(vol->greyscale, 0);
}

// A cancelled load still returns true. Six files are padded to 8 slices with offset 1, so the two
// files read before the cancel are in slices 1 and 2, and slice 3 stays empty.
TEST_F(TiffTest, CancelledLoadKeepsTheFilesRead)
{
    const QString dir = stack("cancel", 6, grey16(16, 16), [](int i, int, int, int) { return std::uint32_t(i + 1) * 1000; });
    feedback.cancelAt(2);
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->slices16[1][5 * 16 + 5], 1000);
    EXPECT_EQ(vol->slices16[2][5 * 16 + 5], 2000);
    EXPECT_EQ(vol->slices16[3][5 * 16 + 5], 0);
    EXPECT_EQ(vol->greyscale, 1);
}

// The first file fixes the size, sample depth and layout for the stack. A file that differs keeps
// its slot as an empty slice, so f.tif still lands in slice 6 and doesn't move up.
TEST_F(TiffTest, LaterFilesOfAnotherShapeAreSkipped)
{
    const QString dir = subdir("mixed");
    TiffSpec t = grey16(16, 16);
    auto fillWith = [](std::uint32_t v) { return [v](int, int, int) { return v; }; };
    ASSERT_TRUE(writeTiff(dir + "a.tif", t, fillWith(1000)));
    TiffSpec smaller = grey16(8, 8);
    ASSERT_TRUE(writeTiff(dir + "b.tif", smaller, fillWith(2000)));
    TiffSpec shallow = t;
    shallow.bits = 8;
    ASSERT_TRUE(writeTiff(dir + "c.tif", shallow, fillWith(30)));
    // Same size and sample depth as the first file; the tiled layout alone gets it skipped.
    TiffSpec tiled = t;
    tiled.tile = 16;
    ASSERT_TRUE(writeTiff(dir + "d.tif", tiled, fillWith(4000)));
    writeFile(dir + "e.tif", "not a tiff at all");
    ASSERT_TRUE(writeTiff(dir + "f.tif", t, fillWith(6000)));

    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    EXPECT_EQ(vol->depth, 8);
    const std::vector<int> expected = {1000, 0, 0, 0, 0, 6000};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(vol->slices16[1 + k][5 * 16 + 5], expected[std::size_t(k)]) << k;
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, "WARNING");
    EXPECT_EQ(feedback.messages[0].text, "Some slices could not be read and were left empty.");
    // All skipped names are listed, but a reason is given for the first one alone.
    EXPECT_EQ(feedback.messages[0].informative, "Not read: b.tif, c.tif, d.tif, e.tif\n" +
                                                    QDir::toNativeSeparators(dir + "b.tif") +
                                                    ": unreadable, or not 16 x 16 with 16 bits per sample");
}

TEST_F(TiffTest, PartlyReadStacksSayWhatWasLeftOut)
{
    enum Kind { Good, Garbage, Truncated, TwoPages, ThreePages };
    struct Case
    {
        const char* name;
        std::vector<Kind> files;
        int cancelAt;
        const char* text;   // nullptr: no box
        const char* listed; // the informative text after "Not read: " or "In <folder>: "
    } cases[] = {
        {"every slice read", {Good, Good, Good, Good}, -1, nullptr, nullptr},
        {"a corrupt slice", {Good, Good, Garbage, Good, Good}, -1, "Some slices could not be read and were left empty.",
         "t02.tif"},
        {"a truncated slice", {Good, Truncated, Good, Good}, -1, "Some slices could not be read and were left empty.",
         "t01.tif"},
        {"a multi-page file alone", {ThreePages}, -1, "Only the first page of the TIFF file was read.", nullptr},
        {"multi-page files in a stack", {TwoPages, Good, ThreePages, Good}, -1,
         "Only the first page of each multi-page TIFF file was read.", "t00.tif (2 pages), t02.tif (3 pages)"},
        {"a cancelled load", {Good, Garbage, TwoPages, Good, Good}, 3, nullptr, nullptr},
    };
    int k = 0;
    for (const int bits : {8, 16}) {
        auto layout = grey16(16, 16);
        layout.bits = bits;
        const std::uint32_t step = bits == 8 ? 10 : 1000;
        // No later page shares a value with any file's first page. With step 10, the first pages
        // of up to five files hold 10 to 50, second pages start at 60 and third pages at 110, so
        // reading the wrong page can't go unnoticed. The largest possible value, 150, fits 8 bits.
        auto value = [&](int i, int page) { return std::uint32_t(i + 1) * step + std::uint32_t(page) * 5 * step; };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
            feedback.messages.clear();
            feedback.operations.clear();
            feedback.cancelAt(c.cancelAt);
            const QString dir = subdir(QStringLiteral("partly%1").arg(k++));
            const int n = int(c.files.size());
            for (int i = 0; i < n; ++i) {
                const QString file = dir + QStringLiteral("t%1.tif").arg(i, 2, 10, QLatin1Char('0'));
                const Kind kind = c.files[std::size_t(i)];
                if (kind == Garbage)
                    writeFile(file, "not a tiff at all");
                else if (kind == Truncated)
                    writeFile(file,
                              handmadeTiff(16, 16, std::uint16_t(bits), QByteArray(100, char(9)), 16 * 16 * bits / 8));
                else
                    ASSERT_TRUE(writeTiffPages(file, layout, kind == Good ? 1 : kind == TwoPages ? 2 : 3,
                                               [&](int page, int, int, int) { return value(i, page); }));
            }
            ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
            if (!c.text) {
                // The streamed message is evaluated only when the check fails, which means that
                // messages has an entry to index.
                EXPECT_TRUE(feedback.messages.empty()) << feedback.messages[0].text.toStdString();
            } else {
                ASSERT_EQ(feedback.messages.size(), 1u);
                const auto& m = feedback.messages[0];
                EXPECT_EQ(m.title, "WARNING");
                EXPECT_EQ(m.text, c.text);
                // A lone file is named by its full path, whereas a stack names the folder once and
                // lists the files with their page counts.
                if (n == 1) {
                    EXPECT_EQ(m.informative, QDir::toNativeSeparators(dir + "t00.tif") + ": 3 pages");
                } else if (QString(c.text).startsWith("Only")) {
                    EXPECT_EQ(m.informative,
                              "In " + QDir::toNativeSeparators(QDir::cleanPath(dir)) + ": " + c.listed);
                } else {
                    // The cause is libtiff's own complaint about the file.
                    const QString head = "Not read: " + QString(c.listed) + "\n" +
                                         QDir::toNativeSeparators(dir + c.listed) + ": ";
                    EXPECT_TRUE(m.informative.startsWith(head) && m.informative.size() > head.size())
                        << m.informative.toStdString();
                }
            }
            // Files after the cancel point were never read, so the per-file expectation below
            // wouldn't hold for them.
            if (c.cancelAt >= 0)
                continue;
            // Each file's first page, or nothing: 16-bit files fill from the bottom, 8-bit ones from the top.
            for (int i = 0; i < n; ++i) {
                const Kind kind = c.files[std::size_t(i)];
                const std::uint32_t expected = kind == Garbage || kind == Truncated ? 0 : value(i, 0);
                const int z = io.offsetZ + i, x = io.offsetX + 5, y = io.offsetY + 5;
                if (bits == 16)
                    EXPECT_EQ(vol->slices16[z][y * vol->width + x], expected) << i;
                else
                    EXPECT_EQ(std::uint32_t(at(*vol, x, y, vol->depth - 1 - z).r), expected) << i;
            }
        }
    }
}

TEST_F(TiffTest, ResampledSixteenBitSlicesAgreeWithTheirEightBitViewAndHistograms)
{
    // Twice the limit across: every second column and row of each file is kept.
    vol->maxDims = Int3{32, 32, 32};
    const QString dir = stack("resampled", 4, grey16(64, 40), [](int i, int x, int y, int) {
        return std::uint32_t((i * 9001 + x * 1031 + y * 77) % 65536);
    });
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    ASSERT_TRUE(vol->is16bit);
    ASSERT_LT(vol->width, 64);
    // filled guards against an empty volume, where every voxel would agree trivially at zero. The
    // loops stay one voxel inside each face because the border clear touches the 8-bit view alone.
    std::size_t mismatched = 0, filled = 0;
    for (int z = 1; z + 1 < vol->depth; ++z)
        for (int y = 1; y + 1 < vol->height; ++y)
            for (int x = 1; x + 1 < vol->width; ++x) {
                const int v16 = vol->slices16[z][y * vol->width + x];
                const int l = to8(v16);
                filled += v16 != 0;
                mismatched += !(at(*vol, x, y, z) == (Rgb{l, l, l}));
            }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_GT(filled, 0u);
    // Both histograms count the same samples, and each 8-bit bin is the sum
    // of the 16-bit bins that map to it.
    std::vector<double> hist8(256, 0.0);
    for (int v = 0; v < 65536; ++v)
        hist8[std::size_t(to8(v))] += vol->hist16[v];
    double samples = 0;
    for (int l = 0; l < 256; ++l) {
        samples += hist8[std::size_t(l)];
        ASSERT_EQ(vol->histRGB[l][0], hist8[std::size_t(l)]) << l;
    }
    EXPECT_GT(samples, 0.0);
    // Fewer than the 10240 samples in the files: the histograms cover the samples kept by the
    // resampling, not everything on disk.
    EXPECT_LT(samples, 64.0 * 40 * 4);
}

TEST_F(TiffTest, EverySixteenBitValueMapsToItsRoundedEightBitValue)
{
    // One file holding each of the 65,536 values once, in rows long enough
    // for the wide conversion; the one-pixel frame the border clear takes
    // repeats values found inside.
    const QString dir = stack("all", 1, grey16(258, 258), [](int, int x, int y, int) {
        // Pixels 1 to 256 map to 0 to 255 on each axis, so the interior holds cy * 256 + cx, each
        // value from 0 to 65535 once. Clamping makes the frame at 0 and 257 repeat its nearest
        // interior pixel.
        const int cx = std::clamp(x - 1, 0, 255), cy = std::clamp(y - 1, 0, 255);
        return std::uint32_t(cy * 256 + cx);
    });
    ASSERT_TRUE(io.load_TIFF(dir, CHANNEL_RGBA));
    std::size_t wrong = 0;
    for (int y = 1; y <= 256; ++y)
        for (int x = 1; x <= 256; ++x) {
            const int v = (y - 1) * 256 + (x - 1);
            const int px = x + io.offsetX, py = y + io.offsetY;
            const int l = to8(v);
            wrong += vol->slices16[io.offsetZ][py * vol->width + px] != v;
            wrong += !(at(*vol, px, py, io.offsetZ) == (Rgb{l, l, l}));
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(TiffTest, SixteenBitFilesWithLongTailsLoadAsWithout)
{
    // Small files are read whole into memory; one with megabytes after its
    // image is read through the file system instead, with the same result.
    auto value = [](int i, int x, int y, int) { return std::uint32_t((i * 7919 + x * 257 + y * 31) % 65536); };
    const QString plain = stack("plain", 4, grey16(16, 16), value);
    const QString tailed = stack("tailed", 4, grey16(16, 16), value);
    // Long and short files alternate, so both ways of reading have to work within one stack.
    for (const char* name : {"t01.tif", "t03.tif"}) {
        QFile f(tailed + name);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(QByteArray(3 << 20, '\x5a')), 3 << 20);
    }

    ASSERT_TRUE(io.load_TIFF(plain, CHANNEL_RGBA));
    const int depth = vol->depth;
    // Copied out because the next load reuses vol. Taking the slices as one run from slices16[0]
    // relies on their being contiguous and on 16 x 16 images getting no padding across.
    std::vector<unsigned short> slices(vol->slices16[0], vol->slices16[0] + std::size_t(16 * 16) * depth);
    const std::vector<double> hist(std::begin(vol->hist16), std::end(vol->hist16));
    // Anchors the baseline to the sample function; otherwise two loads that were wrong in the same
    // way would compare equal. File 1 at (5, 5) holds 7919 + 1285 + 155 = 9359.
    ASSERT_EQ(slices[std::size_t(16 * 16) * (io.offsetZ + 1) + 16 * 5 + 5], value(1, 5, 5, 0));

    ASSERT_TRUE(io.load_TIFF(tailed, CHANNEL_RGBA));
    // Fatal on purpose: the comparison below reads as many samples as the first load had, and
    // would run past the end of a shallower volume.
    ASSERT_EQ(vol->depth, depth);
    EXPECT_TRUE(std::equal(slices.begin(), slices.end(), vol->slices16[0]));
    EXPECT_TRUE(std::equal(hist.begin(), hist.end(), std::begin(vol->hist16)));
}
