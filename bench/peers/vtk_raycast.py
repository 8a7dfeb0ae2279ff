#!/usr/bin/python3
"""The benchmark volume of bench/render/SlicingPasses_bench.cpp drawn by VTK's
GPU ray-cast mapper in the same 512 x 512 window, from the same view, for
composite, maximum intensity and shaded composite at sample distances of 1
and 0.5 voxels: each frame (Render() followed by glFinish through a pixel
read) timed on its own and printed as "frame vtk NAME SPACING MS", as the
benchmark's --peer-frames mode prints ours. With a folder, each picture is
written once after its frames as vtk_NAME_SPACING.ppm, with the frame of a
quarter of the distance as its reference vtk_ref_NAME_SPACING.ppm.
Run through run_vtk_peer.sh: python3 vtk_raycast.py FRAMES [FOLDER]"""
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


def write_picture(window, path):
    grab = vtk.vtkUnsignedCharArray()
    window.GetPixelData(0, 0, 511, 511, 0, grab, 0)
    rgb = numpy_support.vtk_to_numpy(grab).reshape(512, 512, 3)[::-1]
    with open(path, "wb") as f:
        f.write(b"P6\n512 512\n255\n")
        f.write(np.ascontiguousarray(rgb).tobytes())


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    shots = sys.argv[2] if len(sys.argv) > 2 else ""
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
        for distance in (1.0, 0.5):
            at = "%.2f" % distance
            mapper.SetSampleDistance(distance)
            frame()
            frame()
            for _ in range(frames):
                t = time.perf_counter()
                frame()
                print("frame vtk %s %s %.3f" % (name, at, (time.perf_counter() - t) * 1e3))
            sys.stdout.flush()
            if shots:
                write_picture(window, "%s/vtk_%s_%s.ppm" % (shots, name, at))
                mapper.SetSampleDistance(distance / 4)
                frame()
                write_picture(window, "%s/vtk_ref_%s_%s.ppm" % (shots, name, at))

if __name__ == "__main__":
    main()
