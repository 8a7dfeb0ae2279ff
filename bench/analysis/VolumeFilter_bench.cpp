// The filters at 256^3 on every core: the 3^3 median, the Gaussian of
// sigma 1 at widths 3 and 9 (3D, all three channels), the mean of radius 1
// and the unsharp mask. Before the timings each output's checksum is
// printed with whether a serial run gives the same bytes. Probes give the
// floor: one pass that reads the 27 red bytes of every window and writes one
// byte (median, mean), and one that only converts the bytes to double and
// back (Gaussian). bench/peers/run_analysis_peers.sh runs SciPy and VTK on
// the same volume beside these, taking turns with
//   bench_analysis_VolumeFilter_bench --one-run
// which times each filter once after one untimed run, as the script times
// the peers (the probes keep their usual timing).
#include "BenchVolume.h"
#include "Parallel.h"
#include "VolumeFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

bool oneRun = false;

VolumeData& source()
{
    static VolumeData v;
    if (!v.voxels) {
        BenchVolume::make(v);
        BenchVolume::writeIfAsked(v);
    }
    return v;
}

struct Filter
{
    const char* name;
    std::function<void(VolumeFilter&)> run;
};

const std::vector<Filter>& filters()
{
    static const std::vector<Filter> list = {
        {"Median3x3x3", [](VolumeFilter& f) { f.median(1, 1); }},
        {"GaussianSigma1Width3", [](VolumeFilter& f) { f.gaussian(3, 1.0, 1); }},
        {"GaussianSigma1Width9", [](VolumeFilter& f) { f.gaussian(9, 1.0, 1); }},
        {"Mean3x3x3", [](VolumeFilter& f) { f.mean(1, 1); }},
        {"UnsharpSigma1Width3", [](VolumeFilter& f) { f.unsharpMask(3, 1.0, 1); }},
    };
    return list;
}

void runFilter(benchmark::State& state, const Filter& filter)
{
    VolumeData v;
    if (oneRun) {
        BenchVolume::copy(v, source());
        VolumeFilter warm;
        warm.volume = &v;
        filter.run(warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchVolume::copy(v, source());
        state.ResumeTiming();
        VolumeFilter f;
        f.volume = &v;
        filter.run(f);
        benchmark::DoNotOptimize(v.voxels);
    }
    state.counters["threads"] = Parallel::threadCount();
}

// The unavoidable work of a 3^3 window filter: each red byte of the 27 of
// every window read once, one byte written per voxel, on every core.
void BM_ProbeWindowRead(benchmark::State& state)
{
    const VolumeData& in = source();
    const int n = in.width;
    std::vector<unsigned char> red(std::size_t(n) * n * n), out(red.size());
    for (std::size_t i = 0; i < red.size(); ++i)
        red[i] = in.voxels[3 * i];
    for (auto _ : state) {
        Parallel::forEach(1, n - 1, [&](std::int64_t z) {
            for (int y = 1; y < n - 1; ++y)
                for (int x = 1; x < n - 1; ++x) {
                    unsigned m = 0;
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy) {
                            const unsigned char* row = red.data() + ((std::size_t(z + dz) * n + y + dy) * n + x);
                            m = std::max({m, unsigned(row[-1]), unsigned(row[0]), unsigned(row[1])});
                        }
                    out[(std::size_t(z) * n + y) * n + x] = (unsigned char)m;
                }
        });
        benchmark::DoNotOptimize(out.data());
    }
}

// Every byte to double and back, with one multiply-add per byte.
void BM_ProbeDoubleRoundTrip(benchmark::State& state)
{
    VolumeData v;
    BenchVolume::copy(v, source());
    const std::size_t slice = std::size_t(v.width) * v.height * 3;
    for (auto _ : state) {
        Parallel::forEach(0, v.depth, [&](std::int64_t z) {
            unsigned char* p = v.voxels + std::size_t(z) * slice;
            for (std::size_t i = 0; i < slice; ++i)
                p[i] = (unsigned char)int(std::floor(double(p[i]) * 0.999 + 0.5));
        });
        benchmark::DoNotOptimize(v.voxels);
    }
}

void checksums()
{
    for (const Filter& filter : filters()) {
        VolumeData a, b;
        BenchVolume::copy(a, source());
        BenchVolume::copy(b, source());
        VolumeFilter fa, fb;
        fa.volume = &a;
        filter.run(fa);
        const int previous = Parallel::limitThreads(1);
        fb.volume = &b;
        filter.run(fb);
        Parallel::limitThreads(previous);
        const std::uint64_t sum = BenchVolume::checksum(a);
        std::printf("Checksum %-22s %016llx serial %s\n", filter.name, (unsigned long long)sum,
                    sum == BenchVolume::checksum(b) ? "identical" : "DIFFERENT");
    }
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
    source();
    checksums();
    for (const Filter& filter : filters()) {
        auto* b = benchmark::RegisterBenchmark(filter.name, [&filter](benchmark::State& s) { runFilter(s, filter); })
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
        if (oneRun)
            b->Iterations(1);
    }
    benchmark::RegisterBenchmark("ProbeWindowRead", BM_ProbeWindowRead)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ProbeDoubleRoundTrip", BM_ProbeDoubleRoundTrip)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
