// Tick throughput of the quote path: raw 401 payloads through the feed, the
// product list, the open and pending order lists and an account
// recomputation whenever an order changed; against a bare loop that only
// parses the 45 bytes, in the same run. Heap allocations inside the timed
// loop are counted and reported per tick.

#include "UCustBills.h"
#include "UCustomers.h"
#include "UIPClientX.h"
#include "UProducts.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long long> GAllocations { 0 };

} // namespace

void* operator new(std::size_t n)
{
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kProducts = 200;
constexpr int kOpenPerProduct = 5;   // 1,000 open orders
constexpr int kPendingPerProduct = 1; // 200 pending orders
constexpr int kTicks = 8192;          // distinct payloads, fed round-robin

QString SymbolOf(int i) { return QString::asprintf("S%03dUSD", i); }

// The terminal's quote path, as the data module wires it.
struct TQuotePath {
    TProducts Products;
    TCustBills Open { false };
    TCustBills Pending { true };
    TCustomerItem Customer;
    TTickContainer Feed;
    TTickUpdateObserver Window;
    long long Recalcs = 0;

    TQuotePath()
    {
        for (int i = 0; i < kProducts; ++i) {
            auto* p = static_cast<TProductItem*>(Products.Add());
            p->Symbol = p->DSymbol = SymbolOf(i);
            p->itype = i % 10 == 9 ? 3 : (i % 10 == 8 ? 2 : 1); // a few inverted and cross products
            p->RefSymbol = p->CurrRefSymbol = SymbolOf(0);
            p->Digit = 5;
            p->dUnit = 0.0001;
            Feed.AddSymbol(p->Symbol, p->DSymbol, p->Pips, p->dUnit);
        }
        int n = 0;
        for (int i = 0; i < kProducts; ++i) {
            for (int k = 0; k < kOpenPerProduct; ++k)
                Order(Open, n++, i, 1);
            for (int k = 0; k < kPendingPerProduct; ++k)
                Order(Pending, n++, i, 2);
        }
        Customer.CustId = "C1001";
        Customer.Balance = 100000;
        Customer.OpenBills = &Open;
        Customer.PendingBills = &Pending;
        Open.Products = Pending.Products = &Products;
        Window.OnTickUpdate = [this](TTickUpdateObserver*, const TTickRec* t) {
            Customer.RecalcOnTick(*t, false);
            Recalcs += Customer.Recalculated;
        };
        Feed.AddObserver(&Products);
        Feed.AddObserver(&Open);
        Feed.AddObserver(&Pending);
        Feed.AddObserver(&Window);
        // Delivery needs an active feed; no server is reached in the loop.
        Feed.Host = QStringLiteral("127.0.0.1");
        Feed.Port = 1;
        Feed.Client()->ConnectTimeout = 1;
        Feed.SetActive(true);
    }
    void Order(TCustBills& List, int N, int Product, int State)
    {
        TCustBillItem* b = List.AddBill(QString::asprintf("B%06d", N));
        b->CustId = "C1001";
        b->Symbol = SymbolOf(Product);
        b->itype = N % 2;
        b->State = State;
        b->Amount = 100000;
        b->OpenPrice = 1.1;
        b->dUnit = 0.0001;
        b->usedMrg = 1000;
    }
};

std::vector<QByteArray> MakePayloads()
{
    QRandomGenerator rng(1218);
    std::vector<double> price(kProducts, 1.1);
    std::vector<QByteArray> out;
    out.reserve(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        const int s = int(rng.bounded(kProducts));
        price[size_t(s)] += (int(rng.bounded(7)) - 3) * 0.00001;
        TTickRec t {};
        SetTickSymbol(t, SymbolOf(s));
        t.Bid = price[size_t(s)];
        t.Ask = t.Bid + 0.0002;
        t.High = t.Ask;
        t.Low = t.Bid;
        t.Time = 1700000000u + quint32(i);
        t.Direction = 1;
        QByteArray b(int(TickRecSize), '\0');
        EncodeTickRec(t, b.data());
        out.push_back(b);
    }
    return out;
}

const std::vector<QByteArray>& Payloads()
{
    static const std::vector<QByteArray> p = MakePayloads();
    return p;
}

double GAllocsPerTick = -1;

void BM_QuotePath(benchmark::State& state)
{
    TQuotePath path;
    const auto& payloads = Payloads();
    for (const QByteArray& p : payloads) // warm-up: indexes, rings, caches
        path.Feed.ReceiveQuote(401, p.constData(), int(p.size()));
    const long long before = GAllocations.load();
    long long ticks = 0;
    for (auto _ : state) {
        for (const QByteArray& p : payloads)
            path.Feed.ReceiveQuote(401, p.constData(), int(p.size()));
        ticks += kTicks;
    }
    GAllocsPerTick = double(GAllocations.load() - before) / double(ticks);
    benchmark::DoNotOptimize(path.Customer.Equity);
    state.SetItemsProcessed(ticks);
    state.counters["recalcs"] = double(path.Recalcs);
}

void BM_BareParse(benchmark::State& state)
{
    const auto& payloads = Payloads();
    for (auto _ : state) {
        double sum = 0;
        for (const QByteArray& p : payloads) {
            for (qsizetype off = 0; off + TickRecSize <= p.size(); off += TickRecSize) {
                TTickRec t;
                DecodeTickRec(p.constData() + off, TickRecSize, t);
                sum += t.Bid;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

BENCHMARK(BM_QuotePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                FTimes[r.run_name.function_name] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e3 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> FTimes; // microseconds per iteration
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto full = reporter.FTimes.find("BM_QuotePath");
    const auto bare = reporter.FTimes.find("BM_BareParse");
    if (full != reporter.FTimes.end() && bare != reporter.FTimes.end() && bare->second > 0) {
        const double perSecond = kTicks / (full->second / 1e6);
        std::printf("ticks per second: quote path %.0f (goal >= 200000) %s, bare parse %.0f\n", perSecond,
            perSecond >= 200000 ? "OK" : "UNDER", kTicks / (bare->second / 1e6));
        std::printf("ratio quote path/bare parse: %.1f\n", full->second / bare->second);
        std::printf("heap allocations per tick after warm-up: %.4f (goal 0) %s\n", GAllocsPerTick,
            GAllocsPerTick == 0 ? "OK" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
