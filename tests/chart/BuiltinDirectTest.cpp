// The moving-window built-ins against their definitions evaluated directly,
// window by window, in extended precision: on random series, on prices near
// 100,000 that move by 0.0001, and on series with NaN gaps. Every value
// must lie within 1e-12 relative (1e-12 absolute near zero) of the direct
// value; where the direct value is NaN the result must be NaN too.
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using TSeries = std::vector<double>;
using TRef = std::function<TSeries(const TSeries&, double)>;
using LD = long double;

constexpr int kBars = 2000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TKind {
    const char* Name;
    TSeries Values;
};

// The seed is fixed, so a failure can be repeated. Every bar draws from the one generator in a set
// order, so adding or moving a draw changes the values that follow it in all three series.
std::vector<TKind> Kinds()
{
    std::mt19937_64 rng(20240229);
    std::uniform_real_distribution<double> u(-40.0, 100.0);
    TSeries random(kBars), prices(kBars), gaps(kBars);
    double p = 100000.0;
    for (int i = 0; i < kBars; ++i) {
        random[size_t(i)] = u(rng);
        // One step in three goes down and the others go up. Steps of 0.0001 on a level of 100,000
        // leave little room for rounding error in anything that subtracts large running sums.
        p += (rng() % 3 == 0 ? -1.0 : 1.0) * 0.0001;
        prices[size_t(i)] = p;
        gaps[size_t(i)] = 50 + u(rng) / 10;
    }
    // The gaps cover the first and the last bar, runs of three and two bars, and single bars in
    // between.
    for (int at : {0, 7, 8, 9, 300, 301, 999, 1500, 1999})
        gaps[size_t(at)] = kNaN;
    return {{"random", random}, {"prices", prices}, {"gaps", gaps}};
}

// ---- the definitions, one window at a time --------------------------------

LD WindowSum(const TSeries& x, int lo, int hi)
{
    LD s = 0;
    for (int j = lo; j <= hi; ++j)
        s += x[size_t(j)];
    return s;
}

// Until N bars exist the divisor is the number of bars so far: with N = 5, bar 1 is the sum of two
// values over 2. From bar n - 1 on it is N.
TSeries Ma(const TSeries& x, double nv)
{
    const int n = int(nv);
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i) {
        const LD s = WindowSum(x, std::max(0, i - n + 1), i);
        r[size_t(i)] = double(i < n - 1 ? s / (i + 1) : s / n);
    }
    return r;
}

// N = 0 means no window, so the sum runs from bar 0.
TSeries Sum(const TSeries& x, double nv)
{
    const int n = int(nv);
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i)
        r[size_t(i)] = double(WindowSum(x, n > 0 ? std::max(0, i - n + 1) : 0, i));
    return r;
}

// The newest bar weighs most and the oldest weighs 1, and the divisor is the sum of the weights.
// While i < n the window is bars 0 to i: values 10 and 11 give (10 + 2 * 11) / 3 = 10.667 at bar
// 1. At i = n - 1 this branch already holds n bars, so the two branches join without a step.
LD WmaAt(const TSeries& x, int i, int n)
{
    LD s = 0;
    if (i < n) {
        for (int j = 0; j <= i; ++j)
            s += LD(j + 1) * x[size_t(j)];
        return s / (LD(i + 1) * (i + 2) / 2);
    }
    for (int k = 1; k <= n; ++k)
        s += LD(k) * x[size_t(i - n + k)];
    return s / (LD(n) * (n + 1) / 2);
}

TSeries Wma(const TSeries& x, double nv)
{
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i)
        r[size_t(i)] = double(WmaAt(x, i, int(nv)));
    return r;
}

// Three times the weighted mean less twice the plain mean is the end point of the least-squares
// line through the window, so no explicit fit is needed. Both means shorten their windows in the
// same way at the start.
TSeries Forecast(const TSeries& x, double nv)
{
    const int n = int(nv);
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i) {
        const LD s = WindowSum(x, std::max(0, i - n + 1), i);
        const LD a = i < n - 1 ? s / (i + 1) : s / n;
        r[size_t(i)] = double(3 * WmaAt(x, i, n) - 2 * a);
    }
    return r;
}

// The result is m * s / q, where s is the plain sum of the window and q the sum of squared
// distances from m. For closes 10, 11, 12 and N = 3, bar 2 has m = 2, q = 4 + 1 + 0 = 5 and s =
// 33, giving 66 / 5 = 13.2.
TSeries Slope(const TSeries& x, double nv)
{
    const int n = int(nv);
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i) {
        LD s = 0, q = 0;
        int m;
        if (i < n) {
            m = (i + 2) / 2;
            for (int j = 0; j <= i; ++j) {
                s += x[size_t(j)];
                q += LD(m - j) * (m - j);
            }
        } else {
            // From bar n on, the window is the n bars before the current one: j starts at 1, so
            // x[i] itself is left out. Bars before that include the current bar.
            m = (n + 1) / 2;
            for (int j = 1; j <= n; ++j) {
                s += x[size_t(i - j)];
                q += LD(m - j) * (m - j);
            }
        }
        // q is 0 when N = 1, where the only distance is 1 - 1. The result is then 0 even if the
        // bar read is NaN.
        r[size_t(i)] = q == 0 ? 0.0 : double(m * s / q);
    }
    return r;
}

// The window is centred and reads later bars too. It reaches w bars to each side, so N = 3 gives w
// = 1 and N = 1 or 2 gives w = 0, the bar itself. At the ends it is clipped and divided by the
// bars really present.
TSeries Xma(const TSeries& x, double nv)
{
    const int n = int(nv), w = n - (n / 2 + 1), last = int(x.size()) - 1;
    TSeries r(x.size());
    for (int i = 0; i <= last; ++i) {
        const int lo = std::max(0, i - w), hi = std::min(last, i + w);
        r[size_t(i)] = double(WindowSum(x, lo, hi) / (hi - lo + 1));
    }
    return r;
}

// The statistics over windows of N - 1 bars; the mean is taken about a
// value of the window, so the deviations keep every digit.
TSeries Statistic(const TSeries& x, int n, const std::function<LD(LD q, LD a, int w)>& f)
{
    // With N = 1 the window has no bars, and the series stays at its zeros.
    const int w = n - 1, cnt = int(x.size());
    TSeries r(x.size(), 0.0);
    if (w <= 0 || cnt <= w)
        return r;
    // The first full window is bars 1 to w, so the value of bar 0 never enters any result.
    for (int i = w; i < cnt; ++i) {
        const LD k = x[size_t(i)];
        LD d = 0;
        for (int j = i - w + 1; j <= i; ++j)
            d += x[size_t(j)] - k;
        const LD mu = d / w;
        LD q = 0, a = 0;
        for (int j = i - w + 1; j <= i; ++j) {
            const LD dev = (x[size_t(j)] - k) - mu;
            q += dev * dev;
            a += std::fabs(dev);
        }
        r[size_t(i)] = double(f(q, a, w));
    }
    // Bars before the first full window repeat its result, so a NaN in that window also fills all
    // the bars before it.
    std::fill(r.begin(), r.begin() + w, r[size_t(w)]);
    return r;
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing. f receives the
// sum of squared deviations, the sum of absolute deviations and the window length N - 1.
TRef Stat(LD (*f)(LD, LD, int))
{
    return [f](const TSeries& x, double nv) { return Statistic(x, int(nv), f); };
}

// The window runs from i - n to i, so it holds N + 1 bars once enough exist. N = 0 separates the
// two forms: the value form sees only the current bar, the position form everything from bar 0.
TSeries Extreme(const TSeries& x, double nv, bool high, bool bars)
{
    const int n = int(nv);
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i) {
        const int f = bars ? (i > n && n > 0 ? i - n : 0) : std::max(0, i - n);
        // The comparison with this starting limit is strict, so the first of equal values wins and
        // a NaN is passed over. A window holding nothing but NaN therefore returns the limit
        // itself, or position 0, and not NaN.
        double best = high ? -1000000.0 : 1000000.0;
        int pos = 0;
        for (int j = f; j <= i; ++j)
            if (high ? x[size_t(j)] > best : x[size_t(j)] < best) {
                best = x[size_t(j)];
                pos = j;
            }
        // pos is the bar's index in the series, not its distance from i.
        r[size_t(i)] = bars ? pos : best;
    }
    return r;
}

// Adds values backwards from bar i until the sum is strictly greater than a, and returns how many
// bars back that was. If it never gets there, the result is i; a NaN has the same effect, since no
// later comparison can be true.
TSeries SumBars(const TSeries& x, double a)
{
    TSeries r(x.size());
    for (int i = 0; i < int(x.size()); ++i) {
        LD s = 0;
        r[size_t(i)] = i;
        for (int j = i; j >= 0; --j) {
            s += x[size_t(j)];
            if (s > a) {
                r[size_t(i)] = i - j;
                break;
            }
        }
    }
    return r;
}

// The recurrences, as defined, in extended precision.
TSeries Ema(const TSeries& x, double nv)
{
    const int n = int(nv);
    TSeries r(x.size());
    LD prev = x[0];
    r[0] = x[0];
    for (int i = 1; i < int(x.size()); ++i) {
        // While i < n the bar number takes the place of N. At bar 1 the old value has weight 0, so
        // the seed drops out: 10, 11, 12 with N = 3 gives 10, 11 and then (24 + 11) / 3 = 11.667.
        // A NaN survives even the zero weight, so one in bar 0 makes the whole series NaN.
        prev = i < n ? (2 * LD(x[size_t(i)]) + (i - 1) * prev) / (i + 1)
                     : (2 * LD(x[size_t(i)]) + (n - 1) * prev) / (n + 1);
        r[size_t(i)] = double(prev);
    }
    return r;
}

TSeries Sma(const TSeries& x, double nv)
{
    const LD n = int(nv), m = 1;
    TSeries r(x.size());
    // The seed is the first value divided by N, as if the value before it had been 0: 10 with N =
    // 3 starts at 3.333.
    LD prev = x[0] / n;
    r[0] = double(prev);
    for (size_t i = 1; i < x.size(); ++i)
        r[i] = double(prev = (m * x[i] + (n - m) * prev) / n);
    return r;
}

struct TCase {
    const char* Call; // "%1" stands for the series, "%2" for N
    TRef Ref;
    std::vector<double> Ns;
};

const std::vector<double> kPeriods{1, 2, 3, 5, 13, 40, 41, 42, 100, 333};
const std::vector<double> kAveDevPeriods{2, 3, 13, 100, 160, 161, 162, 333};
// N starts at 2 because the window is N - 1 bars, so this is the shortest that holds one.
const std::vector<double> kStatPeriods{2, 3, 5, 13, 40, 41, 42, 100, 333};

// Pairs each formula with its direct evaluation. STD and VAR divide by w - 1 and so return 0 for a
// window of one bar; AVEDEV is the undivided sum of absolute deviations. The 1 in the SMA call
// must match the fixed m in Sma.
std::vector<TCase> Cases()
{
    using P = const TSeries&;
    return {
        {"MA(%1,%2)", Ma, kPeriods},
        {"SUM(%1,%2)", Sum, {0, 1, 2, 5, 41, 333}},
        {"WMA(%1,%2)", Wma, kPeriods},
        {"FORECAST(%1,%2)", Forecast, kPeriods},
        {"SLOPE(%1,%2)", Slope, kPeriods},
        {"XMA(%1,%2)", Xma, kPeriods},
        {"EMA(%1,%2)", Ema, {1, 5, 12, 333}},
        {"SMA(%1,%2,1)", Sma, {1, 3, 14, 333}},
        {"STD(%1,%2)", Stat([](LD q, LD, int w) -> LD { return w > 1 ? std::sqrt(q / (w - 1)) : 0; }), kStatPeriods},
        {"STDP(%1,%2)", Stat([](LD q, LD, int w) -> LD { return std::sqrt(q / w); }), kStatPeriods},
        {"VAR(%1,%2)", Stat([](LD q, LD, int w) -> LD { return w > 1 ? q / (w - 1) : 0; }), kStatPeriods},
        {"VARP(%1,%2)", Stat([](LD q, LD, int w) -> LD { return q / w; }), kStatPeriods},
        {"DEVSQ(%1,%2)", Stat([](LD q, LD, int) { return q; }), kStatPeriods},
        {"AVEDEV(%1,%2)", Stat([](LD, LD a, int) { return a; }), kAveDevPeriods},
        {"HHV(%1,%2)", [](P x, double n) { return Extreme(x, n, true, false); }, {0, 1, 5, 9, 31, 32, 100, 333}},
        {"LLV(%1,%2)", [](P x, double n) { return Extreme(x, n, false, false); }, {0, 1, 5, 9, 31, 32, 100, 333}},
        {"HHVBARS(%1,%2)", [](P x, double n) { return Extreme(x, n, true, true); }, {0, 1, 5, 100, 333}},
        {"LLVBARS(%1,%2)", [](P x, double n) { return Extreme(x, n, false, true); }, {0, 1, 5, 100, 333}},
        {"SUMBARS(%1,%2)", SumBars, {-1000, 0, 50, 1000, 100000, 1e9}},
    };
}

// The tolerance scales with the expected value but not below 1: near 100,000 a difference of 1e-7
// passes, near 0 only 1e-12. A NaN where a number is wanted fails, because the comparison is
// false.
bool Close(double got, double want)
{
    if (std::isnan(want))
        return std::isnan(got);
    return std::fabs(got - want) <= 1e-12 * std::max(1.0, std::fabs(want));
}

} // namespace

TEST(BuiltinDirect, WindowedFunctionsMatchTheirDefinitions)
{
    for (const TKind& kind : Kinds()) {
        TGS gs;
        AddInput(gs, "close", kind.Values);
        for (const TCase& c : Cases())
            for (double nv : c.Ns) {
                // Ten significant digits keep 1e9 written out as 1000000000; the default six would
                // put an exponent into the formula.
                const QString call = QString::fromLatin1(c.Call).arg("CLOSE", QString::number(nv, 'g', 10));
                ASSERT_TRUE(gs.Compile("X:" + call)) << call.toStdString();
                const TSeries got = SeriesValues(gs, "x"), want = c.Ref(kind.Values, nv);
                ASSERT_EQ(got.size(), want.size()) << call.toStdString();
                int bad = 0;
                // Stops after three bad bars per call, so one broken function does not flood the
                // report.
                for (size_t i = 0; i < got.size() && bad < 3; ++i)
                    if (!Close(got[i], want[i])) {
                        ++bad;
                        ADD_FAILURE() << kind.Name << " " << call.toStdString() << " bar " << i << ": got "
                                      << got[i] << ", direct " << want[i];
                    }
            }
    }
}

// A NaN reaches exactly the windows that hold it: later bars get numbers
// again (the gap fixture above checks every value; this one reads as the
// rule).
TEST(BuiltinDirect, NaNGapSpoilsOnlyTheWindowsThatHoldIt)
{
    TGS gs;
    // All other values are equal, so only the position of the NaN can matter.
    TSeries x(40, 2.0);
    x[10] = kNaN;
    AddInput(gs, "close", x);
    ASSERT_TRUE(gs.Compile("A:MA(CLOSE,5);S:STD(CLOSE,5);W:WMA(CLOSE,5)"));
    for (const char* name : {"a", "s", "w"}) {
        const TSeries r = SeriesValues(gs, name);
        for (int i = 0; i < 40; ++i) {
            // STD's window is N - 1 = 4 bars
            const int len = std::string(name) == "s" ? 4 : 5;
            // For MA and WMA bars 10 to 14 must be NaN, for STD bars 10 to 13.
            EXPECT_EQ(std::isnan(r[size_t(i)]), i >= 10 && i < 10 + len) << name << " bar " << i;
        }
    }
}

// The input may be the output: every value is read as it was before the call.
TEST(BuiltinDirect, OutputThatIsTheInput)
{
    const TGsBars b;
    TGS gs;
    LoadBars(gs, b);
    // C+0 first makes a separate series under the target name; the second assignment then reads
    // and writes that same name. The references are computed from b.Close.
    ASSERT_TRUE(gs.Compile("X:=C+0;X:=MA(X,3);Y:=C+0;Y:=HHV(Y,2);Z:=C+0;Z:=STD(Z,4)"));
    // The averages and extremes must match to the last bit; STD below is allowed a small
    // difference.
    EXPECT_EQ(SeriesValues(gs, "x"), Ma(b.Close, 3));
    EXPECT_EQ(SeriesValues(gs, "y"), Extreme(b.Close, 2, true, false));
    const TSeries z = SeriesValues(gs, "z"), want = Stat([](LD q, LD, int w) -> LD {
        return std::sqrt(q / (w - 1));
    })(b.Close, 4);
    for (size_t i = 0; i < z.size(); ++i)
        EXPECT_NEAR(z[i], want[i], 1e-12) << i;
}

// Among equal values the first of the window is the extreme, which tells
// only -0 from 0; over windows of every kind of length.
TEST(BuiltinDirect, ExtremesKeepTheFirstOfEqualValues)
{
    TSeries highs(300), lows(300);
    for (size_t i = 0; i < highs.size(); ++i) {
        // The factor 7/3 in integer arithmetic gives runs of uneven length: bars 0 to 2 are 0,
        // bars 3 to 5 are -0 before the override below.
        const double zero = (i * 7 / 3) % 2 ? -0.0 : 0.0;
        // Every fifth bar holds a value that cannot win, and each window tested also holds a zero,
        // so the extreme is always one of the zeros.
        highs[i] = i % 5 == 4 ? -1.0 : zero;
        lows[i] = i % 5 == 4 ? 1.0 : zero;
    }
    for (const bool high : {true, false}) {
        const TSeries& x = high ? highs : lows;
        TGS gs;
        AddInput(gs, "close", x);
        for (const int n : {1, 2, 5, 9, 31, 32, 40, 100}) {
            const QString call = QString(high ? "HHV(CLOSE,%1)" : "LLV(CLOSE,%1)").arg(n);
            ASSERT_TRUE(gs.Compile("X:" + call));
            const TSeries got = SeriesValues(gs, "x"), want = Extreme(x, n, high, false);
            // 0 and -0 compare equal, so the sign bit is what tells which of them was returned.
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_TRUE(got[i] == want[i] && std::signbit(got[i]) == std::signbit(want[i]))
                    << call.toStdString() << " bar " << i << ": got " << got[i] << ", first " << want[i];
        }
    }
}
