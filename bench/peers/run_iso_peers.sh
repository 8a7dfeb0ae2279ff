#!/usr/bin/env bash
# Side by side: our iso-surface extraction and Debian's scikit-image
# (marching_cubes) and VTK (vtkFlyingEdges3D) on the same synthetic 256^3
# cell volume at iso 100. Installs the peers (scripts/deps.sh --peers) when
# they are missing. Usage, from the source folder after a build in build/:
#   bench/peers/run_iso_peers.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh --peers
volume=/tmp/kestrava_cells256.raw
build/bench/bench_analysis_IsoSurface_bench --volume="$volume" --write-volume
# Debian's interpreter, which the packages install into.
/usr/bin/python3 bench/peers/iso_peers.py "$volume" "${1:-3}"
build/bench/bench_analysis_IsoSurface_bench --volume="$volume" --benchmark_repetitions="${1:-3}" \
  --benchmark_report_aggregates_only=false 2>&1 | grep -E '^(Benchmark|BM_)'
