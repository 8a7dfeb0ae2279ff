#!/usr/bin/env bash
# Side by side: our filters and cell analysis (bench/analysis) and SciPy and
# VTK on the same 256^3 volume file, which our benchmark writes. Installs
# Debian's python3-scipy and python3-vtk9 (scripts/deps.sh --peers) when they
# are missing.
# Usage, from the source folder after a build in build/:
#   bench/peers/run_analysis_peers.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh --peers
runs="${1:-3}"
volume="$(mktemp --suffix=.raw)"
trap 'rm -f "$volume"' EXIT
KESTRAVA_BENCH_VOLUME="$volume" build/bench/bench_analysis_VolumeFilter_bench \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=false 2>&1 \
  | grep -E '^(Checksum|Benchmark|Median|Gaussian|Mean|Unsharp|Probe)' | grep -vE '_(mean|median|stddev|cv) '
build/bench/bench_analysis_CellAnalyzer_bench --benchmark_repetitions="$runs" 2>&1 \
  | grep -E '^(Checksum|Benchmark|Label|Report|Neighbours|Probe)' | grep -vE '_(mean|median|stddev|cv) '
# Debian's interpreter, which the packages install into.
/usr/bin/python3 bench/peers/analysis_peers.py "$volume" "$runs" "$(nproc)"
