#pragma once
// Where the slicing passes put their slices, without OpenGL: view-aligned
// slice positions, the order and placement of the axis-aligned stacks, the
// stack facing the viewer, and the texture matrix of the 3D passes. The
// passes draw what these compute; tests check them headless.
#include <functional>
#include <vector>

namespace SliceGeometry {

// One view-aligned slice: texture coordinate r and depth z.
struct ViewSlice {
    float r;
    float z;
};

// Slices i = -h .. n + h - 1 with h = n / 2 (integer): r = i / n in float,
// z = r * M (float) - M * 0.5 (double), rounded to float. Far side first.
std::vector<ViewSlice> viewAlignedSlices(int numSlices, int M);

// One step of an axis-aligned stack: the slice drawn, its neighbour (the
// trilinear members; -1 for the plain ones), the quad's position along the
// stack axis and the texture coordinate r.
struct StackStep {
    int slice;
    int neighbour;
    float position;
    float r;
};

// Ascending when v < 0 (x: v <= 0): t runs from -1 by the float step 2 / n,
// otherwise from 1 down. axis 0 x, 1 y, 2 z.
bool stackAscending(int axis, float v);

// The plain stack of a volume with D slices on that axis: D steps; the
// descending order is the ascending list reversed (slice D - 1 first), each
// slice at the coordinate of the ascending step that drew it. Step s draws
// slice s: p is rounded, not truncated, against the drift of t.
std::vector<StackStep> plainStack(int D, bool ascending);

// The trilinear stack: n steps over D slices; r = p / D ascending, 1 - p / D
// descending; the neighbour is k + 1 ascending for z and k - 1 for x and y,
// the other way round descending. Indices clamped to 0 .. D - 1.
std::vector<StackStep> trilinearStack(int axis, int D, int n, bool ascending);

// viewAxis from the modelview m (column-major): per volume axis its eye-space
// z component (m[2], m[6], m[10] minus m[3], m[7], m[11]) divided by
// -|m[14] - m[15]|, or by -1 where that is 0. At zoom 0 this is the plain
// quotient by (m[14] - m[15]) = -1; unlike that quotient it keeps its sign
// for every zoom, so the stack order stays back to front.
void viewAxis(const float m[16], float out[3]);

// The stack facing the viewer most: 0 x, 1 y, 2 z; ties go to z.
int dominantAxis(const float viewAxis[3]);

// Texture matrix of the 3D passes (column-major): T(0.5) * S(maxRes / width,
// maxRes / height, maxRes / depth) (float quotients) * S(1 / (s / m) per axis,
// m the largest spacing) * inverseRotation * T(-0.5).
void textureMatrix3D(int maxRes, int width, int height, int depth, const float spacing[3],
                     const float inverseRotation[16], float out[16]);

// The part of the view-aligned slice at depth z (quad corners +-M, texture
// coordinates 0.5 + position / M) whose texture coordinates, through the
// texture matrix, fall inside the volume (0 .. 1 on every axis): a convex
// polygon of up to six corners in drawing order, as positions (x, y, z)
// triples. The shaders discard everything outside the volume, so drawing
// only this part gives the same image without shading the rest of the quad.
// Empty when the slice misses the volume (or the matrix is singular).
struct SliceClipper {
    // Prepares the volume's corners for one texture matrix and M.
    SliceClipper(const float textureMatrix[16], int M);
    // Returns the number of corners written to out (at most 6 x 3 floats).
    int clip(float z, float out[18]) const;
    // The slab between the slices at depths zFar <= zNear: the convex polygon
    // covering the part of every slice between them that falls inside the
    // volume, seen along z, as (x, y, zFar) triples; at most 20 corners
    // (60 floats). 0 when the slab misses the volume.
    int clipSlab(float zFar, float zNear, float out[60]) const;

    bool valid = false;
    float corners[8][3]; // the volume's corners in slice positions
};

// Empty space of the slab pass: a grid of tiles x tiles over the volume's
// outline in slice positions and, per tile, the depths between which the
// volume's cells that can add something lie under it (by their bounding
// boxes, so never less than the cells).
struct TileRanges {
    int tiles = 0;
    float x0 = 0, y0 = 0, width = 0, height = 0;
    // Per tile, row by row; far > near where nothing lies under the tile.
    std::vector<float> far, near;
    // Edges of tile column i and row j, from the index alone, so that
    // neighbouring tiles share them exactly.
    float edgeX(int i) const { return x0 + float(i) * width; }
    float edgeY(int j) const { return y0 + float(j) * height; }
    // Some such cell lies under tile (i, j) between depths zFar <= zNear.
    bool meets(int i, int j, float zFar, float zNear) const;
};

// The ranges for a volume of size voxels per axis in cells of edge voxels
// (counts per axis, the last ones partial); adds(cell) tells the cells that
// count, cell = (z * counts[1] + y) * counts[0] + x.
TileRanges tileRanges(const SliceClipper& clipper, const int size[3], int edge, const int counts[3], int tiles,
                      const std::function<bool(size_t)>& adds);

// The transpose of a 4 x 4 column-major matrix.
void transpose(const float in[16], float out[16]);

// out := a * b, 4 x 4 column-major, in double; out may be a or b.
void multiply(const double a[16], const double b[16], double out[16]);

} // namespace SliceGeometry
