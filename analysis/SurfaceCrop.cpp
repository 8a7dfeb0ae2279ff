#include "SurfaceCrop.h"

#include "Parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SurfaceCrop {

Frame frameOf(const VolumeData& volume, const Vector& scale)
{
    Frame f;
    f.width = volume.width;
    f.height = volume.height;
    f.depth = volume.depth;
    f.maxRes = float(volume.maxRes);
    f.half = float(int(volume.maxRes * 0.5));
    f.scale = scale;
    return f;
}

namespace {

// Which side of the edge a -> b the ray point lies on, with a and b given
// relative to the point (u = mesh y, v = mesh z). Exchanging a and b gives
// exactly the opposite answer, so two faces sharing an edge never both, or
// neither, claim a point on it. A point on the edge's line is shifted by
// (e, e^2) for a vanishing e.
int side(double au, double av, double bu, double bv)
{
    const double o = au * bv - av * bu;
    if (o > 0.0)
        return 1;
    if (o < 0.0)
        return -1;
    const double dv = av - bv;
    if (dv != 0.0)
        return dv > 0.0 ? 1 : -1;
    const double du = bu - au;
    return du > 0.0 ? 1 : (du < 0.0 ? -1 : 0);
}

// Crossing of the ray line (pu, pv) with face t, written to x; false when
// the line misses it.
bool crossing(const Vector& a, const Vector& b, const Vector& c, double pu, double pv, float& x)
{
    const double au = double(a.y) - pu, av = double(a.z) - pv;
    const double bu = double(b.y) - pu, bv = double(b.z) - pv;
    const double cu = double(c.y) - pu, cv = double(c.z) - pv;
    const int s0 = side(au, av, bu, bv);
    const int s1 = side(bu, bv, cu, cv);
    const int s2 = side(cu, cv, au, av);
    if (s0 == 0 || s0 != s1 || s1 != s2)
        return false;
    // Barycentric weights of the point: the sub-areas opposite each corner.
    const double wa = bu * cv - bv * cu;
    const double wb = cu * av - cv * au;
    const double wc = au * bv - av * bu;
    const double total = wa + wb + wc;
    if (total == 0.0)
        return false;
    x = float((wa * a.x + wb * b.x + wc * c.x) / total);
    return true;
}

// Lines s0..s1 whose coordinate along one axis lies within [lo, hi]: the
// frame's coordinate is (j maxRes / n - half) scale, so invert it and widen
// by one line; rounding only adds faces to test.
bool lineRange(float lo, float hi, int n, float maxRes, float half, float scale, int& j0, int& j1)
{
    if (!(scale != 0.0f) || !(maxRes > 0.0f))
        return false;
    double a = (double(lo) / scale + half) * n / maxRes;
    double b = (double(hi) / scale + half) * n / maxRes;
    if (a > b)
        std::swap(a, b);
    if (!std::isfinite(a) || !std::isfinite(b) || b < -1.0 || a > double(n))
        return false;
    j0 = int(std::max(0.0, std::floor(a) - 1.0));
    j1 = int(std::min(double(n - 1), std::ceil(b) + 1.0));
    return j0 <= j1;
}

} // namespace

int crop(VolumeData& volume, const Mesh& mesh, const Frame& frame, bool red, bool green, bool blue,
         const std::function<bool(int)>& step)
{
    const int w = volume.width, h = volume.height, d = volume.depth;
    if (!volume.voxels || w < 1 || h < 1 || d < 1)
        return 0;
    const int nv = std::min<int>(mesh.numverts, int(mesh.vertices.size()));
    const int nf = std::min<int>(mesh.numfaces, int(mesh.faces.size()));

    // Faces binned by the ray lines (slice, row) their y-z extent covers,
    // in face order.
    const std::size_t lines = std::size_t(d) * std::size_t(h);
    std::vector<std::int64_t> start(lines + 1, 0);
    struct Cover
    {
        int s0, s1, r0, r1;
    };
    std::vector<Cover> covers(std::size_t(std::max(nf, 0)), Cover{0, -1, 0, -1});
    for (int t = 0; t < nf; ++t) {
        const Triangle& f = mesh.faces[std::size_t(t)];
        if (f.index0 < 0 || f.index0 >= nv || f.index1 < 0 || f.index1 >= nv || f.index2 < 0 || f.index2 >= nv)
            continue;
        const Vector& a = mesh.vertices[std::size_t(f.index0)];
        const Vector& b = mesh.vertices[std::size_t(f.index1)];
        const Vector& c = mesh.vertices[std::size_t(f.index2)];
        Cover cv;
        if (!lineRange(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), d, frame.maxRes, frame.half,
                       frame.scale.y, cv.s0, cv.s1) ||
            !lineRange(std::min({a.z, b.z, c.z}), std::max({a.z, b.z, c.z}), h, frame.maxRes, frame.half,
                       frame.scale.z, cv.r0, cv.r1))
            continue;
        covers[std::size_t(t)] = cv;
        for (int s = cv.s0; s <= cv.s1; ++s)
            for (int r = cv.r0; r <= cv.r1; ++r)
                ++start[std::size_t(s) * h + r + 1];
    }
    for (std::size_t i = 0; i < lines; ++i)
        start[i + 1] += start[i];
    std::vector<int> binned(std::size_t(start[lines]));
    {
        std::vector<std::int64_t> next(start.begin(), start.end() - 1);
        for (int t = 0; t < nf; ++t) {
            const Cover& cv = covers[std::size_t(t)];
            for (int s = cv.s0; s <= cv.s1; ++s)
                for (int r = cv.r0; r <= cv.r1; ++r)
                    binned[std::size_t(next[std::size_t(s) * h + r]++)] = t;
        }
    }
    covers.clear();
    covers.shrink_to_fit();

    std::vector<float> columns(static_cast<std::size_t>(w));
    for (int c = 0; c < w; ++c)
        columns[std::size_t(c)] = frame.column(c);
    const unsigned char mask[3] = {(unsigned char)(red ? 0 : 0xFF), (unsigned char)(green ? 0 : 0xFF),
                                   (unsigned char)(blue ? 0 : 0xFF)};
    Parallel::PerWorker<std::vector<float>> scratch;

    const std::int64_t done = Parallel::steps(
        d, [&](std::int64_t s) { return step(int(s)); },
        [&](std::int64_t s) {
            std::vector<float>& hits = scratch.local();
            const double pu = double(frame.slice(int(s)));
            for (int r = 0; r < h; ++r) {
                const std::size_t line = std::size_t(s) * h + r;
                const double pv = double(frame.row(r));
                hits.clear();
                for (std::int64_t j = start[line]; j < start[line + 1]; ++j) {
                    const Triangle& f = mesh.faces[std::size_t(binned[std::size_t(j)])];
                    float x;
                    if (crossing(mesh.vertices[std::size_t(f.index0)], mesh.vertices[std::size_t(f.index1)],
                                 mesh.vertices[std::size_t(f.index2)], pu, pv, x))
                        hits.push_back(x);
                }
                std::sort(hits.begin(), hits.end());
                unsigned char* voxel = volume.voxels + line * std::size_t(w) * 3;
                std::size_t behind = 0; // crossings at or before the voxel
                for (int c = 0; c < w; ++c, voxel += 3) {
                    while (behind < hits.size() && hits[behind] <= columns[std::size_t(c)])
                        ++behind;
                    if ((voxel[0] | voxel[1] | voxel[2]) == 0)
                        continue;
                    if (((hits.size() - behind) & 1) == 0) { // outside
                        voxel[0] &= mask[0];
                        voxel[1] &= mask[1];
                        voxel[2] &= mask[2];
                    }
                }
            }
        },
        [](std::int64_t) {});
    return int(done);
}

} // namespace SurfaceCrop
