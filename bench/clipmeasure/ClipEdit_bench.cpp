// The edits against the clipping planes at working sizes, 256^3 and
// 512x512x256, in voxels per second: crop (six tilted planes), recentre of
// off-centre content and realign, each on one thread and on every core.
// A probe that only reads every voxel once (the one pass a crop cannot
// avoid) gives the floor. Realign also reports the memory it adds at its
// peak (run it alone, --benchmark_filter=Realign, so the process's earlier
// peaks do not hide it).
#include "ClipEdit.h"
#include "Feedback.h"
#include "Parallel.h"
#include "PlaneMotion.h"
#include "PlaneWidgetInCube.h"
#include "VolumeData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Silent : Progress
{
    void setValue(int) override {}
    bool wasCanceled() override { return false; }
    void raise() override {}
};

// Half the voxels filled, the filled ones denser towards low x so that the
// centroid is off the middle.
std::vector<unsigned char> content(int w, int h, int d)
{
    std::vector<unsigned char> b(VolumeData::voxelBytes(w, h, d));
    std::uint32_t s = 12345;
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 1664525u + 1013904223u;
                if ((s >> 8) % unsigned(w) > unsigned(x) / 2 + unsigned(w) / 4)
                    continue;
                unsigned char* p = b.data() + ((std::size_t(z) * h + y) * w + x) * 3;
                p[0] = (unsigned char)(s >> 24 | 1);
                p[1] = (unsigned char)(s >> 16);
                p[2] = (unsigned char)(s >> 8);
            }
    return b;
}

void load(VolumeData& v, const std::vector<unsigned char>& bytes, int w, int h, int d)
{
    if (!v.voxels || v.width != w || v.height != h || v.depth != d)
        v.replaceVoxels(VolumeData::allocateBuffer(bytes.size()));
    v.width = w;
    v.height = h;
    v.depth = d;
    std::memcpy(v.voxels, bytes.data(), bytes.size());
}

std::vector<CutPlane> tiltedPlanes(int w, int h, int d)
{
    PlaneWidgetInCube set;
    set.init_box(float(w), float(h), float(d));
    for (int i = 0; i < 6; ++i) {
        PlaneMotion::slideCorners(set.planes[std::size_t(i)], float(w) * 0.1f);
        PlaneMotion::tilt(set.planes[std::size_t(i)], 1 + i % 2, 0.2f);
    }
    return set.planes;
}

int W(const benchmark::State& s) { return int(s.range(0)); }
int H(const benchmark::State& s) { return int(s.range(1)); }
int D(const benchmark::State& s) { return int(s.range(2)); }

void threads(benchmark::State& state) { Parallel::limitThreads(int(state.range(3))); }

void voxelsPerSecond(benchmark::State& state)
{
    state.SetItemsProcessed(std::int64_t(state.iterations()) * W(state) * H(state) * D(state));
    Parallel::limitThreads(0);
}

void BM_Crop(benchmark::State& state)
{
    threads(state);
    const auto bytes = content(W(state), H(state), D(state));
    const auto planes = tiltedPlanes(W(state), H(state), D(state));
    VolumeData v;
    Silent progress;
    for (auto _ : state) {
        state.PauseTiming();
        load(v, bytes, W(state), H(state), D(state));
        state.ResumeTiming();
        ClipEdit::crop(v, planes, ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D), {}, progress);
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    voxelsPerSecond(state);
}

void BM_Recentre(benchmark::State& state)
{
    threads(state);
    const auto bytes = content(W(state), H(state), D(state));
    VolumeData v;
    Silent progress;
    for (auto _ : state) {
        state.PauseTiming();
        load(v, bytes, W(state), H(state), D(state));
        state.ResumeTiming();
        ClipEdit::recentre(v, progress);
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    voxelsPerSecond(state);
}

// VmHWM / VmRSS of the process in MB.
double statusMB(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0.0;
}

void BM_Realign(benchmark::State& state)
{
    threads(state);
    const auto bytes = content(W(state), H(state), D(state));
    VolumeData v;
    Silent progress;
    double added = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        load(v, bytes, W(state), H(state), D(state));
        const double before = statusMB("VmRSS:");
        state.ResumeTiming();
        ClipEdit::realign(v, progress);
        benchmark::DoNotOptimize(v.voxels[12345]);
        state.PauseTiming();
        added = std::max(added, statusMB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["peak_added_MB"] = added;
    state.counters["volume_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    voxelsPerSecond(state);
}

// Floor: one read of every voxel's bytes.
void BM_ReadProbe(benchmark::State& state)
{
    threads(state);
    const auto bytes = content(W(state), H(state), D(state));
    VolumeData v;
    load(v, bytes, W(state), H(state), D(state));
    const std::size_t slice = std::size_t(W(state)) * H(state) * 3;
    std::vector<unsigned> sink(std::size_t(D(state)));
    for (auto _ : state) {
        Parallel::forEach(0, D(state), [&](std::int64_t z) {
            const unsigned char* p = v.voxels + std::size_t(z) * slice;
            unsigned acc = 0;
            for (std::size_t i = 0; i < slice; ++i)
                acc += p[i];
            sink[std::size_t(z)] = acc;
        });
        benchmark::DoNotOptimize(sink.data());
    }
    voxelsPerSecond(state);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int t : {1, 0}) {
        b->Args({256, 256, 256, t});
        b->Args({512, 512, 256, t});
    }
    b->ArgNames({"w", "h", "d", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_Crop)->Apply(sizes);
BENCHMARK(BM_Recentre)->Apply(sizes);
BENCHMARK(BM_Realign)->Apply(sizes);
BENCHMARK(BM_ReadProbe)->Apply(sizes);
BENCHMARK_MAIN();
