// The extractor: its tables, closed surfaces on spheres, the weld rule and
// sweep order against a plain serial sweep, the same mesh on any number of
// threads, cancel and the edge cases of the set-up.
#include "IsoSurface.h"

#include "ConsoleCapture.h"
#include "Parallel.h"
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// An opacity table that hands every channel its value unchanged.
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

const bool redOnly[3] = {true, false, false};

// A bright ball in the red channel: 128 + 16 per voxel inside radius r,
// always even, so an odd iso value never equals a sample.
void fillBall(VolumeData& v, int w, int h, int d, double cx, double cy, double cz, double r)
{
    fillVolume(v, w, h, d, false, [&](int x, int y, int z) {
        const double dist = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
        const int value = std::clamp(int(std::lround(64.0 + 8.0 * (r - dist))), 0, 127) * 2;
        return std::array<unsigned char, 3>{(unsigned char)value, 0, 0};
    });
}

void extract(VolumeData& v, Mesh& mesh, int quality, int iso, const bool* channels = redOnly, int smooth = 0,
             int kernel = 3)
{
    static const IdentityLut lut;
    IsoSurface s;
    s.volume = &v;
    s.mesh = &mesh;
    if (smooth == 0)
        s.compute(channels, quality, iso, lut.data());
    else
        s.computeSmoothed(channels, quality, iso, lut.data(), float(kernel), 1.5f);
}

struct Topology
{
    long long edges = 0;
    long long edgesNotInTwoFaces = 0;
    long long directedTwice = 0; // an edge both faces walk the same way
    long long degenerate = 0;
};

Topology topologyOf(const Mesh& m)
{
    Topology t;
    std::map<std::pair<int, int>, int> directed;
    for (const Triangle& f : m.faces) {
        const int c[3] = {f.index0, f.index1, f.index2};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            ++t.degenerate;
        for (int e = 0; e < 3; ++e)
            ++directed[{c[e], c[(e + 1) % 3]}];
    }
    std::set<std::pair<int, int>> undirected;
    for (const auto& [e, n] : directed) {
        if (n > 1)
            ++t.directedTwice;
        undirected.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
    }
    t.edges = (long long)undirected.size();
    for (const auto& e : undirected) {
        const auto a = directed.find(e), b = directed.find({e.second, e.first});
        const int n = (a == directed.end() ? 0 : a->second) + (b == directed.end() ? 0 : b->second);
        if (n != 2)
            ++t.edgesNotInTwoFaces;
    }
    return t;
}

bool sameMesh(const Mesh& a, const Mesh& b, std::string* why)
{
    if (a.numverts != b.numverts || a.numfaces != b.numfaces || a.vertices.size() != b.vertices.size() ||
        a.faces.size() != b.faces.size()) {
        *why = "counts " + std::to_string(a.numverts) + "/" + std::to_string(b.numverts) + " vertices, " +
               std::to_string(a.numfaces) + "/" + std::to_string(b.numfaces) + " faces";
        return false;
    }
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        const Vector &p = a.vertices[i], &q = b.vertices[i], &n = a.normals[i], &o = b.normals[i];
        if (std::memcmp(&p.x, &q.x, 3 * sizeof(float)) != 0 || std::memcmp(&n.x, &o.x, 3 * sizeof(float)) != 0) {
            *why = "vertex " + std::to_string(i);
            return false;
        }
    }
    for (std::size_t i = 0; i < a.faces.size(); ++i)
        if (a.faces[i].index0 != b.faces[i].index0 || a.faces[i].index1 != b.faces[i].index1 ||
            a.faces[i].index2 != b.faces[i].index2) {
            *why = "face " + std::to_string(i);
            return false;
        }
    return true;
}

using Field = IsoSurface::Field;

// The unsmoothed field a run at quality and iso sees, for its grid numbers.
Field fieldOf(VolumeData& v, int quality, int iso)
{
    static const IdentityLut lut;
    IsoSurface s;
    s.volume = &v;
    s.lut = lut.data();
    s.weightR = 1;
    s.gridN = int(double(float(quality)) / 100.0 * double(float(v.width)));
    s.cellSize = float(1.0 / s.gridN);
    s.isoValue = float(iso);
    return Field(s, 0);
}

// The plain sweep: cell by cell in slab, slice, row order, every edge
// vertex made where a triangle needs it and welded by exact position in an
// ordered set under Vector::operator<, keeping the first occurrence.
void serialSweep(VolumeData& v, Mesh& mesh, int quality, int iso, int smooth, int kernel = 3)
{
    static const IdentityLut lut;
    IsoSurface s;
    s.volume = &v;
    s.mesh = &mesh;
    // Only the set-up of a real run: an empty grid with the same numbers.
    s.lut = lut.data();
    s.weightR = 1;
    s.gridN = int(double(float(quality)) / 100.0 * double(float(v.width)));
    s.cellSize = float(1.0 / s.gridN);
    s.isoValue = float(iso);
    if (smooth) {
        GaussianKernel g;
        s.kernel = g.kernel3D(1.5, double(kernel));
        s.kernelRadius = (kernel - 1) / 2;
    }
    const IsoSurface::Field f(s, smooth ? 1 : 0);
    std::map<Vector, int> weld;
    const int n = s.gridN;
    // The samples of the slab's two grid planes, [x - i][k][l], so a 512^3
    // grid takes seconds, not minutes.
    const std::size_t row = std::size_t(n) + 1;
    std::vector<float> planes(2 * row * row);
    for (int i = 0; i < n; ++i) {
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k <= n; ++k)
                for (int l = 0; l <= n; ++l)
                    planes[(std::size_t(x) * row + std::size_t(k)) * row + std::size_t(l)] = f.gridValue(i + x, k, l);
        for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l) {
                float value[8];
                int index = 0;
                for (int c = 0; c < 8; ++c) {
                    const int* o = IsoTables::cornerOffset[c];
                    value[c] = planes[(std::size_t(o[0]) * row + std::size_t(k + o[1])) * row + std::size_t(l + o[2])];
                    if (s.isoValue >= value[c])
                        index |= 1 << c;
                }
                const int* tri = IsoTables::triTable[index];
                for (int t = 0; tri[t] != -1; t += 3) {
                    int ids[3];
                    for (int j = 0; j < 3; ++j) {
                        int a = IsoTables::edgeCorners[tri[t + j]][0], b = IsoTables::edgeCorners[tri[t + j]][1];
                        int axis = 0;
                        while (IsoTables::cornerOffset[a][axis] == IsoTables::cornerOffset[b][axis])
                            ++axis;
                        if (IsoTables::cornerOffset[a][axis] > IsoTables::cornerOffset[b][axis])
                            std::swap(a, b);
                        const int* o = IsoTables::cornerOffset[a];
                        const int lo[3] = {i + o[0], k + o[1], l + o[2]};
                        float pos[3], nrm[3];
                        f.edgeVertex(lo, axis, value[a], value[b], pos, nrm);
                        const Vector p(pos[0], pos[1], pos[2]);
                        const auto found = weld.find(p);
                        if (found != weld.end()) {
                            ids[j] = found->second;
                        } else {
                            ids[j] = int(mesh.vertices.size());
                            weld.emplace(p, ids[j]);
                            mesh.vertices.push_back(p);
                            mesh.normals.emplace_back(nrm[0], nrm[1], nrm[2]);
                            mesh.colours.emplace_back(0.5f, 0.5f, 0.7f, 1.0f);
                        }
                    }
                    Triangle face;
                    face.index0 = ids[0];
                    face.index1 = ids[1];
                    face.index2 = ids[2];
                    mesh.faces.push_back(face);
                }
            }
    }
    mesh.numverts = int(mesh.vertices.size());
    mesh.numfaces = int(mesh.faces.size());
}

} // namespace

TEST(IsoTables, EdgeAndTriangleTablesFollowTheCornerRuleAndNeverCrack)
{
    using namespace IsoTables;
    EXPECT_EQ(edgeTable[1], 0x109);
    EXPECT_EQ(edgeTable[15], 0xF00);
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {0, {}}, {1, {0, 8, 3}}, {2, {0, 1, 9}}, {3, {1, 8, 3, 9, 8, 1}}, {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
        {254, {0, 3, 8}}, {255, {}}};
    for (const auto& [row, entries] : rows) {
        std::vector<int> got;
        for (int t = 0; triTable[row][t] != -1; ++t)
            got.push_back(triTable[row][t]);
        EXPECT_EQ(got, entries) << "row " << row;
    }

    auto mid = [](int e, int axis) {
        return 0.5 * (cornerOffset[edgeCorners[e][0]][axis] + cornerOffset[edgeCorners[e][1]][axis]);
    };
    // Segments of the surface patch on each cube face, keyed by the face's
    // own corner signs: neighbours that agree on a face must cut it alike.
    std::map<std::tuple<int, int, int>, std::set<std::set<int>>> faceCuts; // (axis, corner signs) -> edge pairs
    for (int index = 0; index < 256; ++index) {
        int cut = 0;
        for (int e = 0; e < 12; ++e)
            if (((index >> edgeCorners[e][0]) & 1) != ((index >> edgeCorners[e][1]) & 1))
                cut |= 1 << e;
        EXPECT_EQ(edgeTable[index], cut) << "index " << index;

        int used = 0;
        std::map<std::set<int>, int> sides; // triangle sides by their two edges
        for (int t = 0; t < 16 && triTable[index][t] != -1; t += 3) {
            const int* e = &triTable[index][t];
            for (int j = 0; j < 3; ++j) {
                used |= 1 << e[j];
                ++sides[{e[j], e[(j + 1) % 3]}];
            }
            // Winding: the normal of the mid-edge triangle points toward the
            // corners on or below the iso value.
            double a[3], b[3], n[3], toward[3] = {0, 0, 0};
            for (int x = 0; x < 3; ++x) {
                a[x] = mid(e[1], x) - mid(e[0], x);
                b[x] = mid(e[2], x) - mid(e[0], x);
            }
            n[0] = a[1] * b[2] - a[2] * b[1];
            n[1] = a[2] * b[0] - a[0] * b[2];
            n[2] = a[0] * b[1] - a[1] * b[0];
            for (int j = 0; j < 3; ++j) {
                int below = edgeCorners[e[j]][0], above = edgeCorners[e[j]][1];
                if (!((index >> below) & 1))
                    std::swap(below, above);
                for (int x = 0; x < 3; ++x)
                    toward[x] += cornerOffset[below][x] - cornerOffset[above][x];
            }
            EXPECT_GT(n[0] * toward[0] + n[1] * toward[1] + n[2] * toward[2], 0.0) << "index " << index;
        }
        EXPECT_EQ(used, cut) << "index " << index;

        for (int axis = 0; axis < 3; ++axis)
            for (int at = 0; at < 2; ++at) {
                int signs = 0, bit = 0;
                for (int c = 0; c < 8; ++c)
                    if (cornerOffset[c][axis] == at) {
                        const int u = cornerOffset[c][(axis + 1) % 3], v = cornerOffset[c][(axis + 2) % 3];
                        signs |= ((index >> c) & 1) << (u * 2 + v);
                        ++bit;
                    }
                std::set<std::set<int>> segments;
                for (const auto& [side, count] : sides) {
                    if (count != 1) // inside the patch
                        continue;
                    bool onFace = true;
                    std::set<int> ends;
                    for (int e : side) {
                        onFace = onFace && mid(e, axis) == at;
                        // The edge named in the face's own coordinates.
                        ends.insert(int(mid(e, (axis + 1) % 3) * 2) * 3 + int(mid(e, (axis + 2) % 3) * 2));
                    }
                    if (onFace)
                        segments.insert(ends);
                }
                auto [it, fresh] = faceCuts.emplace(std::make_tuple(axis, signs, 0), segments);
                EXPECT_TRUE(fresh || it->second == segments) << "index " << index << " face " << axis << "/" << at;
                ASSERT_EQ(bit, 4);
            }
    }
}

struct BallCase
{
    int w, h, d, quality;
    double r;
    // Nearest-voxel samples on a grid that does not divide the voxels evenly
    // (4 cells to 3 voxels at quality 75) sit up to 2/3 voxel from their
    // grid point, which ripples the surface and adds about 2.3% of area.
    double areaTolerance;
};

class IsoBall : public testing::TestWithParam<BallCase>
{
};

TEST_P(IsoBall, IsAClosedOrientedSurfaceOfTheBallsArea)
{
    const BallCase c = GetParam();
    VolumeData v;
    const double cx = c.w * 0.5 - 0.3, cy = c.h * 0.5 + 0.2, cz = c.d * 0.5 - 0.1;
    fillBall(v, c.w, c.h, c.d, cx, cy, cz, c.r);
    Mesh mesh;
    extract(v, mesh, c.quality, 129);
    ASSERT_GT(mesh.numfaces, 0);
    EXPECT_EQ(mesh.numverts, int(mesh.vertices.size()));
    EXPECT_EQ(mesh.numfaces, int(mesh.faces.size()));

    const Topology t = topologyOf(mesh);
    EXPECT_EQ(t.degenerate, 0);
    EXPECT_EQ(t.edgesNotInTwoFaces, 0);
    EXPECT_EQ(t.directedTwice, 0);
    EXPECT_EQ(mesh.numverts - t.edges + mesh.numfaces, 2);

    // The view's scale makes stored units voxels on every axis.
    const float big = float(std::max({c.w, c.h, c.d}));
    mesh.scale(Vector(c.w / big, c.d / big, c.h / big));
    const float half = float(int(v.maxRes * 0.5));
    const Vector centre(float(cx) - half * c.w / big, float(cz) - half * c.d / big, float(cy) - half * c.h / big);
    double area = 0.0;
    int inward = 0, inwardNormals = 0;
    for (const Triangle& f : mesh.faces) {
        const Vector &a = mesh.vertices[f.index0], &b = mesh.vertices[f.index1], &p = mesh.vertices[f.index2];
        Vector n;
        n.cross(b - a, p - a);
        area += 0.5 * std::sqrt(double(n.dot(n)));
        const Vector mid = Vector((a.x + b.x + p.x) / 3, (a.y + b.y + p.y) / 3, (a.z + b.z + p.z) / 3);
        if (n.dot(mid - centre) <= 0.0f)
            ++inward;
    }
    for (int i = 0; i < mesh.numverts; ++i)
        if (mesh.normals[i].dot(mesh.vertices[i] - centre) <= 0.0f)
            ++inwardNormals;
    EXPECT_EQ(inward, 0);
    EXPECT_EQ(inwardNormals, 0);
    const double radius = c.r - 1.0 / 16.0; // where the samples pass 129
    EXPECT_NEAR(area / (4.0 * M_PI * radius * radius), 1.0, c.areaTolerance);
}

INSTANTIATE_TEST_SUITE_P(Spheres, IsoBall,
                         testing::Values(BallCase{64, 64, 64, 100, 24.0, 0.02}, BallCase{64, 64, 64, 75, 24.0, 0.03},
                                         BallCase{64, 64, 64, 25, 24.0, 0.02},
                                         BallCase{384, 384, 384, 100, 60.0, 0.02},
                                         BallCase{384, 384, 384, 75, 60.0, 0.03},
                                         BallCase{384, 384, 384, 25, 60.0, 0.02}));

// Scenes for the sweep against the plain serial sweep.
enum Scene {
    NOISY_BLOB,  // few distinct values: many corners equal the iso value and
                 // many vertices fall on grid corners
    BALLS,       // even-valued balls (fillBall's ramp) at odd and even iso values
    EMPTY,       // nothing reaches the iso value
    ONE_VOXEL,   // one bright voxel: the smallest closed surface
    FILLS_BOX,   // a ball larger than the box: the surface reaches all six faces
    PLATEAU,     // half the box exactly at the iso value (on it, so below),
                 // a brighter ball inside that half: smoothed samples there
                 // land on the iso value itself
    MIDPOINT,    // zeros round 27 voxels whose Gaussian sum (sigma 1.5)
                 // lies within 1e-13 of halfway between two floats
    MIDPOINT_TAP, // such a sum bright all round, so known above the iso
                  // value without it, but a normal's tap next to the face
                  // of the bright half of the box
};

struct SweepCase
{
    int w, h, d, quality, iso, smooth;
    Scene scene;
    int kernel = 3; // edge of the smoothing kernel
};

void fillScene(VolumeData& v, const SweepCase& c)
{
    unsigned seed = 12345;
    switch (c.scene) {
    case NOISY_BLOB:
        fillVolume(v, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) % 3);
            const int blob =
                (x - c.w / 2) * (x - c.w / 2) + (y - c.h / 3) * (y - c.h / 3) + (z - c.d / 2) * (z - c.d / 2);
            return std::array<unsigned char, 3>{(unsigned char)(blob < 30 ? 3 + noise : noise), 0, 0};
        });
        break;
    case BALLS: {
        // Two balls touching each other and a third cut by the box.
        const double r = c.w / 6.0;
        fillVolume(v, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            const double centres[3][3] = {{c.w * 0.3, c.h * 0.4, c.d * 0.5},
                                          {c.w * 0.3 + 1.9 * r, c.h * 0.4, c.d * 0.5 + 0.3},
                                          {c.w * 0.8, c.h * 0.9, c.d * 0.2}};
            int value = 0;
            for (const auto& m : centres) {
                const double dist = std::sqrt((x - m[0]) * (x - m[0]) + (y - m[1]) * (y - m[1]) + (z - m[2]) * (z - m[2]));
                value = std::max(value, std::clamp(int(std::lround(64.0 + 8.0 * (r - dist))), 0, 127) * 2);
            }
            return std::array<unsigned char, 3>{(unsigned char)value, 0, 0};
        });
        break;
    }
    case EMPTY:
        fillVolume(v, c.w, c.h, c.d, false, [](int, int, int) { return std::array<unsigned char, 3>{0, 0, 0}; });
        break;
    case ONE_VOXEL:
        fillVolume(v, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            const bool lit = x == c.w / 2 && y == c.h / 2 && z == c.d / 2;
            return std::array<unsigned char, 3>{(unsigned char)(lit ? 255 : 0), 0, 0};
        });
        break;
    case FILLS_BOX:
        fillBall(v, c.w, c.h, c.d, c.w * 0.5, c.h * 0.5, c.d * 0.5, 0.6 * std::max({c.w, c.h, c.d}));
        break;
    case MIDPOINT:
    case MIDPOINT_TAP: {
        // [slice][row][column] around voxel (4, 4, 4). The first sum is
        // 84.06725 and a little, the second 132.59529 and a little: above the
        // halfway point, where most shortcuts round down.
        static const unsigned char alone[27] = {114, 56, 55, 92, 88, 116, 80, 91, 21, 60, 78, 0,  117, 255,
                                                99,  97, 31, 109, 41, 120, 50, 83, 93, 28, 29, 48, 83};
        static const unsigned char bright[27] = {111, 148, 110, 146, 143, 114, 151, 155, 121, 141, 148, 127, 126, 129,
                                                 102, 158, 155, 156, 135, 159, 124, 110, 140, 110, 111, 108, 125};
        const bool tap = c.scene == MIDPOINT_TAP;
        fillVolume(v, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            const int dx = x - 3, dy = y - 3, dz = z - 3;
            const int at = (dz * 3 + dy) * 3 + dx;
            const bool in = dx >= 0 && dx < 3 && dy >= 0 && dy < 3 && dz >= 0 && dz < 3;
            const unsigned char value = in ? (tap ? bright : alone)[at] : (unsigned char)(tap && x <= 5 ? 130 : 0);
            return std::array<unsigned char, 3>{value, 0, 0};
        });
        break;
    }
    case PLATEAU:
        fillVolume(v, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            const int dx = x - c.w / 4, dy = y - c.h / 2, dz = z - c.d / 2;
            const bool ball = dx * dx + dy * dy + dz * dz <= 4;
            return std::array<unsigned char, 3>{(unsigned char)(ball ? 200 : (x < c.w / 2 ? c.iso : 0)), 0, 0};
        });
        break;
    }
}

class IsoSweep : public testing::TestWithParam<SweepCase>
{
};

TEST_P(IsoSweep, MatchesThePlainSerialSweepOnAnyNumberOfThreads)
{
    const SweepCase c = GetParam();
    VolumeData v;
    fillScene(v, c);
    Mesh reference;
    serialSweep(v, reference, c.quality, c.iso, c.smooth, c.kernel);
    if (c.scene == EMPTY)
        ASSERT_EQ(reference.numfaces, 0);
    else
        ASSERT_GT(reference.numfaces, 0);
    if (c.scene == ONE_VOXEL && c.smooth == 0) { // one cut corner in each of the 8 cells around it
        EXPECT_EQ(reference.numfaces, 8);
        EXPECT_EQ(reference.numverts, 6);
    }

    for (int threads : {1, 3, 8}) {
        const int before = Parallel::limitThreads(threads);
        Mesh mesh;
        testing::internal::CaptureStdout();
        extract(v, mesh, c.quality, c.iso, redOnly, c.smooth, c.kernel);
        capturedStdout();
        Parallel::limitThreads(before);
        std::string why;
        EXPECT_TRUE(sameMesh(mesh, reference, &why)) << threads << " threads: " << why;
    }
    // Corners equal to the iso value make degenerate faces; an odd iso
    // value over even samples makes none.
    const Topology t = topologyOf(reference);
    if ((c.scene == ONE_VOXEL || c.scene == FILLS_BOX) && c.iso % 2 == 1) {
        EXPECT_EQ(t.degenerate, 0);
        EXPECT_EQ(t.directedTwice, 0);
    }
    if (c.scene == ONE_VOXEL) {
        EXPECT_EQ(t.edgesNotInTwoFaces, 0);
        EXPECT_EQ(reference.numverts - t.edges + reference.numfaces, 2);
    }
    if (c.scene == FILLS_BOX) {
        // Open only where the box cuts it: the vertices reach the grid's
        // first and last plane on every axis.
        const Field f = fieldOf(v, c.quality, c.iso);
        for (int a = 0; a < 3; ++a) {
            float lo = std::numeric_limits<float>::max(), hi = -lo;
            for (const Vector& p : reference.vertices) {
                lo = std::min(lo, (&p.x)[a]);
                hi = std::max(hi, (&p.x)[a]);
            }
            EXPECT_EQ(lo, f.scaled(0)) << "axis " << a;
            EXPECT_EQ(hi, f.scaled(f.n)) << "axis " << a;
        }
        EXPECT_GT(t.edgesNotInTwoFaces, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, IsoSweep,
    testing::Values(SweepCase{23, 17, 19, 100, 1, 0, NOISY_BLOB}, SweepCase{23, 17, 19, 100, 3, 0, NOISY_BLOB},
                    SweepCase{29, 21, 13, 75, 2, 0, NOISY_BLOB}, SweepCase{31, 18, 22, 37, 1, 0, NOISY_BLOB},
                    SweepCase{33, 21, 19, 50, 1, 0, NOISY_BLOB}, SweepCase{41, 27, 22, 25, 2, 0, NOISY_BLOB},
                    SweepCase{19, 23, 17, 100, 1, 50, NOISY_BLOB}, SweepCase{26, 14, 20, 60, 2, 50, NOISY_BLOB},
                    SweepCase{30, 22, 26, 50, 1, 50, NOISY_BLOB}, SweepCase{44, 26, 30, 25, 2, 50, NOISY_BLOB},
                    SweepCase{200, 160, 180, 50, 129, 0, BALLS}, SweepCase{20, 18, 16, 100, 100, 0, EMPTY},
                    SweepCase{20, 18, 16, 100, 100, 50, EMPTY}, SweepCase{9, 9, 9, 100, 101, 0, ONE_VOXEL},
                    SweepCase{9, 9, 9, 100, 5, 50, ONE_VOXEL},
                    SweepCase{24, 20, 18, 100, 129, 0, FILLS_BOX}, SweepCase{24, 20, 18, 50, 128, 0, FILLS_BOX},
                    SweepCase{24, 20, 18, 100, 129, 50, FILLS_BOX}, SweepCase{24, 20, 18, 50, 129, 50, FILLS_BOX},
                    // grid rows and columns that are consecutive voxels, up to the volume's last byte
                    SweepCase{32, 32, 20, 100, 129, 0, FILLS_BOX}, SweepCase{48, 48, 17, 100, 101, 0, BALLS},
                    // a bright voxel one column past a grid column's voxel
                    SweepCase{11, 11, 11, 50, 5, 50, ONE_VOXEL}, SweepCase{20, 16, 18, 100, 100, 50, PLATEAU},
                    SweepCase{20, 16, 18, 50, 100, 50, PLATEAU}, SweepCase{20, 16, 18, 100, 100, 0, PLATEAU},
                    SweepCase{9, 9, 9, 100, 80, 50, MIDPOINT}, SweepCase{10, 9, 9, 100, 60, 50, MIDPOINT_TAP},
                    // blocks of several slabs; wider kernels
                    SweepCase{128, 24, 20, 100, 2, 50, NOISY_BLOB}, SweepCase{40, 30, 26, 100, 2, 50, NOISY_BLOB, 5},
                    SweepCase{36, 24, 28, 50, 1, 50, NOISY_BLOB, 7}, SweepCase{20, 16, 18, 100, 100, 50, PLATEAU, 5},
                    // the bright voxel reaches the iso value only through a kernel's outer taps
                    SweepCase{11, 11, 11, 100, 2, 50, ONE_VOXEL, 5}, SweepCase{13, 13, 13, 100, 0, 50, ONE_VOXEL, 7}));

// The full-size volumes take tens of seconds optimised and many minutes under
// a sanitizer, whose runs the smaller scenes above cover.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
INSTANTIATE_TEST_SUITE_P(LargeScenes, IsoSweep,
                         testing::Values(SweepCase{512, 512, 512, 100, 128, 0, BALLS},
                                         SweepCase{512, 512, 512, 25, 128, 50, BALLS},
                                         // a 270 grid: its denser blocks of sixteen slabs are
                                         // halved, not its last of fourteen; a part word of columns
                                         SweepCase{270, 40, 36, 100, 128, 50, BALLS}));
#endif

// Channels as a dimension: each channel codes the sample in its own byte
// and the opacity table decodes it through that channel's own column, so a
// byte read from the wrong channel or through the wrong column gives
// another field. The channels not chosen hold another ball.
namespace {

unsigned char encoded(int channel, int sample)
{
    switch (channel) {
    case 0: return (unsigned char)sample;
    case 1: return (unsigned char)(255 - sample);
    default: return (unsigned char)((sample + 85) & 255);
    }
}

struct DecodingLut
{
    unsigned char t[256][3];
    DecodingLut()
    {
        for (int c = 0; c < 3; ++c)
            for (int sample = 0; sample < 256; ++sample)
                t[encoded(c, sample)][c] = (unsigned char)sample;
    }
    const unsigned char* data() const { return &t[0][0]; }
};

int ballValue(double x, double y, double z, double cx, double cy, double cz, double r)
{
    const double dist = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
    return std::clamp(int(std::lround(64.0 + 8.0 * (r - dist))), 0, 127) * 2;
}

struct ChannelCase
{
    bool channels[3];
    int smooth;
};

std::ostream& operator<<(std::ostream& os, const ChannelCase& c)
{
    return os << "rgb " << c.channels[0] << c.channels[1] << c.channels[2] << " smooth " << c.smooth;
}

class IsoChannels : public testing::TestWithParam<ChannelCase>
{
};

} // namespace

TEST_P(IsoChannels, ChosenChannelsThroughTheirColumnsGiveTheRedBallsSurface)
{
    const ChannelCase c = GetParam();
    const int w = 24, h = 20, d = 18, iso = 129;
    VolumeData red, coded;
    fillVolume(red, w, h, d, false, [&](int x, int y, int z) {
        return std::array<unsigned char, 3>{(unsigned char)ballValue(x, y, z, 11.7, 10.2, 8.9, 6.0), 0, 0};
    });
    fillVolume(coded, w, h, d, false, [&](int x, int y, int z) {
        const int chosen = ballValue(x, y, z, 11.7, 10.2, 8.9, 6.0), other = ballValue(x, y, z, 8.0, 7.0, 10.0, 4.0);
        std::array<unsigned char, 3> out;
        for (int k = 0; k < 3; ++k)
            out[std::size_t(k)] = encoded(k, c.channels[k] ? chosen : other);
        return out;
    });
    static const IdentityLut identity;
    static const DecodingLut decoding;

    // The sample field itself, at every grid point.
    IsoSurface refSet, codedSet;
    refSet.volume = &red;
    refSet.lut = identity.data();
    refSet.weightR = 1;
    codedSet.volume = &coded;
    codedSet.lut = decoding.data();
    codedSet.weightR = c.channels[0];
    codedSet.weightG = c.channels[1];
    codedSet.weightB = c.channels[2];
    for (IsoSurface* s : {&refSet, &codedSet}) {
        s->gridN = w;
        s->cellSize = float(1.0 / w);
        s->isoValue = float(iso);
        if (c.smooth) {
            GaussianKernel g;
            s->kernel = g.kernel3D(1.5, 3.0);
            s->kernelRadius = 1;
        }
    }
    const Field refField(refSet, c.smooth ? 1 : 0), codedField(codedSet, c.smooth ? 1 : 0);
    for (int i = 0; i <= w; ++i)
        for (int k = 0; k <= w; ++k)
            for (int l = 0; l <= w; ++l)
                ASSERT_NEAR(codedField.gridValue(i, k, l), refField.gridValue(i, k, l), 1e-4)
                    << i << " " << k << " " << l;

    // The extraction.
    Mesh reference, mesh;
    printedBy([&] {
        extract(red, reference, 100, iso, redOnly, c.smooth);
        IsoSurface s;
        s.volume = &coded;
        s.mesh = &mesh;
        if (c.smooth == 0)
            s.compute(c.channels, 100, iso, decoding.data());
        else
            s.computeSmoothed(c.channels, 100, iso, decoding.data(), 3.0f, 1.5f);
    });
    ASSERT_GT(reference.numfaces, 100);
    ASSERT_EQ(mesh.numverts, reference.numverts);
    ASSERT_EQ(mesh.numfaces, reference.numfaces);
    for (int i = 0; i < mesh.numverts; ++i)
        for (int a = 0; a < 3; ++a) {
            ASSERT_NEAR((&mesh.vertices[std::size_t(i)].x)[a], (&reference.vertices[std::size_t(i)].x)[a], 1e-4) << i;
            ASSERT_NEAR((&mesh.normals[std::size_t(i)].x)[a], (&reference.normals[std::size_t(i)].x)[a], 1e-3) << i;
        }
    for (int f = 0; f < mesh.numfaces; ++f) {
        const Triangle &a = mesh.faces[std::size_t(f)], &b = reference.faces[std::size_t(f)];
        ASSERT_TRUE(a.index0 == b.index0 && a.index1 == b.index1 && a.index2 == b.index2) << "face " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, IsoChannels,
    testing::Values(ChannelCase{{true, false, false}, 0}, ChannelCase{{false, true, false}, 0},
                    ChannelCase{{false, false, true}, 0}, ChannelCase{{true, true, false}, 0},
                    ChannelCase{{false, true, true}, 0}, ChannelCase{{true, false, true}, 0},
                    ChannelCase{{true, true, true}, 0}, ChannelCase{{true, false, false}, 50},
                    ChannelCase{{false, true, false}, 50}, ChannelCase{{false, false, true}, 50},
                    ChannelCase{{true, true, false}, 50}, ChannelCase{{false, true, true}, 50},
                    ChannelCase{{true, false, true}, 50}, ChannelCase{{true, true, true}, 50}));

// One chosen channel read sixteen voxels at a time: the same samples in the
// green or the blue byte (the other bytes 0, which would settle every
// sample read in their place) give the red volume's smoothed mesh bit for
// bit, also where a row's last vector reaches the volume's last byte
// (widths of whole vectors).
TEST(IsoSurface, ASmoothedSampleReadsItsOwnChannelWhereverItLies)
{
    struct Case
    {
        int w, h, d, channel, quality;
    };
    for (const Case c : {Case{32, 20, 18, 1, 100}, Case{32, 20, 18, 2, 100}, Case{48, 17, 16, 2, 100},
                         Case{40, 22, 19, 1, 100}, Case{48, 17, 16, 1, 50}}) {
        auto sample = [&](int x, int y, int z) {
            return ballValue(x, y, z, c.w * 0.45, c.h * 0.5, c.d * 0.55, c.h * 0.3);
        };
        VolumeData red, other;
        fillVolume(red, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            return std::array<unsigned char, 3>{(unsigned char)sample(x, y, z), 0, 0};
        });
        fillVolume(other, c.w, c.h, c.d, false, [&](int x, int y, int z) {
            std::array<unsigned char, 3> out{0, 0, 0};
            out[std::size_t(c.channel)] = (unsigned char)sample(x, y, z);
            return out;
        });
        bool chosen[3] = {false, false, false};
        chosen[c.channel] = true;
        Mesh reference, mesh;
        printedBy([&] {
            extract(red, reference, c.quality, 129, redOnly, 50);
            extract(other, mesh, c.quality, 129, chosen, 50);
        });
        ASSERT_GT(reference.numfaces, 100);
        std::string why;
        EXPECT_TRUE(sameMesh(mesh, reference, &why)) << c.w << " wide, channel " << c.channel << ": " << why;
    }
}

// A run at quality 100 and iso 129 on threads, cancelled at step; checks
// the dialogue it ran under (one step a slab of the width) and returns the
// mesh kept and the dialogue's positions.
Mesh cancelledRun(VolumeData& v, int smooth, int step, int threads, std::vector<int>* positions = nullptr)
{
    const int before = Parallel::limitThreads(threads);
    RecordingFeedback feedback;
    feedback.cancelAt(step);
    Mesh part;
    printedBy([&] { extract(v, part, 100, 129, redOnly, smooth); });
    Parallel::limitThreads(before);
    EXPECT_EQ(feedback.operations.size(), 1u);
    if (feedback.operations.size() != 1)
        return part;
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Computing Isosurface..."));
    EXPECT_EQ(feedback.operations[0]->options.steps, v.width);
    EXPECT_TRUE(feedback.operations[0]->canceled);
    EXPECT_TRUE(feedback.operations[0]->finished);
    EXPECT_EQ(part.numverts, int(part.vertices.size()));
    EXPECT_EQ(part.numfaces, int(part.faces.size()));
    if (positions)
        *positions = feedback.operations[0]->values;
    return part;
}

TEST(IsoSurface, CancelKeepsTheSlabsBeforeTheCancelAsTheStartOfTheWholeMesh)
{
    VolumeData v;
    fillBall(v, 64, 48, 40, 31.5, 24.2, 19.7, 17.0);
    Mesh whole;
    extract(v, whole, 100, 129);
    for (int smooth : {0, 50})
        // The plain run's 64 steps are of one slab, the smoothed run's 16 of four.
        for (int step : smooth ? std::vector<int>{0, 1, 12, 15} : std::vector<int>{0, 1, 20, 30}) {
            // A cancel at a step keeps what the serial run keeps there.
            Mesh serial;
            for (int threads : {1, 3, 8}) {
                Mesh part = cancelledRun(v, smooth, step, threads);
                if (threads == 1) {
                    serial = std::move(part);
                    if (step == 0) {
                        EXPECT_EQ(serial.numfaces, 0);
                    }
                    if (step >= (smooth ? 12 : 20)) { // slabs into the ball, which starts near x = 14
                        EXPECT_GT(serial.numfaces, 0) << "step " << step;
                    }
                    continue;
                }
                std::string why;
                EXPECT_TRUE(sameMesh(part, serial, &why)) << threads << " threads, step " << step << ": " << why;
            }
            if (smooth)
                continue;
            ASSERT_LE(serial.numfaces, whole.numfaces);
            for (int i = 0; i < serial.numverts; ++i)
                EXPECT_TRUE(serial.vertices[i] == whole.vertices[i]) << "vertex " << i;
            for (int i = 0; i < serial.numfaces; ++i)
                EXPECT_EQ(std::tie(serial.faces[i].index0, serial.faces[i].index1, serial.faces[i].index2),
                          std::tie(whole.faces[i].index0, whole.faces[i].index1, whole.faces[i].index2));
        }
}

TEST(IsoSurface, CancelWhereSmoothedBlocksAreHalvedKeepsWhatTheSerialRunKeeps)
{
    // A 256 grid goes in blocks of sixteen slabs, halved where the ball
    // (slabs 135 to 165) leaves samples open: steps 10 and 12 begin at
    // slabs 144 and 160, inside it.
    VolumeData v;
    fillBall(v, 256, 40, 36, 150.0, 20.2, 17.7, 15.0);
    Mesh whole;
    printedBy([&] { extract(v, whole, 100, 129, redOnly, 50); });
    for (int step : {10, 12}) {
        Mesh serial;
        for (int threads : {1, 8}) {
            std::vector<int> at; // the steps' positions, then the end
            Mesh part = cancelledRun(v, 50, step, threads, &at);
            ASSERT_EQ(int(at.size()), step + 2);
            EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && std::adjacent_find(at.begin(), at.end()) == at.end());
            EXPECT_EQ(at[std::size_t(step)], step == 10 ? 144 : 160);
            EXPECT_EQ(at.back(), 256);
            if (threads == 1) {
                serial = std::move(part);
                EXPECT_GT(serial.numfaces, 0) << "step " << step;
                EXPECT_LT(serial.numfaces, whole.numfaces) << "step " << step;
                continue;
            }
            std::string why;
            EXPECT_TRUE(sameMesh(part, serial, &why)) << threads << " threads, step " << step << ": " << why;
        }
    }
}

TEST(IsoSurface, ASecondExtractionIntoTheSameMeshGoesAfterWhatItHolds)
{
    VolumeData v;
    fillBall(v, 40, 36, 32, 19.5, 17.2, 15.7, 11.0);
    for (int smooth : {0, 50}) {
        Mesh alone;
        printedBy([&] { extract(v, alone, 100, 129, redOnly, smooth); });
        ASSERT_GT(alone.numfaces, 0);
        for (int threads : {1, 8}) {
            const int before = Parallel::limitThreads(threads);
            Mesh both;
            printedBy([&] {
                extract(v, both, 100, 129, redOnly, smooth);
                extract(v, both, 100, 129, redOnly, smooth);
            });
            Parallel::limitThreads(before);
            const int nv = alone.numverts, nf = alone.numfaces;
            ASSERT_EQ(both.numverts, 2 * nv) << threads << " threads";
            ASSERT_EQ(both.numfaces, 2 * nf) << threads << " threads";
            for (int i = 0; i < 2 * nv; ++i) {
                EXPECT_TRUE(both.vertices[i] == alone.vertices[i % nv]) << threads << " threads, vertex " << i;
                EXPECT_TRUE(both.normals[i] == alone.normals[i % nv]) << threads << " threads, normal " << i;
                EXPECT_TRUE(both.colours[i] == alone.colours[i % nv]) << threads << " threads, colour " << i;
            }
            for (int i = 0; i < 2 * nf; ++i) {
                const Triangle& f = alone.faces[i % nf];
                const int shift = i < nf ? 0 : nv;
                EXPECT_EQ(std::tie(both.faces[i].index0, both.faces[i].index1, both.faces[i].index2),
                          std::make_tuple(f.index0 + shift, f.index1 + shift, f.index2 + shift))
                    << threads << " threads, face " << i;
            }
        }
    }
}

TEST(IsoSurface, SetUpFollowsQualityChannelsAndTheVolumesShape)
{
    IdentityLut lut;
    VolumeData v;
    fillBall(v, 101, 20, 20, 50.0, 10.0, 10.0, 6.0);
    {
        IsoSurface s;
        Mesh m;
        s.volume = &v;
        s.mesh = &m;
        s.compute(redOnly, 50, 129, lut.data());
        EXPECT_EQ(s.gridN, 50); // truncated, from the width alone
        EXPECT_GT(m.numfaces, 0);
        EXPECT_EQ(s.lut, nullptr);
        s.reset();
        EXPECT_EQ(s.gridN, 0);
        EXPECT_EQ(s.mesh, nullptr);
        EXPECT_EQ(s.volume, nullptr);
    }
    {
        const bool none[3] = {false, false, false};
        Mesh m;
        extract(v, m, 100, 129, none);
        EXPECT_EQ(m.numfaces, 0);
        EXPECT_EQ(m.numverts, 0);
    }
    {
        RecordingFeedback feedback;
        VolumeData flat;
        fillBall(flat, 30, 30, 1, 15, 15, 0, 10);
        Mesh m;
        m.vertices.emplace_back(1.0f, 2.0f, 3.0f);
        m.numverts = 7; // untouched by a volume one voxel deep
        extract(flat, m, 100, 129);
        EXPECT_EQ(m.numverts, 7);
        EXPECT_EQ(m.vertices.size(), 1u);
        EXPECT_TRUE(feedback.operations.empty());
    }
}

TEST(IsoSurface, ACornerEqualToTheIsoValueCountsAsBelowIt)
{
    for (int corner : {100, 101}) {
        VolumeData v;
        fillVolume(v, 2, 2, 2, false, [&](int x, int y, int z) {
            return std::array<unsigned char, 3>{(unsigned char)(x + y + z == 0 ? corner : 200), 0, 0};
        });
        Mesh m;
        extract(v, m, 100, 100);
        EXPECT_EQ(m.numfaces > 0, corner == 100) << corner;
    }
}

TEST(IsoSurface, AKernelOfSizeOneSmoothsNothingAndStillReports)
{
    IdentityLut lut;
    VolumeData v;
    fillBall(v, 24, 20, 18, 12, 10, 9, 6.0);
    Mesh plain, smoothed;
    extract(v, plain, 100, 129);
    IsoSurface s;
    s.volume = &v;
    s.mesh = &smoothed;
    const std::string out = printedBy([&] { s.computeSmoothed(redOnly, 100, 129, lut.data(), 1.0f, 1.0f); });
    std::string why;
    EXPECT_TRUE(sameMesh(plain, smoothed, &why)) << why;
    EXPECT_NE(out.find("nv: " + std::to_string(plain.numverts) + ", nf: " + std::to_string(plain.numfaces) + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("b/a: 0.000000\n"), std::string::npos) << out; // no ratio without smoothing, not nan
}
