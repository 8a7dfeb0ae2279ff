#pragma once
// Pieces shared by the VOLIO readers and writers (VOLIO*.cpp only): message
// texts, the box for stack slices not read, the metadata readers, resampling
// plans and the per-pixel conversion kernels of the stack roads.
#include "Feedback.h"
#include "VOLIO.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace volio_detail {

inline const QString kWarning = QStringLiteral("WARNING");
inline const QString kError = QStringLiteral("ERROR");
inline const QString kNoFiles = QStringLiteral("No files found in directory in [VOLIO load_PNG()] \n");
inline const QString kAppendRefused = QStringLiteral(
    "Could not append the data channel.\nData channel spatial dimensions differs from the current volume. \n");
inline const QString kStackOpenFailed = QStringLiteral("Could not open a file in [VOLIOload_PNG()] \n");
inline const QString kStackAllocFailed = QStringLiteral("Failed to allocate memory in [VOLIO load_PNG()] \n");
inline const QString kSlicesLeftEmpty = QStringLiteral("Some slices could not be read and were left empty.");

// The first few names, then how many more: a box stays short however many
// files of a stack it is about.
inline QString listNames(const QStringList& names)
{
    constexpr int shown = 5;
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return text;
}

// One box for all the files of a stack load that could not be read (causes[i]
// not empty for names[i]): their names, and why the first could not.
inline void warnUnreadSlices(const QString& dir, const QStringList& names, const std::vector<QString>& causes)
{
    QStringList unread;
    QString first;
    for (std::size_t i = 0; i < causes.size(); ++i)
        if (!causes[i].isEmpty()) {
            if (unread.isEmpty())
                first = QDir::toNativeSeparators(dir + names[int(i)]) + QStringLiteral(": ") + causes[i];
            unread << names[int(i)];
        }
    if (!unread.isEmpty())
        Feedback::showWarning(kWarning, kSlicesLeftEmpty,
                              QStringLiteral("Not read: %1\n%2").arg(listNames(unread), first));
}

inline QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// "x", "y" or "z" followed directly by a positive number sets that axis;
// a missing file sets all three to 1.
void readAxisFile(const QString& file, Float3& target);
// "Pixel Size (um)" followed by a positive number in the first "*.log" of dir.
void readLogFile(const QString& dir, Float3& target);
// Regular files of dir (hidden ones included) matching the patterns without
// regard to case, in character-code order.
QStringList sortedEntries(const QString& dir, const QStringList& patterns);

// Reads up to n bytes at offset; fewer only at the end of the file (or on
// an error, which reads as the end).
std::size_t readAt(int fd, unsigned char* to, std::size_t n, std::int64_t offset);

// Components of the limit that are not positive set no limit.
float axisFactor(int source, int limit);
bool exceedsLimit(const Int3& source, const Int3& limit);

struct StackPlan
{
    float factor;
    int maxRes;
    Int3 resized, padded, offset;
};
StackPlan planStack(const Int3& source, const Int3& limit);

struct CubePlan
{
    float factor;
    int maxRes;
    int edge;
    Int3 resized, offset;
};
CubePlan planCube(const Int3& source, const Int3& limit);

// Source positions advance by repeated single-precision addition of f from
// 0 while below size; each gets a source index (rounded and held at the
// last index, or truncated) and a destination index (offset + run, held at
// the last index of the destination axis).
struct AxisMap
{
    std::vector<float> position;
    std::vector<int> source, dest;
    bool identity = false; // source i goes to offset + i for every i
};
AxisMap mapAxis(int size, float f, int offset, int destSize, bool round);

// Counts of one load, kept in integers and added to the double histograms once.
struct PassCounts
{
    std::uint32_t bins[3][256] = {};
    std::uint64_t pixels = 0, grey = 0;
    unsigned orR = 0, orG = 0, orB = 0;

    void addTo(double hist[256][3]) const;
    // Another worker's counts: integers and flags, so any order gives the same.
    void merge(const PassCounts& other);
    void seen(unsigned char& r, unsigned char& g, unsigned char& b) const;
};

// The flags a stack load leaves, by channel mode.
void setStackFlags(VolumeData& v, bool grey, int mode, const VOLIO& io);

// Converts one image into one destination slice by channel mode: red, green
// and blue of pixel (mx.source[i], row my.source[j]) go to voxel
// (mx.dest[i], my.dest[j]). Src gives row(y) and rgb(row, x, r, g, b); a Src
// with isGrey set has r = g = b and is counted once. Two sets of tables let
// neighbouring pixels of equal value count without waiting on each other.
template <int MODE, class Src>
void convertImage(const Src& src, const AxisMap& mx, const AxisMap& my, unsigned char* slice, std::size_t destRow,
                  PassCounts& out)
{
    constexpr bool R = MODE == CHANNEL_R || MODE == CHANNEL_RGBA;
    constexpr bool G = MODE == CHANNEL_G || MODE == CHANNEL_RGBA;
    constexpr bool B = MODE == CHANNEL_B || MODE == CHANNEL_RGBA;
    constexpr bool allCounted = R && G && B;
    std::uint32_t bins[2][3][256] = {};
    unsigned orR = 0, orG = 0, orB = 0;
    bool grey = true;
    const std::size_t n = mx.source.size();
    const int x0 = mx.dest.empty() ? 0 : mx.dest[0];
    for (std::size_t j = 0; j < my.source.size(); ++j) {
        const auto line = src.row(my.source[j]);
        unsigned char* d = slice + std::size_t(my.dest[j]) * destRow;
        auto one = [&](int set, int sx, int dx) {
            unsigned r, g, b;
            src.rgb(line, sx, r, g, b);
            unsigned char* v = d + std::size_t(dx) * 3;
            if (R)
                v[0] = static_cast<unsigned char>(r);
            if (G)
                v[1] = static_cast<unsigned char>(g);
            if (B)
                v[2] = static_cast<unsigned char>(b);
            if (Src::isGrey) {
                ++bins[set][0][r];
            } else {
                if (!allCounted) {
                    orR |= r;
                    orG |= g;
                    orB |= b;
                }
                if (R)
                    ++bins[set][0][r];
                if (G)
                    ++bins[set][1][g];
                if (B)
                    ++bins[set][2][b];
            }
        };
        std::size_t i = 0;
        if (mx.identity) {
            for (; i + 2 <= n; i += 2) {
                one(0, int(i), x0 + int(i));
                one(1, int(i + 1), x0 + int(i + 1));
            }
            for (; i < n; ++i)
                one(0, int(i), x0 + int(i));
        } else {
            for (; i < n; ++i)
                one(int(i & 1), mx.source[i], mx.dest[i]);
        }
        // Grey until the first pixel whose channels differ.
        if (!Src::isGrey && grey)
            for (std::size_t k = 0; k < n && grey; ++k) {
                unsigned r, g, b;
                src.rgb(line, mx.source[k], r, g, b);
                grey = r == g && g == b;
            }
    }
    const std::uint64_t pixels = std::uint64_t(n) * my.source.size();
    for (int v = 0; v < 256; ++v) {
        if (Src::isGrey) {
            // One count per pixel, in each channel the mode writes.
            const std::uint32_t c = bins[0][0][v] + bins[1][0][v];
            if (c && v)
                orR = orG = orB = 1;
            if (R)
                out.bins[0][v] += c;
            if (G)
                out.bins[1][v] += c;
            if (B)
                out.bins[2][v] += c;
        } else {
            const std::uint32_t c[3] = {bins[0][0][v] + bins[1][0][v], bins[0][1][v] + bins[1][1][v],
                                        bins[0][2][v] + bins[1][2][v]};
            if (allCounted && v) {
                orR |= c[0];
                orG |= c[1];
                orB |= c[2];
            }
            out.bins[0][v] += c[0];
            out.bins[1][v] += c[1];
            out.bins[2][v] += c[2];
        }
    }
    out.orR |= orR;
    out.orG |= orG;
    out.orB |= orB;
    // Only whether every pixel was grey matters.
    out.grey += grey ? pixels : 0;
    out.pixels += pixels;
}

template <class Src>
void convertImage(int mode, const Src& src, const AxisMap& mx, const AxisMap& my, unsigned char* slice,
                  std::size_t destRow, PassCounts& out)
{
    switch (mode) {
    case CHANNEL_R:
        return convertImage<CHANNEL_R>(src, mx, my, slice, destRow, out);
    case CHANNEL_G:
        return convertImage<CHANNEL_G>(src, mx, my, slice, destRow, out);
    case CHANNEL_B:
        return convertImage<CHANNEL_B>(src, mx, my, slice, destRow, out);
    case CHANNEL_RGBA:
        return convertImage<CHANNEL_RGBA>(src, mx, my, slice, destRow, out);
    default:
        return convertImage<0>(src, mx, my, slice, destRow, out);
    }
}

} // namespace volio_detail
