/*
 * Rearranges interleaved RGB voxel bytes, stored x fastest, then y, then z, into what textures
 * need: one-channel slices along each axis, mipmap chains, separate channels, RGB bricks and value
 * ranges per cell. Apart from cellRanges, the copying functions write into buffers the caller has
 * sized beforehand. For mipmaps, mipChain lays out the levels, the caller fills level 0, and
 * buildMipmaps derives the rest in place. Larger jobs are cut into runs of rows or planes for the
 * workers, and each piece writes only its own part of the output, so no locking is needed.
 */
#include "TextureBuild.h"

#include "Parallel.h"
#include "VolumeData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards the intrinsics and the processor check alike. The SSSE3 functions carry their own target
// attribute, so the rest of the file needs no special compiler flag.
#define KV_HAVE_X86 1
#endif

namespace TextureBuild {

namespace {

// Rows of work per piece: enough to keep a piece well above the cost of
// scheduling it, small enough to spread a 512^3 volume over every core.
std::int64_t rowGrain(int rowBytes)
{
    // In bytes: rows of 512 RGB voxels are 1536 bytes, which gives 170 rows a piece. Rows above
    // the target still give 1, and an empty row cannot divide by 0.
    const std::int64_t target = 256 * 1024;
    const std::int64_t grain = target / std::max(1, rowBytes);
    return std::max<std::int64_t>(1, grain);
}

// Deinterleaves count RGB voxels into up to three channel rows (a null row
// is skipped). SSSE3 takes 16 voxels per step where the processor has it.
void deinterleaveScalar(const unsigned char* src, std::size_t count, unsigned char* r, unsigned char* g,
                        unsigned char* b)
{
    for (std::size_t i = 0; i < count; ++i, src += 3) {
        if (r)
            r[i] = src[0];
        if (g)
            g[i] = src[1];
        if (b)
            b[i] = src[2];
    }
}

#ifdef KV_HAVE_X86
// Returns how many voxels it handled, a multiple of 16, and leaves the rest to the scalar loop: of
// 50 voxels it does 48. It reads exactly 48 bytes a step, so it never goes past the end of src.
__attribute__((target("ssse3"))) std::size_t deinterleaveSsse3(const unsigned char* src, std::size_t count,
                                                                unsigned char* r, unsigned char* g, unsigned char* b)
{
    // Byte k of channel c sits at 3k + c of the 48 bytes a|b|c; each mask
    // picks one 16-byte part's share, -1 leaves a zero.
    const __m128i mask[3][3] = {
        {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13)},
        {_mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14)},
        {_mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)},
    };
    unsigned char* out[3] = {r, g, b};
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, src += 48) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        for (int c = 0; c < 3; ++c) {
            if (!out[c])
                continue;
            // The shuffles put each part's bytes in their final places with zeros elsewhere, so an
            // OR joins them. Green of voxel 5 is byte 16, the first byte of p1, and mask[1][1] has
            // its 0 at place 5.
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p0, mask[c][0]), _mm_shuffle_epi8(p1, mask[c][1])),
                                           _mm_shuffle_epi8(p2, mask[c][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + i), v);
        }
    }
    return i;
}
#endif

void deinterleave(const unsigned char* src, std::size_t count, unsigned char* r, unsigned char* g, unsigned char* b)
{
    std::size_t done = 0;
#ifdef KV_HAVE_X86
    // Asked once, on the first call; the initialisation of a local static is thread-safe, so
    // pieces on several workers may arrive here together.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        done = deinterleaveSsse3(src, count, r, g, b);
#endif
    // A null row must stay null: null plus an offset would pass the scalar loop's test and be
    // written to.
    deinterleaveScalar(src + done * 3, count - done, r ? r + done : nullptr, g ? g + done : nullptr,
                       b ? b + done : nullptr);
}

} // namespace

bool hasVoxels(const VolumeData* v)
{
    // The null test comes first, so a missing volume is simply one without voxels.
    return v && v->voxels && v->width > 0 && v->height > 0 && v->depth > 0;
}

int stackCount(StackAxis axis, int width, int height, int depth)
{
    switch (axis) {
    case STACK_Z:
        return depth;
    case STACK_Y:
        return height;
    case STACK_X:
        return width;
    }
    return 0;
}

// Row length first, then the number of rows. For STACK_X the rows run along z, which is why
// copyStack transposes there.
SliceSize stackSliceSize(StackAxis axis, int width, int height, int depth)
{
    switch (axis) {
    case STACK_Z:
        return {width, height};
    case STACK_Y:
        return {width, depth};
    case STACK_X:
        return {depth, height};
    }
    return {0, 0};
}

namespace {

// Rows [begin, end) in pieces on the workers, or all of them here.
template <class Body>
void forRows(bool here, std::int64_t begin, std::int64_t end, std::int64_t grain, const Body& body)
{
    // Here means one call on the calling thread covering the whole range; otherwise body is called
    // with parts of it and must not depend on their order.
    if (here)
        body(begin, end);
    else
        Parallel::forRange(begin, end, grain, Body(body));
}

// Copies the first byte of each voxel for the slices [first, last) into out, slice first + k
// starting at k * sliceStride. sliceStride must be at least one slice's size; any bytes beyond
// that are left as they were. The range is not checked against the volume, so it must lie within 0
// .. stackCount.
void copyStack(const VolumeData& v, StackAxis axis, int first, int last, unsigned char* out, std::size_t sliceStride,
               bool here)
{
    const int w = v.width, h = v.height, d = v.depth;
    const unsigned char* vox = v.voxels;
    const std::int64_t n = last - first;
    if (!vox || n <= 0)
        return;
    auto voxel = [&](int x, int y, int z) {
        // Widened before multiplying: a volume of 1024^3 voxels has over 3 * 10^9 bytes, more than
        // an int holds.
        return vox + ((std::size_t(z) * std::size_t(h) + std::size_t(y)) * std::size_t(w) + std::size_t(x)) * 3;
    };

    switch (axis) {
    case STACK_Y:
        // Slice y, row z. Pieces own runs of rows z and take the chunk's
        // slices side by side: voxel rows (y, z) for consecutive y are
        // consecutive in memory.
        forRows(here, 0, d, std::max<std::int64_t>(1, rowGrain(int(n) * w * 3)), [&](std::int64_t b, std::int64_t e) {
            // One step of z costs n rows of w voxels, hence the grain above. Each z is a different
            // row in every slice, so pieces never write the same bytes.
            for (std::int64_t z = b; z < e; ++z)
                for (std::int64_t k = 0; k < n; ++k)
                    deinterleave(voxel(0, first + int(k), int(z)), std::size_t(w),
                                 out + std::size_t(k) * sliceStride + std::size_t(z) * std::size_t(w), nullptr,
                                 nullptr);
        });
        break;
    case STACK_Z: {
        // One piece per run of output rows; each row reads one voxel row.
        const SliceSize s = stackSliceSize(axis, w, h, d);
        forRows(here, 0, n * s.rows, rowGrain(w * 3), [&](std::int64_t b, std::int64_t e) {
            for (std::int64_t r = b; r < e; ++r) {
                // r counts rows across all the slices: with 100 rows a slice, r = 250 is row 50 of
                // the third slice, voxel slice first + 2.
                const int k = first + int(r / s.rows);
                const int row = int(r % s.rows);
                const unsigned char* src = voxel(0, row, k);
                unsigned char* dst = out + std::size_t(r / s.rows) * sliceStride + std::size_t(row) * std::size_t(w);
                deinterleave(src, std::size_t(w), dst, nullptr, nullptr);
            }
        });
        break;
    }
    case STACK_X:
        // Slice x, row y, column z: a transpose, done through small tiles so
        // that reads take whole runs of voxels and writes whole cache lines.
        // Pieces own runs of rows y.
        forRows(here, 0, h, 4, [&](std::int64_t b, std::int64_t e) {
            const int tileZ = 64;
            // Each piece has its own tile: n runs of 64 bytes, run k collecting slice k's values
            // for consecutive z.
            std::vector<unsigned char> tile(std::size_t(n) * tileZ);
            for (int z0 = 0; z0 < d; z0 += tileZ) {
                // The last tile may be short: d = 100 gives runs of 64 and 36.
                const int nz = std::min(tileZ, d - z0);
                for (std::int64_t y = b; y < e; ++y) {
                    for (int z = 0; z < nz; ++z) {
                        const unsigned char* src = voxel(first, int(y), z0 + z);
                        // Voxels first .. last - 1 of one row are neighbours in memory, so this
                        // reads forward while it spreads them over the n runs.
                        for (std::int64_t k = 0; k < n; ++k)
                            tile[std::size_t(k) * tileZ + std::size_t(z)] = src[std::size_t(k) * 3];
                    }
                    // Row y of a slice starts at y * d, as its columns are the depth; the run for
                    // z0 goes z0 bytes into it.
                    unsigned char* dst = out + std::size_t(y) * std::size_t(d) + std::size_t(z0);
                    for (std::int64_t k = 0; k < n; ++k)
                        std::memcpy(dst + std::size_t(k) * sliceStride, &tile[std::size_t(k) * tileZ],
                                    std::size_t(nz));
                }
            }
        });
        break;
    }
}

} // namespace

// Spreads the work over the workers; the result is the same as from copyStackSlicesHere.
void copyStackSlices(const VolumeData& v, StackAxis axis, int first, int last, unsigned char* out,
                     std::size_t sliceStride)
{
    copyStack(v, axis, first, last, out, sliceStride, false);
}

// Does all the work on the calling thread.
void copyStackSlicesHere(const VolumeData& v, StackAxis axis, int first, int last, unsigned char* out,
                         std::size_t sliceStride)
{
    copyStack(v, axis, first, last, out, sliceStride, true);
}

// Halves both sides, rounding down but never below 1, until a 1 x 1 level is reached. 5 x 3 gives
// 5 x 3 at offset 0, 2 x 1 at 15 and 1 x 1 at 17. Sides below 1 give an empty chain.
std::vector<MipLevel> mipChain(int columns, int rows)
{
    std::vector<MipLevel> chain;
    if (columns < 1 || rows < 1)
        return chain;
    std::size_t offset = 0;
    for (;;) {
        chain.push_back({columns, rows, offset});
        offset += std::size_t(columns) * std::size_t(rows);
        if (columns == 1 && rows == 1)
            break;
        columns = std::max(1, columns / 2);
        rows = std::max(1, rows / 2);
    }
    return chain;
}

std::size_t mipChainBytes(const std::vector<MipLevel>& chain)
{
    if (chain.empty())
        return 0;
    // The levels are packed without gaps at one byte a texel, so the end of the last one is the
    // total: 17 + 1 = 18 for 5 x 3.
    const MipLevel& last = chain.back();
    return last.offset + std::size_t(last.columns) * std::size_t(last.rows);
}

namespace {

// One output row of a 2 x 2 reduction: o[c] = (a[2c] + a[2c+1] + b[2c] +
// b[2c+1] + 2) / 4, sixteen source bytes a step where SSSE3 is there.
std::size_t halveRowFast(const unsigned char* a, const unsigned char* b, unsigned char* o, int columns);
#ifdef KV_HAVE_X86
__attribute__((target("ssse3"))) std::size_t halveRowSsse3(const unsigned char* a, const unsigned char* b,
                                                            unsigned char* o, int columns)
{
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i two = _mm_set1_epi16(2);
    int c = 0;
    // Eight results need 16 bytes of each row, so the loop stops while a full step still fits and
    // returns the columns done.
    for (; c + 8 <= columns; c += 8) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * c));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * c));
        // maddubs with ones sums each pair of neighbouring bytes into 16 bits.
        __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(pa, ones), _mm_maddubs_epi16(pb, ones));
        // No overflow: four bytes and the rounding make at most 4 * 255 + 2 = 1022, and after the
        // shift the result fits a byte, so the pack does not clip.
        sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + c), _mm_packus_epi16(sum, sum));
    }
    return std::size_t(c);
}
#endif
std::size_t halveRowFast(const unsigned char* a, const unsigned char* b, unsigned char* o, int columns)
{
#ifdef KV_HAVE_X86
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return halveRowSsse3(a, b, o, columns);
#endif
    (void)a;
    (void)b;
    (void)o;
    (void)columns;
    // Nothing done: buildMipmaps then averages the whole row in its own loop.
    return 0;
}

} // namespace

// Level 0 must already be in buffer, which must hold mipChainBytes(chain) bytes. Each level is
// averaged from the one before, so they have to be built in order.
void buildMipmaps(unsigned char* buffer, const std::vector<MipLevel>& chain)
{
    for (std::size_t l = 1; l < chain.size(); ++l) {
        const MipLevel& src = chain[l - 1];
        const MipLevel& dst = chain[l];
        const unsigned char* s = buffer + src.offset;
        unsigned char* t = buffer + dst.offset;
        // A side of 1 has no pair to average: that axis reuses its one texel.
        const int dx = src.columns > 1 ? 1 : 0;
        // With dx or dy at 0 the same texels are added twice, so the sum still has four terms and
        // the division by 4 holds: a 1-wide column with 10 above 20 gives (60 + 2) / 4 = 15.
        const std::size_t dy = src.rows > 1 ? std::size_t(src.columns) : 0;
        for (int r = 0; r < dst.rows; ++r) {
            // Only whole pairs are read: a side of 5 makes 2 texels from the first four, and the
            // fifth does not enter the next level.
            const unsigned char* a = s + std::size_t(src.rows > 1 ? 2 * r : r) * std::size_t(src.columns);
            unsigned char* o = t + std::size_t(r) * std::size_t(dst.columns);
            // The fast row reads pairs in both directions, so it is used only when neither side is
            // 1. The loop below finishes the remaining columns with the same rounding.
            const int start = dx && dy ? int(halveRowFast(a, a + dy, o, dst.columns)) : 0;
            for (int c = start; c < dst.columns; ++c) {
                const std::size_t x = std::size_t(src.columns > 1 ? 2 * c : c);
                const unsigned sum = unsigned(a[x]) + a[x + dx] + a[x + dy] + a[x + dy + dx];
                o[c] = (unsigned char)((sum + 2) / 4);
            }
        }
    }
}

// Splits the slices [z0, z1) into three planes packed from z0 on, each of (z1 - z0) * height *
// width bytes. All three pointers must be valid, since offsets are added to them without a test.
void splitChannels(const VolumeData& v, int z0, int z1, unsigned char* const out[3])
{
    const int w = v.width, h = v.height;
    if (!v.voxels || z1 <= z0)
        return;
    const std::int64_t rows = std::int64_t(z1 - z0) * h;
    const unsigned char* base = v.voxels + std::size_t(z0) * std::size_t(h) * std::size_t(w) * 3;
    unsigned char* r = out[0];
    unsigned char* g = out[1];
    unsigned char* b = out[2];
    Parallel::forRange(0, rows, rowGrain(w * 3), [&](std::int64_t first, std::int64_t end) {
        // Rows follow each other in memory even across slices, so a piece is one unbroken run of
        // voxels.
        const std::size_t i0 = std::size_t(first) * std::size_t(w);
        const std::size_t i1 = std::size_t(end) * std::size_t(w);
        deinterleave(base + i0 * 3, i1 - i0, r + i0, g + i0, b + i0);
    });
}

// The part of splitChannels for rows [row0, row1), done on the calling thread. Rows are counted
// from slice z0 and may run on into later slices: with height 100, row 100 is the first of slice
// z0 + 1. out points to the start of the whole planes, not of this part, so calls for separate row
// ranges can fill the same planes.
void splitChannelRows(const VolumeData& v, int z0, std::int64_t row0, std::int64_t row1, unsigned char* const out[3])
{
    const int w = v.width, h = v.height;
    if (!v.voxels || row1 <= row0)
        return;
    const unsigned char* base = v.voxels + std::size_t(z0) * std::size_t(h) * std::size_t(w) * 3;
    const std::size_t i0 = std::size_t(row0) * std::size_t(w);
    const std::size_t i1 = std::size_t(row1) * std::size_t(w);
    deinterleave(base + i0 * 3, i1 - i0, out[0] + i0, out[1] + i0, out[2] + i0);
}

std::vector<BrickBounds> planBricks(int width, int height, int depth, int perAxis)
{
    const int n = std::max(1, perAxis);
    // Neighbouring bricks use the same bound, so they neither overlap nor leave a gap: size 10 in
    // 3 parts gives 0, 3, 6, 10. The product is taken in 64 bits. With more parts than voxels some
    // bricks are empty, which copyBrick reports as false.
    auto bound = [n](int size, int i) { return int(std::int64_t(size) * i / n); };
    std::vector<BrickBounds> bricks;
    bricks.reserve(std::size_t(n) * std::size_t(n) * std::size_t(n));
    // z varies fastest and x slowest, the reverse of the voxel order, so a brick's place in the
    // list is (i * n + j) * n + k.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                bricks.push_back({bound(width, i), bound(width, i + 1), bound(height, j), bound(height, j + 1),
                                  bound(depth, k), bound(depth, k + 1)});
    return bricks;
}

Vector brickCentre(const BrickBounds& brick, int width, int height, int depth, int b)
{
    auto centre = [](int lo, int hi, int size) {
        // Maps the volume to -128 .. 128 on each axis whatever its size: voxels 3 .. 6 of 10 have
        // their middle at 4.5, giving (0.45 - 0.5) * 256 = -12.8.
        return float((float(lo + hi) * 0.5f / float(size) - 0.5f) * 256.0f);
    };
    // b goes along as the fourth component, so it stays with its centre when the list is sorted.
    return Vector(centre(brick.x0, brick.x1, width), centre(brick.y0, brick.y1, height),
                  centre(brick.z0, brick.z1, depth), float(b));
}

void sortBrickCentres(std::vector<Vector>& centres)
{
    // Ordered by Vector's own comparison; centres it ranks as equal keep their order.
    std::stable_sort(centres.begin(), centres.end());
}

// Copies the brick's voxels tightly packed into out, three bytes each, and returns whether any
// byte is non-zero. An empty brick or a volume without voxels returns false with out untouched; an
// all-black brick returns false too, but is copied.
bool copyBrick(const VolumeData& v, const BrickBounds& brick, unsigned char* out)
{
    const int w = v.width, h = v.height;
    const std::size_t rowBytes = std::size_t(std::max(0, brick.columns())) * 3;
    const int rows = brick.rows();
    if (!v.voxels || rowBytes == 0 || rows <= 0 || brick.slices() <= 0)
        return false;
    const std::int64_t total = std::int64_t(rows) * brick.slices();
    // Pieces over the brick's rows; each reports whether its rows hold a
    // voxel, merged in piece order (an OR: the order cannot change it).
    return Parallel::reduce(
        0, total, rowGrain(int(rowBytes)), 0,
        [&](int& any, std::int64_t b, std::int64_t e) {
            unsigned char seen = 0;
            for (std::int64_t r = b; r < e; ++r) {
                // r counts rows through the brick's slices: with 4 rows a slice, r = 9 is row 1 of
                // the brick's third slice.
                const int z = brick.z0 + int(r / rows);
                const int y = brick.y0 + int(r % rows);
                const unsigned char* src =
                    v.voxels + ((std::size_t(z) * std::size_t(h) + std::size_t(y)) * std::size_t(w) + std::size_t(brick.x0)) * 3;
                unsigned char* dst = out + std::size_t(r) * rowBytes;
                std::memcpy(dst, src, rowBytes);
                // Collects every byte with an OR and tests it once at the end, so the copy is
                // always complete and the loop has no early exit.
                for (std::size_t i = 0; i < rowBytes; ++i)
                    seen |= src[i];
            }
            any = any || seen != 0;
        },
        [](int& result, int piece) { result = result || piece; }) != 0;
}

// Gives six bytes per cell, least and most of each channel, with x varying fastest. The counts are
// cleared first, so they are 0 whenever the result is empty.
std::vector<unsigned char> cellRanges(const VolumeData& volume, int edge, int counts[3])
{
    counts[0] = counts[1] = counts[2] = 0;
    if (!hasVoxels(&volume) || edge < 1)
        return {};
    const int W = volume.width, H = volume.height, D = volume.depth;
    const int size[3] = {W, H, D};
    for (int a = 0; a < 3; ++a)
        counts[a] = (size[a] + edge - 1) / edge;
    // Rounded up above: size 100 with edge 32 makes 4 cells, the last of them partial.
    const int cx = counts[0], cy = counts[1], cz = counts[2];
    // Cell c of an axis reads the voxels c * edge - 1 .. (c + 1) * edge,
    // clamped; one beyond the volume on either side is the black border.
    auto span = [edge](int c, int n, int& lo, int& hi) {
        // hi is exclusive. With edge 32, cell 1 gets lo = 31 and hi = 65, one voxel more than its
        // own 32 .. 63 on either side, so neighbouring cells overlap. The return value tells
        // whether the unclamped span left the volume.
        lo = std::max(0, c * edge - 1);
        hi = std::min(n, (c + 1) * edge + 1);
        return c * edge - 1 < 0 || (c + 1) * edge + 1 > n;
    };
    // Separably, as (least, most) per channel: along x per row, then along y
    // per plane, then along z; the first two per plane on the workers.
    using Range = std::array<unsigned char, 6>;
    // Least 255 and most 0 change nothing when merged, so any range can start from this.
    const Range empty = {255, 0, 255, 0, 255, 0};
    auto merge = [](Range& into, const Range& r) {
        for (int k = 0; k < 3; ++k) {
            into[2 * k] = std::min(into[2 * k], r[2 * k]);
            into[2 * k + 1] = std::max(into[2 * k + 1], r[2 * k + 1]);
        }
    };
    std::vector<Range> planes(size_t(D) * size_t(cy) * size_t(cx), empty);
    Parallel::forRange(0, D, 1, [&](std::int64_t z0, std::int64_t z1) {
        // Scratch for one plane, reused for the next: every entry is assigned again before it is
        // read. Each plane z writes only its own part of planes, so the workers do not collide.
        std::vector<Range> rows(size_t(H) * size_t(cx));
        for (std::int64_t z = z0; z < z1; ++z) {
            for (int y = 0; y < H; ++y) {
                const unsigned char* row = volume.voxels + size_t(volume.index(0, y, int(z))) * 3;
                for (int c = 0; c < cx; ++c) {
                    int lo, hi;
                    span(c, W, lo, hi);
                    unsigned char least[3] = {255, 255, 255}, most[3] = {0, 0, 0};
                    for (const unsigned char* v = row + size_t(lo) * 3; v < row + size_t(hi) * 3; v += 3)
                        for (int k = 0; k < 3; ++k) {
                            least[k] = std::min(least[k], v[k]);
                            most[k] = std::max(most[k], v[k]);
                        }
                    rows[size_t(y) * size_t(cx) + size_t(c)] = {least[0], most[0], least[1], most[1], least[2], most[2]};
                }
            }
            for (int c = 0; c < cy; ++c) {
                int lo, hi;
                span(c, H, lo, hi);
                for (int x = 0; x < cx; ++x) {
                    Range& r = planes[(size_t(z) * size_t(cy) + size_t(c)) * size_t(cx) + size_t(x)];
                    // Merges the finished row ranges instead of the voxels, so each voxel's row is
                    // scanned along x only once per cell column it touches.
                    for (int y = lo; y < hi; ++y)
                        merge(r, rows[size_t(y) * size_t(cx) + size_t(x)]);
                }
            }
        }
    });
    std::vector<unsigned char> ranges(size_t(cx) * size_t(cy) * size_t(cz) * 6);
    for (int z = 0; z < cz; ++z) {
        int zlo, zhi;
        const bool zBorder = span(z, D, zlo, zhi);
        for (int y = 0; y < cy; ++y) {
            int ylo, yhi;
            const bool yBorder = span(y, H, ylo, yhi);
            for (int x = 0; x < cx; ++x) {
                int xlo, xhi;
                // span must run for x in any case because it sets xlo and xhi, so it stands first,
                // ahead of the short-circuiting terms.
                const bool border = span(x, W, xlo, xhi) || yBorder || zBorder;
                Range r = empty;
                for (int k = zlo; k < zhi; ++k)
                    merge(r, planes[(size_t(k) * size_t(cy) + size_t(y)) * size_t(cx) + size_t(x)]);
                // The black border lowers the least values to 0; the most values need no change,
                // as 0 cannot raise them.
                if (border)
                    r[0] = r[2] = r[4] = 0;
                std::copy(r.begin(), r.end(), ranges.data() + ((size_t(z) * size_t(cy) + size_t(y)) * size_t(cx) + size_t(x)) * 6);
            }
        }
    }
    return ranges;
}

} // namespace TextureBuild
