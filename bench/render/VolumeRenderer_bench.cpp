// Texture loads per render mode (time and peak memory) at 256^3 and 512^3,
// frame grabs at 800 x 600, and the upload goals against bare uploads of the
// same bytes. Run under Xvfb: xvfb-run -a bench/bench_render_VolumeRenderer_bench
//
// Peak memory is the rise of the process's resident high-water mark during
// one load (reset through /proc/self/clear_refs), so it counts the copies
// and the driver's texture storage (llvmpipe keeps textures in process memory).
#include "GL_SurfaceFormat.h"
#include "Parallel.h"
#include "SilentFeedback.h"
#include "TextureBuild.h"
#include "VolumeData.h"
#include "VolumeRenderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Gl
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> window;
};
Gl* gl = nullptr;

long residentKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// The renderer's console lines, silenced while a benchmark runs.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void fillVolume(VolumeData& v, int n)
{
    v.width = v.height = v.depth = n;
    v.sourceWidth = v.sourceHeight = v.sourceDepth = n;
    v.maxRes = n;
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(n, n, n)));
    // A sphere of varying colour in an empty corner-cut cube, so bricks are
    // partly empty and every channel differs.
    const std::size_t slice = std::size_t(n) * std::size_t(n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int dx = x - n / 2, dy = y - n / 2, dz = z - n / 2;
                if (dx * dx + dy * dy + dz * dz > n * n / 5)
                    continue;
                unsigned char* p = v.voxels + (std::size_t(z) * slice + std::size_t(y) * std::size_t(n) + std::size_t(x)) * 3;
                p[0] = (unsigned char)(x + y);
                p[1] = (unsigned char)(y + z);
                p[2] = (unsigned char)(x ^ z);
            }
}

struct Fixture
{
    VolumeData volume;
    VolumeRenderer renderer;
    explicit Fixture(int n)
    {
        fillVolume(volume, n);
        renderer.volume = &volume;
        renderer.initializeGL();
        renderer.resize(800, 600);
    }
};

double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best(int repetitions, const std::function<void()>& f)
{
    double b = 1e30;
    for (int i = 0; i < repetitions; ++i)
        b = std::min(b, seconds(f));
    return b;
}

void BM_LoadTextures(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int mode = int(state.range(1));
    QuietStdout quiet;
    Fixture f(n);
    f.renderer.renderMode = mode;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = residentKb("VmRSS:");
        f.renderer.loadTextures();
        glFinish();
        peak = std::max(peak, residentKb("VmHWM:") - before);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["volume_MB"] = double(VolumeData::voxelBytes(n, n, n)) / (1024.0 * 1024.0);
}

void BM_GrabFrame(benchmark::State& state)
{
    QuietStdout quiet;
    Fixture f(64);
    f.renderer.volume->maxRes = 256;
    for (auto _ : state) {
        QImage image = f.renderer.grabFrame();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["grabs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The goals, measured side by side (best of several each): the 3D upload at
// 512^3 within 1.2x of bare glTexImage3D calls of the same bytes, the three
// 2D stacks within 1.5x of that upload.
void BM_UploadGoals(benchmark::State& state)
{
    const int n = int(state.range(0));
    QuietStdout quiet;
    Fixture f(n);
    const std::size_t voxels = std::size_t(n) * std::size_t(n) * std::size_t(n);
    std::vector<unsigned char> channels(voxels * 3);
    unsigned char* const out[3] = {channels.data(), channels.data() + voxels, channels.data() + 2 * voxels};
    TextureBuild::splitChannels(f.volume, 0, n, out);
    GLuint bare[3] = {0, 0, 0};
    glGenTextures(3, bare);

    double copies[3] = {0, 0, 0}, mips = 0, split = 0;
    double bareUpload = 0, bareFresh = 0, upload3D = 0, stacks = 0, bareStacks = 0, chainUploads = 0;
    for (auto _ : state) {
        // Bare and ours in turn, best of five each, so that a slow spell of
        // the machine does not fall on one side only.
        auto bareOnce = [&] {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            for (int c = 0; c < 3; ++c) {
                glBindTexture(GL_TEXTURE_3D, bare[c]);
                f.renderer.glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, n, n, n, 0, GL_LUMINANCE,
                                              GL_UNSIGNED_BYTE, out[c]);
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        };
        bareUpload = upload3D = 1e30;
        for (int i = 0; i < 5; ++i) {
            bareUpload = std::min(bareUpload, seconds(bareOnce));
            upload3D = std::min(upload3D, seconds([&] { f.renderer.create3DTextures(); }));
        }
        // The same with new texture names each time: the driver allocates
        // (and clears) fresh storage, as a load into other textures would.
        bareFresh = best(3, [&] {
            glDeleteTextures(3, bare);
            glGenTextures(3, bare);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            for (int c = 0; c < 3; ++c) {
                glBindTexture(GL_TEXTURE_3D, bare[c]);
                f.renderer.glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, n, n, n, 0, GL_LUMINANCE,
                                              GL_UNSIGNED_BYTE, out[c]);
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        });
        stacks = best(3, [&] { f.renderer.create2DTextures(); });
        // Probe: level 0 of every slice from ready copies, nothing else.
        std::vector<GLuint> names(std::size_t(3 * n));
        glGenTextures(GLsizei(names.size()), names.data());
        bareStacks = best(3, [&] {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            for (std::size_t s = 0; s < names.size(); ++s) {
                glBindTexture(GL_TEXTURE_2D, names[s]);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, n, n, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                             channels.data() + (s % std::size_t(n)) * std::size_t(n) * std::size_t(n));
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        });
        glDeleteTextures(GLsizei(names.size()), names.data());

        // Probes of the stack build's parts: the three layouts copied into
        // ready buffers (no upload), and one stack's mip chains.
        const std::vector<TextureBuild::MipLevel> chain = TextureBuild::mipChain(n, n);
        const std::size_t chainBytes = TextureBuild::mipChainBytes(chain);
        std::unique_ptr<unsigned char[], void (*)(void*)> stack(VolumeData::allocateBuffer(chainBytes * std::size_t(n)),
                                                                VolumeData::releaseBuffer);
        std::fill_n(stack.get(), chainBytes * std::size_t(n), 0);
        for (TextureBuild::StackAxis axis : {TextureBuild::STACK_X, TextureBuild::STACK_Y, TextureBuild::STACK_Z})
            copies[axis] = best(3, [&] { TextureBuild::copyStackSlices(f.volume, axis, 0, n, stack.get(), chainBytes); });
        mips = best(3, [&] {
            Parallel::forEach(0, n, [&](std::int64_t k) {
                TextureBuild::buildMipmaps(stack.get() + std::size_t(k) * chainBytes, chain);
            });
        });
        // Probe: the uploads of the stack build alone, every level of every
        // slice texture from ready chains into reused names, through the
        // build's own upload.
        {
            std::vector<GLuint> chainNames(std::size_t(3 * n));
            glGenTextures(GLsizei(chainNames.size()), chainNames.data());
            auto uploadChains = [&] {
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                for (std::size_t s = 0; s < chainNames.size(); ++s)
                    VolumeRenderer::uploadStackSlice(chainNames[s], chain,
                                                     stack.get() + (s % std::size_t(n)) * chainBytes);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            };
            uploadChains(); // the storage, once
            chainUploads = best(3, uploadChains);
            glDeleteTextures(GLsizei(chainNames.size()), chainNames.data());
        }
        split = best(3, [&] {
            const int slab = 8;
            std::vector<unsigned char> part(std::size_t(n) * std::size_t(n) * slab * 3);
            unsigned char* const p[3] = {part.data(), part.data() + part.size() / 3, part.data() + 2 * part.size() / 3};
            for (int z0 = 0; z0 < n; z0 += slab)
                TextureBuild::splitChannels(f.volume, z0, std::min(n, z0 + slab), p);
        });
    }
    glDeleteTextures(3, bare);
    state.counters["bare_3D_ms"] = bareUpload * 1e3;
    state.counters["bare_3D_new_names_ms"] = bareFresh * 1e3;
    state.counters["upload_3D_ms"] = upload3D * 1e3;
    state.counters["ratio_3D"] = upload3D / bareUpload;
    state.counters["stacks_ms"] = stacks * 1e3;
    state.counters["ratio_stacks"] = stacks / bareUpload;
    state.counters["probe_stacks_level0_ms"] = bareStacks * 1e3;
    state.counters["probe_stacks_uploads_ms"] = chainUploads * 1e3;
    state.counters["probe_stacks_uploads_ratio"] = chainUploads / bareUpload;
    state.counters["probe_copy_X_ms"] = copies[TextureBuild::STACK_X] * 1e3;
    state.counters["probe_copy_Y_ms"] = copies[TextureBuild::STACK_Y] * 1e3;
    state.counters["probe_copy_Z_ms"] = copies[TextureBuild::STACK_Z] * 1e3;
    state.counters["probe_mips_one_stack_ms"] = mips * 1e3;
    state.counters["probe_split_channels_ms"] = split * 1e3;
}

} // namespace

BENCHMARK(BM_LoadTextures)
    ->ArgsProduct({{256, 512}, {RENDER_2D, RENDER_3D, RENDER_3D_SECTIONS, RENDER_BRICKS, RENDER_2D_TRILINEAR}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_GrabFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UploadGoals)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    GL_setDefaultSurfaceFormat();
    QGuiApplication app(argc, argv);
    SilentFeedback feedback;
    Feedback::install(&feedback);

    Gl context;
    context.surface.setFormat(QSurfaceFormat::defaultFormat());
    context.surface.create();
    context.context.setFormat(QSurfaceFormat::defaultFormat());
    if (!context.context.create() || !context.context.makeCurrent(&context.surface)) {
        std::fprintf(stderr, "no OpenGL context (run under xvfb-run)\n");
        return 1;
    }
    QOpenGLFramebufferObjectFormat windowFormat;
    windowFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    context.window = std::make_unique<QOpenGLFramebufferObject>(800, 600, windowFormat);
    context.window->bind();
    gl = &context;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    context.window->release();
    context.context.doneCurrent();
    Feedback::install(nullptr);
    return 0;
}
