#pragma once
// Crops the volume against a surface: every non-empty voxel outside it
// loses the chosen colour bytes, the inside stays. Inside means an odd
// number of crossings on the ray from the voxel along the mesh's x axis
// (the volume's columns); crossings through edges and vertices count once,
// decided as if the ray were shifted by an infinitesimal, so a closed mesh
// gives a closed inside whatever its winding.
//
// The extractor never samples outside the volume, so a surface that meets a
// face of the box is open there, and a cancelled extraction is open where
// it stopped. Such rims (edges of an odd number of faces) are closed before
// the count: rims in the surface's end planes across the rays by the part
// of that plane they bound, rims in its end planes along the rays by
// nothing (no ray crosses a cap there), any other rim loop by a fan from
// its centroid. Which part of an end plane, and whether a surface that
// spans the box encloses the far end of the rays, follow the faces'
// winding: outward, as the extractor winds them (towards the samples below
// the iso value). A mesh without a usable face has no outside.
//
// Voxel (column c, row r, slice s) is compared at the place the extractor
// puts a vertex made there: ((c maxRes / width - maxRes/2) sx', (s maxRes /
// depth - maxRes/2) sy', (r maxRes / height - maxRes/2) sz'), with the
// surface scale (sx', sy', sz') that the view applies to extracted meshes.
//
// Cost: a pass over the faces' edges to find the rims and one to bin the
// faces by the ray lines they cover, then per line (slice, row) its
// crossings, shared by the whole row; the slices run in parallel, one
// progress step per slice.
#include "Mesh.h"
#include "Vector.h"
#include "VolumeData.h"

#include <cstdint>
#include <functional>

namespace SurfaceCrop {

// Rows and columns of the mesh frame for the volume; scale is the surface
// scale of the view.
struct Frame
{
    int width = 1, height = 1, depth = 1;
    float maxRes = 0.0f, half = 0.0f;
    Vector scale{1.0f, 1.0f, 1.0f};
    float column(int c) const { return (float(c) * maxRes / float(width) - half) * scale.x; }
    float slice(int s) const { return (float(s) * maxRes / float(depth) - half) * scale.y; }
    float row(int r) const { return (float(r) * maxRes / float(height) - half) * scale.z; }
};

Frame frameOf(const VolumeData& volume, const Vector& scale);

// Clears the red, green and blue bytes (where the flag is set) of every
// non-empty voxel outside the mesh, slice by slice. step(s) runs on the
// calling thread before slice s and returning false stops there: earlier
// slices stay cropped. Returns the number of slices done; a mesh without a
// face whose corners are all among its vertices returns 0 at once, without
// a step.
int crop(VolumeData& volume, const Mesh& mesh, const Frame& frame, bool red, bool green, bool blue,
         const std::function<bool(int)>& step);

} // namespace SurfaceCrop
