// Login plus the full account load (200 products, 1,000 open positions, 200
// pending orders) against the simulated server on loopback, with one bare
// request round trip as the baseline of the same run.
#include "UAppDM.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UIPClientTrading.h"
#include "UProducts.h"
#include "USimAccount.h"
#include "USimFullAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "USoftDistribution.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The account is filled with these counts, and LoginAndFullLoad compares the loaded lists with the
// same constants, so a change here moves both sides together.
constexpr int kProducts = 200, kOpen = 1000, kPending = 200;

// The server and its account live on a thread of their own, so the
// terminal's waits see a real peer.
class TServerThread final {
public:
    TServerThread()
    {
        // Account and handlers are set up while no other thread can touch them. The server moves
        // next, and Listen then runs on its new thread, so its sockets belong there. The blocking
        // call returns only when Listen has finished, so Port() can be read as soon as the
        // constructor is done.
        FServer = new TSimServer;
        FAccount = new TSimAccount;
        TSimFullAccount::Fill(*FAccount, kProducts, kOpen, kPending);
        TSimTradeTable::Install(*FServer, *FAccount);
        FServer->moveToThread(&FThread);
        FThread.start();
        QMetaObject::invokeMethod(FServer, [this] { FServer->Listen(TSimServer::svTrade, 0); },
            Qt::BlockingQueuedConnection);
    }
    ~TServerThread()
    {
        // The server has to be deleted on the thread it lives on, and the blocking call needs that
        // thread's event loop, so quit() comes after it. The account goes last because the
        // handlers were installed with a reference to it.
        QMetaObject::invokeMethod(FServer, [this] { delete FServer; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
        delete FAccount;
    }
    quint16 Port() const { return FServer->Port(TSimServer::svTrade); }
    int Requests() const
    {
        int n = 0;
        // The counter is read on the server's own thread, so the read can't overlap an update
        // there. Calling this from that thread would deadlock.
        QMetaObject::invokeMethod(FServer, [&] { n = FServer->TradeRequests; }, Qt::BlockingQueuedConnection);
        return n;
    }
    QString CustId() const { return FAccount->CustId; }

private:
    QThread FThread;
    TSimServer* FServer;
    TSimAccount* FAccount;
};

bool WriteDistribution(const QString& dir, int port)
{
    TSoftDistribution d;
    d.TradeHost = QStringLiteral("127.0.0.1");
    d.TradeHostB = QStringLiteral("127.0.0.2");
    d.TradePort = port;
    d.TickPort = 1;
    QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
    qsizetype len = 0;
    if (!d.WriteObjectToBuf(bytes.data(), bytes.size(), len))
        return false;
    QFile f(dir + QStringLiteral("/Distribution.dst"));
    // Only the first len bytes of the buffer are the record. A failed write returns -1 and a short
    // one returns less than len, so both give false.
    return f.open(QIODevice::WriteOnly) && f.write(bytes.left(len)) == len;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    // nth_element reorders its input, hence the copy taken by value. An even count yields the
    // upper of the two middle values: 500 samples give index 250, the 251st smallest.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Filled by the benchmarks and printed by main after they have run. Zero means the benchmark was
// filtered out or stopped early.
double GRoundTripUs = 0, GLoginMs = 0, GRoundTrips = 0;

void RequestRoundTrip(benchmark::State& state)
{
    TServerThread server;
    TIPClientTrading client;
    client.RemoteHost = QStringLiteral("127.0.0.1");
    client.RemotePort = server.Port();
    client.Compressed = true;
    client.SetConnected(true);
    if (!client.IsConnected())
        return state.SkipWithError("no connection to the simulated server");
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        quint16 code = 0;
        QByteArray reply;
        if (!client.SendAndWait(TIPClientTrading::ProbeCode, QByteArray(64, '\0'), code, reply))
            return state.SkipWithError("request failed");
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        // The library takes seconds, while the samples are kept in microseconds: 0.0002 s is
        // stored as 200.
        state.SetIterationTime(dt.count());
        samples.push_back(dt.count() * 1e6);
    }
    GRoundTripUs = Median(samples);
    state.counters["median_us"] = GRoundTripUs;
}

void LoginAndFullLoad(benchmark::State& state)
{
    TServerThread server;
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteDistribution(dir.path(), server.Port()))
        return state.SkipWithError("cannot write the distribution record");
    TAppDM dm(dir.path());
    if (!dm.DataModuleCreate())
        return state.SkipWithError("data module not created");
    std::vector<double> samples;
    int trips = 0;
    for (auto _ : state) {
        RememberedLine = 0; // every round probes both lines, as the first login does
        // Both readings of the counter lie outside the timed span, because each one is a blocking
        // call into the server's thread.
        const int before = server.Requests();
        const auto t0 = std::chrono::steady_clock::now();
        int line = 0, serverNo = 0;
        QString msg;
        if (!dm.Login(server.CustId(), QStringLiteral("123456"), TAppDM::atPractice, line, serverNo, msg) ||
            !dm.LoadAccountData(msg))
            return state.SkipWithError(qPrintable(msg));
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(dt.count());
        samples.push_back(dt.count() * 1e3);
        trips = server.Requests() - before;
        // Exact counts are required, so a short load stops the benchmark, and so does one that
        // leaves entries of an earlier round in the lists.
        if (dm.OpenBills->Count() != kOpen || dm.PendBills->Count() != kPending || dm.Products->Count() != kProducts)
            return state.SkipWithError("the account did not load in full");
    }
    GLoginMs = Median(samples);
    GRoundTrips = trips;
    state.counters["median_ms"] = GLoginMs;
    state.counters["round_trips"] = trips;
}

// With manual time the library reports what SetIterationTime was given, which keeps the counter
// calls and checks out of the result. The fixed iteration count also fixes the number of samples
// behind each median.
BENCHMARK(RequestRoundTrip)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoginAndFullLoad)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the benchmarks use Qt's event loops and sockets.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (GLoginMs > 0) {
        std::printf("\nlogin + full account load: median %.2f ms over %.0f request round trips (goal < 100 ms)\n",
            GLoginMs, GRoundTrips);
        // Without a baseline there is nothing to divide by. A 50 ms load over a 200 us round trip
        // prints 50 * 1000 / 200 = 250 round trips.
        if (GRoundTripUs > 0)
            std::printf("bare round trip median %.1f us; the load costs %.1f bare round trips\n", GRoundTripUs,
                GLoginMs * 1000 / GRoundTripUs);
    }
    benchmark::Shutdown();
    return 0;
}
