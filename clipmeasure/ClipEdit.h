#pragma once
// The four edits of the volume against the user's clipping planes: crop
// (clear what lies outside the planes), inverse crop (clear what lies inside
// all of them), recentre (shift the content so that its centroid comes to the
// middle) and realign (turn the content about its centroid onto its principal
// axes). The 3D view's slots run them under a progress dialogue and reload
// the textures afterwards; here is only the arithmetic, on plain data.
//
// Cost: crop and inverse crop a few plane tests per row (each plane's side
// of a row is a prefix or a suffix) and a write of the voxels they clear;
// recentre two passes, the second moving rows in place;
// realign two passes, a second voxel buffer and 4 bytes per voxel (the
// covariance is summed as it goes, no point list is kept). Every pass runs
// slices on every core through the parallel layer, with results identical
// to a serial run; progress and cancel stay on the calling thread, one step
// per slice.
#include "CutPlane.h"

#include <cstdint>
#include <vector>

class Progress;
class VolumeData;

namespace ClipEdit
{

// Where the renderer draws voxel (x, y, z) in the frame of the plane set:
// P = ((x - W * 0.5) * scale[0], (y - H * 0.5) * scale[1], (z - D * 0.5) * scale[2]),
// in single precision. The render modes draw the volume at different sizes.
struct VoxelFrame
{
    float scale[3];
};

enum FrameKind {
    FRAME_TEXTURE_3D, // 3D textures: the box W * sx/m by H * sy/m by D * sz/m, m the largest spacing
    FRAME_STACKS_2D,  // 2D stacks: one unit per voxel, spacing not applied
    FRAME_BRICKS,     // bricks: a cube of edge 256 whatever the volume's size
};
VoxelFrame voxelFrame(const VolumeData& volume, FrameKind kind);

// Channels a crop clears (each 0 or 1).
struct Channels
{
    int r = 1, g = 1, b = 1;
};

// A non-empty voxel with n . (P - c) < 0 for at least one of the first six
// planes loses its flagged bytes. Nothing happens without voxels or with
// fewer than six planes. Returns the slices done (fewer after a cancel).
int crop(VolumeData& volume, const std::vector<CutPlane>& planes, const VoxelFrame& frame, Channels channels,
         Progress& progress);

// Likewise for a non-empty voxel with n . (P - c) > 0 for all six planes.
int invcrop(VolumeData& volume, const std::vector<CutPlane>& planes, const VoxelFrame& frame, Channels channels,
            Progress& progress);

struct RecentreResult
{
    std::int64_t count = 0;     // non-empty voxels found by the first pass
    int shift[3] = {0, 0, 0};   // voxels the content moved by
    bool shifted = false;       // the second pass ran (wholly or up to a cancel)
};

// Shift S := (W, H, D) * 0.5 - centroid of the non-empty voxels, each
// component the integer part toward zero of (component + 0.5); every voxel (x, y, z) takes the voxel
// (x - Sx, y - Sy, z - Sz), or nothing when that lies outside the volume;
// then the outermost layer is cleared. An empty volume is not shifted. A
// cancel in the first pass shifts nothing; one in the second leaves the
// slices not reached (in the order a shift in place would visit them) as
// they were. Progress: 2D steps.
RecentreResult recentre(VolumeData& volume, Progress& progress);

// Turns the content about its centroid so that the principal axes (as PCA
// orders them) lie along x, y and z: each non-empty voxel goes to the voxel
// at centroid + its coordinates along the axes (truncated, clamped to the
// volume), later voxels in z, x, y order overwriting earlier ones on the same
// target; the outermost layer is then cleared. With fewer than two non-empty
// voxels, or a cancel while collecting, the volume is left as it was.
// Returns whether the volume was rewritten. Progress: 2D steps.
bool realign(VolumeData& volume, Progress& progress);

} // namespace ClipEdit
