// Where the slicing passes put their slices, headless.
#include "SliceGeometry.h"
#include "Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace SliceGeometry;

namespace {

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<int> slicesOf(const std::vector<StackStep>& steps)
{
    std::vector<int> s;
    for (const StackStep& k : steps)
        s.push_back(k.slice);
    return s;
}

// A modelview: rotation about y by a degrees, then translate(0, 0, -zoom).
void modelview(float degrees, float zoom, float m[16])
{
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float r[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, -zoom, 1};
    std::copy(r, r + 16, m);
}

} // namespace

TEST(ViewAlignedSlices, RunFromMinusHalfToOneAndAHalfFarSideFirst)
{
    const auto s = viewAlignedSlices(512, 256);
    ASSERT_EQ(s.size(), 1024u);
    EXPECT_FLOAT_EQ(s.front().r, -0.5f);
    EXPECT_FLOAT_EQ(s.back().r, 1.5f - 1.0f / 512);
    EXPECT_FLOAT_EQ(s.front().z, -256.0f);
    EXPECT_FLOAT_EQ(s.back().z, 256.0f - 256.0f / 512);
    for (size_t i = 1; i < s.size(); ++i)
        ASSERT_GT(s[i].z, s[i - 1].z);

    const auto odd = viewAlignedSlices(5, 64); // h = 2: i = -2 .. 6
    ASSERT_EQ(odd.size(), 9u);
    EXPECT_FLOAT_EQ(odd.front().r, -0.4f);
    EXPECT_FLOAT_EQ(odd.back().r, 1.2f);
    EXPECT_TRUE(viewAlignedSlices(0, 64).empty());
}

TEST(Stacks, DirectionRulesDifferOnlyForXAtZero)
{
    EXPECT_TRUE(stackAscending(0, 0.0f));
    EXPECT_FALSE(stackAscending(1, 0.0f));
    EXPECT_FALSE(stackAscending(2, 0.0f));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(stackAscending(axis, -0.1f));
        EXPECT_FALSE(stackAscending(axis, 0.1f));
    }
}

TEST(Stacks, PlainDescendingIsTheAscendingListReversed)
{
    std::vector<int> down;
    for (int k = 63; k >= 0; --k)
        down.push_back(k);
    EXPECT_EQ(slicesOf(plainStack(64, false)), down);
    const auto up = plainStack(64, true);
    EXPECT_FLOAT_EQ(up.front().position, -32.0f);
    EXPECT_FLOAT_EQ(up.back().position, 31.0f);
    EXPECT_FLOAT_EQ(plainStack(64, false).front().position, 31.0f);
}

TEST(Stacks, EveryPlainStepDrawsItsOwnSliceWhateverTheSize)
{
    // The float step 2 / D drifts; truncating p drew slice 0 twice for D = 5.
    for (int D = 1; D <= 600; ++D) {
        const auto up = plainStack(D, true);
        ASSERT_EQ(int(up.size()), D);
        for (int k = 0; k < D; ++k)
            ASSERT_EQ(up[size_t(k)].slice, k) << "D " << D;
    }
}

TEST(Stacks, TrilinearNeighboursAndClamping)
{
    // 64 slices, 128 steps: ascending p runs 0, 0.5, ..., 63.5.
    const auto z = trilinearStack(2, 64, 128, true);
    ASSERT_EQ(z.size(), 128u);
    EXPECT_EQ(z.back().slice, 63);
    EXPECT_EQ(z.back().neighbour, 63); // k + 1 clamped
    EXPECT_FLOAT_EQ(z.back().r, 63.5f / 64);
    EXPECT_EQ(z[2].slice, 1);
    EXPECT_EQ(z[2].neighbour, 2);
    EXPECT_EQ(z[0].neighbour, 1);

    const auto x = trilinearStack(0, 64, 128, true);
    EXPECT_EQ(x[2].neighbour, 0);  // x and y look below when ascending
    EXPECT_EQ(x[0].neighbour, 0);  // -1 clamped
    const auto yDown = trilinearStack(1, 64, 128, false);
    EXPECT_EQ(yDown.front().slice, 63); // p = 64 clamped
    EXPECT_EQ(yDown.front().neighbour, 63);
    EXPECT_FLOAT_EQ(yDown.front().r, 0.0f);
    EXPECT_FLOAT_EQ(yDown.front().position, 32.0f);
    const auto zDown = trilinearStack(2, 64, 128, false);
    EXPECT_EQ(zDown[2].slice, 63);
    EXPECT_EQ(zDown[2].neighbour, 62);
}

TEST(ViewAxis, KeepsItsSignForEveryZoom)
{
    // Looking down the volume's z axis (it points at the viewer).
    struct Case {
        float zoom;
        float expected;
    } cases[] = {{0.0f, -1.0f}, {-50.0f, -1.0f / 49}, {100.0f, -1.0f / 101},
                 {-1.0f, -1.0f}, // m14 - m15 = 0: divided by -1
                 {-5.0f, -0.25f}}; // the plain quotient would flip to +0.25
    for (const Case& k : cases) {
        float m[16], v[3];
        modelview(0.0f, k.zoom, m);
        viewAxis(m, v);
        EXPECT_FLOAT_EQ(v[2], k.expected) << "zoom " << k.zoom;
        EXPECT_FLOAT_EQ(v[0], 0.0f);
        EXPECT_TRUE(stackAscending(2, v[2]));
    }
    float m[16], v[3];
    modelview(180.0f, 0.0f, m); // seen from behind
    viewAxis(m, v);
    EXPECT_GT(v[2], 0.0f);
}

TEST(ViewAxis, DominantStackTiesGoToZ)
{
    struct Case {
        float v[3];
        int axis;
    } cases[] = {{{0, 0, -1}, 2}, {{0.9f, 0.1f, 0.1f}, 0}, {{-0.1f, 0.8f, 0.2f}, 1},
                 {{0.6f, 0.6f, 0.1f}, 2}, {{0.6f, 0.1f, 0.6f}, 2}, {{0.1f, 0.6f, -0.6f}, 2},
                 {{0, 0, 0}, 2}};
    for (const Case& k : cases)
        EXPECT_EQ(dominantAxis(k.v), k.axis) << k.v[0] << " " << k.v[1] << " " << k.v[2];
}

TEST(TextureMatrix, FloatQuotientsScaleAnUnpaddedVolume)
{
    const float spacing[3] = {1, 1, 1};
    float m[16];
    textureMatrix3D(384, 256, 384, 384, spacing, identity, m);
    EXPECT_FLOAT_EQ(m[0], 1.5f); // 384 / 256, not 1
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.5f - 0.75f);

    const float spaced[3] = {1, 1, 2};
    textureMatrix3D(256, 256, 256, 256, spaced, identity, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f); // m / sx = 2 / 1
    EXPECT_FLOAT_EQ(m[10], 1.0f);

    // The rotation turns about the volume's centre.
    const float rot[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    textureMatrix3D(256, 256, 256, 256, spacing, rot, m);
    const float centre[3] = {m[0] * 0.5f + m[4] * 0.5f + m[8] * 0.5f + m[12],
                             m[1] * 0.5f + m[5] * 0.5f + m[9] * 0.5f + m[13], 0};
    EXPECT_NEAR(centre[0], 0.5f, 1e-6);
    EXPECT_NEAR(centre[1], 0.5f, 1e-6);
}

TEST(SliceClipping, CutsEachSliceToTheVolume)
{
    const float spacing[3] = {1, 1, 1};
    float m[16], out[18];
    textureMatrix3D(64, 64, 64, 64, spacing, identity, m);
    SliceClipper clipper(m, 64);
    ASSERT_TRUE(clipper.valid);
    // Unrotated: the volume spans -32 .. 32, a square in every slice inside it.
    ASSERT_EQ(clipper.clip(0.0f, out), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::fabs(out[3 * k]), 32.0f, 1e-3);
        EXPECT_NEAR(std::fabs(out[3 * k + 1]), 32.0f, 1e-3);
        EXPECT_FLOAT_EQ(out[3 * k + 2], 0.0f);
    }
    EXPECT_EQ(clipper.clip(40.0f, out), 0);
    EXPECT_EQ(clipper.clip(-33.0f, out), 0);

    // Turned so that a body diagonal lies on the view axis, the middle slice
    // is a hexagon.
    float rot[16];
    const float c = std::cos(0.9553166f), s = std::sin(0.9553166f); // acos(1/sqrt(3))
    const float ry[16] = {0.70710678f, 0, -0.70710678f, 0, 0, 1, 0, 0, 0.70710678f, 0, 0.70710678f, 0, 0, 0, 0, 1};
    const float rx[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    matrix4_multiply(rot, ry, rx); // rx * ry, column-major
    textureMatrix3D(64, 64, 64, 64, spacing, rot, m);
    SliceClipper diagonal(m, 64);
    EXPECT_EQ(diagonal.clip(0.0f, out), 6);
    // Every corner lies on the volume's surface in texture space.
    for (int k = 0; k < 6; ++k) {
        const float p[3] = {0.5f + out[3 * k] / 64, 0.5f + out[3 * k + 1] / 64, 0.5f};
        float t[3];
        for (int row = 0; row < 3; ++row)
            t[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
        float edge = 1.0f;
        for (float q : t) {
            EXPECT_GT(q, -1e-4f);
            EXPECT_LT(q, 1.0f + 1e-4f);
            edge = std::min(edge, std::min(std::fabs(q), std::fabs(q - 1.0f)));
        }
        EXPECT_LT(edge, 1e-4f);
    }
}

namespace {

// Twice the signed area of a polygon of (x, y, z) triples.
float area2(const float* p, int n)
{
    float a = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        a += p[3 * i] * p[3 * j + 1] - p[3 * j] * p[3 * i + 1];
    }
    return a;
}

// (x, y) inside the counter-clockwise convex polygon p, within tolerance.
bool covers(const float* p, int n, float x, float y)
{
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const float ex = p[3 * j] - p[3 * i], ey = p[3 * j + 1] - p[3 * i + 1];
        const float length = std::sqrt(ex * ex + ey * ey);
        if ((ex * (y - p[3 * i + 1]) - ey * (x - p[3 * i])) / length < -1e-3f)
            return false;
    }
    return true;
}

// Rotation about x by ax, then about y by ay (degrees), column-major.
void rotation(float ax, float ay, float m[16])
{
    const float a = ax * 3.14159265f / 180.0f, b = ay * 3.14159265f / 180.0f;
    const float rx[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
    const float ry[16] = {std::cos(b), 0, -std::sin(b), 0, 0, 1, 0, 0, std::sin(b), 0, std::cos(b), 0, 0, 0, 0, 1};
    matrix4_multiply(m, rx, ry); // ry * rx, column-major
}

} // namespace

TEST(SliceClipping, SlabCoversEverySliceBetweenItsEnds)
{
    const float spacing[3] = {1, 1, 1};
    struct Case {
        float ax, ay;   // rotation
        float zFar, zNear;
    } cases[] = {
        {0, 0, -10, -6},     {0, 30, -40, -30},  {54.7356f, 45, -4, 4},  // a body diagonal on the axis
        {20, 30, -60, -50},  {20, 30, 25, 60},   {54.7356f, 45, -56, -50}, // past the ends, round a corner
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ax << " " << k.ay << " " << k.zFar << " .. " << k.zNear);
        float rot[16], m[16];
        rotation(k.ax, k.ay, rot);
        textureMatrix3D(64, 64, 48, 32, spacing, rot, m);
        const SliceClipper clipper(m, 64);
        float slab[60], slice[18];
        const int n = clipper.clipSlab(k.zFar, k.zNear, slab);
        bool anySlice = false;
        for (float z = k.zFar; z <= k.zNear; z += 0.25f) {
            const int s = clipper.clip(z, slice);
            anySlice = anySlice || s > 0;
            for (int i = 0; i < s; ++i)
                EXPECT_TRUE(covers(slab, n, slice[3 * i], slice[3 * i + 1])) << "z " << z << " corner " << i;
        }
        EXPECT_EQ(n > 0, anySlice);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(slab[3 * i + 2], k.zFar);
        if (n > 0) {
            EXPECT_GT(area2(slab, n), 0.0f);
        }
    }
    // A slab of one slice is that slice's polygon.
    float m[16], slab[60], slice[18];
    textureMatrix3D(64, 64, 64, 64, spacing, identity, m);
    const SliceClipper clipper(m, 64);
    ASSERT_EQ(clipper.clipSlab(3, 3, slab), 4);
    ASSERT_EQ(clipper.clip(3, slice), 4);
    EXPECT_NEAR(area2(slab, 4), area2(slice, 4), 1e-2);
    EXPECT_EQ(clipper.clipSlab(40, 50, slab), 0);
}

TEST(TileRanges, EverySampleOfACellThatAddsLiesInItsTilesRange)
{
    // Cells of 8 voxels in a 40 x 32 x 24 volume (5 x 4 x 3 cells), turned
    // three ways; two cells add something.
    const float spacing[3] = {1, 1, 1};
    const int size[3] = {40, 32, 24}, counts[3] = {5, 4, 3};
    const size_t marked[2] = {(1 * 4 + 2) * 5 + 3, (0 * 4 + 0) * 5 + 4}; // cells (3, 2, 1) and (4, 0, 0)
    for (const std::array<float, 2>& turn : {std::array<float, 2>{0, 0}, {20, 30}, {54.7356f, 45}}) {
        SCOPED_TRACE(testing::Message() << turn[0] << " " << turn[1]);
        float rot[16], m[16];
        rotation(turn[0], turn[1], rot);
        textureMatrix3D(40, size[0], size[1], size[2], spacing, rot, m);
        const SliceClipper clipper(m, 40);
        const TileRanges t = tileRanges(clipper, size, 8, counts, 16, [&](size_t cell) {
            return cell == marked[0] || cell == marked[1];
        });
        ASSERT_EQ(t.tiles, 16);
        const auto& C = clipper.corners;
        int met = 0;
        for (size_t cell : marked) {
            const int at[3] = {int(cell % 5), int(cell / 5 % 4), int(cell / 20)};
            for (int s = 0; s < 200; ++s) {
                // A point of the cell in texture space, then in slice positions.
                float p[3] = {0, 0, 0};
                const float u[3] = {float(s % 7) / 6, float(s / 7 % 6) / 5, float(s / 42) / 4};
                for (int a = 0; a < 3; ++a) {
                    const float tex = (float(at[a] * 8) + u[a] * 8) / float(size[a]);
                    for (int k = 0; k < 3; ++k)
                        p[k] += tex * (C[1 << a][k] - C[0][k]);
                }
                for (int k = 0; k < 3; ++k)
                    p[k] += C[0][k];
                const int i = std::clamp(int(std::floor((p[0] - t.x0) / t.width)), 0, 15);
                const int j = std::clamp(int(std::floor((p[1] - t.y0) / t.height)), 0, 15);
                EXPECT_TRUE(t.meets(i, j, p[2], p[2])) << "cell " << cell << " point " << s;
            }
        }
        // Far from both cells the tiles meet no depth.
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                met += t.meets(i, j, -1e9f, 1e9f);
        EXPECT_GT(met, 0);
        EXPECT_LT(met, 16 * 16 / 2);
    }
    // No cell adds anything: no tile meets any depth.
    float m[16];
    textureMatrix3D(40, size[0], size[1], size[2], spacing, identity, m);
    const TileRanges none = tileRanges(SliceClipper(m, 40), size, 8, counts, 16, [](size_t) { return false; });
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            EXPECT_FALSE(none.meets(i, j, -1e9f, 1e9f));
}
