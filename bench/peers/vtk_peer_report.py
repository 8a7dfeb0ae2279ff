#!/usr/bin/python3
"""The table of run_vtk_peer.sh: from the "frame PROGRAM NAME SPACING MS"
lines of both programs (every round), the median frame of each, ours over
VTK's at the same sample spacing, and the PSNR of each program's picture
against its own reference of four times the sampling.
Usage: vtk_peer_report.py FRAMES_LOG PICTURE_FOLDER"""
import collections
import math
import os
import statistics
import sys

import numpy as np

# Our rows and the VTK mode that draws the same blend and lighting.
PAIRS = (("3D/alpha/NOLIGHT", "composite"), ("3D/MIP/NOLIGHT", "MIP"), ("3D/alpha/BLING-PHONG", "shaded"),
         ("2D/alpha/NOLIGHT", "composite"), ("2D/MIP/NOLIGHT", "MIP"),
         ("2Dtrilinear/alpha/NOLIGHT", "composite"), ("2Dtrilinear/MIP/NOLIGHT", "MIP"))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n512 512\n255\n" as both programs write it.
    parts = data.split(b"\n", 3)
    w, h = (int(v) for v in parts[1].split())
    return np.frombuffer(parts[3], dtype=np.uint8).reshape(h, w, 3).astype(np.float64)


def psnr(folder, picture, reference):
    a, b = os.path.join(folder, picture + ".ppm"), os.path.join(folder, reference + ".ppm")
    if not (os.path.exists(a) and os.path.exists(b)):
        return "-"
    mse = float(np.mean((read_ppm(a) - read_ppm(b)) ** 2))
    return "inf" if mse == 0 else "%.1f dB" % (10 * math.log10(255.0 ** 2 / mse))


def main():
    log, folder = sys.argv[1], sys.argv[2]
    frames = collections.defaultdict(list)
    with open(log) as f:
        for line in f:
            word = line.split()
            if len(word) == 5 and word[0] == "frame":
                frames[(word[1], word[2], word[3])].append(float(word[4]))
    median = {k: statistics.median(v) for k, v in frames.items()}
    print("| ours | VTK | spacing (voxels) | ours ms | VTK ms | ours / VTK | PSNR ours | PSNR VTK | frames each |")
    print("|---|---|---|---|---|---|---|---|---|")
    for ours, theirs in PAIRS:
        kind = ours.split("/", 1)[1].replace("/", "-")
        for at in ("1.00", "0.50"):
            a, b = median.get(("ours", ours, at)), median.get(("vtk", theirs, at))
            if a is None or b is None:
                continue
            n = min(len(frames[("ours", ours, at)]), len(frames[("vtk", theirs, at)]))
            print("| %s | %s | %s | %.1f | %.1f | %.2f | %s | %s | %d |" % (
                ours, theirs, at, a, b, a / b,
                psnr(folder, "ours_%s_%s" % (ours.replace("/", "-"), at), "ours_ref_%s_%s" % (kind, at)),
                psnr(folder, "vtk_%s_%s" % (theirs, at), "vtk_ref_%s_%s" % (theirs, at)), n))
    print()
    print("| ours, level of detail | ms | over full quality at 512 slices |")
    print("|---|---|---|")
    for ours, _ in PAIRS[:3]:
        lod, full = median.get(("ours", ours, "lod")), median.get(("ours", ours, "0.50"))
        if lod is not None and full:
            print("| %s | %.1f | %.2f |" % (ours, lod, lod / full))


if __name__ == "__main__":
    main()
