#include "VOLIO.h"

#include "Feedback.h"
#include "InputFile.h"
#include "NumberText.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "SafeFile.h"
#include "VOLIO_internal.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

using namespace volio_detail;

namespace {

const QString kRawAllocFailed = QStringLiteral("Failed to allocate memory in [VOLIO load_RAW()]\n");
const QString kRawOpenFailed = QStringLiteral("Could not open file in [VOLIO load_RAW()] \n");
const QString kSaveFailed = QStringLiteral("Could not save file. \n");

} // namespace

// --- RawHeader ---------------------------------------------------------------

bool RawHeader::read(const QByteArray& path, QString* error)
{
    QByteArray text;
    if (!InputFile::readText(QFile::decodeName(path), InputFile::kTextLimit, text, error))
        return false;
    parse(text);
    return true;
}

void RawHeader::parse(const QByteArray& text)
{
    // Whole lines of any length: a long line is never split into more lines.
    qsizetype start = 0;
    std::string line;
    for (qsizetype end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start)) {
        line.assign(text.constData() + start, std::size_t(end - start + 1));
        parseLine(line.c_str()); // a NUL inside ends the line there, as it always did
    }
    // A last line without a line end does not count.
}

void RawHeader::parseLine(const char* line)
{
    switch (line[0]) {
    case 'R':
        channels = 1;
        NumberText::scan(line, "Resolution: %i %i %i", {&width, &height, &depth});
        break;
    case 'C':
        NumberText::scan(line, "Channels: %i", {&channels});
        break;
    case 'S':
        NumberText::scan(line, "Scale: %f", {&scale});
        break;
    default:
        break;
    }
}

bool RawHeader::write(QIODevice& out, int w, int h, int d, float s)
{
    scale = s;
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "Resolution: " << w << ' ' << h << ' ' << d << '\n'
       << "Channels: 4\n"
       << "Format: UCHAR\n"
       << "Scale: " << NumberText::format(s) << '\n'
       << '\n';
    const std::string text = os.str();
    return out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

namespace {

// Counts of one slice; the caller adds them to the double histograms.
struct SliceCounts
{
    std::uint32_t bins[3][256] = {};
    std::uint64_t grey = 0;
    unsigned orR = 0, orG = 0, orB = 0;
};

// n voxels of CH bytes into RGB by MODE, counting as the slice reader does.
template <int CH, int MODE>
void convertRaw(const unsigned char* s, std::size_t n, unsigned char* d, SliceCounts& c)
{
    unsigned orR = 0, orG = 0, orB = 0;
    std::uint64_t grey = 0;
    for (std::size_t i = 0; i < n; ++i, s += CH, d += 3) {
        const unsigned r = s[0];
        const unsigned g = CH >= 2 ? s[1] : r;
        const unsigned b = CH >= 3 ? s[2] : (CH == 2 ? 0u : r);
        orR |= r;
        orG |= g;
        orB |= b;
        if (CH != 1)
            grey += (r == g) & (g == b);
        if (MODE == CHANNEL_R) {
            d[0] = static_cast<unsigned char>(r);
            d[1] = 0;
            d[2] = 0;
            ++c.bins[0][r];
        } else if (MODE == CHANNEL_G) {
            d[1] = static_cast<unsigned char>(g);
            ++c.bins[1][g];
        } else if (MODE == CHANNEL_B) {
            d[2] = static_cast<unsigned char>(b);
            ++c.bins[2][b];
        } else if (MODE == CHANNEL_RGBA) {
            d[0] = static_cast<unsigned char>(r);
            d[1] = static_cast<unsigned char>(g);
            d[2] = static_cast<unsigned char>(b);
            ++c.bins[0][r];
            ++c.bins[1][g];
            ++c.bins[2][b];
        }
    }
    c.grey += CH == 1 ? n : grey;
    c.orR |= orR;
    c.orG |= orG;
    c.orB |= orB;
}

using ConvertFn = void (*)(const unsigned char*, std::size_t, unsigned char*, SliceCounts&);

template <int CH>
ConvertFn convertFor(int mode)
{
    switch (mode) {
    case CHANNEL_R:
        return convertRaw<CH, CHANNEL_R>;
    case CHANNEL_G:
        return convertRaw<CH, CHANNEL_G>;
    case CHANNEL_B:
        return convertRaw<CH, CHANNEL_B>;
    case CHANNEL_RGBA:
        return convertRaw<CH, CHANNEL_RGBA>;
    default:
        return convertRaw<CH, 0>;
    }
}

// Three-channel voxels copied as they are: only the counting remains. Each
// voxel of a group of four counts into its own set of tables, so equal
// neighbouring values (a dark background) never wait on each other's
// increment; the tables are padded so that no two of them share an address
// modulo 4 KiB, which the processor would take for a dependency as well.
void countRgb(const unsigned char* s, std::size_t n, SliceCounts& c)
{
    constexpr int stride = 256 + 16;
    std::uint32_t t[4 * 3][stride] = {};
    std::size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Twelve bytes of a group in two loads.
    for (; i + 4 <= n; i += 4, s += 12) {
        std::uint64_t a;
        std::uint32_t b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + 8, 4);
        ++t[0][a & 0xff];
        ++t[1][(a >> 8) & 0xff];
        ++t[2][(a >> 16) & 0xff];
        ++t[3][(a >> 24) & 0xff];
        ++t[4][(a >> 32) & 0xff];
        ++t[5][(a >> 40) & 0xff];
        ++t[6][(a >> 48) & 0xff];
        ++t[7][a >> 56];
        ++t[8][b & 0xff];
        ++t[9][(b >> 8) & 0xff];
        ++t[10][(b >> 16) & 0xff];
        ++t[11][b >> 24];
    }
#endif
    for (; i < n; ++i, s += 3) {
        const std::size_t set = (i & 3) * 3;
        ++t[set][s[0]];
        ++t[set + 1][s[1]];
        ++t[set + 2][s[2]];
    }
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            c.bins[ch][v] += t[ch][v] + t[3 + ch][v] + t[6 + ch][v] + t[9 + ch][v];
}

// Number of leading voxels with equal red, green and blue.
std::size_t greyRun(const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n; ++i, s += 3)
        if (s[0] != s[1] || s[1] != s[2])
            break;
    return i;
}

} // namespace

namespace {

// Where slice z of a header's file lands in a destination volume and how
// its bytes are read; the same for every slice of a load.
struct SlicePlan
{
    bool fits = false;
    bool known = false; // a channel count the format defines
    int ch = 3;
    std::size_t voxels = 0, total = 0, rowStride = 0, destSlice = 0, destOffset = 0;
    bool rowsContiguous = false;
    bool inPlace = false; // three-channel voxels in RGBA mode: read straight into the volume
};

SlicePlan planSlice(const RawHeader& h, int mode, int destWidth, int destHeight)
{
    SlicePlan p;
    if (h.width <= 0 || h.height <= 0 || destWidth < h.width || destHeight < h.height)
        return p; // the slice does not fit the destination
    p.fits = true;
    const int offX = int((destWidth - h.width) * 0.5);
    const int offY = int((destHeight - h.height) * 0.5);
    p.rowStride = std::size_t(destWidth) * 3;
    p.destSlice = p.rowStride * std::size_t(destHeight);
    p.destOffset = std::size_t(offY) * p.rowStride + std::size_t(offX) * 3;
    // Unknown channel counts read no byte: every voxel is 0, 0, 0.
    p.known = h.channels >= 1 && h.channels <= 4;
    p.ch = p.known ? h.channels : 3;
    p.voxels = std::size_t(h.width) * std::size_t(h.height);
    p.total = p.voxels * std::size_t(p.ch);
    p.rowsContiguous = destWidth == h.width;
    p.inPlace = p.known && p.ch == 3 && mode == CHANNEL_RGBA && p.rowsContiguous;
    return p;
}

// The bytes of one slice, got of them read from the file, into the
// destination by mode, counted. Past the end every byte keeps the last
// value read for its place in the voxel, or 0 when nothing was read in this
// slice.
void convertSlice(const RawHeader& h, const SlicePlan& p, unsigned char* in, std::size_t got, unsigned char* dest,
                  int mode, SliceCounts& counts)
{
    const std::size_t ch = std::size_t(p.ch);
    for (std::size_t i = got; i < p.total; ++i)
        in[i] = i >= ch ? in[i - ch] : 0;
    if (p.ch == 3 && mode == CHANNEL_RGBA) {
        if (!p.inPlace)
            for (int y = 0; y < h.height; ++y)
                std::memcpy(dest + std::size_t(y) * p.rowStride, in + std::size_t(y) * h.width * 3,
                            std::size_t(h.width) * 3);
        countRgb(in, p.voxels, counts);
        counts.grey = greyRun(in, p.voxels);
        for (int v = 1; v < 256; ++v) {
            counts.orR |= counts.bins[0][v];
            counts.orG |= counts.bins[1][v];
            counts.orB |= counts.bins[2][v];
        }
        return;
    }
    ConvertFn convert = nullptr;
    switch (p.ch) {
    case 1:
        convert = convertFor<1>(mode);
        break;
    case 2:
        convert = convertFor<2>(mode);
        break;
    case 3:
        convert = convertFor<3>(mode);
        break;
    default:
        convert = convertFor<4>(mode);
        break;
    }
    if (p.rowsContiguous)
        convert(in, p.voxels, dest, counts);
    else
        for (int y = 0; y < h.height; ++y)
            convert(in + std::size_t(y) * h.width * ch, std::size_t(h.width), dest + std::size_t(y) * p.rowStride,
                    counts);
}

// Counts of the slices one worker read, merged once after the load. All of
// them are integers or flags, so the merge order does not matter.
struct LoadCounts
{
    std::uint64_t bins[3][256] = {};
    std::uint64_t greySlices = 0;
    unsigned orR = 0, orG = 0, orB = 0;

    void add(const SliceCounts& c, std::size_t voxels)
    {
        for (int ch = 0; ch < 3; ++ch)
            for (int v = 0; v < 256; ++v)
                bins[ch][v] += c.bins[ch][v];
        greySlices += c.grey == voxels ? 1 : 0;
        orR |= c.orR;
        orG |= c.orG;
        orB |= c.orB;
    }
};

} // namespace

std::size_t volio_detail::readAt(int fd, unsigned char* to, std::size_t n, std::int64_t offset)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(offset + std::int64_t(got)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += std::size_t(r);
    }
    return got;
}

void RawHeader::read_slice(int z, std::FILE* file, unsigned char* buffer, int mode, int destWidth, int destHeight,
                           double hist[256][3], unsigned char& seenR, unsigned char& seenG, unsigned char& seenB,
                           int& sliceGrey)
{
    sliceGrey = 1;
    const SlicePlan p = planSlice(*this, mode, destWidth, destHeight);
    if (!p.fits || !buffer)
        return;
    unsigned char* dest = buffer + std::size_t(z) * p.destSlice + p.destOffset;
    unsigned char* in = dest;
    if (!p.inPlace) {
        scratch.resize(p.total);
        in = scratch.data();
    }
    const std::size_t got = p.known ? std::fread(in, 1, p.total, file) : 0;
    SliceCounts counts;
    convertSlice(*this, p, in, got, dest, mode, counts);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            hist[v][c] += counts.bins[c][v];
    if (counts.orR)
        seenR = 1;
    if (counts.orG)
        seenG = 1;
    if (counts.orB)
        seenB = 1;
    if (mode == CHANNEL_R) {
        seenG = 0;
        seenB = 0;
    }
    sliceGrey = counts.grey == p.voxels ? 1 : 0;
}

bool RawHeader::write_slice(QIODevice& file, const unsigned char* buffer, int w, int h, int z)
{
    const std::size_t n = std::size_t(w) * h;
    scratch.resize(n * 4);
    const unsigned char* s = buffer + std::size_t(z) * n * 3;
    unsigned char* d = scratch.data();
    for (std::size_t i = 0; i < n; ++i, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
    return file.write(reinterpret_cast<const char*>(scratch.data()), qint64(n * 4)) == qint64(n * 4);
}

// --- RAW volumes ---------------------------------------------------------------

bool VOLIO::load_RAW(const QString& path, int mode)
{
    if (!volume)
        return false;
    VolumeData& v = *volume;

    const QString dir = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    const Metadata meta = readMetadata(dir, false);

    RawHeader header;
    const QByteArray headerPath = local(path);
    QString cause;
    if (!header.read(headerPath, &cause)) {
        const QString details = QDir::toNativeSeparators(path) + QStringLiteral(": ") + cause;
        if (QFileInfo::exists(path)) { // there, but no file of ours: a folder, a device, a pipe, too large
            std::printf("ERROR: Could not read %s\n", local(details).constData());
            Feedback::showWarning(kError, QStringLiteral("Could not read the RAW header."), details);
        } else {
            std::printf("ERROR: File does not exist!\n");
            std::printf("FILENAME: %s\n", headerPath.constData());
            Feedback::showWarning(kError, QStringLiteral("ERROR: File does not exist!\nFILENAME: %1\n").arg(path),
                                  details);
        }
        return false;
    }
    const int w = header.width, h = header.height, d = header.depth;
    const QString resolution = QStringLiteral("%1: Resolution %2 x %3 x %4").arg(QDir::toNativeSeparators(path)).arg(w).arg(h).arg(d);
    // A zero, negative or absurd size is a broken header, not a lack of memory.
    constexpr int kAbsurdAxis = 1 << 20;
    constexpr double kAbsurdVoxels = double(std::int64_t(1) << 40);
    if (w <= 0 || h <= 0 || d <= 0 || w > kAbsurdAxis || h > kAbsurdAxis || d > kAbsurdAxis ||
        double(w) * double(h) * double(d) > kAbsurdVoxels) {
        std::printf("Volume: invalid dimensions %d %d %d in %s\n", w, h, d, headerPath.constData());
        Feedback::showWarning(kError, QStringLiteral("Invalid RAW header: the volume was not loaded."),
                              resolution + QStringLiteral(" (each must be a positive number of voxels)"));
        return false;
    }
    const std::size_t bytes = VolumeData::voxelBytes(w, h, d);
    if (bytes == 0) {
        std::printf("Volume: %d %d %d cannot be held\n", w, h, d);
        Feedback::showWarning(kError, kRawAllocFailed,
                              resolution + QStringLiteral(": more than the %1 bytes a volume can hold")
                                               .arg(VolumeData::maxVoxelBytes));
        return false;
    }
    const bool keep = v.voxels && (mode == CHANNEL_G || mode == CHANNEL_B);
    if (keep && (w != v.width || h != v.height || d != v.depth)) {
        Feedback::showWarning(kWarning, kAppendRefused);
        return false;
    }
    const Int3 source{w, h, d};
    if (exceedsLimit(source, v.maxDims)) {
        const int c = planCube(source, v.maxDims).edge;
        if (VolumeData::voxelBytes(c, c, c) == 0) {
            std::printf("Resampled volume of %d^3 cannot be held\n", c);
            Feedback::showWarning(kError, kRawAllocFailed);
            return false;
        }
    }

    const QString rawPath = path.left(std::max<int>(0, int(path.size()) - 3)) + QStringLiteral("raw");
    // Slices are read by offset, so each one can be read by any worker.
    qint64 actual = 0;
    const int fd = InputFile::openRegular(rawPath, &cause, &actual);
    if (fd < 0) {
        std::printf("Could not open %s: %s\n", local(rawPath).constData(), local(cause).constData());
        Feedback::showWarning(kWarning, kRawOpenFailed, QDir::toNativeSeparators(rawPath) + QStringLiteral(": ") + cause);
        return false;
    }
    QString shortFile; // informative text of the box shown once the short file is loaded
    if (header.channels >= 1 && header.channels <= 4) {
        const std::int64_t declared = std::int64_t(bytes / 3) * header.channels;
        if (actual != declared)
            std::printf("WARNING: %s holds %lld bytes, its header declares %lld\n", local(rawPath).constData(),
                        static_cast<long long>(actual), static_cast<long long>(declared));
        if (actual < declared)
            shortFile = QStringLiteral("%1: %2 bytes, the header declares %3")
                            .arg(QDir::toNativeSeparators(rawPath))
                            .arg(actual)
                            .arg(declared);
    }
    float scale = header.scale;
    if (!(std::isfinite(scale) && scale > 0.0f)) {
        // A scale of nan, infinity or below zero would hide the scale bar and break every measurement.
        std::printf("WARNING: Scale %g in %s is not a positive number; 1 is used\n", double(scale),
                    headerPath.constData());
        Feedback::showWarning(kWarning, QStringLiteral("The scale in the RAW header is not a positive number; 1 is used."),
                              QStringLiteral("%1: Scale: %2").arg(QDir::toNativeSeparators(path)).arg(double(scale)));
        scale = 1.0f;
    }
    unsigned char* fresh = nullptr;
    if (!keep) {
        fresh = VolumeData::allocateBuffer(bytes);
        if (!fresh) {
            ::close(fd);
            Feedback::showWarning(kError, kRawAllocFailed);
            return false;
        }
    }

    // Everything checked: from here on the load replaces the volume.
    commitLoad(meta, path, w, h, d, false, fresh);
    rawScale = scale;
    std::printf("Volume: %d %d %d\n", w, h, d);
    std::printf("WLZ_rescale: %f\n", rawScale);
    v.resizeFactor = Float3{rawScale, rawScale, rawScale};

    progress = Feedback::startProgress(QStringLiteral("Loading RAW Volume..."), d);
    progress->raise();
    std::printf("channelmode: %d\n", mode);
    std::memset(v.histRGB, 0, sizeof v.histRGB);

    const SlicePlan plan = planSlice(header, mode, v.width, v.height);
    Parallel::PerWorker<LoadCounts> counts;
    Parallel::PerWorker<std::vector<unsigned char>> scratch;
    unsigned char* voxels = v.voxels;
    const std::int64_t done = ParallelProgress::steps(
        *progress, d, [](std::int64_t z) { return int(z); },
        [&](std::int64_t z) {
            if (!plan.fits)
                return;
            unsigned char* dest = voxels + std::size_t(z) * plan.destSlice + plan.destOffset;
            unsigned char* in = dest;
            if (!plan.inPlace) {
                std::vector<unsigned char>& mine = scratch.local();
                mine.resize(plan.total);
                in = mine.data();
            }
            const std::size_t got = plan.known ? readAt(fd, in, plan.total, std::int64_t(z) * std::int64_t(plan.total)) : 0;
            SliceCounts slice;
            convertSlice(header, plan, in, got, dest, mode, slice);
            counts.local().add(slice, plan.voxels);
        },
        [](std::int64_t) {});
    progress.reset();
    ::close(fd);

    LoadCounts all;
    for (const LoadCounts& c : counts) {
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 256; ++i)
                all.bins[ch][i] += c.bins[ch][i];
        all.greySlices += c.greySlices;
        all.orR |= c.orR;
        all.orG |= c.orG;
        all.orB |= c.orB;
    }
    // A slice that does not fit is read as nothing and counts as grey.
    const std::uint64_t greySlices = plan.fits ? all.greySlices : std::uint64_t(done);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 3; ++ch)
            v.histRGB[i][ch] += double(all.bins[ch][i]);
    if (all.orR)
        seenR = 1;
    if (all.orG)
        seenG = 1;
    if (all.orB)
        seenB = 1;
    if (mode == CHANNEL_R)
        seenG = seenB = 0;
    const bool canceled = done < d;
    const bool grey = !canceled && greySlices == std::uint64_t(d);
    std::printf("(r,g,b) %d %d %d\n", seenR, seenG, seenB);
    std::printf("greyscale %d\n", grey ? 1 : 0);

    if (grey && mode == CHANNEL_RGBA) {
        v.greyscale = 1;
        v.hasR = 1;
        v.hasG = 0;
        v.hasB = 0;
    } else {
        v.greyscale = 0;
        v.hasR = seenR;
        v.hasG = seenG;
        v.hasB = seenB;
        if (mode == CHANNEL_R)
            v.hasG = v.hasB = 0;
    }
    std::printf("hasR %d hasG %d hasB %d greyscale %d\n", v.hasR, v.hasG, v.hasB, v.greyscale);

    // Each axis as it would be after fitting that axis alone into the limit.
    v.maxRes = 0;
    for (int i = 0; i < 3; ++i) {
        const float f = axisFactor(source[i], v.maxDims[i]);
        v.maxRes = std::max(v.maxRes, int(double(float(source[i]) / f) + 0.5));
    }
    resize_volume();
    clear_border(1);
    if (!shortFile.isEmpty() && !canceled)
        Feedback::showWarning(kWarning,
                              QStringLiteral("The RAW volume file is shorter than its header declares: only part of "
                                             "the volume was loaded, the rest is empty."),
                              shortFile);
    return true;
}

bool VOLIO::save_RAW(const QString& nameIn)
{
    if (!volume || !volume->voxels)
        return false;
    VolumeData& v = *volume;
    if (v.width != 0 && v.height != 0 && v.depth == 1)
        return false;
    QString name = nameIn;
    if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('.'))
        name += QStringLiteral(".dat");
    const QString stem = name.left(name.size() - 3);
    const QString rawName = stem + QStringLiteral("raw");
    // A ".raw" name must not receive the header as well: it goes beside it.
    const QString headerName = name == rawName ? stem + QStringLiteral("dat") : name;

    // The pair appears only once both files are complete: a cancel or a
    // failure keeps the old pair byte for byte.
    SafeFile headerFile(headerName);
    SafeFile rawFile(rawName);
    auto failed = [&] {
        const SafeFile& f = headerFile.failed() || !rawFile.failed() ? headerFile : rawFile;
        std::printf("Could not save %s: %s\n", local(f.fileName()).constData(), local(f.errorString()).constData());
        std::fflush(stdout);
        Feedback::showWarning(kWarning, kSaveFailed, f.failureDetails());
        return false;
    };
    RawHeader header;
    if (!headerFile.open() || !header.write(headerFile, v.width, v.height, v.depth, rawScale) || !rawFile.open())
        return failed();
    progress = Feedback::startProgress(QStringLiteral("Saving RAW Volume..."), v.depth);
    bool ok = true;
    for (int z = 0; z < v.depth && ok; ++z) {
        progress->setValue(z);
        if (progress->wasCanceled()) {
            progress.reset();
            return false; // the temporaries discard themselves
        }
        ok = header.write_slice(rawFile, v.voxels, v.width, v.height, z);
    }
    progress.reset();
    if (!ok || !SafeFile::commitAll({&headerFile, &rawFile}))
        return failed();
    return true;
}
