#pragma once
// The one builder of small synthetic volumes: every voxel from a function of
// its position. fillVoxels sets the sizes and the voxels only; fillVolume also
// what a load sets (largest side, grey flag, channels, histogram), for tests
// that draw or analyse the volume as if it were loaded.
#include "VolumeData.h"

#include <algorithm>
#include <array>
#include <cstring>

// f(x, y, z) -> {r, g, b}.
template <class F>
void fillVoxels(VolumeData& v, int w, int h, int d, F f)
{
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
    unsigned char* voxels = VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d));
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<unsigned char, 3> c = f(x, y, z);
                std::memcpy(voxels + size_t(v.index(x, y, z)) * 3, c.data(), 3);
            }
    v.replaceVoxels(voxels);
}

// greyscale marks the volume grey (one draw per slice).
template <class F>
void fillVolume(VolumeData& v, int w, int h, int d, bool greyscale, F f)
{
    fillVoxels(v, w, h, d, f);
    v.maxRes = std::max({w, h, d});
    v.greyscale = greyscale ? 1 : 0;
    v.hasR = v.hasG = v.hasB = 1;
    std::memset(v.histRGB, 0, sizeof v.histRGB);
    for (size_t i = 0, n = size_t(w) * size_t(h) * size_t(d) * 3; i < n; ++i)
        v.histRGB[v.voxels[i]][i % 3] += 1.0;
}
