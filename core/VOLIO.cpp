#include "VOLIO.h"

#include "Feedback.h"
#include "Tokenizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

const QString kWarning = QStringLiteral("WARNING");
const QString kError = QStringLiteral("ERROR");
const QString kNoFiles = QStringLiteral("No files found in directory in [VOLIO load_PNG()] \n");
const QString kAppendRefused = QStringLiteral(
    "Could not append the data channel.\nData channel spatial dimensions differs from the current volume. \n");
const QString kStackOpenFailed = QStringLiteral("Could not open a file in [VOLIOload_PNG()] \n");
const QString kStackAllocFailed = QStringLiteral("Failed to allocate memory in [VOLIO load_PNG()] \n");
const QString kRawAllocFailed = QStringLiteral("Failed to allocate memory in [VOLIO load_RAW()]\n");
const QString kRawOpenFailed = QStringLiteral("Could not open file in [VOLIO load_RAW()] \n");
const QString kSaveFailed = QStringLiteral("Could not save file. \n");

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// --- A locale-free subset of sscanf for the header lines -------------------

// scanf's %i: optional sign, hexadecimal after "0x", octal after "0", else
// decimal. Values beyond int saturate, so they are refused as too large.
bool scanInt(const char*& s, int& out)
{
    const char* p = s;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    auto digit = [base](char c) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        return d < base ? d : -1;
    };
    if (digit(*p) < 0)
        return false;
    std::int64_t value = 0;
    for (int d; (d = digit(*p)) >= 0; ++p)
        value = std::min<std::int64_t>(value * base + d, std::int64_t(INT_MAX) + 1);
    if (negative)
        value = -value;
    out = int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    s = p;
    return true;
}

// scanf's %f, without the locale's decimal point.
bool scanFloat(const char*& s, float& out)
{
    const char* p = s;
    while (isSpace(*p))
        ++p;
    if (*p == '+' && p[1] != '-')
        ++p;
    const char* end = p + std::strlen(p);
    float value = 0.0f;
    auto res = std::from_chars(p, end, value, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument)
        return false;
    if (res.ec == std::errc::result_out_of_range) {
        double wide = 0.0;
        res = std::from_chars(p, end, wide, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            // Beyond double: an exponent far below zero underflows, anything else overflows.
            const char* e = std::find_if(p, res.ptr, [](char c) { return c == 'e' || c == 'E'; });
            const bool tiny = e != res.ptr && e + 1 < res.ptr && e[1] == '-';
            wide = tiny ? 0.0 : HUGE_VAL;
            if (*p == '-')
                wide = -wide;
        }
        value = float(wide);
    }
    out = value;
    s = res.ptr;
    return true;
}

// Matches line against fmt like sscanf does: a blank in fmt matches any run
// of white space, literals must match, %i and %f convert; fields after the
// first mismatch keep their values.
void scanLine(const char* in, const char* fmt, std::initializer_list<void*> outputs)
{
    auto out = outputs.begin();
    while (*fmt) {
        if (isSpace(*fmt)) {
            while (isSpace(*in))
                ++in;
            ++fmt;
            continue;
        }
        if (*fmt == '%' && out != outputs.end()) {
            const char conversion = fmt[1];
            fmt += 2;
            if (conversion == 'i') {
                int v;
                if (!scanInt(in, v))
                    return;
                *static_cast<int*>(*out++) = v;
            } else {
                float v;
                if (!scanFloat(in, v))
                    return;
                *static_cast<float*>(*out++) = v;
            }
            continue;
        }
        if (*in != *fmt)
            return;
        ++in;
        ++fmt;
    }
}

// The default stream notation for floats (six significant digits), never the locale's.
std::string formatFloat(float value)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << value;
    return os.str();
}

// --- Metadata files ---------------------------------------------------------

bool acceptable(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// "x", "y" or "z" followed directly by a number sets that axis of target.
void readAxisFile(const QString& file, Float3& target)
{
    std::ifstream in(local(file).constData());
    if (!in) {
        target = Float3{1.0f, 1.0f, 1.0f};
        return;
    }
    Tokenizer t(&in);
    int token = t.nextToken();
    while (token != TOKEN_END) {
        if (token != TOKEN_WORD) {
            token = t.nextToken();
            continue;
        }
        const int axis = t.stringValue == "x" ? 0 : t.stringValue == "y" ? 1 : t.stringValue == "z" ? 2 : -1;
        token = t.nextToken();
        if (axis < 0 || token != TOKEN_NUMBER)
            continue;
        // A zero, negative or overflowing size would collapse or invert the volume box.
        if (acceptable(t.numberValue) && acceptable(float(t.numberValue)))
            target[axis] = float(t.numberValue);
        else
            std::printf("Ignored %c value %g in %s: not a positive number\n", "xyz"[axis], t.numberValue,
                        local(file).constData());
    }
    std::printf("%f, %f, %f\n", target.x, target.y, target.z);
}

QStringList sortedEntries(const QString& dir, const QStringList& patterns)
{
    // Case-insensitive patterns; regular files only, hidden ones included.
    QStringList names = QDir(dir).entryList(patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return names;
}

// "Pixel Size (um)" followed by a number sets target on all three axes.
void readLogFile(const QString& dir, Float3& target)
{
    std::printf("dirname: %s\n", local(dir).constData());
    const QStringList logs = sortedEntries(dir, {QStringLiteral("*.log")});
    if (logs.isEmpty())
        return;
    const QString file = dir + logs.first();
    std::printf("logfile: %s\n", local(file).constData());
    std::ifstream in(local(file).constData());
    if (!in) {
        std::printf("Could not open logfile %s\n", local(file).constData());
        return;
    }
    Tokenizer t(&in);
    int token = t.nextToken();
    while (token != TOKEN_END) {
        if (token != TOKEN_WORD || t.stringValue != "Pixel") {
            token = t.nextToken();
            continue;
        }
        token = t.nextToken();
        if (t.stringValue != "Size")
            continue;
        for (int i = 0; i < 3 && token != TOKEN_END; ++i)
            token = t.nextToken();
        if (t.stringValue != "um")
            continue;
        while (token != TOKEN_END && token != TOKEN_NUMBER)
            token = t.nextToken();
        if (token != TOKEN_NUMBER)
            break;
        if (acceptable(t.numberValue) && acceptable(float(t.numberValue))) {
            const float v = float(t.numberValue);
            target = Float3{v, v, v};
        } else {
            std::printf("Ignored pixel size %g in %s: not a positive number\n", t.numberValue,
                        local(file).constData());
        }
    }
}

// --- Resampling plans ------------------------------------------------------

// maxDims components that are not positive set no limit.
float axisFactor(int source, int limit)
{
    if (limit <= 0)
        return 1.0f;
    const float f = float(source) / float(limit);
    return f < 1.0f ? 1.0f : f;
}

float largestFactor(const Int3& source, const Int3& limit)
{
    float f = 0.0f;
    for (int i = 0; i < 3; ++i)
        f = std::max(f, axisFactor(source[i], limit[i]));
    return f;
}

bool exceedsLimit(const Int3& source, const Int3& limit)
{
    for (int i = 0; i < 3; ++i)
        if (limit[i] > 0 && limit[i] < source[i])
            return true;
    return false;
}

struct StackPlan
{
    float factor;
    int maxRes;
    Int3 resized, padded, offset;
};

StackPlan planStack(const Int3& source, const Int3& limit)
{
    StackPlan p{};
    p.factor = largestFactor(source, limit);
    for (int i = 0; i < 3; ++i) {
        p.resized[i] = int(float(source[i]) / p.factor);
        p.maxRes = std::max(p.maxRes, p.resized[i]);
        p.padded[i] = VOLIO::padded(p.resized[i]);
        p.offset[i] = int((p.padded[i] - p.resized[i]) * 0.5);
    }
    return p;
}

struct CubePlan
{
    float factor;
    int maxRes;
    int edge;
    Int3 resized, offset;
};

CubePlan planCube(const Int3& source, const Int3& limit)
{
    CubePlan p{};
    p.factor = largestFactor(source, limit);
    for (int i = 0; i < 3; ++i) {
        p.resized[i] = int(double(float(source[i]) / p.factor) + 0.5);
        p.maxRes = std::max(p.maxRes, p.resized[i]);
    }
    p.edge = VOLIO::padded(p.maxRes);
    for (int i = 0; i < 3; ++i)
        p.offset[i] = int((p.edge - p.resized[i]) * 0.5);
    return p;
}

// Source positions advance by repeated single-precision addition of f from
// 0 while below size; each gets a source index (rounded and held at the
// last index, or truncated) and a destination index (offset + run, held at
// the last index of the destination axis).
struct AxisMap
{
    std::vector<float> position;
    std::vector<int> source, dest;
};

AxisMap mapAxis(int size, float f, int offset, int destSize, bool round)
{
    AxisMap m;
    int run = 0;
    for (float s = 0.0f; s < float(size); s += f, ++run) {
        int src = round ? int(s + 0.5) : int(s);
        src = std::clamp(src, 0, size - 1);
        m.position.push_back(s);
        m.source.push_back(src);
        m.dest.push_back(std::min(offset + run, destSize - 1));
    }
    return m;
}

// Per-load counts kept in integers and added to the double histograms once.
struct RgbCounts
{
    std::array<std::array<std::uint32_t, 256>, 3> bins{};
    std::uint64_t pixels = 0, grey = 0;
    unsigned char orR = 0, orG = 0, orB = 0;

    void addTo(double hist[256][3]) const
    {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                hist[v][c] += bins[c][v];
    }
};

void setStackFlags(VolumeData& v, bool grey, int mode, const VOLIO& io)
{
    if (grey && mode == CHANNEL_RGBA) {
        v.greyscale = 1;
        v.hasR = 1;
        v.hasG = 0;
        v.hasB = 0;
    } else {
        v.greyscale = 0;
        switch (mode) {
        case CHANNEL_R:
            v.hasR = io.seenR;
            v.hasG = 0;
            v.hasB = 0;
            break;
        case CHANNEL_G:
            v.hasG = io.seenG;
            break;
        case CHANNEL_B:
            v.hasB = io.seenB;
            break;
        case CHANNEL_RGBA:
            v.hasR = io.seenR;
            v.hasG = io.seenG;
            v.hasB = io.seenB;
            break;
        default:
            break;
        }
    }
    std::printf("hasR %d hasG %d hasB %d greyscale %d\n", v.hasR, v.hasG, v.hasB, v.greyscale);
}

// Writes one pixel by channel mode and counts it.
inline void storePixel(unsigned char* d, unsigned r, unsigned g, unsigned b, int mode, RgbCounts& c)
{
    c.orR |= r;
    c.orG |= g;
    c.orB |= b;
    c.grey += (r == g && g == b);
    switch (mode) {
    case CHANNEL_R:
        d[0] = r;
        ++c.bins[0][r];
        break;
    case CHANNEL_G:
        d[1] = g;
        ++c.bins[1][g];
        break;
    case CHANNEL_B:
        d[2] = b;
        ++c.bins[2][b];
        break;
    case CHANNEL_RGBA:
        d[0] = r;
        d[1] = g;
        d[2] = b;
        ++c.bins[0][r];
        ++c.bins[1][g];
        ++c.bins[2][b];
        break;
    default:
        break;
    }
}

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
        scanLine(line, "Resolution: %i %i %i", {&width, &height, &depth});
        break;
    case 'C':
        scanLine(line, "Channels: %i", {&channels});
        break;
    case 'S':
        scanLine(line, "Scale: %f", {&scale});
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
       << "Scale: " << formatFloat(s) << '\n'
       << '\n';
    const std::string text = os.str();
    return out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

namespace {

// One row of a RAW slice: CH bytes per voxel in, RGB out by MODE.
template <int CH, int MODE, bool STORE>
void rawRow(const unsigned char* s, unsigned char* d, int width, RgbCounts& c)
{
    unsigned orR = 0, orG = 0, orB = 0;
    std::uint64_t grey = 0;
    for (int x = 0; x < width; ++x, s += CH, d += 3) {
        const unsigned r = s[0];
        const unsigned g = CH >= 2 ? s[1] : r;
        const unsigned b = CH >= 3 ? s[2] : (CH == 2 ? 0u : r);
        orR |= r;
        orG |= g;
        orB |= b;
        if (CH != 1)
            grey += (r == g) & (g == b);
        if (MODE == CHANNEL_R) {
            if (STORE) {
                d[0] = r;
                d[1] = 0;
                d[2] = 0;
            }
            ++c.bins[0][r];
        } else if (MODE == CHANNEL_G) {
            if (STORE)
                d[1] = g;
            ++c.bins[1][g];
        } else if (MODE == CHANNEL_B) {
            if (STORE)
                d[2] = b;
            ++c.bins[2][b];
        } else if (MODE == CHANNEL_RGBA) {
            if (STORE) {
                d[0] = r;
                d[1] = g;
                d[2] = b;
            }
            ++c.bins[0][r];
            ++c.bins[1][g];
            ++c.bins[2][b];
        }
    }
    c.grey += CH == 1 ? std::uint64_t(width) : grey;
    c.orR |= orR;
    c.orG |= orG;
    c.orB |= orB;
}

using RowFn = void (*)(const unsigned char*, unsigned char*, int, RgbCounts&);

template <int CH>
RowFn rawRowFor(int mode, bool store)
{
    switch (mode) {
    case CHANNEL_R:
        return store ? rawRow<CH, CHANNEL_R, true> : rawRow<CH, CHANNEL_R, false>;
    case CHANNEL_G:
        return store ? rawRow<CH, CHANNEL_G, true> : rawRow<CH, CHANNEL_G, false>;
    case CHANNEL_B:
        return store ? rawRow<CH, CHANNEL_B, true> : rawRow<CH, CHANNEL_B, false>;
    case CHANNEL_RGBA:
        return store ? rawRow<CH, CHANNEL_RGBA, true> : rawRow<CH, CHANNEL_RGBA, false>;
    default:
        return rawRow<CH, 0, false>;
    }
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
    const std::size_t total = std::size_t(width) * height * ch;
    // Three-channel files in RGBA mode land in place: read straight into the volume.
    const bool inPlace = known && ch == 3 && mode == CHANNEL_RGBA && destWidth == width;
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

    RowFn row = nullptr;
    switch (ch) {
    case 1:
        row = rawRowFor<1>(mode, true);
        break;
    case 2:
        row = rawRowFor<2>(mode, true);
        break;
    case 3:
        row = rawRowFor<3>(mode, !inPlace);
        break;
    default:
        row = rawRowFor<4>(mode, true);
        break;
    }
    RgbCounts counts;
    const std::size_t inRow = std::size_t(width) * ch;
    for (int y = 0; y < height; ++y)
        row(in + y * inRow, dest + y * rowStride, width, counts);
    counts.addTo(hist);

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
    sliceGrey = counts.grey == std::uint64_t(width) * height ? 1 : 0;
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

// --- VOLIO --------------------------------------------------------------------

VOLIO::VOLIO() = default;

VOLIO::~VOLIO()
{
    volume = nullptr;
}

int VOLIO::padded(int n)
{
    static const int steps[] = {8, 16, 32, 64, 128, 256, 384, 512, 1024};
    for (int s : steps)
        if (n <= s)
            return s;
    return n;
}

QStringList VOLIO::stackList(const QString& dir)
{
    return sortedEntries(dir, {QStringLiteral("*.png"), QStringLiteral("*.bmp"), QStringLiteral("*.jpg"),
                               QStringLiteral("*.tif")});
}

void VOLIO::read_voxelspacing(const QString& file)
{
    if (volume)
        readAxisFile(file, volume->spacing);
}

void VOLIO::read_voxelscale(const QString& file)
{
    if (volume)
        readAxisFile(file, volume->voxelScale);
}

void VOLIO::read_logfile(const QString& dir)
{
    if (volume)
        readLogFile(dir, volume->voxelScale);
}

VOLIO::Metadata VOLIO::readMetadata(const QString& dir, bool withLog) const
{
    Metadata m{volume->spacing, volume->voxelScale};
    readAxisFile(dir + QStringLiteral("voxelspacing.txt"), m.spacing);
    readAxisFile(dir + QStringLiteral("voxelscale.txt"), m.voxelScale);
    if (withLog)
        readLogFile(dir, m.voxelScale);
    return m;
}

void VOLIO::compute_resize()
{
    if (!volume)
        return;
    VolumeData& v = *volume;
    const Int3 source{v.sourceWidth, v.sourceHeight, v.sourceDepth};
    const StackPlan p = planStack(source, v.maxDims);
    v.resizeFactor = Float3{p.factor, p.factor, p.factor};
    std::printf("Max Resize: %f\n", p.factor);
    v.maxRes = p.maxRes;
    paddedWidth = p.padded.x;
    paddedHeight = p.padded.y;
    paddedDepth = p.padded.z;
    offsetX = p.offset.x;
    offsetY = p.offset.y;
    offsetZ = p.offset.z;
    std::printf("Max Res: %d\n", v.maxRes);
    std::printf("Original Dimensions: %d, %d, %d\n", source.x, source.y, source.z);
    std::printf("Resized Dimensions: %d, %d, %d\n", paddedWidth, paddedHeight, paddedDepth);
    std::printf("Resize Factor: %f, %f, %f\n", p.factor, p.factor, p.factor);
    std::printf("Offsets: %d, %d, %d\n", offsetX, offsetY, offsetZ);
}

void VOLIO::resize_volume()
{
    std::printf("RESIZING\n");
    if (!volume || !volume->voxels)
        return;
    VolumeData& v = *volume;
    const Int3 source{v.sourceWidth, v.sourceHeight, v.sourceDepth};
    if (!exceedsLimit(source, v.maxDims))
        return;
    const CubePlan p = planCube(source, v.maxDims);
    const int c = p.edge;
    const std::size_t bytes = VolumeData::voxelBytes(c, c, c);
    unsigned char* cube = bytes ? VolumeData::allocateBuffer(bytes) : nullptr;
    if (!cube) {
        // The caller checked the cube's size; only the memory can be missing.
        Feedback::showWarning(kError, QStringLiteral("Failed to allocate memory in [VOLIO resize_volume()]\n"));
        return;
    }
    v.resizeFactor = Float3{p.factor, p.factor, p.factor};
    v.maxRes = p.maxRes;
    offsetX = p.offset.x;
    offsetY = p.offset.y;
    offsetZ = p.offset.z;
    paddedWidth = paddedHeight = paddedDepth = c;
    std::printf("Original Dimensions: %d, %d, %d\n", source.x, source.y, source.z);
    std::printf("Resized Dimensions: %d, %d, %d\n", c, c, c);
    std::printf("Resize Factor: %f, %f, %f\n", p.factor, p.factor, p.factor);
    std::printf("Offsets: %d, %d, %d\n", offsetX, offsetY, offsetZ);

    progress = Feedback::startProgress(QStringLiteral("Resizing Volume..."), v.sourceDepth);
    const AxisMap mx = mapAxis(source.x, p.factor, offsetX, c, true);
    const AxisMap my = mapAxis(source.y, p.factor, offsetY, c, true);
    const AxisMap mz = mapAxis(source.z, p.factor, offsetZ, c, true);
    const std::size_t cubeRow = std::size_t(c) * 3;
    const std::size_t srcRow = std::size_t(source.x) * 3;
    for (std::size_t k = 0; k < mz.position.size(); ++k) {
        progress->setValue(int(mz.position[k]));
        if (progress->wasCanceled())
            break;
        const unsigned char* srcSlice = v.voxels + std::size_t(mz.source[k]) * source.y * srcRow;
        unsigned char* dstSlice = cube + std::size_t(mz.dest[k]) * c * cubeRow;
        for (std::size_t j = 0; j < my.source.size(); ++j) {
            const unsigned char* s = srcSlice + std::size_t(my.source[j]) * srcRow;
            unsigned char* d = dstSlice + std::size_t(my.dest[j]) * cubeRow;
            for (std::size_t i = 0; i < mx.source.size(); ++i) {
                const unsigned char* sv = s + std::size_t(mx.source[i]) * 3;
                unsigned char* dv = d + std::size_t(mx.dest[i]) * 3;
                dv[0] = sv[0];
                dv[1] = sv[1];
                dv[2] = sv[2];
            }
        }
    }
    progress.reset();
    v.replaceVoxels(cube);
    v.width = v.height = v.depth = c;
    v.sourceWidth = v.sourceHeight = v.sourceDepth = c;
}

void VOLIO::clear_border(int n)
{
    if (!volume || !volume->voxels || n <= 0)
        return;
    VolumeData& v = *volume;
    const int w = v.width, h = v.height, d = v.depth;
    const std::size_t row = std::size_t(w) * 3;
    const std::size_t slice = row * h;
    const int left = std::min(n, w);              // voxels cleared at the start of a row
    const int rightStart = std::max(w - n, left); // first voxel cleared at its end
    for (int z = 0; z < d; ++z) {
        unsigned char* s = v.voxels + std::size_t(z) * slice;
        if (z < n || z >= d - n) {
            std::memset(s, 0, slice);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            unsigned char* r = s + std::size_t(y) * row;
            if (y < n || y >= h - n) {
                std::memset(r, 0, row);
                continue;
            }
            std::memset(r, 0, std::size_t(left) * 3);
            std::memset(r + std::size_t(rightStart) * 3, 0, std::size_t(w - rightStart) * 3);
        }
    }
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
    v.releaseSlices16();
    v.is16bit = false;
    seenR = seenG = seenB = 0;
    v.spacing = meta.spacing;
    v.voxelScale = meta.voxelScale;
    rawScale = header.scale;
    v.fileName = path;
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
    std::printf("Volume: %d %d %d\n", w, h, d);
    std::printf("WLZ_rescale: %f\n", rawScale);
    v.resizeFactor = Float3{rawScale, rawScale, rawScale};
    if (!keep)
        v.replaceVoxels(fresh);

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

// --- Image stacks --------------------------------------------------------------

namespace {

int stackFormat(const QString& path)
{
    static const char* const extensions[] = {".bmp", ".png", ".jpg", ".tif"};
    for (int i = 0; i < 4; ++i)
        if (path.contains(QLatin1String(extensions[i]), Qt::CaseInsensitive))
            return i + 1;
    return -1;
}

const char* formatName(int format)
{
    switch (format) {
    case 1:
        return "BMP";
    case 2:
        return "PNG";
    case 3:
        return "JPG";
    default:
        return nullptr;
    }
}

// Reads an image as 32-bit pixels, or as 8-bit grey that needs no conversion.
QImage readImage(const QString& path, int format)
{
    const char* name = formatName(format);
    if (!name)
        return QImage();
    QImageReader reader(path, name);
    QImage image = reader.read();
    if (image.isNull()) {
        std::printf("Could not read %s: %s\n", local(path).constData(), reader.errorString().toLocal8Bit().constData());
        return image;
    }
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32);
    }
}

} // namespace

bool VOLIO::load_PNG(const QString& dir, int mode)
{
    if (!volume)
        return false;
    VolumeData& v = *volume;
    const Metadata meta = readMetadata(dir, true);

    QStringList names = stackList(dir);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].contains(QLatin1String("_spr"), Qt::CaseInsensitive)) {
            names.removeAt(i);
            break;
        }
    const int n = int(names.size());
    if (n == 0) {
        Feedback::showWarning(kWarning, kNoFiles);
        return false;
    }
    const QString middle = dir + names[int(n * 0.5)];
    const int format = stackFormat(middle);
    if (format == 4)
        return loadTiffStack(dir, mode, meta);

    QImage image = readImage(middle, format);
    std::printf("fn: %s\n", local(middle).constData());
    std::printf("filenamemode: %d\n", format);
    std::printf("LOADING: drop img: %d x %d\n", image.width(), image.height());
    const bool append = mode == CHANNEL_G || mode == CHANNEL_B;
    if (append && (image.width() != v.width || image.height() != v.height)) {
        Feedback::showWarning(kWarning, kAppendRefused);
        return false;
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        Feedback::showWarning(kWarning, kStackOpenFailed);
        return false;
    }
    const Int3 source{image.width(), image.height(), n};
    image = QImage(); // one image in memory at a time

    const StackPlan plan = planStack(source, v.maxDims);
    const std::size_t bytes = VolumeData::voxelBytes(plan.padded.x, plan.padded.y, plan.padded.z);
    if (bytes == 0) {
        Feedback::showWarning(kError, kStackAllocFailed);
        return false;
    }
    const bool keep = v.voxels && append;
    // An added channel must fill the kept buffer exactly, slices included.
    if (keep && (plan.padded.x != v.width || plan.padded.y != v.height || plan.padded.z != v.depth)) {
        Feedback::showWarning(kWarning, kAppendRefused);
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

    // Everything checked: from here on the load replaces the volume.
    v.releaseSlices16();
    v.is16bit = false;
    seenR = seenG = seenB = 0;
    v.spacing = meta.spacing;
    v.voxelScale = meta.voxelScale;
    v.fileName = dir;
    v.width = v.sourceWidth = source.x;
    v.height = v.sourceHeight = source.y;
    v.depth = v.sourceDepth = n;
    compute_resize();
    if (!keep)
        v.replaceVoxels(fresh);

    progress = Feedback::startProgress(QStringLiteral("Loading PNG/BMP/JPG/TIFF Stack..."), v.sourceDepth);
    progress->raise();
    if (mode == CHANNEL_RGBA)
        std::memset(v.histRGB, 0, sizeof v.histRGB);

    const float f = v.resizeFactor.x;
    const int pw = paddedWidth, ph = paddedHeight, pd = paddedDepth;
    const AxisMap mx = mapAxis(source.x, f, offsetX, pw, false);
    const AxisMap my = mapAxis(source.y, f, offsetY, ph, false);
    const int lastColumn = mx.source.back(), lastRow = my.source.back();
    const std::size_t row = std::size_t(pw) * 3;
    RgbCounts counts;
    int dz = offsetZ;
    for (float sz = 0.0f; sz < float(n); sz += f, dz = std::min(dz + 1, pd - 1)) {
        progress->setValue(int(sz));
        if (progress->wasCanceled())
            break;
        // The last name fills the lowest slice.
        const int index = std::clamp(int(float(n - 1) - sz), 0, n - 1);
        const QString path = dir + names[index];
        const QImage slice = readImage(path, format);
        if (slice.width() <= lastColumn || slice.height() <= lastRow) {
            std::printf("Skipped %s: unreadable or smaller than %d x %d\n", local(path).constData(), source.x,
                        source.y);
            continue;
        }
        unsigned char* out = v.voxels + std::size_t(dz) * ph * row;
        const bool grey8 = slice.format() == QImage::Format_Grayscale8;
        for (std::size_t j = 0; j < my.source.size(); ++j) {
            const uchar* line = slice.constScanLine(my.source[j]);
            unsigned char* d = out + std::size_t(my.dest[j]) * row;
            if (grey8) {
                for (std::size_t i = 0; i < mx.source.size(); ++i) {
                    const unsigned g = line[mx.source[i]];
                    storePixel(d + std::size_t(mx.dest[i]) * 3, g, g, g, mode, counts);
                }
            } else {
                const QRgb* px = reinterpret_cast<const QRgb*>(line);
                for (std::size_t i = 0; i < mx.source.size(); ++i) {
                    const QRgb p = px[mx.source[i]];
                    storePixel(d + std::size_t(mx.dest[i]) * 3, qRed(p), qGreen(p), qBlue(p), mode, counts);
                }
            }
        }
        counts.pixels += std::uint64_t(mx.source.size()) * my.source.size();
    }
    progress.reset();
    counts.addTo(v.histRGB);
    if (counts.orR)
        seenR = 1;
    if (counts.orG)
        seenG = 1;
    if (counts.orB)
        seenB = 1;
    v.width = v.sourceWidth = pw;
    v.height = v.sourceHeight = ph;
    v.depth = v.sourceDepth = pd;
    clear_border(1);

    const bool grey = counts.grey == counts.pixels;
    std::printf("(r,g,b) %d %d %d\n", seenR, seenG, seenB);
    std::printf("greyscale %d\n", grey ? 1 : 0);
    setStackFlags(v, grey, mode, *this);
    return true;
}

bool VOLIO::save_PNG(const QString& dir)
{
    if (!volume || !volume->voxels)
        return false;
    VolumeData& v = *volume;
    if (v.width != 0 && v.height != 0 && v.depth == 1)
        return false;
    std::printf("%s\n", local(dir).constData());
    QImage image(v.width, v.height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    std::printf("%d, %d, %d \n", v.width, v.depth, v.height);
    progress = Feedback::startProgress(QStringLiteral("Saving PNG Slices..."), v.depth);
    bool complete = true;
    for (int i = 0; i < v.depth; ++i) {
        progress->setValue(i);
        if (progress->wasCanceled()) {
            complete = false;
            break;
        }
        const int z = v.depth - 1 - i; // the top slice first
        for (int y = 0; y < v.height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const unsigned char* s = v.voxels + std::size_t(v.index(0, y, z)) * 3;
            for (int x = 0; x < v.width; ++x, s += 3)
                line[x] = v.is16bit ? qRgb(s[1], s[1], s[1]) : qRgb(s[0], s[1], s[2]);
        }
        const QString file = dir + QStringLiteral("/Slice%1.png").arg(i, 3, 10, QLatin1Char('0'));
        if (!image.save(file, "PNG")) {
            std::printf("Could not save %s\n", local(file).constData());
            complete = false;
        }
    }
    std::printf("xresize: %f\n, yresize: %f\n, zresize: %f\n", v.resizeFactor.x * v.voxelScale.x,
                v.resizeFactor.y * v.voxelScale.y, v.resizeFactor.z * v.voxelScale.z);
    auto writeAxes = [&](const QString& name, float x, float y, float z) {
        QSaveFile file(dir + QLatin1Char('/') + name);
        const std::string text = "x " + formatFloat(x) + "\ny " + formatFloat(y) + "\nz " + formatFloat(z) + "\n";
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
            !file.commit()) {
            std::printf("Could not save %s\n", local(file.fileName()).constData());
            return false;
        }
        return true;
    };
    complete &= writeAxes(QStringLiteral("voxelscale.txt"), v.resizeFactor.x * v.voxelScale.x,
                          v.resizeFactor.y * v.voxelScale.y, v.resizeFactor.z * v.voxelScale.z);
    complete &= writeAxes(QStringLiteral("voxelspacing.txt"), v.spacing.x, v.spacing.y, v.spacing.z);
    progress.reset();
    return complete;
}

// --- TIFF stacks -----------------------------------------------------------------

namespace {

struct TiffInfo
{
    std::int64_t width = 0, height = 0;
    int bits = 0, samples = 1;
    bool tiled = false;
};

struct TiffFile
{
    TIFF* tif = nullptr;
    explicit TiffFile(const QString& path) : tif(TIFFOpen(local(path).constData(), "r")) {}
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
};

// L(v): 16-bit value to its 8-bit display value, rounded.
const std::array<unsigned char, 65536>& to8bit()
{
    static const std::array<unsigned char, 65536> table = [] {
        std::array<unsigned char, 65536> t{};
        for (int v = 0; v < 65536; ++v)
            t[v] = static_cast<unsigned char>(int(v / 65535.0 * 255.0 + 0.5));
        return t;
    }();
    return table;
}

QString unsupported(const QString& why)
{
    return QStringLiteral("Unsupported TIFF file in [VOLIO load_TIFF()]: %1 \n").arg(why);
}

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
    ~TiffSliceReader() { _TIFFfree(raster); }
    TiffSliceReader(const TiffSliceReader&) = delete;
    TiffSliceReader& operator=(const TiffSliceReader&) = delete;

    bool allocate(std::size_t pixels)
    {
        if (deep)
            return true;
        raster = static_cast<std::uint32_t*>(_TIFFmalloc(tmsize_t(pixels * sizeof(std::uint32_t))));
        return raster != nullptr;
    }

    bool decode(TiffFile& file, const QString& path)
    {
        const TiffInfo info = file.tif ? file.info() : TiffInfo{};
        if (!file.tif || info.width != first.width || info.height != first.height || info.bits != first.bits ||
            (deep && (info.tiled || info.samples != 1))) {
            std::printf("Skipped %s: unreadable, or not %d x %d with %d bits per sample\n", local(path).constData(),
                        w, h, first.bits);
            return false;
        }
        if (!deep) {
            if (!TIFFReadRGBAImage(file.tif, std::uint32_t(w), std::uint32_t(h), raster, 1)) {
                std::printf("Skipped %s: could not be read\n", local(path).constData());
                return false;
            }
            return true;
        }
        lineBytes = TIFFScanlineSize(file.tif);
        if (lineBytes < tmsize_t(w) * 2) {
            std::printf("Skipped %s: rows shorter than %d samples\n", local(path).constData(), w);
            return false;
        }
        rows.resize(std::size_t(lineBytes) * h);
        for (int i = 0; i < h; ++i)
            if (TIFFReadScanline(file.tif, rows.data() + std::size_t(i) * lineBytes, std::uint32_t(i), 0) < 0) {
                std::printf("Skipped %s: could not be read\n", local(path).constData());
                return false;
            }
        return true;
    }

    // The raster holds width x height pixels, bottom row first, red in the lowest byte.
    const std::uint32_t* rasterRow(int fromBottom) const { return raster + std::size_t(fromBottom) * w; }
    const unsigned char* row16(int y) const { return rows.data() + std::size_t(y) * lineBytes; }

private:
    const TiffInfo first;
    const int w, h;
    const bool deep;
    std::uint32_t* raster = nullptr;
    std::vector<unsigned char> rows;
    tmsize_t lineBytes = 0;
};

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
    TiffFile firstFile(firstPath);
    const TiffInfo first = firstFile.tif ? firstFile.info() : TiffInfo{};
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
    if (!reader.decode(firstFile, firstPath)) {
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
    if (!deep)
        v.releaseSlices16();
    v.is16bit = deep;
    seenR = seenG = seenB = 0;
    v.spacing = meta.spacing;
    v.voxelScale = meta.voxelScale;
    v.fileName = dir;
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = n;
    compute_resize();
    if (!keep)
        v.replaceVoxels(fresh);
    if (mode == CHANNEL_RGBA)
        std::memset(v.histRGB, 0, sizeof v.histRGB);
    progress = Feedback::startProgress(QStringLiteral("Loading TIFF Stack..."), v.sourceDepth);
    progress->raise();

    const float f = v.resizeFactor.x;
    const int pw = paddedWidth, ph = paddedHeight, pd = paddedDepth;
    const AxisMap mx = mapAxis(w, f, offsetX, pw, true);
    const AxisMap my = mapAxis(h, f, offsetY, ph, true);
    const std::size_t row = std::size_t(pw) * 3;
    const std::uint64_t perFile = std::uint64_t(mx.source.size()) * my.source.size();
    RgbCounts counts;
    std::vector<std::uint32_t> counts16;
    std::array<std::uint32_t, 256> counts8{};
    unsigned char any8 = 0;
    if (deep) {
        std::fill(std::begin(v.hist16), std::end(v.hist16), 0.0);
        counts16.assign(65536, 0);
    }
    const auto& L = to8bit();

    int k = 0;
    for (float sz = 0.0f; sz < float(n); sz += f, ++k) {
        progress->setValue(int(sz));
        if (progress->wasCanceled())
            break;
        const int dz = std::min(offsetZ + k, pd - 1);
        const int index = std::min(int(sz), n - 1);
        if (index != 0) { // the first file is decoded already
            const QString path = dir + names[index];
            TiffFile file(path);
            if (!reader.decode(file, path))
                continue;
        }
        if (!deep) {
            // The first file fills the highest slice; sy counts rows from the top.
            unsigned char* out = v.voxels + std::size_t((pd - 1) - dz) * ph * row;
            for (std::size_t j = 0; j < my.position.size(); ++j) {
                const int fromBottom = std::clamp(int(float(h - 1) - my.position[j] + 0.5), 0, h - 1);
                const std::uint32_t* line = reader.rasterRow(fromBottom);
                unsigned char* d = out + std::size_t(my.dest[j]) * row;
                for (std::size_t i = 0; i < mx.source.size(); ++i) {
                    const std::uint32_t p = line[mx.source[i]];
                    storePixel(d + std::size_t(mx.dest[i]) * 3, p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff, mode,
                               counts);
                }
            }
            counts.pixels += perFile;
            continue;
        }

        // 16-bit: the first file fills the lowest slice.
        unsigned short* out16 = v.slices16[dz];
        unsigned char* out = v.voxels + std::size_t(dz) * ph * row;
        for (std::size_t j = 0; j < my.source.size(); ++j) {
            const unsigned char* src = reader.row16(my.source[j]);
            unsigned short* d16 = out16 + std::size_t(my.dest[j]) * pw;
            unsigned char* d = out + std::size_t(my.dest[j]) * row;
            for (std::size_t i = 0; i < mx.source.size(); ++i) {
                std::uint16_t value;
                std::memcpy(&value, src + std::size_t(mx.source[i]) * 2, 2);
                const unsigned char l = L[value];
                d16[mx.dest[i]] = value;
                ++counts16[value];
                ++counts8[l];
                any8 |= l;
                unsigned char* dv = d + std::size_t(mx.dest[i]) * 3;
                switch (mode) {
                case CHANNEL_R:
                    dv[0] = l;
                    break;
                case CHANNEL_G:
                    dv[1] = l;
                    break;
                case CHANNEL_B:
                    dv[2] = l;
                    break;
                case CHANNEL_RGBA:
                    dv[0] = dv[1] = dv[2] = l;
                    break;
                default:
                    break;
                }
            }
        }
    }
    std::printf("Loading TIFF data\n");
    progress.reset();

    bool grey = true;
    if (deep) {
        for (int value = 0; value < 65536; ++value)
            v.hist16[value] += counts16[value];
        for (int l = 0; l < 256; ++l)
            for (int c = 0; c < 3; ++c)
                v.histRGB[l][c] += counts8[l];
        if (any8)
            seenR = seenG = seenB = 1;
    } else {
        counts.addTo(v.histRGB);
        if (counts.orR)
            seenR = 1;
        if (counts.orG)
            seenG = 1;
        if (counts.orB)
            seenB = 1;
        grey = counts.grey == counts.pixels;
    }
    v.width = v.sourceWidth = pw;
    v.height = v.sourceHeight = ph;
    v.depth = v.sourceDepth = pd;
    clear_border(1);
    std::printf("(r,g,b) %d %d %d\n", seenR, seenG, seenB);
    std::printf("greyscale %d\n", grey ? 1 : 0);
    setStackFlags(v, grey, mode, *this);
    return true;
}
