// Milliseconds per repaint of the 16-bit curve widget at 600 x 500 pixels,
// the histogram a 16-bit microscopy stack gives (a background peak, a broad
// signal, every bin filled), on the log and the linear scale, with the bars
// filled column by column (what the widget does) or bar by bar (the plain
// form, the same pixels); "curve only" and "bars only" split the cost, and
// "grid only" is the floor of a repaint that draws no histogram and no curve.
//
// Run: QT_QPA_PLATFORM=offscreen ./bench_transfer_QtHistoTfuncPixmap_bench
#include "QtHistoTfuncPixmap.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<QtHistoTfuncPixmap> widget(bool bars, bool curve, bool cumulative)
{
    auto w = std::make_unique<QtHistoTfuncPixmap>(65536.0f);
    w->resize(600, 500);
    for (int i = 0; i < 65536; ++i) {
        const double signal = 4000.0 * std::exp(-std::pow((i - 20000) / 6000.0, 2.0));
        w->histogram[std::size_t(i)] = 1.0 + signal + double((i * 7919) % 13);
    }
    w->histogram[0] = 5e7;
    w->histogramVisible = bars ? 1 : 0;
    w->curveVisible = curve ? 1 : 0;
    w->cumulativeVisible = cumulative ? 1 : 0;
    // A curve a user has shaped: eight control points.
    w->curve.insertPoint(8000, 60000);
    w->curve.insertPoint(20000, 30000);
    w->curve.insertPoint(30000, 5000);
    w->curve.insertPoint(42000, 9000);
    w->curve.selected = -1;
    return w;
}

void repaint(benchmark::State& state, QtHistoTfuncPixmap& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        w.paint(p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Repaint(benchmark::State& state)
{
    const auto w = widget(true, true, state.range(1) != 0);
    w->logScale = int(state.range(0));
    repaint(state, *w);
}

void BM_RepaintBarByBar(benchmark::State& state)
{
    const auto w = widget(true, true, false);
    w->logScale = int(state.range(0));
    w->batchBars = false;
    repaint(state, *w);
}

void BM_BarsOnly(benchmark::State& state)
{
    const auto w = widget(true, false, false);
    w->batchBars = state.range(0) != 0;
    repaint(state, *w);
}

void BM_CurveOnly(benchmark::State& state)
{
    const auto w = widget(false, true, false);
    repaint(state, *w);
}

void BM_GridOnly(benchmark::State& state)
{
    const auto w = widget(false, false, false);
    repaint(state, *w);
}

} // namespace

BENCHMARK(BM_Repaint)->ArgNames({"log", "cumulative"})->Args({1, 0})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintBarByBar)->ArgName("log")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarsOnly)->ArgName("byColumn")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
