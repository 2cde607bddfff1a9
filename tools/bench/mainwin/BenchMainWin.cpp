// Ticks through the whole main window, offscreen, logged in to the in-process
// simulated server with 50 products and 200 open positions, one chart area:
// the time inside TickUpdate by stage (boards, charts, account figures) at
// 1,000 ticks a second, and the event loop's delay meanwhile. The Google
// benchmarks compare one tick road with the bare status-line formatting it
// contains, measured in the same run.

#include "ToolsUtils.h"
#include "UAppDM.h"
#include "UClientConfig.h"
#include "UCustBills.h"
#include "UExplorer.h"
#include "USimAccount.h"
#include "USimFullAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "USoftDistribution.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kProducts = 50;
constexpr int kOpenBills = 200;
constexpr int kTicksPerSecond = 1000;
constexpr int kRunMs = 3000;

struct TSetup {
    QTemporaryDir Dir;
    TSimServer Server;
    TSimAccount Account;
    std::unique_ptr<TAppDM> DM;
    std::unique_ptr<TfrmExplorer> Window;
    int Next = 0;

    bool Start()
    {
        TSimFullAccount::Fill(Account, kProducts, kOpenBills, 0);
        TSimTradeTable::Install(Server, Account);
        const QHostAddress local(QStringLiteral("127.0.0.1"));
        if (!Server.Listen(TSimServer::svTrade, 0, { local }) || !Server.Listen(TSimServer::svQuote, 0, { local }))
            return false;
        WriteFolder();
        DebugMode = true;
        DM = std::make_unique<TAppDM>(Dir.path());
        QString msg;
        int line = 0, server = 0;
        if (!DM->DataModuleCreate(&msg)
            || !DM->Login(Account.CustId, QStringLiteral("123456"), TAppDM::atPractice, line, server, msg)
            || !DM->LoadAccountData(msg)) {
            std::fprintf(stderr, "bench_mainwin: login failed: %s\n", qPrintable(msg));
            return false;
        }
        Window = std::make_unique<TfrmExplorer>(*DM);
        Window->resize(1400, 900);
        Window->show();
        Window->Timer_IdleTimer();
        return WaitFor([&] { return !Server.Links(TSimServer::svQuote).isEmpty(); }, 3000);
    }

    void WriteFolder()
    {
        TSoftDistribution d;
        d.SoftName = QStringLiteral("bench");
        d.TradeHost = d.TradeHostB = QStringLiteral("127.0.0.1");
        QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
        qsizetype len = 0;
        d.WriteObjectToBuf(bytes.data(), bytes.size(), len);
        QFile f(Dir.path() + QStringLiteral("/Distribution.dst"));
        f.open(QIODevice::WriteOnly);
        f.write(bytes.left(len));
        f.close();
        QFile ini(Dir.path() + QStringLiteral("/CntConfig.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[SvrConfig]\nKVX_Host=127.0.0.1\nTrade_Port=%1\nTick_Port=%2\n"
                                 "TickCenter_Host=127.0.0.1\nTickCenter_Port=1\n[Client]\nNewsHost=127.0.0.1:1\n")
                      .arg(Server.Port(TSimServer::svTrade))
                      .arg(Server.Port(TSimServer::svQuote))
                      .toUtf8());
    }

    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    }

    TTickRec NextTick()
    {
        const auto* p = static_cast<const TProductItem*>(DM->Products->Items(Next % DM->Products->Count()));
        TTickRec t {};
        SetTickSymbol(t, p->Symbol);
        const double step = (Next % 20 - 10) * 1e-4;
        t.Bid = p->Bid + step;
        t.Ask = p->Ask + step;
        t.High = t.Ask;
        t.Low = t.Bid;
        t.Time = uint32_t(1000 + Next);
        ++Next;
        return t;
    }
};

TSetup* Setup = nullptr;

void BM_TickRoad(benchmark::State& state)
{
    TfrmExplorer& w = *Setup->Window;
    for (auto _ : state) {
        const TTickRec t = Setup->NextTick();
        bool changed = false;
        Setup->DM->OpenBills->UpdateTick(t, changed);
        w.TickUpdate(w.Observer.get(), &t);
    }
}
BENCHMARK(BM_TickRoad);

void BM_BaselineStatusText(benchmark::State& state)
{
    double v = 1234.5;
    for (auto _ : state) {
        QString s;
        for (int i = 0; i < 7; ++i)
            s += FormatAmount(v + i, 2, false);
        benchmark::DoNotOptimize(s);
        v += 0.01;
    }
}
BENCHMARK(BM_BaselineStatusText);

double Percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1000.0;
}

void RunAtRate()
{
    TfrmExplorer& w = *Setup->Window;
    std::vector<qint64> boards, charts, account, total, lag;
    w.OnTickTimed = [&](const TfrmExplorer::TTickStageTimes& t) {
        boards.push_back(t.Boards);
        charts.push_back(t.Charts);
        if (t.OrdersMoved)
            account.push_back(t.Account);
        total.push_back(t.Boards + t.Charts + t.Account);
    };
    QEventLoop loop;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    int sent = 0;
    // One tick per millisecond; a late timer sends what is due.
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const qint64 due = since.elapsed() * kTicksPerSecond / 1000;
        QByteArray batch;
        for (; sent < due; ++sent) {
            QByteArray b(TickRecSize, '\0');
            const TTickRec t = Setup->NextTick();
            EncodeTickRec(t, b.data());
            Setup->Server.PushQuote(401, b);
        }
    });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer probeClock;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lag.push_back(std::max<qint64>(0, probeClock.nsecsElapsed() - 5'000'000));
        probeClock.restart();
    });
    since.start();
    probeClock.start();
    feed.start(1);
    probe.start(5);
    QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
    loop.exec();
    feed.stop();
    probe.stop();
    Setup->WaitFor([] { return false; }, 200);
    w.OnTickTimed = {};
    std::printf("through the window: %d ticks sent, %zu handled, %zu moved orders\n", sent, total.size(),
        account.size());
    std::printf("  TickUpdate total   median %8.1f us  p99 %8.1f us  (goal p99 < 2000 us)\n",
        Percentile(total, 0.5), Percentile(total, 0.99));
    std::printf("  boards             median %8.1f us  p99 %8.1f us\n", Percentile(boards, 0.5),
        Percentile(boards, 0.99));
    std::printf("  charts             median %8.1f us  p99 %8.1f us\n", Percentile(charts, 0.5),
        Percentile(charts, 0.99));
    std::printf("  account figures    median %8.1f us  p99 %8.1f us\n", Percentile(account, 0.5),
        Percentile(account, 0.99));
    std::printf("  event-loop delay   median %8.1f us  p99 %8.1f us  (5 ms probe timer)\n", Percentile(lag, 0.5),
        Percentile(lag, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetFormatLocale(QLocale::c());
    TSetup setup;
    if (!setup.Start()) {
        std::fprintf(stderr, "bench_mainwin: the window did not start\n");
        return 1;
    }
    Setup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunAtRate();
    Setup = nullptr;
    setup.Window.reset();
    setup.DM->DataModuleDestroy();
    return 0;
}
