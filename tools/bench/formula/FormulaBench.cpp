// The formula interpreter against the best hand-written loops.
//
// 1. MA (the simple moving average), EMA, MACD, RSI, BOLL and KDJ written in
//    the formula language, over 20,000 bars (and 1,500, the chart's usual
//    history), next to one hand-written loop per indicator that computes the
//    same series: one pass, running sums where they apply, every recurrence
//    carried in a register. Prints ns per bar, the ratio of the two and the
//    heap allocations (counted at malloc) of the timed runs, which come after
//    the first run of each formula. Goal: 1.5x at most.
// 2. Every built-in with a window or a period at 2,000 and 20,000 bars and
//    N = 5, 50 and 500 (and the N that reach back to bar 0): the growth of
//    one run's time from the short to the long series, each run starting
//    with other data in the caches, next to the growth of the windows the
//    built-in computes. Goal: 12x at most.
//
// Each figure is the best of many samples, and a sample holds enough runs to
// last well above the clock's and the scheduler's noise: the time per run of
// the sample least disturbed by other work on the machine. Samples of all
// figures are taken in turns, in random order, over the whole program, and
// the two sides of a comparison in pairs, so both meet the same load.
//
// --benchmark_filter=REGEX picks the figures by name ("indicator/KDJ/20000",
// "growth/SUM(VOL,5)").

#include "gongsi.h"

#include "UMallocCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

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
    int Skipped = 0; // bars before the first window computed
};

// The statistics compute windows of N - 1 bars from bar N - 1 on; the other
// built-ins compute every bar.
bool IsStatistic(const std::string& call)
{
    for (const char* f : {"STD(", "STDP(", "VAR(", "VARP(", "DEVSQ(", "AVEDEV("})
        if (call.rfind(f, 0) == 0)
            return true;
    return false;
}

std::vector<TGrowthCase> GrowthCases()
{
    std::vector<TGrowthCase> out;
    auto add = [&](const std::string& call, int n = 0) {
        out.push_back({call, IsStatistic(call) ? std::max(0, n - 1) : 0});
    };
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
            add(call, std::atoi(n));
        }
    // Windows that reach back to bar 0, and sums that never exceed.
    for (const char* call : {"SUM(VOL,0)", "COUNT(CLOSE>OPEN,0)", "HHVBARS(HIGH,0)", "LLVBARS(LOW,0)",
             "SUMBARS(VOL,1000)", "SUMBARS(VOL,100000)", "SUMBARS(VOL,1000000000)", "DMA(CLOSE,0.1)",
             "BARSLASTCOUNT(CLOSE>OPEN)", "BARSLAST(CLOSE>OPEN)", "BARSSINCE(CLOSE>OPEN)", "CROSS(CLOSE,OPEN)",
             "IF(CLOSE>OPEN,HIGH,LOW)", "BETWEEN(CLOSE,LOW,HIGH)"})
        add(call);
    return out;
}

const int kGrowthBars[] = {2000, 20000};

// ---- timing ------------------------------------------------------------------

using TClock = std::chrono::steady_clock;

double MicrosSince(TClock::time_point t)
{
    return std::chrono::duration<double, std::micro>(TClock::now() - t).count();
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

// One figure: the best time per run over samples of Runs runs each.
// Cold: every run starts after EvictCaches, and only the runs are timed.
struct TFigure {
    std::function<void()> Run;
    bool Cold = false;
    int Runs = 1;
    double Best = INFINITY; // us per run
    double Last = 0;        // us per run of the latest sample
    long long Allocations = 0, TimedRuns = 0;

    double TimeOne()
    {
        if (Cold)
            EvictCaches();
        const auto start = TClock::now();
        Run();
        return MicrosSince(start);
    }
    // Enough runs per sample for the sample to last sampleUs.
    void Calibrate(double sampleUs)
    {
        TimeOne(); // the first run sizes the result series
        double t = INFINITY;
        for (int k = 0; k < 3; ++k)
            t = std::min(t, TimeOne());
        Runs = int(std::clamp(std::ceil(sampleUs / std::max(t, 0.01)), 1.0, 100000.0));
    }
    void Sample()
    {
        const int64_t before = vel_bench::MallocCount();
        double us = 0;
        if (Cold) {
            for (int r = 0; r < Runs; ++r)
                us += TimeOne();
        } else {
            const auto start = TClock::now();
            for (int r = 0; r < Runs; ++r)
                Run();
            us = MicrosSince(start);
        }
        Allocations += vel_bench::MallocCount() - before;
        TimedRuns += Runs;
        Last = us / Runs;
        Best = std::min(Best, Last);
    }
};

// A comparison: two figures sampled in pairs, the first of a pair taken in
// turn from either side. Ratios holds B / A of every pair: both sides of a
// pair ran within a millisecond, under the same load of the machine.
struct TPair {
    TFigure A, B;
    bool AFirst = true;
    std::vector<double> Ratios;
    void Sample()
    {
        (AFirst ? A : B).Sample();
        (AFirst ? B : A).Sample();
        AFirst = !AFirst;
        Ratios.push_back(B.Last / A.Last);
    }
    double MedianRatio() const
    {
        if (Ratios.empty())
            return NAN;
        std::vector<double> v = Ratios;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

// Samples every pair of the list `passes` times, each time at a new random
// place in the pass, so that the samples of every figure spread over the
// whole program: on a shared machine other work can slow every processor
// down for a second or more, and the best samples are those of the quiet
// moments. A pair listed k times is sampled k times per pass.
void SampleInTurns(std::vector<TPair*> order, int passes)
{
    std::mt19937 rng(20240229);
    for (int pass = 0; pass < passes; ++pass) {
        std::shuffle(order.begin(), order.end(), rng);
        for (TPair* p : order)
            p->Sample();
    }
}

std::string gFilter;

bool Selected(const std::string& name)
{
    if (gFilter.empty() || gFilter == "." || gFilter == "all")
        return true;
    try {
        return std::regex_search(name, std::regex(gFilter));
    } catch (const std::regex_error&) {
        return name.find(gFilter) != std::string::npos;
    }
}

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

// ---- indicators against their loops -------------------------------------------

// Every pass samples each growth case and each indicator this often;
// the samples of the indicators last at least this long, those of the
// growth cases hold at least this much time in runs (the evictions between
// the runs not counted).
constexpr int kPasses = 30, kIndicatorSamplesPerPass = 3, kGrowthSamplesPerPass = 4;
constexpr double kIndicatorSampleUs = 1000, kGrowthSampleUs = 100;

struct TIndicatorRun {
    const TIndicator* Ind;
    int Bars;
    std::unique_ptr<TGS> Gs;
    TOut Out;
    TPair Pair; // A: the formula, B: the hand-written loop
};
using TIndicatorRuns = std::vector<std::unique_ptr<TIndicatorRun>>;

bool PrepareIndicators(TIndicatorRuns& runs)
{
    for (const TIndicator& ind : kIndicators)
        for (int bars : kIndicatorBars) {
            if (!Selected(std::string("indicator/") + ind.Name + "/" + std::to_string(bars)))
                continue;
            auto r = std::make_unique<TIndicatorRun>();
            r->Ind = &ind;
            r->Bars = bars;
            r->Gs = std::make_unique<TGS>();
            LoadInputs(*r->Gs, Bars(bars));
            if (!r->Gs->Compile(QString::fromLatin1(ind.Formula))) {
                std::printf("%s does not compile\n", ind.Name);
                return false;
            }
            r->Out.assign(3, std::vector<double>(size_t(bars)));
            TIndicatorRun* p = r.get();
            r->Pair.A.Run = [p] { benchmark::DoNotOptimize(p->Gs->Run()); };
            r->Pair.B.Run = [p] {
                p->Ind->Hand(Bars(p->Bars), p->Out);
                benchmark::DoNotOptimize(p->Out[0].data());
                benchmark::ClobberMemory();
            };
            r->Pair.A.Calibrate(kIndicatorSampleUs);
            r->Pair.B.Calibrate(kIndicatorSampleUs);
            runs.push_back(std::move(r));
        }
    return true;
}

bool PrintIndicators(const TIndicatorRuns& runs)
{
    if (runs.empty())
        return true; // filtered out
    bool met = true, quiet = true, any = false;
    std::printf("\n%-6s %6s %14s %14s %7s %20s\n", "ind", "bars", "formula ns/bar", "hand ns/bar", "ratio",
                "allocations in runs");
    for (const auto& r : runs) {
        const double f = r->Pair.A.Best * 1e3 / r->Bars, h = r->Pair.B.Best * 1e3 / r->Bars;
        const bool ok = f / h <= kRatioGoal;
        if (r->Bars == 20000) {
            met = met && ok;
            any = true;
        }
        quiet = quiet && r->Pair.A.Allocations == 0;
        const std::string allocs =
            std::to_string(r->Pair.A.Allocations) + " in " + std::to_string(r->Pair.A.TimedRuns);
        std::printf("%-6s %6d %14.2f %14.2f %6.2fx %20s%s\n", r->Ind->Name, r->Bars, f, h, f / h, allocs.c_str(),
                    ok || r->Bars != 20000 ? "" : "  over the goal");
    }
    std::printf("(best of %d samples of at least %.0f ms of runs, formula and loop in pairs; at 1,500 bars\n"
                " the interpreter's fixed cost per run weighs more)\n",
                kPasses * kIndicatorSamplesPerPass, kIndicatorSampleUs / 1000);
    if (any)
        std::printf("goal: every indicator at 20,000 bars within %.1fx its hand-written loop: %s\n", kRatioGoal,
                    met ? "met" : "NOT met");
    std::printf("heap allocations in the formulas' runs after the first: %s\n", quiet ? "none" : "SOME");
    return quiet;
}

// ---- growth of every built-in ---------------------------------------------------

struct TGrowthRun {
    const TGrowthCase* Case;
    std::unique_ptr<TGS> Short, Long;
    TPair Pair; // A: 2,000 bars, B: 20,000 bars
    double Windows(int bars) const { return std::max(0, bars - Case->Skipped); }
};
using TGrowthRuns = std::vector<std::unique_ptr<TGrowthRun>>;

// The inputs of both lengths are those of shortInputs and longInputs,
// shared by every case as a chart's windows share theirs.
bool PrepareGrowth(TGS& shortInputs, TGS& longInputs, TGrowthRuns& runs)
{
    static const std::vector<TGrowthCase> cases = GrowthCases();
    LoadInputs(shortInputs, Bars(kGrowthBars[0]));
    LoadInputs(longInputs, Bars(kGrowthBars[1]));
    bool compiled = true;
    for (const TGrowthCase& c : cases) {
        if (!Selected("growth/" + c.Call))
            continue;
        auto r = std::make_unique<TGrowthRun>();
        r->Case = &c;
        r->Short = std::make_unique<TGS>(&shortInputs);
        r->Long = std::make_unique<TGS>(&longInputs);
        const QString formula = QString::fromStdString("X:" + c.Call);
        if (!r->Short->Compile(formula) || !r->Long->Compile(formula)) {
            std::printf("%-28s does not compile\n", c.Call.c_str());
            compiled = false;
            continue;
        }
        TGS* s = r->Short.get();
        TGS* l = r->Long.get();
        r->Pair.A.Run = [s] { benchmark::DoNotOptimize(s->Run()); };
        r->Pair.B.Run = [l] { benchmark::DoNotOptimize(l->Run()); };
        r->Pair.A.Cold = r->Pair.B.Cold = true;
        r->Pair.A.Calibrate(kGrowthSampleUs);
        r->Pair.B.Calibrate(kGrowthSampleUs);
        runs.push_back(std::move(r));
    }
    return compiled;
}

bool PrintGrowth(const TGrowthRuns& runs)
{
    if (runs.empty())
        return true;
    const double barGrowth = double(kGrowthBars[1]) / kGrowthBars[0];
    const double perWindowGoal = kGrowthGoal / barGrowth; // 12x for 10x the bars
    double worst = 0, worstWindows = 0, worstPerWindow = 0;
    std::string worstCall, worstPerWindowCall, over;
    bool quiet = true;
    std::printf("\n%-28s %12s %13s %8s %8s\n", "built-in", "2000 bars us", "20000 bars us", "growth", "windows");
    for (const auto& r : runs) {
        const double a = r->Pair.A.Best, b = r->Pair.B.Best, g = r->Pair.MedianRatio();
        const double w = r->Windows(kGrowthBars[1]) / std::max(1.0, r->Windows(kGrowthBars[0]));
        const std::string& call = r->Case->Call;
        if (g > worst) {
            worst = g;
            worstWindows = w;
            worstCall = call;
        }
        if (g / w > worstPerWindow) {
            worstPerWindow = g / w;
            worstPerWindowCall = call;
        }
        if (g > kGrowthGoal) {
            char text[200];
            std::snprintf(text, sizeof text, "%s%s %.1fx with %.1fx the windows (%.2fx their growth%s)",
                          over.empty() ? "" : ", ", call.c_str(), g, w, g / w,
                          g / w <= perWindowGoal ? ", linear" : "");
            over += text;
        }
        const long long allocs = r->Pair.A.Allocations + r->Pair.B.Allocations;
        quiet = quiet && allocs == 0;
        const std::string note = (g <= kGrowthGoal ? std::string() : "  over the goal")
                                 + (allocs ? "  " + std::to_string(allocs) + " allocations" : std::string());
        std::printf("%-28s %12.1f %13.1f %7.1fx %7.1fx%s\n", call.c_str(), a, b, g, w, note.c_str());
    }
    std::printf("(times: best of %d samples of at least %.0f us of runs, each run after other data went\n"
                " through the caches; growth: the median over those samples, taken in pairs, of the time at\n"
                " 20,000 bars over the time at 2,000; the statistics compute windows of N - 1 bars from bar\n"
                " N - 1 on, so at N = 500 they compute 1,501 windows of 2,000 bars and 19,501 of 20,000)\n",
                kPasses * kGrowthSamplesPerPass, kGrowthSampleUs);
    std::printf("largest growth from 2,000 to 20,000 bars: %.1fx (%s, with %.1fx the windows)\n", worst,
                worstCall.c_str(), worstWindows);
    if (over.empty())
        std::printf("goal: no built-in grows more than %.0fx: met\n", kGrowthGoal);
    else
        std::printf("goal: no built-in grows more than %.0fx: NOT met by %s\n", kGrowthGoal, over.c_str());
    std::printf("growth per window computed: at most %.2fx the windows' growth (%s); linear within %.1fx: %s\n",
                worstPerWindow, worstPerWindowCall.c_str(), perWindowGoal,
                worstPerWindow <= perWindowGoal ? "yes" : "NO");
    std::printf("heap allocations in the built-ins' runs after the first: %s\n", quiet ? "none" : "SOME");
    return quiet;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    gFilter = benchmark::GetBenchmarkFilter();
    const bool same = CheckSameSeries();
    TIndicatorRuns indicators;
    TGrowthRuns growth;
    TGS shortInputs, longInputs;
    bool ok = PrepareIndicators(indicators);
    ok = PrepareGrowth(shortInputs, longInputs, growth) && ok;
    std::vector<TPair*> order;
    for (const auto& r : indicators)
        order.insert(order.end(), kIndicatorSamplesPerPass, &r->Pair);
    for (const auto& r : growth)
        order.insert(order.end(), kGrowthSamplesPerPass, &r->Pair);
    SampleInTurns(order, kPasses);
    ok = PrintIndicators(indicators) && ok;
    ok = PrintGrowth(growth) && ok;
    std::printf("series equal to the hand-written loops: %s\n", same ? "yes" : "NO");
    benchmark::Shutdown();
    return same && ok ? 0 : 1;
}
