// The volume edits at their working sizes: the 16-bit remap of 512x512x100
// (the 16-bit editor waits on it after every release) with the border clear
// that follows it, and the collapse of 512x512x256 in MB/s of voxels. Each
// also runs on one thread, and a probe that only streams the same bytes
// (read the 16-bit slices, write the voxels) gives the floor.
#include "Feedback.h"
#include "Parallel.h"
#include "VOLIO.h"
#include "VolumeData.h"
#include "VolumeEdit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Silent : Progress
{
    void setValue(int) override {}
    bool wasCanceled() override { return false; }
    void raise() override {}
};

void make(VolumeData& v, int w, int h, int d, bool deep)
{
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d)));
    v.width = w;
    v.height = h;
    v.depth = d;
    const std::size_t bytes = VolumeData::voxelBytes(w, h, d);
    for (std::size_t i = 0; i < bytes; ++i)
        v.voxels[i] = (unsigned char)((i * 2654435761u) >> 11);
    if (deep) {
        v.allocateSlices16(d, std::size_t(w) * h);
        v.is16bit = true;
        for (int z = 0; z < d; ++z)
            for (int i = 0; i < w * h; ++i)
                v.slices16[z][i] = (unsigned short)((i * 40503u + z * 977u) & 0xffff);
    }
}

std::vector<Vector> curve()
{
    std::vector<Vector> c(65536);
    for (int v = 0; v < 65536; ++v)
        c[std::size_t(v)] = Vector(float(v), 65536.0f - float((v * 3) % 65536), 0.0f);
    return c;
}

void threads(benchmark::State& state) { Parallel::limitThreads(int(state.range(0))); }

void BM_Remap16(benchmark::State& state)
{
    threads(state);
    VolumeData v;
    make(v, 512, 512, 100, true);
    VOLIO io;
    io.volume = &v;
    const std::vector<Vector> opa = curve();
    Silent progress;
    for (auto _ : state) {
        VolumeEdit::remap16(v, 1000, 60000, opa, progress);
        io.clear_border(1);
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    Parallel::limitThreads(0);
}
BENCHMARK(BM_Remap16)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor: read every 16-bit value, write three bytes per voxel.
void BM_Remap16Probe(benchmark::State& state)
{
    threads(state);
    VolumeData v;
    make(v, 512, 512, 100, true);
    const std::size_t slice = 512 * 512;
    for (auto _ : state) {
        Parallel::forEach(0, 100, [&](std::int64_t z) {
            const unsigned short* in = v.slices16[z];
            unsigned char* out = v.voxels + std::size_t(z) * slice * 3;
            for (std::size_t i = 0; i < slice; ++i, out += 3) {
                const unsigned char g = (unsigned char)(in[i] >> 8);
                out[0] = g;
                out[1] = g;
                out[2] = 0;
            }
        });
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    Parallel::limitThreads(0);
}
BENCHMARK(BM_Remap16Probe)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Collapse(benchmark::State& state)
{
    threads(state);
    VolumeData v;
    make(v, 512, 512, 256, false);
    const std::size_t bytes = VolumeData::voxelBytes(512, 512, 256);
    Silent progress;
    for (auto _ : state) {
        VolumeEdit::collapse(v, progress);
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    Parallel::limitThreads(0);
}
BENCHMARK(BM_Collapse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor: read and write every voxel byte once.
void BM_CollapseProbe(benchmark::State& state)
{
    threads(state);
    VolumeData v;
    make(v, 512, 512, 256, false);
    const std::size_t slice = std::size_t(512) * 512 * 3;
    for (auto _ : state) {
        Parallel::forEach(0, 256, [&](std::int64_t z) {
            unsigned char* p = v.voxels + std::size_t(z) * slice;
            for (std::size_t i = 0; i < slice; ++i)
                p[i] = (unsigned char)(p[i] + 1);
        });
        benchmark::DoNotOptimize(v.voxels[12345]);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(slice * 256));
    Parallel::limitThreads(0);
}
BENCHMARK(BM_CollapseProbe)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
