#pragma once
// The volume filters of the 3D view: mean, median, Gaussian smoothing and
// unsharp mask (the filter editor's four, in-slice or volume windows), the
// interior in-slice median of the "Filter" button and the Harris-type corner
// measure of the "VertFinder" button. Each reads a private snapshot of the
// voxels taken at its start and rewrites the volume in place, so every output
// depends only on unfiltered values; window coordinates outside the volume
// are clamped to the nearest voxel inside.
//
// Cost: one snapshot and one pass over the volume, slices spread over every
// core through the parallel layer, one progress step per slice with the
// cancel checked between steps on the calling thread (a cancel keeps the
// slices written, the others untouched). Results are byte for byte those of
// the direct per-voxel rules, for every thread count:
// - mean: integer box sums, separable (exact), then the float division;
// - median: a sliding 256-bin histogram along x (the n/2-th smallest value);
// - Gaussian: separable passes in double whose result is rounded only when
//   it lies clearly away from a rounding boundary; a voxel whose separable
//   sum comes within a bound of the boundary (far above the rounding error
//   of either form) is summed again with the table in the direct order.
// Per-worker scratch is a few planes of the slice size.
#include "AnalysisBuffer.h"
#include "GaussianKernel.h"

#include <cstdint>
#include <vector>

class Progress;
class VolumeData;

// Type argument of the view's filter slot.
enum FilterType {
    FILTER_GAUSSIAN = 1,
    FILTER_MEDIAN = 2,
    FILTER_UNSHARP = 3,
    FILTER_MEAN = 4,
};

// The 3 x 3 x 3 derivative tables of the corner measure, [z][y][x] with each
// offset + 1: x, y and z derivatives of the smoothing weights
// [[2, 3, 2], [3, 6, 3], [2, 3, 2]].
class Sobel3D
{
public:
    Sobel3D();
    double x[3][3][3];
    double y[3][3][3];
    double z[3][3][3];
};

class VolumeFilter
{
public:
    VolumeFilter() = default;
    ~VolumeFilter();
    VolumeFilter(const VolumeFilter&) = delete;
    VolumeFilter& operator=(const VolumeFilter&) = delete;

    // Not owned; set by the caller before a filter runs.
    VolumeData* volume = nullptr;
    // The progress dialogue of the running filter (owned while it runs).
    Progress* progress = nullptr;
    int width = 0, height = 0, depth = 0;
    // Snapshot of the voxel buffer (width x height x depth x 3 bytes).
    AnalysisBuffer<unsigned char> work;

    // Copies the dimensions and the voxel buffer into work; false when
    // the memory is not there.
    bool copyVolume();

    // mode 1: (2r+1)^3 windows; any other mode: (2r+1)^2 in the voxel's slice.
    // Mean and median read red and write red, green and blue; a negative
    // radius changes nothing.
    void mean(int radius, int mode);
    void median(int radius, int mode);
    // In-slice median of red for the voxels at least radius from every face
    // (first and last radius slices too); writes red only; no dialogue, no
    // cancel; progress on the console.
    void medianInterior(int radius);
    // Table width size (its window has (size - 1) / 2 cells each side, so an
    // even width reads one cell fewer than the table holds); every channel;
    // nearest integer, halves upward. A width below 1 changes nothing.
    void gaussian(int size, double sigma, int mode);
    // The Gaussian smoothing, then each byte raised by its excess over its
    // smoothed value (never lowered).
    void unsharpMask(int size, double sigma, int mode);
    // Red := 0, blue := 0, green := the corner measure inside a border of 3
    // voxels (0 on it), from the red bytes of the snapshot.
    void harrisCorners();

    // Every voxel := 255, 255, 255 where lut[red][0] > thresholdMin, else 0
    // (the corner measure's mask). One parallel pass; no dialogue.
    static void thresholdMask(VolumeData& volume, const unsigned char (*lut)[3], int thresholdMin);

    // For tests: the distance from a rounding boundary below which a
    // Gaussian sum is summed again directly; negative restores the bound
    // derived from the window size, a value >= 0.5 sums every voxel directly.
    static void setRecheckMargin(double margin);

private:
    void smooth(int size, double sigma, int mode, const char* label);
    // Runs perSlice(z) for z in [first, last) under a dialogue of total
    // steps; returns the slices done.
    template <class PerSlice, class Done>
    int slices(const char* label, int total, int first, int last, PerSlice&& perSlice, Done&& done);
};
