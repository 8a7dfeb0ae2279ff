#pragma once
// The two edits that rewrite the voxels in place: collapsing the colour
// volume to one grey channel, and remapping a 16-bit volume to 8 bits through
// the 16-bit editor's opacity curve. The view's slots run them under a
// progress dialogue and then reload the textures; here is only the arithmetic.
//
// Cost: one pass over the volume each, slices spread over every core through
// the parallel layer; progress (one step per slice) and the cancel check run
// on the calling thread. A cancel stops at a slice boundary: the slices before
// it are rewritten, the rest untouched, exactly as a serial loop would leave
// them.
#include "Vector.h"

#include <array>
#include <cstddef>
#include <vector>

class Progress;
class VolumeData;

namespace VolumeEdit
{

// One voxel of the collapse: the mean of the non-zero bytes, in single
// precision and truncated; (0, 0, 0) stays 0.
unsigned char collapsedValue(unsigned char r, unsigned char g, unsigned char b);

// Every non-empty voxel := the mean of its non-zero channels, in all three
// bytes. Nothing happens without voxels. Returns the slices rewritten.
int collapse(VolumeData& volume, Progress& progress);

// The remap needs the 16-bit slices of this volume (one per slice) and one
// curve sample per 16-bit value.
constexpr std::size_t remapCurveSamples = 65536;
bool canRemap16(const VolumeData& volume, std::size_t curveSamples);

// The 8-bit value of every 16-bit value under the window minO..maxO and the
// opacity curve (graph coordinates, y downwards over 65,536 units). A value
// outside the window takes the curve's sample at 0; a zero-width window gives
// 0 everywhere; results are clamped to 0..255.
std::array<unsigned char, 65536> remapTable(int minO, int maxO, const std::vector<Vector>& opacity);

// R and G of every voxel := the table's value of its 16-bit value, B := 0;
// histRGB is cleared and then counts every rewritten voxel in all three
// channels. Does nothing (returns -1) unless canRemap16. Returns the slices
// rewritten.
int remap16(VolumeData& volume, int minO, int maxO, const std::vector<Vector>& opacity, Progress& progress);

} // namespace VolumeEdit
