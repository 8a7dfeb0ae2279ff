// Malformed, truncated, huge and hostile files against every reader: each
// gets a clear message or console line, never crashes (this suite also runs
// under ASan/UBSan), and a refused load leaves the loaded volume as it was.
#include "TiffTestUtil.h"
#include "VolumeTestUtil.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace {

// The bitwise CRC-32 that PNG uses, lowest bit first. The start with all bits set and the final
// inversion belong to the checksum; without them a decoder would reject the chunks built below.
std::uint32_t crc32(const QByteArray& data)
{
    std::uint32_t c = 0xffffffffu;
    for (char ch : data) {
        // Without the cast a negative char would be sign-extended and flip the upper 24 bits as
        // well.
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A valid PNG header announcing width x height grey pixels, with no real data.
QByteArray pngHeader(std::uint32_t width, std::uint32_t height)
{
    // PNG stores its numbers with the highest byte first: 30000, which is 0x7530, becomes 00 00 75
    // 30.
    auto be32 = [](std::uint32_t v) {
        QByteArray b;
        for (int i = 3; i >= 0; --i)
            b.append(char(v >> (8 * i) & 0xff));
        return b;
    };
    // The length counts the body alone, while the checksum covers type and body together, so an
    // empty chunk has length 0 but still a checksum.
    auto chunk = [&](const char* type, const QByteArray& body) {
        const QByteArray typed = QByteArray(type, 4) + body;
        return be32(std::uint32_t(body.size())) + typed + be32(crc32(typed));
    };
    QByteArray ihdr = be32(width) + be32(height);
    // Eight bits per sample and colour type 0, which is grey; compression, filter and interlace
    // methods follow as zeros. IHDR is 13 bytes long in all.
    ihdr.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
    // The lengths are given explicitly because the IDAT literal contains zero bytes, at which a
    // plain string would end.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", QByteArray());
}

// What a refused load must leave alone, in the volume and in the reader. The slice pointer is
// compared as well as a sample, so that swapping in another 16-bit buffer shows even if its
// contents are equal.
struct Snapshot
{
    std::uint64_t sum;
    std::vector<int> ints;
    std::vector<float> floats;
    QString fileName;
    bool is16bit;
    unsigned short** slices16;
    unsigned short sample16;
    double hist;

    bool operator==(const Snapshot& o) const
    {
        return sum == o.sum && ints == o.ints && floats == o.floats && fileName == o.fileName &&
               is16bit == o.is16bit && slices16 == o.slices16 && sample16 == o.sample16 && hist == o.hist;
    }
};

class HostileTest : public VolumeTest
{
protected:
    // A 16-bit stack volume with every field set, so any change shows.
    void preload()
    {
        // The colour depends on the position and stays below 256 (at most 15 * 9 = 135), so moved
        // voxels change the checksum as surely as overwritten ones.
        fill(*vol, 16, 16, 16, [](int x, int y, int z) { return Rgb{x * 9, y * 5, z * 3}; });
        vol->fileName = QStringLiteral("previous");
        vol->spacing = Float3{2, 2, 2};
        vol->voxelScale = Float3{3, 3, 3};
        vol->resizeFactor = Float3{1.5f, 1.5f, 1.5f};
        // 16 slices of 16 * 16 = 256 samples. A failing ASSERT here leaves only preload and not
        // the test that called it.
        ASSERT_TRUE(vol->allocateSlices16(16, 256));
        // One of the probes that snapshot reads back; the histogram entry below is another. A
        // probe that moves has to move in both places.
        vol->slices16[5][7] = 1234;
        vol->is16bit = true;
        vol->hasR = vol->hasG = 1;
        vol->hasB = 0;
        vol->greyscale = 0;
        vol->maxRes = 16;
        vol->histRGB[9][1] = 77;
        // These belong to the reader and not to the volume, yet a refused load has to keep them
        // too.
        io.rawScale = 4;
        io.seenR = io.seenG = 1;
        io.seenB = 0;
    }
    Snapshot snapshot() const
    {
        const VolumeData& v = *vol;
        // The values go in by position, so their order must follow the fields of Snapshot. The
        // sample is read only when the slices exist.
        return Snapshot{checksum(v),
                        {v.width, v.height, v.depth, v.sourceWidth, v.sourceHeight, v.sourceDepth, v.hasR, v.hasG,
                         v.hasB, v.greyscale, v.maxRes, v.slices16Count, io.seenR, io.seenG, io.seenB},
                        {v.spacing.x, v.spacing.y, v.spacing.z, v.voxelScale.x, v.voxelScale.y, v.voxelScale.z,
                         v.resizeFactor.x, v.resizeFactor.y, v.resizeFactor.z, io.rawScale},
                        v.fileName,
                        v.is16bit,
                        v.slices16,
                        v.slices16 ? v.slices16[5][7] : (unsigned short)0,
                        v.histRGB[9][1]};
    }
};

// Picks the loader and with it the kind of path: RAW hands load_RAW a header file, STACK hands
// load_PNG a folder, which may hold TIFF files as well as PNG.
enum Road { RAW, STACK };

// The two null pointers differ in meaning. A null box demands that no message appears at all,
// while a null console only leaves the output unchecked.
struct Case
{
    const char* name;
    Road road;
    // Writes the files into dir (ending with '/') and returns what to load.
    std::function<QString(const QString& dir)> make;
    bool loads;          // the load goes through (with a console line) instead of being refused
    const char* box;     // beginning of the expected warning text, or null
    const char* console; // expected on stdout, or null
    Int3 maxDims = {512, 512, 512};
};

void put(const QString& file, const QByteArray& bytes)
{
    // The file closes when the function returns, so the bytes are on disk before a reader opens
    // it.
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A RAW pair "v.dat" / "v.raw".
std::function<QString(const QString&)> raw(const std::string& text, int rawBytes)
{
    // Converted here and captured by value, because the returned function runs long after the
    // argument is gone.
    const QByteArray header = QByteArray::fromStdString(text);
    // A negative rawBytes leaves the voxel file out altogether, while 0 creates an empty one; the
    // table needs both.
    return [=](const QString& dir) {
        put(dir + "v.dat", header);
        if (rawBytes >= 0)
            put(dir + "v.raw", QByteArray(rawBytes, char(7)));
        return dir + "v.dat";
    };
}

std::function<QString(const QString&)> tiffFile(TiffSpec spec)
{
    // The folder is returned, not the file, since the stack loader takes a directory. The same
    // holds for files below, where an empty list gives an empty folder.
    return [=](const QString& dir) {
        writeTiff(dir + "a.tif", spec, [](int x, int y, int) { return std::uint32_t(x + y); });
        return dir;
    };
}

std::function<QString(const QString&)> files(std::vector<std::pair<const char*, QByteArray>> list)
{
    return [=](const QString& dir) {
        for (const auto& f : list)
            put(dir + f.first, f.second);
        return dir;
    };
}

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(40, 50, 60));
    QByteArray out;
    // QBuffer writes straight into out, so the bytes are there once save returns.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

TiffSpec spec(int bits, int samples = 1, int format = SAMPLEFORMAT_UINT, int tile = 0)
{
    TiffSpec t;
    t.bits = bits;
    t.samples = samples;
    // The colour model has to agree with the sample count: three samples are RGB, one is grey with
    // 0 as black.
    t.photometric = samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    t.sampleFormat = format;
    t.tile = tile;
    return t;
}

// Box texts are compared as literal beginnings and console texts as literal parts, so spaces and
// line breaks count. Changing a loader's wording means changing it here too.
const char* const kAlloc = "Failed to allocate memory in [VOLIO load_RAW()]\n";
const char* const kInvalid = "Invalid RAW header: the volume was not loaded.";
const char* const kInvalidLine = "Volume: invalid dimensions";
const char* const kShort = "The RAW volume file is shorter than its header declares";
const char* const kBadScale = "The scale in the RAW header is not a positive number; 1 is used.";
const char* const kStackAlloc = "Failed to allocate memory in [VOLIO load_PNG()] \n";
const char* const kStackOpen = "Could not open a file in [VOLIOload_PNG()] \n";
const char* const kNoFiles = "No files found in directory in [VOLIO load_PNG()] \n";
const char* const kSlices = "Some slices could not be read and were left empty.";

} // namespace

TEST_F(HostileTest, BadInputIsReportedAndNeverCorruptsTheLoadedVolume)
{
    // The writer needs a path, so the image goes through a temporary folder and is read into
    // memory before that folder is removed. The bytes then serve as the intact first slice of a
    // stack whose second is cut short.
    const QByteArray goodTiff = [] {
        QTemporaryDir d;
        writeTiff(d.path() + "/g.tif", spec(16), [](int, int, int) { return 500u; });
        QFile f(d.path() + "/g.tif");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Fixed bytes, so every run feeds the readers the same 208.
    const QByteArray garbage = QByteArray::fromHex("00ff13375a5a0102") + QByteArray(200, char(0xee));

    // Sizes sit just past an edge. 8 * 8 * 8 voxels with 3 channels need 1536 bytes, and 100 are
    // given. 1024 * 1024 * 683 voxels at three bytes each are 2148532224, just over the largest
    // 32-bit int, where 682 slices would fit. 65536 cubed is 2 to the 48th, whose low 32 bits are
    // 0, so a wrapped product would look like an empty volume. A 16 x 16 TIFF needs 512 bytes at
    // 16 bits and 256 at 8 bits, and the truncated ones hold 100.
    const Case cases[] = {
        // RAW headers and voxel files
        {"truncated .raw", RAW, raw("Resolution: 8 8 8\nChannels: 3\n", 100), true, kShort,
         "holds 100 bytes, its header declares 1536"},
        {"oversize .raw", RAW, raw("Resolution: 8 8 8\n", 5000), true, nullptr, "holds 5000 bytes"},
        {"empty .raw", RAW, raw("Resolution: 8 8 8\n", 0), true, kShort, "holds 0 bytes"},
        {"negative dimension", RAW, raw("Resolution: -8 8 8\n", 512), false, kInvalid, kInvalidLine},
        {"zero dimension", RAW, raw("Resolution: 8 0 8\n", 512), false, kInvalid, kInvalidLine},
        {"missing dimension", RAW, raw("Resolution: 64 48\n", 512), false, kInvalid, kInvalidLine},
        {"no Resolution line", RAW, raw("Format: UCHAR\nChannels: 3\n", 512), false, kInvalid, kInvalidLine},
        {"huge dimensions", RAW, raw("Resolution: 100000 100000 100000\n", 512), false, kInvalid, kInvalidLine},
        {"just beyond the data model", RAW, raw("Resolution: 1024 1024 683\n", 512), false, kAlloc, "cannot be held"},
        {"product wraps in 32 bits", RAW, raw("Resolution: 65536 65536 65536\n", 512), false, kInvalid, nullptr},
        {"dimension beyond int", RAW, raw("Resolution: 99999999999 2 2\n", 512), false, kInvalid, nullptr},
        {"octal that overflows", RAW, raw("Resolution: 0777777777777 2 2\n", 512), false, kInvalid, nullptr},
        {"a long line hides the Resolution", RAW, raw(std::string(79, 'x') + "Resolution: 8 8 8\n", 512), false,
         kInvalid, kInvalidLine},
        {"nan scale", RAW, raw("Resolution: 8 8 8\nScale: nan\n", 512), true, kBadScale, "is not a positive number"},
        {"negative scale", RAW, raw("Resolution: 8 8 8\nScale: -2\n", 512), true, kBadScale, nullptr},
        {"resampled cube beyond the data model", RAW, raw("Resolution: 700 10 10\n", 70000), false, kAlloc,
         "cannot be held", Int3{600, 600, 600}},
        {"binary header", RAW,
         [&](const QString& dir) {
             // Both files exist, so the refusal comes from the header's contents and not from a
             // missing voxel file.
             put(dir + "v.dat", garbage);
             put(dir + "v.raw", garbage);
             return dir + "v.dat";
         },
         false, kInvalid, kInvalidLine},
        {"missing header", RAW, [](const QString& dir) { return dir + "none.dat"; }, false,
         "ERROR: File does not exist!\nFILENAME: ", "ERROR: File does not exist!"},
        {"missing .raw", RAW, raw("Resolution: 8 8 8\n", -1), false, "Could not open file in [VOLIO load_RAW()] \n",
         nullptr},
        {"spacing and scale of zero, negative and non-numbers", RAW,
         [](const QString& dir) {
             // Six unusable values in two files, the last one missing altogether, must still add
             // up to a single warning, because the loop below accepts exactly one message.
             put(dir + "voxelspacing.txt", "x 0\ny -3\nz banana\n");
             put(dir + "voxelscale.txt", "x -0.5 y 0 z\n");
             put(dir + "v.dat", "Resolution: 8 8 8\n");
             put(dir + "v.raw", QByteArray(512, char(1)));
             return dir + "v.dat";
         },
         true, "Voxel sizes that are not positive numbers were ignored.", "Ignored y value -3"},
        // Image stacks
        {"empty directory", STACK, files({}), false, kNoFiles, nullptr},
        {"missing directory", STACK, [](const QString& dir) { return dir + "nowhere/"; }, false, kNoFiles, nullptr},
        {"only a _spr image", STACK, files({{"x_spr.png", png(16, 16)}}), false, kNoFiles, nullptr},
        {"unreadable middle image", STACK, files({{"a.png", png(16, 16)}, {"b.png", garbage}, {"c.png", png(16, 16)}}),
         false, kStackOpen, "Could not read"},
        {"one unreadable image", STACK, files({{"a.png", png(16, 16)}, {"b.png", png(16, 16)}, {"c.png", garbage}}),
         true, kSlices, "Skipped"},
        {"one smaller image", STACK, files({{"a.png", png(16, 16)}, {"b.png", png(16, 16)}, {"c.png", png(8, 12)}}),
         true, kSlices, "Skipped"},
        {"one empty image file", STACK, files({{"a.png", QByteArray()}, {"b.png", png(16, 16)}}), true, kSlices,
         "Skipped"},
        {"PNG above the allocation limit", STACK, files({{"big.png", pngHeader(30000, 30000)}}), false, kStackOpen,
         nullptr},
        {"PNG header without data", STACK, files({{"a.png", pngHeader(16, 16)}}), false, kStackOpen, nullptr},
        // TIFF stacks
        {"12-bit TIFF", STACK, tiffFile(spec(12)), false, "Unsupported TIFF file in [VOLIO load_TIFF()]: 12 bits", nullptr},
        {"32-bit float TIFF", STACK, tiffFile(spec(32, 1, SAMPLEFORMAT_IEEEFP)), false,
         "Unsupported TIFF file in [VOLIO load_TIFF()]: 32 bits", nullptr},
        {"1-bit TIFF", STACK, tiffFile(spec(1)), false, "Unsupported TIFF file in [VOLIO load_TIFF()]: 1 bits", nullptr},
        {"tiled 16-bit TIFF", STACK, tiffFile(spec(16, 1, SAMPLEFORMAT_UINT, 16)), false,
         "Unsupported TIFF file in [VOLIO load_TIFF()]: tiled 16-bit", nullptr},
        {"16-bit RGB TIFF", STACK, tiffFile(spec(16, 3)), false,
         "Unsupported TIFF file in [VOLIO load_TIFF()]: 16-bit images with 3 samples", nullptr},
        {"16-bit TIFF truncated mid-strip", STACK,
         files({{"a.tif", handmadeTiff(16, 16, 16, QByteArray(100, char(9)), 512)}}), false, kStackOpen,
         "could not be read"},
        {"8-bit TIFF truncated mid-strip", STACK,
         files({{"a.tif", handmadeTiff(16, 16, 8, QByteArray(100, char(9)), 256)}}), false, kStackOpen,
         "could not be read"},
        // The image's rows are all there; the byte count is only bigger than the file.
        {"TIFF strip count beyond the file", STACK,
         files({{"a.tif", handmadeTiff(16, 16, 16, QByteArray(512, char(9)), 0x7fffffff)}}), true, nullptr, nullptr},
        {"TIFF of width 0", STACK, files({{"a.tif", handmadeTiff(0, 16, 8, QByteArray(16, char(9)), 16)}}), false,
         kStackOpen, nullptr},
        {"TIFF of huge size", STACK, files({{"a.tif", handmadeTiff(100000, 100000, 16, QByteArray(16, char(9)), 16)}}),
         false, kStackAlloc, nullptr},
        {"not a TIFF", STACK, files({{"a.tif", garbage}}), false, kStackOpen, nullptr},
        {"empty TIFF file", STACK, files({{"a.tif", QByteArray()}}), false, kStackOpen, nullptr},
        {"later TIFF truncated", STACK,
         files({{"a.tif", goodTiff}, {"b.tif", handmadeTiff(16, 16, 16, QByteArray(100, char(9)), 512)}}), true,
         kSlices, "could not be read"},
    };

    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new volume destroys the last one, so the reader's plain pointer has to be
        // set again before anything uses it.
        vol = std::make_unique<VolumeData>();
        io.volume = vol.get();
        preload();
        vol->maxDims = c.maxDims;
        // The number of messages is checked exactly, so those of earlier cases must go.
        feedback.messages.clear();
        // Has to follow preload and come before the load; otherwise it would not hold the state to
        // be kept.
        const Snapshot before = snapshot();
        // A folder of its own for each case, since files left from an earlier one would join the
        // next image stack.
        const QString target = c.make(subdir(QStringLiteral("case%1").arg(k++)));

        testing::internal::CaptureStdout();
        const bool loaded = c.road == RAW ? io.load_RAW(target, CHANNEL_RGBA) : io.load_PNG(target, CHANNEL_RGBA);
        // Ends the capture before any check reports, so that failure messages are not swallowed.
        const std::string out = testing::internal::GetCapturedStdout();

        EXPECT_EQ(loaded, c.loads);
        if (c.loads) {
            EXPECT_NE(vol->voxels, nullptr);
            // preload set the 16-bit flag, so a RAW load that goes through must clear it. A stack
            // may keep it, as a 16-bit TIFF is loaded as such.
            EXPECT_FALSE(vol->is16bit && c.road == RAW);
        } else {
            EXPECT_TRUE(snapshot() == before) << "the refused load changed the volume";
        }
        if (c.box) {
            // An ASSERT, because the next lines read the first message.
            ASSERT_EQ(feedback.messages.size(), 1u);
            EXPECT_TRUE(feedback.messages[0].text.startsWith(QString::fromLatin1(c.box)))
                << feedback.messages[0].text.toStdString();
            EXPECT_TRUE(feedback.messages[0].title == "WARNING" || feedback.messages[0].title == "ERROR");
        } else {
            // The streamed text is evaluated only when the check fails, and then the list has a
            // first element.
            EXPECT_TRUE(feedback.messages.empty()) << feedback.messages[0].text.toStdString();
        }
        if (c.console) {
            EXPECT_NE(out.find(c.console), std::string::npos) << out;
        }
        // The list is not cleared between cases, so dialogues of earlier loads are looked at
        // again.
        for (const auto& op : feedback.operations)
            EXPECT_TRUE(op->finished) << "every progress dialogue is closed";
    }
}

TEST_F(HostileTest, GarbageMetadataKeepsThePreviousAxisValues)
{
    preload();
    // preload left a spacing of 2 on each axis. The values 0 and -3 are refused and keep it, while
    // z takes its 5: one bad axis does not spoil the others.
    put(path("voxelspacing.txt"), "x 0\ny -3\nz 5\n");
    put(path("v.dat"), "Resolution: 8 8 8\n");
    // Exactly the 8 * 8 * 8 bytes the header asks for, so the metadata is the only thing wrong
    // with this load.
    put(path("v.raw"), QByteArray(512, char(1)));
    ASSERT_TRUE(io.load_RAW(path("v.dat"), CHANNEL_RGBA));
    EXPECT_EQ(vol->spacing.x, 2.0f);
    EXPECT_EQ(vol->spacing.y, 2.0f);
    EXPECT_EQ(vol->spacing.z, 5.0f);
}
