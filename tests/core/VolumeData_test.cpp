/*
 * Checks the storage side of VolumeData: its initial state, voxel addressing, size limits, buffer
 * allocation and ownership, the 16-bit slices and the bounding box. A size passes through
 * voxelBytes, allocateBuffer supplies zeroed memory of that size, and replaceVoxels hands it to
 * the volume. Refusals are reported by return value (0, nullptr or false), so callers have to test
 * for them.
 */
#include "VolumeTestUtil.h"

#include <array>
#include <cstring>
#include <vector>

TEST(VolumeData, StartsUnloadedWithUnitDimensions)
{
    auto v = std::make_unique<VolumeData>();
    EXPECT_EQ(v->voxels, nullptr);
    EXPECT_EQ(v->width, 1);
    EXPECT_EQ(v->height, 1);
    EXPECT_EQ(v->depth, 1);
    EXPECT_EQ(v->fileType, FILE_NONE);
    EXPECT_FALSE(v->is16bit);
    EXPECT_EQ(v->slices16, nullptr);
    // The count is 1 even without slices, so slices16 is what tells whether there are any.
    EXPECT_EQ(v->slices16Count, 1);
    EXPECT_EQ(v->spacing.x, 1.0f);
    EXPECT_EQ(v->resizeFactor.z, 0.0f);
    EXPECT_EQ(v->histRGB[255][2], 0.0);
}

TEST(VolumeData, IndexRunsXFastestThenYThenZ)
{
    VolumeData v;
    v.width = 10;
    v.height = 20;
    v.depth = 30;
    // 3 * (10 * 20) + 2 * 10 + 1 = 621. The depth has no part in the sum.
    EXPECT_EQ(v.index(1, 2, 3), 621);
    EXPECT_EQ(v.index(9, 19, 29), 10 * 20 * 30 - 1);
}

// A voxel takes 3 bytes and the total must fit a signed 32-bit int: 715827882 * 3 = 2147483646
// fits, one voxel more does not. The result 0 means refused, also for zero or negative sides.
TEST(VolumeData, VoxelBytesRefusesWhatTheDataModelCannotHold)
{
    struct Case
    {
        std::int64_t w, h, d;
        std::size_t bytes;
    } cases[] = {
        {1, 1, 1, 3},
        {100, 80, 60, 1440000},
        {715827882, 1, 1, 2147483646}, // the largest volume
        {715827883, 1, 1, 0},
        {1024, 1024, 683, 0},          // 2,148,532,224 bytes
        {1024, 1024, 682, 2145386496},
        {65536, 65536, 65536, 0},      // wraps to 0 in 32 bits
        {0, 10, 10, 0},
        {10, -1, 10, 0},
        {10, 10, -2147483647 - 1, 0},
        {std::int64_t(1) << 40, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeData::voxelBytes(c.w, c.h, c.d), c.bytes) << c.w << " x " << c.h << " x " << c.d;
}

TEST(VolumeData, AllocatorReturnsZeroedAlignedBuffersOfEverySize)
{
    // The guarantees are the same with and without large pages.
    for (const bool largePages : {true, false})
        for (std::size_t bytes :
             {std::size_t(3), std::size_t(4096), std::size_t(1) << 20, std::size_t(5) << 20, std::size_t(2) << 20}) {
            unsigned char* p = VolumeData::allocateBuffer(bytes, largePages);
            ASSERT_NE(p, nullptr) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << bytes;
            // A mapped buffer's bytes start on a large page of their own.
            if (bytes >= std::size_t(1) << 20) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t(2) << 20), 0u) << bytes;
            }
            std::size_t nonZero = 0;
            // Counting first gives one failure per buffer instead of one per byte.
            for (std::size_t i = 0; i < bytes; ++i)
                nonZero += p[i] != 0;
            EXPECT_EQ(nonZero, 0u) << bytes;
            std::memset(p, 0xab, bytes); // the whole range is writable
            VolumeData::releaseBuffer(p);
        }
    VolumeData::releaseBuffer(nullptr);
    // A request of 2^40 bytes yields nullptr, not an exception.
    EXPECT_EQ(VolumeData::allocateBuffer(std::size_t(1) << 40), nullptr);
}

TEST(VolumeData, ReplacingVoxelsReleasesTheOldBuffer)
{
    VolumeData v;
    v.replaceVoxels(VolumeData::allocateBuffer(30));
    // The volume owns the buffer once it is passed on, so the test does not release it.
    unsigned char* second = VolumeData::allocateBuffer(60);
    v.replaceVoxels(second);
    EXPECT_EQ(v.voxels, second);
    v.replaceVoxels(second); // the same buffer again is no double release
    EXPECT_EQ(v.voxels, second);
}

TEST(VolumeData, FailedSliceAllocationKeepsTheOldSlices)
{
    VolumeData v;
    ASSERT_TRUE(v.allocateSlices16(3, 4));
    EXPECT_EQ(v.slices16Count, 3);
    EXPECT_EQ(v.slices16[2][3], 0);
    // A marker that shows the failed calls below neither free nor clear the existing slices.
    v.slices16[2][3] = 4242;
    EXPECT_FALSE(v.allocateSlices16(0, 4));
    EXPECT_FALSE(v.allocateSlices16(2, std::size_t(1) << 40));
    ASSERT_NE(v.slices16, nullptr);
    EXPECT_EQ(v.slices16Count, 3);
    EXPECT_EQ(v.slices16[2][3], 4242);
    v.releaseSlices16();
    EXPECT_EQ(v.slices16, nullptr);
    EXPECT_EQ(v.slices16Count, 1);
}

class BoundingBoxTest : public VolumeTest
{
};

// The extent is a difference, not a count: x from 1 to 8 gives 7, and a single voxel gives 0. An
// empty volume gives -8192 on each axis.
TEST_F(BoundingBoxTest, ExtentIsMaximumMinusMinimumOfTheNonEmptyVoxels)
{
    struct Case
    {
        std::vector<std::array<int, 3>> lit;
        Int3 extent;
    } cases[] = {
        {{{5, 6, 7}}, {0, 0, 0}},
        {{}, {-8192, -8192, -8192}},
        {{{1, 2, 3}, {8, 4, 9}}, {7, 2, 6}},
        {{{0, 0, 0}, {9, 9, 9}}, {9, 9, 9}},
    };
    // The same volume is refilled each time, so boundingBox() must not carry bounds over from the
    // previous case.
    for (const Case& c : cases) {
        fill(*vol, 10, 10, 10, [&](int x, int y, int z) {
            for (const auto& p : c.lit)
                if (p[0] == x && p[1] == y && p[2] == z)
                    return Rgb{0, 0, 1}; // one channel is enough to count
            return Rgb{0, 0, 0};
        });
        vol->boundingBox();
        EXPECT_EQ(vol->bboxExtent.x, c.extent.x);
        EXPECT_EQ(vol->bboxExtent.y, c.extent.y);
        EXPECT_EQ(vol->bboxExtent.z, c.extent.z);
    }
}
