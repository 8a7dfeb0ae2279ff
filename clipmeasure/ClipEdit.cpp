#include "ClipEdit.h"

#include "Feedback.h"
#include "PCA.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ClipEdit
{
namespace
{

// Runs perSlice(k) for steps k = 0 .. count - 1 under progress (value first
// + k), the cancel checked between steps on the calling thread when
// cancellable. Returns the steps that ran.
template <class PerSlice>
int sliceSteps(int count, int first, bool cancellable, Progress& progress, PerSlice&& perSlice)
{
    auto position = [first](std::int64_t k) { return first + int(k); };
    auto work = [&](std::int64_t k) { perSlice(int(k)); };
    return int(cancellable ? ParallelProgress::steps(progress, count, position, work)
                           : ParallelProgress::stepsToEnd(progress, count, position, work));
}

// The terms n_i * (P_i - c_i) of one axis for every plane, as the dot
// product n . (P - c) adds them: (x term + y term) + z term. Plane-major:
// [plane * size + index].
struct PlaneTerms
{
    std::vector<float> x, y, z;
};

PlaneTerms planeTerms(const VolumeData& v, const std::vector<CutPlane>& planes, const VoxelFrame& f)
{
    PlaneTerms t;
    const int dims[3] = {v.width, v.height, v.depth};
    std::vector<float>* out[3] = {&t.x, &t.y, &t.z};
    for (int a = 0; a < 3; ++a) {
        const float half = float(dims[a]) * 0.5f;
        out[a]->assign(std::size_t(dims[a]) * 6, 0.0f);
        for (int p = 0; p < 6; ++p) {
            const CutPlane& plane = planes[std::size_t(p)];
            const float n = a == 0 ? plane.normal.x : a == 1 ? plane.normal.y : plane.normal.z;
            const float c = a == 0 ? plane.centre.x : a == 1 ? plane.centre.y : plane.centre.z;
            for (int i = 0; i < dims[a]; ++i) {
                const float P = (float(i) - half) * f.scale[a];
                (*out[a])[std::size_t(p) * std::size_t(dims[a]) + std::size_t(i)] = n * (P - c);
            }
        }
    }
    return t;
}

// Along a row, n . (P - c) = (x term + y term) + z term is monotone in x
// (each step is a monotone float operation), so the voxels on one side of
// a plane form a prefix or a suffix of the row. The first x in [0, W) where
// side(x) differs from side(0), or W when it never does; side is monotone.
template <class Side>
int firstChange(int W, Side&& side)
{
    const bool first = side(0);
    if (side(W - 1) == first)
        return W;
    int lo = 0, hi = W - 1; // side(lo) == first, side(hi) != first
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (side(mid) == first ? lo : hi) = mid;
    }
    return hi;
}

// One pass of a crop. Per row, every plane's side is a prefix or a suffix,
// so the voxels inside all six planes (crop) or strictly inside all six
// (inverse crop) are one run [lo, hi): crop clears the row outside it, the
// inverse crop the run itself. Only the cleared voxels are touched, and
// each is cleared exactly when its own test n . (P - c) < 0 (or > 0)
// says so.
int cropPass(VolumeData& v, const std::vector<CutPlane>& planes, const VoxelFrame& frame, Channels channels,
             Progress& progress, bool inverse)
{
    if (!v.voxels || planes.size() < 6)
        return 0;
    const PlaneTerms t = planeTerms(v, planes, frame);
    const int W = v.width, H = v.height, D = v.depth;
    unsigned char* const voxels = v.voxels;
    // Bytes kept by a cleared voxel.
    const unsigned char keep[3] = {static_cast<unsigned char>(channels.r == 1 ? 0 : 0xff),
                                   static_cast<unsigned char>(channels.g == 1 ? 0 : 0xff),
                                   static_cast<unsigned char>(channels.b == 1 ? 0 : 0xff)};
    auto clear = [&](unsigned char* row, int from, int to) {
        for (unsigned char* p = row + std::size_t(from) * 3, *end = row + std::size_t(to) * 3; p < end; p += 3) {
            p[0] &= keep[0];
            p[1] &= keep[1];
            p[2] &= keep[2];
        }
    };
    const int done = sliceSteps(D, 0, true, progress, [&](int z) {
        for (int y = 0; y < H; ++y) {
            // The run of voxels on the kept side of every plane.
            int lo = 0, hi = W;
            for (int k = 0; k < 6 && lo < hi; ++k) {
                const float* tx = t.x.data() + std::size_t(k) * W;
                const float ty = t.y[std::size_t(k) * H + std::size_t(y)];
                const float tz = t.z[std::size_t(k) * D + std::size_t(z)];
                // Crop keeps n . (P - c) >= 0 (not < 0), the inverse crop's
                // run needs > 0; a value that is not a number is neither.
                auto kept = [&](int x) {
                    const float value = (tx[x] + ty) + tz;
                    return inverse ? value > 0.0f : !(value < 0.0f);
                };
                const int change = firstChange(W, kept);
                if (kept(0))
                    hi = std::min(hi, change); // kept up to the change
                else
                    lo = std::max(lo, change); // kept from the change on
            }
            unsigned char* row = voxels + (std::size_t(z) * H + y) * std::size_t(W) * 3;
            if (inverse) {
                if (lo < hi)
                    clear(row, lo, hi);
            } else if (lo >= hi) {
                clear(row, 0, W);
            } else {
                clear(row, 0, lo);
                clear(row, hi, W);
            }
        }
    });
    progress.setValue(D);
    return done;
}

// The integer part (toward zero) of s + 0.5: 2.5 gives 3, -2.3 gives -1.
int roundShift(double s)
{
    return int(std::trunc(s + 0.5));
}

} // namespace

VoxelFrame voxelFrame(const VolumeData& v, FrameKind kind)
{
    VoxelFrame f{{1.0f, 1.0f, 1.0f}};
    switch (kind) {
    case FRAME_TEXTURE_3D: {
        const float m = std::max({v.spacing.x, v.spacing.y, v.spacing.z});
        if (m > 0.0f && std::isfinite(m)) {
            f.scale[0] = v.spacing.x / m;
            f.scale[1] = v.spacing.y / m;
            f.scale[2] = v.spacing.z / m;
        }
        break;
    }
    case FRAME_STACKS_2D:
        break;
    case FRAME_BRICKS:
        f.scale[0] = 256.0f / float(std::max(1, v.width));
        f.scale[1] = 256.0f / float(std::max(1, v.height));
        f.scale[2] = 256.0f / float(std::max(1, v.depth));
        break;
    }
    return f;
}

int crop(VolumeData& v, const std::vector<CutPlane>& planes, const VoxelFrame& frame, Channels channels,
         Progress& progress)
{
    // On a plane (value 0) counts as inside.
    return cropPass(v, planes, frame, channels, progress, false);
}

int invcrop(VolumeData& v, const std::vector<CutPlane>& planes, const VoxelFrame& frame, Channels channels,
            Progress& progress)
{
    return cropPass(v, planes, frame, channels, progress, true);
}

RecentreResult recentre(VolumeData& v, Progress& progress)
{
    RecentreResult result;
    if (!v.voxels)
        return result;
    const int W = v.width, H = v.height, D = v.depth;
    const std::size_t row = std::size_t(W) * 3, slice = row * std::size_t(H);

    // First pass: integer sums per slice, added in slice order.
    struct Sums
    {
        std::int64_t n = 0, x = 0, y = 0, z = 0;
    };
    std::vector<Sums> perSlice(static_cast<std::size_t>(D));
    const unsigned char* const voxels = v.voxels;
    const int counted = sliceSteps(D, 0, true, progress, [&](int z) {
        Sums s;
        for (int y = 0; y < H; ++y) {
            const unsigned char* p = voxels + std::size_t(z) * slice + std::size_t(y) * row;
            // Without branches: content is often speckled.
            std::int64_t n = 0, sx = 0;
            for (int x = 0; x < W; ++x, p += 3) {
                const std::int64_t filled = (p[0] | p[1] | p[2]) != 0;
                n += filled;
                sx += x & -filled;
            }
            s.n += n;
            s.x += sx;
            s.y += n * y;
        }
        s.z = s.n * z;
        perSlice[std::size_t(z)] = s;
    });
    Sums total;
    for (int z = 0; z < counted; ++z) {
        const Sums& s = perSlice[std::size_t(z)];
        total.n += s.n;
        total.x += s.x;
        total.y += s.y;
        total.z += s.z;
    }
    result.count = total.n;

    VOLIO border;
    border.volume = &v;
    if (counted < D) {
        // Cancelled while counting: no shift.
        border.clear_border(1);
        progress.setValue(2 * D);
        return result;
    }
    if (total.n == 0) {
        // No content, no centroid: nothing to move.
        progress.setValue(2 * D);
        return result;
    }

    const double n = double(total.n);
    const double mean[3] = {double(total.x) / n, double(total.y) / n, double(total.z) / n};
    const int dims[3] = {W, H, D};
    for (int a = 0; a < 3; ++a)
        result.shift[a] = roundShift(double(dims[a]) * 0.5 - mean[a]);
    const int Sx = result.shift[0], Sy = result.shift[1], Sz = result.shift[2];

    if (Sx != 0 || Sy != 0 || Sz != 0) {
        // In place, visiting targets so that every source is read before it
        // is overwritten: z outermost, from the far end when the content
        // moves towards higher z, rows likewise for y.
        unsigned char* const out = v.voxels;
        const int x0 = std::clamp(Sx, 0, W), x1 = std::clamp(W + Sx, 0, W); // targets with a source in x
        auto moveRow = [&](int z, int y) {
            unsigned char* target = out + std::size_t(z) * slice + std::size_t(y) * row;
            const int zs = z - Sz, ys = y - Sy;
            if (zs < 0 || zs >= D || ys < 0 || ys >= H || x1 <= x0) {
                std::memset(target, 0, row); // the source lies outside: empty
                return;
            }
            const unsigned char* source = out + std::size_t(zs) * slice + std::size_t(ys) * row;
            std::memmove(target + std::size_t(x0) * 3, source + std::size_t(x0 - Sx) * 3, std::size_t(x1 - x0) * 3);
            std::memset(target, 0, std::size_t(x0) * 3);
            std::memset(target + std::size_t(x1) * 3, 0, std::size_t(W - x1) * 3);
        };
        auto slab = [&](int k) { return Sz > 0 ? D - 1 - k : k; };
        if (Sz == 0) {
            // Every slice is its own source: slices in parallel, rows in order.
            sliceSteps(D, D, true, progress, [&](int k) {
                const int z = slab(k);
                for (int j = 0; j < H; ++j)
                    moveRow(z, Sy > 0 ? H - 1 - j : j);
            });
        } else {
            // The sources lie in slices not yet visited: slices in order,
            // the rows of one slice in parallel.
            for (int k = 0; k < D; ++k) {
                progress.setValue(D + k);
                if (progress.wasCanceled())
                    break;
                const int z = slab(k);
                Parallel::forRange(0, H, 8, [&](std::int64_t b, std::int64_t e) {
                    for (std::int64_t y = b; y < e; ++y)
                        moveRow(z, int(y));
                });
            }
        }
    }
    result.shifted = true;
    border.clear_border(1);
    progress.setValue(2 * D);
    return result;
}

bool realign(VolumeData& v, Progress& progress)
{
    if (!v.voxels)
        return false;
    const int W = v.width, H = v.height, D = v.depth;
    const std::size_t row = std::size_t(W) * 3, slice = row * std::size_t(H);
    const unsigned char* const voxels = v.voxels;

    // Collection: exact integer moments per slice (no point list).
    struct Moments
    {
        std::int64_t n = 0, x = 0, y = 0;
        __int128 xx = 0, xy = 0, yy = 0;
    };
    std::vector<Moments> perSlice(static_cast<std::size_t>(D));
    const int collected = sliceSteps(D, 0, true, progress, [&](int z) {
        Moments m;
        for (int y = 0; y < H; ++y) {
            const unsigned char* p = voxels + std::size_t(z) * slice + std::size_t(y) * row;
            std::int64_t n = 0, sx = 0;
            __int128 sxx = 0;
            for (int x = 0; x < W; ++x, p += 3) {
                const std::int64_t filled = (p[0] | p[1] | p[2]) != 0;
                n += filled;
                sx += x & -filled;
                sxx += (std::int64_t(x) * x) & -filled;
            }
            m.n += n;
            m.x += sx;
            m.y += n * y;
            m.xx += sxx;
            m.xy += __int128(sx) * y;
            m.yy += __int128(n) * y * y;
        }
        perSlice[std::size_t(z)] = m;
    });
    if (collected < D) {
        progress.setValue(2 * D);
        return false; // cancelled before anything was written
    }
    // Whole-volume moments; z is constant within a slice.
    __int128 n = 0, sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (int z = 0; z < D; ++z) {
        const Moments& m = perSlice[std::size_t(z)];
        n += m.n;
        sx += m.x;
        sy += m.y;
        sz += __int128(m.n) * z;
        sxx += m.xx;
        sxy += m.xy;
        syy += m.yy;
        sxz += __int128(m.x) * z;
        syz += __int128(m.y) * z;
        szz += __int128(m.n) * z * z;
    }
    if (n < 2) {
        progress.setValue(2 * D);
        return false;
    }

    const long double N = (long double)n;
    const long double mean[3] = {(long double)sx / N, (long double)sy / N, (long double)sz / N};
    auto cov = [&](__int128 sab, __int128 sa, __int128 sb) {
        return double(((long double)sab - (long double)sa * (long double)sb / N) / (N - 1.0L));
    };
    PCA pca;
    const double c[3][3] = {{cov(sxx, sx, sx), cov(sxy, sx, sy), cov(sxz, sx, sz)},
                            {cov(sxy, sx, sy), cov(syy, sy, sy), cov(syz, sy, sz)},
                            {cov(sxz, sx, sz), cov(syz, sy, sz), cov(szz, sz, sz)}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            pca.covariance[r][k] = float(c[r][k]);
    pca.computeAxes();
    for (int a = 0; a < 3; ++a)
        pca.centroid[a] = float(mean[a]);
    const float cx = pca.centroid[0], cy = pca.centroid[1], cz = pca.centroid[2];
    float axis[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            axis[j][k] = pca.axes[std::size_t(j)][k];

    // Each target voxel takes the source latest in collection order (z,
    // then x, then y) that lands on it: the largest rank wins, which no
    // thread order can change. 0 = no source.
    const std::size_t count = std::size_t(W) * std::size_t(H) * std::size_t(D);
    // Both from the volume allocator: zeroed by the system, on huge pages.
    std::uint32_t* const winner =
        reinterpret_cast<std::uint32_t*>(VolumeData::allocateBuffer(count * sizeof(std::uint32_t)));
    unsigned char* rotated = winner ? VolumeData::allocateBuffer(slice * std::size_t(D)) : nullptr;
    if (!winner || !rotated) {
        VolumeData::releaseBuffer(winner);
        std::printf("ERROR: no memory for the realigned copy of the volume, nothing moved "
                    "[realign(), ClipEdit.cpp]\n");
        std::fflush(stdout);
        progress.setValue(2 * D);
        return false;
    }
    auto clampTo = [](int i, int size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); };
    sliceSteps(D, D, false, progress, [&](int z) {
        const float qz = float(z) - cz;
        for (int y = 0; y < H; ++y) {
            const float qy = float(y) - cy;
            const unsigned char* p = voxels + std::size_t(z) * slice + std::size_t(y) * row;
            for (int x = 0; x < W; ++x, p += 3) {
                if ((p[0] | p[1] | p[2]) == 0)
                    continue;
                const float q[3] = {float(x) - cx, qy, qz};
                float u[3];
                for (int j = 0; j < 3; ++j) {
                    float s = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        s += axis[j][k] * q[k];
                    u[j] = s;
                }
                const int tx = clampTo(int(cx + u[0]), W);
                const int ty = clampTo(int(cy + u[1]), H);
                const int tz = clampTo(int(cz + u[2]), D);
                const std::uint32_t rank =
                    std::uint32_t(((std::uint64_t(z) * W + std::uint64_t(x)) * H + std::uint64_t(y)) + 1);
                std::uint32_t* w = winner + (std::size_t(tz) * H + ty) * std::size_t(W) + tx;
                std::uint32_t current = __atomic_load_n(w, __ATOMIC_RELAXED);
                while (current < rank &&
                       !__atomic_compare_exchange_n(w, &current, rank, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
                }
            }
        }
    });
    // Gather: every target from its winning source.
    Parallel::forEach(0, D, [&](std::int64_t z) {
        unsigned char* out = rotated + std::size_t(z) * slice;
        const std::uint32_t* w = winner + std::size_t(z) * std::size_t(W) * H;
        for (std::size_t i = 0, end = std::size_t(W) * H; i < end; ++i, out += 3) {
            const std::uint32_t rank = w[i];
            if (rank == 0)
                continue;
            const std::uint64_t r = rank - 1;
            const std::uint64_t sy = r % std::uint64_t(H);
            const std::uint64_t rest = r / std::uint64_t(H);
            const std::uint64_t sxv = rest % std::uint64_t(W);
            const std::uint64_t szv = rest / std::uint64_t(W);
            const unsigned char* in = voxels + ((szv * H + sy) * W + sxv) * 3;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    });
    VolumeData::releaseBuffer(winner);
    v.replaceVoxels(rotated);
    VOLIO border;
    border.volume = &v;
    border.clear_border(1);
    progress.setValue(2 * D);
    return true;
}

} // namespace ClipEdit
