#include "IsoSurface.h"

#include "Feedback.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// An edge seen from its lower end: the corner with the smaller coordinate
// along the edge's axis, the other corner, and the axis.
struct EdgeEnds
{
    int lo, hi, axis;
};

struct EdgeEndsTable
{
    EdgeEnds e[12];
    EdgeEndsTable()
    {
        for (int i = 0; i < 12; ++i) {
            const int a = IsoTables::edgeCorners[i][0], b = IsoTables::edgeCorners[i][1];
            int axis = 0;
            while (IsoTables::cornerOffset[a][axis] == IsoTables::cornerOffset[b][axis])
                ++axis;
            const bool aLower = IsoTables::cornerOffset[a][axis] < IsoTables::cornerOffset[b][axis];
            e[i] = {aLower ? a : b, aLower ? b : a, axis};
        }
    }
};

const EdgeEndsTable& edgeEnds()
{
    static const EdgeEndsTable table;
    return table;
}

// Where a vertex of a slab lies: inside the slab (on an x edge), or on the
// face it shares with the slab before (lower) or after it (upper).
enum VertexSide : unsigned char { SIDE_INSIDE = 0, SIDE_LOWER = 1, SIDE_UPPER = 2 };

// Kinds of weld keys on a slab face, for the face keys two slabs compare.
enum FaceKind { FACE_Y_EDGE = 0, FACE_Z_EDGE = 1, FACE_CORNER = 2 };

// The output of one slab: its vertices in order of first use, its faces
// over them, and what the merge needs to join it to the slab before.
struct Slab
{
    std::vector<float> verts; // position xyz, normal xyz
    std::vector<unsigned char> side;
    std::vector<std::int64_t> key; // face key of SIDE_LOWER / SIDE_UPPER vertices
    std::vector<int> faces;        // local vertex triples
    std::vector<std::pair<std::int64_t, int>> upper; // (face key, local vertex), sorted
    // After the merge's first pass: rank among the slab's own new vertices,
    // or -2 - (local vertex of the slab before) for a vertex made there.
    std::vector<int> rank;
    int newCount = 0;
    std::int64_t samples = 0;  // samples the cells and normals asked for
    std::int64_t computed = 0; // sample values computed for them
};

// Scratch of one worker, reused from block to block.
struct Scratch
{
    std::vector<float> planes;
    std::vector<int> ring;
    std::vector<int> cols;
};

} // namespace

// --- Field ---------------------------------------------------------------

IsoSurface::Field::Field(const IsoSurface& s, int mode_)
    : mode(mode_), n(s.gridN), cellSize(s.cellSize), iso(s.isoValue), maxRes(float(s.volume->maxRes)),
      half(float(int(s.volume->maxRes * 0.5))), data(s.volume->voxels), width(s.volume->width),
      height(s.volume->height), depth(s.volume->depth), weights{s.weightR, s.weightG, s.weightB},
      weightSum(float(s.weightR + s.weightG + s.weightB)), lut(s.lut), kernel(&s.kernel), radius(s.kernelRadius)
{
    dims[0] = width;
    dims[1] = depth;
    dims[2] = height;
    if (mode == 1) {
        const std::size_t w = std::size_t(2 * radius + 1);
        bool usable = radius >= 0 && kernel->size() >= w;
        for (std::size_t a = 0; usable && a < w; ++a) {
            usable = (*kernel)[a].size() >= w;
            for (std::size_t b = 0; usable && b < w; ++b)
                usable = (*kernel)[a][b].size() >= w;
        }
        if (!usable) // a kernel smaller than its radius says cannot smooth
            mode = 0;
    }
}

int IsoSurface::Field::voxelAt(int axis, double u) const
{
    const double v = std::floor(u * double(dims[axis]) / double(n));
    if (!(v > 0.0))
        return 0;
    return v >= double(dims[axis] - 1) ? dims[axis] - 1 : int(v);
}

float IsoSurface::Field::smoothedValue(int c, int r, int s) const
{
    double sr = 0.0, sg = 0.0, sb = 0.0;
    for (int ds = -radius; ds <= radius; ++ds) {
        const int ss = std::clamp(s + ds, 0, depth - 1);
        for (int dr = -radius; dr <= radius; ++dr) {
            const int rr = std::clamp(r + dr, 0, height - 1);
            const unsigned char* row = data + (std::size_t(ss) * height + rr) * width * 3;
            const std::vector<double>& weightsRow = (*kernel)[ds + radius][dr + radius];
            for (int dc = -radius; dc <= radius; ++dc) {
                const unsigned char* p = row + std::size_t(std::clamp(c + dc, 0, width - 1)) * 3;
                const double k = weightsRow[dc + radius];
                sr += lut[p[0] * 3] * weights[0] * k;
                sg += lut[p[1] * 3 + 1] * weights[1] * k;
                sb += lut[p[2] * 3 + 2] * weights[2] * k;
            }
        }
    }
    return float((sr + sg + sb) / double(weightSum));
}

float IsoSurface::Field::gridValue(int i, int k, int l) const
{
    return voxelValue(voxelAt(0, i), voxelAt(2, l), voxelAt(1, k));
}

void IsoSurface::Field::edgeVertex(const int lo[3], int axis, float vlo, float vhi, float pos[3],
                                   float nrm[3]) const
{
    const double diff = double(vhi - vlo);
    const float mu = diff == 0.0 ? 0.5f : float(double(iso - vlo) / diff);
    for (int a = 0; a < 3; ++a)
        pos[a] = scaled(lo[a]);
    // Rounding may carry mu * cellSize a little past the far corner.
    const float t = (mu * cellSize + float(lo[axis]) * cellSize) * maxRes - half;
    pos[axis] = std::clamp(t, scaled(lo[axis]), scaled(lo[axis] + 1));

    // Central differences over one cell around the edge point, each tap at
    // the voxel its grid coordinate reads.
    double at[3] = {double(lo[0]), double(lo[1]), double(lo[2])};
    at[axis] += double(mu);
    float g[3];
    for (int b = 0; b < 3; ++b) {
        double q[3] = {at[0], at[1], at[2]};
        q[b] = at[b] - 1.0;
        const float before = voxelValue(voxelAt(0, q[0]), voxelAt(2, q[2]), voxelAt(1, q[1]));
        q[b] = at[b] + 1.0;
        const float after = voxelValue(voxelAt(0, q[0]), voxelAt(2, q[2]), voxelAt(1, q[1]));
        g[b] = before - after;
    }
    Vector normal(g[0], g[1], g[2]);
    if (normal.length() > 0.0f) {
        normal.normalize();
    } else {
        // Flat around the point: the cut edge itself still says which way
        // the values fall.
        normal = Vector(0.0f, 0.0f, 0.0f);
        normal[axis] = vlo > vhi ? 1.0f : -1.0f;
    }
    nrm[0] = normal.x;
    nrm[1] = normal.y;
    nrm[2] = normal.z;
}

// --- IsoSurface ----------------------------------------------------------

IsoSurface::IsoSurface() = default;
IsoSurface::~IsoSurface() = default;

void IsoSurface::reset()
{
    lut = nullptr;
    volume = nullptr;
    mesh = nullptr;
    gridN = 0;
    cellSize = 0.0f;
    isoValue = 0.0f;
}

bool IsoSurface::setUp(const bool* flags, int quality, int iso, const unsigned char* table)
{
    if (!volume || !mesh || !volume->voxels || !table)
        return false;
    if (volume->width == 1 || volume->height == 1 || volume->depth == 1)
        return false;
    lut = table;
    for (int c = 0; c < 3; ++c)
        channels[c] = flags && flags[c] ? 1 : 0;
    weightR = channels[0] == 1 ? 1 : 0;
    weightG = channels[1] == 1 ? 1 : 0;
    weightB = channels[2] == 1 ? 1 : 0;
    gridN = int(double(float(quality)) / 100.0 * double(float(volume->width)));
    if (gridN < 0)
        gridN = 0;
    cellSize = float(1.0 / gridN);
    isoValue = float(iso);
    return true;
}

void IsoSurface::compute(const bool* flags, int quality, int iso, const unsigned char* table)
{
    if (!setUp(flags, quality, iso, table))
        return;
    sweep(0);
    lut = nullptr;
}

void IsoSurface::computeSmoothed(const bool* flags, int quality, int iso, const unsigned char* table,
                                 float kernelSize, float sigma)
{
    if (!setUp(flags, quality, iso, table))
        return;
    GaussianKernel generator;
    kernel = generator.kernel3D(double(sigma), double(int(kernelSize)));
    kernelRadius = int((kernelSize - 1.0f) * 0.5f);
    const int mode = (kernelSize == 1.0f || sigma == 1.0f) ? 0 : 1;
    sampleCount = 0;
    cacheHits = 0;
    sweep(mode);
    lut = nullptr;
    std::printf("nv: %d, nf: %d\n", mesh->numverts, mesh->numfaces);
    std::printf("b/a: %f\n", double(float(cacheHits) / float(sampleCount)));
    std::fflush(stdout);
}

namespace {

// Marching cubes over slab i (cells with x index i) from the samples of its
// two grid planes, a and b (x index i and i + 1, [k][l] with N + 1 values a
// row). ring holds the local vertex of every edge and corner of the current
// and the next row of cells.
void polygoniseSlab(const IsoSurface::Field& f, int i, const float* a, const float* b, std::vector<int>& ring,
                    Slab& out)
{
    const int n = f.n;
    const int row = n + 1;
    // Seven kinds of weld slot per grid point: the x edge, the y and z edges
    // and the corner on the lower face, the same three on the upper face.
    ring.assign(std::size_t(2) * 7 * row, -1);
    auto slot = [&](int kk, int kind, int ll) -> int& { return ring[(std::size_t(kk & 1) * 7 + kind) * row + ll]; };
    auto faceKey = [&](int kind, int kk, int ll) {
        return (std::int64_t(kind) * row + kk) * row + ll;
    };
    const EdgeEnds* ends = edgeEnds().e;
    const float iso = f.iso;

    for (int k = 0; k < n; ++k) {
        if (k > 0)
            std::fill_n(ring.begin() + std::ptrdiff_t((k + 1) & 1) * 7 * row, 7 * row, -1);
        const float* a0 = a + std::size_t(k) * row;
        const float* a1 = a0 + row;
        const float* b0 = b + std::size_t(k) * row;
        const float* b1 = b0 + row;
        for (int l = 0; l < n; ++l) {
            const float v[8] = {a0[l], b0[l], b1[l], a1[l], a0[l + 1], b0[l + 1], b1[l + 1], a1[l + 1]};
            int index = 0;
            for (int c = 0; c < 8; ++c)
                if (iso >= v[c])
                    index |= 1 << c;
            if (IsoTables::edgeTable[index] == 0)
                continue;

            auto vertexOf = [&](int e) -> int {
                const EdgeEnds& edge = ends[e];
                const int* o = IsoTables::cornerOffset[edge.lo];
                const int kk = k + o[1], ll = l + o[2];
                const int kind = edge.axis == 0 ? 0 : (edge.axis == 1 ? (o[0] ? 4 : 1) : (o[0] ? 5 : 2));
                int& edgeSlot = slot(kk, kind, ll);
                if (edgeSlot >= 0)
                    return edgeSlot;
                const int lo[3] = {i + o[0], kk, ll};
                float vert[6];
                f.edgeVertex(lo, edge.axis, v[edge.lo], v[edge.hi], vert, vert + 3);
                out.samples += 6;
                out.computed += 6;

                // A vertex on a grid corner is the same vertex for every edge
                // that meets there.
                int corner[3] = {lo[0], lo[1], lo[2]};
                bool onCorner = true;
                if (vert[edge.axis] == f.scaled(lo[edge.axis] + 1))
                    corner[edge.axis] += 1;
                else if (vert[edge.axis] != f.scaled(lo[edge.axis]))
                    onCorner = false;
                int* cornerSlot = nullptr;
                if (onCorner) {
                    cornerSlot = &slot(corner[1], corner[0] == i ? 3 : 6, corner[2]);
                    if (*cornerSlot >= 0)
                        return edgeSlot = *cornerSlot;
                }

                const int id = int(out.side.size());
                out.verts.insert(out.verts.end(), vert, vert + 6);
                if (onCorner) {
                    *cornerSlot = id;
                    out.side.push_back(corner[0] == i ? SIDE_LOWER : SIDE_UPPER);
                    out.key.push_back(faceKey(FACE_CORNER, corner[1], corner[2]));
                } else if (edge.axis == 0) {
                    out.side.push_back(SIDE_INSIDE);
                    out.key.push_back(0);
                } else {
                    out.side.push_back(o[0] ? SIDE_UPPER : SIDE_LOWER);
                    out.key.push_back(faceKey(edge.axis == 1 ? FACE_Y_EDGE : FACE_Z_EDGE, kk, ll));
                }
                return edgeSlot = id;
            };

            const int* tri = IsoTables::triTable[index];
            for (int t = 0; t < 15 && tri[t] != -1; t += 3) {
                const int p = vertexOf(tri[t]);
                const int q = vertexOf(tri[t + 1]);
                const int r = vertexOf(tri[t + 2]);
                out.faces.push_back(p);
                out.faces.push_back(q);
                out.faces.push_back(r);
            }
        }
    }
    out.samples += std::int64_t(8) * n * n;
    for (std::size_t v = 0; v < out.side.size(); ++v)
        if (out.side[v] == SIDE_UPPER)
            out.upper.emplace_back(out.key[v], int(v));
    std::sort(out.upper.begin(), out.upper.end());
}

} // namespace

void IsoSurface::sweep(int mode)
{
    Field field(*this, mode);
    const int n = gridN;
    const std::size_t row = std::size_t(n) + 1;
    const std::size_t plane = row * row;

    // Voxel rows and slices of the grid, shared by every block.
    std::vector<int> rows(row), slices(row);
    for (std::size_t j = 0; j < row; ++j) {
        rows[j] = field.voxelAt(2, double(j));
        slices[j] = field.voxelAt(1, double(j));
    }

    // Slabs go in blocks that read their planes' voxels row by row (a short
    // run of columns at a time) and share the planes between neighbours;
    // a block's planes stay within a few MiB.
    const int threads = Parallel::threadCount();
    const std::size_t budget = std::size_t(8) << 20;
    int block = int(std::min<std::size_t>(16, std::max<std::size_t>(2, budget / (plane * sizeof(float))) - 1));
    block = std::max(1, std::min(block, n / std::max(1, threads * 4)));
    const int blocks = n > 0 ? (n + block - 1) / block : 0;

    std::vector<Slab> slabs(std::size_t(std::max(n, 0)));
    Parallel::PerWorker<Scratch> scratch;
    auto dialogue = Feedback::startProgress(QStringLiteral("Computing Isosurface..."), n);
    progress = dialogue.get();

    const std::int64_t blocksRun = Parallel::steps(
        blocks,
        [&](std::int64_t k) {
            progress->setValue(int(k * block));
            return !progress->wasCanceled();
        },
        [&](std::int64_t k) {
            Scratch& s = scratch.local();
            const int i0 = int(k) * block;
            const int i1 = std::min(n, i0 + block);
            const int count = i1 - i0 + 1;
            s.cols.resize(std::size_t(count));
            for (int j = 0; j < count; ++j)
                s.cols[std::size_t(j)] = field.voxelAt(0, double(i0 + j));
            s.planes.resize(plane * std::size_t(count));
            for (std::size_t kk = 0; kk < row; ++kk)
                for (std::size_t l = 0; l < row; ++l)
                    for (int j = 0; j < count; ++j)
                        s.planes[std::size_t(j) * plane + kk * row + l] =
                            field.voxelValue(s.cols[std::size_t(j)], rows[l], slices[kk]);
            for (int i = i0; i < i1; ++i) {
                Slab& out = slabs[std::size_t(i)];
                const std::size_t j = std::size_t(i - i0);
                polygoniseSlab(field, i, s.planes.data() + j * plane, s.planes.data() + (j + 1) * plane, s.ring,
                               out);
                out.computed += std::int64_t(i == i0 ? 2 : 1) * std::int64_t(plane);
            }
        },
        [](std::int64_t) {});
    const int done = int(std::min<std::int64_t>(n, blocksRun * block));
    progress->setValue(n);
    dialogue.reset();
    progress = nullptr;

    // Numbering in sweep order: a vertex on the face between two slabs was
    // made by the earlier one when that one used it too.
    Parallel::forEach(0, done, [&](std::int64_t si) {
        Slab& s = slabs[std::size_t(si)];
        const Slab* before = si > 0 ? &slabs[std::size_t(si - 1)] : nullptr;
        s.rank.resize(s.side.size());
        int count = 0;
        for (std::size_t v = 0; v < s.side.size(); ++v) {
            if (before && s.side[v] == SIDE_LOWER) {
                const auto it = std::lower_bound(before->upper.begin(), before->upper.end(),
                                                 std::make_pair(s.key[v], -1));
                if (it != before->upper.end() && it->first == s.key[v]) {
                    s.rank[v] = -2 - it->second;
                    continue;
                }
            }
            s.rank[v] = count++;
        }
        s.newCount = count;
    });

    const std::size_t firstVertex = mesh->vertices.size();
    const std::size_t firstFace = mesh->faces.size();
    std::vector<std::size_t> vertexBase(std::size_t(done) + 1, firstVertex), faceBase(std::size_t(done) + 1, firstFace);
    for (int si = 0; si < done; ++si) {
        vertexBase[std::size_t(si) + 1] = vertexBase[std::size_t(si)] + std::size_t(slabs[std::size_t(si)].newCount);
        faceBase[std::size_t(si) + 1] = faceBase[std::size_t(si)] + slabs[std::size_t(si)].faces.size() / 3;
        if (mode == 1) {
            sampleCount += slabs[std::size_t(si)].samples;
            cacheHits += slabs[std::size_t(si)].samples - slabs[std::size_t(si)].computed;
        }
    }
    if (cacheHits < 0)
        cacheHits = 0;
    const std::size_t vertexCount = vertexBase[std::size_t(done)];
    const std::size_t faceCount = faceBase[std::size_t(done)];
    Parallel::forEach(0, 4, [&](std::int64_t which) {
        switch (which) {
        case 0: mesh->vertices.resize(vertexCount); break;
        case 1: mesh->normals.resize(vertexCount); break;
        case 2: mesh->colours.resize(vertexCount); break;
        default: mesh->faces.resize(faceCount); break;
        }
    });

    auto global = [&](std::size_t si, int v) -> int {
        const int r = slabs[si].rank[std::size_t(v)];
        if (r >= 0)
            return int(vertexBase[si] + std::size_t(r));
        return int(vertexBase[si - 1] + std::size_t(slabs[si - 1].rank[std::size_t(-2 - r)]));
    };
    Parallel::forEach(0, done, [&](std::int64_t sj) {
        const std::size_t si = std::size_t(sj);
        const Slab& s = slabs[si];
        for (std::size_t v = 0; v < s.side.size(); ++v) {
            const int r = s.rank[v];
            if (r < 0)
                continue;
            const std::size_t g = vertexBase[si] + std::size_t(r);
            const float* p = &s.verts[v * 6];
            mesh->vertices[g] = Vector(p[0], p[1], p[2]);
            mesh->normals[g] = Vector(p[3], p[4], p[5]);
            mesh->colours[g] = Vector(0.5f, 0.5f, 0.7f, 1.0f);
        }
        const std::size_t faces = s.faces.size() / 3;
        for (std::size_t t = 0; t < faces; ++t) {
            Triangle& face = mesh->faces[faceBase[si] + t];
            face.index0 = global(si, s.faces[t * 3]);
            face.index1 = global(si, s.faces[t * 3 + 1]);
            face.index2 = global(si, s.faces[t * 3 + 2]);
        }
    });
    mesh->numverts = int(mesh->vertices.size());
    mesh->numfaces = int(mesh->faces.size());
}
