#!/usr/bin/env bash
# Side by side: our frame benchmark and VTK's GPU ray caster on the same
# 256^3 volume in a 512 x 512 window, both on llvmpipe under Xvfb. Installs
# Debian's python3-vtk9 (scripts/deps.sh --peers) when it is missing.
# Usage, from the source folder after a build in build/:
#   bench/peers/run_vtk_peer.sh [benchmark filter]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh --peers
run() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb KESTRAVA_NO_PAUSE=1 "$@"; }
# Debian's interpreter, which the packages install into.
run /usr/bin/python3 bench/peers/vtk_raycast.py 20
run build/bench/bench_render_SlicingPasses_bench --benchmark_filter="${1:-.}" --benchmark_min_time=1 2>&1 \
  | grep -E '^(Benchmark|Frame|Probe)'
