// Ticks on a 200-row quote board shown offscreen: the model work of one tick
// against the bare formatting and symbol search it needs (measured in the
// same run), and a run of 100,000 ticks through the event loop that counts
// the paints per event-loop turn.

#include "ToolsUtils.h"
#include "UProducts.h"
#include "UQMRateGrid.h"
#include "USymbolKey.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 200;
constexpr int kTicks = 100000;
constexpr int kTicksPerTurn = 500;

QString SymbolOf(int i)
{
    return QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
}

std::vector<TTickRec> MakeTicks(int Count)
{
    std::vector<TTickRec> ticks(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        TTickRec& t = ticks[size_t(i)];
        t = {};
        SetTickSymbol(t, SymbolOf((i * 37) % kRows));
        t.Bid = 1.1 + (i % 1000) * 1e-5;
        t.Ask = t.Bid + 2e-4;
        t.Direction = int8_t((i % 3) - 1);
    }
    return ticks;
}

class TBoard {
public:
    TBoard()
    {
        for (int i = 0; i < kRows; ++i) {
            auto* p = static_cast<TProductItem*>(Products.Add());
            p->Symbol = SymbolOf(i);
            p->sName = p->Symbol;
            p->Seq = i;
            p->Digit = 5;
            p->State = 1;
        }
        Grid.ApplyLook();
        Grid.SetProducts(&Products);
        Grid.resize(Grid.width(), 600);
        Grid.show();
        Grid.FadeTimer().stop(); // the fade pass is not part of a tick
    }
    TProducts Products;
    TQMRateGrid Grid;
};

// Counts paint events of the board's viewport.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(o, e);
    }
};

void BM_ShowTick(benchmark::State& State)
{
    TBoard board;
    const std::vector<TTickRec> ticks = MakeTicks(4096);
    size_t i = 0;
    for (auto _ : State) {
        board.Grid.ShowTick(ticks[i++ & 4095]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowTick);

// The floor: the two price texts and a key search over the same rows.
void BM_BaselineFormatAndSearch(benchmark::State& State)
{
    std::vector<TSymbolKey> keys;
    for (int r = 0; r < kRows; ++r)
        keys.push_back(TSymbolKey::FromText(SymbolOf(r)));
    const std::vector<TTickRec> ticks = MakeTicks(4096);
    size_t i = 0;
    for (auto _ : State) {
        const TTickRec& t = ticks[i++ & 4095];
        const TSymbolKey k = TSymbolKey::FromField(t.Symbol);
        int row = 0;
        while (row < kRows && !(keys[size_t(row)] == k))
            ++row;
        QString bid = FormatPrice(t.Bid, 5, false);
        QString ask = FormatPrice(t.Ask, 5, true);
        benchmark::DoNotOptimize(row);
        benchmark::DoNotOptimize(bid);
        benchmark::DoNotOptimize(ask);
    }
}
BENCHMARK(BM_BaselineFormatAndSearch);

// 100,000 ticks, kTicksPerTurn per event-loop turn, with painting between.
void RunThroughEventLoop()
{
    TBoard board;
    TPaintCounter counter;
    board.Grid.viewport()->installEventFilter(&counter);
    QEventLoop loop;
    const std::vector<TTickRec> ticks = MakeTicks(kTicks);
    int next = 0;
    int turns = 0;
    double modelNs = 0;
    QTimer feed;
    feed.setInterval(0);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        ++turns;
        const auto t0 = std::chrono::steady_clock::now();
        for (int n = 0; n < kTicksPerTurn && next < kTicks; ++n)
            board.Grid.ShowTick(ticks[size_t(next++)]);
        modelNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (next >= kTicks) {
            feed.stop();
            QTimer::singleShot(50, &loop, &QEventLoop::quit); // let the last paint through
        }
    });
    counter.Paints = 0;
    feed.start();
    loop.exec();
    std::printf("event-loop run: %d ticks in %d turns, %.2f us model work per tick, %d paints (%.2f per turn), "
                "%d model reports\n",
        kTicks, turns, modelNs / kTicks / 1000.0, counter.Paints, double(counter.Paints) / turns,
        board.Grid.GridModel()->FlushCount());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetFormatLocale(QLocale::c());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunThroughEventLoop();
    return 0;
}
