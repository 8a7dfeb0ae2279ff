#pragma once
// Small volumes on disk for the file-road tests: a RAW pair and a PNG stack
// written by our own writers from a synthetic volume, and a 16-bit grey TIFF
// stack written through libtiff.
#include "SyntheticVolume.h"
#include "TiffTestUtil.h"
#include "VOLIO.h"

#include <QDir>
#include <QString>
#include <array>

// A 16 x 12 x 8 colour volume with a bright block in the middle.
inline void fillBlockVolume(VolumeData& v)
{
    fillVolume(v, 16, 12, 8, false, [](int x, int y, int z) {
        const bool inside = x >= 4 && x < 12 && y >= 3 && y < 9 && z >= 2 && z < 6;
        return inside ? std::array<unsigned char, 3>{240, 200, 160}
                      : std::array<unsigned char, 3>{static_cast<unsigned char>(x * 8), 0, static_cast<unsigned char>(z * 16)};
    });
}

// Writes name.dat / name.raw into dir; returns the header path.
inline QString writeRawVolume(const QString& dir, const QString& name)
{
    VolumeData v;
    fillBlockVolume(v);
    VOLIO io;
    io.volume = &v;
    const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".dat");
    return io.save_RAW(path) ? path : QString();
}

// Writes the slices of the block volume as PNG files into dir (created).
inline bool writePngStack(const QString& dir)
{
    QDir().mkpath(dir);
    VolumeData v;
    fillBlockVolume(v);
    // As every loader sets it: the stack's voxelscale.txt is this times the
    // voxel scale, and a zero there is refused when the stack is read.
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
    VOLIO io;
    io.volume = &v;
    return io.save_PNG(dir);
}

// n 16-bit grey slices "slice000.tif"... of w x h with a bright square.
inline bool writeTiff16Stack(const QString& dir, int w = 16, int h = 16, int n = 6)
{
    QDir().mkpath(dir);
    TiffSpec spec;
    spec.width = w;
    spec.height = h;
    spec.bits = 16;
    for (int z = 0; z < n; ++z) {
        const QString name = dir + QStringLiteral("/slice%1.tif").arg(z, 3, 10, QLatin1Char('0'));
        if (!writeTiff(name, spec, [w, h](int x, int y, int) -> std::uint32_t {
                return (x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4) ? 60000u : 500u;
            }))
            return false;
    }
    return true;
}

// n 8-bit RGB slices "ball000.tif"... of w x h: a warm-coloured ball of
// radius r around the middle on an empty (black) background.
inline bool writeTiffBallStack(const QString& dir, int w, int h, int n, double r)
{
    QDir().mkpath(dir);
    TiffSpec spec;
    spec.width = w;
    spec.height = h;
    spec.samples = 3;
    spec.photometric = PHOTOMETRIC_RGB;
    const std::uint32_t colour[3] = {230, 170, 90};
    for (int z = 0; z < n; ++z) {
        const QString name = dir + QStringLiteral("/ball%1.tif").arg(z, 3, 10, QLatin1Char('0'));
        const double dz = z + 0.5 - n / 2.0;
        if (!writeTiff(name, spec, [&](int x, int y, int s) -> std::uint32_t {
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                return dx * dx + dy * dy + dz * dz <= r * r ? colour[s] : 0u;
            }))
            return false;
    }
    return true;
}
