/*
 * Fills the volume in two stages: allocate sets up the buffer, sizes and empty histograms, then
 * storeSlice copies one image at a time and adds its pixel counts to histRGB.
 */
#include "ReceivedVolume.h"

#include "VolumeData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ReceivedVolume {

bool allocate(VolumeData& v, int x, int y, int z)
{
    const std::size_t bytes = VolumeData::voxelBytes(x, y, z);
    if (bytes == 0) {
        std::printf("ERROR: a received volume of %d x %d x %d voxels is outside the data model.\n", x, y, z);
        return false;
    }
    // Both checks come before the first change to v, which is what keeps the old volume intact on
    // failure.
    unsigned char* buffer = VolumeData::allocateBuffer(bytes);
    if (!buffer) {
        std::printf("ERROR: failed to allocate memory for a received volume of %d x %d x %d voxels.\n", x, y, z);
        return false;
    }
    v.replaceVoxels(buffer);
    v.width = v.sourceWidth = x;
    v.height = v.sourceHeight = y;
    v.depth = v.sourceDepth = z;
    // Nothing of the old volume may be read with the new sizes.
    v.releaseSlices16();
    v.is16bit = false;
    std::fill(std::begin(v.hist16), std::end(v.hist16), 0.0);
    // storeSlice only ever adds to histRGB, so it has to start from zero here.
    std::memset(v.histRGB, 0, sizeof v.histRGB);
    return true;
}

bool storeSlice(VolumeData& v, int index, const QImage& image)
{
    if (!v.voxels || index < 0 || index >= v.depth || image.isNull())
        return false;
    // In this format each pixel is one QRgb, which the cast of the scan line below relies on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // An image 300 wide fills only 256 columns of a volume 256 wide; a narrower one leaves the
    // remaining voxels as they were.
    const int columns = std::min(rgb.width(), v.width);
    const int rows = std::min(rgb.height(), v.height);
    std::array<std::array<unsigned, 256>, 3> counts{};
    for (int j = 0; j < rows; ++j) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(j));
        unsigned char* out = v.voxels + std::size_t(v.index(0, j, index)) * 3;
        for (int i = 0; i < columns; ++i, out += 3) {
            const int r = qRed(line[i]), g = qGreen(line[i]), b = qBlue(line[i]);
            out[0] = static_cast<unsigned char>(r);
            out[1] = static_cast<unsigned char>(g);
            out[2] = static_cast<unsigned char>(b);
            ++counts[0][r];
            ++counts[1][g];
            ++counts[2][b];
        }
    }
    // Counts are added, not replaced, so storing the same index twice counts its pixels twice.
    for (int c = 0; c < 3; ++c)
        for (int level = 0; level < 256; ++level)
            v.histRGB[level][c] += double(counts[c][level]);
    return true;
}

} // namespace ReceivedVolume
