// Every load road, channel mode and a resampling case, loaded serially and
// on several threads in one process: the volumes, histograms, 16-bit
// slices, flags, messages, progress values and console lines must be the
// same byte for byte, also when the load is cancelled at step k.
#include "ConsoleCapture.h"
#include "Parallel.h"
#include "TiffTestUtil.h"
#include "VolumeTestUtil.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace {

// Picks the loader entry point: RAW cases go through load_RAW, STACK cases, png, bmp, jpg and tiff
// alike, through load_PNG.
enum Road { RAW, STACK };

// Holds copies, not pointers, because the volume and the loader it is taken from are locals of
// load() and are gone when two snapshots are compared.
struct Snapshot
{
    bool loaded = false;
    // The order is fixed by the list in snapshot(), so a differing index in a failure message can
    // be looked up there.
    std::vector<int> numbers; // dimensions, flags, sizes, offsets
    std::vector<float> factors;
    std::vector<unsigned char> voxels;
    // histRGB is flattened to 256 * 3 = 768 values, bin by bin. hist16 stays empty for a volume
    // that is not 16-bit.
    std::vector<double> histRGB, hist16;
    std::vector<std::uint16_t> slices16;
    QStringList messages;
    // One inner list per operation, so a missing or additional operation shows up as well as a
    // different step.
    std::vector<std::vector<int>> progress;
    std::string console;
};

// Must run while v, io and f are still alive; afterwards the result stands on its own.
Snapshot snapshot(bool loaded, const VolumeData& v, const VOLIO& io, const RecordingFeedback& f, std::string console)
{
    Snapshot s;
    s.loaded = loaded;
    s.numbers = {v.width, v.height, v.depth, v.sourceWidth, v.sourceHeight, v.sourceDepth, v.maxRes, v.greyscale,
                 v.hasR, v.hasG, v.hasB, int(v.is16bit), v.slices16Count, io.seenR, io.seenG, io.seenB,
                 io.paddedWidth, io.paddedHeight, io.paddedDepth, io.offsetX, io.offsetY, io.offsetZ};
    s.factors = {v.resizeFactor.x, v.resizeFactor.y, v.resizeFactor.z};
    // Without a buffer the list stays empty, so a load that made no volume still compares.
    // Starting the product with std::size_t keeps the multiplication out of int.
    if (v.voxels)
        s.voxels.assign(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
    s.histRGB.assign(&v.histRGB[0][0], &v.histRGB[0][0] + 256 * 3);
    // The 16-bit histogram and slices are read only behind this flag, otherwise both lists stay
    // empty.
    if (v.is16bit) {
        s.hist16.assign(v.hist16, v.hist16 + 65536);
        // Slices are appended in z order, so two slices that changed places make the lists differ
        // even if each one is intact.
        for (int z = 0; z < v.slices16Count; ++z)
            s.slices16.insert(s.slices16.end(), v.slices16[z], v.slices16[z] + std::size_t(v.width) * v.height);
    }
    s.messages = f.texts();
    for (const auto& op : f.operations)
        s.progress.push_back(op->values);
    s.console = std::move(console);
    return s;
}

// Uses EXPECT throughout, so one run reports each part that differs. The big arrays are compared
// inside EXPECT_TRUE, since EXPECT_EQ would print their elements on failure.
void expectSame(const Snapshot& serial, const Snapshot& parallel, const std::string& what)
{
    EXPECT_EQ(serial.loaded, parallel.loaded) << what;
    EXPECT_EQ(serial.numbers, parallel.numbers) << what;
    EXPECT_EQ(serial.factors, parallel.factors) << what;
    EXPECT_TRUE(serial.voxels == parallel.voxels) << what << ": voxels differ";
    EXPECT_TRUE(serial.histRGB == parallel.histRGB) << what << ": histRGB differs";
    EXPECT_TRUE(serial.hist16 == parallel.hist16) << what << ": hist16 differs";
    EXPECT_TRUE(serial.slices16 == parallel.slices16) << what << ": 16-bit slices differ";
    EXPECT_EQ(serial.messages, parallel.messages) << what;
    EXPECT_EQ(serial.progress, parallel.progress) << what;
    EXPECT_EQ(serial.console, parallel.console) << what;
}

// Each coordinate and the channel has its own factor, so mixed-up slices, rows or channels give
// other bytes. The product term keeps the result from being a plain sum: pattern(1, 2, 3, 1) is 7
// + 26 + 87 + 51 + 6 = 177.
unsigned char pattern(int x, int y, int z, int c)
{
    return static_cast<unsigned char>((x * 7 + y * 13 + z * 29 + c * 51 + (x * y * z) % 11) & 255);
}

struct Case
{
    std::string name;
    Road road;
    // 512 lies above every size used with it, so nothing is resampled; the limits 16 and 20 are
    // exceeded on purpose.
    int limit;                                   // maxDims on every axis
    // Called once per case. Serial and parallel runs then read the very same files, which is what
    // allows a byte comparison even for lossy jpg.
    std::function<QString(const QString&)> make; // writes the files into a directory, returns what to load
};

// Writes the bytes with the channel running fastest, then x, y and z. dir must end in a separator,
// because the names are appended to it directly; keep is the fraction of the voxel data that
// reaches the disk.
QString rawVolume(const QString& dir, int w, int h, int d, int channels, double keep,
                  const std::function<unsigned char(int, int, int, int)>& value)
{
    QFile header(dir + "v.dat");
    header.open(QIODevice::WriteOnly);
    // Channels has to follow Resolution, since a Resolution line sets the count back to one.
    header.write(QStringLiteral("Resolution: %1 %2 %3\nChannels: %4\nFormat: UCHAR\nScale: 1.5\n\n")
                     .arg(w).arg(h).arg(d).arg(channels).toLatin1());
    QByteArray bytes;
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    bytes.append(char(value(x, y, z, c)));
    // With keep = 0.55 the 24 * 20 * 70 * 3 = 100800 bytes shrink to 55440. At 1440 bytes a slice
    // that is 38.5 slices, so the data ends in the middle of a slice.
    bytes.truncate(int(bytes.size() * keep));
    QFile raw(dir + "v.raw");
    raw.open(QIODevice::WriteOnly);
    raw.write(bytes);
    return dir + "v.dat";
}

// Numbers are padded to three digits (s007.png), so that sorting by name gives the slice order.
// The directory is returned because a stack is loaded by its directory.
QString imageStack(const QString& dir, int w, int h, int files, const char* format, bool grey,
                   const std::vector<int>& broken = {})
{
    for (int i = 0; i < files; ++i) {
        const QString file = dir + QStringLiteral("s%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(format);
        // An unreadable file keeps its number and extension and so still takes its place among the
        // slices.
        if (std::find(broken.begin(), broken.end(), i) != broken.end()) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write("not an image at all");
            continue;
        }
        // Grayscale8 has one byte per pixel, which is why the grey branch below can write straight
        // into the scan line.
        QImage image(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // In colour images column 3 has blue 0, so zero and non-zero values of a channel
                // lie side by side.
                if (grey)
                    image.scanLine(y)[x] = pattern(x, y, i, 0);
                else
                    image.setPixel(x, y, qRgb(pattern(x, y, i, 0), pattern(x, y, i, 1), x == 3 ? 0 : pattern(x, y, i, 2)));
            }
        image.save(file, format);
    }
    return dir;
}

// Writes t000.tif, t001.tif and so on. With withBadFiles two neighbouring files near the end are
// bad: of 70 files, 59 has another width and 60 is cut off. It needs at least 11 files for both to
// occur.
QString tiffStack(const QString& dir, int files, TiffSpec spec, bool withBadFiles)
{
    for (int i = 0; i < files; ++i) {
        const QString file = dir + QStringLiteral("t%1.tif").arg(i, 3, 10, QLatin1Char('0'));
        if (withBadFiles && i == files - 11) {
            TiffSpec other = spec;
            other.width += 1; // another size: skipped with a console line
            writeTiff(file, other, [](int, int, int) { return 1u; });
            continue;
        }
        if (withBadFiles && i == files - 10) {
            // Cut off inside its data: libtiff reports, the file is skipped.
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            // Only 10 data bytes are passed, while width * height * bits / 8 gives 480 for 24 x 20
            // at 8 bits and 960 at 16. The formula has no sample count, so it fits the one-sample
            // specs used with bad files.
            f.write(handmadeTiff(std::uint32_t(spec.width), std::uint32_t(spec.height), std::uint16_t(spec.bits),
                                 QByteArray(10, '\x7f'), std::uint32_t(spec.width * spec.height * spec.bits / 8)));
            continue;
        }
        // For 16 bits the pattern is spread over the wider range without overflow: at most 255 *
        // 251 + 39 = 64044 in the widest image, 40 pixels.
        writeTiff(file, spec, [i, &spec](int x, int y, int s) {
            const std::uint32_t v = pattern(x, y, i, s);
            return spec.bits == 16 ? v * 251u + std::uint32_t(x) : v;
        });
    }
    return dir;
}

// Tile and compression keep the TiffSpec defaults; a case that needs them sets them on the
// returned value.
TiffSpec spec(int w, int h, int bits, int samples, int photometric)
{
    TiffSpec t;
    t.width = w;
    t.height = h;
    t.bits = bits;
    t.samples = samples;
    t.photometric = photometric;
    return t;
}

std::vector<Case> cases()
{
    std::vector<Case> c;
    // Builds a maker for a 24 x 20 x 70 volume. Everything is captured by value, because the maker
    // runs long after this call has returned. With grey set, each channel gets the pattern of
    // channel 0.
    auto raw = [](int channels, double keep, bool grey) {
        return [=](const QString& dir) {
            return rawVolume(dir, 24, 20, 70, channels, keep, [grey](int x, int y, int z, int ch) {
                return grey ? pattern(x, y, z, 0) : pattern(x, y, z, ch);
            });
        };
    };
    for (int ch : {1, 2, 3, 4})
        c.push_back({"raw, " + std::to_string(ch) + " channels", RAW, 512, raw(ch, 1.0, false)});
    c.push_back({"raw, three equal channels", RAW, 512, raw(3, 1.0, true)});
    c.push_back({"raw, five channels", RAW, 512, raw(5, 1.0, false)});
    c.push_back({"raw, file cut short", RAW, 512, raw(3, 0.55, false)});
    // 40 x 30 x 90 exceeds 16 on each axis, the longest one by a factor of 90 / 16 = 5.625.
    c.push_back({"raw, resampled into the limit", RAW, 16, [](const QString& dir) {
                     return rawVolume(dir, 40, 30, 90, 3, 1.0, pattern);
                 }});
    c.push_back({"png stack", STACK, 512, [](const QString& d) { return imageStack(d, 24, 20, 70, "png", false); }});
    // The broken files form a run of four, a single one and the very last file of the stack.
    c.push_back({"grey png stack with unreadable files", STACK, 512,
                 [](const QString& d) { return imageStack(d, 24, 20, 70, "png", true, {10, 11, 12, 13, 50, 69}); }});
    c.push_back({"bmp stack", STACK, 512, [](const QString& d) { return imageStack(d, 24, 20, 40, "bmp", false); }});
    c.push_back({"jpg stack", STACK, 512, [](const QString& d) { return imageStack(d, 24, 20, 40, "jpg", false); }});
    c.push_back({"png stack resampled", STACK, 16, [](const QString& d) { return imageStack(d, 40, 30, 90, "png", false); }});
    // f = 2 from the width; 33 files give 17 steps into 16 slices: the last
    // step is held at the top slice and writes it again.
    c.push_back({"png stack held at its last slice", STACK, 20,
                 [](const QString& d) { return imageStack(d, 40, 20, 33, "png", false); }});
    c.push_back({"8-bit rgb tiff stack", STACK, 512,
                 [](const QString& d) { return tiffStack(d, 70, spec(24, 20, 8, 3, PHOTOMETRIC_RGB), false); }});
    c.push_back({"8-bit tiff stack with bad files", STACK, 512,
                 [](const QString& d) { return tiffStack(d, 70, spec(24, 20, 8, 1, PHOTOMETRIC_MINISBLACK), true); }});
    c.push_back({"8-bit tiled tiff stack", STACK, 512, [](const QString& d) {
                     // Neither 40 nor 24 is a multiple of 16, so the image ends inside a tile on
                     // both axes.
                     TiffSpec t = spec(40, 24, 8, 3, PHOTOMETRIC_RGB);
                     t.tile = 16;
                     return tiffStack(d, 40, t, false);
                 }});
    c.push_back({"16-bit tiff stack", STACK, 512,
                 [](const QString& d) { return tiffStack(d, 70, spec(24, 20, 16, 1, PHOTOMETRIC_MINISBLACK), false); }});
    c.push_back({"16-bit lzw tiff stack with bad files", STACK, 512, [](const QString& d) {
                     TiffSpec t = spec(24, 20, 16, 1, PHOTOMETRIC_MINISBLACK);
                     t.compression = COMPRESSION_LZW;
                     return tiffStack(d, 70, t, true);
                 }});
    c.push_back({"16-bit tiff stack resampled", STACK, 16,
                 [](const QString& d) { return tiffStack(d, 90, spec(40, 30, 16, 1, PHOTOMETRIC_MINISBLACK), false); }});
    c.push_back({"16-bit tiff stack held at its last slice", STACK, 20,
                 [](const QString& d) { return tiffStack(d, 33, spec(40, 20, 16, 1, PHOTOMETRIC_MINISBLACK), false); }});
    return c;
}

} // namespace

class ParallelLoadTest : public VolumeTest
{
protected:
    // The thread limit is not part of the fixture and would stay in force for later tests in the
    // same process.
    void TearDown() override { Parallel::limitThreads(0); }

    // Loads what in mode on `threads` threads into a fresh volume; modes 2
    // and 3 add to a volume loaded from the same files in mode 1. cancelAt
    // (>= 0) cancels operation `operation` of the measured load at that step.
    Snapshot load(const Case& c, const QString& what, int mode, int threads, int cancelAt, int operation)
    {
        // Has to come before both loads, as the base load in modes 2 and 3 should use the same
        // thread count.
        Parallel::limitThreads(threads);
        // Declared before the loader, which holds a plain pointer to it, and so destroyed after
        // it.
        VolumeData v;
        v.maxDims = Int3{c.limit, c.limit, c.limit};
        VOLIO loader;
        loader.volume = &v;
        auto run = [&](int m) { return c.road == RAW ? loader.load_RAW(what, m) : loader.load_PNG(what, m); };
        // The base load has its own feedback and console capture, gone at the end of this block.
        // The measured load therefore counts its operations from 0 and its console text holds
        // nothing of the base load.
        if (mode == CHANNEL_G || mode == CHANNEL_B) {
            RecordingFeedback base;
            ConsoleCapture quiet;
            run(CHANNEL_R);
        }
        RecordingFeedback recording;
        if (cancelAt >= 0)
            recording.cancelAt(cancelAt, operation);
        ConsoleCapture console;
        const bool loaded = run(mode);
        std::string text = console.text();
        return snapshot(loaded, v, loader, recording, std::move(text));
    }
};

// The one-thread load is the reference for the loads on 3 and on 8 threads. Each case has 12 runs,
// 4 complete and 8 with a cancel step; a resampled raw case has one more.
TEST_F(ParallelLoadTest, EveryRoadAndModeLoadsTheSameOnOneAndOnManyThreads)
{
    int index = 0;
    for (const Case& c : cases()) {
        // The index gives each case its own directory, so no stack picks up files of another.
        const QString what = c.make(subdir(QStringLiteral("case%1").arg(index++)));
        struct Run
        {
            // cancelAt -1 means no cancel. A step the load never gets to has the same effect:
            // stacks of 33 files finish before step 37.
            int mode, cancelAt, operation;
        };
        std::vector<Run> runs = {{CHANNEL_R, -1, 0}, {CHANNEL_G, -1, 0}, {CHANNEL_B, -1, 0}, {CHANNEL_RGBA, -1, 0}};
        // Cancelled before the first step, after one, and in a later batch.
        for (int k : {0, 1, 13, 37})
            for (int mode : {CHANNEL_G, CHANNEL_RGBA})
                runs.push_back({mode, k, 0});
        // A raw volume is first read, as operation 0, and then resampled in an operation of its
        // own, which has index 1.
        if (c.limit < 512 && c.road == RAW)
            runs.push_back({CHANNEL_RGBA, 5, 1}); // during the resampling
        for (const Run& r : runs) {
            const Snapshot serial = load(c, what, r.mode, 1, r.cancelAt, r.operation);
            for (int threads : {3, 8}) {
                const Snapshot parallel = load(c, what, r.mode, threads, r.cancelAt, r.operation);
                expectSame(serial, parallel,
                           c.name + ", mode " + std::to_string(r.mode) + ", cancel at " + std::to_string(r.cancelAt) +
                               " of operation " + std::to_string(r.operation) + ", " + std::to_string(threads) +
                               " threads");
            }
        }
    }
}
