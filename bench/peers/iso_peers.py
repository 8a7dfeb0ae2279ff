"""Marching cubes of the same RAW volume (one byte per voxel, 256^3) in
scikit-image and in VTK's vtkFlyingEdges3D, at iso 100: best of several runs,
triangles and vertices. Usage: iso_peers.py VOLUME.raw [runs]"""
import sys
import time

import numpy as np

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
n = 256
volume = np.fromfile(path, dtype=np.uint8).reshape(n, n, n)  # slice, row, column


def best(f):
    times, result = [], None
    for _ in range(runs):
        t = time.perf_counter()
        result = f()
        times.append(time.perf_counter() - t)
    return min(times), result


try:
    from skimage import measure

    def skimage_mc():
        verts, faces, _, _ = measure.marching_cubes(volume, level=100)
        return len(verts), len(faces)

    t, (nv, nf) = best(skimage_mc)
    print(f"scikit-image marching_cubes        {t * 1000:9.1f} ms  triangles={nf} vertices={nv}")
except ImportError as e:
    print("scikit-image missing:", e)

try:
    import vtk
    from vtk.util import numpy_support

    image = vtk.vtkImageData()
    image.SetDimensions(n, n, n)
    image.GetPointData().SetScalars(
        numpy_support.numpy_to_vtk(volume.ravel(), deep=True, array_type=vtk.VTK_UNSIGNED_CHAR))
    print("VTK SMP backend:", vtk.vtkSMPTools.GetBackend())
    for threads in (1, 8):
        vtk.vtkSMPTools.Initialize(threads)

        def flying_edges():
            fe = vtk.vtkFlyingEdges3D()
            fe.SetInputData(image)
            fe.SetValue(0, 100)
            fe.ComputeNormalsOn()
            fe.Update()
            out = fe.GetOutput()
            return out.GetNumberOfPoints(), out.GetNumberOfCells()

        t, (nv, nf) = best(flying_edges)
        print(f"vtkFlyingEdges3D {threads} thread(s)        {t * 1000:9.1f} ms  triangles={nf} vertices={nv}")
except ImportError as e:
    print("VTK missing:", e)
