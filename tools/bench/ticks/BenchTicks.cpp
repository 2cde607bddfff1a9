// Tick throughput of the quote path: raw 401 payloads through the feed, the
// product list, the open and pending order lists and an account
// recomputation whenever an order changed, at 1,000 and at 10,000 open
// orders (200 pending); against a bare loop that only parses the 45 bytes,
// in the same run. Heap allocations inside the timed loop are counted at
// malloc and reported per tick; the account's figures are checked against a
// sum taken afresh from the orders.

#include "UCustBills.h"
#include "UCustomers.h"
#include "UIPClientX.h"
#include "UProducts.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"
#include "UMallocCount.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Times two benchmarks over one shared set of encoded ticks and prints how many times longer the
// full path takes than decoding alone. Each call of the quote-path benchmark builds its own wired
// terminal, plays the payloads once untimed, then times whole passes over them. It leaves the
// allocation rate and the result check in globals, while the reporter collects times by benchmark
// name. main joins the two by open-order count, so the benchmarks have to run before it reads
// either. Only the result check decides the exit code.
constexpr int kProducts = 200;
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

    // The lambda and the account keep addresses of members, so the object must stay where it was
    // built; a copy would still point into the old one.
    explicit TQuotePath(int OpenPerProduct)
    {
        for (int i = 0; i < kProducts; ++i) {
            auto* p = static_cast<TProductItem*>(Products.Add());
            p->Symbol = p->DSymbol = SymbolOf(i);
            // In each block of ten products, eight get type 1, index 8 gets type 2 and index 9
            // type 3: 160, 20 and 20 of the 200.
            p->itype = i % 10 == 9 ? 3 : (i % 10 == 8 ? 2 : 1); // a few inverted and cross products
            p->RefSymbol = p->CurrRefSymbol = SymbolOf(0);
            p->Digit = 5;
            p->dUnit = 0.0001;
            Feed.AddSymbol(p->Symbol, p->DSymbol, p->Pips, p->dUnit);
        }
        // One counter numbers both lists, so no bill number repeats. With 5 open orders per
        // product, product 0 takes B000000 to B000004 as open and B000005 as pending, and product
        // 1 starts at B000006.
        int n = 0;
        for (int i = 0; i < kProducts; ++i) {
            for (int k = 0; k < OpenPerProduct; ++k)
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
    // The account's floating result summed afresh from the orders.
    double ExactMTMpl() const
    {
        double sum = 0;
        for (int i = 0; i < Open.Count(); ++i)
            sum += Open.GetItem(i)->MTMpl;
        return sum;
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
    // The fixed seed gives the same payloads on every run, so timings stay comparable.
    QRandomGenerator rng(1218);
    std::vector<double> price(kProducts, 1.1);
    std::vector<QByteArray> out;
    out.reserve(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        const int s = int(rng.bounded(kProducts));
        // bounded(7) yields 0 to 6, so a step is -3 to +3 times 0.00001: a draw of 5 moves 1.10000
        // to 1.10002, and a draw of 3 leaves the price as it was.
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
    // Built on the first call and kept, so both benchmarks replay identical bytes.
    static const std::vector<QByteArray> p = MakePayloads();
    return p;
}

std::map<int, double> GAllocsPerTick; // by open orders
// Once false it stays false; a later good run does not restore it.
bool GFiguresRight = true;

void BM_QuotePath(benchmark::State& state)
{
    // Integer division: arguments should be multiples of 200. 1000 gives 5 orders per product, but
    // 1100 would also give 5 and still be reported as 1100.
    const int perProduct = int(state.range(0)) / kProducts;
    TQuotePath path(perProduct);
    const auto& payloads = Payloads();
    for (const QByteArray& p : payloads) // warm-up: indexes, rings, caches
        path.Feed.ReceiveQuote(401, p.constData(), int(p.size()));
    // Read after the set-up and warm-up, so their allocations stay out of the figure.
    const int64_t before = vel_bench::MallocCount();
    long long ticks = 0;
    for (auto _ : state) {
        for (const QByteArray& p : payloads)
            path.Feed.ReceiveQuote(401, p.constData(), int(p.size()));
        ticks += kTicks;
    }
    // The library may call this function several times while it settles the iteration count; the
    // last call's figure replaces earlier ones.
    GAllocsPerTick[int(state.range(0))] = double(vel_bench::MallocCount() - before) / double(ticks);
    // The tolerance is absolute near zero and relative for large sums: 0.000001 at 0, about 0.1 at
    // 100,000.
    if (std::abs(path.Customer.MTMpl - path.ExactMTMpl()) > 1e-6 * (1 + std::abs(path.ExactMTMpl()))) {
        std::fprintf(stderr, "bench_ticks: account floating result %.6f, orders sum to %.6f\n", path.Customer.MTMpl,
            path.ExactMTMpl());
        GFiguresRight = false;
    }
    state.SetItemsProcessed(ticks);
    // Includes the recalculations of the warm-up pass.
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
        // Keeps the compiler from dropping the decode loop as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

BENCHMARK(BM_QuotePath)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates such as means are left out, and with repetitions the last run wins. Units
        // other than millisecond are taken as microseconds, so a benchmark registered in another
        // unit needs its own factor here.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                FTimes[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e3 : 1.0);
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
    benchmark::Shutdown();
    const auto bare = reporter.FTimes.find("BM_BareParse");
    bool ok = GFiguresRight;
    for (int open : { 1000, 10000 }) {
        // Must match the library's run name exactly; a run filtered out on the command line is
        // simply not printed.
        const auto full = reporter.FTimes.find("BM_QuotePath/" + std::to_string(open));
        if (full == reporter.FTimes.end() || bare == reporter.FTimes.end() || bare->second <= 0)
            continue;
        // An iteration of 20,000 microseconds gives 8192 / 0.02 = 409,600 ticks per second.
        const double perSecond = kTicks / (full->second / 1e6);
        const double allocs = GAllocsPerTick[open];
        std::printf("%d open, %d pending orders: quote path %.0f ticks/s, %.1fx the bare parse, %.4f allocations per tick\n",
            open, kProducts * kPendingPerProduct, perSecond, full->second / bare->second, allocs);
        if (open == 10000) {
            // The comparison is exact: one allocation in 819,200 ticks prints as 0.0000 yet counts
            // as OVER. Missing a goal changes the text, not the exit code.
            const bool fast = perSecond >= 300000, lean = allocs == 0;
            std::printf("  goal at 10,000 open: >= 300000 ticks/s %s, 0 allocations per tick %s\n",
                fast ? "OK" : "UNDER", lean ? "OK" : "OVER");
        }
    }
    std::printf("account figures against the orders: %s\n", GFiguresRight ? "right" : "WRONG");
    return ok ? 0 : 1;
}
