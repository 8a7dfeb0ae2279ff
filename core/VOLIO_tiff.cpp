#include "VOLIO.h"

#include "Feedback.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "VOLIO_internal.h"

#include <QDir>

#include <tiffio.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace volio_detail;

namespace {

struct TiffInfo
{
    std::int64_t width = 0, height = 0;
    int bits = 0, samples = 1;
    bool tiled = false;
};

// What libtiff reports while one file is read, kept so that files decoded
// side by side report in slice order, through whatever handler is installed.
struct TiffLog
{
    struct Entry
    {
        bool warning;
        bool hasModule;
        std::string module, text;
    };
    std::vector<Entry> entries;
    std::string console; // our own lines for this file

    static int capture(TiffLog* log, bool warning, const char* module, const char* fmt, va_list ap)
    {
        char text[1024];
        std::vsnprintf(text, sizeof text, fmt, ap);
        log->entries.push_back({warning, module != nullptr, module ? module : "", text});
        return 1; // handled: the global handler is not called now
    }
    static int error(TIFF*, void* log, const char* module, const char* fmt, va_list ap)
    {
        return capture(static_cast<TiffLog*>(log), false, module, fmt, ap);
    }
    static int warn(TIFF*, void* log, const char* module, const char* fmt, va_list ap)
    {
        return capture(static_cast<TiffLog*>(log), true, module, fmt, ap);
    }

    // What libtiff said first against the file, else fallback: the cause a box names.
    QString firstError(const std::string& fallback) const
    {
        for (const Entry& e : entries)
            if (!e.warning)
                return QString::fromLocal8Bit(e.text.c_str());
        return QString::fromLocal8Bit(fallback.c_str());
    }

    // On the GUI thread, in slice order.
    void replay()
    {
        for (const Entry& e : entries) {
            const char* module = e.hasModule ? e.module.c_str() : nullptr;
            if (e.warning)
                TIFFWarning(module, "%s", e.text.c_str());
            else
                TIFFError(module, "%s", e.text.c_str());
        }
        entries.clear();
        std::fputs(console.c_str(), stdout);
        console.clear();
    }
};

// A whole file read into memory with one system call, served to libtiff as
// an unmapped file: a strip costs a copy instead of a seek and a read.
// The buffer belongs to the caller and is reused from file to file.
class FileBytes
{
public:
    // False (nothing read) for a file that cannot be opened or is larger
    // than cap; the caller then reads it through the file system.
    bool read(const QByteArray& path, std::size_t cap)
    {
        size = 0;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && std::uint64_t(st.st_size) <= cap;
        if (ok) {
            // One byte more than the size tells a file that grew meanwhile.
            const std::size_t want = std::size_t(st.st_size) + 1;
            if (bytes.size() < want)
                bytes.resize(want);
            size = readAt(fd, bytes.data(), want, 0);
            ok = size == std::size_t(st.st_size);
        }
        ::close(fd);
        return ok;
    }

    TIFF* open(const QByteArray& name, TIFFOpenOptions* options)
    {
        position = 0;
        return TIFFClientOpenExt(name.constData(), "rm", this, &FileBytes::readProc, &FileBytes::writeProc,
                                 &FileBytes::seekProc, &FileBytes::closeProc, &FileBytes::sizeProc,
                                 &FileBytes::mapProc, &FileBytes::unmapProc, options);
    }

private:
    static FileBytes& of(thandle_t h) { return *static_cast<FileBytes*>(h); }
    static tmsize_t readProc(thandle_t h, void* to, tmsize_t n)
    {
        FileBytes& f = of(h);
        if (n <= 0 || f.position >= f.size)
            return 0;
        const std::size_t count = std::min(std::size_t(n), f.size - f.position);
        std::memcpy(to, f.bytes.data() + f.position, count);
        f.position += count;
        return tmsize_t(count);
    }
    static tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t seekProc(thandle_t h, toff_t offset, int whence)
    {
        FileBytes& f = of(h);
        // As lseek: any position at or past the start, reads past the end return nothing.
        std::uint64_t base = 0;
        if (whence == SEEK_CUR)
            base = f.position;
        else if (whence == SEEK_END)
            base = f.size;
        else if (whence != SEEK_SET)
            return toff_t(-1);
        const std::uint64_t to = base + offset;
        if ((whence != SEEK_SET && to < base) || to > std::uint64_t(std::numeric_limits<std::size_t>::max()))
            return toff_t(-1);
        f.position = std::size_t(to);
        return to;
    }
    static int closeProc(thandle_t) { return 0; }
    static toff_t sizeProc(thandle_t h) { return toff_t(of(h).size); }
    static int mapProc(thandle_t, void**, toff_t*) { return 0; }
    static void unmapProc(thandle_t, void*, toff_t) {}

    std::vector<unsigned char> bytes;
    std::size_t size = 0, position = 0;
};

struct TiffFile
{
    TIFF* tif = nullptr;
    // Unmapped reads let the files of a parallel load open and close
    // without each mapping and unmapping the whole file under the process's
    // address-space lock; the 8-bit raster road keeps libtiff's default,
    // which tolerates strips and tiles longer than their layout needs.
    enum Access { Mapped, Unmapped };
    TiffFile(const QString& path, TiffLog& log, Access access = Mapped, FileBytes* memory = nullptr,
             std::size_t memoryCap = 0)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffLog::error, &log);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffLog::warn, &log);
        const QByteArray name = local(path);
        if (access == Unmapped && memory && memory->read(name, memoryCap))
            tif = memory->open(name, options);
        else
            tif = TIFFOpenExt(name.constData(), access == Unmapped ? "rm" : "r", options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffFile()
    {
        if (tif)
            TIFFClose(tif);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TiffInfo info() const
    {
        TiffInfo i;
        uint32_t w = 0, h = 0;
        uint16_t b = 0, s = 1;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &b);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s);
        i.width = w;
        i.height = h;
        i.bits = b;
        i.samples = s;
        i.tiled = TIFFIsTiled(tif) != 0;
        return i;
    }

    // Pages (directories) in the file; only the first is ever read. A file
    // that ends after its first directory costs nothing to tell. What libtiff
    // says about a broken chain of later directories is dropped: it is not
    // about the page that was read, and the console keeps the read's own lines.
    int pages(TiffLog& log) const
    {
        if (TIFFLastDirectory(tif))
            return 1;
        const std::size_t said = log.entries.size();
        const tdir_t count = TIFFNumberOfDirectories(tif);
        log.entries.resize(said);
        return std::max(1, int(count));
    }
};

QString unsupported(const QString& why)
{
    return QStringLiteral("Unsupported TIFF file in [VOLIO load_TIFF()]: %1 \n").arg(why);
}

const QString kFirstPageOnly = QStringLiteral("Only the first page of the TIFF file was read.");
const QString kFirstPagesOnly = QStringLiteral("Only the first page of each multi-page TIFF file was read.");

} // namespace

bool VOLIO::load_TIFF(const QString& dir, int mode)
{
    if (!volume)
        return false;
    return loadTiffStack(dir, mode, readMetadata(dir, true));
}

namespace {

// Decodes one slice file of a TIFF stack into a buffer of its own, after
// checking that it has the first file's size and layout, so nothing is ever
// read or written outside the raster, the rows or the volume.
class TiffSliceReader
{
public:
    explicit TiffSliceReader(const TiffInfo& first)
        : first(first), w(int(first.width)), h(int(first.height)), deep(first.bits == 16)
    {
    }
    ~TiffSliceReader()
    {
        _TIFFfree(raster);
        _TIFFfree(rows);
    }
    TiffSliceReader(const TiffSliceReader&) = delete;
    TiffSliceReader& operator=(const TiffSliceReader&) = delete;

    bool allocate(std::size_t pixels)
    {
        if (deep)
            return true;
        raster = static_cast<std::uint32_t*>(_TIFFmalloc(tmsize_t(pixels * sizeof(std::uint32_t))));
        return raster != nullptr;
    }

    // On failure the console line goes to log and its reason to why.
    bool decode(TiffFile& file, const QString& path, std::string& log, std::string* why = nullptr)
    {
        auto skip = [&](const std::string& reason) {
            log += skipped(path, reason);
            if (why)
                *why = reason;
            return false;
        };
        const TiffInfo info = file.tif ? file.info() : TiffInfo{};
        if (!file.tif || info.width != first.width || info.height != first.height || info.bits != first.bits ||
            (deep && (info.tiled || info.samples != 1)))
            return skip("unreadable, or not " + std::to_string(w) + " x " + std::to_string(h) + " with " +
                        std::to_string(first.bits) + " bits per sample");
        if (!deep) {
            if (!TIFFReadRGBAImage(file.tif, std::uint32_t(w), std::uint32_t(h), raster, 1))
                return skip("could not be read");
            return true;
        }
        lineBytes = TIFFScanlineSize(file.tif);
        if (lineBytes < tmsize_t(w) * 2)
            return skip("rows shorter than " + std::to_string(w) + " samples");
        // Allocated once and not cleared: only rows actually read are touched,
        // so a header that lies about its size costs no memory.
        if (!rows) {
            rows = static_cast<unsigned char*>(_TIFFmalloc(lineBytes * h));
            rowsLineBytes = lineBytes;
        }
        if (!rows || lineBytes != rowsLineBytes)
            return skip("no memory for its rows");
        if (readStrips(file.tif))
            return true;
        for (int i = 0; i < h; ++i)
            if (TIFFReadScanline(file.tif, rows + std::size_t(i) * lineBytes, std::uint32_t(i), 0) < 0)
                return skip("could not be read");
        return true;
    }

    // The raster holds width x height pixels, bottom row first, red in the lowest byte.
    const std::uint32_t* rasterRow(int fromBottom) const { return raster + std::size_t(fromBottom) * w; }
    const unsigned char* row16(int y) const { return rows + std::size_t(y) * lineBytes; }

    // Bytes a reader holds for a file of this size.
    static std::size_t footprint(const TiffInfo& i)
    {
        return std::size_t(i.width) * std::size_t(i.height) * (i.bits == 16 ? 2 : 4);
    }

private:
    // Whole strips straight into the rows: one read per strip instead of one
    // per row. Only for strips that hold whole rows in order, as the rows
    // buffer lays them out; anything else (or a strip that does not read
    // whole) goes row by row, which also reports what is wrong.
    bool readStrips(TIFF* tif)
    {
        if (TIFFIsTiled(tif))
            return false;
        std::uint32_t perStrip = 0;
        if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip) || perStrip == 0)
            return false;
        const std::uint32_t rowsPerStrip = std::min<std::uint32_t>(perStrip, std::uint32_t(h));
        const std::uint32_t strips = (std::uint32_t(h) + rowsPerStrip - 1) / rowsPerStrip;
        if (TIFFNumberOfStrips(tif) != strips || TIFFStripSize(tif) != tmsize_t(rowsPerStrip) * lineBytes)
            return false;
        for (std::uint32_t k = 0; k < strips; ++k) {
            const std::uint32_t first = k * rowsPerStrip;
            const tmsize_t bytes = tmsize_t(std::min(rowsPerStrip, std::uint32_t(h) - first)) * lineBytes;
            if (TIFFReadEncodedStrip(tif, k, rows + std::size_t(first) * std::size_t(lineBytes), bytes) != bytes)
                return false;
        }
        return true;
    }

    static std::string skipped(const QString& path, const std::string& why)
    {
        return "Skipped " + std::string(local(path).constData()) + ": " + why + "\n";
    }

    const TiffInfo first;
    const int w, h;
    const bool deep;
    std::uint32_t* raster = nullptr;
    unsigned char* rows = nullptr;
    tmsize_t lineBytes = 0, rowsLineBytes = 0;
};

struct RasterRows
{
    static constexpr bool isGrey = false;
    const TiffSliceReader& reader;
    const std::uint32_t* row(int fromBottom) const { return reader.rasterRow(fromBottom); }
    static void rgb(const std::uint32_t* line, int x, unsigned& r, unsigned& g, unsigned& b)
    {
        const std::uint32_t p = line[x];
        r = p & 0xff;
        g = (p >> 8) & 0xff;
        b = (p >> 16) & 0xff;
    }
};

// L(v) = int(v / 65535.0 * 255.0 + 0.5) = round(v / 257); no value lies
// near a tie, so the integer form gives the same result for all 65,536.
inline unsigned to8bit(unsigned v)
{
    return (2 * v + 257) / 514;
}

// Two tables, alternating by pixel, so that neighbouring equal samples do
// not wait on each other's increment (more tables would outgrow the
// second-level cache); the padding keeps equal values of the two tables
// apart modulo 4 KiB. The 8-bit histogram and whether any sample maps
// above 0 follow from these counts after the load.
struct Counts16
{
    std::uint32_t t[2][65536 + 16];
};

inline void count16(const std::uint16_t* s, std::size_t n, Counts16& c)
{
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        ++c.t[0][s[i]];
        ++c.t[1][s[i + 1]];
    }
    if (i < n)
        ++c.t[0][s[i]];
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KV_GREY_SSSE3 1
// Sixteen samples at a time: L(v) = floor((v + 128) / 257), the sum held at
// 65535 (L = 255 from v = 65407 on), and floor(y / 257) = (y * 65281) >> 24
// for every 16-bit y; then each byte is spread over the three channels of
// its voxel. Returns the number of samples written, a multiple of 16.
__attribute__((target("ssse3"))) std::size_t writeGreySsse3(const std::uint16_t* s, std::size_t n, unsigned char* d)
{
    const __m128i half = _mm_set1_epi16(128);
    const __m128i magic = _mm_set1_epi16(short(65281));
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16, d += 48) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        a = _mm_srli_epi16(_mm_mulhi_epu16(_mm_adds_epu16(a, half), magic), 8);
        b = _mm_srli_epi16(_mm_mulhi_epu16(_mm_adds_epu16(b, half), magic), 8);
        const __m128i l = _mm_packus_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(l, spread0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(l, spread1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(l, spread2));
    }
    return i;
}

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// n samples mapped to 8 bits into the channels of the mode of consecutive voxels.
template <int MODE>
void write8(const std::uint16_t* s, std::size_t n, unsigned char* d)
{
    if (n == 0 || MODE == 0)
        return;
    std::size_t i = 0;
    if (MODE == CHANNEL_RGBA) {
#ifdef KV_GREY_SSSE3
        if (n >= 16 && haveSsse3())
            i = writeGreySsse3(s, n, d);
        if (i == n)
            return;
#endif
        // One four-byte store per voxel; its spare byte is overwritten by the
        // next voxel, and the last voxel is stored bytewise.
        for (; i + 1 < n; ++i) {
            const std::uint32_t l = to8bit(s[i]) * 0x010101u;
            std::memcpy(d + i * 3, &l, 4);
        }
        std::memset(d + i * 3, int(to8bit(s[i])), 3);
        return;
    }
    constexpr int c = MODE == CHANNEL_R ? 0 : (MODE == CHANNEL_G ? 1 : 2);
    for (; i < n; ++i)
        d[i * 3 + c] = static_cast<unsigned char>(to8bit(s[i]));
}

// One 16-bit file into its 16-bit slice and, mapped to 8 bits, into the
// channels of the mode; every sample is counted.
template <int MODE>
void convert16(const TiffSliceReader& reader, const AxisMap& mx, const AxisMap& my, unsigned short* out16, int pw,
               unsigned char* out, std::size_t row, Counts16& counts, std::vector<std::uint16_t>& line)
{
    const std::size_t n = mx.source.size();
    const int x0 = mx.dest.empty() ? 0 : mx.dest[0];
    line.resize(n);
    for (std::size_t j = 0; j < my.source.size(); ++j) {
        const unsigned char* src = reader.row16(my.source[j]);
        unsigned short* d16 = out16 + std::size_t(my.dest[j]) * pw;
        unsigned char* d = out + std::size_t(my.dest[j]) * row;
        if (mx.identity) {
            // The row is copied as it is and then read back from the cache.
            std::memcpy(d16 + x0, src, n * 2);
            count16(d16 + x0, n, counts);
            write8<MODE>(d16 + x0, n, d + std::size_t(x0) * 3);
            continue;
        }
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(&line[i], src + std::size_t(mx.source[i]) * 2, 2);
        count16(line.data(), n, counts);
        for (std::size_t i = 0; i < n; ++i) {
            const int dx = mx.dest[i];
            d16[dx] = line[i];
            write8<MODE>(&line[i], 1, d + std::size_t(dx) * 3);
        }
    }
}

void convert16(int mode, const TiffSliceReader& reader, const AxisMap& mx, const AxisMap& my, unsigned short* out16,
               int pw, unsigned char* out, std::size_t row, Counts16& counts, std::vector<std::uint16_t>& line)
{
    switch (mode) {
    case CHANNEL_R:
        return convert16<CHANNEL_R>(reader, mx, my, out16, pw, out, row, counts, line);
    case CHANNEL_G:
        return convert16<CHANNEL_G>(reader, mx, my, out16, pw, out, row, counts, line);
    case CHANNEL_B:
        return convert16<CHANNEL_B>(reader, mx, my, out16, pw, out, row, counts, line);
    case CHANNEL_RGBA:
        return convert16<CHANNEL_RGBA>(reader, mx, my, out16, pw, out, row, counts, line);
    default:
        return convert16<0>(reader, mx, my, out16, pw, out, row, counts, line);
    }
}

} // namespace

bool VOLIO::loadTiffStack(const QString& dir, int mode, const Metadata& meta)
{
    VolumeData& v = *volume;
    const QStringList all = stackList(dir);
    std::printf("number of files found: %d\n", int(all.size()));
    QStringList names;
    for (const QString& name : all)
        if (!name.contains(QLatin1String("_spr"), Qt::CaseInsensitive))
            names << name;
    const int n = int(names.size());
    if (n == 0) {
        Feedback::showWarning(kWarning, kNoFiles);
        return false;
    }

    const QString firstPath = dir + names.first();
    TiffLog firstLog;
    TiffFile firstFile(firstPath, firstLog);
    const TiffInfo first = firstFile.tif ? firstFile.info() : TiffInfo{};
    firstLog.replay();
    std::printf("--------------------------\n");
    std::printf("Tiff Info:\n");
    std::printf("%lld x %lld\n", static_cast<long long>(first.width), static_cast<long long>(first.height));
    std::printf("bpp: %d\n", first.bits);
    std::printf("--------------------------\n");
    if (first.width <= 0 || first.height <= 0) {
        Feedback::showWarning(kWarning, kStackOpenFailed);
        return false;
    }
    if (first.bits != 8 && first.bits != 16) {
        Feedback::showWarning(kWarning, unsupported(QStringLiteral("%1 bits per sample").arg(first.bits)));
        return false;
    }
    const bool deep = first.bits == 16;
    if (deep && first.tiled) {
        Feedback::showWarning(kWarning, unsupported(QStringLiteral("tiled 16-bit images")));
        return false;
    }
    if (deep && first.samples != 1) {
        Feedback::showWarning(kWarning, unsupported(QStringLiteral("16-bit images with %1 samples per pixel")
                                                        .arg(first.samples)));
        return false;
    }
    const std::size_t pixelsPerFile = VolumeData::voxelBytes(first.width, first.height, 1) / 3;
    if (pixelsPerFile == 0) {
        Feedback::showWarning(kError, kStackAllocFailed);
        return false;
    }
    const int w = int(first.width), h = int(first.height);
    const Int3 source{w, h, n};
    const StackPlan plan = planStack(source, v.maxDims);
    const std::size_t bytes = VolumeData::voxelBytes(plan.padded.x, plan.padded.y, plan.padded.z);
    if (bytes == 0) {
        Feedback::showWarning(kError, kStackAllocFailed);
        return false;
    }
    const bool keep = v.voxels && (mode == CHANNEL_G || mode == CHANNEL_B);
    if (keep && (plan.padded.x != v.width || plan.padded.y != v.height || plan.padded.z != v.depth)) {
        Feedback::showWarning(kWarning, kAppendRefused);
        return false;
    }

    // Every buffer first, and the first file decoded, so that a failure
    // leaves the loaded volume as it was.
    TiffSliceReader reader(first);
    if (!reader.allocate(pixelsPerFile)) {
        std::printf("ERROR allocating memory, raster32bit \n");
        Feedback::showWarning(kError, kStackAllocFailed);
        return false;
    }
    const bool firstDecoded = reader.decode(firstFile, firstPath, firstLog.console);
    const int firstPages = firstDecoded ? firstFile.pages(firstLog) : 1;
    firstLog.replay();
    if (!firstDecoded) {
        Feedback::showWarning(kWarning, kStackOpenFailed);
        return false;
    }
    unsigned char* fresh = nullptr;
    if (!keep) {
        fresh = VolumeData::allocateBuffer(bytes);
        if (!fresh) {
            Feedback::showWarning(kError, kStackAllocFailed);
            return false;
        }
    }
    if (deep) {
        if (v.slices16)
            std::printf("De-allocating 16bit memory\n");
        std::printf("Trying to allocate 16bit memory\n");
        if (!v.allocateSlices16(plan.padded.z, std::size_t(plan.padded.x) * plan.padded.y)) {
            std::printf("Error allocating 16bit memory\n");
            VolumeData::releaseBuffer(fresh);
            Feedback::showWarning(kError, kStackAllocFailed);
            return false;
        }
        std::printf("Memory allocated OK\n");
    }

    // Everything checked: from here on the load replaces the volume.
    commitLoad(meta, dir, w, h, n, deep, fresh);
    compute_resize();
    if (mode == CHANNEL_RGBA)
        std::memset(v.histRGB, 0, sizeof v.histRGB);
    progress = Feedback::startProgress(QStringLiteral("Loading TIFF Stack..."), v.sourceDepth);
    progress->raise();

    const float f = v.resizeFactor.x;
    const int pw = paddedWidth, ph = paddedHeight, pd = paddedDepth;
    const AxisMap mx = mapAxis(w, f, offsetX, pw, true);
    const AxisMap my = mapAxis(h, f, offsetY, ph, true);
    const std::size_t row = std::size_t(pw) * 3;
    // The raster's rows run from the bottom; sy counts rows from the top.
    AxisMap rasterRows = my;
    for (std::size_t j = 0; j < my.position.size(); ++j)
        rasterRows.source[j] = std::clamp(int(float(h - 1) - my.position[j] + 0.5), 0, h - 1);
    if (deep)
        std::fill(std::begin(v.hist16), std::end(v.hist16), 0.0);

    // Slice positions as the serial sum gives them; each step gets its own.
    std::vector<float> positions;
    for (float sz = 0.0f; sz < float(n); sz += f)
        positions.push_back(sz);
    const std::size_t steps = positions.size();
    std::vector<TiffLog> logs(steps);
    // Per step: why its file was skipped, or how many pages it holds.
    std::vector<QString> unread(steps);
    std::vector<int> pages(steps, 1);
    // Each worker decodes with its own reader and counts into its own
    // tables; as many readers as a memory budget allows, the files of
    // the other workers are decoded here after their batch.
    struct Worker
    {
        std::unique_ptr<TiffSliceReader> own;
        TiffSliceReader* reader = nullptr;
        std::unique_ptr<Counts16> counts16;
        PassCounts counts;
        std::vector<std::uint16_t> line;
        FileBytes file;
    };
    constexpr std::size_t readerBudget = std::size_t(512) << 20;
    const std::size_t footprint = std::max<std::size_t>(1, TiffSliceReader::footprint(first));
    const int readers = int(std::clamp<std::size_t>(readerBudget / footprint, 1, std::size_t(Parallel::threadCount())));
    // Files up to a little over a slice's size are read whole into memory.
    const std::size_t memoryCap = 2 * footprint + (std::size_t(1) << 20);
    Parallel::PerWorker<std::unique_ptr<Worker>> workers;
    Worker here; // on this thread: the first file's reader, the skipped steps
    here.reader = &reader;
    if (deep)
        here.counts16 = std::make_unique<Counts16>();
    std::vector<char> deferred(steps, 0);
    unsigned char* voxels = v.voxels;
    unsigned short** slices16 = v.slices16;

    // Decodes file k (unless it is the first, decoded already) and converts it.
    auto fileOf = [&](std::size_t k) { return std::min(int(positions[k]), n - 1); };
    auto load = [&](std::size_t k, Worker& wk) {
        const int dz = std::min(offsetZ + int(k), pd - 1);
        const int index = fileOf(k);
        const TiffSliceReader* from = &reader;
        if (index != 0) {
            const QString path = dir + names[index];
            TiffFile file(path, logs[k], deep ? TiffFile::Unmapped : TiffFile::Mapped, &wk.file, memoryCap);
            std::string why;
            if (!wk.reader->decode(file, path, logs[k].console, &why)) {
                unread[k] = logs[k].firstError(why);
                return;
            }
            pages[k] = file.pages(logs[k]);
            from = wk.reader;
        } else {
            pages[k] = firstPages;
        }
        if (deep) {
            // The first file fills the lowest slice.
            convert16(mode, *from, mx, my, slices16[dz], pw, voxels + std::size_t(dz) * ph * row, row, *wk.counts16,
                      wk.line);
        } else {
            // The first file fills the highest slice.
            convertImage(mode, RasterRows{*from}, mx, rasterRows, voxels + std::size_t((pd - 1) - dz) * ph * row, row,
                         wk.counts);
        }
    };
    // Positions held at the last slice write it again: in order, here.
    auto repeats = [&](std::size_t k) { return k > 0 && offsetZ + int(k) > pd - 1; };
    // By file, for one box of each kind after the load.
    std::vector<QString> causes(static_cast<std::size_t>(n));
    std::vector<int> filePages(static_cast<std::size_t>(n), 1);
    const std::int64_t ran = ParallelProgress::steps(
        *progress, std::int64_t(steps), [&](std::int64_t k) { return int(positions[std::size_t(k)]); },
        [&](std::int64_t k) {
            const std::size_t step = std::size_t(k);
            const int slot = Parallel::workerIndex();
            if (repeats(step) || slot >= readers) {
                deferred[step] = 1;
                return;
            }
            std::unique_ptr<Worker>& mine = workers.local();
            if (!mine) {
                mine = std::make_unique<Worker>();
                mine->own = std::make_unique<TiffSliceReader>(first);
                if (mine->own->allocate(pixelsPerFile))
                    mine->reader = mine->own.get();
                if (deep)
                    mine->counts16 = std::make_unique<Counts16>();
            }
            if (!mine->reader) {
                deferred[step] = 1;
                return;
            }
            load(step, *mine);
        },
        [&](std::int64_t k) {
            const std::size_t step = std::size_t(k);
            // Step 0 (the first file) is done before any other step gets
            // here, so the first file's reader is free for the others.
            if (deferred[step])
                load(step, here);
            logs[step].replay();
            const std::size_t index = std::size_t(fileOf(step));
            if (!unread[step].isEmpty())
                causes[index] = unread[step];
            filePages[index] = pages[step];
        });
    std::printf("Loading TIFF data\n");
    progress.reset();

    PassCounts counts = here.counts;
    std::vector<const Counts16*> tables16;
    if (deep)
        tables16.push_back(here.counts16.get());
    for (const std::unique_ptr<Worker>& wk : workers) {
        if (!wk)
            continue;
        counts.merge(wk->counts);
        if (deep && wk->counts16)
            tables16.push_back(wk->counts16.get());
    }
    bool grey = true;
    if (deep) {
        // Integer counts per value, over value ranges in parallel: the sums
        // do not depend on the order, and each value's total is one double.
        using Counts8 = std::array<std::uint64_t, 256>;
        const Counts8 counts8 = Parallel::reduce(
            0, 65536, 4096, Counts8{},
            [&](Counts8& part, std::int64_t b, std::int64_t e) {
                for (std::int64_t value = b; value < e; ++value) {
                    std::uint64_t total = 0;
                    for (const Counts16* c : tables16)
                        total += std::uint64_t(c->t[0][value]) + c->t[1][value];
                    v.hist16[value] += double(total);
                    part[to8bit(unsigned(value))] += total;
                }
            },
            [](Counts8& all, const Counts8& part) {
                for (int l = 0; l < 256; ++l)
                    all[std::size_t(l)] += part[std::size_t(l)];
            });
        for (int l = 0; l < 256; ++l)
            for (int c = 0; c < 3; ++c)
                v.histRGB[l][c] += double(counts8[l]);
        // Any sample mapped above 0 was seen in every channel.
        if (std::any_of(counts8.begin() + 1, counts8.end(), [](std::uint64_t c) { return c != 0; }))
            seenR = seenG = seenB = 1;
    } else {
        counts.addTo(v.histRGB);
        counts.seen(seenR, seenG, seenB);
        grey = counts.grey == counts.pixels;
    }
    v.width = v.sourceWidth = pw;
    v.height = v.sourceHeight = ph;
    v.depth = v.sourceDepth = pd;
    clear_border(1);
    std::printf("(r,g,b) %d %d %d\n", seenR, seenG, seenB);
    std::printf("greyscale %d\n", grey ? 1 : 0);
    setStackFlags(v, grey, mode, *this);
    // A cancelled load is partial by the user's choice.
    if (ran < std::int64_t(steps))
        return true;
    warnUnreadSlices(dir, names, causes);
    QStringList multiPage;
    for (int i = 0; i < n; ++i)
        if (filePages[std::size_t(i)] > 1)
            multiPage << QStringLiteral("%1 (%2 pages)").arg(names[i], QString::number(filePages[std::size_t(i)]));
    if (multiPage.isEmpty())
        return true;
    if (n == 1)
        Feedback::showWarning(kWarning, kFirstPageOnly,
                              QStringLiteral("%1: %2 pages")
                                  .arg(QDir::toNativeSeparators(firstPath), QString::number(filePages[0])));
    else
        Feedback::showWarning(kWarning, kFirstPagesOnly,
                              QStringLiteral("In %1: %2")
                                  .arg(QDir::toNativeSeparators(QDir::cleanPath(dir)), listNames(multiPage)));
    return true;
}
