// Loader throughput against the bare reading or decoding of the same files,
// measured in one run on generated data, and the two whole-volume passes.
// Every benchmark checks the checksum of what it produced against one
// computed from the generator, so a faster loader is shown to give the same
// volume. The ratios are printed after the run, with the floors that probes
// doing only the unavoidable work (parallel reads and decodes, first writes
// to fresh memory) allow; the exit code is 1 when a figure is missed or a
// checksum differs. KESTRAVA_THREADS limits the threads.
#include "Parallel.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- checksums ------------------------------------------------------------------

struct Fnv
{
    // The generator's sums and the loaded volume's sums both start from this value, so they can be
    // compared directly.
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* data, std::size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // The result depends on byte order, and h carries over between calls. Adding data in
        // several pieces therefore gives the same sum as adding it in one piece.
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
};

// Hashes the dimensions, then the voxel bytes, then the 16-bit slices one after another. The
// expected sums in data() are built in this same order; there the 16-bit values are one contiguous
// array, which gives the same sum as feeding them slice by slice. A volume without 16-bit data
// ends after the voxels.
std::uint64_t volumeChecksum(const VolumeData& v)
{
    Fnv f;
    const int dims[3] = {v.width, v.height, v.depth};
    f.add(dims, sizeof dims);
    if (v.voxels)
        f.add(v.voxels, std::size_t(v.width) * v.height * v.depth * 3);
    if (v.is16bit && v.slices16)
        for (int z = 0; z < v.slices16Count; ++z)
            f.add(v.slices16[z], std::size_t(v.width) * v.height * 2);
    return f.h;
}

// True for the one-voxel shell of a w x h x d volume; the expected volumes hold 0 there.
bool isBorder(int x, int y, int z, int w, int h, int d)
{
    return x == 0 || y == 0 || z == 0 || x == w - 1 || y == h - 1 || z == d - 1;
}

// Keyed by benchmark name, so a failure repeated over several repetitions is listed once. main()
// turns a non-empty map into exit code 1.
std::map<std::string, std::string> failures;

// Called after the timed loop, so hashing costs no measured time and the volume checked is the one
// the last iteration left behind. The failure is also kept in the map because main() decides the
// exit code from there.
void check(benchmark::State& state, const std::string& name, std::uint64_t got, std::uint64_t want)
{
    if (got != want) {
        failures[name] = "checksum differs";
        state.SkipWithError("checksum differs");
    }
}

// Console traces of the loaders would swamp the report.
struct Silence
{
    // Redirects file descriptor 1 to /dev/null for the lifetime of the object; stderr is
    // untouched. The loader benchmarks create one per iteration within the timed part, so the
    // switch itself is included in their time.
    Silence()
    {
        // Text still buffered from before must reach the real output, so it is flushed ahead of
        // the switch.
        std::fflush(stdout);
        saved = dup(1);
        std::FILE* null = std::fopen("/dev/null", "w");
        // Descriptor 1 now refers to /dev/null on its own, which is why the stream opened for it
        // can be closed right after.
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    ~Silence()
    {
        // What the loader left in the buffer has to go to /dev/null, so this flush must come
        // before descriptor 1 is restored.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

// AnonHugePages of the mapping that holds p, in KiB (-1 when not found):
// shows whether a fresh buffer is backed by huge pages.
long hugePagesKb(const void* p)
{
    std::ifstream in("/proc/self/smaps");
    std::string line;
    const unsigned long a = reinterpret_cast<unsigned long>(p);
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long lo = 0, hi = 0;
        char dash = 0;
        // A mapping starts with a line such as "7f00-7fff rw-p ...", followed by attribute lines.
        // The test for '-' matters because attribute names can begin with hex digits, as the A of
        // AnonHugePages does. The end address is exclusive.
        if (std::sscanf(line.c_str(), "%lx%c%lx", &lo, &dash, &hi) == 3 && dash == '-') {
            inside = a >= lo && a < hi;
            continue;
        }
        long kb = 0;
        // The first such line after the matching header belongs to the mapping that holds p. The
        // figure covers that whole mapping, which can be larger than the buffer.
        if (inside && std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1)
            return kb;
    }
    return -1;
}

// --- generated data ------------------------------------------------------------

// Smooth structure with some noise, like a stained specimen.
unsigned char sample8(int x, int y, int z, int c)
{
    // The products wrap as unsigned values and the shift keeps the top 5 bits, so noise is 0..31.
    const unsigned noise = (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(z) * 83492791u) >> 27;
    // Squared distance from (128, 100, 120), scaled down further for higher channels, so the blob
    // is wider in channel 1 than in 0 and widest in 2. At (0, 100, 120) the squared distance is
    // 16384, which gives 64, 32 and 16, hence 136, 168 and 184 before noise.
    const int blob = ((x - 128) * (x - 128) + (y - 100) * (y - 100) + (z - 120) * (z - 120)) >> (8 + c);
    // The sum is at most 200 + 31 = 231, so the cast to a byte never wraps.
    return static_cast<unsigned char>(std::max(0, 200 - blob) + int(noise));
}

std::uint16_t sample16(int i, int x, int y)
{
    // Here the shift keeps 10 bits, so noise is 0..1023.
    const unsigned noise = (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(i) * 83492791u) >> 22;
    const int r2 = (x - 256) * (x - 256) + (y - 240) * (y - 240);
    // The largest value is 40000 + 1023 = 41023, which fits 16 bits. The term i * 50 makes
    // successive files differ, so slices put in the wrong order change the checksum.
    return static_cast<std::uint16_t>(std::max(0, 40000 - r2 / 4 - i * 50) + int(noise));
}

// Paths of the generated files together with the checksums their loaded volumes must have. The two
// TIFF stacks share tiffSum because they hold the same pixels.
struct Data
{
    QTemporaryDir dir;
    QString raw, pngStack, tiffStack, lzwStack;
    std::vector<QString> pngFiles, tiffFiles, lzwFiles;
    std::uint64_t rawSum = 0, pngSum = 0, tiffSum = 0;
    std::size_t rawBytes = 0;
};

constexpr int kRaw = 256;
// 100 files padded to 128 slices leave 14 empty slices on either side, which is where the 14 in
// the slice formulas below comes from.
constexpr int kSlice = 512, kFiles = 100;

// The static pointer is initialised by the first call, which writes the files and computes the
// expected sums; later calls return the same object. main() makes that first call so that no
// benchmark pays for it.
Data& data()
{
    static Data* d = [] {
        auto* d = new Data;
        const QString base = d->dir.path() + "/";

        // RAW 256^3, three channels, and its expected volume.
        d->raw = base + "vol.dat";
        // The header names no data file; the voxels go to vol.raw, which shares its base name and
        // directory.
        QFile header(d->raw);
        header.open(QIODevice::WriteOnly);
        header.write("Resolution: 256 256 256\nChannels: 3\nFormat: UCHAR\nScale: 1\n\n");
        header.close();
        std::vector<unsigned char> voxels(std::size_t(kRaw) * kRaw * kRaw * 3);
        for (int z = 0; z < kRaw; ++z)
            for (int y = 0; y < kRaw; ++y)
                for (int x = 0; x < kRaw; ++x)
                    for (int c = 0; c < 3; ++c)
                        voxels[((std::size_t(z) * kRaw + y) * kRaw + x) * 3 + c] = sample8(x, y, z, c);
        QFile rawFile(base + "vol.raw");
        rawFile.open(QIODevice::WriteOnly);
        rawFile.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size()));
        rawFile.close();
        d->rawBytes = voxels.size();
        // The file is already written, so clearing the shell changes just the expected volume. The
        // loader has to clear the border itself to reach the same sum.
        for (int z = 0; z < kRaw; ++z)
            for (int y = 0; y < kRaw; ++y)
                for (int x = 0; x < kRaw; ++x)
                    if (isBorder(x, y, z, kRaw, kRaw, kRaw))
                        std::memset(&voxels[((std::size_t(z) * kRaw + y) * kRaw + x) * 3], 0, 3);
        // Nothing 16-bit is added here, so a volume that still carried 16-bit slices would not
        // match.
        Fnv f;
        const int dims[3] = {kRaw, kRaw, kRaw};
        f.add(dims, sizeof dims);
        f.add(voxels.data(), voxels.size());
        d->rawSum = f.h;

        // 100 RGB PNG slices: padded to 512 x 512 x 128, file i in slice 14 + 99 - i.
        d->pngStack = base + "png/";
        QDir().mkpath(d->pngStack);
        // Starts at zero, so the padding slices before and after the files need no further work.
        std::vector<unsigned char> expect(std::size_t(kSlice) * kSlice * 128 * 3, 0);
        for (int i = 0; i < kFiles; ++i) {
            QImage image(kSlice, kSlice, QImage::Format_RGB32);
            // The order is reversed: file 0 lands in slice 113 and file 99 in slice 14. The TIFF
            // stacks below run the other way.
            const int z = 14 + 99 - i;
            for (int y = 0; y < kSlice; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < kSlice; ++x) {
                    // Halving maps the 512 pixels to the 0..255 range for which the blob is laid
                    // out.
                    const int r = sample8(x / 2, y / 2, i, 0), g = sample8(x / 2, y / 2, i, 1),
                              b = sample8(x / 2, y / 2, i, 2);
                    line[x] = qRgb(r, g, b);
                    // z lies in 14..113 and so is never an end slice; what stays 0 here is the
                    // outer frame of each picture.
                    if (!isBorder(x, y, z, kSlice, kSlice, 128)) {
                        unsigned char* e = &expect[((std::size_t(z) * kSlice + y) * kSlice + x) * 3];
                        e[0] = static_cast<unsigned char>(r);
                        e[1] = static_cast<unsigned char>(g);
                        e[2] = static_cast<unsigned char>(b);
                    }
                }
            }
            // Padding the number to three digits makes name order equal numeric order: s009.png
            // sorts before s010.png.
            const QString file = d->pngStack + QStringLiteral("s%1.png").arg(i, 3, 10, QLatin1Char('0'));
            image.save(file, "PNG");
            d->pngFiles.push_back(file);
        }
        Fnv p;
        const int pdims[3] = {kSlice, kSlice, 128};
        p.add(pdims, sizeof pdims);
        p.add(expect.data(), expect.size());
        d->pngSum = p.h;

        // 100 16-bit TIFF slices, uncompressed and LZW-compressed: file i in slice 14 + i.
        std::fill(expect.begin(), expect.end(), 0);
        std::vector<std::uint16_t> expect16(std::size_t(kSlice) * kSlice * 128, 0);
        std::vector<std::uint16_t> row(kSlice);
        // Both passes write the same pixels and fill the expected arrays with the same values, so
        // the second pass changes nothing in them and one sum serves both stacks.
        for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
            const bool lzw = compression == COMPRESSION_LZW;
            QString& stack = lzw ? d->lzwStack : d->tiffStack;
            stack = base + (lzw ? "lzw/" : "tif/");
            QDir().mkpath(stack);
            for (int i = 0; i < kFiles; ++i) {
                const QString file = stack + QStringLiteral("t%1.tif").arg(i, 3, 10, QLatin1Char('0'));
                TIFF* tif = TIFFOpen(QFile::encodeName(file).constData(), "w");
                TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(kSlice));
                TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(kSlice));
                TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
                TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
                TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
                // Asked for after the size, depth and sample tags, because libtiff derives the
                // default strip height from the length of a scanline.
                TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
                const int z = 14 + i;
                for (int y = 0; y < kSlice; ++y) {
                    for (int x = 0; x < kSlice; ++x) {
                        const std::uint16_t v = sample16(i, x, y);
                        row[std::size_t(x)] = v;
                        const std::size_t at = (std::size_t(z) * kSlice + y) * kSlice + x;
                        // The 16-bit volume keeps its values on the border, unlike the 8-bit one
                        // below.
                        expect16[at] = v;
                        // The 8-bit value is v scaled from 0..65535 to 0..255 and rounded, then
                        // written to three channels as grey. For v = 40000 the scaled value is
                        // about 155.64, which gives 156.
                        if (!isBorder(x, y, z, kSlice, kSlice, 128))
                            std::memset(&expect[at * 3], int(v / 65535.0 * 255.0 + 0.5), 3);
                    }
                    TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
                }
                TIFFClose(tif);
                (lzw ? d->lzwFiles : d->tiffFiles).push_back(file);
            }
        }
        // The 16-bit data follows the voxels, so the sum also covers the slices kept at full
        // depth.
        Fnv t;
        t.add(pdims, sizeof pdims);
        t.add(expect.data(), expect.size());
        t.add(expect16.data(), expect16.size() * 2);
        d->tiffSum = t.h;
        return d;
    }();
    return *d;
}

// A volume and a loader wired together for one benchmark run. The loader holds a plain pointer
// into the volume; members are destroyed in reverse order, so io goes before the volume it points
// to.
struct Loaded
{
    std::unique_ptr<VolumeData> volume = std::make_unique<VolumeData>();
    VOLIO io;
    Loaded()
    {
        // The largest size per axis, which makes the 1000 x 800 x 120 source of the resize
        // benchmark shrink to 512 wide.
        volume->maxDims = Int3{512, 512, 512};
        io.volume = volume.get();
    }
};

// --- RAW -------------------------------------------------------------------------------

void BM_PlainRead_RAW(benchmark::State& state)
{
    // The base for load_RAW: one thread reads the voxel file in a single call, with no header and
    // no border clearing. Allocation and release are inside the timed loop, so the cost of a new
    // buffer counts.
    Data& d = data();
    const QByteArray path = QFile::encodeName(d.dir.path() + "/vol.raw");
    std::uint64_t sum = 0;
    for (auto _ : state) {
        unsigned char* buffer = VolumeData::allocateBuffer(d.rawBytes);
        std::FILE* f = std::fopen(path.constData(), "rb");
        const std::size_t got = std::fread(buffer, 1, d.rawBytes, f);
        std::fclose(f);
        benchmark::DoNotOptimize(buffer);
        sum += got;
        VolumeData::releaseBuffer(buffer);
    }
    // The byte counts are summed over the iterations, so one short read in any of them is noticed.
    if (sum != d.rawBytes * state.iterations())
        state.SkipWithError("short read");
    state.SetBytesProcessed(std::int64_t(d.rawBytes) * state.iterations());
}

// The floor of a parallel load: the same file read by offset, slice by
// slice on every core, into a fresh buffer from the same allocator.
void BM_ParallelRead_RAW(benchmark::State& state)
{
    Data& d = data();
    const QByteArray path = QFile::encodeName(d.dir.path() + "/vol.raw");
    // One slice is 256 * 256 * 3 = 196608 bytes.
    const std::size_t slice = d.rawBytes / kRaw;
    std::uint64_t sum = 0;
    for (auto _ : state) {
        unsigned char* buffer = VolumeData::allocateBuffer(d.rawBytes);
        const int fd = open(path.constData(), O_RDONLY);
        sum += Parallel::reduce(0, kRaw, 1, std::uint64_t(0), [&](std::uint64_t& got, std::int64_t b, std::int64_t e) {
            // pread takes its own offset and leaves the shared file position alone, so the workers
            // can use one descriptor at the same time. Their target ranges in the buffer do not
            // overlap.
            for (std::int64_t z = b; z < e; ++z)
                got += std::uint64_t(pread(fd, buffer + std::size_t(z) * slice, slice, off_t(z) * off_t(slice)));
        }, [](std::uint64_t& total, std::uint64_t part) { total += part; });
        close(fd);
        benchmark::DoNotOptimize(buffer);
        VolumeData::releaseBuffer(buffer);
    }
    if (sum != d.rawBytes * state.iterations())
        state.SkipWithError("short read");
    state.SetBytesProcessed(std::int64_t(d.rawBytes) * state.iterations());
}

// The volume is created once, so from the second iteration on a load replaces the result of the
// previous one. The rate counts the bytes of the file, as in the plain read, which keeps the two
// comparable.
void BM_LoadRAW(benchmark::State& state)
{
    Data& d = data();
    Loaded l;
    for (auto _ : state) {
        Silence quiet;
        l.io.load_RAW(d.raw, CHANNEL_RGBA);
    }
    check(state, "BM_LoadRAW", volumeChecksum(*l.volume), d.rawSum);
    state.SetBytesProcessed(std::int64_t(d.rawBytes) * state.iterations());
}

// --- PNG ---------------------------------------------------------------------------------

void BM_DecodePNG(benchmark::State& state)
{
    Data& d = data();
    std::int64_t pixels = 0;
    // The images are decoded one after another on one thread and dropped. A failed decode yields a
    // null image of width 0, so the pixel total below comes out too small.
    for (auto _ : state)
        for (const QString& file : d.pngFiles) {
            QImageReader reader(file, "PNG");
            const QImage image = reader.read();
            pixels += image.width() * image.height();
        }
    if (pixels != std::int64_t(kSlice) * kSlice * kFiles * state.iterations())
        state.SkipWithError("decode failed");
    state.SetItemsProcessed(pixels);
}

// The floor of a parallel stack load: only the decoding, on every core.
void BM_DecodePNGParallel(benchmark::State& state)
{
    Data& d = data();
    std::int64_t pixels = 0;
    for (auto _ : state)
        pixels += Parallel::reduce(0, kFiles, 1, std::int64_t(0), [&](std::int64_t& n, std::int64_t b, std::int64_t e) {
            for (std::int64_t i = b; i < e; ++i) {
                QImageReader reader(d.pngFiles[std::size_t(i)], "PNG");
                const QImage image = reader.read();
                n += std::int64_t(image.width()) * image.height();
            }
        }, [](std::int64_t& total, std::int64_t part) { total += part; });
    if (pixels != std::int64_t(kSlice) * kSlice * kFiles * state.iterations())
        state.SkipWithError("decode failed");
    state.SetItemsProcessed(pixels);
}

// The items are the pixels of the 100 files, not of the 128 slices after padding, so the rate can
// be set against the bare decode.
void BM_LoadPNGStack(benchmark::State& state)
{
    Data& d = data();
    Loaded l;
    for (auto _ : state) {
        Silence quiet;
        l.io.load_PNG(d.pngStack, CHANNEL_RGBA);
    }
    check(state, "BM_LoadPNGStack", volumeChecksum(*l.volume), d.pngSum);
    state.SetItemsProcessed(std::int64_t(kSlice) * kSlice * kFiles * state.iterations());
}

// --- TIFF --------------------------------------------------------------------------------

unsigned decodeTiff(const QString& file, std::vector<unsigned char>& rows)
{
    // The "m" turns off memory mapping in libtiff, so the file is read through ordinary read
    // calls.
    TIFF* tif = TIFFOpen(QFile::encodeName(file).constData(), "rm");
    const tmsize_t s = TIFFScanlineSize(tif);
    // A row takes 1024 bytes, so the buffer is 524288 bytes; passing the same vector again for the
    // next file avoids a new allocation.
    rows.resize(std::size_t(s) * kSlice);
    // Rows are read in ascending order, since going back within a compressed strip would force
    // libtiff to decode it again from its start.
    for (int y = 0; y < kSlice; ++y)
        TIFFReadScanline(tif, rows.data() + std::size_t(y) * s, std::uint32_t(y), 0);
    TIFFClose(tif);
    // One decoded byte, from the first row, is returned so that the callers have a value that
    // depends on the decode.
    return rows[1000];
}

// The sum has no meaning of its own; it ties the decoded bytes to a result that the compiler must
// keep.
void decodeTiffs(benchmark::State& state, const std::vector<QString>& files)
{
    std::vector<unsigned char> rows;
    std::uint64_t sum = 0;
    for (auto _ : state)
        for (const QString& file : files)
            sum += decodeTiff(file, rows);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(kSlice) * kSlice * kFiles * state.iterations());
}

// The floor of a parallel load: the bare decode on every core, one row
// buffer per worker.
void decodeTiffsParallel(benchmark::State& state, const std::vector<QString>& files)
{
    // Buffers live outside the timed loop, so a worker can keep its rows from one file and
    // iteration to the next.
    Parallel::PerWorker<std::vector<unsigned char>> rows;
    std::uint64_t sum = 0;
    for (auto _ : state)
        sum += Parallel::reduce(0, std::int64_t(files.size()), 1, std::uint64_t(0),
                                [&](std::uint64_t& s, std::int64_t b, std::int64_t e) {
                                    for (std::int64_t i = b; i < e; ++i)
                                        s += decodeTiff(files[std::size_t(i)], rows.local());
                                },
                                [](std::uint64_t& total, std::uint64_t part) { total += part; });
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(std::int64_t(kSlice) * kSlice * kFiles * state.iterations());
}

// TIFF stacks go through load_PNG too. The caller passes its benchmark name so that a failure is
// recorded under it.
void loadTiffs(benchmark::State& state, const QString& stack, const char* name)
{
    Data& d = data();
    Loaded l;
    for (auto _ : state) {
        Silence quiet;
        l.io.load_PNG(stack, CHANNEL_RGBA);
    }
    check(state, name, volumeChecksum(*l.volume), d.tiffSum);
    // Whether the fresh voxel and 16-bit buffers got huge pages.
    state.counters["voxelsHugeMiB"] = double(hugePagesKb(l.volume->voxels)) / 1024.0;
    // slices16[0] stands for the mapping that holds the first slice. When no mapping is found,
    // hugePagesKb gives -1 and the counter shows about -0.001.
    if (l.volume->slices16)
        state.counters["slices16HugeMiB"] = double(hugePagesKb(l.volume->slices16[0])) / 1024.0;
    state.SetItemsProcessed(std::int64_t(kSlice) * kSlice * kFiles * state.iterations());
}

void BM_DecodeTIFF16(benchmark::State& state)
{
    decodeTiffs(state, data().tiffFiles);
}

void BM_LoadTIFF16Stack(benchmark::State& state)
{
    loadTiffs(state, data().tiffStack, "BM_LoadTIFF16Stack");
}

void BM_DecodeTIFF16Parallel(benchmark::State& state)
{
    decodeTiffsParallel(state, data().tiffFiles);
}

void BM_DecodeTIFF16LZWParallel(benchmark::State& state)
{
    decodeTiffsParallel(state, data().lzwFiles);
}

void BM_DecodeTIFF16LZW(benchmark::State& state)
{
    decodeTiffs(state, data().lzwFiles);
}

void BM_LoadTIFF16StackLZW(benchmark::State& state)
{
    loadTiffs(state, data().lzwStack, "BM_LoadTIFF16StackLZW");
}

// --- whole-volume passes -------------------------------------------------------------------

std::uint64_t resizeReference()
{
    // Nearest neighbour by the rules: positions k * f (exact here, f = 1.953125),
    // source index int(position + 0.5), cube offsets 0, 51, 225.
    static const std::uint64_t sum = [] {
        // The factor is 1000 / 512, set by the widest axis. Positions below 1000, 800 and 120 then
        // give 512, 410 and 62 samples, and centring these in 512 gives the offsets 0, (512 - 410)
        // / 2 = 51 and (512 - 62) / 2 = 225.
        const float f = 1.953125f;
        std::vector<unsigned char> cube(std::size_t(512) * 512 * 512 * 3, 0);
        // Rounds to the nearest source index: k = 1 is at 1.953, so index 2 is taken. The largest
        // indices reached are 998, 799 and 119, so the clamp does not come into play at these
        // sizes.
        auto idx = [f](int k, int n) { return std::min(int(k * f + 0.5f), n - 1); };
        for (int k = 0; k * f < 120; ++k)
            for (int j = 0; j * f < 800; ++j)
                for (int i = 0; i * f < 1000; ++i) {
                    const int sx = idx(i, 1000), sy = idx(j, 800), sz = idx(k, 120);
                    unsigned char* p = &cube[((std::size_t(225 + k) * 512 + 51 + j) * 512 + i) * 3];
                    // fillSource stores the coordinates modulo 256 as colour, so the expected
                    // colour follows directly from the source index: sx = 998 gives 230.
                    p[0] = static_cast<unsigned char>(sx);
                    p[1] = static_cast<unsigned char>(sy);
                    p[2] = static_cast<unsigned char>(sz);
                }
        Fnv h;
        const int dims[3] = {512, 512, 512};
        h.add(dims, sizeof dims);
        h.add(cube.data(), cube.size());
        return h.h;
    }();
    return sum;
}

// Builds the source whose voxels encode their own position, x varying fastest. The current and the
// source dimensions are both set, so the volume looks freshly loaded to resize_volume.
void fillSource(VolumeData& v)
{
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(1000, 800, 120)));
    v.width = v.sourceWidth = 1000;
    v.height = v.sourceHeight = 800;
    v.depth = v.sourceDepth = 120;
    unsigned char* p = v.voxels;
    for (int z = 0; z < 120; ++z)
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1000; ++x, p += 3) {
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = static_cast<unsigned char>(z);
            }
}

void BM_ResizeVolume(benchmark::State& state)
{
    Loaded l;
    for (auto _ : state) {
        // A resize leaves the 512-cube behind, so the source has to be rebuilt for the next
        // iteration; the pause keeps that out of the time.
        state.PauseTiming();
        fillSource(*l.volume);
        state.ResumeTiming();
        Silence quiet;
        l.io.resize_volume();
    }
    check(state, "BM_ResizeVolume", volumeChecksum(*l.volume), resizeReference());
    state.SetBytesProcessed(std::int64_t(512) * 512 * 512 * 3 * state.iterations());
}

void BM_ResizeVolumeOneThread(benchmark::State& state)
{
    // The former limit is put back afterwards, otherwise the benchmarks that follow would also run
    // on one thread. A checksum failure in this run is recorded as BM_ResizeVolume, the name used
    // in the shared body.
    const int previous = Parallel::limitThreads(1);
    BM_ResizeVolume(state);
    Parallel::limitThreads(previous);
}

// First writes to a fresh buffer of the size a 512^2 x 100 16-bit TIFF load
// writes (voxels and 16-bit slices): the page faults alone, from one
// thread and from every core, with the huge pages the mapping got.
void firstWrites(benchmark::State& state, bool parallel)
{
    const std::size_t bytes = std::size_t(168) << 20;
    // The buffer size must be a multiple of the piece, or the parallel branch would leave a tail
    // unwritten: 168 MiB makes 84 pieces of 2 MiB.
    constexpr std::size_t piece = std::size_t(2) << 20;
    long huge = 0;
    for (auto _ : state) {
        unsigned char* b = VolumeData::allocateBuffer(bytes);
        if (parallel)
            Parallel::forRange(0, std::int64_t(bytes / piece), 1, [&](std::int64_t p0, std::int64_t p1) {
                std::memset(b + std::size_t(p0) * piece, 1, std::size_t(p1 - p0) * piece);
            });
        else
            std::memset(b, 1, bytes);
        benchmark::DoNotOptimize(b);
        // Scanning the mappings and releasing the buffer are not timed, while the allocation is.
        // The scan must come before the release, as the mapping may be gone afterwards.
        state.PauseTiming();
        huge = hugePagesKb(b);
        VolumeData::releaseBuffer(b);
        state.ResumeTiming();
    }
    state.counters["hugeMiB"] = double(huge) / 1024.0;
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
}

void BM_FirstWrite(benchmark::State& state)
{
    firstWrites(state, false);
}

void BM_FirstWriteParallel(benchmark::State& state)
{
    firstWrites(state, true);
}

void BM_ClearBorder(benchmark::State& state)
{
    Loaded l;
    VolumeData& v = *l.volume;
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(512, 512, 512)));
    v.width = v.height = v.depth = 512;
    const std::size_t bytes = std::size_t(512) * 512 * 512 * 3;
    // Filled with 1 so that any 0 found later was written by clear_border. Further passes rewrite
    // the same zeros, so the check holds for any number of iterations.
    std::memset(v.voxels, 1, bytes);
    for (auto _ : state)
        l.io.clear_border(1);
    // Every voxel of the faces is 0, every other still 1.
    std::uint64_t zeros = 0;
    // This counts bytes, three per voxel, which is why the comparison uses face * 3.
    for (std::size_t i = 0; i < bytes; ++i)
        zeros += v.voxels[i] == 0;
    // The shell is the cube less its interior: 134217728 - 132651000 = 1566728 voxels, or 4700184
    // bytes.
    const std::uint64_t face = std::uint64_t(512) * 512 * 512 - std::uint64_t(510) * 510 * 510;
    if (zeros != face * 3) {
        failures["BM_ClearBorder"] = "wrong voxels cleared";
        state.SkipWithError("wrong voxels cleared");
    }
    // Bytes of the faces actually written per pass.
    state.SetBytesProcessed(std::int64_t(face * 3) * state.iterations());
}

// Real time is used because CPU time of the main thread would not reflect work done on other
// threads. The three repetitions give RatioReporter several timings to take the best from.
BENCHMARK(BM_PlainRead_RAW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ParallelRead_RAW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_LoadRAW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_DecodePNGParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_LoadPNGStack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_DecodeTIFF16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_DecodeTIFF16Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_LoadTIFF16Stack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_DecodeTIFF16LZW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_DecodeTIFF16LZWParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_LoadTIFF16StackLZW)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_ResizeVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ResizeVolumeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_FirstWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_FirstWriteParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ClearBorder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

// Keeps the best real time per iteration of each benchmark over its
// repetitions: the machine is shared, and noise only ever adds time.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Repetitions also produce aggregate rows such as mean and standard deviation, which
            // are no measured runs. Runs without iterations are left out too, as the time is
            // divided by that count.
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            // The reported name carries the settings after a slash, as in
            // BM_LoadRAW/min_time:1.000/repeats:3/real_time. Cutting at the first slash gives the
            // plain name that main() looks up.
            const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
            const double t = r.real_accumulated_time / double(r.iterations);
            auto it = seconds.find(name);
            if (it == seconds.end() || t < it->second)
                seconds[name] = t;
        }
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    // No QApplication here: the default feedback shows no dialogue and
    // writes warnings to stderr.
    benchmark::Initialize(&argc, argv);
    data(); // generate outside every measurement
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Starts from the checksum results; a missed ratio can then clear it, and nothing sets it
    // back.
    bool ok = failures.empty();
    auto ratio = [&](const char* what, const char* load, const char* base, double limit, bool atMost) {
        // A benchmark left out by a command-line filter has no entry, so its ratio is neither
        // printed nor counted as missed.
        const auto a = reporter.seconds.find(load), b = reporter.seconds.find(base);
        if (a == reporter.seconds.end() || b == reporter.seconds.end())
            return;
        // With atMost the figure is load time over base time. Otherwise it is inverted and becomes
        // relative speed: a base of 10 ms and a load of 12.5 ms give 0.8, which meets "at least
        // 0.7".
        const double r = atMost ? a->second / b->second : b->second / a->second;
        const bool met = atMost ? r <= limit : r >= limit;
        ok &= met;
        std::printf("%-52s %6.3f (%s %.2f) %s\n", what, r, atMost ? "at most" : "at least", limit,
                    met ? "ok" : "MISSED");
    };
    // Purely informative: the probes show what could be reached at best, and their figures do not
    // affect the exit code.
    auto floor = [&](const char* what, const char* probe, const char* base) {
        const auto a = reporter.seconds.find(probe), b = reporter.seconds.find(base);
        if (a != reporter.seconds.end() && b != reporter.seconds.end())
            std::printf("%-52s %6.3f (floor, probe)\n", what, a->second / b->second);
    };
    std::printf("\nOn %d threads:\n", Parallel::threadCount());
    ratio("load_RAW throughput / plain read", "BM_LoadRAW", "BM_PlainRead_RAW", 0.7, false);
    ratio("PNG stack load / bare decode", "BM_LoadPNGStack", "BM_DecodePNG", 0.5, true);
    ratio("16-bit TIFF stack load / bare decode", "BM_LoadTIFF16Stack", "BM_DecodeTIFF16", 0.5, true);
    ratio("16-bit LZW TIFF stack load / bare decode", "BM_LoadTIFF16StackLZW", "BM_DecodeTIFF16LZW", 0.5, true);
    ratio("resize_volume speed over one thread", "BM_ResizeVolume", "BM_ResizeVolumeOneThread", 3.0, false);
    // The plain read comes first here, so this is a gain in speed and can be compared with the
    // load_RAW throughput figure. The floors below are time ratios, where smaller is better.
    floor("plain read / parallel read by offset (RAW floor)", "BM_PlainRead_RAW", "BM_ParallelRead_RAW");
    floor("parallel decode / bare decode (PNG floor)", "BM_DecodePNGParallel", "BM_DecodePNG");
    floor("parallel decode / bare decode (16-bit TIFF floor)", "BM_DecodeTIFF16Parallel", "BM_DecodeTIFF16");
    floor("parallel decode / bare decode (LZW TIFF floor)", "BM_DecodeTIFF16LZWParallel", "BM_DecodeTIFF16LZW");
    floor("first writes, every core / one thread (time)", "BM_FirstWriteParallel", "BM_FirstWrite");
    for (const auto& f : failures)
        std::printf("%s: %s\n", f.first.c_str(), f.second.c_str());
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
