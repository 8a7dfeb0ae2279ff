/*
 * Computes slice positions, stack orders, texture matrices and clipped slice outlines as plain
 * numbers, keeping no state between calls. All 4 x 4 matrices passed in or out are column-major,
 * and their products and inverses are worked out in double. A SliceClipper inverts a texture
 * matrix once to place the volume's corners in slice positions; clip, clipSlab and tileRanges then
 * work from those corners alone. A clipper whose matrix cannot be inverted stays invalid, and
 * everything built on it comes out empty.
 */
#include "SliceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SliceGeometry {

std::vector<ViewSlice> viewAlignedSlices(int n, int M)
{
    std::vector<ViewSlice> slices;
    if (n <= 0)
        return slices;
    const int h = n / 2;
    // Count of the loop below: n = 5 gives h = 2 and i = -2 .. 6, nine slices, which is 5 + 2 * 2.
    slices.reserve(size_t(n + 2 * h));
    for (int i = -h; i < n + h; ++i) {
        const float r = float(i) / float(n);
        const float product = r * float(M);
        // With n = 4 and M = 256 the first slice has r = -0.5 and z = -256, the last (i = 5) r =
        // 1.25 and z = 192.
        slices.push_back({r, float(double(product) - double(M) * 0.5)});
    }
    return slices;
}

bool stackAscending(int axis, float v)
{
    return axis == 0 ? v <= 0.0f : v < 0.0f;
}

namespace {

int clampIndex(int k, int D)
{
    return std::clamp(k, 0, D - 1);
}

} // namespace

std::vector<StackStep> plainStack(int D, bool ascending)
{
    std::vector<StackStep> steps;
    if (D <= 0)
        return steps;
    steps.reserve(size_t(D));
    const float step = 2.0f / float(D);
    float t = -1.0f;
    for (int s = 0; s < D; ++s, t += step) {
        // p is a whole number but for the rounding of the accumulated t;
        // truncating it would draw some slices twice and skip their
        // neighbours (D = 5: slices 0, 0, 2, ...).
        const float p = (t + 1.0f) * float(D) * 0.5f;
        const int k = int(std::floor(p + 0.5f));
        // For D = 4, t takes -1, -0.5, 0, 0.5, so p is 0 .. 3 and the positions are -2, -1, 0, 1.
        // What is left for r is just the rounding residue of p, close to 0. The clamp guards the
        // ends of the list.
        steps.push_back({clampIndex(k, D), -1, t * float(D) / 2.0f, p - float(k)});
    }
    // Reversing the finished list keeps each slice at its ascending position. Running t down from
    // 1 instead, as trilinearStack does, would shift the slices by one step.
    if (!ascending)
        std::reverse(steps.begin(), steps.end());
    return steps;
}

std::vector<StackStep> trilinearStack(int axis, int D, int n, bool ascending)
{
    std::vector<StackStep> steps;
    if (D <= 0 || n <= 0)
        return steps;
    steps.reserve(size_t(n));
    const float step = 2.0f / float(n);
    // z's neighbour lies above when ascending, x's and y's below.
    const int ahead = axis == 2 ? 1 : -1;
    // Both orders make n steps and leave out the far end: ascending never draws t = 1, descending
    // never draws t = -1.
    float t = ascending ? -1.0f : 1.0f;
    for (int s = 0; s < n; ++s) {
        const float p = (t + 1.0f) * float(D) * 0.5f;
        // Truncation is wanted here, since several steps may fall within one slice: D = 4 and n =
        // 8 give p = 0, 0.5, 1, ... and k = 0, 0, 1, ...
        const int k = int(p);
        const float r = ascending ? p / float(D) : 1.0f - p / float(D);
        const int neighbour = ascending ? k + ahead : k - ahead;
        // The ends run out of range and depend on the clamp. Descending with D = 4 starts at t =
        // 1, so p = 4 and k = 4 becomes slice 3; for z the neighbour k - 1 is 3 as well, so that
        // step pairs the slice with itself.
        steps.push_back({clampIndex(k, D), clampIndex(neighbour, D), t * float(D) / 2.0f, r});
        t = ascending ? t + step : t - step;
    }
    return steps;
}

void viewAxis(const float m[16], float out[3])
{
    const float w = std::fabs(m[14] - m[15]);
    // The divisor is negative whatever the sign of m[14] - m[15], so it cannot flip the order of
    // the stacks, and it is never 0.
    const float d = w > 0.0f ? -w : -1.0f;
    out[0] = (m[2] - m[3]) / d;
    out[1] = (m[6] - m[7]) / d;
    out[2] = (m[10] - m[11]) / d;
}

int dominantAxis(const float v[3])
{
    const float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    if (ax > ay && ax > az)
        return 0;
    if (ay > ax && ay > az)
        return 1;
    return 2;
}

// Goes through a temporary, so in and out may be the same array.
void transpose(const float in[16], float out[16])
{
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[c * 4 + r] = in[r * 4 + c];
    std::copy(t, t + 16, out);
}

void multiply(const double a[16], const double b[16], double out[16])
{
    // The product is collected apart from the operands; textureMatrix3D relies on this when it
    // passes m as both a and out.
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            t[c * 4 + r] = s;
        }
    std::copy(t, t + 16, out);
}

namespace {

void translation(double x, double y, double z, double out[16])
{
    std::fill(out, out + 16, 0.0);
    out[0] = out[5] = out[10] = out[15] = 1.0;
    out[12] = x, out[13] = y, out[14] = z;
}

void scaling(double x, double y, double z, double out[16])
{
    std::fill(out, out + 16, 0.0);
    out[0] = x, out[5] = y, out[10] = z, out[15] = 1.0;
}

} // namespace

// Each multiply appends a factor on the right, so a texture coordinate meets them in reverse: it
// is centred on 0, rotated, scaled for spacing and size, and moved back by 0.5. Rotation and
// scaling therefore leave the volume's centre in place. The sizes and spacings must be positive,
// as all of them end up as divisors.
void textureMatrix3D(int maxRes, int width, int height, int depth, const float spacing[3],
                     const float inverseRotation[16], float out[16])
{
    double m[16], s[16];
    translation(0.5, 0.5, 0.5, m);
    // Float quotients: integer ones squash a volume whose size is not a
    // divisor of maxRes (384 / 256 would give 1).
    scaling(double(float(maxRes) / float(width)), double(float(maxRes) / float(height)),
            double(float(maxRes) / float(depth)), s);
    multiply(m, s, m);
    // Spacings count only relative to the largest: (1, 1, 2) gives the scales 2, 2, 1.
    const double top = std::max({double(spacing[0]), double(spacing[1]), double(spacing[2])});
    scaling(1.0 / (spacing[0] / top), 1.0 / (spacing[1] / top), 1.0 / (spacing[2] / top), s);
    multiply(m, s, m);
    double rot[16];
    for (int i = 0; i < 16; ++i)
        rot[i] = inverseRotation[i];
    multiply(m, rot, m);
    translation(-0.5, -0.5, -0.5, s);
    multiply(m, s, m);
    for (int i = 0; i < 16; ++i)
        out[i] = float(m[i]);
}

namespace {

// Inverse of a 4 x 4 matrix by Gauss-Jordan elimination with pivoting; false
// when singular.
bool invert(const double in[16], double out[16])
{
    // Left half the input, turned from column-major into rows; right half the identity, which
    // becomes the inverse as the left half is reduced.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot is refused too. out is untouched
        // when this fails.
        if (!(std::fabs(a[pivot][c]) > 1e-12))
            return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k)
                std::swap(a[c][k], a[pivot][k]);
        // Copied before the loop, because the division overwrites a[c][c] itself; f below is
        // copied for the same reason.
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = a[r][c + 4];
    return true;
}

// The twelve edges of a cube whose corner bits are (x, y, z) = (1, 2, 4).
const int cubeEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

SliceClipper::SliceClipper(const float textureMatrix[16], int M)
{
    double t[16], inv[16];
    for (int i = 0; i < 16; ++i)
        t[i] = textureMatrix[i];
    // Leaving early keeps valid false, and the corners then hold nothing usable; clip, clipSlab
    // and tileRanges test valid before they read them.
    if (M <= 0 || !invert(t, inv))
        return;
    for (int c = 0; c < 8; ++c) {
        // Corner c of the unit cube, its bits giving x, y and z: c = 5 is (1, 0, 1). cubeEdges and
        // the axes in tileRanges depend on this numbering.
        const double p[4] = {double(c & 1), double((c >> 1) & 1), double((c >> 2) & 1), 1.0};
        double q[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                q[r] += inv[k * 4 + r] * p[k];
        // The division by q[3] below needs it to be non-zero. With the identity as texture matrix
        // and M = 256, the corners land at -128 and 128 on every axis.
        if (!(std::fabs(q[3]) > 1e-12))
            return;
        // Texture coordinate before the matrix is 0.5 + position / M.
        for (int k = 0; k < 3; ++k)
            corners[c][k] = float((q[k] / q[3] - 0.5) * M);
    }
    valid = true;
}

// Intersects the plane with the twelve box edges, sorts the crossings around their centroid and
// writes them counter-clockwise without repeats.
int SliceClipper::clip(float z, float out[18]) const
{
    if (!valid)
        return 0;
    float pts[12][2];
    int n = 0;
    for (const auto& e : cubeEdges) {
        const float* a = corners[e[0]];
        const float* b = corners[e[1]];
        const float da = a[2] - z, db = b[2] - z;
        // An edge counts only if its ends lie on different sides, and a corner exactly on the
        // plane belongs to the upper side. For a box upright in z, a slice in its lowest face
        // therefore finds no crossing, while one in its highest face yields that whole face.
        if ((da < 0.0f) == (db < 0.0f) || da == db)
            continue;
        // Share of the way from a to b: da = -1 and db = 3 give 0.25. The ends lie on different
        // sides, so the divisor is not 0.
        const float f = da / (da - db);
        pts[n][0] = a[0] + f * (b[0] - a[0]);
        pts[n][1] = a[1] + f * (b[1] - a[1]);
        ++n;
    }
    if (n < 3)
        return 0;
    // A plane cuts a convex box in a convex polygon: order the crossings by
    // their angle about the centroid.
    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < n; ++i)
        cx += pts[i][0], cy += pts[i][1];
    cx /= float(n), cy /= float(n);
    float angle[12];
    int order[12];
    for (int i = 0; i < n; ++i) {
        angle[i] = std::atan2(pts[i][1] - cy, pts[i][0] - cx);
        order[i] = i;
    }
    // At most twelve crossings: an insertion sort, which also keeps GCC's
    // bounds analysis of std::sort's unrolled small-array path quiet.
    for (int i = 1; i < n; ++i) {
        const int k = order[i];
        int j = i;
        for (; j > 0 && angle[k] < angle[order[j - 1]]; --j)
            order[j] = order[j - 1];
        order[j] = k;
    }
    // Crossings that coincide (the plane through a corner) add nothing.
    int m = 0;
    // After the sort, coinciding points are neighbours, so comparing with the last one written is
    // enough to drop them along the way. The bound of six keeps the writes within the 18 floats of
    // out.
    for (int i = 0; i < n && m < 6; ++i) {
        const float* p = pts[order[i]];
        if (m > 0 && std::fabs(p[0] - out[(m - 1) * 3]) < 1e-4f && std::fabs(p[1] - out[(m - 1) * 3 + 1]) < 1e-4f)
            continue;
        out[m * 3] = p[0], out[m * 3 + 1] = p[1], out[m * 3 + 2] = z;
        ++m;
    }
    return m >= 3 ? m : 0;
}

int SliceClipper::clipSlab(float zFar, float zNear, float out[60]) const
{
    if (!valid || zNear < zFar)
        return 0;
    // The box between the two planes is convex: its outline along z is the
    // hull of its two end polygons and the box corners between them.
    float pts[20][2];
    // Room for the worst case: two end polygons of up to six points and eight corners make 20.
    int n = 0;
    float end[18];
    for (float z : {zFar, zNear}) {
        const int m = clip(z, end);
        for (int i = 0; i < m; ++i, ++n)
            pts[n][0] = end[3 * i], pts[n][1] = end[3 * i + 1];
    }
    for (const auto& c : corners)
        if (c[2] > zFar && c[2] < zNear)
            pts[n][0] = c[0], pts[n][1] = c[1], ++n;
    if (n < 3)
        return 0;
    // Monotone chain, counter-clockwise like the slices' polygons; collinear
    // points are dropped.
    int order[20];
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Insertion sort by x, then by y, the order the monotone chain needs.
    for (int i = 1; i < n; ++i) {
        const int k = order[i];
        int j = i;
        for (; j > 0 && (pts[k][0] < pts[order[j - 1]][0] ||
                         (pts[k][0] == pts[order[j - 1]][0] && pts[k][1] < pts[order[j - 1]][1]));
             --j)
            order[j] = order[j - 1];
        order[j] = k;
    }
    // Twice the signed area of the triangle o, a, b: positive for a left turn, 0 when collinear.
    // (0,0), (1,0), (1,1) gives 1 and keeps the middle point; (0,0), (1,0), (2,0) gives 0 and
    // drops it.
    auto cross = [&](int o, int a, int b) {
        return (pts[a][0] - pts[o][0]) * (pts[b][1] - pts[o][1]) - (pts[a][1] - pts[o][1]) * (pts[b][0] - pts[o][0]);
    };
    int hull[40];
    int h = 0;
    for (int i = 0; i < n; ++i) {
        while (h >= 2 && cross(hull[h - 2], hull[h - 1], order[i]) <= 0.0f)
            --h;
        hull[h++] = order[i];
    }
    // Second half of the outline, walking back from the point before the rightmost, which already
    // ends the first half. lower stops the popping from eating into that first half.
    for (int i = n - 2, lower = h + 1; i >= 0; --i) {
        while (h >= lower && cross(hull[h - 2], hull[h - 1], order[i]) <= 0.0f)
            --h;
        hull[h++] = order[i];
    }
    --h; // the first point closes the chain
    // Fewer than three corners are left when all points lie on one line, as for a box seen
    // edge-on.
    if (h < 3)
        return 0;
    for (int i = 0; i < h; ++i)
        out[3 * i] = pts[hull[i]][0], out[3 * i + 1] = pts[hull[i]][1], out[3 * i + 2] = zFar;
    return h;
}

bool TileRanges::meets(int i, int j, float zFar, float zNear) const
{
    const size_t at = size_t(j * tiles + i);
    // The two depth intervals overlap, touching ends included: a tile spanning 10 .. 20 meets the
    // slab 20 .. 30. A tile without cells holds far = max and near = -max and so meets no finite
    // slab. i and j must lie in 0 .. tiles - 1.
    return far[at] <= zNear && near[at] >= zFar;
}

TileRanges tileRanges(const SliceClipper& clipper, const int size[3], int edge, const int counts[3], int tiles,
                      const std::function<bool(size_t)>& adds)
{
    TileRanges t;
    // The result then has tiles = 0 and empty vectors, so callers must not ask it about any tile.
    if (!clipper.valid || tiles < 1)
        return t;
    const auto& C = clipper.corners;
    float lowX = C[0][0], highX = C[0][0], lowY = C[0][1], highY = C[0][1];
    for (const auto& c : C) {
        lowX = std::min(lowX, c[0]), highX = std::max(highX, c[0]);
        lowY = std::min(lowY, c[1]), highY = std::max(highY, c[1]);
    }
    t.tiles = tiles;
    t.x0 = lowX, t.y0 = lowY;
    t.width = (highX - lowX) / float(tiles), t.height = (highY - lowY) / float(tiles);
    // Starting values for the min and max below; tiles that no cell reaches keep them.
    t.far.assign(size_t(tiles * tiles), std::numeric_limits<float>::max());
    t.near.assign(size_t(tiles * tiles), -std::numeric_limits<float>::max());
    // A box seen edge-on covers no pixel.
    if (!(t.width > 0.0f && t.height > 0.0f))
        return t;
    // Texture coordinates map to slice positions affinely: corner 0 plus the
    // box's edges along x, y and z.
    float axes[3][3];
    for (int k = 0; k < 3; ++k) {
        axes[0][k] = C[1][k] - C[0][k];
        axes[1][k] = C[2][k] - C[0][k];
        axes[2][k] = C[4][k] - C[0][k];
    }
    auto tile = [&](float v, float origin, float width) {
        // The clamp is needed at the upper edge and for the padding: with origin -128, width 32
        // and 8 tiles, v = 128 gives index 8, which must become 7.
        return std::clamp(int(std::floor((v - origin) / width)), 0, tiles - 1);
    };
    size_t cell = 0;
    for (int cz = 0; cz < counts[2]; ++cz)
        for (int cy = 0; cy < counts[1]; ++cy)
            for (int cx = 0; cx < counts[0]; ++cx, ++cell) {
                // cell is advanced in the loop header, so skipped cells still count and the
                // numbering stays in step with adds.
                if (!adds(cell))
                    continue;
                const int at[3] = {cx, cy, cz};
                float centre[3], half[3];
                for (int a = 0; a < 3; ++a) {
                    // Cell bounds as texture coordinates, the last cell cut at the volume: size
                    // 100 and edge 32 put cell 3 at 0.96 .. 1, centre 0.98 and half width 0.02.
                    const float t0 = float(at[a] * edge) / float(size[a]);
                    const float t1 = float(std::min((at[a] + 1) * edge, size[a])) / float(size[a]);
                    centre[a] = 0.5f * (t0 + t1);
                    half[a] = 0.5f * (t1 - t0);
                }
                float mid[3], extent[3];
                for (int k = 0; k < 3; ++k) {
                    mid[k] = C[0][k] + centre[0] * axes[0][k] + centre[1] * axes[1][k] + centre[2] * axes[2][k];
                    // Padded against rounding: a point on the cell's faces stays inside.
                    extent[k] = half[0] * std::fabs(axes[0][k]) + half[1] * std::fabs(axes[1][k]) +
                        half[2] * std::fabs(axes[2][k]) + 1e-3f;
                }
                // Every tile touched by the cell's bounding rectangle, both ends included.
                const int i0 = tile(mid[0] - extent[0], t.x0, t.width), i1 = tile(mid[0] + extent[0], t.x0, t.width);
                const int j0 = tile(mid[1] - extent[1], t.y0, t.height), j1 = tile(mid[1] + extent[1], t.y0, t.height);
                for (int j = j0; j <= j1; ++j)
                    for (int i = i0; i <= i1; ++i) {
                        const size_t k = size_t(j * tiles + i);
                        // Each touched tile takes the cell's full depth range. A tile keeps one
                        // interval, so a gap between two cells under it counts as filled.
                        t.far[k] = std::min(t.far[k], mid[2] - extent[2]);
                        t.near[k] = std::max(t.near[k], mid[2] + extent[2]);
                    }
            }
    return t;
}

} // namespace SliceGeometry
