#pragma once
// Small synthetic volumes for pixel tests: every voxel from a function of its
// position, with the histogram a load would count.
#include "VolumeData.h"

#include <algorithm>
#include <array>
#include <cstring>

// f(x, y, z) -> {r, g, b}; greyscale marks the volume grey (one draw per slice).
template <class F>
void fillVolume(VolumeData& v, int w, int h, int d, bool greyscale, F f)
{
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
    v.maxRes = std::max({w, h, d});
    v.greyscale = greyscale ? 1 : 0;
    v.hasR = v.hasG = v.hasB = 1;
    unsigned char* voxels = VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d));
    std::memset(v.histRGB, 0, sizeof v.histRGB);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<unsigned char, 3> c = f(x, y, z);
                unsigned char* p = voxels + size_t(v.index(x, y, z)) * 3;
                for (int k = 0; k < 3; ++k) {
                    p[k] = c[size_t(k)];
                    v.histRGB[c[size_t(k)]][k] += 1.0;
                }
            }
    v.replaceVoxels(voxels);
}
