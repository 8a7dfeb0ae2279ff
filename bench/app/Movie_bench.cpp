// Frames per second of a 46-frame rotation movie (360 degrees in steps of 8)
// of the 3D view at 512 x 512 and 1024 x 1024, with the frames written by
// one thread or encoded and written on the workers while the next frame is
// rendered; the probe floor (render and read back only, nothing encoded);
// and the time of each stage of one frame: render, read back, scale,
// encode, write. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1280x24" build/bench/bench_app_Movie_bench
#include "GL_SurfaceFormat.h"
#include "FrameGeometry.h"
#include "MovieFrameWriter.h"
#include "Parallel.h"
#include "QtGLWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A volume whose largest side is half the frame, so the grab keeps the
// window's size: side x side x 32, a soft ball with coloured noise.
void fillVolume(VolumeData& v, int side)
{
    const int d = 32;
    unsigned char* buffer = VolumeData::allocateBuffer(VolumeData::voxelBytes(side, side, d));
    unsigned state = 12345;
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                unsigned char* p = buffer + ((std::size_t(z) * side + y) * side + x) * 3;
                const float dx = (x - side / 2.0f) / side, dy = (y - side / 2.0f) / side, dz = (z - d / 2.0f) / d;
                const float r = dx * dx + dy * dy + dz * dz * 0.25f;
                state = state * 1103515245u + 12345u;
                const int noise = int(state >> 26);
                const int base = r < 0.2f ? int(200 - r * 800) : 0;
                p[0] = (unsigned char)std::min(255, base + noise);
                p[1] = (unsigned char)std::min(255, base / 2 + noise);
                p[2] = (unsigned char)(x * 255 / side);
            }
    v.replaceVoxels(buffer);
    v.width = v.sourceWidth = side;
    v.height = v.sourceHeight = side;
    v.depth = v.sourceDepth = d;
    v.maxRes = side;
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
}

std::unique_ptr<QtGLWidget> view;
int viewSize = 0;

QtGLWidget& viewOf(int size)
{
    if (!view || viewSize != size) {
        view.reset();
        view = std::make_unique<QtGLWidget>();
        view->setFixedSize(size, size);
        view->show();
        while (!view->glReady())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        fillVolume(view->volumeData, size / 2);
        view->renderer.renderMode = RENDER_3D;
        view->renderer.volumeVisible = 1;
        view->runGL([] { view->renderer.loadTextures(); });
        view->rendersettings_renderquality_slot(1.0f);
        view->redraw_event();
        viewSize = size;
    }
    return *view;
}

// The whole movie: Arg 0 the frame size, Arg 1 the threads (1 = frames
// written on the GUI thread, 0 = every core).
void BM_RotationMovie(benchmark::State& state)
{
    QtGLWidget& v = viewOf(int(state.range(0)));
    const int previous = Parallel::limitThreads(int(state.range(1)));
    for (auto _ : state) {
        QTemporaryDir dir;
        v.movie_rotmovie_slot(nullptr, 8, 0, dir.path(), 0, 1, 0, 360.0f);
        state.PauseTiming();
        if (QDir(dir.path()).entryList(QDir::Files).size() != 46)
            state.SkipWithError("the movie did not write 46 frames");
        state.ResumeTiming();
    }
    Parallel::limitThreads(previous);
    state.counters["fps"] = benchmark::Counter(46.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// The floor: the same 46 frames rendered, read back and scaled as the movie
// does, with its event pump, nothing encoded or written.
void BM_RenderAndReadBackProbe(benchmark::State& state)
{
    QtGLWidget& v = viewOf(int(state.range(0)));
    for (auto _ : state)
        for (int k = 0; k < 46; ++k) {
            v.renderer.setRotationKeepScale(0.0f, float(8 * k), 0.0f);
            v.redraw_event();
            benchmark::DoNotOptimize(v.calls().grabFrame());
            // The movie's pump: the repaint redraw_event asked for runs here.
            QCoreApplication::processEvents();
        }
    state.counters["fps"] = benchmark::Counter(46.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// Milliseconds per frame of each stage, measured one after the other.
void BM_FrameStages(benchmark::State& state)
{
    QtGLWidget& v = viewOf(int(state.range(0)));
    QTemporaryDir dir;
    using clock = std::chrono::steady_clock;
    double render = 0, read = 0, scale = 0, encode = 0, write = 0;
    int frames = 0;
    for (auto _ : state) {
        v.renderer.setRotationKeepScale(0.0f, float(8 * (frames % 46)), 0.0f);
        auto t0 = clock::now();
        v.redraw_event();
        glFinish();
        auto t1 = clock::now();
        const int w = v.renderer.viewportWidth, h = v.renderer.viewportHeight;
        std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        auto t2 = clock::now();
        const QImage image = FrameGeometry::grabImage(pixels.data(), w, h, v.volumeData.maxRes);
        auto t3 = clock::now();
        const QByteArray png = MovieFrameWriter::encode(image);
        auto t4 = clock::now();
        MovieFrameWriter::writeFile(QDir(dir.path()).filePath(QStringLiteral("frame.png")), png);
        auto t5 = clock::now();
        auto ms = [](clock::time_point a, clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        render += ms(t0, t1), read += ms(t1, t2), scale += ms(t2, t3), encode += ms(t3, t4), write += ms(t4, t5);
        ++frames;
    }
    state.counters["render_ms"] = render / frames;
    state.counters["readback_ms"] = read / frames;
    state.counters["scale_ms"] = scale / frames;
    state.counters["encode_ms"] = encode / frames;
    state.counters["write_ms"] = write / frames;
}

} // namespace

BENCHMARK(BM_RotationMovie)->ArgsProduct({{512, 1024}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderAndReadBackProbe)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FrameStages)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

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
