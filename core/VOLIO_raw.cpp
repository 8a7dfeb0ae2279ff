#include "VOLIO.h"

#include "Feedback.h"
#include "NumberText.h"
#include "VOLIO_internal.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <climits>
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

bool RawHeader::read(const QByteArray& path)
{
    std::FILE* file = std::fopen(path.constData(), "r");
    if (!file)
        return false;
    read(file);
    std::fclose(file);
    return true;
}

void RawHeader::read(std::FILE* file)
{
    char line[80];
    while (std::fgets(line, sizeof line, file)) {
        if (std::feof(file)) // a last line without a line end does not count
            break;
        parseLine(line);
    }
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

void RawHeader::read_slice(int z, std::FILE* file, unsigned char* buffer, int mode, int destWidth, int destHeight,
                           double hist[256][3], unsigned char& seenR, unsigned char& seenG, unsigned char& seenB,
                           int& sliceGrey)
{
    sliceGrey = 1;
    if (width <= 0 || height <= 0 || destWidth < width || destHeight < height || !buffer)
        return; // the slice does not fit the destination
    const int offX = int((destWidth - width) * 0.5);
    const int offY = int((destHeight - height) * 0.5);
    const std::size_t rowStride = std::size_t(destWidth) * 3;
    unsigned char* dest = buffer + (std::size_t(z) * destHeight + offY) * rowStride + std::size_t(offX) * 3;

    // Unknown channel counts read no byte: every voxel is 0, 0, 0.
    const bool known = channels >= 1 && channels <= 4;
    const int ch = known ? channels : 3;
    const std::size_t voxels = std::size_t(width) * height;
    const std::size_t total = voxels * ch;
    const bool rowsContiguous = destWidth == width;
    // Three-channel voxels in RGBA mode are the volume's own layout: the
    // slice is read straight into the volume and only counted.
    const bool inPlace = known && ch == 3 && mode == CHANNEL_RGBA && rowsContiguous;
    unsigned char* in = dest;
    if (!inPlace) {
        scratch.resize(total);
        in = scratch.data();
    }
    const std::size_t got = known ? std::fread(in, 1, total, file) : 0;
    // Past the end every byte keeps the last value read for its place in the
    // voxel, or 0 when nothing was read in this slice.
    for (std::size_t p = got; p < total; ++p)
        in[p] = p >= std::size_t(ch) ? in[p - ch] : 0;

    SliceCounts counts;
    if (ch == 3 && mode == CHANNEL_RGBA) {
        if (!inPlace)
            for (int y = 0; y < height; ++y)
                std::memcpy(dest + y * rowStride, in + std::size_t(y) * width * 3, std::size_t(width) * 3);
        countRgb(in, voxels, counts);
        counts.grey = greyRun(in, voxels);
        for (int v = 1; v < 256; ++v) {
            counts.orR |= counts.bins[0][v];
            counts.orG |= counts.bins[1][v];
            counts.orB |= counts.bins[2][v];
        }
    } else {
        ConvertFn convert = nullptr;
        switch (ch) {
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
        if (rowsContiguous)
            convert(in, voxels, dest, counts);
        else
            for (int y = 0; y < height; ++y)
                convert(in + std::size_t(y) * width * ch, std::size_t(width), dest + y * rowStride, counts);
    }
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
    sliceGrey = counts.grey == voxels ? 1 : 0;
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
    if (!header.read(headerPath)) {
        std::printf("ERROR: File does not exist!\n");
        std::printf("FILENAME: %s\n", headerPath.constData());
        Feedback::showWarning(kError, QStringLiteral("ERROR: File does not exist!\nFILENAME: %1\n").arg(path));
        return false;
    }
    const int w = header.width, h = header.height, d = header.depth;
    if (w == 0 || h == 0 || d == 0) {
        std::printf("Volume: no dimensions in %s\n", headerPath.constData());
        return false;
    }
    const std::size_t bytes = VolumeData::voxelBytes(w, h, d);
    if (bytes == 0) {
        std::printf("Volume: %d %d %d cannot be held\n", w, h, d);
        Feedback::showWarning(kError, kRawAllocFailed);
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
    std::FILE* file = std::fopen(local(rawPath).constData(), "rb");
    if (!file) {
        Feedback::showWarning(kWarning, kRawOpenFailed);
        return false;
    }
    if (header.channels >= 1 && header.channels <= 4) {
        const std::int64_t declared = std::int64_t(bytes / 3) * header.channels;
        const std::int64_t actual = QFileInfo(rawPath).size();
        if (actual != declared)
            std::printf("WARNING: %s holds %lld bytes, its header declares %lld\n", local(rawPath).constData(),
                        static_cast<long long>(actual), static_cast<long long>(declared));
    }
    unsigned char* fresh = nullptr;
    if (!keep) {
        fresh = VolumeData::allocateBuffer(bytes);
        if (!fresh) {
            std::fclose(file);
            Feedback::showWarning(kError, kRawAllocFailed);
            return false;
        }
    }

    // Everything checked: from here on the load replaces the volume.
    commitLoad(meta, path, w, h, d, false, fresh);
    rawScale = header.scale;
    std::printf("Volume: %d %d %d\n", w, h, d);
    std::printf("WLZ_rescale: %f\n", rawScale);
    v.resizeFactor = Float3{rawScale, rawScale, rawScale};

    progress = Feedback::startProgress(QStringLiteral("Loading RAW Volume..."), d);
    progress->raise();
    std::printf("channelmode: %d\n", mode);
    std::memset(v.histRGB, 0, sizeof v.histRGB);
    int greySlices = 0;
    bool canceled = false;
    for (int z = 0; z < d; ++z) {
        progress->setValue(z);
        if (progress->wasCanceled()) {
            canceled = true;
            break;
        }
        int sliceGrey = 0;
        header.read_slice(z, file, v.voxels, mode, v.width, v.height, v.histRGB, seenR, seenG, seenB, sliceGrey);
        greySlices += sliceGrey;
    }
    progress.reset();
    std::fclose(file);
    const bool grey = !canceled && greySlices == d;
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

    // Both files appear only once complete; a cancel or failure keeps the old pair.
    QSaveFile headerFile(headerName);
    QSaveFile rawFile(rawName);
    RawHeader header;
    if (!headerFile.open(QIODevice::WriteOnly) || !header.write(headerFile, v.width, v.height, v.depth, rawScale) ||
        !rawFile.open(QIODevice::WriteOnly)) {
        Feedback::showWarning(kWarning, kSaveFailed);
        return false;
    }
    progress = Feedback::startProgress(QStringLiteral("Saving RAW Volume..."), v.depth);
    bool ok = true;
    for (int z = 0; z < v.depth && ok; ++z) {
        progress->setValue(z);
        if (progress->wasCanceled()) {
            progress.reset();
            return false; // the save files discard themselves
        }
        ok = header.write_slice(rawFile, v.voxels, v.width, v.height, z);
    }
    progress.reset();
    if (!ok || !rawFile.commit() || !headerFile.commit()) {
        Feedback::showWarning(kWarning, kSaveFailed);
        return false;
    }
    return true;
}
