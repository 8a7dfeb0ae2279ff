#include "SurfaceCrop.h"

#include "Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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

// Crossing of the ray line (pu, pv) with triangle a, b, c, written to x;
// false when the line misses it. turn is +1 when the winding normal points
// along +x (a ray leaves an outward-wound surface there), -1 against.
bool crossing(const Vector& a, const Vector& b, const Vector& c, double pu, double pv, float& x, int& turn)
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
    turn = total > 0.0 ? 1 : -1;
    return true;
}

// Lines j0..j1 whose coordinate along one axis lies within [lo, hi]: the
// frame's coordinate is (j maxRes / n - half) scale, so invert it, with a
// quarter of a line to spare for the rounding of either way.
bool lineRange(float lo, float hi, int n, float maxRes, float half, float scale, int& j0, int& j1)
{
    if (!(scale != 0.0f) || !(maxRes > 0.0f))
        return false;
    double a = (double(lo) / scale + half) * n / maxRes;
    double b = (double(hi) / scale + half) * n / maxRes;
    if (a > b)
        std::swap(a, b);
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    const double first = std::max(0.0, std::ceil(a - 0.25));
    const double last = std::min(double(n - 1), std::floor(b + 0.25));
    if (!(first <= last))
        return false;
    j0 = int(first);
    j1 = int(last);
    return true;
}

// An edge that an odd number of faces have (one, for a surface cut open):
// a -> b as the first of those faces runs, c its third corner.
struct Rim
{
    int a, b, c;
};

using Tri = std::array<int, 3>;

// The rims of the triangles, in order of their lower, then higher vertex:
// every edge is filed under its lower vertex, and the vertices' lists are
// sorted and counted in parallel pieces merged in vertex order.
std::vector<Rim> rimsOf(const std::vector<Tri>& tris, int nv)
{
    struct Entry
    {
        int other, tri, k;
        bool operator<(const Entry& e) const
        {
            return other != e.other ? other < e.other : (tri != e.tri ? tri < e.tri : k < e.k);
        }
    };
    std::vector<std::int64_t> start(std::size_t(nv) + 1, 0);
    for (const Tri& f : tris)
        for (int k = 0; k < 3; ++k) {
            const int i = f[std::size_t(k)], j = f[std::size_t(k + 1) % 3];
            if (i != j)
                ++start[std::size_t(std::min(i, j)) + 1];
        }
    for (std::size_t i = 0; i < std::size_t(nv); ++i)
        start[i + 1] += start[i];
    std::vector<Entry> entries(std::size_t(start[std::size_t(nv)]));
    {
        std::vector<std::int64_t> next(start.begin(), start.end() - 1);
        for (std::size_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int i = tris[t][std::size_t(k)], j = tris[t][std::size_t(k + 1) % 3];
                if (i != j)
                    entries[std::size_t(next[std::size_t(std::min(i, j))]++)] = Entry{std::max(i, j), int(t), k};
            }
    }
    return Parallel::reduce(
        0, nv, 1 << 14, std::vector<Rim>{},
        [&](std::vector<Rim>& out, std::int64_t v0, std::int64_t v1) {
            for (std::int64_t v = v0; v < v1; ++v) {
                Entry* b = entries.data() + start[std::size_t(v)];
                Entry* e = entries.data() + start[std::size_t(v) + 1];
                std::sort(b, e);
                for (Entry* run = b; run != e;) {
                    Entry* end = run;
                    while (end != e && end->other == run->other)
                        ++end;
                    if ((end - run) & 1) {
                        const Tri& f = tris[std::size_t(run->tri)];
                        out.push_back(Rim{f[std::size_t(run->k)], f[std::size_t(run->k + 1) % 3],
                                          f[std::size_t(run->k + 2) % 3]});
                    }
                    run = end;
                }
            }
        },
        [](std::vector<Rim>& all, const std::vector<Rim>& part) { all.insert(all.end(), part.begin(), part.end()); });
}

// A rim seen across the rays: (u, v) = (mesh y, mesh z) of its ends.
struct Seg
{
    double au, av, bu, bv;
};

// Whether the segment crosses row v between u = p and u = q; all three
// points shifted by (e, e^2) as in side(), so the answer agrees with the
// faces' own test at a shared edge.
bool crossesRow(const Seg& g, double p, double q, double v)
{
    if ((g.av > v) == (g.bv > v))
        return false;
    const bool up = g.bv > v; // a below, b above
    const double lu = up ? g.au : g.bu, lv = up ? g.av : g.bv, hu = up ? g.bu : g.au, hv = up ? g.bv : g.av;
    return (side(lu - p, lv - v, hu - p, hv - v) > 0) != (side(lu - q, lv - v, hu - q, hv - v) > 0);
}

// Whether the segment crosses the column u between v = p and v = q.
bool crossesColumn(const Seg& g, double u, double p, double q)
{
    if ((g.au > u) == (g.bu > u))
        return false;
    const bool right = g.bu > u; // a left, b right
    const double lu = right ? g.au : g.bu, lv = right ? g.av : g.bv, ru = right ? g.bu : g.au,
                 rv = right ? g.bv : g.av;
    return (side(lu - u, lv - p, ru - u, rv - p) < 0) != (side(lu - u, lv - q, ru - u, rv - q) < 0);
}

// The reference corner of the caps: half a slice past the last slice, half
// a row past the last row, inside the box the extractor samples.
double referenceU(const Frame& f)
{
    return ((double(f.depth) - 0.5) * f.maxRes / f.depth - f.half) * f.scale.y;
}
double referenceV(const Frame& f)
{
    return ((double(f.height) - 0.5) * f.maxRes / f.height - f.half) * f.scale.z;
}

// The cap that closes the rims lying in one end plane x = const of the
// surface. A ray line passes through it when the way from the line to a
// reference corner beyond the last slice and row crosses an odd number of
// those rims, or an even number and the corner itself is enclosed. The way
// runs along the line's row to the corner's column, then along that column,
// inside the volume's box, so it never meets the part of the closure that
// runs along the box's faces.
struct Cap
{
    float x = 0.0f;
    int turn = 0;         // +1 when the faces at its rims lie before it along +x
    bool flipped = false; // the reference corner is enclosed
    std::vector<Rim> rims;
    std::vector<Seg> segs;
    std::vector<std::int64_t> rowStart; // rowSegs[rowStart[r] .. rowStart[r + 1]) may cross row r
    std::vector<int> rowSegs;
    std::vector<unsigned char> leg; // per row: parity of the way's part along the corner's column

    bool covers(int r, double pu, double pv, double refU) const
    {
        int parity = leg[std::size_t(r)] ^ (flipped ? 1 : 0);
        for (std::int64_t j = rowStart[std::size_t(r)]; j < rowStart[std::size_t(r) + 1]; ++j)
            parity ^= crossesRow(segs[std::size_t(rowSegs[std::size_t(j)])], pu, refU, pv) ? 1 : 0;
        return parity != 0;
    }
};

// Segments, row bins, the column leg and the enclosed corner of one cap.
// Which side of a rim the cap lies on follows from the face at it:
// outward-wound (as the extractor winds its faces), the face and the cap
// turn the same way across the rim. At most 64 rims, spread over the list,
// vote on the corner.
void buildCap(Cap& cap, const Mesh& mesh, const Frame& frame)
{
    const int h = frame.height;
    const double refU = referenceU(frame), refV = referenceV(frame);
    const std::size_t n = cap.rims.size();
    cap.segs.resize(n);
    std::vector<std::int64_t> count(std::size_t(h) + 1, 0);
    std::vector<std::pair<int, int>> rows(n, {0, -1});
    int before = 0, after = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector& a = mesh.vertices[std::size_t(cap.rims[i].a)];
        const Vector& b = mesh.vertices[std::size_t(cap.rims[i].b)];
        const float cx = mesh.vertices[std::size_t(cap.rims[i].c)].x;
        before += cx < cap.x ? 1 : 0;
        after += cx > cap.x ? 1 : 0;
        cap.segs[i] = Seg{double(a.y), double(a.z), double(b.y), double(b.z)};
        int r0, r1;
        if (lineRange(std::min(a.z, b.z), std::max(a.z, b.z), h, frame.maxRes, frame.half, frame.scale.z, r0, r1)) {
            rows[i] = {r0, r1};
            for (int r = r0; r <= r1; ++r)
                ++count[std::size_t(r) + 1];
        }
    }
    cap.turn = before > after ? 1 : (after > before ? -1 : 0);
    for (int r = 0; r < h; ++r)
        count[std::size_t(r) + 1] += count[std::size_t(r)];
    cap.rowStart = count;
    cap.rowSegs.resize(std::size_t(count[std::size_t(h)]));
    for (std::size_t i = 0; i < n; ++i)
        for (int r = rows[i].first; r <= rows[i].second; ++r)
            cap.rowSegs[std::size_t(count[std::size_t(r)]++)] = int(i);

    std::vector<int> column; // segments reaching across the corner's column
    for (std::size_t i = 0; i < n; ++i)
        if ((cap.segs[i].au > refU) != (cap.segs[i].bu > refU))
            column.push_back(int(i));
    auto legAt = [&](double v) {
        int parity = 0;
        for (int i : column)
            parity ^= crossesColumn(cap.segs[std::size_t(i)], refU, v, refV) ? 1 : 0;
        return parity;
    };
    cap.leg.resize(std::size_t(h));
    for (int r = 0; r < h; ++r)
        cap.leg[std::size_t(r)] = (unsigned char)legAt(double(frame.row(r)));

    // Beside a rim's midpoint, on the side the shift (e, e^2) puts it: is
    // the point in the cap both as the way to a corner outside says and as
    // the face at the rim says?
    int agree = 0, disagree = 0;
    const std::size_t stride = (n + 63) / 64;
    for (std::size_t i = 0; i < n; i += stride) {
        const float cx = mesh.vertices[std::size_t(cap.rims[i].c)].x;
        const Seg& g = cap.segs[i];
        const double mu = (g.au + g.bu) * 0.5, mv = (g.av + g.bv) * 0.5;
        const int s = side(g.au - mu, g.av - mv, g.bu - mu, g.bv - mv);
        if (cx == cap.x || s == 0)
            continue;
        int parity = legAt(mv);
        for (const Seg& other : cap.segs)
            parity ^= crossesRow(other, mu, refU, mv) ? 1 : 0;
        const bool capLeft = cx > cap.x;
        ((parity != 0) == ((s > 0) == capLeft) ? agree : disagree) += 1;
    }
    cap.flipped = disagree > agree;
}

// What closes the surface's rims for rays along +x: caps in its two end
// planes across the rays, and fans (over vertices past the mesh's own)
// over rim loops that lie in no end plane. Rims in the end planes along the
// rays need nothing: no ray line crosses a cap there.
struct Closure
{
    bool open = false; // the mesh has rims
    std::vector<Cap> caps;
    std::vector<Vector> apexes; // vertex nv + i of the fans
    std::vector<Tri> fans;
};

Closure closeRims(const Mesh& mesh, const std::vector<Tri>& tris, int nv, const Frame& frame)
{
    Closure out;
    const std::vector<Rim> rims = rimsOf(tris, nv);
    out.open = !rims.empty();
    if (!out.open)
        return out;

    using Box = std::array<float, 6>; // low x, y, z, then high
    const float inf = std::numeric_limits<float>::infinity();
    const Box box = Parallel::reduce(
        0, std::int64_t(tris.size()), 1 << 15, Box{inf, inf, inf, -inf, -inf, -inf},
        [&](Box& b, std::int64_t t0, std::int64_t t1) {
            for (std::int64_t t = t0; t < t1; ++t) {
                for (int i : tris[std::size_t(t)]) {
                    const Vector& p = mesh.vertices[std::size_t(i)];
                    const float q[3] = {p.x, p.y, p.z};
                    for (int k = 0; k < 3; ++k) {
                        b[std::size_t(k)] = std::min(b[std::size_t(k)], q[k]);
                        b[std::size_t(k) + 3] = std::max(b[std::size_t(k) + 3], q[k]);
                    }
                }
            }
        },
        [](Box& all, const Box& part) {
            for (std::size_t k = 0; k < 3; ++k) {
                all[k] = std::min(all[k], part[k]);
                all[k + 3] = std::max(all[k + 3], part[k + 3]);
            }
        });
    auto onEnd = [&](float p, float q, int axis) {
        return p == q && (p == box[std::size_t(axis)] || p == box[std::size_t(axis) + 3]);
    };

    out.caps.resize(box[0] == box[3] ? 1 : 2);
    out.caps.front().x = box[0];
    out.caps.back().x = box[3];
    std::vector<Rim> loose;
    for (const Rim& rim : rims) {
        const Vector& a = mesh.vertices[std::size_t(rim.a)];
        const Vector& b = mesh.vertices[std::size_t(rim.b)];
        if (onEnd(a.x, b.x, 0))
            (a.x == box[0] ? out.caps.front() : out.caps.back()).rims.push_back(rim);
        else if (!onEnd(a.y, b.y, 1) && !onEnd(a.z, b.z, 2))
            loose.push_back(rim);
    }
    out.caps.erase(std::remove_if(out.caps.begin(), out.caps.end(), [](const Cap& c) { return c.rims.empty(); }),
                   out.caps.end());
    for (Cap& cap : out.caps)
        buildCap(cap, mesh, frame);
    if (loose.empty())
        return out;

    // One fan per connected loop, from the centroid of its vertices.
    std::vector<int> ends;
    for (const Rim& rim : loose) {
        ends.push_back(rim.a);
        ends.push_back(rim.b);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    auto slot = [&](int v) { return int(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin()); };
    std::vector<int> parent(ends.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    auto root = [&](int i) {
        while (parent[std::size_t(i)] != i)
            i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        return i;
    };
    for (const Rim& rim : loose) {
        const int ra = root(slot(rim.a)), rb = root(slot(rim.b));
        parent[std::size_t(std::max(ra, rb))] = std::min(ra, rb);
    }
    std::vector<int> apexOf(ends.size(), -1);
    std::vector<std::array<double, 4>> sums;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        int& apex = apexOf[std::size_t(root(int(i)))];
        if (apex < 0) {
            apex = int(sums.size());
            sums.push_back({0.0, 0.0, 0.0, 0.0});
        }
        const Vector& p = mesh.vertices[std::size_t(ends[i])];
        std::array<double, 4>& sum = sums[std::size_t(apex)];
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
        sum[3] += 1.0;
    }
    for (const auto& sum : sums)
        out.apexes.emplace_back(float(sum[0] / sum[3]), float(sum[1] / sum[3]), float(sum[2] / sum[3]));
    // Turned as the face across the rim, so the closed surface keeps its winding.
    for (const Rim& rim : loose)
        out.fans.push_back({rim.b, rim.a, nv + apexOf[std::size_t(root(slot(rim.a)))]});
    return out;
}

struct Hit
{
    float x;
    int turn;
};

} // namespace

int crop(VolumeData& volume, const Mesh& mesh, const Frame& frame, bool red, bool green, bool blue,
         const std::function<bool(int)>& step)
{
    const int w = volume.width, h = volume.height, d = volume.depth;
    if (!volume.voxels || w < 1 || h < 1 || d < 1)
        return 0;
    const int nv = std::min<int>(mesh.numverts, int(mesh.vertices.size()));
    const int nf = std::min<int>(mesh.numfaces, int(mesh.faces.size()));
    std::vector<Tri> tris;
    tris.reserve(std::size_t(std::max(nf, 0)));
    for (int t = 0; t < nf; ++t) {
        const Triangle& f = mesh.faces[std::size_t(t)];
        if (f.index0 >= 0 && f.index0 < nv && f.index1 >= 0 && f.index1 < nv && f.index2 >= 0 && f.index2 < nv)
            tris.push_back({f.index0, f.index1, f.index2});
    }
    // No usable face (an empty extraction, or one cancelled before its
    // first slab): no surface, so nothing lies outside it.
    if (tris.empty())
        return 0;

    const Closure closure = closeRims(mesh, tris, nv, frame);
    auto vertex = [&](int i) -> const Vector& {
        return i < nv ? mesh.vertices[std::size_t(i)] : closure.apexes[std::size_t(i - nv)];
    };
    tris.insert(tris.end(), closure.fans.begin(), closure.fans.end());
    const int nt = int(tris.size());

    // Triangles binned by the ray lines (slice, row) their y-z extent covers,
    // in triangle order.
    const std::size_t lines = std::size_t(d) * std::size_t(h);
    std::vector<std::int64_t> start(lines + 1, 0);
    struct Cover
    {
        int s0, s1, r0, r1;
    };
    std::vector<Cover> covers(std::size_t(nt), Cover{0, -1, 0, -1});
    for (int t = 0; t < nt; ++t) {
        const Vector& a = vertex(tris[std::size_t(t)][0]);
        const Vector& b = vertex(tris[std::size_t(t)][1]);
        const Vector& c = vertex(tris[std::size_t(t)][2]);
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
        for (int t = 0; t < nt; ++t) {
            const Cover& cv = covers[std::size_t(t)];
            for (int s = cv.s0; s <= cv.s1; ++s)
                for (int r = cv.r0; r <= cv.r1; ++r)
                    binned[std::size_t(next[std::size_t(s) * h + r]++)] = t;
        }
    }
    covers.clear();
    covers.shrink_to_fit();

    // The crossings of line (s, r), sorted along it.
    const double refU = referenceU(frame);
    auto lineHits = [&](int s, int r, std::vector<Hit>& hits) {
        const std::size_t line = std::size_t(s) * h + r;
        const double pu = double(frame.slice(s)), pv = double(frame.row(r));
        hits.clear();
        for (std::int64_t j = start[line]; j < start[line + 1]; ++j) {
            const Tri& f = tris[std::size_t(binned[std::size_t(j)])];
            Hit hit;
            if (crossing(vertex(f[0]), vertex(f[1]), vertex(f[2]), pu, pv, hit.x, hit.turn))
                hits.push_back(hit);
        }
        for (const Cap& cap : closure.caps)
            if (cap.covers(r, pu, pv, refU))
                hits.push_back(Hit{cap.x, cap.turn});
        std::sort(hits.begin(), hits.end(), [](const Hit& p, const Hit& q) { return p.x < q.x; });
    };

    // A surface across the rays, cut open only by the faces along them,
    // leaves no rim at the far end of the rays, so no cap closes it there,
    // and it may enclose that whole end. Lines spread over the volume tell:
    // past their last crossing of odd multiplicity, an outward-wound face
    // turned against +x means they end inside. Fans stand for rims off the
    // box (shells of no volume among them); those are left to the parity.
    bool farInside = false;
    if (closure.open && closure.fans.empty()) {
        int in = 0, out = 0;
        std::vector<Hit> hits;
        const int ss = std::max(1, d / 16), rs = std::max(1, h / 16);
        for (int s = ss / 2; s < d; s += ss)
            for (int r = rs / 2; r < h; r += rs) {
                lineHits(s, r, hits);
                for (std::size_t e = hits.size(); e > 0;) {
                    std::size_t b = e - 1;
                    int net = hits[b].turn;
                    while (b > 0 && hits[b - 1].x == hits[e - 1].x)
                        net += hits[--b].turn;
                    if (((e - b) & 1) != 0) {
                        in += net < 0 ? 1 : 0;
                        out += net > 0 ? 1 : 0;
                        break;
                    }
                    e = b;
                }
            }
        farInside = in > out;
    }

    std::vector<float> columns(static_cast<std::size_t>(w));
    for (int c = 0; c < w; ++c)
        columns[std::size_t(c)] = frame.column(c);
    const unsigned char mask[3] = {(unsigned char)(red ? 0 : 0xFF), (unsigned char)(green ? 0 : 0xFF),
                                   (unsigned char)(blue ? 0 : 0xFF)};
    Parallel::PerWorker<std::vector<Hit>> scratch;

    const std::int64_t done = Parallel::steps(
        d, [&](std::int64_t s) { return step(int(s)); },
        [&](std::int64_t s) {
            std::vector<Hit>& hits = scratch.local();
            for (int r = 0; r < h; ++r) {
                lineHits(int(s), r, hits);
                unsigned char* voxel = volume.voxels + (std::size_t(s) * h + r) * std::size_t(w) * 3;
                std::size_t behind = 0; // crossings at or before the voxel
                for (int c = 0; c < w; ++c, voxel += 3) {
                    while (behind < hits.size() && hits[behind].x <= columns[std::size_t(c)])
                        ++behind;
                    if ((voxel[0] | voxel[1] | voxel[2]) == 0)
                        continue;
                    if ((((hits.size() - behind) & 1) != 0) == farInside) { // outside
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
