// The cell analysis at 256^3 on every core (400 balls of 400 to 3000
// voxels): the labelling alone, the report (labelling, region threshold,
// PCA, "Cells.txt") and the neighbour flood. Before the timings the
// checksum of the labelled volume is printed with whether a serial run
// gives the same bytes. A probe gives the floor of the labelling: one
// parallel pass that reads each voxel's class and its three lower
// neighbours' and writes a 4-byte label. bench/peers/run_analysis_peers.sh
// runs SciPy's and VTK's labelling on the same volume beside these, taking
// turns with
//   bench_analysis_CellAnalyzer_bench --one-run
// which times each stage once after one untimed run, as the script times
// the peers (the probe keeps its usual timing).
#include "BenchVolume.h"
#include "CellAnalyzer.h"
#include "Parallel.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <vector>

namespace {

bool oneRun = false;
unsigned char lut[256][3];
constexpr int thresholdMin = 100;

VolumeData& source()
{
    static VolumeData v;
    if (!v.voxels) {
        BenchVolume::make(v);
        BenchVolume::writeIfAsked(v);
        for (int i = 0; i < 256; ++i)
            lut[i][0] = i > 127 ? 255 : 0;
    }
    return v;
}

// Keeps the analysis's console progress off the benchmark's output.
struct Quiet
{
    Quiet()
    {
        std::fflush(stdout);
        saved = dup(1);
        std::freopen("/dev/null", "w", stdout);
    }
    ~Quiet()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

enum Stage { LABEL, REPORT, NEIGHBOURS };

// A fresh copy of the volume and, for the neighbour flood, the labels it floods.
void prepare(CellAnalyzer& a, VolumeData& v, Stage stage)
{
    BenchVolume::copy(v, source());
    a.volume = &v;
    if (stage == NEIGHBOURS) {
        a.labelThreshold(lut, thresholdMin);
        a.regionThreshold();
    }
}

void stageWork(CellAnalyzer& a, Stage stage, const QString& reportPath)
{
    if (stage == NEIGHBOURS) {
        a.findNeighbours();
    } else {
        a.labelThreshold(lut, thresholdMin);
        if (stage == REPORT) {
            a.regionThreshold();
            a.freeVisited();
            a.writeReport(reportPath);
        }
    }
}

void run(benchmark::State& state, Stage stage, const QString& reportPath)
{
    VolumeData v;
    if (oneRun) {
        CellAnalyzer warm;
        Quiet quiet;
        prepare(warm, v, stage);
        stageWork(warm, stage, reportPath);
    }
    for (auto _ : state) {
        state.PauseTiming();
        CellAnalyzer a;
        Quiet quiet;
        prepare(a, v, stage);
        state.ResumeTiming();
        stageWork(a, stage, reportPath);
        benchmark::DoNotOptimize(v.voxels);
        state.counters["regions"] = a.regionCount;
        state.counters["cells"] = double(a.keptColours.size());
    }
    state.counters["threads"] = Parallel::threadCount();
}

void BM_ProbeLabelPass(benchmark::State& state)
{
    const VolumeData& in = source();
    const int n = in.width;
    const std::size_t plane = std::size_t(n) * n;
    std::vector<unsigned char> cls(plane * n);
    for (std::size_t i = 0; i < cls.size(); ++i)
        cls[i] = lut[in.voxels[3 * i]][0] > thresholdMin;
    std::vector<std::uint32_t> label(cls.size());
    for (auto _ : state) {
        Parallel::forEach(1, n, [&](std::int64_t z) {
            for (int y = 1; y < n; ++y) {
                const std::size_t row = std::size_t(z) * plane + std::size_t(y) * n;
                for (int x = 1; x < n; ++x) {
                    const std::size_t i = row + x;
                    const unsigned char c = cls[i];
                    label[i] = std::uint32_t(i) - (cls[i - 1] == c) - (cls[i - n] == c) - (cls[i - plane] == c);
                }
            }
        });
        benchmark::DoNotOptimize(label.data());
    }
}

void checksums(const QString& reportPath)
{
    std::uint64_t sums[2];
    std::size_t cells = 0;
    int regions = 0;
    for (int serial = 0; serial < 2; ++serial) {
        VolumeData v;
        BenchVolume::copy(v, source());
        const int previous = serial ? Parallel::limitThreads(1) : Parallel::threadCount();
        CellAnalyzer a;
        a.volume = &v;
        {
            Quiet quiet;
            a.labelThreshold(lut, thresholdMin);
            a.regionThreshold();
            a.freeVisited();
            a.findNeighbours();
            a.writeReport(reportPath);
        }
        if (serial)
            Parallel::limitThreads(previous);
        sums[serial] = BenchVolume::checksum(v);
        cells = a.keptColours.size();
        regions = a.regionCount;
    }
    std::printf("Checksum CellAnalysis %016llx (%d regions, %zu cells) serial %s\n", (unsigned long long)sums[0],
                regions, cells, sums[0] == sums[1] ? "identical" : "DIFFERENT");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-run") == 0)
            oneRun = true;
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("Cells.txt"));
    source();
    checksums(report);
    const auto stage = [](const char* name, auto&& body) {
        auto* b = benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime();
        if (oneRun)
            b->Iterations(1);
    };
    stage("Label", [](benchmark::State& s) { run(s, LABEL, QString()); });
    stage("Report", [&report](benchmark::State& s) { run(s, REPORT, report); });
    stage("Neighbours", [](benchmark::State& s) { run(s, NEIGHBOURS, QString()); });
    benchmark::RegisterBenchmark("ProbeLabelPass", BM_ProbeLabelPass)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
