#pragma once
// How a volume pushed by the image server enters the one VolumeData: the
// buffer for the announced size, then each slice image copied in. Plain
// functions, used by the main window's image-server slots, their tests and
// the benchmark. A slice costs one pass over its pixels.
#include <QImage>

class VolumeData;

namespace ReceivedVolume {

// Replaces the voxels with a zeroed x*y*z buffer and sets the sizes; the
// 16-bit slices and every histogram of the old volume are cleared. Sizes the
// data model cannot hold or memory that is missing leave the volume as it
// was and return false (with a console line).
bool allocate(VolumeData& volume, int x, int y, int z);

// Copies the image's red, green and blue into slice index, row by row from
// the top, and counts them into histRGB. Only what lies inside both the
// image and the volume is copied; no volume, an index outside the depth or
// a null image copy nothing and return false.
bool storeSlice(VolumeData& volume, int index, const QImage& image);

} // namespace ReceivedVolume
