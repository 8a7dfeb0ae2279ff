#pragma once
// The arithmetic behind the renderer's overlays, apart from OpenGL: where the
// section squares, box loops, measurement vertices, spheres, light cone and
// cell-neighbour lines lie, how wide their lines are, and the scale bar's
// length and label. VolumeRenderer_overlays.cpp draws what these return; the
// list walks here check every index, so lists that disagree in length (a
// surface between new_mesh and add, a cell row shorter than its positions)
// lose only the broken entry, and each skipped entry leaves one line in
// `skipped` for the console. Everything is a few flops per vertex.
#include "Vector.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

class VolumeData;

namespace OverlayGeometry {

// Four line loops over the renderer's boxCorners (order (-1,1,1), (1,1,1),
// (-1,-1,1), (1,-1,1), (-1,1,-1), (1,1,-1), (-1,-1,-1), (1,-1,-1)) that
// together draw the twelve edges of the box.
extern const int boxLoops[4][4];

struct LineSizes
{
    double line;
    double point;
};

// The edge e the box and clip wireframes scale by: the level-of-detail
// target's edge, a quarter of it while level of detail is active.
double wireframeEdge(int framebufferSizeLod, int lodActive);
// The measurement scale c: the edge of the target in use (a quarter of the
// level-of-detail edge while it is active) per unit of maxRes.
double measureScale(int framebufferSize, int framebufferSizeLod, int lodActive, int maxRes);
// Box: line width e / (maxRes / 2), point size e / maxRes.
LineSizes boxSizes(double e, int maxRes);
// Clip-plane wireframe: line width e / 128, point size e / 64.
LineSizes clipWireframeSizes(double e);
// A width or size OpenGL can take: finite and above 0.
bool usableSize(double v);

// One of the three section squares: the texture it shows, its outline
// colour and its corners with their texture coordinates.
struct SectionSquare
{
    int texture;      // TextureId 20, 21 or 22
    float colour[4];  // outline colour in mode 1
    Vector corners[4];
    Vector texCoords[4];
};
// The YZ square at sectionX (blue, texture 20), the XZ square at sectionY
// (red, 21) and the XY square at sectionZ (green, 22), each spanning the
// cube of edge maxRes around the origin.
std::array<SectionSquare, 3> sectionSquares(const VolumeData& volume, int sectionX, int sectionY, int sectionZ);

// Where vertex i of a measurement is drawn: its point minus 0.2 times its
// normal, so it stays in front of the clip plane it was picked on. A vertex
// without a normal (the normals list is shorter) counts as having none.
Vector measureVertex(const std::vector<Vector>& points, const std::vector<Vector>& normals, size_t i);
// The sphere of a measurement with exactly two points p0, p1: centre
// (p0 + p1) / 2 - 0.2 n0, all three radii int(|p0 - p1| / 2). False (and
// outputs untouched) for any other point count.
bool measureSphere(const std::vector<Vector>& points, const std::vector<Vector>& normals, Vector& centre,
                   Vector& radii);
// OpenGL primitive of a measurement's outline and of its inner line, or -1
// for none. `stored` selects the rules of stored measurements (no outline
// for points; inner points drawn) instead of the current one's.
int measureOutlinePrimitive(int kind, bool stored);
int measureInnerPrimitive(int kind, bool stored);
// The fill triangles of a polygon whose three indices all name one of its
// pointCount points; every other triangle, and a last incomplete one, is
// left out with a line in skipped.
std::vector<std::array<int, 3>> fillTriangles(const std::vector<int>& indices, size_t pointCount,
                                              std::vector<std::string>& skipped);
// The stored measurements to draw: every index other than current for which
// the kind, point, normal and triangle lists all have an entry.
std::vector<size_t> storedMeasurements(const std::vector<int>& modes, const std::vector<std::vector<Vector>>& points,
                                       const std::vector<std::vector<Vector>>& normals,
                                       const std::vector<std::vector<int>>& triangles, int current,
                                       std::vector<std::string>& skipped);

// Band d (0 .. bands - 1) of a sphere, as one strip of 2 (bands + 1)
// points: for each longitude the point at the band's upper latitude, then
// at its lower one. The latitude runs over a full turn, so the bands pass
// over the sphere twice.
std::vector<Vector> sphereBand(const Vector& centre, const Vector& radii, int bands, int d);

// The light gizmo's cone: 11 base points (the last equal to the first) of a
// 20-degree cone of length 100 pointing along -z from the light, turned by
// the light's altitude about x and then its azimuth about y (degrees).
std::array<Vector, 11> lightConeBase(float altitude, float azimuth);

struct Segment
{
    Vector from, to;
};
// The yellow lines between neighbouring cells: for every time point t, row
// 3k of its bit rows (k < rows / 3) read up to the length of row k, every
// third bit 3i set joins positions 3k and 3i of time point t. A time point
// without positions, a row shorter than its bound and a line whose ends are
// missing are skipped with a line each.
std::vector<Segment> cellNeighbourSegments(const std::vector<std::vector<Vector>>& positions,
                                           const std::vector<std::vector<std::vector<bool>>>& neighbours,
                                           std::vector<std::string>& skipped);

// The surfaces the surface pass can draw: those with a colour and a clip
// flag beside their mesh.
std::vector<size_t> drawableSurfaces(size_t meshes, size_t colours, size_t clipFlags,
                                     std::vector<std::string>& skipped);

// Scale of the cap's texture coordinates: per axis the volume's dimension
// times its spacing relative to the largest spacing.
Vector capTextureScale(const VolumeData& volume);

// The scale bar: a round length b (in scene units) that appears between a
// tenth and three tenths of the largest dimension M at the current zoom,
// its apparent length S and its label in micrometres (millimetres above
// 999). `drawn` is false, and nothing else is meaningful, while no texture
// was built (cubeSize 1) or when any quantity it needs is zero, negative or
// not finite (a voxel scale or spacing of 0, zoom at or beyond -M): then the
// bar is not drawn and the renderer keeps its old label.
struct ScaleBar
{
    bool drawn = false;
    float M = 0.0f;
    float b = 0.0f;
    float S = 0.0f;
    float value = 0.0f;
    QString label;
    float labelX = 0.0f, labelY = 0.0f;
};
ScaleBar scaleBar(const VolumeData& volume, float zoom, float cubeSize, int viewportWidth, int viewportHeight);

} // namespace OverlayGeometry
