#pragma once
// The 256^3 volume the analysis benchmarks and the peer scripts share: 400
// balls of radius 5 to 9 (red 200) in a background of red 50, with noise of
// +-20 on every channel, green and blue their own patterns. Written as a
// headerless RAW file (x fastest, 3 bytes a voxel) when the benchmark is
// given KESTRAVA_BENCH_VOLUME, so other tools filter the same bytes.
#include "VolumeData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace BenchVolume {

constexpr int edge = 256;

inline void make(VolumeData& v, int n = edge)
{
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(n, n, n)));
    v.width = v.sourceWidth = n;
    v.height = v.sourceHeight = n;
    v.depth = v.sourceDepth = n;
    std::mt19937 rng(2026);
    std::vector<unsigned char> inside(std::size_t(n) * n * n, 0);
    for (int b = 0; b < 400; ++b) {
        const int cx = int(rng() % unsigned(n)), cy = int(rng() % unsigned(n)), cz = int(rng() % unsigned(n));
        const int r = 5 + int(rng() % 5);
        for (int z = std::max(0, cz - r); z <= std::min(n - 1, cz + r); ++z)
            for (int y = std::max(0, cy - r); y <= std::min(n - 1, cy + r); ++y)
                for (int x = std::max(0, cx - r); x <= std::min(n - 1, cx + r); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r)
                        inside[(std::size_t(z) * n + y) * n + x] = 1;
    }
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const int noise = int(rng() % 41) - 20;
        const int red = (inside[i] ? 200 : 50) + noise;
        v.voxels[3 * i] = (unsigned char)red;
        v.voxels[3 * i + 1] = (unsigned char)((i * 2654435761u) >> 24);
        v.voxels[3 * i + 2] = (unsigned char)(inside[i] ? 120 + noise : 30);
    }
}

// Copies from's voxels into to, which takes from's sizes on its first copy:
// a fresh input for every run of a benchmark that edits in place.
inline void copy(VolumeData& to, const VolumeData& from)
{
    if (!to.voxels) {
        to.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(from.width, from.height, from.depth)));
        to.width = from.width;
        to.height = from.height;
        to.depth = from.depth;
    }
    std::memcpy(to.voxels, from.voxels, std::size_t(from.width) * from.height * from.depth * 3);
}

// FNV-1a of the voxel bytes: equal outputs, equal sums.
inline std::uint64_t checksum(const VolumeData& v)
{
    std::uint64_t h = 1469598103934665603ULL;
    const std::size_t bytes = std::size_t(v.width) * v.height * v.depth * 3;
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ v.voxels[i]) * 1099511628211ULL;
    return h;
}

inline void writeIfAsked(const VolumeData& v)
{
    const char* path = std::getenv("KESTRAVA_BENCH_VOLUME");
    if (!path || !*path)
        return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(v.voxels, 1, std::size_t(v.width) * v.height * v.depth * 3, f);
        std::fclose(f);
    }
}

} // namespace BenchVolume
