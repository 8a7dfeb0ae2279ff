#pragma once
// Marching-cubes extraction of one iso-surface from the loaded volume. The
// samples are the voxels' bytes mapped through the renderer's opacity table
// and averaged over the chosen channels, optionally smoothed by a 3x3x3
// Gaussian, on a grid of gridN cells per axis (quality percent of the width).
//
// The view owns one extractor for the whole run; for each run its slots set
// volume and mesh, call compute or computeSmoothed, then reset. A run walks
// gridN^3 cells, slab by slab (one slab per x index of the grid), under a
// "Please Wait" dialogue; cancelling keeps the slabs already done.
//
// Every grid corner maps to its voxel through integer arithmetic and every
// cut edge makes its vertex once, interpolated from its lower corner, so
// neighbouring cells always agree and the surface closes. Slabs run in
// parallel; each welds its vertices by integer edge ids and the slabs are
// numbered afterwards in sweep order, so the mesh (vertices, faces and their
// order) is exactly that of a serial sweep that welds equal positions into
// the vertex of their first occurrence. The slabs go in blocks fixed by
// the run's inputs alone, not by the number of threads, so a cancel at a
// step keeps the same slabs on any number of threads. A smoothed run
// computes a sample's Gaussian sum only where the voxels under its kernel
// leave its side of the iso value open, or where a cut edge or a normal
// needs its value; which voxels settle their side is
// found once for the whole volume before the sweep. Memory: the mesh, about
// half of it again while the slabs are merged, and either a few grid planes
// per thread (a smoothed run also two bits a voxel while it sweeps) or, with
// one channel and no smoothing, the voxel bytes of a chunk of about 64 slabs
// laid out slab by slab.
#include "GaussianKernel.h"
#include "Mesh.h"
#include "Vector.h"
#include "VolumeData.h"

#include <cstddef>
#include <cstdint>

class Progress;

// Cube corners, edges and the marching-cubes tables of the extractor.
namespace IsoTables {
extern const int cornerOffset[8][3];
extern const int edgeCorners[12][2];
extern const int edgeTable[256];
extern const int triTable[256][16];
} // namespace IsoTables

class IsoSurface
{
public:
    IsoSurface();
    ~IsoSurface();
    IsoSurface(const IsoSurface&) = delete;
    IsoSurface& operator=(const IsoSurface&) = delete;

    // Plain extraction into mesh from volume (both set by the caller); adds
    // to what the mesh holds. lut is 256 x 3 bytes: entry v, byte c.
    void compute(const bool* channels, int quality, int isoValue, const unsigned char* lut);
    // The same on Gaussian-smoothed samples; a kernel size or sigma of
    // exactly 1 samples unsmoothed.
    void computeSmoothed(const bool* channels, int quality, int isoValue, const unsigned char* lut,
                         float kernelSize, float sigma);
    // lut, volume and mesh := null; gridN, cellSize, isoValue := 0.
    void reset();

    // Statistics of the last smoothed run: samples the sweep asked for, and
    // how many of them were answered without computing a smoothed value.
    std::int64_t sampleCount = 0;
    std::int64_t cacheHits = 0;
    Progress* progress = nullptr; // the dialogue of the running extraction
    VolumeData* volume = nullptr;
    unsigned char channels[3] = {0, 0, 0};
    int weightR = 0, weightG = 0, weightB = 0;
    const unsigned char* lut = nullptr;
    Mesh* mesh = nullptr;
    int kernelRadius = 0;
    GaussianKernel::Table3D kernel; // [slice offset][row offset][column offset]
    int gridN = 0;
    float cellSize = 0.0f;
    float isoValue = 0.0f;

    // The sample field of one run: which voxel a grid coordinate reads and
    // the value found there. Grid axis 0 runs along the columns (width),
    // 1 along the slices (depth), 2 along the rows (height).
    class Field
    {
    public:
        Field(const IsoSurface& iso, int mode);
        // Voxel index along a grid axis for a grid coordinate u (in cells):
        // floor(u * dimension / gridN), clamped into the volume.
        int voxelAt(int axis, double u) const;
        // The sample of voxel (column, row, slice).
        float voxelValue(int c, int r, int s) const
        {
            if (mode != 0)
                return smoothedValue(c, r, s);
            const unsigned char* p = data + ((std::size_t(s) * height + r) * width + c) * 3;
            const int sum =
                weights[0] * lut[p[0] * 3] + weights[1] * lut[p[1] * 3 + 1] + weights[2] * lut[p[2] * 3 + 2];
            return float(sum) / weightSum;
        }
        float gridValue(int i, int k, int l) const;
        // Grid coordinate j in the mesh's stored units: j * cellSize * maxRes
        // minus half of maxRes.
        float scaled(int j) const { return float(j) * cellSize * maxRes - half; }
        // The vertex of the cut edge from grid corner lo (in cells) one cell
        // along axis, whose corner samples are vlo and vhi: position in
        // stored units, clamped onto the edge, and unit normal (from higher
        // to lower samples).
        void edgeVertex(const int lo[3], int axis, float vlo, float vhi, float pos[3], float nrm[3]) const;

        int mode;
        int n; // gridN
        float cellSize, iso, maxRes, half;
        int dims[3]; // width, depth, height: the volume along the grid axes

    private:
        float smoothedValue(int c, int r, int s) const;

        const unsigned char* data;
        int width, height, depth;
        int weights[3];
        float weightSum;
        const unsigned char* lut;
        const GaussianKernel::Table3D* kernel;
        int radius;
    };

private:
    // Both drivers: guard, set-up, the parallel sweep under the dialogue,
    // the merge into the mesh.
    bool setUp(const bool* channels, int quality, int isoValue, const unsigned char* lut);
    void sweep(int mode);
};
