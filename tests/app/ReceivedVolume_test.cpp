// A received volume entering the VolumeData: the allocation clears what the
// old volume left (16-bit slices, histograms) or refuses and keeps it; a
// slice copies only what lies inside both the image and the volume.
#include "ImageServerMessages.h"
#include "ReceivedVolume.h"
#include "VolumeData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 2x2x2 volume of bytes 1..24 with a 16-bit copy and histogram counts.
void oldVolume(VolumeData& v)
{
    // 2 x 2 x 2 voxels of three bytes make the 24 bytes filled below. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(ReceivedVolume::allocate(v, 2, 2, 2));
    for (int i = 0; i < 24; ++i)
        v.voxels[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(v.allocateSlices16(2, 4));
    v.is16bit = true;
    // Single marked cells are enough: the allocation test looks at exactly these two to see
    // whether the histograms were cleared.
    v.hist16[7] = 3;
    v.histRGB[5][1] = 9;
}

} // namespace

TEST(ReceivedVolume, AllocationClearsWhatTheOldVolumeLeft)
{
    VolumeData v;
    oldVolume(v);
    v.fileName = QStringLiteral("old.dat");
    ASSERT_TRUE(ReceivedVolume::allocate(v, 5, 4, 3));
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.sourceHeight, 4);
    EXPECT_EQ(v.depth, 3);
    // Three bytes for each voxel, 180 in all. ASSERT stops at the first wrong byte instead of
    // reporting each one.
    for (int i = 0; i < 5 * 4 * 3 * 3; ++i)
        ASSERT_EQ(v.voxels[i], 0);
    EXPECT_FALSE(v.is16bit);
    EXPECT_EQ(v.slices16, nullptr);
    EXPECT_EQ(v.hist16[7], 0.0);
    EXPECT_EQ(v.histRGB[5][1], 0.0);
    EXPECT_EQ(v.fileName, QStringLiteral("old.dat")); // the rest stays
}

TEST(ReceivedVolume, RefusedSizesKeepTheLoadedVolume)
{
    // Besides zero and negative sides there are products too large for an int. 65536 x 65536 is
    // 2^32, which wraps to 0 in 32 bits, so a check made after such a multiplication would see a
    // harmless size.
    const int sizes[][3] = {{0, 4, 4}, {4, -1, 4}, {4, 4, 0}, {100000, 100000, 100000}, {65536, 65536, 2}};
    for (const auto& s : sizes) {
        VolumeData v;
        oldVolume(v);
        // The same pointer, with its last byte still 24, shows that a refusal comes before the old
        // buffer is released or cleared.
        const unsigned char* before = v.voxels;
        EXPECT_FALSE(ReceivedVolume::allocate(v, s[0], s[1], s[2]));
        EXPECT_EQ(v.voxels, before);
        EXPECT_EQ(v.width, 2);
        EXPECT_EQ(v.voxels[23], 24);
        EXPECT_TRUE(v.is16bit);
    }
}

TEST(ReceivedVolume, SlicesCopyOnlyWhatBothImageAndVolumeHold)
{
    namespace M = ImageServerMessages;
    // The volume is 4 x 3 x 2, so copiedW and copiedH are the smaller of the image's and the
    // volume's sides: a 9 x 7 image gives 4 x 3, a 2 x 1 image gives 2 x 1. Valid indices are 0
    // and 1, and 2 is the first one refused.
    const struct
    {
        const char* name;
        int imageW, imageH, index;
        bool stored;
        int copiedW, copiedH;
    } cases[] = {
        {"same size", 4, 3, 1, true, 4, 3},
        {"larger image", 9, 7, 1, true, 4, 3},
        {"smaller image", 2, 1, 1, true, 2, 1},
        {"index past the depth", 4, 3, 2, false, 0, 0},
        {"negative index", 4, 3, -1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeData v;
        ASSERT_TRUE(ReceivedVolume::allocate(v, 4, 3, 2));
        const QImage image = M::slice(c.imageW, c.imageH, 5);
        EXPECT_EQ(ReceivedVolume::storeSlice(v, c.index, image), c.stored);
        // Each copied pixel counts once in the red histogram, so the sum over all levels is the
        // copied area: 12 for a full slice, 2 for the small image, 0 after a refusal.
        double counted = 0;
        for (int level = 0; level < 256; ++level)
            counted += v.histRGB[level][0];
        EXPECT_EQ(counted, double(c.copiedW * c.copiedH));
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const unsigned char* voxel = v.voxels + v.index(x, y, z) * 3;
                    // Voxels outside the copied area, including the whole other slice, must still
                    // hold the zeros of the allocation.
                    const bool copied = z == c.index && x < c.copiedW && y < c.copiedH;
                    const QRgb p = copied ? image.pixel(x, y) : qRgb(0, 0, 0);
                    ASSERT_EQ(voxel[0], qRed(p)) << x << " " << y << " " << z;
                    ASSERT_EQ(voxel[1], qGreen(p));
                    ASSERT_EQ(voxel[2], qBlue(p));
                }
        if (c.stored) {
            EXPECT_EQ(v.histRGB[5][2], double(c.copiedW * c.copiedH)); // blue is the seed
        }
    }

    // A volume that was never allocated has no slice 0, so even a valid image is refused.
    VolumeData none;
    EXPECT_FALSE(ReceivedVolume::storeSlice(none, 0, M::slice(1, 1, 0)));
    VolumeData v;
    ASSERT_TRUE(ReceivedVolume::allocate(v, 2, 2, 1));
    // Here the index is valid and the null image alone causes the refusal.
    EXPECT_FALSE(ReceivedVolume::storeSlice(v, 0, QImage()));
}
