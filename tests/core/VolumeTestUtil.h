#pragma once
// Builders shared by the volume and reader tests: a VOLIO bound to a fresh
// volume with a recording Feedback, files in a temporary directory, small
// generated volumes and a checksum that shows two volumes equal.
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

class VolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        io.volume = vol.get();
        vol->maxDims = Int3{512, 512, 512};
    }

    QString path(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }
    // A directory path with the trailing '/' that the stack loaders expect.
    QString subdir(const QString& name) const
    {
        QDir(tmp.path()).mkpath(name);
        return path(name) + QLatin1Char('/');
    }

    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Fills the volume with w x h x d voxels of colour(x, y, z).
    static void fill(VolumeData& v, int w, int h, int d, const std::function<Rgb(int, int, int)>& colour)
    {
        fillVoxels(v, w, h, d, [&colour](int x, int y, int z) {
            const Rgb c = colour(x, y, z);
            return std::array<unsigned char, 3>{static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                                static_cast<unsigned char>(c.b)};
        });
    }

    static Rgb at(const VolumeData& v, int x, int y, int z)
    {
        const unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
        return Rgb{p[0], p[1], p[2]};
    }

    // FNV-1a over the dimensions and the voxel bytes.
    static std::uint64_t checksum(const VolumeData& v)
    {
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](unsigned char b) {
            h ^= b;
            h *= 1099511628211ull;
        };
        for (int d : {v.width, v.height, v.depth})
            for (int i = 0; i < 4; ++i)
                mix(static_cast<unsigned char>(d >> (8 * i)));
        if (v.voxels)
            for (std::size_t i = 0, n = std::size_t(v.width) * v.height * v.depth * 3; i < n; ++i)
                mix(v.voxels[i]);
        return h;
    }

    QTemporaryDir tmp;
    RecordingFeedback feedback;
    std::unique_ptr<VolumeData> vol = std::make_unique<VolumeData>();
    VOLIO io;
};
