#!/usr/bin/env bash
# Side by side: our filters and cell labelling (bench/analysis) and SciPy's
# and VTK's on the same 256^3 volume file, which our filter benchmark writes
# before the first round: the 3^3 median of red, the Gaussian of sigma 1 at
# widths 3 and 9 on the three channels and the labelling of red > 127. The
# two sides take turns, one whole run each per round, the first of a round
# changing from round to round; each side times every operation once after
# one untimed run, and each row is the median of the rounds on both sides,
# with our time over each peer's. The checksums of the outputs (each side
# hashes its own way) are printed once, with whether every round gave the
# same. Installs Debian's python3-scipy and python3-vtk9 (scripts/deps.sh
# --peers) when they are missing. Usage, from the source folder after
# building bench_analysis_VolumeFilter_bench and
# bench_analysis_CellAnalyzer_bench in BUILD (default build):
#   bench/peers/run_analysis_peers.sh [rounds] [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-5}"
build="${2:-build}"
bash scripts/deps.sh --peers
filters="$build/bench/bench_analysis_VolumeFilter_bench"
cells="$build/bench/bench_analysis_CellAnalyzer_bench"
volume="$(mktemp --suffix=.raw)"
peers=$(mktemp)
ours=$(mktemp)
trap 'rm -f "$volume" "$peers" "$ours"*' EXIT
KESTRAVA_BENCH_VOLUME="$volume" "$filters" --benchmark_list_tests=true >/dev/null
[ -s "$volume" ] || { echo "no volume written to $volume" >&2; exit 1; }
echo "load before: $(cat /proc/loadavg)"
for round in $(seq "$rounds"); do
  order="peers ours"
  [ $((round % 2)) -eq 0 ] && order="ours peers"
  for who in $order; do
    if [ "$who" = peers ]; then
      # Debian's interpreter, which the packages install into.
      /usr/bin/python3 bench/peers/analysis_peers.py "$volume" 1 "$(nproc)" >>"$peers"
    else
      # Only the operations the peers do too; the console gets the checksums.
      "$filters" --one-run --benchmark_filter='^(Median3x3x3|GaussianSigma1Width[39])/' \
        --benchmark_out="$ours.$round.filters" --benchmark_out_format=json 2>/dev/null | grep '^Checksum' >>"$ours"
      "$cells" --one-run --benchmark_filter='^Label/' \
        --benchmark_out="$ours.$round.cells" --benchmark_out_format=json 2>/dev/null | grep '^Checksum' >>"$ours"
    fi
  done
done
echo "load after: $(cat /proc/loadavg)"
# The medians of the rounds, ours over each peer's, then the checksums once.
/usr/bin/python3 - "$peers" "$ours" "$ours".*.* <<'PY'
import collections, json, statistics, sys
ops = ["Median3x3x3", "GaussianSigma1Width3", "GaussianSigma1Width9", "Label"]
tools = ["scipy", "vtk"]
peer, threads = collections.defaultdict(list), {}
sums = collections.defaultdict(set)
for line in open(sys.argv[1]):
    w = line.split(None, 6)
    if len(w) >= 6 and w[0] == "peer":
        peer[(w[1], w[2])].append(float(w[3]))
        threads[w[1]] = w[5]
        sums[(w[1], w[2])].add(w[4] + ("  (" + w[6].strip() + ")" if len(w) > 6 else ""))
for line in open(sys.argv[2]):
    w = line.split(None, 2)
    sums[("ours", w[1])].add(w[2].strip())
ours = collections.defaultdict(list)
for path in sys.argv[3:]:
    for run in json.load(open(path))["benchmarks"]:
        ours[run["name"].split("/")[0]].append(float(run["real_time"]))
        threads["ours"] = "%d" % run["threads"]
present = [t for t in tools if any((t, op) in peer for op in ops)]
head = "%-22s %12s" % ("operation", "ours ms")
head += "".join(" %12s" % ("%s ms" % t) for t in present)
head += "".join(" %11s" % ("ours/%s" % t) for t in present)
print(head + "  runs (ours/" + "/".join(present) + ")")
for op in ops:
    a = statistics.median(ours[op]) if ours[op] else float("nan")
    b = {t: statistics.median(peer[(t, op)]) if peer[(t, op)] else float("nan") for t in present}
    row = "%-22s %12.2f" % (op, a) + "".join(" %12.2f" % b[t] for t in present)
    row += "".join(" %11.3f" % (a / b[t]) for t in present)
    print(row + "  " + "/".join(str(len(x)) for x in [ours[op]] + [peer[(t, op)] for t in present]))
print("medians of the rounds; threads: " + ", ".join("%s %s" % (t, threads.get(t, "?")) for t in ["ours"] + present))
print("checksums (each side its own hash of its own output):")
for op in ops:
    # Our cell benchmark sums the whole analysis's labels.
    for key in [("ours", "CellAnalysis" if op == "Label" else op)] + [(t, op) for t in present]:
        values = sums.get(key, set())
        note = "same in every round" if len(values) == 1 else "DIFFERENT between rounds" if values else "missing"
        for v in sorted(values):
            print("  %-5s %-22s %s  [%s]" % (key[0], key[1], v, note))
PY
