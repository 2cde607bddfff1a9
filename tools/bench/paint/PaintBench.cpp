// Painting a formula window: candles with gradient bodies and a moving
// average over a full window. The baseline fills a gradient per body, which
// the painter avoids by preparing one strip per record.
#include "UCanvas.h"
#include "UGradientFill.h"
#include "gongsi.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBars = 2000;

void LoadWave(TGS& gs)
{
    std::vector<double> open(kBars), close(kBars), high(kBars), low(kBars);
    for (int i = 0; i < kBars; ++i) {
        open[size_t(i)] = 100 + 10 * std::sin(i * 0.05);
        close[size_t(i)] = open[size_t(i)] + ((i % 3) - 1) * 0.7;
        high[size_t(i)] = std::max(open[size_t(i)], close[size_t(i)]) + 0.5;
        low[size_t(i)] = std::min(open[size_t(i)], close[size_t(i)]) - 0.5;
    }
    gs.SetSeries("open", open.data(), kBars);
    gs.SetSeries("high", high.data(), kBars);
    gs.SetSeries("low", low.data(), kBars);
    gs.SetSeries("close", close.data(), kBars);
}

void BM_PaintCandlesAndAverage(benchmark::State& state)
{
    TGS gs;
    LoadWave(gs);
    gs.IsTimeSharing = false;
    gs.IsPriceWindow = true;
    gs.Compile("MA20:MA(CLOSE,20)");
    QImage img(1200, 400, QImage::Format_RGB32);
    const double bw = double(state.range(0));
    for (auto _ : state) {
        img.fill(Qt::black);
        TCanvas c(img);
        c.SetBrushColor(0);
        gs.PlotRect = QRect();
        gs.PaintWindow(c, kBars - int(1100 / bw), bw, -1, -1);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PaintCandlesAndAverage)->Arg(4)->Arg(12);

// Baseline: one gradient filled for every body instead of one per record.
void BM_BaselineGradientPerBody(benchmark::State& state)
{
    QImage img(1200, 400, QImage::Format_RGB32);
    const int bw = int(state.range(0));
    const int bodies = 1100 / bw;
    for (auto _ : state) {
        img.fill(Qt::black);
        TCanvas c(img);
        for (int i = 0; i < bodies; ++i) {
            QImage strip(bw - 2 > 0 ? bw - 2 : 1, 40, QImage::Format_RGB32);
            GradientFill(&strip, 0x0000FF, 0, 1);
            c.StretchDraw(i * bw, 100, i * bw + bw - 2, 140, strip);
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_BaselineGradientPerBody)->Arg(4)->Arg(12);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
