/*
 * Filters a volume of interleaved three-byte voxels in place: box mean, medians, Gaussian
 * smoothing, unsharp masking, a corner measure and a threshold mask. The mean and the medians read
 * a padded copy of the red bytes; the Gaussian-based filters and the corner measure read the full
 * copy that copyVolume() leaves in work. Reading from a copy lets slices overwrite the volume in
 * parallel without feeding results into their neighbours. copyVolume() also sets the width, height
 * and depth that smooth() and harrisCorners() rely on, so it has to succeed before either does its
 * work.
 */
#include "VolumeFilter.h"

#include "Feedback.h"
#include "PCA.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "VolumeData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A negative value makes smooth() use the error bound it works out itself; zero or more replaces
// that bound. Being file-level, it applies to every VolumeFilter object. Above 0.5 no fraction
// passes the test in smooth(), so every byte comes from the direct sum.
double recheckMargin = -1.0;

inline int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Nearest integer, halves upward, kept to a byte (not a number, from a
// table without usable weights, gives 0).
inline unsigned char roundToByte(double s)
{
    const double f = std::floor(s + 0.5);
    // Negated on purpose: any comparison with a NaN is false, so a NaN enters this branch and
    // never reaches the int cast.
    if (!(f > 0.0))
        return 0;
    return f >= 255.0 ? 255 : static_cast<unsigned char>(int(f));
}

// The red bytes of a volume with pad copies of the nearest face voxel on each
// side of x and y, and of z when padZ: the clamped windows of the mean and
// the median become plain index ranges.
struct PaddedRed
{
    AnalysisBuffer<unsigned char> data;
    // Sizes with the padding included: a width of 10 and a pad of 2 give W = 14, and padded column
    // px stands for voxel column px - pad.
    int W = 0, H = 0, D = 0;
    // Takes padded indices. The window centred on voxel row y begins at voxel row y - pad, which
    // is padded row y, so callers pass y plus an offset from 0 without subtracting the radius.
    const unsigned char* row(int pz, int py) const { return data.data() + (std::size_t(pz) * H + py) * W; }
};

// Returns false, with the volume untouched, when the buffer can't be allocated. With width 5 and
// pad 2, the padded columns hold x = 0, 0, 0, 1, 2, 3, 4, 4, 4.
bool paddedRed(PaddedRed& p, const VolumeData& v, int pad, bool padZ)
{
    // Without padZ the padded slices match the volume's one to one, so a filter working within a
    // slice can pass z straight to row().
    const int padz = padZ ? pad : 0;
    p.W = v.width + 2 * pad;
    p.H = v.height + 2 * pad;
    p.D = v.depth + 2 * padz;
    // The cast on the first factor carries the whole product in size_t; plain int arithmetic would
    // overflow on large volumes.
    if (!p.data.allocate(std::size_t(p.W) * p.H * p.D)) {
        std::printf("ERROR: not enough memory for a copy of the volume, not filtered [VolumeFilter.cpp]\n");
        std::fflush(stdout);
        return false;
    }
    Parallel::forEach(0, p.D, [&](std::int64_t pz) {
        const int z = clampi(int(pz) - padz, 0, v.depth - 1);
        for (int py = 0; py < p.H; ++py) {
            const int y = clampi(py - pad, 0, v.height - 1);
            const unsigned char* src = v.voxels + (std::size_t(z) * v.height + y) * v.width * 3;
            unsigned char* dst = p.data.data() + (std::size_t(pz) * p.H + py) * p.W;
            for (int px = 0; px < p.W; ++px)
                dst[px] = src[3 * clampi(px - pad, 0, v.width - 1)];
        }
    });
    return true;
}

// Medians of count windows along a row: window i holds rows[k][i + j] for
// every row k < nrows and j < span, and its median is the (n/2)-th smallest
// of its n values. A 256-bin histogram slides along the row; m is the median
// and below the number of values under it.
void medianRow(const unsigned char* const* rows, int nrows, int span, int count, unsigned char* out)
{
    // Each rows[k] must have count + span - 1 readable bytes, and count must be at least 1 because
    // out[0] is written unconditionally.
    int hist[256] = {};
    // The zero-based rank of the median: 27 values give t = 13, the 14th smallest.
    const int t = (nrows * span) / 2;
    for (int k = 0; k < nrows; ++k)
        for (int j = 0; j < span; ++j)
            ++hist[rows[k][j]];
    // Stops at the first bin where below <= t < below + hist[m]. The bins add up to more than t,
    // so m can't run past 255.
    int m = 0, below = 0;
    while (below + hist[m] <= t)
        below += hist[m++];
    out[0] = static_cast<unsigned char>(m);
    for (int i = 1; i < count; ++i) {
        for (int k = 0; k < nrows; ++k) {
            // a leaves the window and b enters it. Only values strictly under m change below; a
            // value equal to m changes its bin alone.
            const int a = rows[k][i - 1];
            const int b = rows[k][i + span - 1];
            --hist[a];
            below -= a < m;
            ++hist[b];
            below += b < m;
        }
        // These two loops restore below <= t < below + hist[m] after the exchange. For one row 5,
        // 1, 9, 2 with span 3, t is 1 and the first window gives m = 5, below = 1. Dropping 5 and
        // adding 2 makes below 2, so m walks down to 2, where below is 1 again: the median of 1,
        // 9, 2.
        while (below > t)
            below -= hist[--m];
        while (below + hist[m] <= t)
            below += hist[m++];
        out[i] = static_cast<unsigned char>(m);
    }
}

// The comparators of a sorting network of 32 inputs (Batcher's odd-even
// merge sort) that the output at index `keep` depends on: with 32 - n
// inputs of 0 added to n values, that output is the value of rank
// keep - (32 - n), and every other comparator is left out.
std::vector<std::pair<int, int>> selectionNetwork(int keep)
{
    constexpr int n = 32;
    std::vector<std::pair<int, int>> all;
    // The list order is the order of execution: each pair must leave its minimum at the first
    // index and its maximum at the second before later pairs read them.
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < k; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        all.emplace_back(i + j, i + j + k);
    std::vector<bool> needed(n, false);
    needed[std::size_t(keep)] = true;
    std::vector<std::pair<int, int>> kept;
    // Walks from the outputs back to the inputs. A comparator matters when either of its outputs
    // is needed later, and then both of its inputs are needed too, so both are marked before the
    // earlier pairs are looked at.
    for (auto c = all.rbegin(); c != all.rend(); ++c)
        if (needed[std::size_t(c->first)] || needed[std::size_t(c->second)]) {
            needed[std::size_t(c->first)] = needed[std::size_t(c->second)] = true;
            kept.push_back(*c);
        }
    // The pairs were collected last to first, so they are turned round again into an order that
    // can be run.
    return std::vector<std::pair<int, int>>(kept.rbegin(), kept.rend());
}

#ifdef __SSE2__
constexpr bool kNetworkMedian = true;
// Medians of 16 consecutive 3 x 3 x 3 windows at once: lane l of value k
// is the k-th window value of output l, and each minimum and maximum of the
// network is one instruction on all 16 lanes.
void median27x16(const unsigned char* const* rows, int x0, unsigned char* out)
{
    // The median of 27 values has zero-based rank 13, and the five zero entries sort in front of
    // it, which moves it to index 18. The static list is built once, on first use, and is only
    // read afterwards, so workers can share it.
    static const std::vector<std::pair<int, int>> network = selectionNetwork(13 + 5);
    __m128i v[32];
    // The loads touch bytes x0 to x0 + 17 of each row. The caller keeps x0 + 16 <= w and the rows
    // are w + 2 long at radius 1, so the last load ends inside the padded row.
    for (int r = 0; r < 9; ++r)
        for (int dx = 0; dx < 3; ++dx)
            v[3 * r + dx] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x0 + dx));
    for (int k = 27; k < 32; ++k)
        v[k] = _mm_setzero_si128();
    for (const auto& c : network) {
        // Both operands are taken before either slot is written, since the minimum overwrites one
        // of them.
        const __m128i a = v[c.first], b = v[c.second];
        v[c.first] = _mm_min_epu8(a, b);
        v[c.second] = _mm_max_epu8(a, b);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v[18]);
}
#else
constexpr bool kNetworkMedian = false;
// median() names this function inside an ordinary if, so it must exist even without SSE2;
// kNetworkMedian being false keeps the empty body from being called.
void median27x16(const unsigned char* const*, int, unsigned char*) {}
#endif

// out[i] := w * in[i] (first) or out[i] += w * in[i]: one tap of a
// separable pass, in vector registers.
void tap(double* __restrict out, const double* __restrict in, std::size_t n, double w, bool first)
{
    // The first tap assigns instead of adding, so the buffer needs no clearing and nothing from an
    // earlier row survives. The __restrict pointers require that out and in don't overlap.
    if (first)
        for (std::size_t i = 0; i < n; ++i)
            out[i] = w * in[i];
    else
        for (std::size_t i = 0; i < n; ++i)
            out[i] += w * in[i];
}

// The same tap for byte input; every byte value converts to double exactly.
void tapBytes(double* __restrict out, const unsigned char* __restrict in, std::size_t n, double w, bool first)
{
    if (first)
        for (std::size_t i = 0; i < n; ++i)
            out[i] = w * double(in[i]);
    else
        for (std::size_t i = 0; i < n; ++i)
            out[i] += w * double(in[i]);
}

} // namespace

// The indices i, j, k are the z, y and x offsets plus 1, and each kernel is the difference of two
// weighted planes along its own axis. For instance x[1][1][2] = 1 * 6 and x[0][1][0] = -1 * 3. The
// positive weights add up to 26 and the negative ones to -26, so the magnitudes total 52, the
// divisor used in harrisCorners().
Sobel3D::Sobel3D()
{
    static const double s[3][3] = {{2, 3, 2}, {3, 6, 3}, {2, 3, 2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                x[i][j][k] = (k - 1) * s[i][j];
                y[i][j][k] = (j - 1) * s[i][k];
                z[i][j][k] = (i - 1) * s[j][k];
            }
}

VolumeFilter::~VolumeFilter() = default;

void VolumeFilter::setRecheckMargin(double margin)
{
    recheckMargin = margin;
}

// Dereferences volume, so callers test it for null first. On failure it prints a message and
// returns false before any voxel has changed.
bool VolumeFilter::copyVolume()
{
    width = volume->width;
    height = volume->height;
    depth = volume->depth;
    const std::size_t bytes = std::size_t(width) * height * depth * 3;
    if (!work.allocate(bytes)) {
        std::printf("ERROR: not enough memory for a copy of the volume, not filtered [copyVolume(), "
                    "VolumeFilter.cpp]\n");
        std::fflush(stdout);
        return false;
    }
    std::memcpy(work.data(), volume->voxels, bytes);
    return true;
}

// Runs perSlice and done for the slices first to last - 1, while total only sets the range of the
// progress display. The steps count from 0, so first is added to get the slice number.
template <class PerSlice, class Done>
int VolumeFilter::slices(const char* label, int total, int first, int last, PerSlice&& perSlice, Done&& done)
{
    std::unique_ptr<Progress> owned = Feedback::startProgress(QString::fromLatin1(label), total);
    progress = owned.get();
    // The clamp matters for shallow volumes: harrisCorners() with a depth of 5 passes first = 3
    // and last = 2, which must mean no steps rather than -1.
    const std::int64_t ran = ParallelProgress::steps(
        *progress, std::max(0, last - first), [&](std::int64_t k) { return first + int(k); },
        [&](std::int64_t k) { perSlice(first + int(k)); }, [&](std::int64_t k) { done(first + int(k)); });
    progress->setValue(total);
    // The member points to an object owned by this call, so it is cleared before owned destroys
    // that object on return.
    progress = nullptr;
    return int(ran);
}

// Mode 1 averages a cube, any other mode a square within the slice. Only red is read, but the
// result goes to all three channels, so the old green and blue are lost. A radius of 0 simply
// copies red into them. A missing volume or a negative radius changes nothing.
void VolumeFilter::mean(int radius, int mode)
{
    if (!volume || !volume->voxels || radius < 0)
        return;
    width = volume->width;
    height = volume->height;
    depth = volume->depth;
    const bool vol = mode == 1;
    PaddedRed P;
    if (!paddedRed(P, *volume, radius, vol))
        return;
    const int span = 2 * radius + 1;
    const int cells = vol ? span * span * span : span * span;
    const int w = width, h = height;
    struct Scratch
    {
        std::vector<std::uint32_t> columns, rows, sums;
    };
    Parallel::PerWorker<Scratch> scratch;
    unsigned char* voxels = volume->voxels;
    slices(
        "Applying Mean Filter...", depth, 0, depth,
        [&](int z) {
            Scratch& s = scratch.local();
            // columns is accumulated with +=, so it has to start from zero for every slice; rows
            // is fully overwritten and sums is filled below, so resizing is enough for them.
            s.columns.assign(std::size_t(P.W) * P.H, 0);
            s.rows.resize(std::size_t(w) * P.H);
            s.sums.resize(std::size_t(w));
            // Sums along z, then along x, then along y: exact integers.
            for (int dz = 0; dz < (vol ? span : 1); ++dz)
                for (int py = 0; py < P.H; ++py) {
                    // In cube mode padded slice z is voxel slice z - radius, so dz from 0 to span
                    // - 1 covers the window centred on z.
                    const unsigned char* __restrict in = P.row(z + dz, py);
                    std::uint32_t* __restrict c = s.columns.data() + std::size_t(py) * P.W;
                    for (int px = 0; px < P.W; ++px)
                        c[px] += in[px];
                }
            for (int py = 0; py < P.H; ++py) {
                const std::uint32_t* c = s.columns.data() + std::size_t(py) * P.W;
                std::uint32_t* r = s.rows.data() + std::size_t(py) * w;
                // acc holds the sum of padded columns x to x + span - 1, which is the window
                // centred on voxel x.
                std::uint32_t acc = 0;
                for (int j = 0; j < span; ++j)
                    acc += c[j];
                for (int x = 0; x < w; ++x) {
                    r[x] = acc;
                    // The last column must not slide: there x + span equals P.W, one past the row.
                    // The unsigned difference may wrap around, but adding it to acc still gives
                    // the exact sum.
                    if (x + 1 < w)
                        acc += c[x + span] - c[x];
                }
            }
            // Starts with the window of voxel row 0, padded rows 0 to span - 1; the end of the y
            // loop slides it down one row at a time.
            std::fill(s.sums.begin(), s.sums.end(), 0u);
            for (int j = 0; j < span; ++j)
                for (int x = 0; x < w; ++x)
                    s.sums[std::size_t(x)] += s.rows[std::size_t(j) * w + x];
            for (int y = 0; y < h; ++y) {
                unsigned char* out = voxels + (std::size_t(z) * h + y) * w * 3;
                for (int x = 0; x < w; ++x) {
                    // The cast truncates rather than rounds: a sum of 50 over 27 cells is about
                    // 1.85 and is stored as 1.
                    const unsigned char value =
                        static_cast<unsigned char>(int(float(s.sums[std::size_t(x)]) / float(cells)));
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = value;
                }
                // No slide after the last row, where y + span would equal P.H. Adding the entering
                // row and subtracting the leaving one makes the cost per voxel independent of the
                // radius.
                if (y + 1 < h) {
                    const std::uint32_t* add = s.rows.data() + std::size_t(y + span) * w;
                    const std::uint32_t* sub = s.rows.data() + std::size_t(y) * w;
                    for (int x = 0; x < w; ++x)
                        s.sums[std::size_t(x)] += add[x] - sub[x];
                }
            }
        },
        [](int) {});
}

// Mode 1 uses a cube and any other mode a square within the slice, each turned into a list of row
// pointers that a median routine slides along x. As in mean(), the red result replaces all three
// channels.
void VolumeFilter::median(int radius, int mode)
{
    if (!volume || !volume->voxels || radius < 0)
        return;
    width = volume->width;
    height = volume->height;
    depth = volume->depth;
    const bool vol = mode == 1;
    PaddedRed P;
    if (!paddedRed(P, *volume, radius, vol))
        return;
    const int span = 2 * radius + 1;
    const int nrows = vol ? span * span : span;
    const int w = width, h = height;
    struct Scratch
    {
        std::vector<const unsigned char*> rows;
        std::vector<unsigned char> medians;
    };
    Parallel::PerWorker<Scratch> scratch;
    unsigned char* voxels = volume->voxels;
    slices(
        "Applying Median Filter...", depth, 0, depth,
        [&](int z) {
            Scratch& s = scratch.local();
            s.rows.resize(std::size_t(nrows));
            s.medians.resize(std::size_t(w));
            for (int y = 0; y < h; ++y) {
                int k = 0;
                // Padding places the window's first row at padded (z, y), so the offsets start at
                // 0. Cube mode at radius 1 gives the 9 pointers that median27x16() expects.
                for (int dz = 0; dz < (vol ? span : 1); ++dz)
                    for (int dy = 0; dy < span; ++dy)
                        s.rows[std::size_t(k++)] = P.row(z + dz, y + dy);
                // Counts the medians already made in this row. With w = 40 the network makes 32 of
                // them in two rounds and the histogram the remaining 8.
                int x = 0;
                // The 3^3 window: a selection network 16 voxels at a time,
                // the histogram for the rest of the row.
                if (kNetworkMedian && vol && radius == 1)
                    for (; x + 16 <= w; x += 16)
                        median27x16(s.rows.data(), x, s.medians.data() + x);
                // Skipped when the network finished the row, because medianRow() writes at least
                // one value. Moving the pointers by x makes its window 0 belong to voxel x; they
                // are set afresh for the next y, so the shift doesn't add up.
                if (x < w) {
                    for (int k2 = 0; k2 < nrows; ++k2)
                        s.rows[std::size_t(k2)] += x;
                    medianRow(s.rows.data(), nrows, span, w - x, s.medians.data() + x);
                }
                unsigned char* out = voxels + (std::size_t(z) * h + y) * w * 3;
                for (int x = 0; x < w; ++x)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = s.medians[std::size_t(x)];
            }
        },
        [](int) {});
}

// A median over a square within the slice, for voxels at least radius away from every face, the
// first and last slices included. Only red is written; green, blue and the border keep their
// values.
void VolumeFilter::medianInterior(int radius)
{
    if (!volume || !volume->voxels || radius < 0)
        return;
    width = volume->width;
    height = volume->height;
    depth = volume->depth;
    const int w = width, h = height, r = radius, span = 2 * r + 1;
    // The number of centres per row whose window fits: width 10 and radius 2 give 6. If no centre
    // fits along some axis, the volume is left alone.
    const int count = w - 2 * r;
    if (count <= 0 || h - 2 * r <= 0 || depth - 2 * r <= 0)
        return;
    PaddedRed P;
    // With no padding this is just a copy of the red bytes, needed so that rows already filtered
    // don't enter the windows of later ones.
    if (!paddedRed(P, *volume, 0, false))
        return;
    struct Scratch
    {
        std::vector<const unsigned char*> rows;
        std::vector<unsigned char> medians;
    };
    Parallel::PerWorker<Scratch> scratch;
    unsigned char* voxels = volume->voxels;
    const int first = r, last = depth - r;
    Parallel::steps(
        last - first,
        [&](std::int64_t k) {
            // The share is measured against the last slice to be done, not the number of steps:
            // depth 10 and radius 2 start at 3/8, or 37.50, and end at 100.00. The carriage
            // returns keep rewriting the same line.
            std::printf("\r\r Progress = %.2f", double(float(first + k + 1) / float(depth - r) * 100.0f));
            return true;
        },
        [&](std::int64_t k) {
            const int z = first + int(k);
            Scratch& s = scratch.local();
            s.rows.resize(std::size_t(span));
            s.medians.resize(std::size_t(count));
            for (int y = r; y < h - r; ++y) {
                for (int dy = 0; dy < span; ++dy)
                    s.rows[std::size_t(dy)] = P.row(z, y - r + dy);
                medianRow(s.rows.data(), span, span, count, s.medians.data());
                // Window i starts at column i and is centred on i + r, hence the extra r in the
                // output address.
                unsigned char* out = voxels + ((std::size_t(z) * h + y) * w + r) * 3;
                for (int i = 0; i < count; ++i)
                    out[3 * i] = s.medians[std::size_t(i)];
            }
        },
        [](std::int64_t) {});
    std::fflush(stdout);
}

// Reads the copy in work and writes the volume, each channel on its own. A fast sum of
// one-dimensional passes settles most bytes; a sum too close to a rounding boundary is worked out
// again with the full table, so the stored byte matches what the direct sum would give.
void VolumeFilter::smooth(int size, double sigma, int mode, const char* label)
{
    const bool vol = mode == 1;
    GaussianKernel kernel;
    GaussianKernel::Table3D table3;
    GaussianKernel::Table2D table2;
    if (vol)
        table3 = kernel.kernel3D(sigma, size);
    // Needed in both modes: the one-dimensional weights below come from this table even when the
    // direct sum uses table3.
    table2 = kernel.kernel2D(sigma, size);
    const int n = int(table2.size());
    const int half = (n - 1) / 2;
    const int taps = 2 * half + 1;
    // One-dimensional weights whose products are the table's up to a few
    // units in the last place: the table's column sums.
    std::vector<double> g(std::size_t(taps), 0.0);
    // If an entry is a[i] * a[j] and the a[i] add up to 1, summing over i leaves a[j].
    for (int j = 0; j < taps; ++j)
        for (int i = 0; i < n; ++i)
            g[std::size_t(j)] += table2[std::size_t(i)][std::size_t(j)];
    // With 5 taps in volume mode, terms is 125 and the bound is (125 + 40 + 64) * 255 * 2^-45,
    // about 1.7e-9, so very few sums need the second calculation.
    const int terms = vol ? taps * taps * taps : taps * taps;
    // Both forms of a sum err by a few units of 2^-53 of 255 per term and
    // pass; this bound is 256 times that.
    const double margin =
        recheckMargin >= 0.0 ? recheckMargin : double(terms + 8 * taps + 64) * 255.0 * std::ldexp(1.0, -45);

    const int w = width, h = height, d = depth;
    const std::size_t rowValues = std::size_t(w) * 3;
    const std::size_t sliceValues = rowValues * h;
    const unsigned char* in = work.data();
    unsigned char* voxels = volume->voxels;

    // The direct sum of one channel of one voxel, offsets z, y, x ascending.
    auto direct = [&](int x, int y, int z, int c) {
        // Serves as the reference result. Floating-point sums depend on the order of addition, so
        // changing the loop order could change bytes that lie on a rounding boundary.
        double s = 0.0;
        for (int dz = vol ? -half : 0; dz <= (vol ? half : 0); ++dz) {
            const std::size_t zs = std::size_t(clampi(z + dz, 0, d - 1)) * sliceValues;
            for (int dy = -half; dy <= half; ++dy) {
                const unsigned char* row = in + zs + std::size_t(clampi(y + dy, 0, h - 1)) * rowValues;
                const std::vector<double>& weights = vol
                    ? table3[std::size_t(dz + half)][std::size_t(dy + half)]
                    : table2[std::size_t(dy + half)];
                for (int dx = -half; dx <= half; ++dx)
                    s += weights[std::size_t(dx + half)] * double(row[3 * clampi(x + dx, 0, w - 1) + c]);
            }
        }
        return s;
    };

    struct Scratch
    {
        std::vector<double> a, b, row;
    };
    Parallel::PerWorker<Scratch> scratch;
    slices(
        label, d, 0, d,
        [&](int z) {
            Scratch& s = scratch.local();
            // The z pass fills a ring of the 2h + 1 rows the y pass reads
            // (rows in order, each once); the y pass makes one row, which
            // the x pass reads. Each pass starts from its first tap (0 + x
            // is x) and adds the others in offset order.
            const int ring = 2 * half + 1;
            s.a.resize(std::size_t(ring) * rowValues);
            s.b.resize(rowValues);
            s.row.resize(rowValues);
            // Rows already put into the ring for this slice; it restarts at 0 because the ring
            // belongs to a single z.
            int filled = 0;
            // Columns whose window stays inside the row need no clamp.
            const int inner0 = std::min(w, half), inner1 = std::max(inner0, w - half);
            for (int y = 0; y < h; ++y) {
                // With half = 2, y = 0 fills rows 0 to 2 and each later y adds one. Row 5 arrives
                // at y = 3 and takes the slot of row 0, which is no longer wanted since y = 3
                // reads rows 1 to 5.
                for (; filled <= std::min(h - 1, y + half); ++filled) {
                    double* dst = s.a.data() + std::size_t(filled % ring) * rowValues;
                    // Outside volume mode there is one tap of weight 1, which merely converts the
                    // bytes to double.
                    for (int dz = vol ? -half : 0; dz <= (vol ? half : 0); ++dz)
                        tapBytes(dst,
                                 in + std::size_t(clampi(z + dz, 0, d - 1)) * sliceValues +
                                     std::size_t(filled) * rowValues,
                                 rowValues, vol ? g[std::size_t(dz + half)] : 1.0, dz == (vol ? -half : 0));
                }
                double* src = s.b.data();
                // Clamping comes before the modulo, so a row beyond the face maps to the slot of
                // row 0 or h - 1, and that row is still in the ring whenever it is asked for.
                for (int dy = -half; dy <= half; ++dy)
                    tap(src, s.a.data() + std::size_t(clampi(y + dy, 0, h - 1) % ring) * rowValues, rowValues,
                        g[std::size_t(dy + half)], dy == -half);
                double* q = s.row.data();
                for (int dx = -half; dx <= half; ++dx) {
                    const double wx = g[std::size_t(dx + half)];
                    const bool first = dx == -half;
                    auto clamped = [&](int x) {
                        const double* p = src + 3 * clampi(x + dx, 0, w - 1);
                        for (int c = 0; c < 3; ++c)
                            q[3 * x + c] = first ? wx * p[c] : q[3 * x + c] + wx * p[c];
                    };
                    // The three column ranges meet without overlapping even in narrow rows: w = 3
                    // and half = 2 give inner0 = inner1 = 2, so columns 0 and 1 are done here,
                    // column 2 in the last loop and none in between.
                    for (int x = 0; x < inner0; ++x)
                        clamped(x);
                    tap(q + 3 * inner0, src + 3 * (inner0 + dx), std::size_t(3 * (inner1 - inner0)), wx, first);
                    for (int x = inner1; x < w; ++x)
                        clamped(x);
                }
                unsigned char* out = voxels + std::size_t(z) * sliceValues + std::size_t(y) * rowValues;
                for (int i = 0; i < 3 * w; ++i) {
                    // The sums are at least 0; t - int(t) is exact below 256.
                    const double t = q[i] + 0.5;
                    // Also keeps a NaN or an out-of-range sum away from the int cast; such values
                    // go to the direct sum and roundToByte().
                    if (t >= 0.0 && t < 256.0) {
                        const int k = int(t);
                        const double f = t - double(k);
                        // f is how far t lies above the boundary between two bytes. A sum of 16.7
                        // gives t = 17.2, k = 17 and f = 0.2, so 17 is certain; an f very near 0
                        // or 1 could fall either way through rounding error.
                        if (f >= margin && f <= 1.0 - margin) {
                            out[i] = static_cast<unsigned char>(k > 255 ? 255 : k);
                            continue;
                        }
                    }
                    // i runs over interleaved bytes, so i / 3 is the column and i % 3 the channel.
                    out[i] = roundToByte(direct(i / 3, y, z, i % 3));
                }
            }
        },
        [](int) {});
    kernel.clear();
}

void VolumeFilter::gaussian(int size, double sigma, int mode)
{
    // copyVolume() stands last so that rejected arguments cost no allocation; if it fails, the
    // volume is left as it was.
    if (!volume || !volume->voxels || size < 1 || !copyVolume())
        return;
    smooth(size, sigma, mode, "Computing Gaussian Smooth...");
    work.release();
}

// After smooth() the volume holds the blurred bytes and work still holds the originals, so the two
// can be combined byte by byte in place.
void VolumeFilter::unsharpMask(int size, double sigma, int mode)
{
    if (!volume || !volume->voxels || size < 1 || !copyVolume())
        return;
    std::printf("Applying Gaussian Smoothing: (sigma: %.2f, size: %d)\n", sigma, size);
    std::fflush(stdout);
    smooth(size, sigma, mode, "Applying Unsharp Mask...");
    // mask = max(0, original - smoothed); result = min(255, original + mask).
    const std::int64_t bytes = std::int64_t(work.size());
    const unsigned char* in = work.data();
    unsigned char* out = volume->voxels;
    Parallel::forRange(0, bytes, 1 << 20, [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i) {
            const int original = in[i];
            // Only brightens: 200 over a blurred 150 becomes 250, 220 over 160 is capped at 255,
            // and 100 over 120 has a mask of 0 and stays 100.
            const int mask = std::max(0, original - int(out[i]));
            out[i] = static_cast<unsigned char>(std::min(255, original + mask));
        }
    });
    work.release();
}

// Builds smoothed products of the x and y gradients of red, runs a PCA on them around each voxel
// and stores the measure in green. Red and blue end up 0, as does every voxel within 3 of a face.
void VolumeFilter::harrisCorners()
{
    if (!volume || !volume->voxels || !copyVolume())
        return;
    // Must follow copyVolume(), which saved the input; the voxels skipped below keep this 0.
    std::memset(volume->voxels, 0, work.size());
    GaussianKernel kernel;
    const GaussianKernel::Table3D G = kernel.kernel3D(0.5, 3);
    const Sobel3D sobel;
    const int w = width, h = height, d = depth;
    const std::size_t plane = std::size_t(w) * h;
    const unsigned char* in = work.data();
    unsigned char* voxels = volume->voxels;

    struct Scratch
    {
        std::vector<double> gx, gy;        // 5 slices z-2 .. z+2
        std::vector<double> sxx, sxy, syy; // 3 slices z-1 .. z+1
        PCA pca;
        float largest = 0.0f;
    };
    Parallel::PerWorker<Scratch> scratch;
    // One entry per slice, so workers never write to a shared maximum; the done callback folds the
    // entries together.
    std::vector<float> largest(std::size_t(std::max(0, d)), 0.0f);
    float maximum = 0.0f;
    // The margin of 3 is the combined reach of three nested 3 x 3 x 3 windows: Sobel, Gaussian and
    // PCA. A depth of 10 leaves slices 3 to 6. Each slice computes its own gradients and so
    // depends on no other slice.
    slices(
        "Computing Harris Corner Detector...", std::max(0, d - 3), 3, d - 3,
        [&](int z) {
            Scratch& s = scratch.local();
            s.gx.assign(5 * plane, 0.0);
            s.gy.assign(5 * plane, 0.0);
            s.sxx.assign(3 * plane, 0.0);
            s.sxy.assign(3 * plane, 0.0);
            s.syy.assign(3 * plane, 0.0);
            for (int k = 0; k < 5; ++k) {
                const int pz = z - 2 + k;
                for (int py = 1; py < h - 1; ++py)
                    for (int px = 1; px < w - 1; ++px) {
                        double sx = 0.0, sy = 0.0;
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j) {
                                const unsigned char* row = in + ((std::size_t(pz + i - 1) * h + (py + j - 1)) * w) * 3;
                                for (int l = 0; l < 3; ++l) {
                                    const double v = double(row[3 * (px + l - 1)]);
                                    sx += sobel.x[i][j][l] * v;
                                    sy += sobel.y[i][j][l] * v;
                                }
                            }
                        // Dividing by the total weight magnitude of 52 keeps a gradient within 26
                        // * 255 / 52 = 127.5 either way.
                        s.gx[k * plane + std::size_t(py) * w + px] = sx / 52.0;
                        s.gy[k * plane + std::size_t(py) * w + px] = sy / 52.0;
                    }
            }
            // Slot k stands for slice z - 1 + k, whose Gaussian window covers gradient slots k to
            // k + 2, hence the index k + i below.
            for (int k = 0; k < 3; ++k)
                for (int py = 2; py < h - 2; ++py)
                    for (int px = 2; px < w - 2; ++px) {
                        double xx = 0.0, xy = 0.0, yy = 0.0;
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                for (int l = 0; l < 3; ++l) {
                                    const std::size_t at = std::size_t(k + i) * plane + std::size_t(py + j - 1) * w +
                                                           std::size_t(px + l - 1);
                                    const double g = G[std::size_t(i)][std::size_t(j)][std::size_t(l)];
                                    const double a = s.gx[at], b = s.gy[at];
                                    xx += g * (a * a);
                                    xy += g * a * b;
                                    yy += g * (b * b);
                                }
                        const std::size_t at = std::size_t(k) * plane + std::size_t(py) * w + px;
                        s.sxx[at] = xx;
                        s.sxy[at] = xy;
                        s.syy[at] = yy;
                    }
            float top = 0.0f;
            for (int x = 3; x < w - 3; ++x)
                for (int y = 3; y < h - 3; ++y) {
                    // Each of the 27 neighbours adds the two rows of its 2 x 2 matrix (xx, xy; xy,
                    // yy) as points with z = 0, so the PCA sees 54 points. Clearing drops those of
                    // the previous voxel.
                    s.pca.clear();
                    for (int i = 0; i < 3; ++i)
                        for (int j = -1; j <= 1; ++j)
                            for (int l = -1; l <= 1; ++l) {
                                const std::size_t at = std::size_t(i) * plane + std::size_t(y + j) * w + (x + l);
                                s.pca.points.emplace_back(float(s.sxx[at] / 3.0), float(s.sxy[at] / 3.0), 0.0f);
                                s.pca.points.emplace_back(float(s.sxy[at] / 3.0), float(s.syy[at] / 3.0), 0.0f);
                            }
                    s.pca.compute();
                    s.pca.scale_axes();
                    const float c0 = std::cbrt(s.pca.axes[0].length());
                    const float c1 = std::cbrt(s.pca.axes[1].length());
                    // The + 1 selects the green byte, and the sum of the two cube roots is
                    // truncated to an integer.
                    voxels[((std::size_t(z) * h + y) * w + x) * 3 + 1] = static_cast<unsigned char>(int(c0 + c1));
                    // Tracks the first term alone, so the maximum printed at the end is not the
                    // largest value stored in green.
                    top = std::max(top, c0);
                }
            largest[std::size_t(z)] = top;
        },
        [&](int z) { maximum = std::max(maximum, largest[std::size_t(z)]); });
    std::printf("max: %f\n", double(maximum));
    std::fflush(stdout);
    kernel.clear();
    work.release();
}

// Works on the volume passed in and touches no member state. The red byte picks a table entry,
// whose first component must be strictly above the threshold: with thresholdMin = 100, an entry of
// 100 gives 0 and 101 gives 255 in all three channels.
void VolumeFilter::thresholdMask(VolumeData& v, const unsigned char (*lut)[3], int thresholdMin)
{
    if (!v.voxels)
        return;
    const std::size_t sliceBytes = std::size_t(v.width) * v.height * 3;
    unsigned char* voxels = v.voxels;
    Parallel::forEach(0, v.depth, [&](std::int64_t z) {
        unsigned char* p = voxels + std::size_t(z) * sliceBytes;
        for (std::size_t i = 0; i < sliceBytes; i += 3) {
            // The result is held in c first because p[i], the table index, is itself overwritten
            // on the next line.
            const unsigned char c = int(lut[p[i]][0]) > thresholdMin ? 255 : 0;
            p[i] = p[i + 1] = p[i + 2] = c;
        }
    });
}
