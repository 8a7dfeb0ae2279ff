#!/usr/bin/python3
"""The benchmark volume of bench/render/SlicingPasses_bench.cpp drawn by VTK's
GPU ray-cast mapper in the same 512 x 512 window, from the same view: ms per
frame (Render() followed by glFinish through a pixel read) for composite,
maximum intensity and shaded composite. Run through run_vtk_peer.sh."""
import math
import sys
import time

import numpy as np
import vtk
from vtk.util import numpy_support

EDGE = 256


def volume_values():
    # Same formula as voxelValue() in SlicingPasses_bench.cpp.
    i = np.arange(EDGE, dtype=np.float64)
    c = (EDGE - 1) * 0.5
    z, y, x = np.meshgrid(i, i, i, indexing="ij")
    r = np.sqrt((x - c) ** 2 + (y - c) ** 2 + (z - c) ** 2)
    ball = np.maximum(0.0, 1.0 - r / 120.0)
    bands = 0.75 + 0.25 * np.sin(x / 7.0) * np.sin(y / 9.0) * np.sin(z / 11.0)
    return np.rint(255.0 * ball * bands).astype(np.uint8)


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    data = volume_values()
    image = vtk.vtkImageData()
    image.SetDimensions(EDGE, EDGE, EDGE)
    image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(data.ravel(), deep=True,
                                                               array_type=vtk.VTK_UNSIGNED_CHAR))

    # The renderer's identity tables: grey colour, opacity rising with the value.
    colour = vtk.vtkColorTransferFunction()
    colour.AddRGBPoint(0, 0, 0, 0)
    colour.AddRGBPoint(255, 1, 1, 1)
    opacity = vtk.vtkPiecewiseFunction()
    opacity.AddPoint(0, 0)
    opacity.AddPoint(255, 1)

    window = vtk.vtkRenderWindow()
    window.SetSize(512, 512)
    window.SetOffScreenRendering(1)
    renderer = vtk.vtkRenderer()
    renderer.SetBackground(0, 0, 0)
    window.AddRenderer(renderer)

    mapper = vtk.vtkGPUVolumeRayCastMapper()
    mapper.SetInputData(image)
    mapper.SetAutoAdjustSampleDistances(0)
    mapper.SetSampleDistance(1.0)
    prop = vtk.vtkVolumeProperty()
    prop.SetColor(colour)
    prop.SetScalarOpacity(opacity)
    prop.SetInterpolationTypeToLinear()
    volume = vtk.vtkVolume()
    volume.SetMapper(mapper)
    volume.SetProperty(prop)
    # The benchmark's view: rotation (20, 30, 0) degrees, orthographic, the
    # volume filling half the window.
    volume.SetOrigin((EDGE - 1) * 0.5, (EDGE - 1) * 0.5, (EDGE - 1) * 0.5)
    volume.RotateX(20)
    volume.RotateY(30)
    renderer.AddVolume(volume)
    camera = renderer.GetActiveCamera()
    camera.ParallelProjectionOn()
    camera.SetFocalPoint((EDGE - 1) * 0.5, (EDGE - 1) * 0.5, (EDGE - 1) * 0.5)
    camera.SetPosition((EDGE - 1) * 0.5, (EDGE - 1) * 0.5, (EDGE - 1) * 0.5 + 1000)
    camera.SetViewUp(0, 1, 0)
    camera.SetParallelScale(EDGE)
    renderer.ResetCameraClippingRange()

    grab = vtk.vtkUnsignedCharArray()

    def frame():
        window.Render()
        # Reading a pixel waits for the frame like glFinish.
        window.GetPixelData(0, 0, 0, 0, 0, grab, 0)

    for name, setup in (("composite", lambda: (mapper.SetBlendModeToComposite(), prop.ShadeOff())),
                        ("MIP", lambda: (mapper.SetBlendModeToMaximumIntensity(), prop.ShadeOff())),
                        ("shaded", lambda: (mapper.SetBlendModeToComposite(), prop.ShadeOn()))):
        setup()
        frame()
        frame()
        best = math.inf
        total = 0.0
        for _ in range(frames):
            t = time.perf_counter()
            frame()
            d = time.perf_counter() - t
            best = min(best, d)
            total += d
        print("VTK %-9s best %7.1f ms  mean %7.1f ms  (%d frames)" % (name, best * 1e3, total / frames * 1e3, frames))


if __name__ == "__main__":
    main()
