// Full redraw of a 1600 x 900 chart (price window and three indicator
// windows, 299 visible bars of 1,500) next to drawing the same candles alone
// with plain QPainter lines and rectangles into an image of the same size.
// Both sides end with the picture painted onto their widget, so the copy to
// the window is timed too. Prints the median of each and their ratio.

#include "TGP.h"
#include "UIndicators.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// kScale is the width of one bar in pixels: (1600 - 55 - 50) / 5 gives the 299 visible bars.
constexpr int kWidth = 1600, kHeight = 900, kBars = 1500, kScale = 5;

// Parallel columns: the same index in each vector belongs to the same bar.
struct TBars {
    std::vector<double> Date, Time, Open, High, Low, Close;
};

TBars MakeBars()
{
    TBars b;
    // A fixed seed gives the same bars in every run, so timings of different runs compare the same
    // picture.
    uint64_t seed = 12345;
    auto rnd = [&] {
        // The multiplication wraps at 64 bits. Dropping 11 bits leaves 53, which a double holds
        // exactly, so the result lies in 0 to just below 1.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    double price = 1.3000;
    for (int i = 0; i < kBars; ++i) {
        const double open = price;
        // One step moves the price by at most 0.002 either way, and the floor of 0.5 keeps it
        // positive.
        price = std::max(0.5, price + (rnd() - 0.5) * 0.004);
        // Dates as yyyymmdd with 28 days in every month, so each one exists and they rise: bar 27
        // is 20100128, bar 28 is 20100201 and bar 336 is 20110101.
        b.Date.push_back(20100101 + i % 28 + 100 * (i / 28 % 12) + 10000 * (i / 336));
        b.Time.push_back(0);
        b.Open.push_back(open);
        b.Close.push_back(price);
        // High and low are pushed outwards from the body, so low <= open, close <= high holds for
        // every bar.
        b.High.push_back(std::max(open, price) + rnd() * 0.001);
        b.Low.push_back(std::min(open, price) - rnd() * 0.001);
    }
    return b;
}

const TBars& Bars()
{
    static const TBars b = MakeBars();
    return b;
}

struct TChart {
    QWidget Host;
    TGP* Gp = nullptr;
    TIndicators Lib;

    // The library is filled before the chart gets it, and the series are loaded before the
    // indicators are added and rebuilt, so the rebuild has both formulas and data to work on.
    TChart()
    {
        auto add = [this](const char* name, const char* text) {
            TIndicator* ind = Lib.AddIndicator(QString::fromLatin1(name), QString());
            ind->SProgram = QString::fromLatin1(text);
        };
        add("MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;");
        add("KDJ", "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;");
        add("RSI", "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),14,1)/SMA(ABS(CLOSE-LC),14,1)*100;");
        Host.resize(kWidth, kHeight);
        Gp = new TGP(&Host);
        Gp->setGeometry(0, 0, kWidth, kHeight);
        Host.show();
        Gp->SetIndicators(&Lib);
        Gp->SetScale(kScale);
        const TBars& b = Bars();
        Gp->Reset();
        Gp->Digits = 4;
        Gp->SetSeries(QStringLiteral("date"), b.Date, false, kBars);
        Gp->SetSeries(QStringLiteral("time"), b.Time, false, kBars);
        Gp->SetSeries(QStringLiteral("open"), b.Open, false, kBars);
        Gp->SetSeries(QStringLiteral("high"), b.High, false, kBars);
        Gp->SetSeries(QStringLiteral("low"), b.Low, false, kBars);
        Gp->SetSeries(QStringLiteral("close"), b.Close, true, kBars);
        Gp->SetTechWindows(1);
        // These names have to match the ones registered in Lib above.
        for (const char* n : {"MACD", "KDJ", "RSI"})
            Gp->AddIndicator(QString::fromLatin1(n), false);
        Gp->RebuildIndicators();
    }
};

// Pixels of a colour in a band of rows of a picture.
int CountColour(const QImage& img, QRgb c, int top, int bottom)
{
    int n = 0;
    // The band is clipped to the picture, so rows outside it count nothing. The mask leaves alpha
    // out of the comparison.
    for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

// The argument turns the board and the tab bar on (1) or off (0). The picture is checked before
// timing starts, so that an empty chart cannot pass for a fast one.
void BM_ChartRedraw(benchmark::State& state)
{
    TChart chart;
    TGP& gp = *chart.Gp;
    gp.SetShowBoard(state.range(0) != 0);
    gp.SetShowTab(state.range(0) != 0);
    gp.Redraw();
    // Four is the price window plus the three indicators.
    if (gp.TechWindows() != 4) {
        state.SkipWithError("the chart did not get its three indicator windows");
        return;
    }
    // Candles in the price window, lines in each indicator window: pixels
    // other than the black background in each.
    const QImage shot = gp.grab().toImage();
    int top = 0;
    for (int w = 0; w < 4; ++w) {
        const int h = gp.WindowHeights[size_t(w)];
        // Ink is the window's area less its black pixels. A window of 100 rows by 1600 columns has
        // 160,000 pixels, so at most 158,000 may be black.
        const int ink = h * shot.width() - CountColour(shot, qRgb(0, 0, 0), top, top + h);
        if (ink < 2000) {
            state.SkipWithError("a window of the chart is empty");
            return;
        }
        top += h;
    }
    for (auto _ : state) {
        gp.Redraw();
        // repaint() paints at once; update() would only queue the painting, and no event loop runs
        // here to carry it out.
        gp.repaint();
    }
    state.counters["visible_bars"] = double(gp.PrevWidth - 55 - 50) / gp.Scale();
}

// Shows its picture, as the chart shows its back buffer.
class TPictureWidget final : public QWidget {
public:
    QImage Picture{kWidth, kHeight, QImage::Format_RGB32};
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, Picture); }
};

// The same visible candles with QPainter: a wick line and a body rectangle.
void BM_PlainCandles(benchmark::State& state)
{
    const TBars& b = Bars();
    TPictureWidget widget;
    widget.resize(kWidth, kHeight);
    widget.show();
    QImage& img = widget.Picture;
    const int plotW = kWidth - 55, plotH = kHeight * 2 / 5;
    // With the sizes above this gives 299 visible bars, from bar 1201 to bar 1499.
    const int visible = (plotW - 50) / kScale, first = kBars - visible;
    for (auto _ : state) {
        // Each round clears the image and works out the price range again, so it pays for a full
        // redraw.
        img.fill(Qt::black);
        QPainter p(&img);
        const auto [lo, hi] = std::minmax_element(b.Low.begin() + first, b.Low.end());
        const double mn = *lo, mx = *std::max_element(b.High.begin() + first, b.High.end());
        (void)hi;
        // Pixels per unit of price: the lowest low lands on row plotH and the highest high on row
        // 0.
        const double k = plotH / (mx - mn);
        auto y = [&](double v) { return int(plotH - (v - mn) * k); };
        for (int i = first; i < kBars; ++i) {
            const int x = (i - first) * kScale;
            // A bar that closes where it opened counts as rising.
            const bool up = b.Close[size_t(i)] >= b.Open[size_t(i)];
            const QColor c = up ? QColor(255, 60, 60) : QColor(0, 230, 0);
            p.setPen(c);
            // The body is 4 pixels wide and leaves one column free before the next bar; the wick
            // runs through its third column.
            p.drawLine(x + kScale / 2, y(b.High[size_t(i)]), x + kScale / 2, y(b.Low[size_t(i)]));
            // Rows grow downwards, so the higher price gives the top. A body without height is
            // still drawn one row high.
            const int top = y(std::max(b.Open[size_t(i)], b.Close[size_t(i)]));
            const int bottom = y(std::min(b.Open[size_t(i)], b.Close[size_t(i)]));
            p.fillRect(x, top, kScale - 1, std::max(bottom - top, 1), c);
        }
        // Painting on the image has to end before the widget draws from it; otherwise p would stay
        // active until the end of the round.
        p.end();
        widget.repaint();
    }
    if (CountColour(img, qRgb(255, 60, 60), 0, plotH) < 500)
        state.SkipWithError("no candles were drawn");
}

// The repetitions make the library report a median, which TMedianReporter picks up; the arguments
// put /0 and /1 into the names that main looks for.
BENCHMARK(BM_ChartRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainCandles)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Keeps the median of every benchmark for the ratio line.
class TMedianReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Medians; // benchmark name -> us
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Single repetitions and other aggregates are passed over. The key is the function name
        // plus its arguments, such as BM_ChartRedraw/0, and the time is in the benchmark's own
        // unit, here microseconds.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                Medians[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // QApplication chooses its platform plugin when constructed, so this has to come first. The
    // offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a name that did not run gives 0, and the table is then skipped, which also avoids
    // dividing by zero.
    const double plain = reporter.Medians["BM_PlainCandles"];
    if (plain > 0) {
        std::printf("\n%-34s %12s %8s\n", "median", "us", "ratio");
        std::printf("%-34s %12.1f %8s\n", "plain QPainter candles", plain, "1.00x");
        for (const auto& [arg, label] : {std::pair{"/0", "chart redraw (4 windows)"},
                                         std::pair{"/1", "chart redraw + board and tab bar"}}) {
            const double t = reporter.Medians[std::string("BM_ChartRedraw") + arg];
            std::printf("%-34s %12.1f %7.2fx\n", label, t, t / plain);
        }
        // Only the run without board and tab bar is held to the goal: 2.5 prints "met", 2.0 or
        // less "moonshot met".
        const double ratio = reporter.Medians["BM_ChartRedraw/0"] / plain;
        std::printf("goal: chart redraw at most 3x the plain candles (moonshot 2x): %s\n",
                    ratio <= 2 ? "moonshot met" : ratio <= 3 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
