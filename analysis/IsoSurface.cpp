#include "IsoSurface.h"

#include "Feedback.h"
#include "Parallel.h"
#include "ParallelProgress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <utility>

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_HAVE_X86 1
#endif

namespace {

#ifdef KV_HAVE_X86
// The bytes at p + 3 * j for j < 16: sixteen voxels' chosen byte. Reads
// 48 bytes from p.
__attribute__((target("ssse3"))) inline __m128i chosenBytes16(const unsigned char* p)
{
    const __m128i pick0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pick1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i pick2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, pick0), _mm_shuffle_epi8(b, pick1)),
                        _mm_shuffle_epi8(c, pick2));
}

// out + j * stride := the bytes at lines[t] + first + 3 * j for t, j < 16,
// 16 bytes a j: sixteen voxels' chosen byte from each of sixteen voxel
// rows, transposed. Reads 48 bytes from each lines[t] + first.
__attribute__((target("ssse3"))) void transposeTile16(const unsigned char* const* lines, std::size_t first,
                                                      unsigned char* out, std::size_t stride)
{
    __m128i x[16], t[16];
    for (int r = 0; r < 16; ++r)
        x[r] = chosenBytes16(lines[r] + first);
    // Interleaves of 8, 16, 32 and 64 bits: x[j] ends up as column j.
    for (int i = 0; i < 8; ++i) {
        t[i] = _mm_unpacklo_epi8(x[2 * i], x[2 * i + 1]);
        t[i + 8] = _mm_unpackhi_epi8(x[2 * i], x[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        x[i] = _mm_unpacklo_epi16(t[2 * i], t[2 * i + 1]);
        x[i + 4] = _mm_unpackhi_epi16(t[2 * i], t[2 * i + 1]);
        x[i + 8] = _mm_unpacklo_epi16(t[8 + 2 * i], t[8 + 2 * i + 1]);
        x[i + 12] = _mm_unpackhi_epi16(t[8 + 2 * i], t[8 + 2 * i + 1]);
    }
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 2; ++i) {
            t[g * 4 + i] = _mm_unpacklo_epi32(x[g * 4 + 2 * i], x[g * 4 + 2 * i + 1]);
            t[g * 4 + i + 2] = _mm_unpackhi_epi32(x[g * 4 + 2 * i], x[g * 4 + 2 * i + 1]);
        }
    for (int g = 0; g < 4; ++g)
        for (int h = 0; h < 2; ++h) {
            x[4 * g + 2 * h] = _mm_unpacklo_epi64(t[g * 4 + h * 2], t[g * 4 + h * 2 + 1]);
            x[4 * g + 2 * h + 1] = _mm_unpackhi_epi64(t[g * 4 + h * 2], t[g * 4 + h * 2 + 1]);
        }
    for (int j = 0; j < 16; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(j) * stride), x[j]);
}

// below[c], above[c] := 0xFF or 0 for the voxels c < count (a multiple of
// 16) whose chosen bytes lie at bytes + 3 * c: below when the byte is at
// most belowMost, above when it is at least aboveLeast. Reads 3 * count
// bytes from bytes.
__attribute__((target("ssse3"))) void classBytes(const unsigned char* bytes, int count, unsigned char belowMost,
                                                 unsigned char aboveLeast, unsigned char* below, unsigned char* above)
{
    const __m128i most = _mm_set1_epi8(char(belowMost)), least = _mm_set1_epi8(char(aboveLeast));
    for (int c = 0; c < count; c += 16, bytes += 48) {
        const __m128i x = chosenBytes16(bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(below + c), _mm_cmpeq_epi8(_mm_min_epu8(x, most), x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(above + c), _mm_cmpeq_epi8(_mm_max_epu8(x, least), x));
    }
}
#endif

// An edge seen from its lower end: the corner with the smaller coordinate
// along the edge's axis, the other corner, and the axis; the lower corner's
// offset in the cell and the edge's kind of weld slot (see polygoniseSlab).
struct EdgeEnds
{
    int lo, hi, axis;
    int o[3];
    int kind;
};

struct EdgeEndsTable
{
    EdgeEnds e[12];
    EdgeEndsTable()
    {
        for (int i = 0; i < 12; ++i) {
            const int a = IsoTables::edgeCorners[i][0], b = IsoTables::edgeCorners[i][1];
            int axis = 0;
            while (IsoTables::cornerOffset[a][axis] == IsoTables::cornerOffset[b][axis])
                ++axis;
            const bool aLower = IsoTables::cornerOffset[a][axis] < IsoTables::cornerOffset[b][axis];
            const int lo = aLower ? a : b;
            const int* o = IsoTables::cornerOffset[lo];
            const int kind = axis == 0 ? 0 : (axis == 1 ? (o[0] ? 4 : 1) : (o[0] ? 5 : 2));
            e[i] = {lo, aLower ? b : a, axis, {o[0], o[1], o[2]}, kind};
        }
    }
};

const EdgeEndsTable& edgeEnds()
{
    static const EdgeEndsTable table;
    return table;
}

// Where a vertex of a slab lies: inside the slab (on an x edge), or on the
// face it shares with the slab before (lower) or after it (upper).
enum VertexSide : unsigned char { SIDE_INSIDE = 0, SIDE_LOWER = 1, SIDE_UPPER = 2 };

// Kinds of weld keys on a slab face, for the face keys two slabs compare.
enum FaceKind { FACE_Y_EDGE = 0, FACE_Z_EDGE = 1, FACE_CORNER = 2 };

// One vertex of a slab: position xyz, normal xyz, and for a face vertex
// its face key (kind, k, l) on the slab's (N + 1)^2 face.
struct SlabVertex
{
    float v[6];
    std::int32_t key;
    unsigned char side;
};

// The output of one slab: its vertices in order of first use, its faces
// over them, and what the merge needs to join it to the slab before.
// Neighbouring slabs grow on different threads at once: each keeps its
// vector ends on cache lines of its own.
struct alignas(64) Slab
{
    std::vector<SlabVertex> verts;
    std::vector<int> faces; // local vertex triples
    std::vector<int> upper; // the SIDE_UPPER vertices
    // After the merge's first pass: rank among the slab's own new vertices,
    // or -2 - (local vertex of the slab before) for a vertex made there.
    std::vector<int> rank;
    std::vector<int> global; // each vertex's index in the mesh, for the faces' copy
    int newCount = 0;
    std::int64_t samples = 0;  // samples the cells and normals asked for
    std::int64_t computed = 0; // sample values computed for them
};

// Asks for large pages over [p, p + bytes): buffers of tens of MiB that
// a run fills once would otherwise take a page fault every 4 KiB.
void largePages(void* p, std::size_t bytes)
{
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Scratch of a run, held only for the run: from the voxel buffers'
// allocator, which maps what is large (in large pages where the kernel
// allows) so that it never stays resident in a worker's malloc arena while
// the mesh is merged.
template <class T>
class Mapped
{
public:
    Mapped() = default;
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    ~Mapped() { release(); }
    // Room for count elements, zeroed; false: none.
    bool allocate(std::size_t count, bool largePages = true)
    {
        release();
        if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return false;
        items = reinterpret_cast<T*>(VolumeData::allocateBuffer(count * sizeof(T), largePages));
        return items != nullptr;
    }
    void release()
    {
        VolumeData::releaseBuffer(items);
        items = nullptr;
    }
    bool empty() const { return !items; }
    T* data() { return items; }
    const T* data() const { return items; }

private:
    T* items = nullptr;
};

// Per-worker scratch of the bounds of the smoothed sums.
struct BoundScratch
{
    std::vector<std::uint32_t> zmask;        // (below, above) settled masks over the block's columns
    std::vector<std::uint32_t> openBelow;    // the open samples on or below the iso value
    std::uint32_t* known = nullptr;          // SmoothedPlanes' masks of the block ([k][l]),
    std::uint32_t* below = nullptr;          // in the run's mask pool, or in own
    std::vector<std::uint32_t> own;          // where the pool had no room left
    std::vector<int> sub, subRow;            // samples to smooth: columns and rows
    std::vector<std::size_t> at;             // and their places: l << 5 | j, j the block's plane
    std::vector<float> values;
};

// The weld slots a slab's sweep leaves set for its next row of cells when
// it stops before the last row: (slot, local vertex).
using SlabCarry = std::vector<std::pair<int, int>>;

// A worker's planes, left unwritten until filled: a sample is read only
// where its row was filled for the block (or its known bit says so), so
// clearing them would only write, and fault in, megabytes never read.
class PlaneBuffer
{
public:
    void resize(std::size_t count)
    {
        if (count > capacity) {
            values.reset(new float[count]);
            capacity = count;
        }
    }
    float* data() { return values.get(); }
    void release()
    {
        values.reset();
        capacity = 0;
    }

private:
    std::unique_ptr<float[]> values;
    std::size_t capacity = 0;
};

// Scratch of one worker, reused from block to block.
struct Scratch
{
    PlaneBuffer planes;
    std::vector<int> ring;
    std::vector<int> touched[2];
    std::vector<unsigned char> bits, pairs[2];
    std::vector<unsigned char> states; // RowState of each grid row of the planes
    std::vector<int> cols;
    BoundScratch bounds;
    std::vector<SlabCarry> carry; // of each slab of the block
    std::size_t lastVerts = 0, lastFaces = 0, lastUpper = 0; // the previous slab's sizes, to reserve
};

} // namespace

// --- Field ---------------------------------------------------------------

IsoSurface::Field::Field(const IsoSurface& s, int mode_)
    : mode(mode_), n(s.gridN), cellSize(s.cellSize), iso(s.isoValue), maxRes(float(s.volume->maxRes)),
      half(float(int(s.volume->maxRes * 0.5))), data(s.volume->voxels), width(s.volume->width),
      height(s.volume->height), depth(s.volume->depth), weights{s.weightR, s.weightG, s.weightB},
      weightSum(float(s.weightR + s.weightG + s.weightB)), lut(s.lut), kernel(&s.kernel), radius(s.kernelRadius)
{
    dims[0] = width;
    dims[1] = depth;
    dims[2] = height;
    if (mode == 1) {
        const std::size_t w = std::size_t(2 * radius + 1);
        bool usable = radius >= 0 && kernel->size() >= w;
        for (std::size_t a = 0; usable && a < w; ++a) {
            usable = (*kernel)[a].size() >= w;
            for (std::size_t b = 0; usable && b < w; ++b)
                usable = (*kernel)[a][b].size() >= w;
        }
        if (!usable) // a kernel smaller than its radius says cannot smooth
            mode = 0;
    }
}

int IsoSurface::Field::voxelAt(int axis, double u) const
{
    const double v = std::floor(u * double(dims[axis]) / double(n));
    if (!(v > 0.0))
        return 0;
    return v >= double(dims[axis] - 1) ? dims[axis] - 1 : int(v);
}

float IsoSurface::Field::smoothedValue(int c, int r, int s) const
{
    double sr = 0.0, sg = 0.0, sb = 0.0;
    for (int ds = -radius; ds <= radius; ++ds) {
        const int ss = std::clamp(s + ds, 0, depth - 1);
        for (int dr = -radius; dr <= radius; ++dr) {
            const int rr = std::clamp(r + dr, 0, height - 1);
            const unsigned char* row = data + (std::size_t(ss) * height + rr) * width * 3;
            const std::vector<double>& weightsRow = (*kernel)[ds + radius][dr + radius];
            for (int dc = -radius; dc <= radius; ++dc) {
                const unsigned char* p = row + std::size_t(std::clamp(c + dc, 0, width - 1)) * 3;
                const double k = weightsRow[dc + radius];
                sr += lut[p[0] * 3] * weights[0] * k;
                sg += lut[p[1] * 3 + 1] * weights[1] * k;
                sb += lut[p[2] * 3 + 2] * weights[2] * k;
            }
        }
    }
    return float((sr + sg + sb) / double(weightSum));
}

float IsoSurface::Field::gridValue(int i, int k, int l) const
{
    return voxelValue(voxelAt(0, i), voxelAt(2, l), voxelAt(1, k));
}

void IsoSurface::Field::edgeVertex(const int lo[3], int axis, float vlo, float vhi, float pos[3],
                                   float nrm[3]) const
{
    const double diff = double(vhi - vlo);
    const float mu = diff == 0.0 ? 0.5f : float(double(iso - vlo) / diff);
    for (int a = 0; a < 3; ++a)
        pos[a] = scaled(lo[a]);
    // Rounding may carry mu * cellSize a little past the far corner.
    const float t = (mu * cellSize + float(lo[axis]) * cellSize) * maxRes - half;
    pos[axis] = std::clamp(t, scaled(lo[axis]), scaled(lo[axis] + 1));

    // Central differences over one cell around the edge point, each tap at
    // the voxel its grid coordinate reads.
    double at[3] = {double(lo[0]), double(lo[1]), double(lo[2])};
    at[axis] += double(mu);
    float g[3];
    for (int b = 0; b < 3; ++b) {
        double q[3] = {at[0], at[1], at[2]};
        q[b] = at[b] - 1.0;
        const float before = voxelValue(voxelAt(0, q[0]), voxelAt(2, q[2]), voxelAt(1, q[1]));
        q[b] = at[b] + 1.0;
        const float after = voxelValue(voxelAt(0, q[0]), voxelAt(2, q[2]), voxelAt(1, q[1]));
        g[b] = before - after;
    }
    Vector normal(g[0], g[1], g[2]);
    if (normal.length() > 0.0f) {
        normal.normalize();
    } else {
        // Flat around the point: the cut edge itself still says which way
        // the values fall.
        normal = Vector(0.0f, 0.0f, 0.0f);
        normal[axis] = vlo > vhi ? 1.0f : -1.0f;
    }
    nrm[0] = normal.x;
    nrm[1] = normal.y;
    nrm[2] = normal.z;
}

// --- IsoSurface ----------------------------------------------------------

IsoSurface::IsoSurface() = default;
IsoSurface::~IsoSurface() = default;

void IsoSurface::reset()
{
    lut = nullptr;
    volume = nullptr;
    mesh = nullptr;
    gridN = 0;
    cellSize = 0.0f;
    isoValue = 0.0f;
}

bool IsoSurface::setUp(const bool* flags, int quality, int iso, const unsigned char* table)
{
    if (!volume || !mesh || !volume->voxels || !table)
        return false;
    if (volume->width == 1 || volume->height == 1 || volume->depth == 1)
        return false;
    lut = table;
    for (int c = 0; c < 3; ++c)
        channels[c] = flags && flags[c] ? 1 : 0;
    weightR = channels[0] == 1 ? 1 : 0;
    weightG = channels[1] == 1 ? 1 : 0;
    weightB = channels[2] == 1 ? 1 : 0;
    gridN = int(double(float(quality)) / 100.0 * double(float(volume->width)));
    if (gridN < 0)
        gridN = 0;
    cellSize = float(1.0 / gridN);
    isoValue = float(iso);
    return true;
}

void IsoSurface::compute(const bool* flags, int quality, int iso, const unsigned char* table)
{
    if (!setUp(flags, quality, iso, table))
        return;
    sweep(0);
    lut = nullptr;
}

void IsoSurface::computeSmoothed(const bool* flags, int quality, int iso, const unsigned char* table,
                                 float kernelSize, float sigma)
{
    if (!setUp(flags, quality, iso, table))
        return;
    GaussianKernel generator;
    kernel = generator.kernel3D(double(sigma), double(int(kernelSize)));
    kernelRadius = int((kernelSize - 1.0f) * 0.5f);
    const int mode = (kernelSize == 1.0f || sigma == 1.0f) ? 0 : 1;
    sampleCount = 0;
    cacheHits = 0;
    sweep(mode);
    lut = nullptr;
    std::printf("nv: %d, nf: %d\n", mesh->numverts, mesh->numfaces);
    // A run that sampled nothing through the cache (no smoothing) has no ratio: 0, not nan.
    std::printf("b/a: %f\n", sampleCount ? double(float(cacheHits) / float(sampleCount)) : 0.0);
    std::fflush(stdout);
}

namespace {


// A grid row's samples: all above the iso value, all on or below it, or both.
enum RowState : unsigned char { ROW_ABOVE = 0, ROW_BELOW = 1, ROW_MIXED = 2 };

// The smoothed samples a worker holds: grid planes first .. first + count
// - 1 ([i][k][l], N + 1 values a row): exact where known says so, the
// others known by their side alone (in below).
struct SmoothedPlanes
{
    float* planes = nullptr;
    int first = 0, count = 0;
    std::int64_t computed = 0; // smoothed values computed
    // Where the bounds' masks are kept instead ([k][l], bit i - first):
    // which samples hold their value in planes, and which are on or below
    // the iso value. Null: every value is in planes.
    std::uint32_t* known = nullptr;
    const std::uint32_t* below = nullptr;
};

// The field of one run read without Field's per-sample index arithmetic:
// voxel indices of every integer grid coordinate looked up once, the
// opacity table folded into per-channel sums and the sum into its sample.
// Every value and vertex equals what Field computes, bit for bit.
class Sampler
{
public:
    Sampler(const IsoSurface& s, const IsoSurface::Field& f) : field(f)
    {
        const VolumeData& v = *s.volume;
        data = v.voxels;
        width = v.width;
        height = v.height;
        const int w[3] = {s.weightR, s.weightG, s.weightB};
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 256; ++x) {
                channel[c][x] = w[c] * s.lut[x * 3 + c];
                channelD[c][x] = double(channel[c][x]);
            }
        const float weightSum = float(s.weightR + s.weightG + s.weightB);
        for (int sum = 0; sum < 766; ++sum)
            valueOf[sum] = float(sum) / weightSum;
        // With one channel chosen a sample reads one byte.
        if (s.weightR + s.weightG + s.weightB == 1) {
            single = s.weightR ? 0 : (s.weightG ? 1 : 2);
            for (int x = 0; x < 256; ++x) {
                singleValue[x] = valueOf[channel[single][x]];
                singleBelow[x] = f.iso >= singleValue[x];
            }
        }
        depth = v.depth;
        weightSumD = double(weightSum);
        for (int c = 0; c < 3; ++c)
            if (w[c] != 0)
                active[activeCount++] = c;
        if (f.mode != 0) {
            radius = s.kernelRadius;
            const int span = 2 * radius + 1;
            for (int a = 0; a < span; ++a)
                for (int b = 0; b < span; ++b)
                    for (int c = 0; c < span; ++c)
                        taps.push_back(s.kernel[std::size_t(a)][std::size_t(b)][std::size_t(c)]);
            boundSmoothing();
            classSums(span);
            const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * 3, sliceBytes = rowBytes * height;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int c = 0; c < 3; ++c)
                        tapOffset[(a * 3 + b) * 3 + c] = (a - 1) * sliceBytes + (b - 1) * rowBytes + (c - 1) * 3;
            if (span == 3 && activeCount == 1) {
                tapProduct.resize(27 * 256);
                for (std::size_t t = 0; t < 27; ++t)
                    for (int x = 0; x < 256; ++x)
                        tapProduct[t * 256 + std::size_t(x)] = channelD[active[0]][x] * taps[t];
            }
        }
        // Taps of the normals reach one cell beyond the grid on either side.
        for (int a = 0; a < 3; ++a) {
            index[a].resize(std::size_t(f.n) + 4);
            for (int j = -1; j <= f.n + 2; ++j)
                index[a][std::size_t(j + 1)] = f.voxelAt(a, double(j));
        }
        // voxelAt is a step function of its coordinate that never falls:
        // where it reaches each voxel index, exactly, found next to the
        // real quotient's step by walking the doubles.
        for (int a = 0; a < 3 && f.n > 0; ++a) {
            const int d = f.dims[a];
            rise[a].assign(std::size_t(d) + 1, std::numeric_limits<double>::infinity());
            const double down = -std::numeric_limits<double>::infinity(), up = -down;
            for (int m = 1; m < d; ++m) {
                double x = double(m) * double(f.n) / double(d);
                if (f.voxelAt(a, x) >= m) {
                    while (f.voxelAt(a, std::nextafter(x, down)) >= m)
                        x = std::nextafter(x, down);
                } else {
                    do
                        x = std::nextafter(x, up);
                    while (f.voxelAt(a, x) < m);
                }
                rise[a][std::size_t(m)] = x;
            }
        }
        if (f.mode != 0)
            mapGrid();
    }

    // Voxel index along axis a of integer grid coordinate j in [-1, n + 2].
    int voxel(int a, int j) const { return index[a][std::size_t(j + 1)]; }
    // Field::voxelAt(a, u) for u = j + mu, j an integer in [-1, n + 1] and
    // mu in [0, 1]: j's voxel, then the steps up to u.
    int voxelAt(int a, int j, double u) const
    {
        int m = voxel(a, j);
        const double* r = rise[a].data();
        while (r[m + 1] <= u)
            ++m;
        return m;
    }

    // While planes firstPlane .. firstPlane + planes - 1 of the byte grid
    // are laid out, samples read them wherever their voxel is one of the
    // grid's: planes next to the slab instead of scattered cache lines of
    // the volume. Null: back to the volume.
    void useGrid(const unsigned char* bytes, int firstPlane, int planes)
    {
        grid = bytes;
        gridFirst = firstPlane;
        gridPlanes = planes;
        if (grid)
            mapGrid();
    }

    // gridOf: a grid index of each voxel index along each axis, or -1.
    void mapGrid()
    {
        if (!gridOf[0].empty())
            return;
        const int n = field.n;
        const int dims[3] = {width, depth, height};
        for (int a = 0; a < 3; ++a) {
            gridOf[a].assign(std::size_t(dims[a]), -1);
            for (int j = 0; j <= n; ++j)
                gridOf[a][std::size_t(voxel(a, j))] = j;
        }
    }

    // The sample of voxel (c, r, s); held: the worker's smoothed planes of
    // a smoothed run, or null.
    float value(int c, int r, int s, SmoothedPlanes* held) const
    {
        if (grid) {
            const int i = gridOf[0][std::size_t(c)] - gridFirst, k = gridOf[1][std::size_t(s)],
                      l = gridOf[2][std::size_t(r)];
            if ((i | k | l) >= 0 && i < gridPlanes) {
                const std::size_t row = std::size_t(field.n) + 1;
                return singleValue[grid[(std::size_t(i) * row + std::size_t(k)) * row + std::size_t(l)]];
            }
        }
        if (field.mode != 0)
            return smoothedAt(c, r, s, held);
        const unsigned char* p = data + ((std::size_t(s) * height + r) * width + c) * 3;
        return valueOf[channel[0][p[0]] + channel[1][p[1]] + channel[2][p[2]]];
    }

    // The smoothed sample of voxel (c, r, s), kept in and taken from the
    // worker's planes where they hold that voxel's grid point.
    float smoothedAt(int c, int r, int s, SmoothedPlanes* held) const
    {
        float* slot = nullptr;
        std::uint32_t* known = nullptr;
        std::uint32_t bit = 0;
        if (held && held->planes) {
            const int i = gridOf[0][std::size_t(c)] - held->first, k = gridOf[1][std::size_t(s)],
                      l = gridOf[2][std::size_t(r)];
            if ((i | k | l) >= 0 && i < held->count) {
                const std::size_t row = std::size_t(field.n) + 1;
                slot = held->planes + (std::size_t(i) * row + std::size_t(k)) * row + std::size_t(l);
                if (held->known) {
                    known = held->known + std::size_t(k) * row + std::size_t(l);
                    bit = 1u << i;
                    if (*known & bit)
                        return *slot;
                } else if (std::isfinite(*slot))
                    return *slot;
            }
        }
        float out;
        smoothedRun(&c, 1, r, s, &out, 1);
        if (held)
            ++held->computed;
        if (slot)
            *slot = out;
        if (known)
            *known |= bit;
        return out;
    }

    // out[j * stride] := the smoothed sample of column cols[j] (j < count <=
    // 32), row r, slice s.
    void smoothedRun(const int* cols, int count, int r, int s, float* out, std::size_t stride) const
    {
        int rs[32];
        float values[32];
        std::fill(rs, rs + count, r);
        smoothedBatch(cols, rs, count, s, values);
        for (int j = 0; j < count; ++j)
            out[std::size_t(j) * stride] = values[j];
    }

    static constexpr int maxSpan = 15; // kernels up to this edge sum through smoothedGroup

    // out[j] := the smoothed sample of column cs[j], row rs[j], slice s
    // (j < count <= 32): Field's sums term by term in its order, four
    // samples at a time in registers, so that their chains of additions
    // overlap; a channel of weight 0 only ever adds +0.0 there, so leaving
    // it out changes no bit. The clamped voxel rows and columns under the
    // kernel are found once per sample, not once per tap.
    void smoothedBatch(const int* cs, const int* rs, int count, int s, float* out) const
    {
        const int span = 2 * radius + 1;
        if (activeCount == 0 || span > maxSpan) {
            smoothedBatchPlain(cs, rs, count, s, out);
            return;
        }
        const std::size_t rowBytes = std::size_t(width) * 3;
        std::size_t sliceAt[maxSpan];
        for (int ds = 0; ds < span; ++ds)
            sliceAt[ds] = std::size_t(std::clamp(s + ds - radius, 0, depth - 1)) * std::size_t(height) * rowBytes;
        Offsets at;
        at.slice = sliceAt;
        // The voxel lines under a sample's kernel are scattered over the
        // volume: ask for the next group's while this one sums.
        auto prefetch = [&](int from, int to) {
            if (span > 5)
                return;
            for (int q = from; q < std::min(to, count); ++q) {
                const unsigned char* at0 = data + std::size_t(std::clamp(cs[q] - radius, 0, width - 1)) * 3;
                for (int ds = 0; ds < span; ++ds)
                    for (int d = 0; d < span; ++d)
                        __builtin_prefetch(at0 + sliceAt[ds] +
                                           std::size_t(std::clamp(rs[q] + d - radius, 0, height - 1)) * rowBytes);
            }
        };
        prefetch(0, 4);
        // One channel and the 3x3x3 kernel away from the volume's faces:
        // every tap a fixed offset from the sample's voxel.
        const bool sliceInside = activeCount == 1 && span == 3 && s >= 1 && s + 1 < depth;
        for (int j = 0; j < count;) {
            // Four samples at a time (eight inside the volume), the last
            // few one by one.
            int group = count - j >= 4 ? 4 : 1;
            double sums[8] = {};
            bool inside = sliceInside;
            if (inside && count - j >= 8)
                group = 8;
            for (int g = 0; g < group && inside; ++g)
                inside = rs[j + g] >= 1 && rs[j + g] + 1 < height && cs[j + g] >= 1 && cs[j + g] + 1 < width;
            if (!inside)
                group = std::min(group, 4);
            prefetch(j + group, j + group + 4);
            if (inside) {
                const unsigned char* base[8];
                for (int g = 0; g < group; ++g)
                    base[g] = data + (std::size_t(s) * std::size_t(height) + std::size_t(rs[j + g])) * rowBytes +
                              std::size_t(cs[j + g]) * 3 + std::size_t(active[0]);
                if (classed) {
                    if (group == 8)
                        interiorValues<8>(base, out + j);
                    else if (group == 4)
                        interiorValues<4>(base, out + j);
                    else
                        interiorValues<1>(base, out + j);
                    j += group;
                    continue;
                }
                if (group == 8)
                    interiorSum<8>(base, sums);
                else if (group == 4)
                    interiorSum<4>(base, sums);
                else
                    interiorSum<1>(base, sums);
                for (int g = 0; g < group; ++g)
                    out[j + g] = float(sums[g] / weightSumD);
                j += group;
                continue;
            }
            for (int g = 0; g < group; ++g)
                for (int d = 0; d < span; ++d) {
                    at.row[g * span + d] = std::size_t(std::clamp(rs[j + g] + d - radius, 0, height - 1)) * rowBytes;
                    at.col[g * span + d] = std::size_t(std::clamp(cs[j + g] + d - radius, 0, width - 1)) * 3;
                }
            if (group == 4)
                sumGroup<4>(at, span, sums);
            else
                sumGroup<1>(at, span, sums);
            for (int g = 0; g < group; ++g)
                out[j + g] = float(sums[g] / weightSumD);
            j += group;
        }
    }

    // smoothedGroup<1, G, 3> for samples whose taps need no clamping: the
    // same sums in the same order, each tap at base[g] + tapOffset, its
    // term (the same product) looked up.
    template <int G>
    void interiorSum(const unsigned char* const* base, double* sums) const
    {
        double acc[G] = {};
        const double* products = tapProduct.data();
        // Unrolled, each tap's table is a fixed displacement from one base.
#pragma GCC unroll 27
        for (int t = 0; t < 27; ++t) {
            const double* product = products + std::size_t(t) * 256;
            const std::ptrdiff_t o = tapOffset[t];
            for (int g = 0; g < G; ++g)
                acc[g] += product[base[g][o]];
        }
        for (int g = 0; g < G; ++g)
            sums[g] = acc[g];
    }

    // A tap's class in a 3x3x3 kernel: how many of its offsets are not 0.
    static constexpr int tapClassOf(int t) { return (t / 9 != 1) + (t / 3 % 3 != 1) + (t % 3 != 1); }

    // interiorSum's samples as floats, through classSums' four integer
    // sums; term by term where those leave the float in doubt.
    template <int G>
    void interiorValues(const unsigned char* const* base, float* out) const
    {
        const int* table = channel[active[0]];
        std::int32_t u[4][G] = {};
#pragma GCC unroll 27
        for (int t = 0; t < 27; ++t) {
            const std::ptrdiff_t o = tapOffset[t];
            const int k = tapClassOf(t);
            for (int g = 0; g < G; ++g)
                u[k][g] += table[base[g][o]];
        }
        for (int g = 0; g < G; ++g)
            if (!classFloat(u[0][g], u[1][g], u[2][g], u[3][g], out[g]))
                out[g] = interiorExact(base[g]);
    }

    // out := the float of classSums' value of the class sums u0 .. u3;
    // false where it is in doubt.
    bool classFloat(std::int32_t u0, std::int32_t u1, std::int32_t u2, std::int32_t u3, float& out) const
    {
        const double v = ((classTap[0] * double(u0) + classTap[1] * double(u1)) + classTap[2] * double(u2)) +
                         classTap[3] * double(u3);
        const float lo = float(v * (1.0 - classSlack)), hi = float(v * (1.0 + classSlack));
        out = lo;
        return lo == hi;
    }
    // The sample of the voxel at base, Field's sum term by term.
    float interiorExact(const unsigned char* base) const
    {
        double sum;
        interiorSum<1>(&base, &sum);
        return float(sum / weightSumD);
    }

    // out[q] := the smoothed samples of columns first + q (q < count <= 32),
    // row r, slice s, all a voxel or more inside the volume's faces, as
    // interiorValues finds them: from each column's sums over its nine
    // voxels of the three rows and slices, centre, sides and corners, which
    // its neighbours on either side share.
    void interiorRun(int first, int count, int r, int s, float* out) const
    {
        const std::size_t rowBytes = std::size_t(width) * 3;
        const unsigned char* centreLine = data + (std::size_t(s) * std::size_t(height) + std::size_t(r)) * rowBytes +
                                          std::size_t(first - 1) * 3 + std::size_t(active[0]);
        const unsigned char* line[3][3];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                line[a][b] = centreLine + tapOffset[(a * 3 + b) * 3 + 1];
        const int* table = channel[active[0]];
        std::int32_t centre[34], sides[34], corners[34];
        for (int x = 0; x < count + 2; ++x) {
            const std::size_t o = std::size_t(x) * 3;
            centre[x] = table[line[1][1][o]];
            sides[x] = table[line[0][1][o]] + table[line[2][1][o]] + table[line[1][0][o]] + table[line[1][2][o]];
            corners[x] = table[line[0][0][o]] + table[line[0][2][o]] + table[line[2][0][o]] + table[line[2][2][o]];
        }
        for (int q = 0; q < count; ++q) {
            const int x = q + 1;
            if (!classFloat(centre[x], sides[x] + centre[x - 1] + centre[x + 1],
                            corners[x] + sides[x - 1] + sides[x + 1], corners[x - 1] + corners[x + 1], out[q]))
                out[q] = interiorExact(line[1][1] + std::size_t(x) * 3);
        }
    }

    // Byte offsets of the voxels under the kernels of up to four samples:
    // slice[ds] (shared), row[g][dr] and col[g][dc].
    struct Offsets
    {
        const std::size_t* slice;
        std::size_t row[4 * maxSpan], col[4 * maxSpan];
    };

    // smoothedGroup for the chosen channels; the 3x3x3 kernel unrolled.
    template <int G>
    void sumGroup(const Offsets& at, int span, double* sums) const
    {
        if (span == 3) {
            switch (activeCount) {
            case 1: smoothedGroup<1, G, 3>(at, span, sums); break;
            case 2: smoothedGroup<2, G, 3>(at, span, sums); break;
            default: smoothedGroup<3, G, 3>(at, span, sums); break;
            }
            return;
        }
        switch (activeCount) {
        case 1: smoothedGroup<1, G, 0>(at, span, sums); break;
        case 2: smoothedGroup<2, G, 0>(at, span, sums); break;
        default: smoothedGroup<3, G, 0>(at, span, sums); break;
        }
    }

    // The sums of G samples, each channel apart and then added in channel
    // order, as smoothedBatchPlain adds them. S: the kernel's edge when
    // known at compile time, else 0.
    template <int A, int G, int S>
    void smoothedGroup(const Offsets& at, int edge, double* sums) const
    {
        const int span = S ? S : edge;
        double acc[A][G] = {};
        const double* table[A];
        int channelAt[A];
        for (int a = 0; a < A; ++a) {
            table[a] = channelD[active[a]];
            channelAt[a] = active[a];
        }
        const double* k = taps.data();
        for (int ds = 0; ds < span; ++ds)
            for (int dr = 0; dr < span; ++dr) {
                const unsigned char* line[G];
                for (int g = 0; g < G; ++g)
                    line[g] = data + at.slice[ds] + at.row[g * span + dr];
                for (int dc = 0; dc < span; ++dc, ++k) {
                    const double weight = *k;
                    for (int g = 0; g < G; ++g) {
                        const unsigned char* p = line[g] + at.col[g * span + dc];
                        for (int a = 0; a < A; ++a)
                            acc[a][g] += table[a][p[channelAt[a]]] * weight;
                    }
                }
            }
        for (int g = 0; g < G; ++g) {
            double total = acc[0][g];
            for (int a = 1; a < A; ++a)
                total += acc[a][g];
            sums[g] = total;
        }
    }

    // smoothedBatch tap by tap, for any kernel and channel count.
    void smoothedBatchPlain(const int* cs, const int* rs, int count, int s, float* out) const
    {
        double acc[3][32];
        for (int a = 0; a < activeCount; ++a)
            for (int j = 0; j < count; ++j)
                acc[a][j] = 0.0;
        const double* k = taps.data();
        const unsigned char* lines[32];
        for (int ds = -radius; ds <= radius; ++ds) {
            const std::size_t ss = std::size_t(std::clamp(s + ds, 0, depth - 1));
            for (int dr = -radius; dr <= radius; ++dr) {
                for (int j = 0; j < count; ++j)
                    lines[j] = data + (ss * height + std::size_t(std::clamp(rs[j] + dr, 0, height - 1))) * width * 3;
                for (int dc = -radius; dc <= radius; ++dc, ++k) {
                    const double weight = *k;
                    if (activeCount == 1) {
                        const int c = active[0];
                        const int* table = channel[c];
                        for (int j = 0; j < count; ++j)
                            acc[0][j] +=
                                double(table[lines[j][std::size_t(std::clamp(cs[j] + dc, 0, width - 1)) * 3 + std::size_t(c)]]) *
                                weight;
                        continue;
                    }
                    for (int j = 0; j < count; ++j) {
                        const unsigned char* p = lines[j] + std::size_t(std::clamp(cs[j] + dc, 0, width - 1)) * 3;
                        for (int a = 0; a < activeCount; ++a)
                            acc[a][j] += double(channel[active[a]][p[active[a]]]) * weight;
                    }
                }
            }
        }
        for (int j = 0; j < count; ++j) {
            double total = activeCount > 0 ? acc[0][j] : 0.0;
            for (int a = 1; a < activeCount; ++a)
                total += acc[a][j];
            out[j] = float(total / weightSumD);
        }
    }

    // planes[j][kk][l] := the sample of column cols[j], row rows[l], slice
    // slices[kk], for j < count <= 17, from <= kk < to <= row and l < row,
    // and states[j][kk] the RowState of each of those grid rows.
    void fill(const int* cols, int count, const int* rows, const int* slices, std::size_t row, std::size_t from,
              std::size_t to, float* planes, unsigned char* states, BoundScratch& bounds, std::int64_t& computed) const
    {
        const std::size_t plane = row * row;
        if (field.mode != 0 && bounded) {
            computed += fillSmoothed(cols, count, rows, slices, row, from, to, planes, states, bounds);
            return;
        }
        if (field.mode != 0) {
            for (std::size_t kk = from; kk < to; ++kk)
                for (std::size_t l = 0; l < row; ++l)
                    smoothedRun(cols, count, rows[l], slices[kk], planes + kk * row + l, plane);
            computed += std::int64_t(count) * std::int64_t(row) * std::int64_t(to - from);
        } else {
            int offset[17];
            for (int j = 0; j < count; ++j)
                offset[j] = cols[j] * 3;
            const std::size_t rowBytes = std::size_t(width) * 3;
            for (std::size_t kk = from; kk < to; ++kk)
                for (std::size_t l = 0; l < row; ++l) {
                    const unsigned char* p =
                        data + (std::size_t(slices[kk]) * height + std::size_t(rows[l])) * rowBytes;
                    // Each sample row is a new cache line: ask for it early.
                    if (l + 8 < row)
                        __builtin_prefetch(data +
                                           (std::size_t(slices[kk]) * height + std::size_t(rows[l + 8])) * rowBytes +
                                           offset[0]);
                    float* out = planes + kk * row + l;
                    for (int j = 0; j < count; ++j) {
                        const unsigned char* q = p + offset[j];
                        out[std::size_t(j) * plane] = valueOf[channel[0][q[0]] + channel[1][q[1]] + channel[2][q[2]]];
                    }
                }
        }
        const float iso = field.iso;
        for (std::size_t j = 0; j < std::size_t(count); ++j)
            for (std::size_t r = j * row + from; r < j * row + to; ++r) {
                const float* v = planes + r * row;
                unsigned char all = 1, any = 0;
                for (std::size_t l = 0; l < row; ++l) {
                    const unsigned char below = iso >= v[l];
                    all &= below;
                    any |= below;
                }
                states[r] = all ? ROW_BELOW : (any ? ROW_MIXED : ROW_ABOVE);
            }
    }

    // A 3x3x3 kernel whose taps depend only on how many of their offsets
    // are not 0 (a Gaussian's do) sums a sample of one channel in four
    // integer sums of voxel values, one for each such class, and four
    // products. That lies within 40 units of 2^-53 of the value (never
    // negative) from Field's sum of 27 products, so wherever both ends of
    // an interval of 128 such units either side round to the same float,
    // that is Field's float; elsewhere (a sample in millions) the sum is
    // taken term by term.
    void classSums(int span)
    {
        if (span != 3 || activeCount != 1 || !(weightSumD > 0.0))
            return;
        double tap[4] = {-1.0, -1.0, -1.0, -1.0};
        for (int t = 0; t < 27; ++t) {
            const double w = taps[std::size_t(t)];
            const int k = tapClassOf(t);
            if (!(w >= 0.0) || !std::isfinite(w) || (tap[k] >= 0.0 && tap[k] != w))
                return;
            tap[k] = w;
        }
        for (int k = 0; k < 4; ++k)
            classTap[k] = tap[k] / weightSumD;
        classed = true;
    }
    static constexpr double classSlack = 0x1p-46;

    // A smoothed sample is its kernel's weighted sum of voxel sums (over
    // the chosen channels, of opacity-table values), over the weight of the
    // channels. With no negative tap it lies between the kernel's total
    // times the smallest and times the largest voxel sum under it, whatever
    // the rounding of the sums (which stays far within 1e-9). sumClass of a
    // voxel sum: bit 0 when every sample over such voxels alone is on or
    // below the iso value, bit 1 when every such sample is above it.
    void boundSmoothing()
    {
        double total = 0.0;
        for (const double t : taps) {
            if (!(t >= 0.0) || !std::isfinite(t))
                return;
            total += t;
        }
        if (!(weightSumD > 0.0) || !std::isfinite(total))
            return;
        const double hi = total * (1.0 + 1e-9), lo = total * (1.0 - 1e-9);
        const double iso = double(field.iso);
        const double next = double(std::nextafter(field.iso, std::numeric_limits<float>::infinity()));
        for (int m = 0; m < 766; ++m)
            sumClass[m] = (unsigned char)((hi * m / weightSumD <= iso ? 1 : 0) | (lo * m / weightSumD >= next ? 2 : 0));
        for (int x = 0; x < 256; ++x)
            byteClass[x] = sumClass[single >= 0 ? channel[single][x] : 0];
        // Classes that are comparisons of the byte with two bounds are
        // found sixteen voxels at a time.
        if (single >= 0) {
            int b = -1, a = 256;
            while (b < 255 && (byteClass[b + 1] & 1u))
                ++b;
            while (a > 0 && (byteClass[a - 1] & 2u))
                --a;
            classBounds = true;
            for (int x = 0; x < 256; ++x)
                if (bool(byteClass[x] & 1u) != (x <= b) || bool(byteClass[x] & 2u) != (x >= a))
                    classBounds = false;
            belowMost = b;
            aboveLeast = a;
        }
        bounded = true;
    }
    unsigned char voxelClass(const unsigned char* p) const
    {
        return single >= 0 ? byteClass[p[single]]
                           : sumClass[channel[0][p[0]] + channel[1][p[1]] + channel[2][p[2]]];
    }

    // The bounds' verdict on every voxel, found once a run before the
    // sweep, in parallel over the slices: bits (below, above) of each voxel
    // row in words of 64 columns ([slice][word][row][below, above], a
    // block's rows next to each other), a voxel's set where every voxel
    // under its kernel (clamped into the volume) settles that side. Two
    // bits a voxel, read by every block instead of each block classing its
    // columns' voxels again.
    void settleVoxels()
    {
        if (field.mode == 0 || !bounded || width < 1 || height < 1 || depth < 1)
            return;
        const int r = radius;
        const std::size_t words = (std::size_t(width) + 63) / 64;
        const std::size_t rowBytes = std::size_t(width) * 3;
        const unsigned char* end = data + rowBytes * std::size_t(height) * std::size_t(depth);
        settledWords = words;
        if (!settled.allocate((std::size_t(depth) * words + 1) * std::size_t(height) * 2))
            return; // no room: every sample open
        const bool vector = simd && classBounds && belowMost >= 0 && aboveLeast <= 255;
        struct Rows
        {
            std::vector<unsigned char> below, above, windowBelow, windowAbove;
            std::vector<std::uint64_t> bits; // [row][below, above][word]: the windows along the row
        };
        Parallel::PerWorker<Rows> scratch;
        Parallel::forEach(0, depth, [&](std::int64_t z) {
            Rows& t = scratch.local();
            // Whole words of 64 bytes past the row's first for windowBits.
            const std::size_t padded = std::max(std::size_t(width), words * 64) + 2 * std::size_t(r);
            t.below.resize(padded);
            t.above.resize(padded);
            if (r != 1) { // windowBits needs no window bytes
                t.windowBelow.assign(words * 64, 0);
                t.windowAbove.assign(words * 64, 0);
            }
            t.bits.resize(std::size_t(height) * 2 * words);
            const unsigned char* slice = data + std::size_t(z) * std::size_t(height) * rowBytes;
            for (int y = 0; y < height; ++y) {
                const unsigned char* line = slice + std::size_t(y) * rowBytes;
                unsigned char* b = t.below.data() + r;
                unsigned char* a = t.above.data() + r;
                int c = 0;
#ifdef KV_HAVE_X86
                if (vector) {
                    int many = width & ~15;
                    if (line + single + 3 * std::size_t(many) > end) // the volume's last bytes
                        many -= 16;
                    if (many > 0)
                        classBytes(line + single, many, (unsigned char)belowMost, (unsigned char)aboveLeast, b, a);
                    c = std::max(many, 0);
                }
#endif
                for (; c < width; ++c) {
                    const unsigned k = voxelClass(line + std::size_t(c) * 3);
                    b[c] = (k & 1u) ? 0xFF : 0;
                    a[c] = (k & 2u) ? 0xFF : 0;
                }
                for (int d = 1; d <= r; ++d) { // the kernel's clamping at the ends
                    b[-d] = b[0];
                    a[-d] = a[0];
                    b[width - 1 + d] = b[width - 1];
                    a[width - 1 + d] = a[width - 1];
                }
                std::uint64_t* bits = t.bits.data() + std::size_t(y) * 2 * words;
                if (r == 1) { // the window in bits, 64 columns at a time
                    windowBits(b, bits, words, width);
                    windowBits(a, bits + words, words, width);
                    continue;
                }
                unsigned char* wb = t.windowBelow.data();
                unsigned char* wa = t.windowAbove.data();
                window(b - r, wb, width, 2 * r + 1);
                window(a - r, wa, width, 2 * r + 1);
                for (std::size_t w = 0; w < words; ++w) {
                    bits[w] = packBits(wb + 64 * w);
                    bits[words + w] = packBits(wa + 64 * w);
                }
            }
            // Then along the slice's columns, clamped.
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t* out = settled.data() + (std::size_t(z) * words + w) * std::size_t(height) * 2;
                for (int y = 0; y < height; ++y) {
                    std::uint64_t below = ~std::uint64_t(0), above = below;
                    for (int dy = -r; dy <= r; ++dy) {
                        const std::uint64_t* in =
                            t.bits.data() + std::size_t(std::clamp(y + dy, 0, height - 1)) * 2 * words + w;
                        below &= in[0];
                        above &= in[words];
                    }
                    out[2 * std::size_t(y)] = below;
                    out[2 * std::size_t(y) + 1] = above;
                }
            }
        });
        // Then across the slices, clamped, in place: runs of each slice's
        // words in parallel, each keeping the r slices before as they were;
        // runs of a KiB, so that a 256^3 volume's slices make enough of them
        // for every worker.
        const std::size_t plane = words * std::size_t(height) * 2, run = 128;
        const std::size_t runs = (plane + run - 1) / run;
        Parallel::forEach(0, std::int64_t(runs), [&](std::int64_t piece) {
            const std::size_t from = std::size_t(piece) * run, count = std::min(run, plane - from);
            std::vector<std::uint64_t> before(std::size_t(r + 1) * count); // ring of originals: slices z - r .. z
            std::uint64_t* at = settled.data() + from;
            for (int dz = 0; dz < r; ++dz)
                std::memcpy(before.data() + std::size_t(dz) * count, at, count * sizeof *at);
            for (int z = 0; z < depth; ++z) {
                std::uint64_t* mine = at + std::size_t(z) * plane;
                std::memcpy(before.data() + std::size_t((z + r) % (r + 1)) * count, mine, count * sizeof *mine);
                for (int dz = 1; dz <= r; ++dz) {
                    const std::uint64_t* in = at + std::size_t(std::min(z + dz, depth - 1)) * plane;
                    for (std::size_t e = 0; e < count; ++e)
                        mine[e] &= in[e];
                }
                for (int dz = 1; dz <= r; ++dz) {
                    const std::uint64_t* in = before.data() + std::size_t((z + r - dz) % (r + 1)) * count;
                    for (std::size_t e = 0; e < count; ++e)
                        mine[e] &= in[e];
                }
            }
        });
    }
    // Voxels whose side the bounds leave open, in each voxel column, over
    // every few slices and rows (64 or so of each): where a smoothed
    // sweep's work lies. Empty without settleVoxels' bits.
    std::vector<std::int64_t> openColumns() const
    {
        std::vector<std::int64_t> open;
        if (settled.empty() || settledWords == 0)
            return open;
        open.assign(std::size_t(width), 0);
        const int sliceStep = std::max(1, depth / 64), rowStep = std::max(1, height / 64);
        for (int z = 0; z < depth; z += sliceStep)
            for (std::size_t w = 0; w < settledWords; ++w) {
                const std::uint64_t* bits = settled.data() + (std::size_t(z) * settledWords + w) * std::size_t(height) * 2;
                const int columns = std::min(64, width - int(w) * 64);
                const std::uint64_t inside = columns >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << columns) - 1;
                for (int y = 0; y < height; y += rowStep)
                    for (std::uint64_t o = ~(bits[2 * y] | bits[2 * y + 1]) & inside; o; o &= o - 1)
                        ++open[w * 64 + std::size_t(__builtin_ctzll(o))];
            }
        return open;
    }
    void releaseSettled()
    {
        settled.release();
        settledWords = 0;
    }
    // out[w] := the words of the 3-wide window's AND of bytes[x - 1 .. x +
    // 1] for x < count (bit 7 of each byte; bytes[-1] and bytes[count] as
    // the ends), 0 past count; bytes holds words * 64 bytes from 0.
    static void windowBits(const unsigned char* bytes, std::uint64_t* out, std::size_t words, int count)
    {
        const unsigned lastBit = unsigned(count - 1) & 63u;
        const std::uint64_t inside = lastBit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << lastBit) - 1;
        auto word = [&](std::size_t w) {
            return packBits(bytes + 64 * w) & (w + 1 == words ? inside : ~std::uint64_t(0));
        };
        std::uint64_t next = word(0);
        const std::uint64_t first = next & 1u;
        std::uint64_t before = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t in = next;
            next = w + 1 < words ? word(w + 1) : 0;
            const std::uint64_t left = in << 1 | (w == 0 ? first : before >> 63);
            std::uint64_t right = in >> 1 | next << 63;
            if (w + 1 == words)
                right |= in & (std::uint64_t(1) << lastBit); // the last column's clamp
            out[w] = in & left & right;
            before = in;
        }
    }
    // out[x] := the AND of in[x .. x + span - 1], x < count.
    static void window(const unsigned char* __restrict in, unsigned char* __restrict out, int count, int span)
    {
        if (span == 3) {
            for (int x = 0; x < count; ++x)
                out[x] = in[x] & in[x + 1] & in[x + 2];
            return;
        }
        for (int x = 0; x < count; ++x)
            out[x] = in[x];
        for (int d = 1; d < span; ++d)
            for (int x = 0; x < count; ++x)
                out[x] &= in[x + d];
    }
    // Bit x of the word at bytes: bit 7 of bytes[x], for x < 64.
    static std::uint64_t packBits(const unsigned char* bytes)
    {
#ifdef __SSE2__
        std::uint64_t out = 0;
        for (int g = 0; g < 4; ++g)
            out |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * g)))))
                   << (16 * g);
        return out;
#else
        std::uint64_t out = 0;
        for (int x = 0; x < 64; ++x)
            out |= std::uint64_t(bytes[x] >> 7) << x;
        return out;
#endif
    }
    // fill's planes for a smoothed run with bounds, as masks over the
    // block's columns (settleVoxels' bits of the samples' voxels); the
    // exact sample only where those leave its side open, and t.known and
    // t.below as SmoothedPlanes' masks. Returns the samples computed.
    std::int64_t fillSmoothed(const int* cols, int count, const int* rows, const int* slices, std::size_t row,
                              std::size_t from, std::size_t to, float* planes, unsigned char* states,
                              BoundScratch& t) const
    {
        const std::size_t plane = row * row, n = std::size_t(count);
        const std::uint32_t all = count >= 32 ? ~0u : (1u << count) - 1u;
        t.sub.resize(32);
        t.subRow.resize(32);
        t.at.resize(32);
        t.values.resize(32);
        // The leading run of consecutive columns (a full-quality grid, but
        // for its last column, which repeats the volume's last one) is one
        // shift of the words; the others are picked bit by bit.
        int run = 1;
        while (run < count && cols[run] == cols[0] + run)
            ++run;
        const std::uint32_t ran = run >= 32 ? ~0u : (1u << run) - 1u;

        std::int64_t computed = 0;
        t.zmask.resize(2 * row);
        t.openBelow.resize(row);
        if (!t.known) {
            t.own.resize(2 * row * row);
            t.known = t.own.data();
            t.below = t.known + row * row;
        }
        for (std::size_t kk = from; kk < to; ++kk) {
            if (!settled.empty()) {
                // The block's bits shifted out of the grid row's words.
                const std::size_t words = settledWords, plane = words * std::size_t(height) * 2;
                const std::size_t q = std::size_t(cols[0]) >> 6;
                const unsigned o = unsigned(cols[0]) & 63u;
                const std::uint64_t* at = settled.data() + std::size_t(slices[kk]) * plane + q * std::size_t(height) * 2;
                const std::size_t next = std::size_t(height) * 2; // the word after, same slice
                std::uint32_t* z = t.zmask.data();
                if (o == 0)
                    for (std::size_t l = 0; l < row; ++l) {
                        const std::uint64_t* p = at + std::size_t(rows[l]) * 2;
                        z[l * 2] = std::uint32_t(p[0]) & ran;
                        z[l * 2 + 1] = std::uint32_t(p[1]) & ran;
                    }
                else
                    for (std::size_t l = 0; l < row; ++l) {
                        const std::uint64_t* p = at + std::size_t(rows[l]) * 2;
                        z[l * 2] = std::uint32_t(p[0] >> o | p[next] << (64 - o)) & ran;
                        z[l * 2 + 1] = std::uint32_t(p[1] >> o | p[next + 1] << (64 - o)) & ran;
                    }
                for (int j = run; j < count; ++j) { // columns after the consecutive ones
                    const std::uint64_t* c = at + ((std::size_t(cols[j]) >> 6) - q) * next;
                    const unsigned bit = unsigned(cols[j]) & 63u;
                    for (std::size_t l = 0; l < row; ++l) {
                        const std::uint64_t* p = c + std::size_t(rows[l]) * 2;
                        z[l * 2] |= std::uint32_t(p[0] >> bit & 1u) << j;
                        z[l * 2 + 1] |= std::uint32_t(p[1] >> bit & 1u) << j;
                    }
                }
            } else // every sample open
                std::fill(t.zmask.begin(), t.zmask.end(), 0u);
            // Each grid row's RowState from the masks, the open samples'
            // sides added as they are summed: all columns at once.
            std::uint32_t allBelow = all, anyBelow = 0;
            int open = 0;
            auto flush = [&]() {
                smoothedBatch(t.sub.data(), t.subRow.data(), open, slices[kk], t.values.data());
                const float iso = field.iso;
                for (int q = 0; q < open; ++q) {
                    const std::size_t l = t.at[std::size_t(q)] >> 5, j = t.at[std::size_t(q)] & 31u;
                    planes[j * plane + kk * row + l] = t.values[std::size_t(q)];
                    if (iso >= t.values[std::size_t(q)])
                        t.openBelow[l] |= 1u << j;
                }
                computed += open;
                open = 0;
            };
            std::uint32_t* known = t.known + kk * row;
            for (std::size_t l = 0; l < row; ++l) {
                t.openBelow[l] = 0;
                known[l] = ~(t.zmask[l * 2] | t.zmask[l * 2 + 1]) & all; // the open samples, summed next
            }
            // The sums of a grid row's open samples are the first to read
            // the next voxel slice's rows under them: those are asked for
            // a few grid rows ahead, or each sum waits on memory.
            constexpr std::size_t ahead = 8;
            const int firstCol = std::max(cols[0] - radius, 0), lastCol = std::min(cols[count - 1] + radius, width - 1);
            const std::size_t rowBytes = std::size_t(width) * 3, stripBytes = std::size_t(lastCol - firstCol + 1) * 3;
            const unsigned char* strip = data +
                                         std::size_t(std::min(slices[kk] + radius, depth - 1)) * std::size_t(height) * rowBytes +
                                         std::size_t(firstCol) * 3;
            const bool runsInside = classed && slices[kk] >= 1 && slices[kk] + 1 < depth;
            for (std::size_t l = 0; l < row; ++l) {
                if (l + ahead < row && known[l + ahead])
                    for (int dy = -radius; dy <= radius; ++dy) {
                        const unsigned char* line =
                            strip + std::size_t(std::clamp(rows[l + ahead] + dy, 0, height - 1)) * rowBytes;
                        for (std::size_t b = 0; b < stripBytes; b += 64)
                            __builtin_prefetch(line + b);
                        __builtin_prefetch(line + stripBytes - 1);
                    }
                std::uint32_t pending = known[l];
                // Runs of neighbouring columns inside the volume share the
                // voxels under their kernels: summed together.
                if (runsInside && rows[l] >= 1 && rows[l] + 1 < height)
                    for (std::uint32_t left = pending; left;) {
                        const int j = __builtin_ctz(left);
                        int e = j;
                        while (e + 1 < count && (left >> (e + 1) & 1u) && cols[e + 1] == cols[e] + 1)
                            ++e;
                        const std::uint32_t bits = (e - j + 1 >= 32 ? ~0u : (1u << (e - j + 1)) - 1u) << j;
                        left &= ~bits;
                        if (cols[j] < 1 || cols[e] + 1 >= width)
                            continue;
                        pending &= ~bits;
                        float* values = t.values.data();
                        interiorRun(cols[j], e - j + 1, rows[l], slices[kk], values);
                        for (int q = j; q <= e; ++q) {
                            planes[std::size_t(q) * plane + kk * row + l] = values[q - j];
                            if (field.iso >= values[q - j])
                                t.openBelow[l] |= 1u << q;
                        }
                        computed += e - j + 1;
                    }
                for (; pending; pending &= pending - 1) {
                    const int j = __builtin_ctz(pending);
                    t.sub[std::size_t(open)] = cols[j];
                    t.subRow[std::size_t(open)] = rows[l];
                    t.at[std::size_t(open++)] = l << 5 | std::size_t(j);
                    if (open == 32)
                        flush();
                }
            }
            if (open > 0)
                flush();
            std::uint32_t* sides = t.below + kk * row;
            for (std::size_t l = 0; l < row; ++l) {
                const std::uint32_t below = t.zmask[l * 2] | t.openBelow[l];
                sides[l] = below;
                allBelow &= below;
                anyBelow |= below;
            }
            for (std::size_t j = 0; j < n; ++j)
                states[j * row + kk] = (allBelow >> j & 1u) ? ROW_BELOW : ((anyBelow >> j & 1u) ? ROW_MIXED : ROW_ABOVE);
        }
        return computed;
    }

    // The grid index that a sample of voxel v along axis a is held at, or
    // -1 (see mapGrid).
    int gridIndexOf(int a, int v) const { return gridOf[a][std::size_t(v)]; }

    // Whether fill leaves a smoothed block's planes with BoundScratch's
    // known and below masks (see SmoothedPlanes).
    bool keepsMasks() const { return field.mode != 0 && bounded; }

    // The byte of the one chosen channel of every sample, and the tables
    // from such a byte to its sample and to whether that is on or below the
    // iso value.
    bool bytesAreSamples() const { return field.mode == 0 && single >= 0; }
    const float* byteValue() const { return singleValue; }
    const unsigned char* byteBelow() const { return singleBelow; }

    // grid[i][kk][l] := the byte of the sample of column cols[i], row
    // rows[l], slice slices[kk] for i < planes and every l, and states[i][kk]
    // the RowState of each of those grid rows. Reads the slice's voxel rows
    // a few dozen at a time, so each cache line read serves every column in
    // it. limit: as SlabPlanes::byteLimit.
    void transposeSlice(int kk, const int* cols, std::size_t planes, const int* rows, const int* slices,
                        std::size_t row, unsigned char* grid, unsigned char* states, int limit) const
    {
        const std::size_t rowBytes = std::size_t(width) * 3;
        const unsigned char* slice = data + std::size_t(slices[kk]) * height * rowBytes + std::size_t(single);
        const unsigned char* end = data + std::size_t(width) * std::size_t(height) * std::size_t(depth) * 3;
        constexpr std::size_t tile = 64; // whole cache lines of the grid
        const unsigned char* lines[tile];
        const std::size_t plane = row * row;
        auto consecutive = [](const int* v) {
            for (int j = 1; j < 16; ++j)
                if (v[j] != v[0] + j)
                    return false;
            return true;
        };
        for (std::size_t l0 = 0; l0 < row; l0 += tile) {
            const std::size_t count = std::min(tile, row - l0);
            for (std::size_t t = 0; t < count; ++t)
                lines[t] = slice + std::size_t(rows[l0 + t]) * rowBytes;
            // Sixteen consecutive rows of sixteen consecutive columns at a
            // time in vector registers where the processor has SSSE3.
            std::size_t fast = 0; // the leading groups of 16 rows that are consecutive
            while (simd && fast + 16 <= count && consecutive(rows + l0 + fast))
                fast += 16;
            for (std::size_t i = 0; i < planes;) {
                const std::size_t column = std::size_t(cols[i]) * 3;
                unsigned char* out = grid + (i * row + std::size_t(kk)) * row + l0;
                std::size_t t = 0;
                if (fast > 0 && i + 16 <= planes && consecutive(cols + i) &&
                    lines[fast - 1] + column + 48 <= end) {
#ifdef KV_HAVE_X86
                    for (; t < fast; t += 16)
                        transposeTile16(lines + t, column, out + t, plane);
#endif
                    for (std::size_t j = 0; j < 16; ++j, out += plane)
                        for (std::size_t u = t; u < count; ++u)
                            out[u] = lines[u][column + 3 * j];
                    i += 16;
                    continue;
                }
                for (; t < count; ++t)
                    out[t] = lines[t][column];
                ++i;
            }
        }
        // The states from the grid rows just written, whole rows at a time:
        // through the least and greatest byte where the table allows.
        for (std::size_t i = 0; i < planes; ++i) {
            const unsigned char* in = grid + (i * row + std::size_t(kk)) * row;
            bool all = true, any = false;
            if (limit >= 0) {
                unsigned char least = 255, most = 0;
                for (std::size_t l = 0; l < row; ++l) {
                    least = std::min(least, in[l]);
                    most = std::max(most, in[l]);
                }
                all = most <= limit;
                any = least <= limit;
            } else {
                unsigned char allBelow = 1, anyBelow = 0;
                for (std::size_t l = 0; l < row; ++l) {
                    allBelow &= singleBelow[in[l]];
                    anyBelow |= singleBelow[in[l]];
                }
                all = allBelow;
                any = anyBelow;
            }
            states[i * row + std::size_t(kk)] = all ? ROW_BELOW : (any ? ROW_MIXED : ROW_ABOVE);
        }
    }

    // Field::edgeVertex with the integer taps looked up, in two halves:
    // the position (returns mu) and the normal; held: the worker's
    // smoothed planes, or null.
    void edgeVertex(const int lo[3], int axis, float vlo, float vhi, float out[6], SmoothedPlanes* held) const
    {
        const float mu = edgePosition(lo, axis, vlo, vhi, out);
        edgeNormal(lo, axis, mu, vlo, vhi, out + 3, held);
    }
    float edgePosition(const int lo[3], int axis, float vlo, float vhi, float out[3]) const
    {
        const IsoSurface::Field& f = field;
        const double diff = double(vhi - vlo);
        const float mu = diff == 0.0 ? 0.5f : float(double(f.iso - vlo) / diff);
        for (int a = 0; a < 3; ++a)
            out[a] = f.scaled(lo[a]);
        const float t = (mu * f.cellSize + float(lo[axis]) * f.cellSize) * f.maxRes - f.half;
        out[axis] = std::clamp(t, f.scaled(lo[axis]), f.scaled(lo[axis] + 1));
        return mu;
    }
    void edgeNormal(const int lo[3], int axis, float mu, float vlo, float vhi, float out[3], SmoothedPlanes* held) const
    {
        const IsoSurface::Field& f = field;
        const double at = double(lo[axis]) + double(mu);
        // mu lies in [0, 1] (both differences round the same way); the
        // division stays for anything else.
        const bool inCell = mu >= 0.0f && mu <= 1.0f;
        const int mid = inCell ? voxelAt(axis, lo[axis], at) : f.voxelAt(axis, at);
        int base[3] = {voxel(0, lo[0]), voxel(1, lo[1]), voxel(2, lo[2])};
        base[axis] = mid;
        const int before = inCell ? voxelAt(axis, lo[axis] - 1, at - 1.0) : f.voxelAt(axis, at - 1.0);
        const int after = inCell ? voxelAt(axis, lo[axis] + 1, at + 1.0) : f.voxelAt(axis, at + 1.0);
        float g[3];
        if (!(grid ? gridTaps(lo, axis, mid, before, after, g) : planeTaps(lo, axis, mid, before, after, held, g)))
            for (int b = 0; b < 3; ++b) {
                int q[3] = {base[0], base[1], base[2]};
                q[b] = b == axis ? before : voxel(b, lo[b] - 1);
                const float down = value(q[0], q[2], q[1], held);
                q[b] = b == axis ? after : voxel(b, lo[b] + 1);
                const float up = value(q[0], q[2], q[1], held);
                g[b] = down - up;
            }
        // Vector::length and normalize, in their order of operations.
        const float length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        if (length > 0.0f) {
            out[0] = g[0] / length;
            out[1] = g[1] / length;
            out[2] = g[2] / length;
        } else {
            // Flat around the point: the cut edge itself still says which way
            // the values fall.
            out[0] = out[1] = out[2] = 0.0f;
            out[axis] = vlo > vhi ? 1.0f : -1.0f;
        }
    }

    const IsoSurface::Field& field;

private:
    // The planes of tapOffsets' centre and of its taps before and after
    // along x, and the centre's offset within its plane.
    struct TapPlanes
    {
        int centre, down, up;
        std::ptrdiff_t inPlane;
    };

    // Where edgeNormal's taps lie in planes first .. first + count - 1 of
    // the grid ([i][k][l], N + 1 values a row) when every tap is one of its
    // points: off the edge's axis lo +- 1, clamped into the grid (the step
    // outside reads the same voxel), along it the grid points of voxels mid,
    // before and after. centre: the offset of the centre point; down and
    // up: the offsets of the taps from it. False: some tap is not there.
    bool tapOffsets(const int lo[3], int axis, int mid, int before, int after, int first, int count,
                    std::ptrdiff_t& centreAt, std::ptrdiff_t down[3], std::ptrdiff_t up[3],
                    TapPlanes* at = nullptr) const
    {
        const int n = field.n;
        int centre[3], d[3], u[3];
        for (int b = 0; b < 3; ++b) {
            centre[b] = lo[b];
            d[b] = std::max(lo[b] - 1, 0);
            u[b] = std::min(lo[b] + 1, n);
        }
        const std::vector<int>& along = gridOf[axis];
        centre[axis] = along[std::size_t(mid)];
        d[axis] = along[std::size_t(before)];
        u[axis] = along[std::size_t(after)];
        centre[0] -= first;
        d[0] -= first;
        u[0] -= first;
        if ((centre[axis] | d[axis] | u[axis] | d[0]) < 0 || u[0] >= count || centre[0] >= count)
            return false;
        const std::ptrdiff_t row = std::ptrdiff_t(n) + 1;
        const std::ptrdiff_t stride[3] = {row * row, row, 1};
        centreAt = centre[0] * stride[0] + centre[1] * stride[1] + centre[2];
        for (int b = 0; b < 3; ++b) {
            down[b] = (d[b] - centre[b]) * stride[b];
            up[b] = (u[b] - centre[b]) * stride[b];
        }
        if (at) {
            at->centre = centre[0];
            at->down = d[0];
            at->up = u[0];
            at->inPlane = centre[1] * stride[1] + centre[2];
        }
        return true;
    }

    // edgeNormal's differences read straight from the byte grid.
    bool gridTaps(const int lo[3], int axis, int mid, int before, int after, float g[3]) const
    {
        std::ptrdiff_t centre, down[3], up[3];
        if (!tapOffsets(lo, axis, mid, before, after, gridFirst, gridPlanes, centre, down, up))
            return false;
        const unsigned char* at = grid + centre;
        for (int b = 0; b < 3; ++b)
            g[b] = singleValue[at[down[b]]] - singleValue[at[up[b]]];
        return true;
    }

    // The same for a smoothed run, from the worker's planes: false also
    // where a tap there is only known by its side.
    bool planeTaps(const int lo[3], int axis, int mid, int before, int after, const SmoothedPlanes* held,
                   float g[3]) const
    {
        std::ptrdiff_t centre, down[3], up[3];
        TapPlanes p;
        if (!held || !held->planes ||
            !tapOffsets(lo, axis, mid, before, after, held->first, held->count, centre, down, up, &p))
            return false;
        const float* at = held->planes + centre;
        if (held->known) {
            const std::ptrdiff_t i = p.centre, kl = p.inPlane;
            const std::uint32_t* known = held->known;
            const std::uint32_t mid = known[kl];
            if (!(mid >> p.down & mid >> p.up & 1u))
                return false;
            for (int b = 1; b < 3; ++b)
                if (!(known[kl + down[b]] >> i & known[kl + up[b]] >> i & 1u))
                    return false;
            for (int b = 0; b < 3; ++b)
                g[b] = at[down[b]] - at[up[b]];
            return true;
        }
        float d[3], u[3];
        for (int b = 0; b < 3; ++b) {
            d[b] = at[down[b]];
            u[b] = at[up[b]];
            if (!std::isfinite(d[b]) || !std::isfinite(u[b]))
                return false;
        }
        for (int b = 0; b < 3; ++b)
            g[b] = d[b] - u[b];
        return true;
    }

    const unsigned char* data;
    int width, height, depth;
#ifdef KV_HAVE_X86
    bool simd = __builtin_cpu_supports("ssse3");
#else
    bool simd = false;
#endif
    int channel[3][256];
    double channelD[3][256]; // channel as doubles, exactly
    int active[3] = {0, 0, 0}; // the channels of weight 1, in order
    int activeCount = 0;
    double weightSumD = 0.0;
    int radius = 0;
    std::vector<double> taps; // the kernel, [slice][row][column] offsets
    std::ptrdiff_t tapOffset[27] = {}; // a 3x3x3 kernel's taps from the centre voxel, in bytes
    std::vector<double> tapProduct;     // its terms: [tap][byte], the byte's channel value times the tap
    bool bounded = false; // see boundSmoothing
    bool classed = false;     // see classSums
    double classTap[4] = {}; // the tap of each class over the channels' weight
    unsigned char sumClass[766] = {};
    unsigned char byteClass[256] = {};
    bool classBounds = false; // byteClass[x]: bit 0 iff x <= belowMost, bit 1 iff x >= aboveLeast
    int belowMost = -1, aboveLeast = 256;
    // settleVoxels' bits: [slice][word][row][below, above], then a spare word.
    Mapped<std::uint64_t> settled;
    std::size_t settledWords = 0;
    const unsigned char* grid = nullptr;
    int gridFirst = 0, gridPlanes = 0; // the grid's planes: x indices gridFirst ..
    std::vector<int> gridOf[3]; // a grid index of each voxel index along each axis, or -1
    float valueOf[766];
    int single = -1; // the one channel chosen, or -1
    float singleValue[256];
    unsigned char singleBelow[256];
    std::vector<int> index[3];
    std::vector<double> rise[3]; // [a][m]: the least coordinate whose voxel is m or more; then +inf
};

// The two grid planes of a slab, a and b (x index i and i + 1, [k][l] with
// N + 1 values a row): float samples, or the bytes of the one chosen
// channel with the tables that map a byte to its sample and to whether that
// is on or below the iso value; and the RowState of each grid row.
struct SlabPlanes
{
    const float* a = nullptr;
    const float* b = nullptr;
    const unsigned char* byteA = nullptr;
    const unsigned char* byteB = nullptr;
    const float* byteValue = nullptr;
    const unsigned char* byteBelow = nullptr;
    int byteLimit = -2; // >= -1: byteBelow[x] is x <= byteLimit, for every byte x
    const unsigned char* stateA = nullptr;
    const unsigned char* stateB = nullptr;
    SmoothedPlanes* held = nullptr; // a smoothed run's planes, where a and b lie
};

// Marching cubes over the rows of cells from .. to - 1 of slab i (cells
// with x index i), all of them by default. ring holds the local vertex of
// every edge and corner of the current and the next row of cells; touched
// lists the slots set in each half, so a row clears only those. A sweep
// that stops before the last row leaves in carry what the next, from that
// row on, starts with.
void polygoniseSlab(const Sampler& sampler, int i, const SlabPlanes& planes, Scratch& scratch, Slab& out,
                    int from = 0, int to = -1, SlabCarry* carry = nullptr)
{
    const unsigned char* stateA = planes.stateA;
    const unsigned char* stateB = planes.stateB;
    const IsoSurface::Field& f = sampler.field;
    const int n = f.n;
    const int row = n + 1;
    // Seven kinds of weld slot per grid point: the x edge, the y and z edges
    // and the corner on the lower face, the same three on the upper face.
    std::vector<int>& ring = scratch.ring;
    if (ring.size() != std::size_t(2) * 7 * row)
        ring.assign(std::size_t(2) * 7 * row, -1);
    // Each slot of a half is listed once until the half is cleared: 7 * row
    // entries always suffice.
    int* touched[2];
    std::size_t touchedCount[2] = {0, 0};
    for (int h = 0; h < 2; ++h) {
        scratch.touched[h].resize(std::size_t(7) * row);
        touched[h] = scratch.touched[h].data();
    }
    auto slotIndex = [&](int kk, int kind, int ll) {
        return (std::size_t(kk & 1) * 7 + std::size_t(kind)) * std::size_t(row) + std::size_t(ll);
    };
    auto faceKey = [&](int kind, int kk, int ll) { return std::int32_t((kind * row + kk) * row + ll); };
    if (to < 0)
        to = n;
    // Neighbouring slabs are much alike: room for about the last one's output.
    if (from == 0) {
        out.verts.reserve(scratch.lastVerts + scratch.lastVerts / 8 + 64);
        out.faces.reserve(scratch.lastFaces + scratch.lastFaces / 8 + 192);
        out.upper.reserve(scratch.lastUpper + scratch.lastUpper / 8 + 32);
    }
    if (carry) {
        for (const auto& [slot, vertex] : *carry) {
            ring[std::size_t(slot)] = vertex;
            touched[from & 1][touchedCount[from & 1]++] = slot;
        }
        carry->clear();
    }
    const EdgeEnds* ends = edgeEnds().e;
    // Corner bits of each grid point of a row: a0, b0, b1, a1.
    std::vector<unsigned char>& bits = scratch.bits;
    bits.resize(std::size_t(row));
    // Bits (a, b) of the grid points of one grid row, and the row they hold.
    scratch.pairs[0].resize(std::size_t(row));
    scratch.pairs[1].resize(std::size_t(row));
    unsigned char* low = scratch.pairs[0].data();
    unsigned char* high = scratch.pairs[1].data();
    int pairsRow = -1;
    // A smoothed run's masks: bit i - first is plane a, the next plane b.
    const std::uint32_t* sides = planes.held ? planes.held->below : nullptr;
    const std::uint32_t* known = planes.held ? planes.held->known : nullptr;
    const unsigned sideShift = planes.held ? unsigned(i - planes.held->first) : 0u;
    auto pairOf = [&](std::size_t at, unsigned char* out) {
        if (planes.byteA) {
            const unsigned char *a = planes.byteA + at, *b = planes.byteB + at;
            if (planes.byteLimit >= 0) { // compares that vectorise
                const unsigned char limit = (unsigned char)planes.byteLimit;
                for (int l = 0; l <= n; ++l)
                    out[l] = (unsigned char)((a[l] <= limit) | (b[l] <= limit) << 1);
                return;
            }
            const unsigned char* below = planes.byteBelow;
            for (int l = 0; l <= n; ++l)
                out[l] = (unsigned char)(below[a[l]] | below[b[l]] << 1);
        } else if (sides) {
            const std::uint32_t* m = sides + at;
            for (int l = 0; l <= n; ++l)
                out[l] = (unsigned char)(m[l] >> sideShift & 3u);
        } else {
            const float *a = planes.a + at, *b = planes.b + at;
            const float iso = f.iso;
            for (int l = 0; l <= n; ++l)
                out[l] = (unsigned char)(unsigned(iso >= a[l]) | unsigned(iso >= b[l]) << 1);
        }
    };

    for (int k = from; k < to; ++k) {
        if (k > from) {
            const int h = (k + 1) & 1;
            for (std::size_t t = 0; t < touchedCount[h]; ++t)
                ring[std::size_t(touched[h][t])] = -1;
            touchedCount[h] = 0;
        }
        // A row of cells whose four grid rows lie on one side, all the same
        // one, has no surface.
        const unsigned char s0 = stateA[k];
        if (s0 != ROW_MIXED && stateA[k + 1] == s0 && stateB[k] == s0 && stateB[k + 1] == s0)
            continue;
        const std::size_t at0 = std::size_t(k) * row, at1 = at0 + row;
        // Each grid row's bits in both planes once: row k + 1's are the
        // next row of cells' row k.
        if (pairsRow != k)
            pairOf(at0, low);
        pairOf(at1, high);
        unsigned char* cornerBits = bits.data();
        for (int l = 0; l <= n; ++l)
            cornerBits[l] = (unsigned char)(low[l] | (high[l] >> 1) << 2 | (high[l] & 1) << 3);
        std::swap(low, high);
        pairsRow = k + 1;
        // Each edge's weld slot in this row of cells, less l.
        std::size_t rowSlot[12];
        for (int e = 0; e < 12; ++e)
            rowSlot[e] = slotIndex(k + ends[e].o[1], ends[e].kind, ends[e].o[2]);
        for (int l = 0; l < n; ++l) {
            // Eight cells at a time through runs on one side of the surface.
            if (l + 9 <= n) {
                std::uint64_t w0, w1;
                std::memcpy(&w0, &bits[std::size_t(l)], 8);
                std::memcpy(&w1, &bits[std::size_t(l) + 1], 8);
                if (w0 == w1 && (w0 == 0 || w0 == 0x0F0F0F0F0F0F0F0FULL)) {
                    l += 7;
                    continue;
                }
            }
            const int index = bits[std::size_t(l)] | bits[std::size_t(l) + 1] << 4;
            if (index == 0 || index == 255)
                continue;
            float v[8];
            if (planes.byteA) {
                const unsigned char *a0 = planes.byteA + at0 + l, *a1 = planes.byteA + at1 + l;
                const unsigned char *b0 = planes.byteB + at0 + l, *b1 = planes.byteB + at1 + l;
                const float* value = planes.byteValue;
                const float corners[8] = {value[a0[0]], value[b0[0]], value[b1[0]], value[a1[0]],
                                          value[a0[1]], value[b0[1]], value[b1[1]], value[a1[1]]};
                std::memcpy(v, corners, sizeof v);
            } else if (known) {
                // A value the bounds settled is found when an edge needs it.
                const float *a = planes.a, *b = planes.b;
                const float unknown = std::numeric_limits<float>::infinity();
                const std::size_t p0 = at0 + std::size_t(l), p1 = at1 + std::size_t(l);
                const unsigned k0 = unsigned(known[p0] >> sideShift), k1 = unsigned(known[p1] >> sideShift),
                               k2 = unsigned(known[p0 + 1] >> sideShift), k3 = unsigned(known[p1 + 1] >> sideShift);
                const float corners[8] = {k0 & 1u ? a[p0] : unknown,     k0 & 2u ? b[p0] : unknown,
                                          k1 & 2u ? b[p1] : unknown,     k1 & 1u ? a[p1] : unknown,
                                          k2 & 1u ? a[p0 + 1] : unknown, k2 & 2u ? b[p0 + 1] : unknown,
                                          k3 & 2u ? b[p1 + 1] : unknown, k3 & 1u ? a[p1 + 1] : unknown};
                std::memcpy(v, corners, sizeof v);
            } else {
                const float *a0 = planes.a + at0 + l, *a1 = planes.a + at1 + l;
                const float *b0 = planes.b + at0 + l, *b1 = planes.b + at1 + l;
                const float corners[8] = {a0[0], b0[0], b1[0], a1[0], a0[1], b0[1], b1[1], a1[1]};
                std::memcpy(v, corners, sizeof v);
            }

            auto makeVertex = [&](int e, std::size_t edgeAt) -> int {
                const EdgeEnds& edge = ends[e];
                const int* o = edge.o;
                const int kk = k + o[1], ll = l + o[2];
                touched[kk & 1][touchedCount[kk & 1]++] = int(edgeAt);
                const int lo[3] = {i + o[0], kk, ll};
                if (planes.held) // a corner whose side alone was known
                    for (const int c : {edge.lo, edge.hi})
                        if (!std::isfinite(v[c])) {
                            const int* at = IsoTables::cornerOffset[c];
                            v[c] = sampler.smoothedAt(sampler.voxel(0, i + at[0]), sampler.voxel(2, l + at[2]),
                                                      sampler.voxel(1, k + at[1]), planes.held);
                        }
                const int id = int(out.verts.size());
                out.verts.emplace_back();
                SlabVertex& made = out.verts.back();
                float* vert = made.v;
                const float mu = sampler.edgePosition(lo, edge.axis, v[edge.lo], v[edge.hi], vert);

                // A vertex on a grid corner is the same vertex for every edge
                // that meets there.
                int corner[3] = {lo[0], lo[1], lo[2]};
                bool onCorner = true;
                if (vert[edge.axis] == f.scaled(lo[edge.axis] + 1))
                    corner[edge.axis] += 1;
                else if (vert[edge.axis] != f.scaled(lo[edge.axis]))
                    onCorner = false;
                std::size_t cornerAt = 0;
                if (onCorner) {
                    cornerAt = slotIndex(corner[1], corner[0] == i ? 3 : 6, corner[2]);
                    if (ring[cornerAt] >= 0) {
                        out.verts.pop_back();
                        return ring[edgeAt] = ring[cornerAt];
                    }
                    touched[corner[1] & 1][touchedCount[corner[1] & 1]++] = int(cornerAt);
                }

                // A vertex on the lower face is the slab before's too whenever
                // that one reaches it, which it nearly always does: its normal
                // waits for the numbering, which makes it only for a vertex
                // the slab before lacks (see deferredNormal).
                const bool lower = onCorner ? corner[0] == i : (edge.axis != 0 && o[0] == 0);
                if (lower && i > 0) {
                    vert[3] = v[edge.lo];
                    vert[4] = v[edge.hi];
                    const std::uint32_t code =
                        std::uint32_t(edge.axis) | (onCorner && corner[edge.axis] != lo[edge.axis] ? 4u : 0u);
                    std::memcpy(&vert[5], &code, sizeof code);
                } else {
                    sampler.edgeNormal(lo, edge.axis, mu, v[edge.lo], v[edge.hi], vert + 3, planes.held);
                    out.samples += 6;
                }
                if (onCorner) {
                    ring[cornerAt] = id;
                    made.side = corner[0] == i ? SIDE_LOWER : SIDE_UPPER;
                    made.key = faceKey(FACE_CORNER, corner[1], corner[2]);
                } else if (edge.axis == 0) {
                    made.side = SIDE_INSIDE;
                    made.key = 0;
                } else {
                    made.side = o[0] ? SIDE_UPPER : SIDE_LOWER;
                    made.key = faceKey(edge.axis == 1 ? FACE_Y_EDGE : FACE_Z_EDGE, kk, ll);
                }
                if (made.side == SIDE_UPPER)
                    out.upper.push_back(id);
                return ring[edgeAt] = id;
            };
            auto vertexOf = [&](int e) -> int {
                const std::size_t edgeAt = rowSlot[e] + std::size_t(l);
                const int known = ring[edgeAt];
                return known >= 0 ? known : makeVertex(e, edgeAt);
            };

            const int* tri = IsoTables::triTable[index];
            for (int t = 0; t < 15 && tri[t] != -1; t += 3) {
                const int p = vertexOf(tri[t]);
                const int q = vertexOf(tri[t + 1]);
                const int r = vertexOf(tri[t + 2]);
                out.faces.push_back(p);
                out.faces.push_back(q);
                out.faces.push_back(r);
            }
        }
    }
    if (carry && to < n)
        for (std::size_t t = 0; t < touchedCount[to & 1]; ++t)
            carry->emplace_back(touched[to & 1][t], ring[std::size_t(touched[to & 1][t])]);
    for (int h = 0; h < 2; ++h)
        for (std::size_t t = 0; t < touchedCount[h]; ++t)
            ring[std::size_t(touched[h][t])] = -1;
    if (to < n)
        return;
    out.samples += std::int64_t(8) * n * n;
    scratch.lastVerts = out.verts.size();
    scratch.lastFaces = out.faces.size();
    scratch.lastUpper = out.upper.size();
}

// The normal polygoniseSlab left for lower-face vertex v of slab i > 0,
// which the slab before lacks: its edge from the face key and the code in
// the normal's place (axis, and 4 when the vertex lies on the edge's upper
// corner), the corner samples beside it; the taps read without the planes,
// whose values they equal.
void deferredNormal(const Sampler& sampler, int i, Slab& s, std::size_t v)
{
    const std::int64_t row = std::int64_t(sampler.field.n) + 1;
    float* vert = s.verts[v].v;
    std::uint32_t code;
    std::memcpy(&code, &vert[5], sizeof code);
    const int axis = int(code & 3u);
    int lo[3] = {i, int(s.verts[v].key / row % row), int(s.verts[v].key % row)};
    if (code & 4u)
        lo[axis] -= 1;
    const float vlo = vert[3], vhi = vert[4];
    float pos[3];
    const float mu = sampler.edgePosition(lo, axis, vlo, vhi, pos);
    sampler.edgeNormal(lo, axis, mu, vlo, vhi, vert + 3, nullptr);
    s.samples += 6;
    if (sampler.field.mode != 0)
        s.computed += 6;
}

} // namespace

void IsoSurface::sweep(int mode)
{
    Field field(*this, mode);
    Sampler sampler(*this, field);
    const int n = gridN;
    const std::size_t row = std::size_t(n) + 1;
    const std::size_t plane = row * row;

    // Voxel rows and slices of the grid, shared by every block.
    std::vector<int> rows(row), slices(row);
    for (std::size_t j = 0; j < row; ++j) {
        rows[j] = sampler.voxel(2, int(j));
        slices[j] = sampler.voxel(1, int(j));
    }

    // Slabs go in blocks that read their planes' voxels row by row (a short
    // run of columns at a time) and share the planes between neighbours;
    // a block's planes stay within a few MiB, and there are sixteen blocks
    // or more for the workers to share. The blocks depend on the run's
    // inputs alone, not on the number of threads, so a cancel at a step
    // keeps the same slabs on any thread count.
    const std::size_t budget = std::size_t(8) << 20;
    int block = int(std::min<std::size_t>(16, std::max<std::size_t>(2, budget / (plane * sizeof(float))) - 1));
    block = std::max(1, std::min(block, n / 16));
    // With one channel and no smoothing every sample is a voxel's byte.
    // Chunks of slabs then lay their bytes out x outermost first, slices in
    // parallel, reading a few cache lines of each voxel row for all the
    // chunk's columns; the slabs read their planes whole and the blocks can
    // be small.
    const bool bytes = sampler.bytesAreSamples() && n > 0;
    if (bytes)
        block = std::max(1, n / 128);
    int blocks = n > 0 ? (n + block - 1) / block : 0;
    int chunkBlocks = bytes ? std::max(1, 64 / block) : std::max(blocks, 1);
    std::vector<int> starts(std::size_t(blocks) + 1); // block b: slabs starts[b] .. starts[b + 1] - 1
    for (int b = 0; b <= blocks; ++b)
        starts[std::size_t(b)] = std::min(n, b * block);
    std::unique_ptr<unsigned char[]> grid, gridStates;
    std::vector<int> cols;
    if (bytes) {
        const std::size_t chunkPlanes = std::size_t(std::min(n, chunkBlocks * block)) + 1;
        grid.reset(new unsigned char[chunkPlanes * plane]);
        largePages(grid.get(), chunkPlanes * plane);
        gridStates.reset(new unsigned char[chunkPlanes * row]);
        cols.resize(row);
        for (std::size_t j = 0; j < row; ++j)
            cols[j] = sampler.voxel(0, int(j));
    }
    // With a table that never falls the bytes on or below the iso value are
    // those up to some byte.
    int byteLimit = -2;
    if (bytes) {
        const unsigned char* below = sampler.byteBelow();
        byteLimit = -1;
        while (byteLimit < 255 && below[byteLimit + 1])
            ++byteLimit;
        for (int x = byteLimit + 1; x < 256; ++x)
            if (below[x])
                byteLimit = -2;
    }

    std::vector<Slab> slabs(std::size_t(std::max(n, 0)));
    Parallel::PerWorker<Scratch> scratch;
    auto dialogue = Feedback::startProgress(QStringLiteral("Computing Isosurface..."), n);
    progress = dialogue.get();
    sampler.settleVoxels();
    // A smoothed block of sixteen slabs whose columns the bounds leave more
    // open than the average block's is halved: the workers share the dense
    // part of the volume in smaller steps, and no step keeps one of them
    // busy long after the others are done. Blocks of fewer than eight
    // slabs would cost more on one thread than they save on many.
    const std::vector<std::int64_t> open =
        sampler.keepsMasks() && block >= 16 ? sampler.openColumns() : std::vector<std::int64_t>();
    if (!open.empty()) {
        std::vector<std::int64_t> cost(std::size_t(blocks), 0);
        for (int b = 0; b < blocks; ++b)
            for (int i = starts[std::size_t(b)]; i < starts[std::size_t(b) + 1]; ++i)
                cost[std::size_t(b)] += open[std::size_t(sampler.voxel(0, i))];
        const std::int64_t total = std::accumulate(cost.begin(), cost.end(), std::int64_t(0));
        std::vector<int> split{0};
        for (int b = 0; b < blocks; ++b) {
            const int from = starts[std::size_t(b)], to = starts[std::size_t(b) + 1];
            if (cost[std::size_t(b)] * blocks > total && to - from == block)
                split.push_back(from + block / 2);
            split.push_back(to);
        }
        starts = split;
        blocks = int(starts.size()) - 1;
        chunkBlocks = std::max(blocks, 1);
    }
    // The smoothed blocks' masks, every worker's in one mapping: one map
    // and unmap a run, not one for each worker. Slots smaller than a large
    // page stay in small ones: workers sharing a large page would wait
    // while the first to touch it clears it whole.
    Mapped<std::uint32_t> maskPool;
    std::atomic<int> poolTaken{0};
    int poolSlots = sampler.keepsMasks() ? Parallel::threadCount() : 0;
    const bool poolPages = 2 * plane * sizeof(std::uint32_t) >= std::size_t(2) << 20;
    if (poolSlots > 0 && !maskPool.allocate(std::size_t(poolSlots) * 2 * plane, poolPages))
        poolSlots = 0;

    std::int64_t blocksRun = 0;
    for (int first = 0; first < blocks; first += chunkBlocks) {
        const int last = std::min(blocks, first + chunkBlocks);
        const int c0 = starts[std::size_t(first)]; // the chunk's first slab and plane
        if (grid) {
            const std::size_t planes = std::size_t(starts[std::size_t(last)] - c0) + 1;
            Parallel::forEach(0, std::int64_t(row), [&](std::int64_t kk) {
                sampler.transposeSlice(int(kk), cols.data() + c0, planes, rows.data(), slices.data(), row, grid.get(),
                                       gridStates.get(), byteLimit);
            });
            sampler.useGrid(grid.get(), c0, int(planes));
        }
        const std::int64_t ran = ParallelProgress::steps(
            *progress, last - first, [&](std::int64_t k) { return starts[std::size_t(first + k)]; },
            [&](std::int64_t k) {
                Scratch& s = scratch.local();
                const int i0 = starts[std::size_t(first + k)];
                const int i1 = starts[std::size_t(first + k) + 1];
                const int count = i1 - i0 + 1;
                if (grid) {
                    for (int i = i0; i < i1; ++i) {
                        SlabPlanes planes;
                        planes.byteA = grid.get() + std::size_t(i - c0) * plane;
                        planes.byteB = planes.byteA + plane;
                        planes.byteValue = sampler.byteValue();
                        planes.byteBelow = sampler.byteBelow();
                        planes.byteLimit = byteLimit;
                        planes.stateA = gridStates.get() + std::size_t(i - c0) * row;
                        planes.stateB = planes.stateA + row;
                        polygoniseSlab(sampler, i, planes, s, slabs[std::size_t(i)]);
                    }
                    return;
                }
                s.cols.resize(std::size_t(count));
                for (int j = 0; j < count; ++j)
                    s.cols[std::size_t(j)] = sampler.voxel(0, i0 + j);
                s.planes.resize(plane * std::size_t(count));
                s.states.resize(row * std::size_t(count));
                if (!s.bounds.known && poolSlots > 0) {
                    const int slot = poolTaken.fetch_add(1);
                    if (slot < poolSlots) {
                        s.bounds.known = maskPool.data() + std::size_t(slot) * 2 * plane;
                        s.bounds.below = s.bounds.known + plane;
                    }
                }
                SmoothedPlanes held;
                held.planes = s.planes.data();
                held.first = i0;
                held.count = count;
                // A few rows of cells of every slab at a time, their planes
                // filled just before, while the voxels under them are still
                // in the cache for the samples the normals find open. The
                // planes lead by what the normals reach: two grid rows past,
                // and every grid row whose slice is that one's (a plane's
                // rows not filled yet hold stale or unwritten values).
                const std::size_t rowsAtOnce = field.mode != 0 ? 8 : row;
                s.carry.resize(std::size_t(block));
                std::size_t filled = 0;
                for (std::size_t k0 = 0; k0 < std::size_t(n); k0 += rowsAtOnce) {
                    const std::size_t k1 = std::min(std::size_t(n), k0 + rowsAtOnce);
                    const int reach =
                        field.mode != 0 ? sampler.gridIndexOf(1, slices[std::min(k1 + 2, std::size_t(n))]) : -1;
                    const std::size_t fillTo = std::max(std::min(row, k1 + 3), std::size_t(reach) + 1);
                    sampler.fill(s.cols.data(), count, rows.data(), slices.data(), row, filled, fillTo, s.planes.data(),
                                 s.states.data(), s.bounds, held.computed);
                    filled = fillTo;
                    if (sampler.keepsMasks()) {
                        held.known = s.bounds.known;
                        held.below = s.bounds.below;
                    }
                    for (int i = i0; i < i1; ++i) {
                        Slab& out = slabs[std::size_t(i)];
                        const std::size_t j = std::size_t(i - i0);
                        SlabPlanes planes;
                        planes.a = s.planes.data() + j * plane;
                        planes.b = planes.a + plane;
                        planes.stateA = s.states.data() + j * row;
                        planes.stateB = planes.stateA + row;
                        if (field.mode != 0)
                            planes.held = &held;
                        polygoniseSlab(sampler, i, planes, s, out, int(k0), int(k1), &s.carry[j]);
                        out.computed += held.computed;
                        held.computed = 0;
                    }
                }
            },
            [](std::int64_t) {});
        blocksRun += ran;
        if (ran < last - first)
            break;
    }
    const int done = starts[std::size_t(blocksRun)];
    progress->setValue(n);
    dialogue.reset();
    progress = nullptr;
    sampler.useGrid(nullptr, 0, 0);
    sampler.releaseSettled();
    grid.reset();
    gridStates.reset();

    // The mesh's lists are sized without being filled: each element is
    // written once, where its slab is copied, so a fresh mesh of tens of
    // MiB faults in on every core, in large pages where the kernel allows.
    const std::size_t firstFace = mesh->faces.size();
    std::vector<std::size_t> faceBase(std::size_t(done) + 1, firstFace);
    for (int si = 0; si < done; ++si)
        faceBase[std::size_t(si) + 1] = faceBase[std::size_t(si)] + slabs[std::size_t(si)].faces.size() / 3;
    const std::size_t faceCount = faceBase[std::size_t(done)];
    auto grow = [&](auto& v, std::size_t size) {
        if (size <= v.capacity())
            return;
        const std::size_t used = v.size();
        v.reserve(size);
        largePages(v.data() + used, (size - used) * sizeof(v[0]));
    };

    // Numbering in sweep order: a vertex on the face between two slabs was
    // made by the earlier one when that one used it too. Each worker finds
    // the slab before's upper-face vertices in a table over the face keys,
    // set from them and cleared after, or, where a table per worker would
    // take much memory (grids of more than about 800 points a side), in
    // their (key, vertex) pairs sorted. The planes and their masks are no
    // longer needed.
    for (Scratch& s : scratch) {
        s.planes.release();
        s.bounds.own = std::vector<std::uint32_t>();
        s.bounds.known = s.bounds.below = nullptr;
    }
    maskPool.release();
    const bool tables = 3 * plane <= std::size_t(2) << 20;
    {
        Parallel::PerWorker<std::vector<int>> faceTables;
        Parallel::PerWorker<std::vector<std::pair<std::int32_t, int>>> sortedKeys;
        Parallel::forEach(0, done, [&](std::int64_t si) {
            Slab& s = slabs[std::size_t(si)];
            const Slab* before = si > 0 ? &slabs[std::size_t(si - 1)] : nullptr;
            std::vector<int>& table = faceTables.local();
            std::vector<std::pair<std::int32_t, int>>& sorted = sortedKeys.local();
            if (before && tables) {
                if (table.empty())
                    table.assign(std::size_t(3) * plane, -1);
                for (const int u : before->upper)
                    table[std::size_t(before->verts[std::size_t(u)].key)] = u;
            } else if (before) {
                sorted.clear();
                for (const int u : before->upper)
                    sorted.emplace_back(before->verts[std::size_t(u)].key, u);
                std::sort(sorted.begin(), sorted.end());
            }
            auto madeBefore = [&](std::int32_t key) {
                if (tables)
                    return table[std::size_t(key)];
                const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(key, -1));
                return it != sorted.end() && it->first == key ? it->second : -1;
            };
            s.rank.resize(s.verts.size());
            int count = 0;
            for (std::size_t v = 0; v < s.verts.size(); ++v) {
                if (before && s.verts[v].side == SIDE_LOWER) {
                    const int u = madeBefore(s.verts[v].key);
                    if (u >= 0) {
                        s.rank[v] = -2 - u;
                        continue;
                    }
                    s.rank[v] = count++;
                    deferredNormal(sampler, int(si), s, v);
                    continue;
                }
                s.rank[v] = count++;
            }
            if (before && tables)
                for (const int u : before->upper)
                    table[std::size_t(before->verts[std::size_t(u)].key)] = -1;
            s.newCount = count;
        });
    }

    const std::size_t firstVertex = mesh->vertices.size();
    std::vector<std::size_t> vertexBase(std::size_t(done) + 1, firstVertex);
    for (int si = 0; si < done; ++si) {
        vertexBase[std::size_t(si) + 1] = vertexBase[std::size_t(si)] + std::size_t(slabs[std::size_t(si)].newCount);
        if (mode == 1) {
            sampleCount += slabs[std::size_t(si)].samples;
            cacheHits += slabs[std::size_t(si)].samples - slabs[std::size_t(si)].computed;
        }
    }
    if (cacheHits < 0)
        cacheHits = 0;
    const std::size_t vertexCount = vertexBase[std::size_t(done)];
    grow(mesh->vertices, vertexCount);
    grow(mesh->normals, vertexCount);
    grow(mesh->colours, vertexCount);
    grow(mesh->faces, faceCount);
    {
        DeferConstruction defer;
        mesh->vertices.resize(vertexCount);
        mesh->normals.resize(vertexCount);
        mesh->colours.resize(vertexCount);
        mesh->faces.resize(faceCount);
    }
    // Each vertex's place in the mesh, found once for the faces that use
    // it (six or so each).
    const Vector colour(0.5f, 0.5f, 0.7f, 1.0f);
    Vector* const vertexData = mesh->vertices.data();
    Vector* const normalData = mesh->normals.data();
    Vector* const colourData = mesh->colours.data();
    Triangle* const faceData = mesh->faces.data();
    Parallel::forEach(0, done, [&](std::int64_t slab) {
        const std::size_t si = std::size_t(slab);
        Slab& s = slabs[si];
        s.global.resize(s.verts.size());
        for (std::size_t v = 0; v < s.verts.size(); ++v) {
            const int r = s.rank[v];
            if (r < 0) {
                s.global[v] = int(vertexBase[si - 1] + std::size_t(slabs[si - 1].rank[std::size_t(-2 - r)]));
                continue;
            }
            const std::size_t g = vertexBase[si] + std::size_t(r);
            s.global[v] = int(g);
            const float* p = s.verts[v].v;
            ::new (vertexData + g) Vector(p[0], p[1], p[2]);
            ::new (normalData + g) Vector(p[3], p[4], p[5]);
            ::new (colourData + g) Vector(colour);
        }
        s.verts = std::vector<SlabVertex>();
        s.upper = std::vector<int>();
        const std::size_t faces = s.faces.size() / 3;
        const int* global = s.global.data();
        const int* local = s.faces.data();
        Triangle* out = faceData + faceBase[si];
        for (std::size_t t = 0; t < faces; ++t) {
            Triangle* f = ::new (out + t) Triangle;
            f->index0 = global[local[t * 3]];
            f->index1 = global[local[t * 3 + 1]];
            f->index2 = global[local[t * 3 + 2]];
        }
        s.faces = std::vector<int>();
        s.global = std::vector<int>();
    });
    mesh->numverts = int(mesh->vertices.size());
    mesh->numfaces = int(mesh->faces.size());
}
