#include "VOLIO.h"

#include "Feedback.h"
#include "NumberText.h"
#include "Parallel.h"
#include "VOLIO_internal.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace volio_detail;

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
// Why a file could not be read goes to log, for the caller to print in
// slice order. Each call has its own reader, so workers may call it.
QImage readImage(const QString& path, int format, std::string& log)
{
    const char* name = formatName(format);
    if (!name)
        return QImage();
    QImageReader reader(path, name);
    QImage image = reader.read();
    if (image.isNull()) {
        log += "Could not read " + std::string(local(path).constData()) + ": " +
               reader.errorString().toLocal8Bit().constData() + "\n";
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

// Rows of a decoded slice image for convertImage.
struct RgbRows
{
    static constexpr bool isGrey = false;
    const QImage& image;
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); }
    static void rgb(const QRgb* line, int x, unsigned& r, unsigned& g, unsigned& b)
    {
        const QRgb p = line[x];
        r = unsigned(qRed(p));
        g = unsigned(qGreen(p));
        b = unsigned(qBlue(p));
    }
};

struct GreyRows
{
    static constexpr bool isGrey = true;
    const QImage& image;
    const uchar* row(int y) const { return image.constScanLine(y); }
    static void rgb(const uchar* line, int x, unsigned& r, unsigned& g, unsigned& b) { r = g = b = line[x]; }
};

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

    std::string log;
    QImage image = readImage(middle, format, log);
    std::fputs(log.c_str(), stdout);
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
    commitLoad(meta, dir, source.x, source.y, n, false, fresh);
    compute_resize();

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
    // Slice positions as the serial sum gives them; each step gets its own.
    std::vector<float> positions;
    for (float sz = 0.0f; sz < float(n); sz += f)
        positions.push_back(sz);
    const std::size_t steps = positions.size();
    std::vector<int> dz(steps);
    for (std::size_t k = 0; k < steps; ++k)
        dz[k] = std::min(offsetZ + int(k), pd - 1);
    std::vector<std::string> logs(steps);
    Parallel::PerWorker<PassCounts> counts;
    unsigned char* voxels = v.voxels;
    auto load = [&](std::size_t k, PassCounts& into) {
        // The last name fills the lowest slice.
        const int index = std::clamp(int(float(n - 1) - positions[k]), 0, n - 1);
        const QString path = dir + names[index];
        const QImage slice = readImage(path, format, logs[k]);
        if (slice.width() <= lastColumn || slice.height() <= lastRow) {
            logs[k] += "Skipped " + std::string(local(path).constData()) + ": unreadable or smaller than " +
                       std::to_string(source.x) + " x " + std::to_string(source.y) + "\n";
            return;
        }
        unsigned char* out = voxels + std::size_t(dz[k]) * ph * row;
        if (slice.format() == QImage::Format_Grayscale8)
            convertImage(mode, GreyRows{slice}, mx, my, out, row, into);
        else
            convertImage(mode, RgbRows{slice}, mx, my, out, row, into);
    };
    // Positions held at the last slice write it again: in order, here.
    auto repeats = [&](std::size_t k) { return k > 0 && dz[k] == dz[k - 1]; };
    PassCounts serial;
    Parallel::steps(
        std::int64_t(steps),
        [&](std::int64_t k) {
            progress->setValue(int(positions[std::size_t(k)]));
            return !progress->wasCanceled();
        },
        [&](std::int64_t k) {
            if (!repeats(std::size_t(k)))
                load(std::size_t(k), counts.local());
        },
        [&](std::int64_t k) {
            if (repeats(std::size_t(k)))
                load(std::size_t(k), serial);
            std::fputs(logs[std::size_t(k)].c_str(), stdout);
        });
    progress.reset();
    for (const PassCounts& c : counts)
        serial.merge(c);
    serial.addTo(v.histRGB);
    serial.seen(seenR, seenG, seenB);
    v.width = v.sourceWidth = pw;
    v.height = v.sourceHeight = ph;
    v.depth = v.sourceDepth = pd;
    clear_border(1);

    const bool grey = serial.grey == serial.pixels;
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
        const std::string text =
            "x " + NumberText::format(x) + "\ny " + NumberText::format(y) + "\nz " + NumberText::format(z) + "\n";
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
