// The 16-bit editor's remap as the user waits on it: the view's remap slot
// from entry to return on a 512x512x100 16-bit volume (remap under its
// progress dialogue, border clear, 3D texture upload, histograms, redraw),
// on one thread and on every core, and the same with the upload finished
// (glFinish). The kernel alone is in bench/core/VolumeEdit_bench. Run under
// Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_app_Remap16Slot_bench
#include "GL_SurfaceFormat.h"
#include "Parallel.h"
#include "QtGLWidget.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 512, kH = 512, kD = 100;

std::unique_ptr<QtGLWidget> view;

QtGLWidget& theView()
{
    if (view)
        return *view;
    view = std::make_unique<QtGLWidget>();
    view->setFixedSize(512, 512);
    view->show();
    while (!view->glReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    VolumeData& v = view->volumeData;
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(kW, kH, kD)));
    v.width = v.sourceWidth = kW;
    v.height = v.sourceHeight = kH;
    v.depth = v.sourceDepth = kD;
    v.maxRes = kW;
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
    v.allocateSlices16(kD, std::size_t(kW) * kH);
    v.is16bit = true;
    for (int z = 0; z < kD; ++z)
        for (int i = 0; i < kW * kH; ++i)
            v.slices16[z][i] = (unsigned short)((unsigned(i) * 40503u + unsigned(z) * 977u) & 0xffff);
    view->renderer.renderMode = RENDER_3D;
    view->renderer.volumeVisible = 1;
    view->runGL([] { view->renderer.loadTextures(); });
    view->redraw_event();
    QCoreApplication::processEvents();
    return *view;
}

std::vector<Vector> ramp(bool opacity)
{
    std::vector<Vector> c(65536);
    for (int v = 0; v < 65536; ++v)
        c[std::size_t(v)] = Vector(float(v), opacity ? 65536.0f - float((v * 3) % 65536) : 65536.0f - float(v), 0.0f);
    return c;
}

// Arg 0: threads (1 = serial, 0 = every core); Arg 1: 1 = wait for the GL work.
void BM_Remap16Slot(benchmark::State& state)
{
    QtGLWidget& v = theView();
    const std::vector<Vector> lum = ramp(false), opa = ramp(true);
    const int previous = Parallel::limitThreads(int(state.range(0)));
    // The slot's console lines go nowhere while it is timed.
    std::fflush(stdout);
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        v.tfunc_remap16bit_slot(0, 65535, lum, 1000, 60000, opa);
        if (state.range(1)) {
            v.makeCurrent();
            glFinish();
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null);
    Parallel::limitThreads(previous);
    benchmark::DoNotOptimize(v.volumeData.voxels[12345]);
    state.SetBytesProcessed(std::int64_t(kW) * kH * kD * 2 * state.iterations());
}

} // namespace

BENCHMARK(BM_Remap16Slot)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    GL_setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    // No feedback installed: progress is silent and warnings go to stderr.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    view.reset();
    return 0;
}
