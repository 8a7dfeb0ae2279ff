#!/usr/bin/python3
"""SciPy and VTK on the volume of bench/analysis/BenchVolume.h (a headerless
256^3 RGB RAW file, x fastest), the same work as bench/analysis: the 3^3
median of red (edges clamped), the Gaussian of sigma 1 on the three
channels at radius 1 (width 3) and 4 (width 9, SciPy's default), and the
labelling of the foreground red > 127 (6-connected). Each operation is timed
RUNS times after one untimed run; one line an operation, with the median
and a checksum of the output:
  peer TOOL NAME MS CHECKSUM THREADS NOTE...
Usage: analysis_peers.py VOLUME [runs] [threads]; run_analysis_peers.sh
runs it once a round beside our benchmarks."""
import hashlib
import statistics
import sys
import time

import numpy as np
from scipy import ndimage

EDGE = 256


def median(runs, work):
    times, out = [], work()
    for _ in range(runs):
        t = time.perf_counter()
        out = work()
        times.append(time.perf_counter() - t)
    return statistics.median(times), out


def digest(a):
    return hashlib.sha1(np.ascontiguousarray(a).tobytes()).hexdigest()[:16]


def report(tool, name, seconds, out, threads, note):
    print(f"peer {tool} {name} {seconds * 1000.0:.2f} {digest(out)} {threads} {note}", flush=True)


def scipy_runs(volume, runs):
    red = volume[..., 0]
    s, out = median(runs, lambda: ndimage.median_filter(red, size=3, mode="nearest"))
    report("scipy", "Median3x3x3", s, out, 1, "red only")
    for width, truncate in ((3, 1.0), (9, 4.0)):
        s, out = median(runs, lambda: ndimage.gaussian_filter(volume, sigma=(1, 1, 1, 0), mode="nearest",
                                                             truncate=truncate))
        report("scipy", f"GaussianSigma1Width{width}", s, out, 1, "3 channels")
    mask = red > 127
    s, (labels, count) = median(runs, lambda: ndimage.label(mask))
    report("scipy", "Label", s, labels, 1, f"{count} foreground regions")


def vtk_runs(volume, runs, threads):
    try:
        import vtk
        from vtk.util import numpy_support
    except ImportError:
        print("VTK missing (python3-vtk9)", file=sys.stderr)
        return
    vtk.vtkMultiThreader.SetGlobalMaximumNumberOfThreads(threads)

    def image(array, components):
        im = vtk.vtkImageData()
        im.SetDimensions(EDGE, EDGE, EDGE)
        flat = array.reshape(-1, components) if components > 1 else array.ravel()
        im.GetPointData().SetScalars(numpy_support.numpy_to_vtk(flat, deep=True,
                                                                array_type=vtk.VTK_UNSIGNED_CHAR))
        return im

    def run(make):
        def work():
            f = make()
            f.Update()
            return numpy_support.vtk_to_numpy(f.GetOutput().GetPointData().GetScalars())
        return work

    red = image(np.ascontiguousarray(volume[..., 0]), 1)
    rgb = image(volume, 3)

    def median3d():
        f = vtk.vtkImageMedian3D()
        f.SetInputData(red)
        f.SetKernelSize(3, 3, 3)
        return f
    s, out = median(runs, run(median3d))
    report("vtk", "Median3x3x3", s, out, threads, "red only")

    for width, factor in ((3, 1.0), (9, 4.0)):
        def gauss():
            f = vtk.vtkImageGaussianSmooth()
            f.SetInputData(rgb)
            f.SetDimensionality(3)
            f.SetStandardDeviations(1.0, 1.0, 1.0)
            f.SetRadiusFactors(factor, factor, factor)
            return f
        s, out = median(runs, run(gauss))
        report("vtk", f"GaussianSigma1Width{width}", s, out, threads, "3 channels")

    def label():
        f = vtk.vtkImageConnectivityFilter()
        f.SetInputData(red)
        f.SetScalarRange(128, 255)
        f.SetExtractionModeToAllRegions()
        f.SetLabelModeToSizeRank()
        # The default unsigned-char labels stop at 255 regions and leave the rest 0.
        f.SetLabelScalarTypeToInt()
        return f
    s, out = median(runs, run(label))
    report("vtk", "Label", s, out, threads, "foreground, size-ranked")


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    raw = np.fromfile(path, dtype=np.uint8)
    volume = raw.reshape(EDGE, EDGE, EDGE, 3)  # z, y, x, channel
    scipy_runs(volume, runs)
    vtk_runs(volume, runs, threads)


if __name__ == "__main__":
    main()
