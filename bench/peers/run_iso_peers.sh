#!/usr/bin/env bash
# Side by side: our iso-surface extraction (compute and computeSmoothed) and
# VTK's vtkFlyingEdges3D (1 and 8 threads), vtkMarchingCubes and Debian's
# scikit-image (marching_cubes) on the same synthetic cell volumes of 128^3,
# 256^3 and 512^3 at iso 100; the smoothed rows give the peers the samples
# our smoothed run sweeps, and also time VTK doing that run's whole work from
# the bytes (Gaussian smoothing, then flying edges). The two sides take
# turns, one whole run each per round, the first of a round changing from
# round to round; each side times
# every extraction once after one untimed run, and each row is the median of
# the rounds on both sides. Prints the medians, the triangle counts and our
# time over flying edges'. Installs the peers (scripts/deps.sh --peers) when
# they are missing. Usage, from the source folder after building the
# benchmark in BUILD (default build, the tree scripts/run.sh builds for
# users; the figures mean little in a debug build):
#   bench/peers/run_iso_peers.sh [rounds] [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-5}"
build="${2:-build}"
bash scripts/deps.sh --peers
dir=/tmp
bench="$build/bench/bench_analysis_IsoSurface_bench"
[ -f "$dir/kestrava_cells512_smoothed.raw" ] || "$bench" --volume-dir="$dir" --write-volumes
echo "load before: $(cat /proc/loadavg)"
peers=$(mktemp)
ours=$(mktemp)
trap 'rm -f "$peers" "$ours"*' EXIT
for round in $(seq "$rounds"); do
  order="peers ours"
  [ $((round % 2)) -eq 0 ] && order="ours peers"
  for who in $order; do
    if [ "$who" = peers ]; then
      # Debian's interpreter, which the packages install into.
      /usr/bin/python3 bench/peers/iso_peers.py "$dir" 1 >>"$peers"
    else
      "$bench" --volume-dir="$dir" --one-run --benchmark_filter=BM_Extract --benchmark_format=json \
        2>/dev/null >"$ours.$round"
    fi
  done
done
echo "load after: $(cat /proc/loadavg)"
# Every peer's median; ours against flying edges at the same size, variant
# and thread count.
/usr/bin/python3 - "$peers" "$ours".* <<'PY'
import collections, json, statistics, sys
peer, tri = collections.defaultdict(list), {}
for line in open(sys.argv[1]):
    w = line.split()
    if len(w) == 8 and w[0] == "peer":
        key = (w[1], w[2], w[3], w[4])
        peer[key].append(float(w[5]))
        tri[key] = w[6]
for (n, variant, name, t), ms in sorted(peer.items(), key=lambda kv: (int(kv[0][0]), kv[0][1:])):
    print("peer %-4s %-8s %-22s %d thread(s): %9.2f ms (median of %d), triangles %s" % (
        n, variant, name, int(t), statistics.median(ms), len(ms), tri[(n, variant, name, t)]))
ours, otri = collections.defaultdict(list), {}
for path in sys.argv[2:]:
    for run in json.load(open(path))["benchmarks"]:
        part = dict(p.split(":", 1) for p in run["name"].split("/")[1:] if ":" in p)
        key = (part["n"], "smoothed" if part["smoothed"] == "1" else "plain", part["threads"])
        ours[key].append(float(run["real_time"]))
        otri[key] = "%d" % run["triangles"]
for (n, variant, t), ms in sorted(ours.items(), key=lambda kv: (int(kv[0][0]), kv[0][1], int(kv[0][2]))):
    a = statistics.median(ms)
    fe = peer.get((n, variant, "vtkFlyingEdges3D", t))
    b = statistics.median(fe) if fe else 0.0
    whole = peer.get((n, variant, "gauss+vtkFlyingEdges3D", t))
    c = statistics.median(whole) if whole else 0.0
    same = ", smoothing and flying edges %8.2f ms, ratio %5.2f" % (c, a / c) if c else ""
    print("%-4s %-8s %s thread(s): ours %8.2f ms, flying edges %8.2f ms, ratio %5.2f%s (medians of %d; "
          "triangles: ours %s, flying edges %s)" % (n, variant, t, a, b, a / b if b else 0.0, same, len(ms),
                                                  otri[(n, variant, t)], tri.get((n, variant, "vtkFlyingEdges3D", t), "-")))
PY
