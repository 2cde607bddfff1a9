// Runs MACD, KDJ, RSI and BOLL written in the formula language over 1,500
// and 20,000 bars, next to hand-written loops that compute the same series
// by the same rules, and prints ns per bar, the ratio of the two and the heap
// allocations of one run after the first.

#include "gongsi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

// ---- allocation counter ------------------------------------------------------

static std::atomic<long long> gAllocations{0};

void* operator new(std::size_t n)
{
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// ---- bars --------------------------------------------------------------------

struct TBars {
    std::vector<double> Open, High, Low, Close, Vol;
};

TBars MakeBars(int n)
{
    TBars b;
    uint64_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(seed >> 11) / double(1ULL << 53);
    };
    double price = 1.3000;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        price = std::max(0.5, price + (rnd() - 0.5) * 0.004);
        b.Open.push_back(open);
        b.Close.push_back(price);
        b.High.push_back(std::max(open, price) + rnd() * 0.001);
        b.Low.push_back(std::min(open, price) - rnd() * 0.001);
        b.Vol.push_back(std::floor(rnd() * 1000));
    }
    return b;
}

void LoadInputs(TGS& gs, const TBars& b)
{
    const std::pair<const char*, const std::vector<double>*> cols[] = {
        {"open", &b.Open}, {"high", &b.High}, {"low", &b.Low}, {"close", &b.Close}, {"vol", &b.Vol}};
    for (const auto& [name, v] : cols) {
        auto s = std::make_unique<Tbian>(QString::fromLatin1(name), int(v->size()));
        s->SetValues(v->data(), int(v->size()));
        gs.Inputs->Add(std::move(s));
    }
}

// ---- the indicators, in the formula language and by hand ---------------------

struct TIndicator {
    const char* Name;
    const char* Formula;
    std::vector<const char*> Outputs;
};

const TIndicator kIndicators[] = {
    {"MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;", {"dif", "dea", "macd"}},
    {"KDJ", "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
        {"k", "d", "j"}},
    {"RSI", "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),14,1)/SMA(ABS(CLOSE-LC),14,1)*100;", {"rsi"}},
    {"BOLL", "MID:MA(CLOSE,20);UPPER:MID+2*STD(CLOSE,20);LOWER:MID-2*STD(CLOSE,20);", {"mid", "upper", "lower"}},
};

using TOut = std::vector<std::vector<double>>;

// The language's EMA: the first n bars weigh by bar number.
inline double EmaStep(double x, double prev, int i, int n)
{
    return i < n ? (2 * x + (i - 1) * prev) / (i + 1) : (2 * x + (n - 1) * prev) / (n + 1);
}
inline double Div(double a, double b) { return b == 0 ? 0.0 : a / b; }

void HandMacd(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* dif = out[0].data();
    double* dea = out[1].data();
    double* macd = out[2].data();
    double e12 = c[0], e26 = c[0];
    dif[0] = e12 - e26;
    dea[0] = dif[0];
    macd[0] = (dif[0] - dea[0]) * 2;
    for (int i = 1; i < n; ++i) {
        e12 = EmaStep(c[i], e12, i, 12);
        e26 = EmaStep(c[i], e26, i, 26);
        dif[i] = e12 - e26;
        dea[i] = EmaStep(dif[i], dea[i - 1], i, 9);
        macd[i] = (dif[i] - dea[i]) * 2;
    }
}

void HandKdj(const TBars& b, TOut& out)
{
    const int n = int(b.Close.size());
    double* k = out[0].data();
    double* d = out[1].data();
    double* j = out[2].data();
    for (int i = 0; i < n; ++i) {
        double hh = -1000000.0, ll = 1000000.0;
        for (int m = std::max(0, i - 9); m <= i; ++m) { // nine bars back and bar i
            hh = std::max(hh, b.High[size_t(m)]);
            ll = std::min(ll, b.Low[size_t(m)]);
        }
        const double rsv = Div(b.Close[size_t(i)] - ll, hh - ll) * 100;
        k[i] = i == 0 ? rsv / 3 : (rsv + 2 * k[i - 1]) / 3;
        d[i] = i == 0 ? k[i] / 3 : (k[i] + 2 * d[i - 1]) / 3;
        j[i] = 3 * k[i] - 2 * d[i];
    }
}

void HandRsi(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* rsi = out[0].data();
    double up = 0, all = 0;
    for (int i = 0; i < n; ++i) {
        const double diff = c[i] - (i < 1 ? c[0] : c[i - 1]);
        const double u = std::max(diff, 0.0), a = std::fabs(diff);
        up = i == 0 ? u / 14 : (u + 13 * up) / 14;
        all = i == 0 ? a / 14 : (a + 13 * all) / 14;
        rsi[i] = Div(up, all) * 100;
    }
}

void HandBoll(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* mid = out[0].data();
    double* upper = out[1].data();
    double* lower = out[2].data();
    std::vector<double>& sd = out[3];
    constexpr int kN = 20, kW = kN - 1; // the deviation window is N - 1 bars
    double s = 0, ws = 0;
    for (int i = 0; i < n; ++i) {
        s += c[i];
        if (i >= kN)
            s -= c[i - kN];
        mid[i] = i < kN - 1 ? s / (i + 1) : s / kN;
        ws += c[i];
        if (i < kW)
            continue;
        ws -= c[i - kW];
        const double mean = ws / kW;
        double q = 0;
        for (int m = i - kW + 1; m <= i; ++m)
            q += (c[m] - mean) * (c[m] - mean);
        sd[size_t(i)] = std::sqrt(q / (kW - 1));
        if (i == kW)
            std::fill(sd.begin(), sd.begin() + kW, sd[kW]);
    }
    for (int i = 0; i < n; ++i) {
        upper[i] = mid[i] + 2 * sd[size_t(i)];
        lower[i] = mid[i] - 2 * sd[size_t(i)];
    }
}

void (*const kHand[])(const TBars&, TOut&) = {HandMacd, HandKdj, HandRsi, HandBoll};

const TBars& Bars(int n)
{
    static std::map<int, TBars> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, MakeBars(n)).first;
    return it->second;
}

std::map<std::string, long long> gAllocsPerRun;

void BM_Formula(benchmark::State& state)
{
    const TIndicator& ind = kIndicators[state.range(0)];
    const int bars = int(state.range(1));
    TGS gs;
    LoadInputs(gs, Bars(bars));
    if (!gs.Compile(QString::fromLatin1(ind.Formula))) {
        state.SkipWithError("compile failed");
        return;
    }
    gs.Run(); // the first run creates the result series
    const long long before = gAllocations.load();
    long long runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gs.Run());
        ++runs;
    }
    const long long perRun = runs ? (gAllocations.load() - before) / runs : 0;
    gAllocsPerRun[std::string(ind.Name) + "/" + std::to_string(bars)] = perRun;
    state.counters["allocs_per_run"] = double(perRun);
    state.counters["per_bar"] = benchmark::Counter(double(bars), benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
    state.SetLabel(ind.Name);
}

void BM_Hand(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int bars = int(state.range(1));
    const TBars& b = Bars(bars);
    TOut out(4, std::vector<double>(size_t(bars)));
    for (auto _ : state) {
        kHand[which](b, out);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["per_bar"] = benchmark::Counter(double(bars), benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
    state.SetLabel(kIndicators[which].Name);
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int ind = 0; ind < 4; ++ind)
        for (int bars : {1500, 20000})
            b->Args({ind, bars});
}

BENCHMARK(BM_Formula)->Apply(Args);
BENCHMARK(BM_Hand)->Apply(Args);

// Both sides must compute the same series, or the ratio means nothing.
bool CheckSameSeries()
{
    bool same = true;
    for (int ind = 0; ind < 4; ++ind) {
        const int bars = 1500;
        TGS gs;
        LoadInputs(gs, Bars(bars));
        gs.Compile(QString::fromLatin1(kIndicators[ind].Formula));
        TOut out(4, std::vector<double>(size_t(bars)));
        kHand[ind](Bars(bars), out);
        for (size_t k = 0; k < kIndicators[ind].Outputs.size(); ++k) {
            Tbian* s = gs.FindSeries(QString::fromLatin1(kIndicators[ind].Outputs[k]));
            double worst = s ? 0 : INFINITY;
            for (int i = 0; s && i < bars; ++i)
                worst = std::max(worst, std::fabs(s->Values[size_t(i)] - out[k][size_t(i)]));
            if (worst > 1e-9) {
                std::printf("%s.%s differs from the hand-written loop by %g\n", kIndicators[ind].Name,
                            kIndicators[ind].Outputs[k], worst);
                same = false;
            }
        }
    }
    return same;
}

// Keeps the best time per iteration of every benchmark for the ratio table;
// with --benchmark_repetitions the minimum is the figure least disturbed by
// other load on the machine.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times; // "MACD/1500/formula" -> ns per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const std::string& args = r.run_name.args; // "<indicator>/<bars>"
            const std::string key = r.report_label + "/" + args.substr(args.find('/') + 1)
                                    + (r.run_name.function_name == "BM_Formula" ? "/formula" : "/hand");
            const double ns = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
            auto it = Times.find(key);
            if (it == Times.end() || ns < it->second)
                Times[key] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bool same = CheckSameSeries();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-6s %6s %14s %14s %7s %15s\n", "ind", "bars", "formula ns/bar", "hand ns/bar", "ratio",
                "allocs per run");
    for (const TIndicator& ind : kIndicators)
        for (int bars : {1500, 20000}) {
            const std::string key = std::string(ind.Name) + "/" + std::to_string(bars);
            const auto f = reporter.Times.find(key + "/formula"), h = reporter.Times.find(key + "/hand");
            if (f == reporter.Times.end() || h == reporter.Times.end())
                continue;
            std::printf("%-6s %6d %14.2f %14.2f %6.2fx %15lld\n", ind.Name, bars, f->second / bars,
                        h->second / bars, f->second / h->second, gAllocsPerRun[key]);
        }
    std::printf("series equal to the hand-written loops: %s\n", same ? "yes" : "NO");
    benchmark::Shutdown();
    return same ? 0 : 1;
}
