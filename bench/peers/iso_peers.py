"""Marching cubes of the benchmark's RAW volumes in VTK (vtkFlyingEdges3D on
1 and 8 threads, vtkMarchingCubes) and scikit-image at iso 100: the median of
the timed runs after one untimed run, triangles and vertices. Each size N reads DIR/kestrava_cellsN.raw
(one byte per voxel) and, for the smoothed rows, DIR/kestrava_cellsN_smoothed.raw
(float32: the samples IsoSurface::computeSmoothed sweeps). One line a run:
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

                def flying_edges():
                    fe = vtk.vtkFlyingEdges3D()
                    fe.SetInputData(image)
                    fe.SetValue(0, 100)
                    fe.ComputeNormalsOn()
                    fe.Update()
                    out = fe.GetOutput()
                    return out.GetNumberOfCells(), out.GetNumberOfPoints()

                t, (nf, nv) = median(flying_edges)
                report(n, variant, "vtkFlyingEdges3D", threads, t, nf, nv)
            if variant == "plain":

                def marching_cubes():
                    mc = vtk.vtkMarchingCubes()
                    mc.SetInputData(image)
                    mc.SetValue(0, 100)
                    mc.ComputeNormalsOn()
                    mc.Update()
                    out = mc.GetOutput()
                    return out.GetNumberOfCells(), out.GetNumberOfPoints()

                t, (nf, nv) = median(marching_cubes)
                report(n, variant, "vtkMarchingCubes", 1, t, nf, nv)
        if measure and variant == "plain":

            def skimage_mc():
                verts, faces, _, _ = measure.marching_cubes(volume, level=100)
                return len(faces), len(verts)

            t, (nf, nv) = median(skimage_mc)
            report(n, variant, "skimage.marching_cubes", 1, t, nf, nv)
