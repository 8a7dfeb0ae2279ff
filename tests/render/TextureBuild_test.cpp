// The copies, mipmaps and brick plans behind the renderer's textures, without
// OpenGL: every texel against the voxel it must come from.
#include "TextureBuild.h"

#include "VolumeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace TextureBuild;

namespace {

// A volume whose red, green and blue bytes encode the voxel's position, so a
// texel shows which voxel it came from.
std::unique_ptr<VolumeData> codedVolume(int w, int h, int d)
{
    // Only the buffer goes to replaceVoxels, so the three sides are set by hand, with the same
    // values that size the buffer.
    auto v = std::make_unique<VolumeData>();
    v->width = w;
    v->height = h;
    v->depth = d;
    v->replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d)));
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // index() counts voxels and each voxel holds three bytes, hence the factor 3. The
                // cast comes first so that the product is formed in size_t.
                unsigned char* p = v->voxels + std::size_t(v->index(x, y, z)) * 3;
                // Each axis has its own weight, so a copy that swaps axes reads other bytes: voxel
                // (1, 0, 0) has red 8, (0, 1, 0) has 14 and (0, 0, 1) has 30. The sums wrap at
                // 256, so codes repeat in larger volumes, but a step along one axis always changes
                // the byte.
                p[0] = (unsigned char)(x * 7 + y * 13 + z * 29 + 1);
                p[1] = (unsigned char)(x * 3 + y * 5 + z * 11 + 2);
                p[2] = (unsigned char)(x + y * 17 + z * 19 + 3);
            }
    return v;
}

unsigned char red(const VolumeData& v, int x, int y, int z)
{
    return v.voxels[std::size_t(v.index(x, y, z)) * 3];
}

// The voxel behind texel (column, row) of slice k of a stack.
unsigned char expectedTexel(const VolumeData& v, StackAxis axis, int k, int column, int row)
{
    // A z slice is x by y, a y slice is x by z and an x slice is z by y. The x stack therefore
    // runs its columns along z, not along y.
    switch (axis) {
    case STACK_Z:
        return red(v, column, row, k);
    case STACK_Y:
        return red(v, column, k, row);
    case STACK_X:
        return red(v, k, row, column);
    }
    return 0;
}

} // namespace

// Copies each stack in two batches with two functions that take the same arguments, then compares
// the whole buffer, padding included, with expectedTexel. Mismatches are counted, so a broken
// stack gives one message instead of thousands.
TEST(TextureBuild, StackSlicesHoldTheRedByteOfTheirPlaneInEveryLayout)
{
    struct Case
    {
        int w, h, d;
    };
    // Odd sizes (rows that are not multiples of 4) and one large enough to
    // spread over many pieces.
    for (const Case c : {Case{7, 5, 3}, Case{1, 1, 1}, Case{67, 45, 33}}) {
        auto v = codedVolume(c.w, c.h, c.d);
        for (StackAxis axis : {STACK_Z, STACK_Y, STACK_X}) {
            const int count = stackCount(axis, c.w, c.h, c.d);
            const SliceSize s = stackSliceSize(axis, c.w, c.h, c.d);
            // The five extra bytes keep the stride apart from the slice size: 7 x 5 slices lie 40
            // bytes apart, not 35. A copy that packs its slices tightly, or pads its rows to 4
            // bytes, puts texels in the wrong place.
            const std::size_t stride = std::size_t(s.columns) * std::size_t(s.rows) + 5; // padding between slices
            // Two batches, the second starting inside the stack, on the
            // workers or on this thread.
            const int split = count / 2;
            for (auto copy : {copyStackSlices, copyStackSlicesHere}) {
                std::vector<unsigned char> out(stride * std::size_t(count), 0xEE);
                copy(*v, axis, 0, split, out.data(), stride);
                // The output pointer is that of the batch's first slice, not of slice 0, so the
                // caller moves it on by split strides.
                copy(*v, axis, split, count, out.data() + std::size_t(split) * stride, stride);
                int wrong = 0;
                for (int k = 0; k < count; ++k) {
                    for (int row = 0; row < s.rows; ++row)
                        for (int col = 0; col < s.columns; ++col)
                            wrong += out[std::size_t(k) * stride + std::size_t(row) * std::size_t(s.columns) +
                                         std::size_t(col)] != expectedTexel(*v, axis, k, col, row);
                    // The gap after each slice, the last one included, must still hold the fill
                    // value; a copy that writes past its slice fails here.
                    for (std::size_t p = std::size_t(s.columns) * std::size_t(s.rows); p < stride; ++p)
                        wrong += out[std::size_t(k) * stride + p] != 0xEE;
                }
                EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << "x" << c.d << " axis " << axis;
            }
        }
    }
}

TEST(TextureBuild, StackCountsAndSliceSizesFollowTheirAxis)
{
    // The three sides differ, so a count or size taken from the wrong axis cannot pass by chance.
    EXPECT_EQ(stackCount(STACK_Z, 256, 128, 64), 64);
    EXPECT_EQ(stackCount(STACK_Y, 256, 128, 64), 128);
    EXPECT_EQ(stackCount(STACK_X, 256, 128, 64), 256);
    const SliceSize z = stackSliceSize(STACK_Z, 256, 128, 64);
    const SliceSize y = stackSliceSize(STACK_Y, 256, 128, 64);
    const SliceSize x = stackSliceSize(STACK_X, 256, 128, 64);
    EXPECT_EQ(z.columns, 256);
    EXPECT_EQ(z.rows, 128);
    EXPECT_EQ(y.columns, 256);
    EXPECT_EQ(y.rows, 64);
    EXPECT_EQ(x.columns, 64);
    EXPECT_EQ(x.rows, 128);
}

TEST(TextureBuild, MipChainsHalveEachSideDownToOne)
{
    struct Case
    {
        int columns, rows;
        std::vector<std::pair<int, int>> levels;
    };
    // Sides halve rounding down and stay at 1 until the other side gets there too: 7 x 5 goes to 3
    // x 2, then 1 x 1. An empty side gives an empty chain, whose byte count must be 0.
    const Case cases[] = {
        {7, 5, {{7, 5}, {3, 2}, {1, 1}}},
        {1, 4, {{1, 4}, {1, 2}, {1, 1}}},
        {8, 1, {{8, 1}, {4, 1}, {2, 1}, {1, 1}}},
        {1, 1, {{1, 1}}},
        {0, 4, {}},
    };
    for (const Case& c : cases) {
        const std::vector<MipLevel> chain = mipChain(c.columns, c.rows);
        // This has to stop the test on a mismatch, as the loop below indexes both lists with the
        // same l.
        ASSERT_EQ(chain.size(), c.levels.size()) << c.columns << "x" << c.rows;
        // Levels are packed end to end without padding. For 7 x 5 the offsets are 0, 35 and 41,
        // and the total is 42 bytes.
        std::size_t offset = 0;
        for (std::size_t l = 0; l < chain.size(); ++l) {
            EXPECT_EQ(chain[l].columns, c.levels[l].first);
            EXPECT_EQ(chain[l].rows, c.levels[l].second);
            EXPECT_EQ(chain[l].offset, offset);
            offset += std::size_t(chain[l].columns) * std::size_t(chain[l].rows);
        }
        EXPECT_EQ(mipChainBytes(chain), offset);
    }
}

TEST(TextureBuild, MipLevelsAreRoundedMeansOfTheTexelsBelow)
{
    // 4 x 2, then 2 x 1, then 1 x 1.
    std::vector<MipLevel> chain = mipChain(4, 2);
    // One buffer holds the whole chain, here 8 + 2 + 1 = 11 bytes: level 1 is b[8] and b[9], level
    // 2 is b[10]. Only level 0 is filled in; buildMipmaps derives the rest in place.
    std::vector<unsigned char> b(mipChainBytes(chain));
    const unsigned char level0[8] = {0, 1, 10, 20, 2, 2, 30, 41};
    std::copy(level0, level0 + 8, b.begin());
    buildMipmaps(b.data(), chain);
    EXPECT_EQ(b[8], (0 + 1 + 2 + 2 + 2) / 4);     // 1.25 -> 1
    EXPECT_EQ(b[9], (10 + 20 + 30 + 41 + 2) / 4); // 25.25 -> 25
    // Level 1 has a single row, so that row counts twice: (1 + 25 + 1 + 25 + 2) / 4 = 13. Adding 2
    // before dividing by 4 rounds halves up.
    EXPECT_EQ(b[10], (b[8] + b[9] + b[8] + b[9] + 2) / 4);

    // A side of 1 averages along the other side only.
    chain = mipChain(1, 4);
    b.assign(mipChainBytes(chain), 0);
    const unsigned char column[4] = {1, 2, 200, 255};
    std::copy(column, column + 4, b.begin());
    buildMipmaps(b.data(), chain);
    EXPECT_EQ(b[4], 2);   // (1 + 2 + 1 + 2 + 2) / 4 = 1.5 rounded up
    EXPECT_EQ(b[5], 228); // (200 + 255) / 2 = 227.5 rounded up
    EXPECT_EQ(b[6], (2 + 228 + 1) / 2);
}

TEST(TextureBuild, MipChainsOfLargerSlicesMatchTheRoundedMeanEverywhere)
{
    // Wide rows take the sixteen-bytes-a-step road; odd ends and sides of 1
    // the byte road. Both must give the same means.
    for (const auto& size : {std::pair<int, int>{37, 23}, {128, 64}, {64, 1}, {1, 64}, {250, 3}}) {
        const std::vector<MipLevel> chain = mipChain(size.first, size.second);
        std::vector<unsigned char> b(mipChainBytes(chain));
        // A fixed start gives the same bytes on each run, so a failure can be repeated. Unsigned
        // arithmetic wraps without undefined behaviour, and the top byte is used because the low
        // bits of such a generator repeat quickly.
        unsigned state = 12345;
        for (std::size_t i = 0; i < std::size_t(size.first * size.second); ++i) {
            state = state * 1103515245u + 12345u;
            b[i] = (unsigned char)(state >> 24);
        }
        buildMipmaps(b.data(), chain);
        int wrong = 0;
        // Level 0 is the input, so checking starts at level 1. Each level is compared with the
        // means of the level just below it in the same buffer.
        for (std::size_t l = 1; l < chain.size(); ++l) {
            const MipLevel& s = chain[l - 1];
            const MipLevel& t = chain[l];
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c) {
                    // A side longer than 1 pairs texels 2c and 2c + 1; a side of 1 uses its only
                    // texel twice, which lets one formula serve both. With 37 columns the next
                    // level has 18, whose last texel reads columns 34 and 35, so column 36 is left
                    // out.
                    const int x0 = s.columns > 1 ? 2 * c : c, x1 = s.columns > 1 ? 2 * c + 1 : c;
                    const int y0 = s.rows > 1 ? 2 * r : r, y1 = s.rows > 1 ? 2 * r + 1 : r;
                    auto at = [&](int x, int y) { return unsigned(b[s.offset + std::size_t(y * s.columns + x)]); };
                    const unsigned mean = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4;
                    wrong += b[t.offset + std::size_t(r * t.columns + c)] != mean;
                }
        }
        EXPECT_EQ(wrong, 0) << size.first << "x" << size.second;
    }
}

TEST(TextureBuild, ChannelCopiesHoldEachChannelOfTheirSlices)
{
    auto v = codedVolume(67, 45, 9);
    const std::size_t slice = 67 * 45;
    std::vector<unsigned char> r(slice * 4), g(slice * 4), b(slice * 4);
    unsigned char* const out[3] = {r.data(), g.data(), b.data()};
    // The slice range is half open: 3, 4, 5 and 6 are copied, which is why each channel buffer
    // holds four slices.
    splitChannels(*v, 3, 7, out);
    int wrong = 0;
    for (int z = 3; z < 7; ++z)
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 67; ++x) {
                // Output starts at the first slice asked for, so z = 3 lands at offset 0.
                const std::size_t i = std::size_t(z - 3) * slice + std::size_t(y) * 67 + std::size_t(x);
                const unsigned char* p = v->voxels + std::size_t(v->index(x, y, z)) * 3;
                wrong += r[i] != p[0] || g[i] != p[1] || b[i] != p[2];
            }
    EXPECT_EQ(wrong, 0);
}

TEST(TextureBuild, BricksAreIndexedWithXOutermostAndCoverEveryVoxelOnce)
{
    const std::vector<BrickBounds> even = planBricks(256, 256, 64, 2);
    ASSERT_EQ(even.size(), 8u);
    for (const BrickBounds& b : even) {
        EXPECT_EQ(b.columns(), 128);
        EXPECT_EQ(b.rows(), 128);
        EXPECT_EQ(b.slices(), 32);
    }
    // b = (i * N + j) * N + k: brick 1 is the second along z, 2 along y, 4 along x.
    EXPECT_EQ(even[1].z0, 32);
    EXPECT_EQ(even[1].x0, 0);
    EXPECT_EQ(even[2].y0, 128);
    EXPECT_EQ(even[4].x0, 128);
    EXPECT_EQ(even[4].y0, 0);

    // Sizes that are not multiples of the brick count, and fewer voxels than
    // bricks on one axis.
    for (const auto& size : {std::vector<int>{7, 5, 3}, std::vector<int>{1, 9, 4}}) {
        // One voxel split between two bricks leaves one of them without any along x. Such a brick
        // must have an empty range, not share the voxel with its neighbour.
        const std::vector<BrickBounds> bricks = planBricks(size[0], size[1], size[2], 2);
        std::vector<int> hits(std::size_t(size[0] * size[1] * size[2]), 0);
        for (const BrickBounds& b : bricks)
            for (int z = b.z0; z < b.z1; ++z)
                for (int y = b.y0; y < b.y1; ++y)
                    for (int x = b.x0; x < b.x1; ++x)
                        ++hits[std::size_t((z * size[1] + y) * size[0] + x)];
        // A 0 would be a gap between bricks and a 2 an overlap.
        for (int h : hits)
            EXPECT_EQ(h, 1);
    }
}

TEST(TextureBuild, BrickCentresOfACubeSortFromLowXYAndHighZ)
{
    std::vector<Vector> centres;
    const std::vector<BrickBounds> bricks = planBricks(256, 256, 256, 2);
    // The last argument is the brick's number. It travels in w, so the brick can still be
    // identified after sorting.
    for (int b = 0; b < 8; ++b)
        centres.push_back(brickCentre(bricks[std::size_t(b)], 256, 256, 256, b));
    for (const Vector& c : centres) {
        // Centres are measured from the middle of the volume: a brick over 0 .. 128 of 256 has its
        // centre at 64 - 128 = -64.
        EXPECT_FLOAT_EQ(std::abs(c.x), 64.0f);
        EXPECT_FLOAT_EQ(std::abs(c.y), 64.0f);
        EXPECT_FLOAT_EQ(std::abs(c.z), 64.0f);
    }
    EXPECT_FLOAT_EQ(centres[5].x, 64.0f); // i = 1, j = 0, k = 1
    EXPECT_FLOAT_EQ(centres[5].y, -64.0f);
    EXPECT_FLOAT_EQ(centres[5].z, 64.0f);

    sortBrickCentres(centres);
    // The order is x ascending, then y ascending, then z descending. Brick 1 (k = 1, z = 64)
    // therefore precedes brick 0 (z = -64), and brick 6, at high x and y but low z, comes last.
    const int order[8] = {1, 0, 3, 2, 5, 4, 7, 6};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(int(centres[std::size_t(p)].w), order[p]) << "position " << p;
    EXPECT_FLOAT_EQ(centres.front().x, -64.0f);
    EXPECT_FLOAT_EQ(centres.front().y, -64.0f);
    EXPECT_FLOAT_EQ(centres.front().z, 64.0f);
    EXPECT_FLOAT_EQ(centres.back().x, 64.0f);
    EXPECT_FLOAT_EQ(centres.back().y, 64.0f);
    EXPECT_FLOAT_EQ(centres.back().z, -64.0f);
}

TEST(TextureBuild, BrickCopiesHoldTheirVoxelsAndFindEmptyBricks)
{
    // Upper half (y >= 4) empty, one voxel lit in brick 2 of the second volume.
    auto v = codedVolume(9, 8, 5);
    for (int z = 0; z < 5; ++z)
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 9; ++x)
                std::fill_n(v->voxels + std::size_t(v->index(x, y, z)) * 3, 3, 0);
    const std::vector<BrickBounds> bricks = planBricks(9, 8, 5, 2);
    for (int b = 0; b < 8; ++b) {
        const BrickBounds& bb = bricks[std::size_t(b)];
        // The fill value shows whether an empty brick is written too: copyBrick must store its
        // zeros as well as return false.
        std::vector<unsigned char> out(bb.bytes(), 0xEE);
        const bool any = copyBrick(*v, bb, out.data());
        // Recovers j from b = (i * 2 + j) * 2 + k. Bricks 2, 3, 6 and 7 have j = 1 and lie in the
        // cleared half.
        const int j = (b / 2) % 2;
        EXPECT_EQ(any, j == 0) << "brick " << b;
        int wrong = 0;
        for (int z = bb.z0; z < bb.z1; ++z)
            for (int y = bb.y0; y < bb.y1; ++y)
                for (int x = bb.x0; x < bb.x1; ++x) {
                    // Inside a brick x runs fastest, then y, then z, counted from the brick's own
                    // corner, with three bytes a voxel and no row padding.
                    const std::size_t i =
                        (std::size_t((z - bb.z0) * bb.rows() + (y - bb.y0)) * std::size_t(bb.columns()) +
                         std::size_t(x - bb.x0)) * 3;
                    const unsigned char* p = v->voxels + std::size_t(v->index(x, y, z)) * 3;
                    wrong += out[i] != p[0] || out[i + 1] != p[1] || out[i + 2] != p[2];
                }
        EXPECT_EQ(wrong, 0) << "brick " << b;
    }
    // One blue byte is enough to make a brick non-empty.
    v->voxels[std::size_t(v->index(8, 7, 4)) * 3 + 2] = 1;
    std::vector<unsigned char> out(bricks[7].bytes());
    EXPECT_TRUE(copyBrick(*v, bricks[7], out.data()));
}

TEST(TextureBuild, CellRangesHoldTheBytesASampleInTheCellCanRead)
{
    // 20 x 16 x 16 of 10, one voxel of 200 (green 7) at (9, 5, 5) and one of
    // 30 at (12, 5, 5): cells of 4, so 5 x 4 x 4 of them.
    auto v = std::make_unique<VolumeData>();
    v->width = 20, v->height = 16, v->depth = 16;
    v->replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(20, 16, 16)));
    for (int i = 0; i < 20 * 16 * 16; ++i)
        v->voxels[i * 3] = 10, v->voxels[i * 3 + 1] = 0, v->voxels[i * 3 + 2] = 0;
    unsigned char* bright = v->voxels + std::size_t(v->index(9, 5, 5)) * 3;
    bright[0] = 200, bright[1] = 7;
    v->voxels[std::size_t(v->index(12, 5, 5)) * 3] = 30;
    int counts[3];
    const std::vector<unsigned char> ranges = cellRanges(*v, 4, counts);
    ASSERT_EQ(counts[0], 5);
    ASSERT_EQ(counts[1], 4);
    ASSERT_EQ(counts[2], 4);
    ASSERT_EQ(ranges.size(), std::size_t(5 * 4 * 4 * 6));
    // Six bytes a cell, x fastest: cell (2, 1, 1) is number (1 * 4 + 1) * 5 + 2 = 27 and starts at
    // byte 162.
    auto cell = [&](int x, int y, int z) { return ranges.data() + ((z * 4 + y) * 5 + x) * 6; };
    struct Case {
        int x, y, z;
        int redLow, redHigh, greenHigh;
    } cases[] = {
        {2, 1, 1, 10, 200, 7}, // holds (9, 5, 5)
        {3, 1, 1, 10, 30, 0},  // holds (12, 5, 5), a neighbour of cell 2's voxels only up to x = 12
        {1, 1, 1, 10, 10, 0},  // x 4..7 reads up to x 8: not 9
        {2, 2, 1, 10, 10, 0},  // y 8..11 reads down to y 7: not 5
        {2, 1, 2, 10, 10, 0},
        {0, 1, 1, 0, 10, 0},   // at the border: the textures' black border
        {4, 2, 2, 0, 10, 0},
    };
    // A cell's range takes in one voxel beyond each of its faces, since a filtered sample near a
    // face blends in the neighbour. Cell 2 along x owns 8 .. 11 but reads 7 .. 12, cell 3 reads 11
    // .. 16. Past the volume's edge the value read is 0, which pulls the low end of border cells
    // down to 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.y << " " << k.z);
        const unsigned char* c = cell(k.x, k.y, k.z);
        EXPECT_EQ(c[0], k.redLow);
        EXPECT_EQ(c[1], k.redHigh);
        // Green has a range of its own: the cell holding voxel 12 reaches 30 in red while its
        // green stays at 0.
        EXPECT_EQ(c[3], k.greenHigh);
    }
}
