/*
 * Checks the raw volume road: parsing and writing the text header, mapping file bytes onto voxels,
 * whole loads and saves, and the resampling, border clearing and axis files that go with them.
 * Plain tests drive RawHeader on strings and in-memory files. Fixture tests call io, which works
 * on vol, and then look at the volume, the files on disk and what feedback recorded. Feedback
 * numbers the operations of a test across its loads and saves, so cancelling a later one needs its
 * index. Many tests walk a table of cases and stream the case into the failure text.
 */
#include "VolumeTestUtil.h"

#include <QBuffer>
#include <QFileInfo>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <vector>

namespace {

// Starts from a fresh header, so fields that no line sets show their defaults: sizes and channels
// 0, scale 1.
RawHeader parseHeader(const std::string& text)
{
    RawHeader h;
    h.parse(QByteArray::fromStdString(text));
    return h;
}

// Bytes as a QByteArray from a list of small numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

// --- The ".dat" header -------------------------------------------------------

TEST(RawHeader, ReadsTheLinesLikeScanfWithLaterLinesWinning)
{
    // A Resolution line sets channels to 1, which explains several rows: Channels counts only
    // after it, and without either line the count stays 0. "Rubbish" takes the same path through
    // its first letter and resets the channels, but finds no numbers and leaves the sizes alone.
    // In "08 10 10" the octal number ends before the 8, so the fields become 0, 8 and 10.
    struct Case
    {
        const char* name;
        std::string text;
        int w, h, d, channels;
        float scale;
    } cases[] = {
        {"no Channels line: one byte per voxel", "Resolution: 64 48 10\nFormat: UCHAR\n", 64, 48, 10, 1, 1.0f},
        {"Channels before Resolution is overridden", "Channels: 3\nResolution: 4 4 4\n", 4, 4, 4, 1, 1.0f},
        {"Channels after Resolution counts", "Resolution: 4 4 4\nChannels: 3\n", 4, 4, 4, 3, 1.0f},
        {"a leading 0 is octal", "Resolution: 010 010 010\n", 8, 8, 8, 1, 1.0f},
        {"0x is hexadecimal", "Resolution: 0x10 2 0X3\n", 16, 2, 3, 1, 1.0f},
        {"8 is no octal digit: the next field starts there", "Resolution: 08 10 10\n", 0, 8, 10, 1, 1.0f},
        {"a blank matches no white space too", "Resolution:64\t48   10\n", 64, 48, 10, 1, 1.0f},
        {"fields after a mismatch keep their values", "Resolution: 64 abc 10\n", 64, 0, 0, 1, 1.0f},
        {"a missing depth stays 0", "Resolution: 64 48\n", 64, 48, 0, 1, 1.0f},
        {"any line starting with R sets one channel", "Resolution: 2 2 2\nChannels: 4\nRubbish\n", 2, 2, 2, 1, 1.0f},
        {"the first character is case-sensitive", "resolution: 1 2 3\nscale: 4\n", 0, 0, 0, 0, 1.0f},
        {"a last line without line end is ignored", "Resolution: 5 6 7\nScale: 2", 5, 6, 7, 1, 1.0f},
        {"scale with line end", "Resolution: 5 6 7\nScale: 2\n", 5, 6, 7, 1, 2.0f},
        {"scale with exponent", "Scale: 2.5e-1\n", 0, 0, 0, 0, 0.25f},
        {"signs", "Resolution: -5 +4 4\nScale: -1.5\n", -5, 4, 4, 1, -1.5f},
        {"values beyond int saturate", "Resolution: 99999999999 1 1\n", 2147483647, 1, 1, 1, 1.0f},
        {"empty file", "", 0, 0, 0, 0, 1.0f},
        {"CRLF line ends", "Resolution: 3 4 5\r\nChannels: 2\r\nScale: 0.5\r\n", 3, 4, 5, 2, 0.5f},
        // A long line is one line: text after column 79 never starts a line of its own.
        {"a long line is read whole", std::string(79, 'x') + "Resolution: 300 300 300\nScale: 3\n", 0, 0, 0, 0, 3.0f},
        {"a long line's own fields count", "Resolution: 1 2 3" + std::string(200, ' ') + "\n", 1, 2, 3, 1, 1.0f},
    };
    for (const Case& c : cases) {
        // A new header for each case, so no field can carry over from the row before.
        const RawHeader h = parseHeader(c.text);
        EXPECT_EQ(h.width, c.w) << c.name;
        EXPECT_EQ(h.height, c.h) << c.name;
        EXPECT_EQ(h.depth, c.d) << c.name;
        EXPECT_EQ(h.channels, c.channels) << c.name;
        EXPECT_FLOAT_EQ(h.scale, c.scale) << c.name;
    }
}

TEST(RawHeader, WritesFiveLinesWithTheScaleInStreamNotation)
{
    // Stream notation means six significant digits, so 2.3333333 becomes 2.33333 and a million
    // becomes 1e+06.
    struct Case
    {
        float scale;
        const char* text;
    } cases[] = {{1.0f, "1"}, {0.5f, "0.5"}, {2.3333333f, "2.33333"}, {1000000.0f, "1e+06"}, {0.645f, "0.645"}};
    for (const Case& c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        RawHeader h;
        // The header object has no channel count set, yet the file says 4: write() takes sizes and
        // scale from its arguments and the channel count is fixed. It also stores the scale in the
        // object.
        ASSERT_TRUE(h.write(out, 100, 80, 60, c.scale));
        EXPECT_EQ(h.scale, c.scale);
        EXPECT_EQ(out.data().toStdString(),
                  std::string("Resolution: 100 80 60\nChannels: 4\nFormat: UCHAR\nScale: ") + c.text + "\n\n");
    }
}

// --- Slices of the ".raw" file -----------------------------------------------------

TEST(RawHeader, ReadSliceMapsChannelsAndModesOntoTheVoxels)
{
    // Differs from every byte in the table, so a channel that was kept can be told from one that
    // was written or cleared.
    const Rgb before{50, 60, 70};
    struct Case
    {
        const char* name;
        int channels, mode;
        // Channels lie next to each other per voxel: with 3 channels the bytes 1 to 6 are the
        // voxels (1, 2, 3) and (4, 5, 6).
        QByteArray file; // two voxels
        Rgb first, second;
        // Outside red mode the seen flags tell which channels hold a non-zero value in the file,
        // not which were stored. Green mode on three channels still reports all three, and a
        // single channel counts for red, green and blue at once.
        int seenR, seenG, seenB, grey;
        // Voxels times channels, so 2 * 4 = 8 for four channels, where the fourth byte is read but
        // not stored. It is 0 where the channel count is not supported.
        long consumed;
    } cases[] = {
        {"1 channel, RGBA", 1, CHANNEL_RGBA, bytes({7, 0}), {7, 7, 7}, {0, 0, 0}, 1, 1, 1, 1, 2},
        {"2 channels, RGBA", 2, CHANNEL_RGBA, bytes({1, 2, 3, 0}), {1, 2, 0}, {3, 0, 0}, 1, 1, 0, 0, 4},
        {"3 channels, RGBA", 3, CHANNEL_RGBA, bytes({1, 2, 3, 4, 5, 6}), {1, 2, 3}, {4, 5, 6}, 1, 1, 1, 0, 6},
        {"4 channels skip the fourth", 4, CHANNEL_RGBA, bytes({1, 2, 3, 99, 4, 5, 6, 99}), {1, 2, 3}, {4, 5, 6}, 1, 1,
         1, 0, 8},
        {"grey 3-channel voxels", 3, CHANNEL_RGBA, bytes({9, 9, 9, 0, 0, 0}), {9, 9, 9}, {0, 0, 0}, 1, 1, 1, 1, 6},
        {"unknown channel count reads nothing", 7, CHANNEL_RGBA, bytes({9, 9, 9, 9}), {0, 0, 0}, {0, 0, 0}, 0, 0, 0,
         1, 0},
        {"zero channels read nothing", 0, CHANNEL_RGBA, bytes({9, 9}), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 1, 0},
        {"red mode clears green and blue", 3, CHANNEL_R, bytes({1, 2, 3, 4, 5, 6}), {1, 0, 0}, {4, 0, 0}, 1, 0, 0, 0,
         6},
        {"green mode keeps red and blue", 3, CHANNEL_G, bytes({1, 2, 3, 4, 5, 6}), {50, 2, 70}, {50, 5, 70}, 1, 1, 1,
         0, 6},
        {"blue mode from 2 channels writes 0", 2, CHANNEL_B, bytes({1, 2, 3, 4}), {50, 60, 0}, {50, 60, 0}, 1, 1, 0, 0,
         4},
        {"green mode from 1 channel sees every channel", 1, CHANNEL_G, bytes({5, 6}), {50, 5, 70}, {50, 6, 70}, 1, 1,
         1, 1, 2},
        {"other modes store nothing", 3, 0, bytes({1, 2, 3, 4, 5, 6}), {50, 60, 70}, {50, 60, 70}, 1, 1, 1, 0, 6},
    };
    for (const Case& c : cases) {
        RawHeader h;
        h.width = 2;
        h.height = 1;
        h.depth = 1;
        h.channels = c.channels;
        unsigned char buffer[6];
        // Both voxels start with the same old colour, as if an earlier load had filled them.
        for (int i = 0; i < 2; ++i) {
            buffer[i * 3] = before.r;
            buffer[i * 3 + 1] = before.g;
            buffer[i * 3 + 2] = before.b;
        }
        // A copy that can be modified, since fmemopen takes a non-const pointer. It has to live
        // until the stream is closed.
        QByteArray data = c.file;
        std::FILE* f = fmemopen(data.data(), std::size_t(data.size()), "rb");
        double hist[256][3] = {};
        unsigned char seenR = 0, seenG = 1, seenB = 1; // mode 1 clears what an earlier slice set
        if (c.mode != CHANNEL_R)
            seenG = seenB = 0;
        // Neither 0 nor 1, so the check below also proves that read_slice sets the value even when
        // it reads nothing.
        int grey = -1;
        h.read_slice(0, f, buffer, c.mode, 2, 1, hist, seenR, seenG, seenB, grey);
        // The position matters because slices are read one after another from the same stream: a
        // wrong count would shift all later slices.
        EXPECT_EQ(std::ftell(f), c.consumed) << c.name;
        std::fclose(f);
        EXPECT_EQ((Rgb{buffer[0], buffer[1], buffer[2]}), c.first) << c.name;
        EXPECT_EQ((Rgb{buffer[3], buffer[4], buffer[5]}), c.second) << c.name;
        EXPECT_EQ(seenR, c.seenR) << c.name;
        EXPECT_EQ(seenG, c.seenG) << c.name;
        EXPECT_EQ(seenB, c.seenB) << c.name;
        EXPECT_EQ(grey, c.grey) << c.name;
    }
}

// The voxel (1, 2, 3) has a different value in each channel, so its counts land in different bins.
// The sum over all bins then catches a count that went anywhere else.
TEST(RawHeader, ReadSliceCountsOnlyTheChannelsTheModeWrites)
{
    struct Case
    {
        int mode;
        double red, green, blue; // counts of the voxel (1, 2, 3) in bins 1, 2, 3
    } cases[] = {{CHANNEL_R, 1, 0, 0}, {CHANNEL_G, 0, 1, 0}, {CHANNEL_B, 0, 0, 1}, {CHANNEL_RGBA, 1, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        RawHeader h;
        h.width = 1;
        h.height = 1;
        h.channels = 3;
        QByteArray data = bytes({1, 2, 3});
        std::FILE* f = fmemopen(data.data(), 3, "rb");
        unsigned char buffer[3] = {};
        double hist[256][3] = {};
        // 10 is more than this voxel could add, so overwriting the bin instead of adding to it
        // would show.
        hist[1][0] = 10; // counts add to what is there
        unsigned char sr = 0, sg = 0, sb = 0;
        int grey = 0;
        h.read_slice(0, f, buffer, c.mode, 1, 1, hist, sr, sg, sb, grey);
        std::fclose(f);
        EXPECT_EQ(hist[1][0], 10 + c.red) << c.mode;
        EXPECT_EQ(hist[2][1], c.green) << c.mode;
        EXPECT_EQ(hist[3][2], c.blue) << c.mode;
        double total = 0;
        for (auto& bin : hist)
            total += bin[0] + bin[1] + bin[2];
        EXPECT_EQ(total, 10 + c.red + c.green + c.blue) << c.mode;
    }
}

// The histogram is worked out a second time below by the simplest loop and compared bin by bin, so
// a faster way of counting in read_slice is held to the same numbers.
TEST(RawHeader, ThreeChannelSliceCountsEveryVoxelInItsOwnChannel)
{
    // 7 x 3 voxels: whole groups of four and a remainder; runs of equal
    // values and every channel distinct.
    RawHeader h;
    h.width = 7;
    h.height = 3;
    h.channels = 3;
    QByteArray data;
    for (int i = 0; i < 21; ++i) {
        // Red is 0 or 66 to 220, green 1 to 61 and blue 251 to 255. The ranges do not overlap, so
        // a count in the wrong channel hits a bin that should be empty.
        data.append(char(i < 6 ? 0 : i * 11));
        data.append(char(i * 3 + 1));
        data.append(char(255 - i % 5));
    }
    std::FILE* f = fmemopen(data.data(), std::size_t(data.size()), "rb");
    std::vector<unsigned char> buffer(data.size());
    double hist[256][3] = {};
    unsigned char sr = 0, sg = 0, sb = 0;
    int grey = 0;
    h.read_slice(0, f, buffer.data(), CHANNEL_RGBA, 7, 3, hist, sr, sg, sb, grey);
    std::fclose(f);
    double expected[256][3] = {};
    // The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
    // i % 3 is the channel, as the bytes are interleaved.
    for (int i = 0; i < data.size(); ++i)
        ++expected[static_cast<unsigned char>(data[i])][i % 3];
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(hist[v][c], expected[v][c]) << v << ", " << c;
    // Source and destination have the same size here, so the voxels must equal the file byte for
    // byte.
    EXPECT_EQ(buffer, std::vector<unsigned char>(data.begin(), data.end()));
    EXPECT_EQ(grey, 0);
}

// Where the file ends inside a slice, a missing byte takes the value of the same channel in the
// voxel before. A slice that starts after the end is all zeros.
TEST(RawHeader, ShortFileRepeatsTheLastBytesOfTheSliceThenReadsZeros)
{
    RawHeader h;
    h.width = 3;
    h.height = 1;
    h.channels = 3;
    QByteArray data = bytes({1, 2, 3, 4, 5}); // ends inside the second voxel
    std::FILE* f = fmemopen(data.data(), std::size_t(data.size()), "rb");
    // Room for two slices of 9 bytes. The filler 77 appears nowhere in the expected result, so a
    // byte left unwritten would show.
    std::vector<unsigned char> buffer(3 * 3 * 2, 77);
    double hist[256][3] = {};
    unsigned char sr = 0, sg = 0, sb = 0;
    int grey = 0;
    h.read_slice(0, f, buffer.data(), CHANNEL_RGBA, 3, 1, hist, sr, sg, sb, grey);
    // The index 1 moves the destination on by one slice; the stream is already at its end.
    h.read_slice(1, f, buffer.data(), CHANNEL_RGBA, 3, 1, hist, sr, sg, sb, grey);
    std::fclose(f);
    // The second voxel has 4 and 5 but no blue and takes 3 from the first. The third repeats (4,
    // 5, 3).
    const std::vector<unsigned char> expected = {1, 2, 3, 4, 5, 3, 4, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(buffer, expected);
    // The value describes the last call only; the first slice, with its colours, does not count
    // here.
    EXPECT_EQ(grey, 1); // the empty second slice is grey
    // Repeated and zero voxels are counted too: three zero reds from the second slice, red 4 twice
    // and blue 3 three times.
    EXPECT_EQ(hist[0][0], 3);
    EXPECT_EQ(hist[4][0], 2);
    EXPECT_EQ(hist[3][2], 3);
}

TEST(RawHeader, ReadSliceCentresASmallerSliceInTheDestination)
{
    // Two voxels in a 5 x 4 destination. One channel is spread to red, green and blue, three
    // channels are copied as they are.
    struct Case
    {
        int channels;
        QByteArray file;
        Rgb first, second;
    } cases[] = {
        {1, bytes({10, 20}), {10, 10, 10}, {20, 20, 20}},
        {3, bytes({10, 11, 12, 20, 21, 22}), {10, 11, 12}, {20, 21, 22}},
    };
    for (const Case& c : cases) {
        RawHeader h;
        h.width = 2;
        h.height = 1;
        h.channels = c.channels;
        QByteArray data = c.file;
        std::FILE* f = fmemopen(data.data(), std::size_t(data.size()), "rb");
        std::vector<unsigned char> buffer(5 * 4 * 3, 0);
        double hist[256][3] = {};
        unsigned char sr = 0, sg = 0, sb = 0;
        int grey = 0;
        h.read_slice(0, f, buffer.data(), CHANNEL_RGBA, 5, 4, hist, sr, sg, sb, grey);
        std::fclose(f);
        // Offsets int(3 * 0.5) = 1 and int(3 * 0.5) = 1.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const unsigned char* p = &buffer[std::size_t(y * 5 + x) * 3];
                // With an offset of 1 on both axes the two voxels land at (1, 1) and (2, 1). The
                // other 18 must still hold the zeros the buffer started with.
                const Rgb expected = y == 1 && x == 1 ? c.first : (y == 1 && x == 2 ? c.second : Rgb{0, 0, 0});
                EXPECT_EQ((Rgb{p[0], p[1], p[2]}), expected) << c.channels << ": " << x << ", " << y;
            }
    }
}

// --- Loading and saving ------------------------------------------------------------

class RawTest : public VolumeTest
{
protected:
    // Sizes in the header and the number of bytes are not checked against each other, so a test
    // can write a pair that does not match.
    void writeRaw(const QString& stem, const std::string& header, const QByteArray& voxels)
    {
        writeFile(path(stem + ".dat"), QByteArray::fromStdString(header));
        writeFile(path(stem + ".raw"), voxels);
    }
    // A volume whose outer layer is already empty, so a load reproduces it exactly.
    void fillPattern(VolumeData& v, int w, int h, int d)
    {
        // Red, green and blue depend on different mixes of x, y and z, so swapped axes or channels
        // change the volume.
        fill(v, w, h, d, [](int x, int y, int z) { return Rgb{(x * 7 + z) & 255, (y * 13) & 255, (x + y + z) & 255}; });
        // A loader of its own, so the state of the shared io is not touched. One layer is what a
        // load clears.
        VOLIO border;
        border.volume = &v;
        border.clear_border(1);
    }
};

TEST_F(RawTest, GreyFileWithoutChannelsLineLoadsAsOneGreyChannel)
{
    QByteArray data(64 * 48 * 10, 0);
    // The index is split into x = i % 64, y = i / 64 % 48 and z = i / 3072. Values run from 1 to
    // 63 + 47 + 9 + 1 = 120 and are never 0, so a zero voxel after the load can only come from the
    // cleared border.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i % 64 + i / 64 % 48 + i / (64 * 48)) % 200 + 1);
    writeRaw("grey", "Resolution: 64 48 10\nFormat: UCHAR\n", data);

    ASSERT_TRUE(io.load_RAW(path("grey.dat"), CHANNEL_RGBA));
    EXPECT_EQ(vol->width, 64);
    EXPECT_EQ(vol->height, 48);
    EXPECT_EQ(vol->depth, 10);
    EXPECT_EQ(vol->sourceDepth, 10);
    // A grey volume is marked as having red only, although its one byte fills all three colours of
    // a voxel.
    EXPECT_EQ(vol->greyscale, 1);
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 0);
    EXPECT_EQ(vol->hasB, 0);
    EXPECT_EQ(vol->maxRes, 64);
    // The factor starts from the Scale line, and this header has none, so it is 1.
    EXPECT_EQ(vol->resizeFactor.x, 1.0f);
    EXPECT_EQ(vol->fileName, path("grey.dat"));
    // The voxel (5, 6, 7) was written as 18 % 200 + 1 = 19.
    const int v = (5 + 6 + 7) % 200 + 1;
    EXPECT_EQ(at(*vol, 5, 6, 7), (Rgb{v, v, v}));
    EXPECT_EQ(at(*vol, 0, 6, 7), (Rgb{0, 0, 0})) << "the outer layer is cleared";
    // 9 is the last slice, so it belongs to the border just like x = 0 above.
    EXPECT_EQ(at(*vol, 5, 6, 9), (Rgb{0, 0, 0}));
    double counted = 0;
    for (auto& bin : vol->histRGB)
        counted += bin[0];
    EXPECT_EQ(counted, 64 * 48 * 10) << "histograms count every voxel read, border included";

    ASSERT_EQ(feedback.operations.size(), 1u);
    const auto& op = *feedback.operations[0];
    EXPECT_EQ(op.options.label, "Loading RAW Volume...");
    EXPECT_EQ(op.options.steps, 10);
    EXPECT_EQ(op.raised, 1);
    // A step is reported for each slice by its index, so ten slices end at 9 and not at 10.
    EXPECT_EQ(op.values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(op.finished);
    EXPECT_TRUE(feedback.messages.empty());
}

// The sizes differ on every axis, and one case is odd throughout, so swapped dimensions or an
// assumed multiple of four would be noticed.
TEST_F(RawTest, SavedVolumesLoadBackWithEveryVoxelInPlace)
{
    struct Case
    {
        int w, h, d;
        float scale;
        const char* scaleText;
    } cases[] = {{100, 80, 60, 1.0f, "1"}, {64, 32, 16, 2.5f, "2.5"}, {9, 17, 3, 0.125f, "0.125"}};
    for (const Case& c : cases) {
        const QString stem = path(QStringLiteral("vol%1").arg(c.w));
        fillPattern(*vol, c.w, c.h, c.d);
        // The scale makes a round trip: the save writes it to the header, the load puts it into
        // rawScale and into the resize factor.
        io.rawScale = c.scale;
        const std::uint64_t before = checksum(*vol);
        ASSERT_TRUE(io.save_RAW(stem));

        EXPECT_EQ(readFile(stem + ".dat").toStdString(),
                  "Resolution: " + std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.d) +
                      "\nChannels: 4\nFormat: UCHAR\nScale: " + c.scaleText + "\n\n");
        // Four bytes per voxel, matching the Channels line: 100 * 80 * 60 * 4 = 1920000.
        EXPECT_EQ(QFileInfo(stem + ".raw").size(), qint64(c.w) * c.h * c.d * 4);

        // A new volume and a new loader, so nothing left over from saving can make the comparison
        // succeed.
        auto loaded = std::make_unique<VolumeData>();
        loaded->maxDims = Int3{512, 512, 512};
        VOLIO reader;
        reader.volume = loaded.get();
        ASSERT_TRUE(reader.load_RAW(stem + ".dat", CHANNEL_RGBA));
        EXPECT_EQ(checksum(*loaded), before) << c.w;
        EXPECT_EQ(reader.rawScale, c.scale);
        EXPECT_EQ(loaded->resizeFactor.y, c.scale);
        EXPECT_EQ(loaded->greyscale, 0);
        EXPECT_EQ(loaded->hasR + loaded->hasG + loaded->hasB, 3);
    }
    // Three cases with one save and one load each. The second loader reports to the same feedback
    // although it is a separate object.
    ASSERT_EQ(feedback.operations.size(), 6u);
    EXPECT_EQ(feedback.operations[0]->options.label, "Saving RAW Volume...");
    EXPECT_EQ(feedback.operations[0]->options.steps, 60);
    EXPECT_EQ(feedback.operations[0]->raised, 0);
}

TEST_F(RawTest, SpacingAndScaleFilesBesideTheHeaderAreRead)
{
    fillPattern(*vol, 8, 8, 8);
    ASSERT_TRUE(io.save_RAW(path("v")));
    writeFile(path("voxelspacing.txt"), "x 1.5\ny 2\nz 0.25\n");
    // Covers the loose format: a comment line, two axes on one line, and a letter whose number
    // follows on the next line.
    writeFile(path("voxelscale.txt"), "// microns\nx 0.645 y 0.645\nz\n3\n");
    // Values from before the load, which must be replaced by those from the file.
    vol->voxelScale = Float3{9, 9, 9};
    ASSERT_TRUE(io.load_RAW(path("v.dat"), CHANNEL_RGBA));
    EXPECT_FLOAT_EQ(vol->spacing.x, 1.5f);
    EXPECT_FLOAT_EQ(vol->spacing.y, 2.0f);
    EXPECT_FLOAT_EQ(vol->spacing.z, 0.25f);
    EXPECT_FLOAT_EQ(vol->voxelScale.x, 0.645f);
    EXPECT_FLOAT_EQ(vol->voxelScale.z, 3.0f);

    // The second load must not keep the spacing of the first, or a volume would inherit the shape
    // of the one loaded before it.
    QFile::remove(path("voxelspacing.txt"));
    ASSERT_TRUE(io.load_RAW(path("v.dat"), CHANNEL_RGBA));
    EXPECT_EQ(vol->spacing.x, 1.0f) << "a missing spacing file gives 1, 1, 1";
    EXPECT_EQ(vol->spacing.z, 1.0f);
}

TEST_F(RawTest, HeaderWithoutDirectoryTakesMetadataFromTheWorkingDirectory)
{
    fillPattern(*vol, 8, 8, 8);
    ASSERT_TRUE(io.save_RAW(path("w")));
    writeFile(path("voxelspacing.txt"), "x 3\n");
    // The working directory belongs to the whole process. It is put back before the result is
    // asserted, because a failing ASSERT leaves the test at once.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    // The name has no directory part, so both the voxel file and the spacing file have to be
    // looked up in the current directory.
    const bool loaded = io.load_RAW(QStringLiteral("w.dat"), CHANNEL_RGBA);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(vol->spacing.x, 3.0f);
}

// If the fourth character from the end is a '.', the name is used for the header as it is and its
// last four characters are replaced for the voxels. Otherwise both extensions are appended. So
// "a.b.c" loses ".b.c" and gives "a.raw".
TEST_F(RawTest, SaveNamesFollowTheFourthCharacterFromTheEnd)
{
    struct Case
    {
        const char* name;
        const char* header;
        const char* voxels;
    } cases[] = {
        {"out", "out.dat", "out.raw"},
        {"x.tif", "x.tif", "x.raw"},
        {"ab", "ab.dat", "ab.raw"},
        {"vol.hdr", "vol.hdr", "vol.raw"},
        {"pair.raw", "pair.dat", "pair.raw"}, // the header never overwrites the voxels
        {"a.b.c", "a.b.c", "a.raw"}, // the fourth character from the end is a '.'
        {"x.dat", "x.dat", "x.raw"},
    };
    fillPattern(*vol, 8, 4, 2);
    for (const Case& c : cases) {
        // A new directory for each case, so that the file count below sees only this one save.
        QTemporaryDir d;
        const QString base = d.path() + "/";
        ASSERT_TRUE(io.save_RAW(base + c.name)) << c.name;
        EXPECT_TRUE(readFile(base + c.header).startsWith("Resolution: 8 4 2\n")) << c.name;
        EXPECT_EQ(QFileInfo(base + c.voxels).size(), 8 * 4 * 2 * 4) << c.name;
        // Exactly the pair: no temporary file stays behind and no third name is written.
        EXPECT_EQ(QDir(d.path()).entryList(QDir::Files).size(), 2) << c.name;
    }
}

// Both refusals come before any file is opened or any operation is started, hence the empty
// directory and the empty list.
TEST_F(RawTest, SaveWritesNothingForASingleSliceOrWithoutVoxels)
{
    ASSERT_FALSE(io.save_RAW(path("none")));
    fill(*vol, 4, 4, 1, [](int, int, int) { return Rgb{1, 2, 3}; });
    ASSERT_FALSE(io.save_RAW(path("flat")));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(feedback.operations.empty());
}

TEST_F(RawTest, CancelledSaveKeepsTheOldPair)
{
    fillPattern(*vol, 8, 8, 8);
    ASSERT_TRUE(io.save_RAW(path("keep")));
    const QByteArray oldHeader = readFile(path("keep.dat"));
    const QByteArray oldVoxels = readFile(path("keep.raw"));

    // 16 * 8 * 4 is 512 voxels, the same as 8 * 8 * 8. The file size could not tell old from new,
    // so the contents are compared.
    fill(*vol, 16, 8, 4, [](int, int, int) { return Rgb{9, 9, 9}; });
    // Operation 0 was the first save, so the second save is operation 1. It is cancelled at its
    // third step.
    feedback.cancelAt(2, 1);
    EXPECT_FALSE(io.save_RAW(path("keep")));
    EXPECT_EQ(feedback.operations[1]->values, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(readFile(path("keep.dat")), oldHeader);
    EXPECT_EQ(readFile(path("keep.raw")), oldVoxels);

    // Cancelled at the very first step, for a name that does not exist yet: neither file of the
    // pair may appear.
    feedback.cancelAt(0, 2);
    EXPECT_FALSE(io.save_RAW(path("fresh")));
    EXPECT_FALSE(QFileInfo::exists(path("fresh.dat")));
    EXPECT_FALSE(QFileInfo::exists(path("fresh.raw")));
    // The two files are the old pair "keep.dat" and "keep.raw".
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2) << "no temporary files are left";
    EXPECT_TRUE(feedback.messages.empty());
}

// The directory does not exist, so the files cannot be created. The user gets one message, and the
// volume in memory stays available for another try.
TEST_F(RawTest, UnwritableSaveWarnsAndReturns)
{
    fillPattern(*vol, 8, 8, 8);
    EXPECT_FALSE(io.save_RAW(path("missing/dir/vol")));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, "WARNING");
    EXPECT_EQ(feedback.messages[0].text, "Could not save file. \n");
    EXPECT_NE(vol->voxels, nullptr);
}

TEST_F(RawTest, ChannelLoadsAddToTheLoadedVolume)
{
    // Red from a one-channel file, green from another, blue from a two-channel file.
    const int n = 6 * 5 * 4;
    writeRaw("red", "Resolution: 6 5 4\n", QByteArray(n, char(40)));
    writeRaw("green", "Resolution: 6 5 4\n", QByteArray(n, char(90)));
    QByteArray two;
    for (int i = 0; i < n; ++i)
        two.append(char(11)).append(char(22));
    writeRaw("blue", "Resolution: 6 5 4\nChannels: 2\n", two);

    ASSERT_TRUE(io.load_RAW(path("red.dat"), CHANNEL_R));
    EXPECT_EQ(at(*vol, 2, 2, 2), (Rgb{40, 0, 0}));
    EXPECT_EQ(vol->hasR + vol->hasG + vol->hasB, 1);
    // Kept to show that the following loads write into this buffer and do not allocate a new one.
    unsigned char* buffer = vol->voxels;

    ASSERT_TRUE(io.load_RAW(path("green.dat"), CHANNEL_G));
    EXPECT_EQ(vol->voxels, buffer) << "the buffer is kept";
    EXPECT_EQ(at(*vol, 2, 2, 2), (Rgb{40, 90, 0}));
    // The flags describe the file just read: one grey channel sets all three.
    EXPECT_EQ(vol->hasR, 1);
    EXPECT_EQ(vol->hasG, 1);
    EXPECT_EQ(vol->hasB, 1);
    // The file just read is grey, but the volume now holds red 40 and green 90.
    EXPECT_EQ(vol->greyscale, 0);

    ASSERT_TRUE(io.load_RAW(path("blue.dat"), CHANNEL_B));
    EXPECT_EQ(at(*vol, 2, 2, 2), (Rgb{40, 90, 0})) << "a two-channel file has no blue";
    // The flags follow the two-channel file, so blue goes back to 0 after the green load had set
    // it.
    EXPECT_EQ(vol->hasB, 0);
    EXPECT_EQ(vol->hasR, 1);
}

// Each size differs from 6 x 5 x 4 on one axis only, larger on each axis in turn and once smaller,
// so no axis can be left out of the comparison.
TEST_F(RawTest, ChannelOfAnotherSizeIsRefusedAndTheVolumeKept)
{
    writeRaw("base", "Resolution: 6 5 4\n", QByteArray(6 * 5 * 4, char(40)));
    ASSERT_TRUE(io.load_RAW(path("base.dat"), CHANNEL_R));
    const std::uint64_t before = checksum(*vol);
    for (const char* dims : {"6 5 5", "6 6 4", "7 5 4", "3 5 4"}) {
        // 210 bytes are enough for each of the sizes, the largest needing 150. The refusal is thus
        // due to the dimensions and not to a short file.
        writeRaw("other", std::string("Resolution: ") + dims + "\n", QByteArray(7 * 6 * 5, char(90)));
        // Emptied for each size, so that the count of one message applies to this load alone.
        feedback.messages.clear();
        EXPECT_FALSE(io.load_RAW(path("other.dat"), CHANNEL_G)) << dims;
        ASSERT_EQ(feedback.messages.size(), 1u) << dims;
        EXPECT_EQ(feedback.messages[0].text,
                  "Could not append the data channel.\nData channel spatial dimensions differs from the current "
                  "volume. \n");
        EXPECT_EQ(checksum(*vol), before) << dims;
        EXPECT_EQ(vol->fileName, path("base.dat"));
    }
}

// With nothing to add to, the green mode allocates a volume itself and red and blue stay 0. The
// voxel (1, 1, 1) is used because the outer layer of the 4 x 4 x 4 cube is cleared.
TEST_F(RawTest, GreenLoadWithoutAVolumeMakesANewOne)
{
    writeRaw("g", "Resolution: 4 4 4\n", QByteArray(64, char(5)));
    ASSERT_TRUE(io.load_RAW(path("g.dat"), CHANNEL_G));
    ASSERT_NE(vol->voxels, nullptr);
    EXPECT_EQ(at(*vol, 1, 1, 1), (Rgb{0, 5, 0}));
}

// A cancelled load still returns true: the volume is usable, only incomplete.
TEST_F(RawTest, CancelledLoadKeepsTheSlicesReadAndIsNeverGrey)
{
    writeRaw("c", "Resolution: 8 8 8\n", QByteArray(8 * 8 * 8, char(100)));
    feedback.cancelAt(4);
    ASSERT_TRUE(io.load_RAW(path("c.dat"), CHANNEL_RGBA));
    // The step is reported before its slice is read, so cancelling at 4 leaves slices 0 to 3
    // filled.
    EXPECT_EQ(feedback.operations[0]->values, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(at(*vol, 3, 3, 3), (Rgb{100, 100, 100}));
    EXPECT_EQ(at(*vol, 3, 3, 4), (Rgb{0, 0, 0}));
    // All slices read were grey, but the rest is unknown, so the volume keeps three channels
    // marked.
    EXPECT_EQ(vol->greyscale, 0);
    EXPECT_EQ(vol->hasR + vol->hasG + vol->hasB, 3);
    EXPECT_EQ(at(*vol, 0, 3, 3), (Rgb{0, 0, 0})) << "the border is still cleared";
}

// 300 is no texture-friendly size, the next would be 384. That the width stays 300 shows that
// padding belongs to resampling and not to every load.
TEST_F(RawTest, VolumeWithinTheLimitIsNeitherResampledNorPadded)
{
    writeRaw("fit", "Resolution: 300 200 100\nScale: 2\n", QByteArray(300 * 200 * 100, char(1)));
    ASSERT_TRUE(io.load_RAW(path("fit.dat"), CHANNEL_RGBA));
    EXPECT_EQ(vol->width, 300);
    EXPECT_EQ(vol->height, 200);
    EXPECT_EQ(vol->depth, 100);
    EXPECT_EQ(vol->maxRes, 300);
    // The Scale line alone sets the factor here, the same for all axes.
    EXPECT_EQ(vol->resizeFactor.x, 2.0f);
    EXPECT_EQ(vol->resizeFactor.z, 2.0f);
    EXPECT_EQ(feedback.operations.size(), 1u) << "no resampling pass";
}

// --- Resampling and the border ------------------------------------------------------

TEST(Padding, StepsUpToTheNextTextureFriendlySize)
{
    // The steps are 8, 16, 32, 64, 128, 256, 384, 512 and 1024. Zero and negative sizes give 8,
    // and anything above 1024 is returned unchanged.
    struct Case
    {
        int n, padded;
    } cases[] = {{-3, 8},    {0, 8},      {1, 8},      {8, 8},      {9, 16},     {16, 16},    {17, 32},
                 {33, 64},   {64, 64},    {65, 128},   {129, 256},  {256, 256},  {257, 384},  {384, 384},
                 {385, 512}, {512, 512},  {513, 1024}, {1024, 1024}, {1025, 1025}, {5000, 5000}};
    for (const Case& c : cases)
        EXPECT_EQ(VOLIO::padded(c.n), c.padded) << c.n;
}

class ResizeTest : public VolumeTest
{
};

// The longest axis sets one factor for all three, 1000 / 512 = 1.953125, which keeps the
// proportions. The height then needs 800 / 1.953125 = 409.6, so 410 rows, and the depth 61.44, so
// 62 slices.
TEST_F(ResizeTest, LargeVolumeBecomesACentredCubeAtTheLimit)
{
    fill(*vol, 1000, 800, 120, [](int x, int y, int z) { return Rgb{x & 255, y & 255, z}; });
    io.resize_volume();
    EXPECT_FLOAT_EQ(vol->resizeFactor.x, 1.953125f);
    EXPECT_FLOAT_EQ(vol->resizeFactor.z, 1.953125f);
    EXPECT_EQ(vol->maxRes, 512);
    EXPECT_EQ(vol->width, 512);
    EXPECT_EQ(vol->height, 512);
    EXPECT_EQ(vol->depth, 512);
    EXPECT_EQ(vol->sourceDepth, 512);
    EXPECT_EQ(io.paddedWidth, 512);
    EXPECT_EQ(io.offsetX, 0);
    // 410 rows in 512 leave 102 free, 51 on each side; 62 slices leave 450, 225 on each side.
    EXPECT_EQ(io.offsetY, 51);
    EXPECT_EQ(io.offsetZ, 225);
    // Destination (10, 51 + 3, 225 + 2) samples source (int(19.53 + 0.5), int(5.86 + 0.5), int(3.91 + 0.5)).
    EXPECT_EQ(at(*vol, 10, 54, 227), (Rgb{20, 6, 4}));
    // One row and one slice before the start of the picture: both must be empty padding.
    EXPECT_EQ(at(*vol, 10, 50, 227), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(*vol, 10, 54, 224), (Rgb{0, 0, 0}));
    const auto& op = *feedback.operations.at(0);
    EXPECT_EQ(op.options.label, "Resizing Volume...");
    EXPECT_EQ(op.options.steps, 120);
    // One value per destination slice, although the number of steps is the source depth. The
    // values are source positions cut to whole numbers: 1.95 gives 1 and 3.91 gives 3.
    EXPECT_EQ(op.values.size(), 62u);
    EXPECT_EQ(op.values[1], 1);
    EXPECT_EQ(op.values[2], 3);
}

TEST_F(ResizeTest, SamplesNearestSourceVoxelsAndHoldsIndicesAtTheEdge)
{
    struct Case
    {
        int w, h, d, limit;
        int edge;
        // The lengths are the numbers of samples per axis. For 10 x 4 x 4 with f = 2.5 these are
        // 4, 2 and 2, as 4 / 2.5 = 1.6 is rounded up.
        std::vector<int> xs, ys, zs; // source index per destination run
        // The edge is 8, the padded size of 4. Three samples leave five free voxels, of which
        // three lie in front.
        Int3 offset;
    } cases[] = {
        // f = 2.5: positions 0, 2.5, 5, 7.5 round to 0, 3, 5, 8.
        {10, 4, 4, 4, 8, {0, 3, 5, 8}, {0, 3}, {0, 3}, {2, 3, 3}},
        // f = 1.75: y positions 0, 1.75, 3.5 give 0, 2 and 4 held at 3; z 0, 1.75 give 0 and 2 held at 1.
        {7, 4, 2, 4, 8, {0, 2, 4, 5}, {0, 2, 3}, {0, 1}, {2, 3, 3}},
    };
    for (const Case& c : cases) {
        // One is added so that no sampled voxel is black and padding can be recognised by red 0.
        auto colour = [](int x, int y, int z) { return Rgb{x + 1, y + 1, z + 1}; };
        fill(*vol, c.w, c.h, c.d, colour);
        vol->maxDims = Int3{c.limit, c.limit, c.limit};
        io.resize_volume();
        ASSERT_EQ(vol->width, c.edge);
        EXPECT_EQ(io.offsetX, c.offset.x);
        EXPECT_EQ(io.offsetY, c.offset.y);
        EXPECT_EQ(io.offsetZ, c.offset.z);
        std::size_t lit = 0;
        for (int z = 0; z < c.edge; ++z)
            for (int y = 0; y < c.edge; ++y)
                for (int x = 0; x < c.edge; ++x)
                    lit += at(*vol, x, y, z).r != 0;
        // Counts the filled voxels, 4 * 2 * 2 = 16 and 4 * 3 * 2 = 24, so a sample written outside
        // the expected block is found too.
        EXPECT_EQ(lit, c.xs.size() * c.ys.size() * c.zs.size()) << c.w;
        for (std::size_t k = 0; k < c.zs.size(); ++k)
            for (std::size_t j = 0; j < c.ys.size(); ++j)
                for (std::size_t i = 0; i < c.xs.size(); ++i)
                    EXPECT_EQ(at(*vol, c.offset.x + int(i), c.offset.y + int(j), c.offset.z + int(k)),
                              colour(c.xs[i], c.ys[j], c.zs[k]))
                        << c.w << ": " << i << ", " << j << ", " << k;
    }
}

// 20 against a limit of 10 gives f = 2 and ten slices, placed from 3 on in an edge of 16. The
// fourth step is cancelled, so destination slices 3 to 5 are filled and slice 6 stays black, while
// the new volume is used all the same.
TEST_F(ResizeTest, CancelledResamplingStillReplacesTheVolume)
{
    fill(*vol, 20, 20, 20, [](int, int, int) { return Rgb{5, 5, 5}; });
    vol->maxDims = Int3{10, 10, 10};
    feedback.cancelAt(3);
    io.resize_volume();
    EXPECT_EQ(vol->width, 16);
    EXPECT_EQ(at(*vol, 5, 5, 3 + 2), (Rgb{5, 5, 5}));
    EXPECT_EQ(at(*vol, 5, 5, 3 + 3), (Rgb{0, 0, 0}));
}

TEST_F(ResizeTest, ClearBorderZeroesExactlyTheOuterShell)
{
    // What remains is the product of the sizes less 2n each, so 5 x 4 x 3 with n = 1 leaves 3 * 2
    // * 1 = 6 voxels. Where 2n reaches a size, as with height 2, the layers meet and nothing is
    // left; n = 0 clears nothing.
    struct Case
    {
        int w, h, d, n;
        std::size_t remaining;
    } cases[] = {{3, 3, 3, 1, 1},   {5, 4, 3, 1, 3 * 2 * 1}, {6, 6, 6, 2, 2 * 2 * 2},
                 {1, 1, 1, 1, 0},   {4, 4, 4, 3, 0},         {4, 4, 4, 0, 64},
                 {7, 2, 9, 1, 0}};
    for (const Case& c : cases) {
        fill(*vol, c.w, c.h, c.d, [](int, int, int) { return Rgb{1, 2, 3}; });
        io.clear_border(c.n);
        std::size_t remaining = 0;
        for (int z = 0; z < c.d; ++z)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    // The expected shell is worked out per voxel, so clearing too much and
                    // clearing too little both fail.
                    const bool inside = x >= c.n && x < c.w - c.n && y >= c.n && y < c.h - c.n && z >= c.n &&
                                        z < c.d - c.n;
                    EXPECT_EQ(at(*vol, x, y, z), inside ? (Rgb{1, 2, 3}) : (Rgb{0, 0, 0}));
                    remaining += inside;
                }
        EXPECT_EQ(remaining, c.remaining) << c.w << "x" << c.h << "x" << c.d << " n " << c.n;
    }
}

// --- Spacing and scale files --------------------------------------------------------

TEST_F(RawTest, AxisFilesSetNamedAxesFromTheNumberRightAfterTheLetter)
{
    // A value counts only if a single letter x, y or z is followed directly by a positive number;
    // blanks and line ends between them do not matter. In "1.2.3" the number ends at the second
    // point, giving 1.2.
    struct Case
    {
        const char* name;
        std::string text;
        Float3 expected; // starting from 7, 8, 9
    } cases[] = {
        {"three lines", "x 0.5\ny 0.7\nz 2\n", {0.5f, 0.7f, 2.0f}},
        {"'=' between word and number stops it", "x 0.5\ny = 0.7\n", {0.5f, 8, 9}},
        {"word and number on two lines", "z\n\n4", {7, 8, 4}},
        {"later assignment wins", "x 1 x 2 x 3", {3, 8, 9}},
        {"letters are case-sensitive", "X 1 Y 2 z 3", {7, 8, 3}},
        {"longer words do not count", "xx 1 xyz 2", {7, 8, 9}},
        {"comments of all three kinds", "# x 1\n// y 2\n/* z 3 */ x 4", {4, 8, 9}},
        {"quoted text is no word", "'x' 5", {7, 8, 9}},
        {"zero and negative sizes are ignored", "x 0 y -2 z 0.5", {7, 8, 0.5f}},
        {"non-numbers are ignored", "x abc y 1.2.3", {7, 1.2f, 9}},
        {"overflow is ignored", "x " + std::string(400, '9'), {7, 8, 9}},
        {"empty", "", {7, 8, 9}},
    };
    for (const Case& c : cases) {
        writeFile(path("axes.txt"), QByteArray::fromStdString(c.text));
        // Set again for each case. Three different values show which axes a text left alone.
        vol->spacing = Float3{7, 8, 9};
        io.read_voxelspacing(path("axes.txt"));
        EXPECT_FLOAT_EQ(vol->spacing.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(vol->spacing.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(vol->spacing.z, c.expected.z) << c.name;
    }
    vol->voxelScale = Float3{7, 8, 9};
    // A missing file sets all axes to 1, unlike an empty file, which keeps the values that were
    // there.
    io.read_voxelscale(path("no such file"));
    EXPECT_EQ(vol->voxelScale.x, 1.0f);
    EXPECT_EQ(vol->voxelScale.z, 1.0f);
}

// --- Numbers do not follow the locale -----------------------------------------------

namespace {

// A C locale whose decimal point is ',' (built when not installed), or empty.
std::string commaLocale(QTemporaryDir& store)
{
    // Copied into a string, because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            // The locale is only tried out here; the caller gets the name and switches when its
            // files are written.
            std::setlocale(LC_NUMERIC, before.c_str());
            return name;
        }
    const QString out = store.path() + "/de_DE.UTF-8";
    const QString cmd = "localedef -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    if (std::system(cmd.toLocal8Bit().constData()) > 1 || !QFileInfo::exists(out))
        return std::string();
    // LOCPATH lets the C library find the locale built in store. It stays set for the caller, who
    // needs it for the real switch and removes it afterwards, so store has to live that long.
    setenv("LOCPATH", store.path().toLocal8Bit().constData(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return std::string();
    std::setlocale(LC_NUMERIC, before.c_str());
    return "de_DE.UTF-8";
}

// C++ streams take their decimal point from this facet and not from setlocale, so the test needs
// both to cover strtod and streams.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST_F(RawTest, NumbersInMetadataIgnoreTheProcessLocale)
{
    QTemporaryDir store;
    const std::string name = commaLocale(store);
    if (name.empty())
        GTEST_SKIP() << "no locale with a decimal comma can be set here";
    // The input files are written before the switch, so they contain points whatever the locale
    // does.
    writeRaw("loc", "Resolution: 8 8 8\nScale: 0.5\n", QByteArray(512, char(3)));
    writeFile(path("voxelspacing.txt"), "x 0.25\n");
    writeFile(path("scan.log"), "Pixel Size (um)=0.645\n");

    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, name.c_str());
    // The locale object owns the new facet and deletes it. With a custom facet it has no name, so
    // making it global leaves the C locale set above untouched.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    // With a decimal comma strtod stops at the point and returns 0. Without this check the test
    // could pass with no switch in force.
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "the locale is in force";
    const bool loaded = io.load_RAW(path("loc.dat"), CHANNEL_RGBA);
    // Replaces the 0.5 read by the load, so that the saved header has a fraction of its own to get
    // wrong.
    io.rawScale = 2.5f;
    const bool saved = io.save_RAW(path("out"));
    io.read_logfile(path(""));
    // Both locales and the variable go back before the results are checked, so the checks below
    // run under the usual settings.
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, before.c_str());
    unsetenv("LOCPATH");

    ASSERT_TRUE(loaded);
    ASSERT_TRUE(saved);
    EXPECT_EQ(io.rawScale, 2.5f);
    // Still the 0.5 from the header. Read with the comma rules it would have ended at the point as
    // 0.
    EXPECT_EQ(vol->resizeFactor.x, 0.5f);
    EXPECT_EQ(vol->spacing.x, 0.25f);
    EXPECT_FLOAT_EQ(vol->voxelScale.x, 0.645f);
    EXPECT_TRUE(readFile(path("out.dat")).contains("Scale: 2.5\n"));
}
