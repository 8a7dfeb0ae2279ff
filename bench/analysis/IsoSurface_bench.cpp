// Iso-surface extraction on synthetic cell volumes of 128^3, 256^3 and
// 512^3 (iso 100, quality 100), plain (compute) and smoothed by the 3x3x3
// Gaussian of sigma 1.5 (computeSmoothed), on one thread and on eight,
// beside two probes: one only samples the grid and classifies the cells (the
// floor of any marching cubes over this grid), the other only writes a run's
// mesh into fresh lists (the floor of handing it over in this format).
// Counters: cells per second, triangles, vertices and the peak memory the
// run added.
//
// The volumes are one byte per voxel in RAW files that the peer script hands
// to scikit-image and VTK too (bench/peers/run_iso_peers.sh), with the
// smoothed samples as float32 RAW files beside them. Run with
//   bench_analysis_IsoSurface_bench [--volume-dir=DIR] [--write-volumes] [--one-run]
// (default DIR /tmp; files kestrava_cellsN.raw and kestrava_cellsN_smoothed.raw,
// written when missing). --one-run times each extraction once after one
// untimed run, as the peer script times the peers (the mesh probe too).
#include "IsoSurface.h"
#include "Parallel.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string volumeDir = "/tmp";
bool oneRun = false;
constexpr float kernelSize = 3.0f, kernelSigma = 1.5f;

std::string volumePath(int n, bool smoothed)
{
    return volumeDir + "/kestrava_cells" + std::to_string(n) + (smoothed ? "_smoothed" : "") + ".raw";
}

// Cells: 60 ellipsoids of smooth bright cytoplasm (about 200) over a dim,
// noisy background (about 20), some touching; the same scene at every size.
std::vector<unsigned char> makeCells(int n)
{
    const double scale = n / 256.0;
    std::vector<float> field(std::size_t(n) * n * n, 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(24.0 * scale, n - 24.0 * scale), rad(10.0 * scale, 22.0 * scale);
    for (int c = 0; c < 60; ++c) {
        const double cx = pos(rng), cy = pos(rng), cz = pos(rng);
        const double rx = rad(rng), ry = rad(rng), rz = rad(rng);
        const int x0 = std::max(0, int(cx - 2 * rx)), x1 = std::min(n - 1, int(cx + 2 * rx));
        const int y0 = std::max(0, int(cy - 2 * ry)), y1 = std::min(n - 1, int(cy + 2 * ry));
        const int z0 = std::max(0, int(cz - 2 * rz)), z1 = std::min(n - 1, int(cz + 2 * rz));
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double u = (x - cx) / rx, v = (y - cy) / ry, w = (z - cz) / rz;
                    const double d2 = u * u + v * v + w * w;
                    float& f = field[(std::size_t(z) * n + y) * n + x];
                    f = std::max(f, float(180.0 * std::exp(-d2 * d2)));
                }
    }
    std::vector<unsigned char> bytes(field.size());
    std::uniform_int_distribution<int> noise(0, 12);
    for (std::size_t i = 0; i < field.size(); ++i)
        bytes[i] = (unsigned char)std::clamp(int(20.0f + field[i]) + noise(rng), 0, 255);
    return bytes;
}

std::vector<unsigned char> loadOrWrite(int n)
{
    std::vector<unsigned char> bytes(std::size_t(n) * n * n);
    std::ifstream in(volumePath(n, false), std::ios::binary);
    if (in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return bytes;
    bytes = makeCells(n);
    std::ofstream out(volumePath(n, false), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

struct Fixture
{
    int n;
    VolumeData volume;
    unsigned char lut[256][3];
    explicit Fixture(int size) : n(size)
    {
        const std::vector<unsigned char> bytes = loadOrWrite(n);
        unsigned char* voxels = VolumeData::allocateBuffer(VolumeData::voxelBytes(n, n, n));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            voxels[i * 3] = bytes[i];
        volume.replaceVoxels(voxels);
        volume.width = volume.height = volume.depth = n;
        volume.maxRes = n;
        for (int v = 0; v < 256; ++v)
            lut[v][0] = lut[v][1] = lut[v][2] = (unsigned char)v;
    }
};

// One volume in memory at a time: the 512^3 one alone takes 384 MiB.
Fixture& fixture(int n)
{
    static std::unique_ptr<Fixture> f;
    if (!f || f->n != n) {
        f.reset();
        f = std::make_unique<Fixture>(n);
    }
    return *f;
}

const bool red[3] = {true, false, false};

// The smoothed samples computeSmoothed sweeps, as float32 (x fastest), so a
// peer can extract from exactly the field our smoothed run sees.
void writeSmoothed(int n)
{
    Fixture& f = fixture(n);
    IsoSurface iso;
    iso.volume = &f.volume;
    iso.lut = &f.lut[0][0];
    iso.weightR = 1;
    iso.gridN = n;
    iso.cellSize = 1.0f / float(n);
    GaussianKernel generator;
    iso.kernel = generator.kernel3D(double(kernelSigma), double(kernelSize));
    iso.kernelRadius = int((kernelSize - 1.0f) * 0.5f);
    const IsoSurface::Field field(iso, 1);
    std::vector<float> values(std::size_t(n) * n * n);
    Parallel::forEach(0, n, [&](std::int64_t z) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                values[(std::size_t(z) * n + y) * n + x] = field.voxelValue(x, y, int(z));
    });
    std::ofstream out(volumePath(n, true), std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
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

// While it lives, standard output goes nowhere (when asked): the smoothed
// run's two report lines.
class Quiet
{
public:
    explicit Quiet(bool quiet)
    {
        std::fflush(stdout);
        console = quiet ? dup(1) : -1;
        if (console >= 0) {
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, 1);
            close(nowhere);
        }
    }
    ~Quiet()
    {
        if (console < 0)
            return;
        std::fflush(stdout);
        dup2(console, 1);
        close(console);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int console = -1;
};

// The benchmark's extraction of the fixture's volume into mesh.
void extractCells(Fixture& f, bool smoothed, Mesh& mesh)
{
    IsoSurface iso;
    iso.volume = &f.volume;
    iso.mesh = &mesh;
    if (smoothed)
        iso.computeSmoothed(red, 100, 100, &f.lut[0][0], kernelSize, kernelSigma);
    else
        iso.compute(red, 100, 100, &f.lut[0][0]);
}

// Arguments: threads, edge of the volume, smoothed (0 or 1).
void BM_Extract(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(1)));
    const bool smoothed = state.range(2) != 0;
    const int before = Parallel::limitThreads(int(state.range(0)));
    long long faces = 0, verts = 0;
    double added = 0.0;
    const Quiet quiet(smoothed);
    auto extract = [&](Mesh& mesh) { extractCells(f, smoothed, mesh); };
    if (oneRun) {
        Mesh warm;
        extract(warm);
    }
    for (auto _ : state) {
        Mesh mesh;
        const double base = residentMiB();
        resetPeak();
        extract(mesh);
        added = std::max(added, peakMiB() - base);
        faces = mesh.numfaces;
        verts = mesh.numverts;
        state.PauseTiming();
        { Mesh gone(std::move(mesh)); }
        state.ResumeTiming();
    }
    Parallel::limitThreads(before);
    const double cells = double(f.n) * f.n * f.n;
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = double(faces);
    state.counters["vertices"] = double(verts);
    state.counters["peakMiB"] = added;
}

// The floor of handing over a run's mesh in this format: its four lists at
// the run's sizes, in large pages where the kernel allows, sized without
// being filled and each element then written once, on the workers. The
// sizes are those of one extraction, made before the timing.
void BM_ProbeMeshOnly(benchmark::State& state)
{
    const int n = int(state.range(1));
    const bool smoothed = state.range(2) != 0;
    static std::map<std::pair<int, bool>, std::pair<int, int>> sizes; // faces, vertices
    std::pair<int, int>& size = sizes[{n, smoothed}];
    if (size.first == 0) {
        Mesh mesh;
        {
            const Quiet quiet(smoothed);
            extractCells(fixture(n), smoothed, mesh);
        }
        size = {mesh.numfaces, mesh.numverts};
    }
    const int before = Parallel::limitThreads(int(state.range(0)));
    const std::size_t faces = std::size_t(size.first), verts = std::size_t(size.second);
    auto reserve = [](auto& list, std::size_t count) {
        list.reserve(count);
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(list.data()) + 4095) & ~std::uintptr_t(4095);
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(list.data() + count) & ~std::uintptr_t(4095);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    };
    auto write = [&](Mesh& mesh) {
        reserve(mesh.faces, faces);
        reserve(mesh.vertices, verts);
        reserve(mesh.normals, verts);
        reserve(mesh.colours, verts);
        {
            DeferConstruction defer;
            mesh.faces.resize(faces);
            mesh.vertices.resize(verts);
            mesh.normals.resize(verts);
            mesh.colours.resize(verts);
        }
        const std::size_t pieces = 64;
        Parallel::forEach(0, std::int64_t(pieces), [&](std::int64_t piece) {
            const std::size_t p = std::size_t(piece);
            for (std::size_t t = faces * p / pieces; t < faces * (p + 1) / pieces; ++t) {
                Triangle* f = ::new (&mesh.faces[t]) Triangle;
                f->index0 = int(t);
                f->index1 = int(t) + 1;
                f->index2 = int(t) + 2;
            }
            for (std::size_t v = verts * p / pieces; v < verts * (p + 1) / pieces; ++v) {
                ::new (&mesh.vertices[v]) Vector(float(v), 1.0f, 2.0f);
                ::new (&mesh.normals[v]) Vector(0.0f, 0.0f, 1.0f);
                ::new (&mesh.colours[v]) Vector(0.5f, 0.5f, 0.7f, 1.0f);
            }
        });
        mesh.numfaces = int(faces);
        mesh.numverts = int(verts);
    };
    if (oneRun) {
        Mesh warm;
        write(warm);
    }
    for (auto _ : state) {
        Mesh mesh;
        write(mesh);
        benchmark::DoNotOptimize(mesh.faces.data());
        state.PauseTiming();
        { Mesh gone(std::move(mesh)); }
        state.ResumeTiming();
    }
    Parallel::limitThreads(before);
    state.counters["triangles"] = double(faces);
    state.counters["vertices"] = double(verts);
}

void registerExtract()
{
    for (const auto& [name, body] : {std::make_pair("BM_Extract", &BM_Extract),
                                     std::make_pair("BM_ProbeMeshOnly", &BM_ProbeMeshOnly)}) {
        auto* b = benchmark::RegisterBenchmark(name, body)
                      ->ArgNames({"threads", "n", "smoothed"})
                      ->ArgsProduct({{1, 8}, {128, 256, 512}, {0, 1}})
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
        if (oneRun)
            b->Iterations(1);
        else
            b->MinTime(1.0);
    }
}

// The floor: every grid sample and every cube index, nothing else.
void BM_ProbeClassifyOnly(benchmark::State& state)
{
    constexpr int N = 256;
    Fixture& f = fixture(N);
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
        if (std::strncmp(argv[i], "--volume-dir=", 13) == 0)
            volumeDir = argv[i] + 13;
        else if (std::strcmp(argv[i], "--write-volumes") == 0)
            writeOnly = true;
        else if (std::strcmp(argv[i], "--one-run") == 0)
            oneRun = true;
        else
            rest.push_back(argv[i]);
    }
    if (writeOnly) {
        for (int n : {128, 256, 512}) {
            const std::vector<unsigned char> bytes = makeCells(n);
            std::ofstream out(volumePath(n, false), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out)
                return 1;
            out.close();
            writeSmoothed(n);
            std::printf("wrote %s and %s (%d^3)\n", volumePath(n, false).c_str(), volumePath(n, true).c_str(), n);
        }
        return 0;
    }
    registerExtract();
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
