// Stacks above the texture-size limit: which source pixel and which file
// each voxel of the smaller volume comes from. The three roads sample
// differently (PNG truncates, the TIFF raster counts rows from the bottom,
// the 16-bit road rounds), so each gets its own expected source indices.
#include "TiffTestUtil.h"
#include "VolumeTestUtil.h"

#include <QImage>

#include <vector>

namespace {

// 20 x 10 pixels, three files, limit 8: f = 2.5, resampled 8 x 4 x 1,
// padded 8 x 8 x 8 with offsets 0, 2 and 3.
constexpr int kW = 20, kH = 10, kFiles = 3;

Rgb colour(int x, int y, int file)
{
    return Rgb{x * 10 + 1, y * 20 + 1, file * 50 + 1};
}

std::uint32_t value16(int x, int y, int file)
{
    return std::uint32_t(x * 1000 + y * 100 + file + 1);
}

enum Road { PNG, TIFF8, TIFF16 };

} // namespace

class ResampleTest : public VolumeTest
{
protected:
    QString writeStack(Road road)
    {
        const QString dir = subdir(QStringLiteral("road%1").arg(int(road)));
        for (int file = 0; file < kFiles; ++file) {
            const QString name = dir + QStringLiteral("s%1").arg(file);
            if (road == PNG) {
                QImage image(kW, kH, QImage::Format_RGB32);
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const Rgb c = colour(x, y, file);
                        image.setPixel(x, y, qRgb(c.r, c.g, c.b));
                    }
                EXPECT_TRUE(image.save(name + ".png", "PNG"));
                continue;
            }
            TiffSpec spec;
            spec.width = kW;
            spec.height = kH;
            if (road == TIFF8) {
                spec.samples = 3;
                spec.photometric = PHOTOMETRIC_RGB;
            } else {
                spec.bits = 16;
            }
            EXPECT_TRUE(writeTiff(name + ".tif", spec, [&](int x, int y, int s) {
                if (road == TIFF16)
                    return value16(x, y, file);
                const Rgb c = colour(x, y, file);
                return std::uint32_t(s == 0 ? c.r : s == 1 ? c.g : c.b);
            }));
        }
        return dir;
    }
};

TEST_F(ResampleTest, EachRoadTakesItsOwnSourcePixelsAndFilesForEveryVoxel)
{
    struct Case
    {
        const char* name;
        Road road;
        std::vector<int> xs, ys; // source column and row (from the top) per destination run
        std::vector<int> files;  // file of the k-th destination slice run
        std::vector<int> slices; // its slice in the volume
    } cases[] = {
        // Positions 0, 2.5, 5, 7.5, ... truncated; the last name fills the lowest slice.
        {"PNG truncates", PNG, {0, 2, 5, 7, 10, 12, 15, 17}, {0, 2, 5, 7}, {2, 0}, {3, 4}},
        // Columns rounded; rows int(9 - sy + 0.5) from the bottom: 9, 7, 4, 2.
        {"8-bit TIFF rounds columns and counts rows from the bottom", TIFF8, {0, 3, 5, 8, 10, 13, 15, 18},
         {0, 2, 5, 7}, {0, 2}, {4, 3}},
        {"16-bit TIFF rounds both", TIFF16, {0, 3, 5, 8, 10, 13, 15, 18}, {0, 3, 5, 8}, {0, 2}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vol = std::make_unique<VolumeData>();
        io.volume = vol.get();
        vol->maxDims = Int3{8, 8, 8};
        const QString dir = writeStack(c.road);
        ASSERT_TRUE(io.load_PNG(dir, CHANNEL_RGBA));
        ASSERT_EQ(vol->width, 8);
        ASSERT_EQ(vol->height, 8);
        ASSERT_EQ(vol->depth, 8);
        EXPECT_FLOAT_EQ(vol->resizeFactor.x, 2.5f);
        EXPECT_EQ(vol->maxRes, 8);
        EXPECT_EQ(io.offsetX, 0);
        EXPECT_EQ(io.offsetY, 2);
        EXPECT_EQ(io.offsetZ, 3);
        EXPECT_EQ(feedback.operations.back()->values, (std::vector<int>{0, 2}));

        std::size_t lit = 0;
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    lit += !(at(*vol, x, y, z) == (Rgb{0, 0, 0}));
        // Columns 0 and 7 fall to the border clear.
        EXPECT_EQ(lit, std::size_t(6 * 4 * 2));
        for (std::size_t k = 0; k < c.files.size(); ++k)
            for (std::size_t j = 0; j < c.ys.size(); ++j)
                for (std::size_t i = 1; i + 1 < c.xs.size(); ++i) {
                    const int x = c.xs[i], y = c.ys[j], file = c.files[k];
                    Rgb expected = colour(x, y, file);
                    if (c.road == TIFF16) {
                        const int v = int(value16(x, y, file));
                        const int l = int(v / 65535.0 * 255.0 + 0.5);
                        expected = Rgb{l, l, l};
                    }
                    EXPECT_EQ(at(*vol, int(i), 2 + int(j), c.slices[k]), expected) << i << ", " << j << ", " << k;
                }
        if (c.road == TIFF16) {
            ASSERT_TRUE(vol->is16bit);
            // The 16-bit slices keep the border the voxels lose.
            for (std::size_t k = 0; k < c.files.size(); ++k)
                for (std::size_t j = 0; j < c.ys.size(); ++j)
                    for (std::size_t i = 0; i < c.xs.size(); ++i)
                        EXPECT_EQ(vol->slices16[c.slices[k]][(2 + j) * 8 + i], value16(c.xs[i], c.ys[j], c.files[k]))
                            << i << ", " << j << ", " << k;
        }
    }
}
