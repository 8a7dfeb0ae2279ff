/*
 * Builds a volume from a folder of slice images and writes a volume back as numbered PNG slices
 * with two small text files of axis values. Loading decodes the middle image to fix the format and
 * the slice size, plans the padded volume, commits to the replacement and then lets workers decode
 * and convert one slice per step. Logs, skipped files and steps that share a destination slice are
 * handled in step order, and pixel counts are merged at the end. Saving fills a temporary folder
 * inside the target and renames the files out of it once all of them are written.
 */
#include "VOLIO.h"

#include "Feedback.h"
#include "NumberText.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "SafeFile.h"
#include "VOLIO_internal.h"

#include <QImage>
#include <QImageReader>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace volio_detail;

namespace {

// Returns 1 to 4 by position in the extension list, or -1 when none occurs. The test is
// "contains", so a name ending in ".tiff" also gives 4.
int stackFormat(const QString& path)
{
    static const char* const extensions[] = {".bmp", ".png", ".jpg", ".tif"};
    for (int i = 0; i < 4; ++i)
        if (path.contains(QLatin1String(extensions[i]), Qt::CaseInsensitive))
            return i + 1;
    return -1;
}

// Only codes 1 to 3 have a reader name. TIFF (4) and unknown (-1) give nullptr, which readImage
// turns into a null image without a log line.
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
// slice order, and to why for the box. Each call has its own reader, so
// workers may call it.
QImage readImage(const QString& path, int format, std::string& log, QString* why = nullptr)
{
    const char* name = formatName(format);
    if (!name)
        return QImage();
    QImageReader reader(path, name);
    QImage image = reader.read();
    if (image.isNull()) {
        log += "Could not read " + std::string(local(path).constData()) + ": " +
               reader.errorString().toLocal8Bit().constData() + "\n";
        if (why)
            *why = reader.errorString();
        return image;
    }
    // The row readers below accept just these layouts: 32-bit pixels read as QRgb, or one grey
    // byte per pixel. Anything else, such as a palette image, is converted first, because RgbRows
    // casts the scan line without checking its format.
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
    // A reference, not a copy: the image must outlive this reader. load_PNG builds the reader
    // inside the convertImage call, while its slice is still alive.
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

// Loads the images of dir as one volume in the given channel mode. Every check and the allocation
// come before commitLoad, so an early return of false happens before the old volume is replaced.
bool VOLIO::load_PNG(const QString& dir, int mode)
{
    if (!volume)
        return false;
    VolumeData& v = *volume;
    const Metadata meta = readMetadata(dir, true);

    QStringList names = stackList(dir);
    // At most one name is dropped, the first that contains "_spr"; the break also ends the loop
    // before it runs on with shifted indices.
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
    // The middle file stands for the whole stack: 5 names give index 2, and 4 names give index 2
    // as well. Its format code is used for every slice, and its size is the one the others are
    // measured against.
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
    // Green and blue are added to the channels already held, so their images must match the
    // current volume; the other modes start a new one.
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
    // Stays null when the present buffer is kept, and commitLoad is called with that null.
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
    // Must come before the resize factor, padded sizes and offsets are read below.
    compute_resize();

    progress = Feedback::startProgress(QStringLiteral("Loading PNG/BMP/JPG/TIFF Stack..."), v.sourceDepth);
    progress->raise();
    if (mode == CHANNEL_RGBA)
        std::memset(v.histRGB, 0, sizeof v.histRGB);

    const float f = v.resizeFactor.x;
    const int pw = paddedWidth, ph = paddedHeight, pd = paddedDepth;
    const AxisMap mx = mapAxis(source.x, f, offsetX, pw, false);
    const AxisMap my = mapAxis(source.y, f, offsetY, ph, false);
    // The last source column and row that the maps sample. A slice needs a width and height
    // greater than these indices, or convertImage would read past its rows.
    const int lastColumn = mx.source.back(), lastRow = my.source.back();
    const std::size_t row = std::size_t(pw) * 3;
    // Slice positions as the serial sum gives them; each step gets its own.
    std::vector<float> positions;
    // The number of steps follows from this sum. With n = 5 and f = 1.5 the positions are 0, 1.5,
    // 3 and 4.5, so there are four steps.
    for (float sz = 0.0f; sz < float(n); sz += f)
        positions.push_back(sz);
    const std::size_t steps = positions.size();
    std::vector<int> dz(steps);
    // Steps beyond the padded depth are held at its last slice. With offsetZ = 0, pd = 3 and four
    // steps, the targets are 0, 1, 2 and 2.
    for (std::size_t k = 0; k < steps; ++k)
        dz[k] = std::min(offsetZ + int(k), pd - 1);
    std::vector<std::string> logs(steps);
    std::vector<QString> unread(steps); // why the step's file was skipped
    Parallel::PerWorker<PassCounts> counts;
    unsigned char* voxels = v.voxels;
    // The last name fills the lowest slice.
    auto fileOf = [&](std::size_t k) { return std::clamp(int(float(n - 1) - positions[k]), 0, n - 1); };
    // Decodes and converts one step. It writes only the entries and the destination slice of step
    // k, and counts into the PassCounts it is given, so steps with different targets can run at
    // the same time.
    auto load = [&](std::size_t k, PassCounts& into) {
        const QString path = dir + names[fileOf(k)];
        QString why;
        const QImage slice = readImage(path, format, logs[k], &why);
        // A null image has width 0 and is caught here too. A skipped slice is neither written nor
        // counted.
        if (slice.width() <= lastColumn || slice.height() <= lastRow) {
            logs[k] += "Skipped " + std::string(local(path).constData()) + ": unreadable or smaller than " +
                       std::to_string(source.x) + " x " + std::to_string(source.y) + "\n";
            // Still empty when the image decoded properly but is too small, as readImage gives a
            // reason only for a failed read.
            if (why.isEmpty())
                why = slice.isNull() ? QStringLiteral("unreadable")
                                     : QStringLiteral("smaller than %1 x %2").arg(source.x).arg(source.y);
            unread[k] = why;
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
    // Two steps can read the same file: with n = 4 and f = 1.25, positions 2.5 and 3.75 both lead
    // to file 0. Indexing by file reports it once.
    std::vector<QString> causes(static_cast<std::size_t>(n)); // by file, for one box after the load
    const std::int64_t ran = ParallelProgress::steps(
        *progress, std::int64_t(steps), [&](std::int64_t k) { return int(positions[std::size_t(k)]); },
        [&](std::int64_t k) {
            if (!repeats(std::size_t(k)))
                load(std::size_t(k), counts.local());
        },
        [&](std::int64_t k) {
            const std::size_t step = std::size_t(k);
            // The workers passed over this step, so it is loaded now, before its log is printed,
            // and counted into serial rather than a worker's set.
            if (repeats(step))
                load(step, serial);
            std::fputs(logs[step].c_str(), stdout);
            if (!unread[step].isEmpty())
                causes[std::size_t(fileOf(step))] = unread[step];
        });
    progress.reset();
    for (const PassCounts& c : counts)
        serial.merge(c);
    serial.addTo(v.histRGB);
    serial.seen(seenR, seenG, seenB);
    // Both the current and the source size become the padded size, which is what the buffer now
    // holds.
    v.width = v.sourceWidth = pw;
    v.height = v.sourceHeight = ph;
    v.depth = v.sourceDepth = pd;
    clear_border(1);

    // Compares counted pixels only, so skipped slices have no say in whether the stack is grey.
    const bool grey = serial.grey == serial.pixels;
    std::printf("(r,g,b) %d %d %d\n", seenR, seenG, seenB);
    std::printf("greyscale %d\n", grey ? 1 : 0);
    setStackFlags(v, grey, mode, *this);
    // A cancelled load is partial by the user's choice.
    if (ran == std::int64_t(steps))
        warnUnreadSlices(dir, names, causes);
    // True even after a cancel or with skipped slices, because the old volume is already replaced
    // by then.
    return true;
}

namespace {

// A hidden folder inside the target folder that receives a whole stack before
// it is moved in; removed with whatever it still holds.
class StagingFolder
{
public:
    explicit StagingFolder(const QString& dir)
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable array, and
        // the final name is read back from it.
        QByteArray name = QFile::encodeName(dir + QStringLiteral("/.kestrava-slices-XXXXXX"));
        if (::mkdtemp(name.data()))
            path = QFile::decodeName(name);
        else
            error = errno;
    }
    // Runs on every way out of save_PNG. After a full success the files have been moved away and
    // only the empty folder is left to remove. A copy of this object would delete the folder too,
    // so there must be just one.
    ~StagingFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
    QString path; // empty when it could not be made
    int error = 0;
};

} // namespace

// Writes one PNG per slice and the two axis files into dir. Returns false for a missing volume, a
// single-slice volume, a cancel or any failure.
bool VOLIO::save_PNG(const QString& dir)
{
    if (!volume || !volume->voxels)
        return false;
    VolumeData& v = *volume;
    if (v.width != 0 && v.height != 0 && v.depth == 1)
        return false;
    std::printf("%s\n", local(dir).constData());
    // One image is reused for all slices; it is null when a dimension is zero or memory runs out.
    QImage image(v.width, v.height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    std::printf("%d, %d, %d \n", v.width, v.depth, v.height);
    // Always returns false, so an error path can report and leave in one statement.
    auto report = [&](const QString& details) {
        std::printf("Could not save %s\n", local(details).constData());
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save the PNG slices."), details);
        return false;
    };
    // Every file is written into the staging folder first and moved into dir
    // only when all were written, so a failure or a cancel leaves dir as it was.
    const StagingFolder staging(dir);
    if (staging.path.isEmpty())
        return report(QDir::toNativeSeparators(QDir::cleanPath(dir)) + QStringLiteral(": ") +
                      SafeFile::causeOf(staging.error) +
                      QStringLiteral("\nNothing was written."));
    QStringList names;
    QString failure;
    progress = Feedback::startProgress(QStringLiteral("Saving PNG Slices..."), v.depth);
    bool canceled = false;
    for (int i = 0; i < v.depth && failure.isEmpty(); ++i) {
        progress->setValue(i);
        if (progress->wasCanceled()) {
            canceled = true;
            break;
        }
        // With a depth of 100, Slice000.png holds z = 99 and Slice099.png holds z = 0. This
        // matches load_PNG, where the last name fills the lowest slice.
        const int z = v.depth - 1 - i; // the top slice first
        for (int y = 0; y < v.height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const unsigned char* s = v.voxels + std::size_t(v.index(0, y, z)) * 3;
            // For a 16-bit volume only the second byte of each voxel is written, repeated in all
            // three colours, so the PNG is an 8-bit grey picture.
            for (int x = 0; x < v.width; ++x, s += 3)
                line[x] = v.is16bit ? qRgb(s[1], s[1], s[1]) : qRgb(s[0], s[1], s[2]);
        }
        const QString name = QStringLiteral("Slice%1.png").arg(i, 3, 10, QLatin1Char('0'));
        // Only saved files enter names, which later serves as the list of moves. The loop stops
        // through the text put into failure.
        if (SafeFile::saveImage(image, staging.path + QLatin1Char('/') + name, "PNG", &failure))
            names << name;
    }
    std::printf("xresize: %f\n, yresize: %f\n, zresize: %f\n", v.resizeFactor.x * v.voxelScale.x,
                v.resizeFactor.y * v.voxelScale.y, v.resizeFactor.z * v.voxelScale.z);
    // Does nothing once failure is set, so the first error is the one reported.
    auto writeAxes = [&](const QString& name, float x, float y, float z) {
        const std::string text =
            "x " + NumberText::format(x) + "\ny " + NumberText::format(y) + "\nz " + NumberText::format(z) + "\n";
        if (failure.isEmpty() &&
            SafeFile::writeWhole(staging.path + QLatin1Char('/') + name, QByteArray::fromStdString(text), &failure))
            names << name;
    };
    if (!canceled) {
        // The scale is multiplied by the resize factor because a stored voxel spans that many
        // source voxels: factor 2 and scale 0.5 give 1.
        writeAxes(QStringLiteral("voxelscale.txt"), v.resizeFactor.x * v.voxelScale.x,
                  v.resizeFactor.y * v.voxelScale.y, v.resizeFactor.z * v.voxelScale.z);
        writeAxes(QStringLiteral("voxelspacing.txt"), v.spacing.x, v.spacing.y, v.spacing.z);
    }
    progress.reset();
    // A cancel shows no box; staging removes the slices written so far.
    if (canceled)
        return false;
    if (!failure.isEmpty()) {
        // The user knows the slice by its name in dir, not in the staging folder.
        failure.replace(QDir::toNativeSeparators(staging.path), QDir::toNativeSeparators(QDir::cleanPath(dir)));
        return report(failure + QStringLiteral("\nNothing was written into %1.").arg(QDir::toNativeSeparators(dir)));
    }
    for (int k = 0; k < names.size(); ++k) {
        const QByteArray from = QFile::encodeName(staging.path + QLatin1Char('/') + names[k]);
        const QByteArray to = QFile::encodeName(dir + QLatin1Char('/') + names[k]);
        // The staging folder lies inside dir, so this is a rename within one file system, not a
        // copy. It replaces a file of the same name. Each move is atomic but the series is not: if
        // k = 3 fails, the first three files stay in dir and the message names that range.
        if (::rename(from.constData(), to.constData()) != 0) {
            const QString cause = SafeFile::causeOf(errno);
            return report(QDir::toNativeSeparators(QDir::cleanPath(dir + QLatin1Char('/') + names[k])) +
                          QStringLiteral(": ") + cause +
                          (k == 0 ? QStringLiteral("\nNothing was written.")
                                  : QStringLiteral("\nOnly %1 to %2 were written.").arg(names.first(), names[k - 1])));
        }
    }
    return true;
}
