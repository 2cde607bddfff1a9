// The formula interpreter against the best hand-written loops.
//
// 1. MA (the simple moving average), EMA, MACD, RSI, BOLL and KDJ written in
//    the formula language, over 20,000 bars (and 1,500, the chart's usual
//    history), next to one hand-written loop per indicator that computes the
//    same series: one pass, running sums where they apply, every recurrence
//    carried in a register. Prints ns per bar, the ratio of the two and the
//    heap allocations of one run after the first. Goal: 1.5x at most.
// 2. Every built-in with a window or a period at 2,000 and 20,000 bars and
//    N = 5, 50 and 500 (and the N that reach back to bar 0): the growth of
//    one run's time from the short to the long series, each run starting
//    with other data in the caches, timed in pairs. Goal: 12x at most.
//
// Each figure is the best of several repetitions, run in random order among
// all the others: the one least disturbed by other work on the machine.

#include "gongsi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

constexpr int kRepetitions = 12;
constexpr double kRatioGoal = 1.5, kGrowthGoal = 12;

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

const TBars& Bars(int n)
{
    static std::map<int, TBars> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, MakeBars(n)).first;
    return it->second;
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

// ---- the hand-written loops -------------------------------------------------

using TOut = std::vector<std::vector<double>>;

inline double Div(double a, double b) { return b == 0 ? 0.0 : a / b; }

void HandMa(const TBars& b, TOut& out)
{
    constexpr int kN = 5;
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* ma = out[0].data();
    double s = 0;
    for (int i = 0; i < kN - 1 && i < n; ++i) {
        s += c[i];
        ma[i] = s / (i + 1);
    }
    for (int i = kN - 1; i < n; ++i) {
        s += c[i] - (i >= kN ? c[i - kN] : 0.0);
        ma[i] = s / kN;
    }
}

// The language's EMA: the first n bars weigh by bar number.
template <int N> inline double EmaStep(double x, double prev, int i)
{
    return i < N ? (2 * x + (i - 1) * prev) / (i + 1) : (2 * x + (N - 1) * prev) / (N + 1);
}

void HandEma(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* e = out[0].data();
    double prev = e[0] = c[0];
    for (int i = 1; i < n; ++i)
        e[i] = prev = EmaStep<12>(c[i], prev, i);
}

void HandMacd(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* dif = out[0].data();
    double* dea = out[1].data();
    double* macd = out[2].data();
    double e12 = c[0], e26 = c[0], d = 0;
    dif[0] = 0;
    dea[0] = d = dif[0];
    macd[0] = 0;
    for (int i = 1; i < n; ++i) {
        e12 = EmaStep<12>(c[i], e12, i);
        e26 = EmaStep<26>(c[i], e26, i);
        const double f = dif[i] = e12 - e26;
        dea[i] = d = EmaStep<9>(f, d, i);
        macd[i] = (f - d) * 2;
    }
}

void HandKdj(const TBars& b, TOut& out)
{
    const int n = int(b.Close.size());
    const double *h = b.High.data(), *l = b.Low.data(), *c = b.Close.data();
    double* k = out[0].data();
    double* d = out[1].data();
    double* j = out[2].data();
    double pk = 0, pd = 0;
    for (int i = 0; i < n; ++i) {
        // ten bars: nine back and bar i; a rescan is shorter than any queue
        double hh = -1000000.0, ll = 1000000.0;
        for (int m = std::max(0, i - 9); m <= i; ++m) {
            hh = h[m] > hh ? h[m] : hh;
            ll = l[m] < ll ? l[m] : ll;
        }
        const double rsv = Div(c[i] - ll, hh - ll) * 100;
        k[i] = pk = i == 0 ? rsv / 3 : (1 * rsv + 2 * pk) / 3;
        d[i] = pd = i == 0 ? pk / 3 : (1 * pk + 2 * pd) / 3;
        j[i] = 3 * pk - 2 * pd;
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
        const double u = diff > 0 ? diff : 0.0, a = std::fabs(diff);
        up = i == 0 ? u / 14 : (1 * u + 13 * up) / 14;
        all = i == 0 ? a / 14 : (1 * a + 13 * all) / 14;
        rsi[i] = Div(up, all) * 100;
    }
}

// MA over 20 bars and the deviation over the language's 19-bar window, both
// from running sums (of the values and of their squares).
void HandBoll(const TBars& b, TOut& out)
{
    const double* c = b.Close.data();
    const int n = int(b.Close.size());
    double* mid = out[0].data();
    double* upper = out[1].data();
    double* lower = out[2].data();
    constexpr int kN = 20, kW = kN - 1;
    double s = 0, ws = 0, wq = 0, first = 0;
    for (int i = 0; i < n; ++i) {
        s += c[i] - (i >= kN ? c[i - kN] : 0.0);
        const double m = i < kN - 1 ? s / (i + 1) : s / kN;
        ws += c[i] - (i >= kW ? c[i - kW] : 0.0);
        wq += c[i] * c[i] - (i >= kW ? c[i - kW] * c[i - kW] : 0.0);
        double sd = 0;
        if (i >= kW) {
            sd = std::sqrt(std::max(0.0, (wq - ws * ws / kW) / (kW - 1)));
            if (i == kW)
                first = sd;
        }
        mid[i] = m;
        upper[i] = m + 2 * sd;
        lower[i] = m - 2 * sd;
    }
    for (int i = 0; i < kW && i < n; ++i) { // bars before the first window take its value
        upper[i] = mid[i] + 2 * first;
        lower[i] = mid[i] - 2 * first;
    }
}

struct TIndicator {
    const char* Name;
    const char* Formula;
    std::vector<const char*> Outputs;
    void (*Hand)(const TBars&, TOut&);
};

const TIndicator kIndicators[] = {
    {"MA", "MA5:MA(CLOSE,5);", {"ma5"}, HandMa},
    {"EMA", "E:EMA(CLOSE,12);", {"e"}, HandEma},
    {"MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;", {"dif", "dea", "macd"},
     HandMacd},
    {"RSI", "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),14,1)/SMA(ABS(CLOSE-LC),14,1)*100;", {"rsi"}, HandRsi},
    {"BOLL", "MID:MA(CLOSE,20);UPPER:MID+2*STD(CLOSE,20);LOWER:MID-2*STD(CLOSE,20);", {"mid", "upper", "lower"},
     HandBoll},
    {"KDJ", "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
     {"k", "d", "j"}, HandKdj},
};
constexpr int kIndicatorCount = int(std::size(kIndicators));
const int kIndicatorBars[] = {1500, 20000};

// ---- every windowed built-in ------------------------------------------------

struct TGrowthCase {
    std::string Call;
    std::string Label;
};

std::vector<TGrowthCase> GrowthCases()
{
    std::vector<TGrowthCase> out;
    auto add = [&](const std::string& call) { out.push_back({call, call}); };
    const char* withN[] = {"MA(CLOSE,%)", "SUM(VOL,%)", "WMA(CLOSE,%)", "FORECAST(CLOSE,%)", "SLOPE(CLOSE,%)",
        "XMA(CLOSE,%)", "EMA(CLOSE,%)", "SMA(CLOSE,%,1)", "REF(CLOSE,%)", "HHV(HIGH,%)", "LLV(LOW,%)",
        "HHVBARS(HIGH,%)", "LLVBARS(LOW,%)", "COUNT(CLOSE>OPEN,%)", "FILTER(CLOSE>OPEN,%)", "BACKSET(CLOSE>OPEN,%)",
        "STD(CLOSE,%)", "STDP(CLOSE,%)", "VAR(CLOSE,%)", "VARP(CLOSE,%)", "DEVSQ(CLOSE,%)", "AVEDEV(CLOSE,%)",
        "EXIST(CLOSE>OPEN,%)", "NDAY(CLOSE,OPEN,%)", "EVERY(CLOSE>OPEN,%)", "LAST(CLOSE>OPEN,%,1)",
        "UPNDAY(CLOSE,%)", "DOWNNDAY(CLOSE,%)"};
    for (const char* f : withN)
        for (const char* n : {"5", "50", "500"}) {
            std::string call = f;
            call.replace(call.find('%'), 1, n);
            add(call);
        }
    // Windows that reach back to bar 0, and sums that never exceed.
    for (const char* call : {"SUM(VOL,0)", "COUNT(CLOSE>OPEN,0)", "HHVBARS(HIGH,0)", "LLVBARS(LOW,0)",
             "SUMBARS(VOL,1000)", "SUMBARS(VOL,100000)", "SUMBARS(VOL,1000000000)", "DMA(CLOSE,0.1)",
             "BARSLASTCOUNT(CLOSE>OPEN)", "BARSLAST(CLOSE>OPEN)", "BARSSINCE(CLOSE>OPEN)", "CROSS(CLOSE,OPEN)",
             "IF(CLOSE>OPEN,HIGH,LOW)", "BETWEEN(CLOSE,LOW,HIGH)"})
        add(call);
    return out;
}

const std::vector<TGrowthCase>& Growth()
{
    static const std::vector<TGrowthCase> cases = GrowthCases();
    return cases;
}
const int kGrowthBars[] = {2000, 20000};

// ---- benchmarks ---------------------------------------------------------------

std::map<std::string, long long> gAllocsPerRun;

void SetPerBar(benchmark::State& state, int bars)
{
    state.counters["per_bar"] =
        benchmark::Counter(double(bars), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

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
    SetPerBar(state, bars);
    state.SetLabel(ind.Name);
}

void BM_Hand(benchmark::State& state)
{
    const TIndicator& ind = kIndicators[state.range(0)];
    const int bars = int(state.range(1));
    const TBars& b = Bars(bars);
    TOut out(3, std::vector<double>(size_t(bars)));
    for (auto _ : state) {
        ind.Hand(b, out);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::ClobberMemory();
    }
    SetPerBar(state, bars);
    state.SetLabel(ind.Name);
}

void IndicatorArgs(benchmark::internal::Benchmark* b)
{
    for (int ind = 0; ind < kIndicatorCount; ++ind)
        for (int bars : kIndicatorBars)
            b->Args({ind, bars});
}

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Formula)
    ->Apply(IndicatorArgs)
    ->MinTime(0.03)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Hand)
    ->Apply(IndicatorArgs)
    ->MinTime(0.03)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
// Both sides must compute the same series, or the ratio means nothing.
bool CheckSameSeries()
{
    bool same = true;
    for (const TIndicator& ind : kIndicators) {
        const int bars = 20000;
        TGS gs;
        LoadInputs(gs, Bars(bars));
        gs.Compile(QString::fromLatin1(ind.Formula));
        TOut out(3, std::vector<double>(size_t(bars)));
        ind.Hand(Bars(bars), out);
        for (size_t k = 0; k < ind.Outputs.size(); ++k) {
            Tbian* s = gs.FindSeries(QString::fromLatin1(ind.Outputs[k]));
            double worst = s ? 0 : INFINITY;
            for (int i = 0; s && i < bars; ++i)
                worst = std::max(worst, std::fabs(s->Values[size_t(i)] - out[k][size_t(i)]));
            if (!(worst <= 1e-9)) {
                std::printf("%s.%s differs from the hand-written loop by %g\n", ind.Name, ind.Outputs[k], worst);
                same = false;
            }
        }
    }
    return same;
}

// Keeps the best time per iteration of every benchmark.
class TBestReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times; // "BM_Hand/<args>" -> ns per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min" || r.error_occurred)
                continue;
            const double scale = r.time_unit == benchmark::kMicrosecond   ? 1e3
                                 : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                          : 1.0;
            Times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime() * scale;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Get(const char* fn, int a, int b) const
    {
        auto it = Times.find(std::string(fn) + "/" + std::to_string(a) + "/" + std::to_string(b));
        return it == Times.end() ? 0 : it->second;
    }
};

bool PrintIndicators(const TBestReporter& rep)
{
    bool met = true, any = false;
    std::printf("\n%-6s %6s %14s %14s %7s %15s\n", "ind", "bars", "formula ns/bar", "hand ns/bar", "ratio",
                "allocs per run");
    for (int ind = 0; ind < kIndicatorCount; ++ind)
        for (int bars : kIndicatorBars) {
            const double f = rep.Get("BM_Formula", ind, bars), h = rep.Get("BM_Hand", ind, bars);
            if (f <= 0 || h <= 0)
                continue;
            const std::string key = std::string(kIndicators[ind].Name) + "/" + std::to_string(bars);
            const bool ok = f / h <= kRatioGoal;
            any = true;
            if (bars == 20000)
                met = met && ok;
            std::printf("%-6s %6d %14.2f %14.2f %6.2fx %15lld%s\n", kIndicators[ind].Name, bars, f / bars, h / bars,
                        f / h, gAllocsPerRun[key], ok || bars != 20000 ? "" : "  over the goal");
        }
    if (!any)
        return true; // filtered out
    std::printf("goal: every indicator at 20,000 bars within %.1fx its hand-written loop: %s\n"
                "(at 1,500 bars the interpreter's fixed cost per run weighs more)\n",
                kRatioGoal, met ? "met" : "NOT met");
    return met;
}

// Other data through the caches, as a chart's run after a tick finds them:
// otherwise 2,000 bars stay in the first-level cache between runs and
// 20,000 do not, and every linear loop would seem to grow by more than the
// bar count.
void EvictCaches()
{
    static std::vector<uint64_t> other(size_t(4) << 20 >> 3);
    for (size_t i = 0; i < other.size(); i += 8)
        ++other[i];
    benchmark::DoNotOptimize(other.data());
}

double TimeRun(TGS& gs)
{
    EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(gs.Run());
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Each built-in at both lengths in turn, many times: the best time of each,
// paired so that both meet the same load from other work.
bool PrintGrowth()
{
    constexpr int kPairs = 40;
    bool met = true;
    double worst = 0;
    std::string worstCall;
    std::printf("\n%-28s %12s %13s %8s\n", "built-in", "2000 bars us", "20000 bars us", "growth");
    for (const TGrowthCase& c : Growth()) {
        TGS shortRun, longRun;
        LoadInputs(shortRun, Bars(kGrowthBars[0]));
        LoadInputs(longRun, Bars(kGrowthBars[1]));
        const QString formula = QString::fromStdString("X:" + c.Call);
        if (!shortRun.Compile(formula) || !longRun.Compile(formula)) {
            std::printf("%-28s does not compile\n", c.Call.c_str());
            met = false;
            continue;
        }
        double a = INFINITY, b = INFINITY;
        for (int k = 0; k < kPairs; ++k) {
            a = std::min(a, TimeRun(shortRun));
            b = std::min(b, TimeRun(longRun));
        }
        const double g = b / a;
        if (g > worst) {
            worst = g;
            worstCall = c.Call;
        }
        met = met && g <= kGrowthGoal;
        std::printf("%-28s %12.1f %13.1f %7.1fx%s\n", c.Call.c_str(), a, b, g, g <= kGrowthGoal ? "" : "  over the goal");
    }
    std::printf("largest growth from 2,000 to 20,000 bars: %.1fx (%s)\n", worst, worstCall.c_str());
    std::printf("(the statistics give bars N - 1 onwards only: at N = 500 they compute 1,501 windows of 2,000 bars\n"
                " and 19,501 of 20,000, 13.0x as many)\n");
    std::printf("goal: no built-in grows more than %.0fx: %s\n", kGrowthGoal, met ? "met" : "NOT met");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    // Repetitions of all benchmarks run in random order, so a formula and
    // its loop meet the same load from other work on the machine; flags
    // given on the command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    const bool same = CheckSameSeries();
    TBestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintIndicators(reporter);
    PrintGrowth();
    std::printf("series equal to the hand-written loops: %s\n", same ? "yes" : "NO");
    benchmark::Shutdown();
    return same ? 0 : 1;
}
