/*
 * Turns what lies beside and inside a volume into a size the rest of the program can hold: it
 * reads voxel sizes from small text files, plans how far the source must shrink to fit a limit,
 * and resamples, pads or clears the voxels accordingly. A load gathers its metadata into a copy
 * first and writes it to `volume` in one commit, which also sets the source dimensions the resize
 * step reads, so the commit has to come before it. The plans give one shrink factor plus centring
 * offsets, and the axis maps turn these into source and destination indices. Ignored sizes are
 * collected through a file-wide pointer while several files are read together.
 */
#include "VOLIO.h"

#include "Feedback.h"
#include "InputFile.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "Tokenizer.h"
#include "VOLIO_internal.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace volio_detail {

namespace {

// Callers test a number both as double and as float, because the conversion can spoil it: 1e-60 is
// positive as a double but becomes 0 as a float, and 1e300 becomes infinite. The isfinite test
// also turns away NaN.
bool acceptable(double value)
{
    return std::isfinite(value) && value > 0.0;
}

const QString kIgnoredSizes = QStringLiteral("Voxel sizes that are not positive numbers were ignored.");

// While readMetadata runs, the values ignored in all its files, for one box.
QStringList* gIgnored = nullptr;

void tellIgnored(const QString& what)
{
    // With a list set, the text waits for readMetadata to show it with the others; a direct read
    // such as read_voxelspacing has no list and shows its own box at once.
    if (gIgnored)
        *gIgnored << what;
    else
        Feedback::showWarning(kWarning, kIgnoredSizes, what);
}

// The text of a metadata file beside a volume. A file that is missing is no
// error (false, nothing said); one that is there but cannot be read (a pipe,
// a device, too large) is told on the console and in a box.
bool readMetadataText(const QString& file, std::string& text)
{
    QByteArray bytes;
    QString cause;
    if (!InputFile::readText(file, InputFile::kTextLimit, bytes, &cause)) {
        if (QFileInfo::exists(file)) {
            std::printf("Could not read %s: %s\n", local(file).constData(), local(cause).constData());
            Feedback::showWarning(kWarning, QStringLiteral("A voxel size file was not read; its sizes were not used."),
                                  QDir::toNativeSeparators(file) + QStringLiteral(": ") + cause);
        }
        return false;
    }
    text.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

} // namespace

// A file that cannot be read resets all three axes to 1, but a readable file changes only the axes
// it names. With target 1, 1, 2 the text "x 0.5" gives 0.5, 1, 2.
void readAxisFile(const QString& file, Float3& target)
{
    std::string text;
    if (!readMetadataText(file, text)) {
        target = Float3{1.0f, 1.0f, 1.0f};
        return;
    }
    std::istringstream in(text);
    QStringList ignored;
    Tokenizer t(&in);
    int token = t.nextToken();
    while (token != TOKEN_END) {
        if (token != TOKEN_WORD) {
            token = t.nextToken();
            continue;
        }
        const int axis = t.stringValue == "x" ? 0 : t.stringValue == "y" ? 1 : t.stringValue == "z" ? 2 : -1;
        // The token after an axis name is fetched before it is judged and is not skipped when it
        // is no number, so the loop looks at it again. In "x y 2" the x is dropped and y still
        // becomes 2.
        token = t.nextToken();
        if (axis < 0 || token != TOKEN_NUMBER)
            continue;
        // A zero, negative or overflowing size would collapse or invert the volume box.
        if (acceptable(t.numberValue) && acceptable(float(t.numberValue))) {
            target[axis] = float(t.numberValue);
        } else {
            std::printf("Ignored %c value %g in %s: not a positive number\n", "xyz"[axis], t.numberValue,
                        local(file).constData());
            ignored << QStringLiteral("%1 %2").arg(QLatin1Char("xyz"[axis])).arg(t.numberValue);
        }
    }
    std::printf("%f, %f, %f\n", target.x, target.y, target.z);
    if (!ignored.isEmpty())
        tellIgnored(QDir::toNativeSeparators(file) + QStringLiteral(": ") + ignored.join(QStringLiteral(", ")));
}

QStringList sortedEntries(const QString& dir, const QStringList& patterns)
{
    // Qt's own sorting is switched off because the order of slices must follow plain character
    // codes: "B.png" comes before "a.png", and "10.png" before "2.png". Stacks therefore need
    // zero-padded numbers to load in numeric order.
    QStringList names = QDir(dir).entryList(patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return names;
}

// Unlike readAxisFile, a missing or unreadable log leaves target as it was. dir must end with a
// separator, since the file name is appended directly. The scan goes on after a match, so the last
// acceptable pixel size in the file wins.
void readLogFile(const QString& dir, Float3& target)
{
    std::printf("dirname: %s\n", local(dir).constData());
    const QStringList logs = sortedEntries(dir, {QStringLiteral("*.log")});
    if (logs.isEmpty())
        return;
    const QString file = dir + logs.first();
    std::printf("logfile: %s\n", local(file).constData());
    std::string text;
    if (!readMetadataText(file, text)) {
        std::printf("Could not open logfile %s\n", local(file).constData());
        return;
    }
    std::istringstream in(text);
    Tokenizer t(&in);
    int token = t.nextToken();
    while (token != TOKEN_END) {
        if (token != TOKEN_WORD || t.stringValue != "Pixel") {
            token = t.nextToken();
            continue;
        }
        token = t.nextToken();
        // The current token is kept on a mismatch, so a second "Pixel" right after the first can
        // still start a match.
        if (t.stringValue != "Size")
            continue;
        // Steps over the tokens of the unit, stopping early at the end of the file so that nothing
        // is read past it.
        for (int i = 0; i < 3 && token != TOKEN_END; ++i)
            token = t.nextToken();
        if (t.stringValue != "um")
            continue;
        // Whatever stands between the unit and the value is skipped. If the file ends first, the
        // search stops and target keeps its value.
        while (token != TOKEN_END && token != TOKEN_NUMBER)
            token = t.nextToken();
        if (token != TOKEN_NUMBER)
            break;
        if (acceptable(t.numberValue) && acceptable(float(t.numberValue))) {
            const float v = float(t.numberValue);
            // The log gives a single pixel size, which is taken for all three axes, slice distance
            // included.
            target = Float3{v, v, v};
        } else {
            std::printf("Ignored pixel size %g in %s: not a positive number\n", t.numberValue,
                        local(file).constData());
            tellIgnored(QStringLiteral("%1: Pixel Size %2").arg(QDir::toNativeSeparators(file)).arg(t.numberValue));
        }
    }
}

// maxDims components that are not positive set no limit.
float axisFactor(int source, int limit)
{
    // The result is never below 1, so volumes are shrunk but not enlarged: 1000 against a limit of
    // 512 gives 1.953125, while 300 against 512 gives about 0.586 and is raised to 1.
    if (limit <= 0)
        return 1.0f;
    const float f = float(source) / float(limit);
    return f < 1.0f ? 1.0f : f;
}

namespace {

// The axis that overshoots most decides for all three, which keeps the proportions. Since
// axisFactor returns at least 1, the plans can divide by the result.
float largestFactor(const Int3& source, const Int3& limit)
{
    float f = 0.0f;
    for (int i = 0; i < 3; ++i)
        f = std::max(f, axisFactor(source[i], limit[i]));
    return f;
}

} // namespace

bool exceedsLimit(const Int3& source, const Int3& limit)
{
    for (int i = 0; i < 3; ++i)
        if (limit[i] > 0 && limit[i] < source[i])
            return true;
    return false;
}

// Sizes are truncated and each axis is padded on its own. Source 1000 x 600 x 200 with a limit of
// 512 per axis has factor 1.953125, resized 512, 307, 102, padded 512, 384, 128 and offsets 0, 38,
// 13.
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

// Differs from planStack in rounding to nearest and in using one edge, the padded largest size,
// for all axes. Source 1000 x 500 x 300 with a limit of 256 has factor 3.90625, resized 256, 128,
// 77 (76.8 rounded), edge 256 and offsets 0, 64, 89.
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
    // Holds when f is 1 and no destination was held at the end; convertImage then computes indices
    // directly instead of looking them up.
    m.identity = true;
    for (std::size_t i = 0; i < m.source.size() && m.identity; ++i)
        m.identity = m.source[i] == int(i) && m.dest[i] == offset + int(i);
    return m;
}

void PassCounts::addTo(double hist[256][3]) const
{
    // The two tables are laid out differently, bins by channel first and hist by value first.
    // Counts are added to what hist already contains.
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            hist[v][c] += bins[c][v];
}

void PassCounts::merge(const PassCounts& o)
{
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            bins[c][v] += o.bins[c][v];
    pixels += o.pixels;
    grey += o.grey;
    orR |= o.orR;
    orG |= o.orG;
    orB |= o.orB;
}

// Flags are only raised, never cleared, so results of earlier passes survive; commitLoad zeroes
// the members before a new load counts.
void PassCounts::seen(unsigned char& r, unsigned char& g, unsigned char& b) const
{
    if (orR)
        r = 1;
    if (orG)
        g = 1;
    if (orB)
        b = 1;
}

void setStackFlags(VolumeData& v, bool grey, int mode, const VOLIO& io)
{
    // Grey images count as greyscale only when all channels are loaded. The red flag is then set
    // even if every pixel was black.
    if (grey && mode == CHANNEL_RGBA) {
        v.greyscale = 1;
        v.hasR = 1;
        v.hasG = 0;
        v.hasB = 0;
    } else {
        v.greyscale = 0;
        switch (mode) {
        // A red load clears the green and blue flags, whereas a green or blue load touches only
        // its own, so channels already present stay flagged.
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

} // namespace volio_detail

using namespace volio_detail;

// --- VOLIO --------------------------------------------------------------------

VOLIO::VOLIO() = default;

VOLIO::~VOLIO()
{
    volume = nullptr;
}

int VOLIO::padded(int n)
{
    // The steps are ascending, so the first one that fits is the smallest: 300 becomes 384. Zero
    // and negative sizes give 8, and 1500 is returned unpadded.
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

// Requires `volume` to be set. The copy starts from the current values, so an axis that a readable
// file does not name keeps its old size. The log is read last and so overrides voxelscale.txt.
VOLIO::Metadata VOLIO::readMetadata(const QString& dir, bool withLog) const
{
    Metadata m{volume->spacing, volume->voxelScale};
    QStringList ignored;
    gIgnored = &ignored;
    readAxisFile(dir + QStringLiteral("voxelspacing.txt"), m.spacing);
    readAxisFile(dir + QStringLiteral("voxelscale.txt"), m.voxelScale);
    if (withLog)
        readLogFile(dir, m.voxelScale);
    // The pointer refers to a local list, so it must be cleared before returning; a later
    // tellIgnored would otherwise write to a dead object.
    gIgnored = nullptr;
    if (!ignored.isEmpty())
        Feedback::showWarning(kWarning, kIgnoredSizes, ignored.join(QLatin1Char('\n')));
    return m;
}

void VOLIO::commitLoad(const Metadata& meta, const QString& name, int w, int h, int d, bool deep,
                       unsigned char* fresh)
{
    VolumeData& v = *volume;
    // An 8-bit load leaves no 16-bit data behind: a remap would read the old
    // slices with the new dimensions, the 16-bit editor show the old counts.
    if (!deep) {
        v.releaseSlices16();
        std::fill(std::begin(v.hist16), std::end(v.hist16), 0.0);
    }
    v.is16bit = deep;
    seenR = seenG = seenB = 0;
    v.spacing = meta.spacing;
    v.voxelScale = meta.voxelScale;
    v.fileName = name;
    // Source and current sizes start out equal. compute_resize and resize_volume work from the
    // source sizes.
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
    if (fresh)
        v.replaceVoxels(fresh);
}

// Only plans: it stores factor, offsets and padded sizes, while the voxels and the volume's width,
// height and depth stay unchanged.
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
    // A volume within the limit is left alone, and its offsets, padded sizes and resizeFactor are
    // not updated either.
    if (!exceedsLimit(source, v.maxDims))
        return;
    const CubePlan p = planCube(source, v.maxDims);
    const int c = p.edge;
    const std::size_t bytes = VolumeData::voxelBytes(c, c, c);
    // The cube is allocated before any member changes, so running out of memory leaves the volume
    // and its plan as they were. A byte count of 0 is handled as the same failure.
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
    const unsigned char* src = v.voxels;
    // Copies one source slice to its place in the cube, nearest voxel by nearest voxel, three
    // bytes each. It reads only the old buffer and writes only the destination slice of step k, so
    // steps with different destinations can run at the same time.
    auto resample = [&](std::int64_t k) {
        const unsigned char* srcSlice = src + std::size_t(mz.source[std::size_t(k)]) * source.y * srcRow;
        unsigned char* dstSlice = cube + std::size_t(mz.dest[std::size_t(k)]) * c * cubeRow;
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
    };
    // Positions held at the last slice write it again: those steps run in
    // order on this thread, after the one before them.
    auto repeats = [&](std::int64_t k) { return k > 0 && mz.dest[std::size_t(k)] == mz.dest[std::size_t(k - 1)]; };
    // Progress is given as the source position of a step, which matches the total of sourceDepth
    // passed to startProgress.
    ParallelProgress::steps(
        *progress, std::int64_t(mz.position.size()), [&](std::int64_t k) { return int(mz.position[std::size_t(k)]); },
        [&](std::int64_t k) {
            if (!repeats(k))
                resample(k);
        },
        [&](std::int64_t k) {
            if (repeats(k))
                resample(k);
        });
    progress.reset();
    // The old buffer is the source of every step, so it can be replaced only after all of them are
    // done.
    v.replaceVoxels(cube);
    v.width = v.height = v.depth = c;
    // From here on the cube counts as the source; the original dimensions are no longer stored in
    // these fields.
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
    // The two ranges never overlap, even for a large n. With w = 10 and n = 6, left is 6 and
    // rightStart is max(4, 6) = 6, so each voxel is cleared once; with n = 20 both are 10 and the
    // right range is empty.
    const int left = std::min(n, w);              // voxels cleared at the start of a row
    const int rightStart = std::max(w - n, left); // first voxel cleared at its end
    // The side faces touch two cache lines per row, rows apart: fetch them ahead.
    constexpr int ahead = 16;
    unsigned char* voxels = v.voxels;
    // Each step writes only inside its own slice, so the slices need no locking between them.
    Parallel::forEach(0, d, [=](std::int64_t z) {
        unsigned char* s = voxels + std::size_t(z) * slice;
        if (z < n || z >= d - n) {
            std::memset(s, 0, slice);
            return;
        }
        for (int y = 0; y < h; ++y) {
            unsigned char* r = s + std::size_t(y) * row;
            // Near the end of a slice the row to fetch would lie beyond it, so the last 16 rows
            // fetch nothing ahead.
            if (y + ahead < h) {
                __builtin_prefetch(r + ahead * row, 1);
                __builtin_prefetch(r + ahead * row + std::size_t(rightStart) * 3, 1);
            }
            if (y < n || y >= h - n) {
                std::memset(r, 0, row);
                continue;
            }
            for (unsigned char* p = r; p < r + std::size_t(left) * 3; ++p)
                *p = 0;
            for (unsigned char* p = r + std::size_t(rightStart) * 3; p < r + row; ++p)
                *p = 0;
        }
    });
}
