// Iso-surface extraction on a synthetic 256^3 volume of cells (iso 100,
// quality 100, no smoothing), on one thread and on every core, beside a
// probe that only samples the grid and classifies the cells (the floor of
// any marching cubes over this grid). Counters: cells per second, triangles,
// vertices and the peak memory the run added.
//
// The volume is one byte per voxel in a RAW file that the peer script hands
// to scikit-image and VTK too: bench/peers/run_iso_peers.sh. Run with
//   bench_analysis_IsoSurface_bench [--volume=PATH] [--write-volume]
// (default PATH /tmp/kestrava_cells256.raw, written when missing).
#include "IsoSurface.h"
#include "Parallel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int N = 256;
std::string volumePath = "/tmp/kestrava_cells256.raw";

// Cells: 60 ellipsoids of smooth bright cytoplasm (about 200) over a dim,
// noisy background (about 20), some touching.
std::vector<unsigned char> makeCells()
{
    std::vector<float> field(std::size_t(N) * N * N, 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(24.0, N - 24.0), rad(10.0, 22.0);
    for (int c = 0; c < 60; ++c) {
        const double cx = pos(rng), cy = pos(rng), cz = pos(rng);
        const double rx = rad(rng), ry = rad(rng), rz = rad(rng);
        const int x0 = std::max(0, int(cx - 2 * rx)), x1 = std::min(N - 1, int(cx + 2 * rx));
        const int y0 = std::max(0, int(cy - 2 * ry)), y1 = std::min(N - 1, int(cy + 2 * ry));
        const int z0 = std::max(0, int(cz - 2 * rz)), z1 = std::min(N - 1, int(cz + 2 * rz));
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double u = (x - cx) / rx, v = (y - cy) / ry, w = (z - cz) / rz;
                    const double d2 = u * u + v * v + w * w;
                    float& f = field[(std::size_t(z) * N + y) * N + x];
                    f = std::max(f, float(180.0 * std::exp(-d2 * d2)));
                }
    }
    std::vector<unsigned char> bytes(field.size());
    std::uniform_int_distribution<int> noise(0, 12);
    for (std::size_t i = 0; i < field.size(); ++i)
        bytes[i] = (unsigned char)std::clamp(int(20.0f + field[i]) + noise(rng), 0, 255);
    return bytes;
}

std::vector<unsigned char> loadOrWrite()
{
    std::vector<unsigned char> bytes(std::size_t(N) * N * N);
    std::ifstream in(volumePath, std::ios::binary);
    if (in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return bytes;
    bytes = makeCells();
    std::ofstream out(volumePath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

struct Fixture
{
    VolumeData volume;
    unsigned char lut[256][3];
    Fixture()
    {
        const std::vector<unsigned char> bytes = loadOrWrite();
        unsigned char* voxels = VolumeData::allocateBuffer(VolumeData::voxelBytes(N, N, N));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            voxels[i * 3] = bytes[i];
        volume.replaceVoxels(voxels);
        volume.width = volume.height = volume.depth = N;
        volume.maxRes = N;
        for (int v = 0; v < 256; ++v)
            lut[v][0] = lut[v][1] = lut[v][2] = (unsigned char)v;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Resident-set high-water mark, in MiB, since the last reset.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}
double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

const bool red[3] = {true, false, false};

void BM_Extract(benchmark::State& state)
{
    Fixture& f = fixture();
    const int before = Parallel::limitThreads(int(state.range(0)));
    long long faces = 0, verts = 0;
    double added = 0.0;
    for (auto _ : state) {
        Mesh mesh;
        const double base = residentMiB();
        resetPeak();
        IsoSurface iso;
        iso.volume = &f.volume;
        iso.mesh = &mesh;
        iso.compute(red, 100, 100, &f.lut[0][0]);
        added = std::max(added, peakMiB() - base);
        faces = mesh.numfaces;
        verts = mesh.numverts;
        state.PauseTiming();
        { Mesh gone(std::move(mesh)); }
        state.ResumeTiming();
    }
    Parallel::limitThreads(before);
    state.counters["cells/s"] = benchmark::Counter(double(N) * N * N, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = double(faces);
    state.counters["vertices"] = double(verts);
    state.counters["peakMiB"] = added;
}
BENCHMARK(BM_Extract)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The floor: every grid sample and every cube index, nothing else.
void BM_ProbeClassifyOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    const int before = Parallel::limitThreads(int(state.range(0)));
    IsoSurface iso;
    iso.volume = &f.volume;
    iso.lut = &f.lut[0][0];
    iso.weightR = 1;
    iso.gridN = N;
    iso.cellSize = 1.0f / N;
    iso.isoValue = 100.0f;
    const IsoSurface::Field field(iso, 0);
    const std::size_t row = N + 1, plane = row * row;
    for (auto _ : state) {
        const long long cut = Parallel::reduce(
            0, N, 8, 0LL,
            [&](long long& count, std::int64_t i0, std::int64_t i1) {
                std::vector<float> planes(plane * std::size_t(i1 - i0 + 1));
                for (std::size_t k = 0; k < row; ++k)
                    for (std::size_t l = 0; l < row; ++l)
                        for (std::int64_t j = i0; j <= i1; ++j)
                            planes[std::size_t(j - i0) * plane + k * row + l] =
                                field.voxelValue(std::min<int>(int(j), N - 1), std::min<int>(int(l), N - 1),
                                                 std::min<int>(int(k), N - 1));
                for (std::int64_t i = i0; i < i1; ++i) {
                    const float* a = &planes[std::size_t(i - i0) * plane];
                    const float* b = a + plane;
                    for (std::size_t k = 0; k < N; ++k)
                        for (std::size_t l = 0; l < N; ++l) {
                            const float v[8] = {a[k * row + l], b[k * row + l], b[(k + 1) * row + l],
                                                a[(k + 1) * row + l], a[k * row + l + 1], b[k * row + l + 1],
                                                b[(k + 1) * row + l + 1], a[(k + 1) * row + l + 1]};
                            int index = 0;
                            for (int c = 0; c < 8; ++c)
                                index |= (100.0f >= v[c]) << c;
                            count += IsoTables::edgeTable[index] != 0;
                        }
                }
            },
            [](long long& total, long long part) { total += part; });
        benchmark::DoNotOptimize(cut);
    }
    Parallel::limitThreads(before);
    state.counters["cells/s"] = benchmark::Counter(double(N) * N * N, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProbeClassifyOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    bool writeOnly = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--volume=", 9) == 0)
            volumePath = argv[i] + 9;
        else if (std::strcmp(argv[i], "--write-volume") == 0)
            writeOnly = true;
        else
            rest.push_back(argv[i]);
    }
    if (writeOnly) {
        const std::vector<unsigned char> bytes = makeCells();
        std::ofstream out(volumePath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::printf("wrote %s (%d^3, one byte per voxel)\n", volumePath.c_str(), N);
        return out ? 0 : 1;
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
