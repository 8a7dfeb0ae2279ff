/*
 * Turns volume, measurement, cell and light data into vertices, line sizes, OpenGL primitive codes
 * and a scale-bar description, without issuing any OpenGL call. The functions keep no state:
 * results come back by value or through output parameters. Those that walk parallel lists append
 * their messages to the caller's skipped list and go on with the next entry, so one bad entry does
 * not end the walk. The sizes from boxSizes and clipWireframeSizes start from an edge such as
 * wireframeEdge returns, and usableSize tells whether such a size can be handed to OpenGL.
 */
#include "OverlayGeometry.h"

#include "MeasureDrawMode.h"
#include "VolumeData.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace OverlayGeometry {

namespace {

// Each placeholder in fmt must be %lld, at most three of them; arguments without a placeholder are
// ignored. Text beyond 199 characters is cut off.
std::string format(const char* fmt, long long a, long long b = 0, long long c = 0)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// NaN, infinity, zero and negative values all fail here, which lets one test cover every bad input
// of the scale bar.
bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// The scale-bar loops end after this many steps at most: from the largest
// float down to a tenth of a voxel, or doubling up from the smallest, takes
// fewer than 300.
constexpr int scaleBarSteps = 400;

constexpr double pi = 3.14159265358979323846;

} // namespace

// The loops are the faces x = 1, x = -1, y = 1 and y = -1. Their 16 sides cover the 12 edges
// because the four edges parallel to z belong to two loops each.
const int boxLoops[4][4] = {{1, 5, 7, 3}, {2, 6, 4, 0}, {4, 5, 1, 0}, {3, 7, 6, 2}};

double wireframeEdge(int framebufferSizeLod, int lodActive)
{
    return lodActive ? framebufferSizeLod * 0.25 : double(framebufferSizeLod);
}

double measureScale(int framebufferSize, int framebufferSizeLod, int lodActive, int maxRes)
{
    // Unlike wireframeEdge, the inactive case uses the full target's edge: 1024 with maxRes 512
    // gives 2. With level of detail active, an edge of 1024 counts as 256 and gives 0.5.
    const double edge = lodActive ? framebufferSizeLod * 0.25 : double(framebufferSize);
    return edge / double(maxRes);
}

LineSizes boxSizes(double e, int maxRes)
{
    const double m = maxRes;
    // An edge of 1024 with maxRes 256 gives line width 8 and point size 4. For a positive edge,
    // maxRes 0 gives infinity, which usableSize rejects.
    return {e / (m * 0.5), e / m};
}

LineSizes clipWireframeSizes(double e)
{
    return {e / 128.0, e / 64.0};
}

bool usableSize(double v)
{
    return positiveFinite(v);
}

std::array<SectionSquare, 3> sectionSquares(const VolumeData& volume, int sectionX, int sectionY, int sectionZ)
{
    const float m = float(volume.maxRes);
    const float h = m / 2.0f;
    // Maps a slice index to the cube centred on the origin: index 0 lies at -h and index width at
    // h. With maxRes 200 and width 100, section 25 lies at (0.25 - 0.5) * 200 = -50.
    const float x = (float(sectionX) / float(volume.width) - 0.5f) * m;
    const float y = (float(sectionY) / float(volume.height) - 0.5f) * m;
    const float z = (float(sectionZ) / float(volume.depth) - 0.5f) * m;
    const Vector st[4] = {Vector(0.0f, 0.0f), Vector(1.0f, 0.0f), Vector(1.0f, 1.0f), Vector(0.0f, 1.0f)};
    std::array<SectionSquare, 3> out = {{
        {20, {0, 0, 1, 1}, {Vector(x, -h, -h), Vector(x, h, -h), Vector(x, h, h), Vector(x, -h, h)}, {}},
        {21, {1, 0, 0, 1}, {Vector(-h, y, -h), Vector(h, y, -h), Vector(h, y, h), Vector(-h, y, h)}, {}},
        {22, {0, 1, 0, 1}, {Vector(-h, -h, z), Vector(h, -h, z), Vector(h, h, z), Vector(-h, h, z)}, {}},
    }};
    // All three squares list their corners in the same turn as st, so one set of texture
    // coordinates fits them all. Changing the corner order of a square would turn or mirror its
    // slice.
    for (SectionSquare& s : out)
        for (int i = 0; i < 4; ++i)
            s.texCoords[i] = st[i];
    return out;
}

// The caller must keep i below points.size(); only the normals list is checked for length.
Vector measureVertex(const std::vector<Vector>& points, const std::vector<Vector>& normals, size_t i)
{
    const Vector& p = points[i];
    if (i >= normals.size())
        return p;
    const Vector& n = normals[i];
    return Vector(p.x - 0.2f * n.x, p.y - 0.2f * n.y, p.z - 0.2f * n.z);
}

bool measureSphere(const std::vector<Vector>& points, const std::vector<Vector>& normals, Vector& centre,
                   Vector& radii)
{
    if (points.size() != 2)
        return false;
    // The centre moves along the first point's normal only; the second normal has no effect.
    centre = (points[0] + points[1]) * 0.5f;
    if (!normals.empty())
        centre = Vector(centre.x - 0.2f * normals[0].x, centre.y - 0.2f * normals[0].y,
                        centre.z - 0.2f * normals[0].z);
    Vector d = points[0] - points[1];
    // The radius is cut to a whole number: points 7 apart give 3, and points less than 2 apart
    // give 0.
    const float r = float(int(d.length() * 0.5f));
    radii = Vector(r, r, r);
    return true;
}

// The cases differ by stored only for points; a polygon is outlined as a closed loop, like a line
// loop, and an unknown kind draws nothing.
int measureOutlinePrimitive(int kind, bool stored)
{
    switch (kind) {
    case MEASURE_POINTS:
        return stored ? -1 : GL_POINTS;
    case MEASURE_LINE:
        return GL_LINES;
    case MEASURE_LINE_STRIP:
        return GL_LINE_STRIP;
    case MEASURE_LINE_LOOP:
    case MEASURE_POLYGON:
        return GL_LINE_LOOP;
    default:
        return -1;
    }
}

int measureInnerPrimitive(int kind, bool stored)
{
    // Points are drawn by one of the two passes: the outline pass for the current measurement,
    // this one for stored ones. For the other kinds both passes use the same primitive, so the
    // call below can pass false.
    if (kind == MEASURE_POINTS)
        return stored ? GL_POINTS : -1;
    return measureOutlinePrimitive(kind, false);
}

std::vector<std::array<int, 3>> fillTriangles(const std::vector<int>& indices, size_t pointCount,
                                              std::vector<std::string>& skipped)
{
    std::vector<std::array<int, 3>> out;
    const size_t whole = indices.size() / 3;
    // With 4 points and indices 0 1 2, 2 3 4, 0 the first triangle is kept, the second is reported
    // because of index 4, and the lone last index is reported after the loop. Kept triangles stay
    // in input order.
    for (size_t t = 0; t < whole; ++t) {
        const std::array<int, 3> tri = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        const bool inside = std::all_of(tri.begin(), tri.end(),
                                        [pointCount](int i) { return i >= 0 && size_t(i) < pointCount; });
        if (inside)
            out.push_back(tri);
        else
            skipped.push_back(format("ERROR: measurement triangle %lld names a missing vertex (%lld points), "
                                     "not drawn [drawMeasurements(), VolumeRenderer]\n",
                                     (long long)t, (long long)pointCount));
    }
    if (indices.size() % 3)
        skipped.push_back(format("ERROR: measurement triangle list ends in an incomplete triangle (%lld indices), "
                                 "not drawn [drawMeasurements(), VolumeRenderer]\n",
                                 (long long)indices.size()));
    return out;
}

std::vector<size_t> storedMeasurements(const std::vector<int>& modes, const std::vector<std::vector<Vector>>& points,
                                       const std::vector<std::vector<Vector>>& normals,
                                       const std::vector<std::vector<int>>& triangles, int current,
                                       std::vector<std::string>& skipped)
{
    std::vector<size_t> out;
    // The longest list sets the count, so an entry present in only some of the lists is reported
    // instead of being passed over silently.
    const size_t count = std::max({modes.size(), points.size(), normals.size(), triangles.size()});
    for (size_t k = 0; k < count; ++k) {
        // A negative current excludes nothing. The comparison with 0 must come before the cast,
        // which would turn a negative value into a huge index.
        if (current >= 0 && k == size_t(current))
            continue;
        if (k < modes.size() && k < points.size() && k < normals.size() && k < triangles.size())
            out.push_back(k);
        else
            skipped.push_back(format("ERROR: stored measurement %lld lacks its kind, points, normals or "
                                     "triangles, not drawn [drawMeasurements(), VolumeRenderer]\n",
                                     (long long)k));
    }
    return out;
}

std::vector<Vector> sphereBand(const Vector& centre, const Vector& radii, int bands, int d)
{
    std::vector<Vector> out;
    if (bands <= 0)
        return out;
    // Latitude starts at the south pole and advances by a full turn over all bands. With 4 bands,
    // band 0 runs from -90 to 0 degrees, band 1 from 0 to 90, and bands 2 and 3 go back down the
    // other side.
    const double phi0 = d * 2.0 * pi / bands - pi / 2.0;
    const double phi1 = (d + 1) * 2.0 * pi / bands - pi / 2.0;
    auto at = [&](double phi, double theta) {
        const Vector unit(float(std::cos(phi) * std::cos(theta)), float(std::sin(phi)),
                          float(std::cos(phi) * std::sin(theta)));
        return Vector(centre.x + radii.x * unit.x, centre.y + radii.y * unit.y, centre.z + radii.z * unit.z);
    };
    out.reserve(size_t(2 * (bands + 1)));
    // The loop includes f = bands, which repeats the first longitude and closes the strip; 4 bands
    // give 10 points.
    for (int f = 0; f <= bands; ++f) {
        const double theta = f * 2.0 * pi / bands;
        out.push_back(at(phi1, theta));
        out.push_back(at(phi0, theta));
    }
    return out;
}

std::array<Vector, 11> lightConeBase(float altitude, float azimuth)
{
    // 0.349066 is 20 degrees in radians. The 100 is the length of the slanted side, so the base
    // circle has a radius of about 34.2 and lies about 94 along -z.
    const float a = sinf(0.349066f) * 100.0f;
    const float h = cosf(0.349066f) * 100.0f;
    std::array<Vector, 11> out;
    for (int j = 0; j < 11; ++j) {
        const double phi = 2 * j * pi / 10.0;
        Vector b(float(std::cos(phi) * a), float(std::sin(phi) * a), -h);
        b.rotate(Vector(1.0f, 0.0f, 0.0f), altitude * 0.0174533f);
        b.rotate(Vector(0.0f, 1.0f, 0.0f), azimuth * 0.0174533f);
        out[size_t(j)] = b;
    }
    // Copied instead of computed, so that rounding at the full turn cannot leave a gap in the
    // closed cone.
    out[10] = out[0];
    return out;
}

std::vector<Segment> cellNeighbourSegments(const std::vector<std::vector<Vector>>& positions,
                                           const std::vector<std::vector<std::vector<bool>>>& neighbours,
                                           std::vector<std::string>& skipped)
{
    std::vector<Segment> out;
    for (size_t t = 0; t < neighbours.size(); ++t) {
        const std::vector<std::vector<bool>>& rows = neighbours[t];
        // Tested before the positions, so a time point without neighbours leaves no message even
        // when it has no positions.
        if (rows.empty())
            continue;
        if (t >= positions.size()) {
            skipped.push_back(format("ERROR: cell time point %lld has neighbours but no positions, not drawn "
                                     "[drawCellNeighbours(), VolumeRenderer]\n",
                                     (long long)t));
            continue;
        }
        const std::vector<Vector>& at = positions[t];
        for (size_t k = 0; k < rows.size() / 3; ++k) {
            const std::vector<bool>& row = rows[3 * k];
            size_t bound = rows[k].size() / 3;
            // The last bit read is 3 * bound - 3, so the row needs 3 * bound - 2 entries: a bound
            // of 4 reads bits 0, 3, 6 and 9 and needs 10. A bound of 0 subtracts nothing, since
            // the unsigned result would wrap.
            if (row.size() < 3 * bound - (bound ? 2 : 0)) {
                skipped.push_back(format("ERROR: cell row %lld of time point %lld is shorter than its bound, "
                                         "read up to its end [drawCellNeighbours(), VolumeRenderer]\n",
                                         (long long)(3 * k), (long long)t));
                // The largest bound the row can serve: 8 entries give 3, reading bits 0, 3 and 6.
                bound = (row.size() + 2) / 3;
            }
            for (size_t i = 0; i < bound; ++i) {
                if (!row[3 * i])
                    continue;
                // Checked only for set bits, so a missing position is reported only where a line
                // would have been drawn.
                if (3 * k >= at.size() || 3 * i >= at.size()) {
                    skipped.push_back(format("ERROR: cell line %lld-%lld of time point %lld has no position, "
                                             "not drawn [drawCellNeighbours(), VolumeRenderer]\n",
                                             (long long)(3 * k), (long long)(3 * i), (long long)t));
                    continue;
                }
                out.push_back({at[3 * k], at[3 * i]});
            }
        }
    }
    return out;
}

std::vector<size_t> drawableSurfaces(size_t meshes, size_t colours, size_t clipFlags,
                                     std::vector<std::string>& skipped)
{
    std::vector<size_t> out;
    // Only meshes are counted: colours or clip flags beyond the last mesh are ignored without a
    // message.
    for (size_t i = 0; i < meshes; ++i) {
        if (i < colours && i < clipFlags)
            out.push_back(i);
        else
            skipped.push_back(format("ERROR: surface %lld has no colour or clip flag yet, not drawn "
                                     "[drawSurfaces(), VolumeRenderer]\n",
                                     (long long)i));
    }
    return out;
}

Vector capTextureScale(const VolumeData& volume)
{
    // Dividing by the largest spacing leaves that axis at its own dimension and shrinks the
    // others. Spacing (1, 1, 2) with dimensions 100 x 100 x 50 gives (50, 50, 50).
    const float m = std::max({volume.spacing.x, volume.spacing.y, volume.spacing.z});
    return Vector(volume.spacing.x / m * float(volume.width), volume.spacing.y / m * float(volume.height),
                  volume.spacing.z / m * float(volume.depth));
}

ScaleBar scaleBar(const VolumeData& volume, float zoom, float cubeSize, int viewportWidth, int viewportHeight)
{
    ScaleBar bar;
    if (cubeSize == 1.0f)
        return bar;

    const float M = float(std::max({volume.width, volume.height, volume.depth}));
    const float sm = std::max({volume.spacing.x, volume.spacing.y, volume.spacing.z});
    const float spacingX = volume.spacing.x;
    // q turns a scene length into a label length before the resize factor; dividing by the
    // relative x spacing takes the stretching of that axis out of the voxel scale.
    const float q = volume.voxelScale.x / (spacingX / sm);
    // u is the apparent size at this zoom: 1 at zoom 0, and 0.5 when zoom equals M.
    const float u = M / (M + zoom);
    for (double v : {double(M), double(volume.width), double(sm), double(spacingX), double(volume.voxelScale.x),
                     double(q), double(M + zoom), double(u)})
        if (!positiveFinite(v))
            return bar;

    // b: the first of 10000 / q, 1000 / q, ... not above a fifth of M.
    float b = float(volume.width);
    float L = float(10000.0 / double(q));
    int steps = 0;
    // With M and width 512 and q 0.5, b goes 512, 20000, 2000, 200, 20 and stops, as 20 is below
    // 102.4. L is tested before b takes it, so an overflowed or vanished length ends the search.
    while (b > 0.2 * double(M)) {
        if (!positiveFinite(L) || ++steps > scaleBarSteps)
            return bar;
        b = L;
        L = float(double(L) / 10.0);
    }

    // Halve or double until it appears between 0.1 M and 0.3 M.
    float S = u * b;
    steps = 0;
    // The accepted range spans a factor of 3 and each step changes S by 2, so a step cannot jump
    // across it. Continuing the example at zoom 0, 20 doubles to 40 and then 80, inside 51.2 to
    // 153.6.
    if (S > 0.3f * M) {
        while (S > 0.3f * M) {
            if (++steps > scaleBarSteps)
                return bar;
            b = b / 2.0f;
            S = u * b;
        }
    } else {
        while (S < 0.1f * M) {
            if (!positiveFinite(S) || ++steps > scaleBarSteps)
                return bar;
            b = b * 2.0f;
            S = u * b;
        }
    }
    const float value = b * q * volume.resizeFactor.x;
    // The resize factor enters only in value, so this is where a bad one is caught.
    if (!positiveFinite(b) || !positiveFinite(S) || !positiveFinite(value))
        return bar;

    // Filled in only after the last check, so each early return hands back the defaults with drawn
    // false.
    bar.drawn = true;
    bar.M = M;
    bar.b = b;
    bar.S = S;
    bar.value = value;
    // At most six significant digits are shown: 1500 becomes 1.5mm, and 40 becomes 40 with the
    // micrometre sign.
    if (value > 999.0f)
        bar.label = QString::number(double(value / 1000.0f), 'g', 6) + QStringLiteral("mm");
    else
        bar.label = QString::number(double(value), 'g', 6) + QStringLiteral(" \u00B5m");
    bar.labelX = 0.025f * float(viewportWidth);
    bar.labelY = 0.99f * float(viewportHeight);
    return bar;
}

} // namespace OverlayGeometry
