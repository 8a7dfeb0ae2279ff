"""Marching cubes of the benchmark's RAW volumes in VTK (vtkFlyingEdges3D on
1 and 8 threads, vtkMarchingCubes) and scikit-image at iso 100: the median of
the timed runs after one untimed run, triangles and vertices. Each size N reads DIR/kestrava_cellsN.raw
(one byte per voxel) and, for the smoothed rows, DIR/kestrava_cellsN_smoothed.raw
(float32: the samples IsoSurface::computeSmoothed sweeps). The smoothed rows also
time the whole of that work in VTK, as computeSmoothed does it: the bytes cast to
float, vtkImageGaussianSmooth with the same 3x3x3 kernel (sigma 1.5; it shrinks
the kernel at the volume's faces, where ours clamps), then flying edges
("gauss+vtkFlyingEdges3D"). One line a run:
  peer SIZE VARIANT NAME THREADS MS TRIANGLES VERTICES
Usage: iso_peers.py DIR [runs] [sizes...]"""
import statistics
import sys
import time

import numpy as np

folder = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
sizes = [int(s) for s in sys.argv[3:]] or [128, 256, 512]


def median(f):
    times, result = [], f()
    for _ in range(runs):
        t = time.perf_counter()
        result = f()
        times.append(time.perf_counter() - t)
    return statistics.median(times), result


def contour(extractor, connect):
    """The iso-surface at 100 with normals from a VTK extractor whose input
    connect sets: (triangles, vertices)."""
    connect(extractor)
    extractor.SetValue(0, 100)
    extractor.ComputeNormalsOn()
    extractor.Update()
    out = extractor.GetOutput()
    return out.GetNumberOfCells(), out.GetNumberOfPoints()


def report(n, variant, name, threads, t, nf, nv):
    print(f"peer {n} {variant} {name} {threads} {t * 1000:.2f} {nf} {nv}", flush=True)


try:
    import vtk
    from vtk.util import numpy_support
except ImportError as e:
    vtk = None
    print("VTK missing:", e, file=sys.stderr)
try:
    from skimage import measure
except ImportError as e:
    measure = None
    print("scikit-image missing:", e, file=sys.stderr)

if vtk:
    print("VTK", vtk.vtkVersion.GetVTKVersion(), "SMP backend:", vtk.vtkSMPTools.GetBackend(), file=sys.stderr)

for n in sizes:
    for variant, dtype, suffix in (("plain", np.uint8, ""), ("smoothed", np.float32, "_smoothed")):
        volume = np.fromfile(f"{folder}/kestrava_cells{n}{suffix}.raw", dtype=dtype).reshape(n, n, n)
        if vtk:
            image = vtk.vtkImageData()
            image.SetDimensions(n, n, n)
            kind = vtk.VTK_UNSIGNED_CHAR if dtype == np.uint8 else vtk.VTK_FLOAT
            image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(volume.ravel(), deep=True, array_type=kind))
            for threads in (1, 8):
                vtk.vtkSMPTools.Initialize(threads)
                t, (nf, nv) = median(lambda: contour(vtk.vtkFlyingEdges3D(), lambda f: f.SetInputData(image)))
                report(n, variant, "vtkFlyingEdges3D", threads, t, nf, nv)
            if variant == "plain":
                t, (nf, nv) = median(lambda: contour(vtk.vtkMarchingCubes(), lambda f: f.SetInputData(image)))
                report(n, variant, "vtkMarchingCubes", 1, t, nf, nv)
        if measure and variant == "plain":

            def skimage_mc():
                verts, faces, _, _ = measure.marching_cubes(volume, level=100)
                return len(faces), len(verts)

            t, (nf, nv) = median(skimage_mc)
            report(n, variant, "skimage.marching_cubes", 1, t, nf, nv)

# The smoothed sweep's whole work in VTK, from the bytes; after all the rows
# above, so that those run in the same order as without it.
for n in sizes if vtk else []:
    image = vtk.vtkImageData()
    image.SetDimensions(n, n, n)
    volume = np.fromfile(f"{folder}/kestrava_cells{n}.raw", dtype=np.uint8)
    image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(volume, deep=True, array_type=vtk.VTK_UNSIGNED_CHAR))
    for threads in (1, 8):
        vtk.vtkSMPTools.Initialize(threads)

        def gauss_flying_edges():
            cast = vtk.vtkImageCast()
            cast.SetInputData(image)
            cast.SetOutputScalarTypeToFloat()
            cast.SetNumberOfThreads(threads)
            smooth = vtk.vtkImageGaussianSmooth()
            smooth.SetInputConnection(cast.GetOutputPort())
            smooth.SetDimensionality(3)
            smooth.SetStandardDeviations(1.5, 1.5, 1.5)
            smooth.SetRadiusFactors(1.0, 1.0, 1.0)  # a radius of int(1.5) = one voxel
            smooth.SetNumberOfThreads(threads)
            return contour(vtk.vtkFlyingEdges3D(), lambda f: f.SetInputConnection(smooth.GetOutputPort()))

        t, (nf, nv) = median(gauss_flying_edges)
        report(n, "smoothed", "gauss+vtkFlyingEdges3D", threads, t, nf, nv)
