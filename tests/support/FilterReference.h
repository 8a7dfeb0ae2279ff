#pragma once
// Direct per-voxel forms of the filter editor's four filters (clamped windows
// read from an unfiltered copy, sums in the table's order): the reference
// the filters' fast forms and the filter runs through the view are checked
// against.
#include "GaussianKernel.h"
#include "VolumeData.h"
#include "VolumeFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace FilterReference {

using Bytes = std::vector<unsigned char>;

struct Box
{
    int w, h, d;
    Bytes v;
    int at(int x, int y, int z, int c) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        z = std::clamp(z, 0, d - 1);
        return v[((std::size_t(z) * h + y) * w + x) * 3 + c];
    }
    unsigned char& out(Bytes& o, int x, int y, int z, int c) const
    {
        return o[((std::size_t(z) * h + y) * w + x) * 3 + c];
    }
};

inline Box snapshot(const VolumeData& v)
{
    return Box{v.width, v.height, v.depth,
               Bytes(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3)};
}

// Window offsets of one axis pair or triple: the slice (2D) or the cube (3D).
template <class F>
inline void window(int r, bool vol, F f)
{
    for (int dz = vol ? -r : 0; dz <= (vol ? r : 0); ++dz)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                f(dx, dy, dz);
}

inline Bytes referenceMean(const Box& b, int r, bool vol)
{
    Bytes o = b.v;
    for (int z = 0; z < b.d; ++z)
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                int sum = 0, n = 0;
                window(r, vol, [&](int dx, int dy, int dz) {
                    sum += b.at(x + dx, y + dy, z + dz, 0);
                    ++n;
                });
                const unsigned char m = static_cast<unsigned char>(int(float(sum) / float(n)));
                for (int c = 0; c < 3; ++c)
                    b.out(o, x, y, z, c) = m;
            }
    return o;
}

inline Bytes referenceMedian(const Box& b, int r, bool vol)
{
    Bytes o = b.v;
    std::vector<unsigned char> values;
    for (int z = 0; z < b.d; ++z)
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                values.clear();
                window(r, vol, [&](int dx, int dy, int dz) { values.push_back(b.at(x + dx, y + dy, z + dz, 0)); });
                std::sort(values.begin(), values.end());
                for (int c = 0; c < 3; ++c)
                    b.out(o, x, y, z, c) = values[values.size() / 2];
            }
    return o;
}

inline Bytes referenceGaussian(const Box& b, int n, double sigma, bool vol)
{
    GaussianKernel k;
    const GaussianKernel::Table3D t3 = vol ? k.kernel3D(sigma, n) : GaussianKernel::Table3D();
    const GaussianKernel::Table2D t2 = k.kernel2D(sigma, n);
    const int h = (n - 1) / 2;
    Bytes o = b.v;
    for (int z = 0; z < b.d; ++z)
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                for (int c = 0; c < 3; ++c) {
                    double s = 0.0;
                    window(h, vol, [&](int dx, int dy, int dz) {
                        const double wgt = vol ? t3[dz + h][dy + h][dx + h] : t2[dy + h][dx + h];
                        s += wgt * double(b.at(x + dx, y + dy, z + dz, c));
                    });
                    b.out(o, x, y, z, c) = static_cast<unsigned char>(int(std::floor(s + 0.5)));
                }
    return o;
}

inline Bytes referenceUnsharp(const Box& b, int n, double sigma, bool vol)
{
    Bytes o = referenceGaussian(b, n, sigma, vol);
    for (std::size_t i = 0; i < o.size(); ++i)
        o[i] = static_cast<unsigned char>(std::min(255, b.v[i] + std::max(0, b.v[i] - o[i])));
    return o;
}

// What the view's filter slot makes of a request: size is the radius for
// the median and the mean, the table width for the others; dim 1 filters in
// 3D, anything else in the slice; unknown types change nothing.
inline Bytes referenceFilter(const Box& b, int filterType, int size, double sigma, int dim)
{
    const bool vol = dim == 1;
    switch (filterType) {
    case FILTER_GAUSSIAN: return referenceGaussian(b, size, sigma, vol);
    case FILTER_MEDIAN: return referenceMedian(b, size, vol);
    case FILTER_UNSHARP: return referenceUnsharp(b, size, sigma, vol);
    case FILTER_MEAN: return referenceMean(b, size, vol);
    default: return b.v;
    }
}

} // namespace FilterReference
