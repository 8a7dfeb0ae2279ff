#pragma once
// What the renderer's texture builds compute before anything reaches OpenGL:
// the single-channel copies of the 3D textures, the slice copies of the three
// 2D stacks with their mipmap chains, and the bricks (bounds, centres,
// drawing order, copies). No OpenGL here, so all of it is tested headless.
//
// Each copy is a pass over (a part of) the volume and runs on the parallel
// layer; every output byte has one writer, so the result is that of a serial
// run byte for byte, whatever the thread count.
#include "Vector.h"

#include <cstddef>
#include <vector>

class VolumeData;

namespace TextureBuild {

// A volume to build textures from and to draw: voxels and no empty axis.
bool hasVoxels(const VolumeData* volume);

// The three 2D stacks: slices across z (planes z = k), y and x.
enum StackAxis {
    STACK_Z = 0,
    STACK_Y = 1,
    STACK_X = 2,
};

struct SliceSize
{
    int columns;
    int rows;
};

// Number of slices of a stack and the image size of each:
// Z: depth slices of width x height; Y: height of width x depth;
// X: width of depth x height.
int stackCount(StackAxis axis, int width, int height, int depth);
SliceSize stackSliceSize(StackAxis axis, int width, int height, int depth);

// Copies the red byte of slices [first, last) of a stack, slice k at
// out + (k - first) * sliceStride, its rows packed (columns bytes each).
// Texel (column, row) of slice k is voxel (column, row, k) for Z,
// (column, k, row) for Y and (k, row, column) for X.
void copyStackSlices(const VolumeData& volume, StackAxis axis, int first, int last, unsigned char* out,
                     std::size_t sliceStride);
// The same on the calling thread alone, for a part of a build that runs
// beside others on the workers.
void copyStackSlicesHere(const VolumeData& volume, StackAxis axis, int first, int last, unsigned char* out,
                         std::size_t sliceStride);

// One level of a mipmap chain: its size and where it starts in the chain's
// buffer (level 0 at offset 0, rows packed).
struct MipLevel
{
    int columns;
    int rows;
    std::size_t offset;
};

// Every level from columns x rows down to 1 x 1 (each axis halved, rounded
// down, never below 1).
std::vector<MipLevel> mipChain(int columns, int rows);
std::size_t mipChainBytes(const std::vector<MipLevel>& chain);

// Fills levels 1.. of a chain whose level 0 is at chain[0]: each texel is
// the rounded mean of the 2 x 2 (or 2 x 1 on a side of 1) texels below it.
void buildMipmaps(unsigned char* buffer, const std::vector<MipLevel>& chain);

// Copies the three channels of z slices [z0, z1) into out[0..2]
// (width x height bytes per slice each).
void splitChannels(const VolumeData& volume, int z0, int z1, unsigned char* const out[3]);
// The same for rows [row0, row1) of those slices (rows counted from slice
// z0's first), on the calling thread: a part of a split that runs while the
// caller does other work.
void splitChannelRows(const VolumeData& volume, int z0, std::int64_t row0, std::int64_t row1,
                      unsigned char* const out[3]);

// A brick: voxels x0 <= x < x1, y0 <= y < y1, z0 <= z < z1.
struct BrickBounds
{
    int x0, x1, y0, y1, z0, z1;
    int columns() const { return x1 - x0; }
    int rows() const { return y1 - y0; }
    int slices() const { return z1 - z0; }
    std::size_t bytes() const { return std::size_t(columns()) * std::size_t(rows()) * std::size_t(slices()) * 3; }
};

// perAxis^3 bricks at index b = (i * perAxis + j) * perAxis + k (i along x,
// j along y, k along z). Bounds are whole voxels, i * size / perAxis, so
// every voxel is in exactly one brick also when a size is not a multiple
// of perAxis. perAxis below 1 counts as 1.
std::vector<BrickBounds> planBricks(int width, int height, int depth, int perAxis);

// The brick's centre in the renderer's 256-unit cube, w = b.
Vector brickCentre(const BrickBounds& brick, int width, int height, int depth, int b);

// The drawing order of the brick list: a stable sort by Vector::operator<
// (x ascending, then y ascending, then z descending).
void sortBrickCentres(std::vector<Vector>& centres);

// Copies a brick's RGB voxels into out (brick.bytes() bytes, x fastest,
// then y, then z); true when any voxel has red + green + blue above 0.
bool copyBrick(const VolumeData& volume, const BrickBounds& brick, unsigned char* out);

// Per cell of edge x edge x edge voxels (counts: cells per axis, the last
// ones partial), per channel the least and the greatest byte that a
// trilinear sample inside the cell can read: its voxels and their
// neighbours, and 0 at the volume's border, where the 3D textures clamp to
// a black border. Six bytes per cell (min, max of channel 0, 1, 2), x
// fastest. Empty without voxels.
std::vector<unsigned char> cellRanges(const VolumeData& volume, int edge, int counts[3]);

} // namespace TextureBuild
