#!/usr/bin/env bash
# Side by side: our iso-surface extraction (compute and computeSmoothed) and
# VTK's vtkFlyingEdges3D (1 and 8 threads), vtkMarchingCubes and Debian's
# scikit-image (marching_cubes) on the same synthetic cell volumes of 128^3,
# 256^3 and 512^3 at iso 100, in one run; the smoothed rows give the peers
# the samples our smoothed run sweeps. Prints every median, the triangle
# counts and our time over flying edges'. Installs the peers
# (scripts/deps.sh --peers) when they are missing. Usage, from the source
# folder after building the benchmark in BUILD (default build, the tree
# scripts/run.sh builds for users; the figures mean little in a debug build):
#   bench/peers/run_iso_peers.sh [runs] [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-3}"
build="${2:-build}"
bash scripts/deps.sh --peers
dir=/tmp
bench="$build/bench/bench_analysis_IsoSurface_bench"
[ -f "$dir/kestrava_cells512_smoothed.raw" ] || "$bench" --volume-dir="$dir" --write-volumes
echo "load: $(uptime)"
peers=$(mktemp)
ours=$(mktemp)
trap 'rm -f "$peers" "$ours"' EXIT
# Debian's interpreter, which the packages install into.
/usr/bin/python3 bench/peers/iso_peers.py "$dir" "$runs" | tee "$peers"
"$bench" --volume-dir="$dir" --benchmark_filter=BM_Extract --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | tee "$ours"
echo "load: $(uptime)"
# Ours against flying edges at the same size, variant and thread count.
awk -F'[ ,]' '
  FNR == NR && $1 == "peer" { ms[$2 " " $3 " " $4 " " $5] = $6; tri[$2 " " $3 " " $4 " " $5] = $7; next }
  FNR != NR && $1 ~ /BM_Extract.*_median"?$/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")
    t = part[2]; sub(/.*:/, "", t); n = part[3]; sub(/.*:/, "", n); s = part[4]; sub(/.*:/, "", s)
    variant = s == "1" ? "smoothed" : "plain"
    key = n " " variant " vtkFlyingEdges3D " t
    # csv: name,iterations,real_time,cpu_time,time_unit,...,"cells/s","peakMiB","triangles","vertices"
    printf "%-4s %-8s %d thread(s): ours %8.2f ms, flying edges %8.2f ms, ratio %5.2f (triangles: ours %s, flying edges %s)\n",
      n, variant, t, $3, ms[key], (ms[key] > 0 ? $3 / ms[key] : 0), $13, tri[key]
  }' "$peers" "$ours"
