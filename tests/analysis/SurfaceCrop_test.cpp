// Crop against the surfaces the extractor makes: balls inside the volume and
// cut open by its faces, shapes open on several faces, a cancelled
// extraction, and the surfaces that enclose nothing.
#include "SurfaceCrop.h"

#include "IsoSurface.h"
#include "Parallel.h"
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int n = 64;
constexpr int iso = 129;

struct IdentityLut
{
    unsigned char t[256][3];
    IdentityLut()
    {
        for (int v = 0; v < 256; ++v)
            t[v][0] = t[v][1] = t[v][2] = (unsigned char)v;
    }
    const unsigned char* data() const { return &t[0][0]; }
};

// A shape in the red channel from its depth at (column, row, slice): 128 +
// 16 per voxel of depth, always even, so the odd iso value never equals a
// sample and a voxel lies inside the extracted surface exactly when its red
// exceeds it. Green and blue are full, so no voxel is empty.
void fillShape(VolumeData& v, const std::function<double(double, double, double)>& depth)
{
    fillVolume(v, n, n, n, false, [&](int x, int y, int z) {
        const int value = std::clamp(int(std::lround(64.0 + 8.0 * depth(x, y, z))), 0, 127) * 2;
        return std::array<unsigned char, 3>{(unsigned char)value, 255, 255};
    });
}

struct Ball
{
    double x, y, z, r;
};

std::function<double(double, double, double)> balls(std::vector<Ball> list)
{
    return [list](double x, double y, double z) {
        double depth = -1e9;
        for (const Ball& b : list)
            depth = std::max(depth, b.r - std::sqrt((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) +
                                                    (z - b.z) * (z - b.z)));
        return depth;
    };
}

void extract(VolumeData& v, Mesh& mesh)
{
    static const IdentityLut lut;
    const bool redOnly[3] = {true, false, false};
    IsoSurface s;
    s.volume = &v;
    s.mesh = &mesh;
    s.compute(redOnly, 100, iso, lut.data());
}

int cropAll(VolumeData& v, const Mesh& mesh, int* steps = nullptr)
{
    return SurfaceCrop::crop(v, mesh, SurfaceCrop::frameOf(v, Vector(1.0f, 1.0f, 1.0f)), true, true, true,
                             [&](int) {
                                 if (steps)
                                     ++*steps;
                                 return true;
                             });
}

std::vector<unsigned char> bytesOf(const VolumeData& v)
{
    return {v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3};
}

// Voxels kept that should have been cleared or the reverse, against
// keep(x, red) for the voxel of column x and its red before the crop.
struct Outcome
{
    long long kept = 0, cleared = 0, wrong = 0;
};

Outcome compare(const std::vector<unsigned char>& before, const VolumeData& v,
                const std::function<bool(int, int)>& keep)
{
    Outcome o;
    for (std::size_t i = 0; i < before.size(); i += 3) {
        const bool inside = keep(int((i / 3) % std::size_t(n)), before[i]);
        const bool untouched = std::equal(v.voxels + i, v.voxels + i + 3, before.begin() + std::ptrdiff_t(i));
        const bool empty = v.voxels[i] == 0 && v.voxels[i + 1] == 0 && v.voxels[i + 2] == 0;
        o.wrong += (inside ? !untouched : !empty) ? 1 : 0;
        (inside ? o.kept : o.cleared) += 1;
    }
    return o;
}

struct ShapeCase
{
    std::string name;
    std::function<double(double, double, double)> depth;
};

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }

class CropShape : public testing::TestWithParam<ShapeCase>
{
};

} // namespace

// Columns run along the rays; rows and slices across them. The extractor
// never samples outside the volume, so a shape cut by a face of the box
// leaves its surface open there.
TEST_P(CropShape, KeepsExactlyTheVoxelsInsideTheSurface)
{
    VolumeData v;
    fillShape(v, GetParam().depth);
    Mesh mesh;
    extract(v, mesh);
    ASSERT_GT(mesh.numfaces, 0);
    const std::vector<unsigned char> before = bytesOf(v);
    int steps = 0;
    EXPECT_EQ(cropAll(v, mesh, &steps), n);
    EXPECT_EQ(steps, n);
    const Outcome o = compare(before, v, [](int, int red) { return red > iso; });
    EXPECT_EQ(o.wrong, 0) << "kept " << o.kept << ", cleared " << o.cleared;
    EXPECT_GT(o.kept, 1000);
    EXPECT_GT(o.cleared, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    SurfaceCrop, CropShape,
    testing::Values(ShapeCase{"BallInside", balls({{32, 32, 32, 14}})},
                    ShapeCase{"BallCutByColumnMin", balls({{6, 32, 32, 14}})},
                    ShapeCase{"BallCutByColumnMax", balls({{58, 32, 32, 14}})},
                    ShapeCase{"BallCutByRowMin", balls({{32, 6, 32, 14}})},
                    ShapeCase{"BallCutByRowMax", balls({{32, 58, 32, 14}})},
                    ShapeCase{"BallCutBySliceMin", balls({{32, 32, 6, 14}})},
                    ShapeCase{"BallCutBySliceMax", balls({{32, 32, 58, 14}})},
                    ShapeCase{"BallOverTheFarCorner", balls({{58, 58, 58, 14}})},
                    ShapeCase{"BallOverTheNearCorner", balls({{6, 6, 6, 14}})},
                    ShapeCase{"TwoTouchingBalls", balls({{21, 32, 32, 11}, {43, 32, 32, 11}})},
                    ShapeCase{"RodThroughBothColumnEnds",
                              [](double, double y, double z) { return 10.0 - std::hypot(y - 32.0, z - 32.0); }},
                    ShapeCase{"FarColumns", [](double x, double, double) { return x - 40.25; }},
                    ShapeCase{"FarRows", [](double, double y, double) { return y - 40.25; }}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Every combination of the flags: outside the ball exactly the flagged
// bytes are cleared, the others and the inside are kept.
TEST(SurfaceCrop, ClearsOnlyTheFlaggedChannelsOutside)
{
    VolumeData v;
    fillShape(v, balls({{32, 32, 32, 14}}));
    Mesh mesh;
    extract(v, mesh);
    ASSERT_GT(mesh.numfaces, 0);
    const std::vector<unsigned char> original = bytesOf(v);
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        std::copy(original.begin(), original.end(), v.voxels);
        SurfaceCrop::crop(v, mesh, SurfaceCrop::frameOf(v, Vector(1.0f, 1.0f, 1.0f)), (flags & 1) != 0,
                          (flags & 2) != 0, (flags & 4) != 0, [](int) { return true; });
        long long outside = 0;
        for (std::size_t i = 0; i < original.size(); i += 3) {
            const bool inside = original[i] > iso;
            outside += !inside;
            for (int c = 0; c < 3; ++c) {
                const bool cleared = !inside && ((flags >> c) & 1);
                ASSERT_EQ(v.voxels[i + std::size_t(c)], cleared ? 0 : original[i + std::size_t(c)])
                    << "voxel " << i / 3 << " channel " << c;
            }
        }
        EXPECT_GT(outside, 1000);
    }
}

// A cancelled extraction keeps the slabs of columns before the cancel: the
// crop closes that part of the ball with the plane where it stops.
TEST(SurfaceCrop, ACancelledExtractionKeepsTheBallUpToWhereItStopped)
{
    VolumeData v;
    fillShape(v, balls({{32, 32, 32, 14}}));
    const SurfaceCrop::Frame frame = SurfaceCrop::frameOf(v, Vector(1.0f, 1.0f, 1.0f));
    // The first cancel that stops the sweep past the middle of the ball.
    Mesh mesh;
    float end = frame.column(0);
    for (int step = 1; end < frame.column(26) && step < n; ++step) {
        RecordingFeedback feedback;
        feedback.cancelAt(step);
        mesh.clear();
        extract(v, mesh);
        for (int i = 0; i < mesh.numverts; ++i)
            end = std::max(end, mesh.vertices[std::size_t(i)].x);
    }
    ASSERT_LT(end, frame.column(46));

    const std::vector<unsigned char> before = bytesOf(v);
    cropAll(v, mesh);
    const Outcome o = compare(before, v, [&](int x, int red) { return red > iso && frame.column(x) < end; });
    EXPECT_EQ(o.wrong, 0) << "kept " << o.kept << ", cleared " << o.cleared << ", end " << end;
    EXPECT_GT(o.kept, 2000);
}

// No surface (a cancelled run before the first slab, an iso value above
// the data, no channel chosen) encloses nothing to keep and leaves nothing
// outside it either: the crop returns at once.
TEST(SurfaceCrop, WithoutAFaceChangesNothing)
{
    Mesh empty;
    Mesh dangling; // faces naming vertices the mesh does not have
    dangling.set_data({Vector(0.0f, 0.0f, 0.0f)}, {{0, 1, 2}, {3, 4, 5}});
    for (const Mesh* mesh : {&empty, &dangling}) {
        VolumeData v;
        fillShape(v, balls({{32, 32, 32, 14}}));
        const std::vector<unsigned char> before = bytesOf(v);
        int steps = 0;
        EXPECT_EQ(cropAll(v, *mesh, &steps), 0);
        EXPECT_EQ(steps, 0);
        EXPECT_TRUE(before == bytesOf(v));
    }
}

// One triangle encloses no volume, however it lies: every non-empty voxel
// is outside it, and empty voxels stay empty.
TEST(SurfaceCrop, ALoneTriangleKeepsNothing)
{
    const std::vector<std::vector<Vector>> triangles = {
        {Vector(-20.0f, -18.0f, -15.0f), Vector(17.0f, -9.0f, 6.0f), Vector(2.0f, 19.0f, 13.0f)}, // tilted
        {Vector(3.0f, -20.0f, -20.0f), Vector(3.0f, 20.0f, -5.0f), Vector(3.0f, 0.0f, 20.0f)},    // across the rays
        {Vector(-20.0f, 3.0f, -20.0f), Vector(20.0f, 3.0f, -5.0f), Vector(0.0f, 3.0f, 20.0f)},    // along the rays
    };
    for (const auto& corners : triangles) {
        Mesh mesh;
        mesh.set_data(corners, {{0, 1, 2}});
        VolumeData v;
        fillVolume(v, n, n, n, false, [](int x, int, int) {
            return std::array<unsigned char, 3>{(unsigned char)(x % 2 ? 90 : 0), 0, (unsigned char)(x % 2 ? 7 : 0)};
        });
        EXPECT_EQ(cropAll(v, mesh), n);
        const std::vector<unsigned char> after = bytesOf(v);
        EXPECT_EQ(std::count(after.begin(), after.end(), 0), std::ptrdiff_t(after.size())) << corners[0].x;
    }
}

// Many balls, most cut by a face, some touching, in noise: the same bytes
// on one thread as on all of them.
TEST(SurfaceCrop, GivesTheSameBytesOnAnyNumberOfThreads)
{
    std::mt19937 rng(11);
    std::vector<Ball> list;
    for (int i = 0; i < 40; ++i)
        list.push_back({double(rng() % n), double(rng() % n), double(rng() % n), 4.0 + double(rng() % 6)});
    const auto depth = balls(list);
    VolumeData v;
    fillShape(v, [&](double x, double y, double z) { return depth(x, y, z) + double(int(rng() % 5) - 2) * 0.3; });
    Mesh mesh;
    extract(v, mesh);
    const std::vector<unsigned char> before = bytesOf(v);
    const int threads = Parallel::limitThreads(1);
    cropAll(v, mesh);
    const std::vector<unsigned char> serial = bytesOf(v);
    Parallel::limitThreads(threads);
    std::copy(before.begin(), before.end(), v.voxels);
    cropAll(v, mesh);
    EXPECT_TRUE(serial == bytesOf(v));
    EXPECT_EQ(compare(before, v, [](int, int red) { return red > iso; }).wrong, 0);
}
