#!/usr/bin/env bash
# Side by side: our full-quality frames and VTK's GPU ray caster on the same
# 256^3 volume in a 512 x 512 window, from the same view, both on llvmpipe
# under Xvfb, at the same sample spacings (256 and 512 of our slices against
# sample distances of 1 and 0.5 voxels). The programs take turns, one whole
# run each per round, the first of a round changing from round to round;
# every frame is timed on its own and both sides report the median of the
# same number of frames. The first round also keeps each picture and a
# reference of four times the sampling from the same program, for the PSNR
# in the table. Installs Debian's python3-vtk9 (scripts/deps.sh --peers)
# when it is missing.
# Usage, from the source folder after a build in BUILD (default build):
#   bench/peers/run_vtk_peer.sh [rounds] [frames per round] [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-5}" frames="${2:-10}" build="${3:-build}"
bash scripts/deps.sh --peers
run() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb KESTRAVA_NO_PAUSE=1 "$@"; }
shots=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$shots" "$log"' EXIT
echo "load before: $(cat /proc/loadavg)"
for round in $(seq "$rounds"); do
  keep=()
  [ "$round" -eq 1 ] && keep=("$shots")
  order="vtk ours"
  [ $((round % 2)) -eq 0 ] && order="ours vtk"
  for who in $order; do
    if [ "$who" = vtk ]; then
      # Debian's interpreter, which the packages install into.
      run /usr/bin/python3 bench/peers/vtk_raycast.py "$frames" "${keep[@]}"
    else
      run "$build/bench/bench_render_SlicingPasses_bench" --peer-frames="$frames" ${keep:+--shots="$shots"}
    fi
  done >>"$log"
done
echo "load after: $(cat /proc/loadavg)"
/usr/bin/python3 bench/peers/vtk_peer_report.py "$log" "$shots"
