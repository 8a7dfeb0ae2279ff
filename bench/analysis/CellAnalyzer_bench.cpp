// The cell analysis at 256^3 on every core (400 balls of 400 to 3000
// voxels): the labelling alone, the report (labelling, region threshold,
// PCA, "Cells.txt") and the neighbour flood. Before the timings the
// checksum of the labelled volume is printed with whether a serial run
// gives the same bytes. A probe gives the floor of the labelling: one
// parallel pass that reads each voxel's class and its three lower
// neighbours' and writes a 4-byte label.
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

void run(benchmark::State& state, Stage stage, const QString& reportPath)
{
    VolumeData v;
    for (auto _ : state) {
        state.PauseTiming();
        BenchVolume::copy(v, source());
        CellAnalyzer a;
        a.volume = &v;
        Quiet quiet;
        if (stage == NEIGHBOURS) {
            a.labelThreshold(lut, thresholdMin);
            a.regionThreshold();
        }
        state.ResumeTiming();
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
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("Cells.txt"));
    source();
    checksums(report);
    benchmark::RegisterBenchmark("Label", [](benchmark::State& s) { run(s, LABEL, QString()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Report", [&report](benchmark::State& s) { run(s, REPORT, report); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Neighbours", [](benchmark::State& s) { run(s, NEIGHBOURS, QString()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ProbeLabelPass", BM_ProbeLabelPass)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
