// The built-in functions of the formula language and their registration.
// Each handler computes the whole result series (or one named constant) in
// one call; the run loop calls it once per call statement.
#include "gongsi.h"

#include "GsLoops.h"
#include "GsMath.h"
#include "GsOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using TArgs = TFuncArgs;
using TFamily = bool (*)(TGS& g, int member, const QString& name, const QString& func, const TArgs& a);

// Periods beyond the capacity behave like the capacity; clamping keeps
// window arithmetic far from overflow whatever a formula says.
constexpr int64_t kMaxPeriod = 2 * Tbian::Capacity + 2;

int Period(double v) { return int(std::clamp<int64_t>(GsTrunc64(v), -kMaxPeriod, kMaxPeriod)); }

bool Undefined(TGS& g, const QString& arg)
{
    g.LastError = arg + QStringLiteral("未定义!");
    return false;
}

bool ValueArg(TGS& g, const QString& text, TOperand& op)
{
    if (Tbian* s = g.FindSeries(text)) {
        op = {s->Values.data(), 0};
        return true;
    }
    double v = 0;
    if (!g.GetConstValue(text, v, true))
        return false;
    op = {nullptr, v};
    return true;
}

// A number argument, truncated to a period; *error* convention.
bool PeriodArg(TGS& g, const QString& text, int& n)
{
    double v = 0;
    if (!g.GetConstValue(text, v))
        return Undefined(g, text);
    n = Period(v);
    return true;
}

bool SeriesArg(TGS& g, const QString& text, Tbian*& s)
{
    s = g.FindSeries(text);
    return s ? true : Undefined(g, text);
}

// ---- one-operand family ----------------------------------------------------

// Members that are no function of one bar's value; the others are TBarFn.
enum TOne { oBarsCount = 100, oBarsLast, oBarsSince };

bool DoOneArg(TGS& g, int m, const QString& name, const QString&, const TArgs& a)
{
    TOperand x;
    if (!ValueArg(g, a[0], x))
        return false;
    const int n = g.BarCount();
    Tbian* rs = g.ResultSeries(name, n, true);
    if (!rs)
        return false;
    double* r = rs->Values.data();
    switch (m) {
    case oBarsCount:
        for (int i = 0; i < n; ++i)
            r[i] = i + 1;
        break;
    // mark: the bar found, -1 before; picked by masks, as which bars pass
    // is as random as the data
    case oBarsLast:
        for (int i = 0, mark = -1; i < n; ++i) {
            r[i] = GsPick(mark >= 0, i - mark, 0);
            mark = GsPick(x.At(i) > 0, i, mark);
        }
        break;
    case oBarsSince: // the position of the first such bar, not a distance
        for (int i = 0, mark = -1; i < n; ++i) {
            r[i] = std::max(mark, 0);
            mark = GsPick(mark < 0 && x.At(i) > 0, i, mark);
        }
        break;
    default:
        if (!g.JoinElementwise(TBarFn(m), x, {}, rs, n))
            ApplyBarFn(TBarFn(m), x, {}, r, 0, n);
        break;
    }
    return true;
}

// ---- two-operand family ----------------------------------------------------

// CROSS reads the bar before; MAX, MIN, POW and MOD are TBarFn.
constexpr int tCross = 100;

bool DoTwoArg(TGS& g, int m, const QString& name, const QString&, const TArgs& args)
{
    TOperand a, b;
    if (!ValueArg(g, args[0], a) || !ValueArg(g, args[1], b))
        return false;
    const int n = g.BarCount();
    Tbian* rs = g.ResultSeries(name, n, true);
    if (!rs)
        return false;
    double* r = rs->Values.data();
    if (m != tCross) {
        if (!g.JoinElementwise(TBarFn(m), a, b, rs, n))
            ApplyBarFn(TBarFn(m), a, b, r, 0, n);
        return true;
    }
    // A passes B upwards
    if (n > 0)
        r[0] = 0;
    for (int i = 1; i < n; ++i)
        r[i] = double(int(a.At(i - 1) < b.At(i - 1)) & int(a.At(i) > b.At(i)));
    return true;
}

// ---- statistics family -----------------------------------------------------

enum TStat { sStd, sStdp, sVar, sVarp, sDevsq, sAvedev };

// The statistic from the sum of squared deviations q of a window of w bars.
void StatValues(int m, double* r, int from, int to, int w)
{
    const double d = w > 1 ? w - 1 : 0; // below two bars the sample statistics are 0
    switch (m) {
    case sStd:
        for (int i = from; i < to; ++i)
            r[i] = d > 0 ? std::sqrt(r[i] / d) : 0.0;
        break;
    case sStdp:
        for (int i = from; i < to; ++i)
            r[i] = std::sqrt(r[i] / w);
        break;
    case sVar:
        for (int i = from; i < to; ++i)
            r[i] = d > 0 ? r[i] / d : 0.0;
        break;
    case sVarp:
        for (int i = from; i < to; ++i)
            r[i] = r[i] / w;
        break;
    default: break; // DEVSQ is q itself
    }
}

// The input of a kernel whose output series is the input itself: every
// value is read as it was before the call.
const double* Unaliased(const double* x, const double* r, int n, TGsWork& work)
{
    if (x != r || n <= 0)
        return x;
    double* copy = work.Input(size_t(n));
    std::copy(x, x + n, copy);
    return copy;
}

bool DoStatistic(TGS& g, int m, const QString& name, const QString&, const TArgs& args)
{
    int n = 0;
    Tbian* x = nullptr;
    if (!PeriodArg(g, args[1], n) || !SeriesArg(g, args[0], x))
        return false;
    Tbian* rs = g.ResultSeries(name, x->Count);
    if (!rs)
        return false;
    const int w = n - 1; // the window is N - 1 bars
    const int cnt = x->Count;
    if (w <= 0 || cnt <= w)
        return true;
    double* r = rs->Values.data();
    const double* v = Unaliased(x->Values.data(), r, cnt, g.Work);
    if (m == sAvedev) {
        GsWindowAbsDev(v, cnt, w, r, g.Work);
    } else {
        GsWindowDevSq(v, cnt, w, r, g.Work);
        StatValues(m, r, w, cnt, w);
    }
    std::fill(r, r + w, r[w]);
    return true;
}

// ---- period family ---------------------------------------------------------

enum TPer { pMa, pSum, pWma, pForecast, pSlope, pXma, pEma, pDma, pRef, pHhv, pLlv, pHhvBars, pLlvBars, pCount,
    pSumBars, pFilter, pBackSet };

// WMA over the weighted sums w: the first bars weigh 1 .. i + 1.
void WeightedMean(double* w, int n, int p)
{
    for (int i = 0, head = std::min(n, p); i < head; ++i)
        w[i] /= (double(i) + 1) * (double(i) + 2) / 2;
    const double div = double(p) * (double(p) + 1) / 2;
    for (int i = p; i < n; ++i)
        w[i] /= div;
}

void Ma(TGS& g, const double* x, double* r, int n, int p) { GsWindowMeans(x, n, p, r, g.Work); }

// 3 WMA - 2 MA, each as those functions compute it.
void Forecast(TGS& g, const double* x, double* r, int n, int p)
{
    double* a = g.Work.Temp(size_t(n));
    GsWindowMeans(x, n, p, a, g.Work);
    GsWeightedSums(x, n, p, r, g.Work);
    WeightedMean(r, n, p);
    for (int i = 0; i < n; ++i)
        r[i] = 3 * r[i] - 2 * a[i];
}

// The sum over j = 0 .. c - 1 of (m - j) squared, exactly.
double SquaresAround(int64_t m, int64_t c)
{
    const int64_t k = c - 1;
    return double(k * (k + 1) * (2 * k + 1) / 6 - m * k * (k + 1) + c * m * m);
}

void Slope(TGS& g, const double* x, double* r, int n, int p)
{
    if (p <= 0) { // no bars in any window
        std::fill(r, r + n, 0.0);
        return;
    }
    double* s = g.Work.Temp(size_t(n));
    GsWindowSums(x, n, p, s, g.Work);
    for (int i = 0, head = std::min(n, p); i < head; ++i) {
        const int64_t m = (i + 2) / 2;
        const double q = SquaresAround(m, i + 1);
        r[i] = q == 0 ? 0.0 : double(m) * s[i] / q;
    }
    // From bar p on, the p bars before bar i (the sum ending at bar i - 1),
    // with j counted from 1: the sum over j = 1 .. p of (m - j) squared.
    const int64_t m = (int64_t(p) + 1) / 2;
    const double q = SquaresAround(m - 1, p);
    for (int i = p; i < n; ++i)
        r[i] = q == 0 ? 0.0 : double(m) * s[i - 1] / q;
}

void Xma(TGS& g, const double* x, double* r, int n, int p)
{
    const int w = p - (p / 2 + 1);
    GsCentredSums(x, n, w, r, g.Work);
    for (int i = 0; i < n; ++i)
        r[i] /= std::min(n - 1, i + w) - std::max(0, i - w) + 1;
}

// skip counts the bars still to be set to 0 after a marked bar; the walk
// picks by masks, as whether a bar passes is as random as the data.
void Filter(const double* x, double* r, int n, int p)
{
    int skip = 0;
    for (int i = 0; i < n; ++i) {
        const bool passed = skip > 0, hit = !passed && x[i] > 0;
        r[i] = GsPick(passed, 0.0, GsPick(hit, 1.0, r[i]));
        skip = GsPick(passed, skip - 1, GsPick(hit, p, 0));
    }
}

// Bar j gets 1 when a bar i >= j with X = 1 lies at most p bars after it;
// one backward sweep instead of writing p bars per marked bar.
void BackSet(const double* x, double* r, int n, int p)
{
    int next = -1;
    for (int j = n - 1; j >= 0; --j) {
        next = GsPick(x[j] == 1, j, next);
        // no marked bar yet: next - j is negative, far above p unsigned
        r[j] = GsPick(unsigned(next - j) <= unsigned(p), 1.0, r[j]);
    }
}

bool DoPeriodFunction(TGS& g, int m, const QString& name, const QString&, const TArgs& args)
{
    // DMA and SUMBARS take their second argument as a value, not a period.
    double raw = 0;
    if (!g.GetConstValue(args[1], raw))
        return Undefined(g, args[1]);
    Tbian* xs = nullptr;
    if (!SeriesArg(g, args[0], xs))
        return false;
    // FILTER and BACKSET write only some bars.
    Tbian* rs = g.ResultSeries(name, xs->Count, m != pFilter && m != pBackSet);
    if (!rs)
        return false;
    const int n = g.BarCount();
    const int p = Period(raw);
    // The filters read bar by bar, so their input may be their output.
    if (m == pEma) {
        g.EmaSeries(xs->Values.data(), rs, n, std::max(p, 1));
        return true;
    }
    if (m == pDma) {
        g.DmaSeries(xs->Values.data(), rs, n, raw);
        return true;
    }
    double* r = rs->Values.data();
    const double* x = Unaliased(xs->Values.data(), r, n, g.Work);
    const int pos = std::max(p, 0);  // negative shifts and windows: none
    const int pmin = std::max(p, 1); // periods below 1 behave like 1
    // Windows of HHVBARS and LLVBARS reach back to bar 0 when n <= 0.
    const int barsLen = p > 0 ? p + 1 : std::max(n, 1);
    switch (m) {
    case pMa: Ma(g, x, r, n, pmin); break;
    case pSum: GsWindowSums(x, n, p > 0 ? p : std::max(n, 1), r, g.Work); break;
    case pWma:
        GsWeightedSums(x, n, pmin, r, g.Work);
        WeightedMean(r, n, pmin);
        break;
    case pForecast: Forecast(g, x, r, n, pmin); break;
    case pSlope: Slope(g, x, r, n, p); break;
    case pXma: Xma(g, x, r, n, pmin); break;
    case pRef:
        for (int i = 0; i < n; ++i)
            r[i] = i < pos ? x[0] : x[i - pos];
        break;
    case pHhv: GsWindowBest(x, n, pos + 1, -1000000.0, true, false, r, g.Work); break;
    case pLlv: GsWindowBest(x, n, pos + 1, 1000000.0, false, false, r, g.Work); break;
    case pHhvBars: GsWindowBest(x, n, barsLen, -1000000.0, true, true, r, g.Work); break;
    case pLlvBars: GsWindowBest(x, n, barsLen, 1000000.0, false, true, r, g.Work); break;
    case pCount: {
        int c = 0;
        for (int i = 0; i < n; ++i) {
            c += x[i] > 0;
            if (p > 0 && i >= p)
                c -= x[i - p] > 0;
            r[i] = c;
        }
        break;
    }
    case pSumBars: GsSumBars(x, n, raw, r, g.Work); break;
    case pFilter: Filter(x, r, n, pos); break;
    default: BackSet(x, r, n, pos); break;
    }
    return true;
}

// ---- conditions and runs ---------------------------------------------------

enum TCond { cIf, cBetween, cBarsLastCount, cUpNDay, cDownNDay, cNDay, cExist, cEvery, cLast, cSma };

bool DoIf(TGS& g, const QString& name, const TArgs& args)
{
    Tbian* c = g.FindSeries(args[0]);
    TOperand a, b;
    if (!c || !ValueArg(g, args[1], a) || !ValueArg(g, args[2], b))
        return false;
    const int n = g.BarCount();
    Tbian* rs = g.ResultSeries(name, n, true);
    if (!rs)
        return false;
    // Picked by masks: which bars pass is as random as the data.
    const double* cv = c->Values.data();
    double* r = rs->Values.data();
    if (a.P && b.P)
        for (int i = 0; i < n; ++i)
            r[i] = GsPick(cv[i] != 0, a.P[i], b.P[i]);
    else
        for (int i = 0; i < n; ++i)
            r[i] = GsPick(cv[i] != 0, a.At(i), b.At(i));
    return true;
}

bool DoBetween(TGS& g, const QString& name, const TArgs& args)
{
    TOperand a, b, c;
    if (!ValueArg(g, args[0], a) || !ValueArg(g, args[1], b) || !ValueArg(g, args[2], c))
        return false;
    const int n = g.BarCount();
    Tbian* rs = g.ResultSeries(name, n, true);
    if (!rs)
        return false;
    for (int i = 0; i < n; ++i) {
        const double x = a.At(i), lo = b.At(i), hi = c.At(i);
        rs->Values[size_t(i)] = (lo > x && x > hi) || (lo < x && x < hi) ? 1.0 : 0.0;
    }
    return true;
}

bool DoSma(TGS& g, const QString& name, const TArgs& args)
{
    Tbian* xs = g.FindSeries(args[0]);
    if (!xs)
        return false;
    Tbian* rs = g.ResultSeries(name, xs->Count);
    if (!rs)
        return false;
    double nv = 0, mv = 0;
    if (!g.GetConstValue(args[1], nv)) {
        g.LastError = args[1] + QStringLiteral("没有定义!");
        return false;
    }
    if (!g.GetConstValue(args[2], mv)) {
        g.LastError = args[2] + QStringLiteral("没有定义!");
        return false;
    }
    const double n = double(Period(nv)), m = double(Period(mv));
    const int bars = g.BarCount();
    if (n == 0) // no division by zero: the result stays 0
        return true;
    if (bars <= 0)
        return true;
    g.SmaSeries(xs->Values.data(), rs, bars, n, m);
    return true;
}

bool DoRuns(TGS& g, int m, const QString& name, const TArgs& args)
{
    Tbian* xs = nullptr;
    Tbian* ys = nullptr;
    int nArg = 0, bArg = 0;
    if (!SeriesArg(g, args[0], xs))
        return false;
    if (m == cNDay && !SeriesArg(g, args[1], ys))
        return false;
    if (m != cBarsLastCount && !PeriodArg(g, args[m == cNDay ? 2 : 1], nArg))
        return false;
    if (m == cLast && !PeriodArg(g, args[2], bArg))
        return false;
    if (m == cExist && nArg < 1) {
        g.LastError = QStringLiteral("EXIST(X,N) N不能小于1!");
        return false;
    }
    // UPNDAY and DOWNNDAY leave bar 0, LAST may leave every bar.
    const bool whole = m != cUpNDay && m != cDownNDay && m != cLast;
    Tbian* rs = g.ResultSeries(name, xs->Count, whole);
    if (!rs)
        return false;
    const int n = g.BarCount();
    const double* x = xs->Values.data();
    double* r = rs->Values.data();
    // run: the number of consecutive bars ending at bar i that pass the test
    int run = 0;
    switch (m) {
    case cBarsLastCount:
        for (int i = 0; i < n; ++i)
            r[i] = run = (run + 1) * int(x[i] != 0);
        break;
    case cUpNDay:
    case cDownNDay:
        // Runs are counted without branches: whether a bar passes is as
        // random as the data.
        for (int i = 1; i < n; ++i) {
            const bool pass = m == cUpNDay ? x[i] > x[i - 1] : x[i] < x[i - 1];
            run = (run + 1) * int(pass);
            r[i] = double(run >= nArg);
        }
        break;
    case cNDay: {
        const double* y = ys->Values.data();
        int c = 0;
        for (int i = 0; i < n; ++i) {
            c += x[i] > y[i];
            if (nArg > 0 && i >= nArg)
                c -= x[i - nArg] > y[i - nArg];
            r[i] = c == nArg ? 1.0 : 0.0;
        }
        break;
    }
    case cExist: {
        float sum = 0; // kept in single precision
        for (int i = 0; i < n; ++i) {
            sum += float(x[i]);
            if (i >= nArg)
                sum -= float(x[i - nArg]);
            r[i] = sum > 0 ? 1.0 : 0.0;
        }
        break;
    }
    case cEvery:
        for (int i = 0; i < n; ++i) {
            run = (run + 1) * int(x[i] == 1);
            r[i] = double(i >= nArg && run == nArg);
        }
        break;
    default: // LAST
        if (!(nArg > bArg && bArg > 0))
            break;
        for (int i = 0; i < n; ++i) {
            run = (run + 1) * int(x[i] == 1);
            r[i] = double(i >= nArg && run == nArg - bArg);
        }
        break;
    }
    return true;
}

bool DoCondition(TGS& g, int m, const QString& name, const QString&, const TArgs& args)
{
    switch (m) {
    case cIf: return DoIf(g, name, args);
    case cBetween: return DoBetween(g, name, args);
    case cSma: return DoSma(g, name, args);
    default: return DoRuns(g, m, name, args);
    }
}

// ---- named-constant functions ----------------------------------------------

enum TConst { kInput, kConst, kRefDate, kDynaInfo, kFinance, kRgb };

void AddConstant(TGS& g, const QString& name, const QString& value) { g.Constants.append(name + u'=' + value); }

bool DoArrayConstant(TGS& g, int m, const QString& name, const TArgs& args)
{
    double v = 0;
    const std::span<const float> arr = m == kDynaInfo ? g.DynaInfo : g.Finance;
    if (!g.GetConstValue(args[0], v) || arr.empty())
        return false;
    const int64_t k = GsTrunc64(v);
    if (k < 1 || k > 64 || size_t(k) >= arr.size())
        return false;
    AddConstant(g, name, QString::asprintf("%7.3f", double(arr[size_t(k)])));
    return true;
}

bool DoRefDate(TGS& g, const QString& name, const TArgs& args)
{
    Tbian* date = g.FindSeries(QStringLiteral("date"));
    if (!date) {
        g.LastError = QStringLiteral("没有Date原始数据,不能使用:REFDATE!");
        return false;
    }
    Tbian* x = nullptr;
    double d = 0;
    if (!SeriesArg(g, args[0], x))
        return false;
    if (!g.GetConstValue(args[1], d))
        return Undefined(g, args[1]);
    // A day beyond the largest date (it would overflow) matches no bar.
    const int64_t day = GsTrunc64(d);
    if (day > std::numeric_limits<int64_t>::max() - 19000000)
        return true;
    const int64_t target = day + 19000000;
    for (int i = 0; i < g.BarCount(); ++i)
        if (GsTrunc64(date->Values[size_t(i)]) == target) {
            AddConstant(g, name, QString::asprintf("%.3f", x->Values[size_t(i)]));
            break;
        }
    return true;
}

bool DoRgb(TGS& g, const QString& name, const TArgs& args)
{
    int c[3] = {};
    for (int k = 0; k < 3; ++k) {
        double v = 0;
        if (!g.GetConstValue(args[size_t(k)], v))
            return Undefined(g, args[size_t(k)]);
        c[k] = int(std::clamp<int64_t>(GsTrunc64(v), 0, 255)); // one byte per channel
    }
    AddConstant(g, name, QString::asprintf("COLOR%.02X%.02X%.02X", c[2], c[1], c[0]));
    return true;
}

bool DoNamedConstant(TGS& g, int m, const QString& name, const QString&, const TArgs& args)
{
    switch (m) {
    case kInput: AddConstant(g, name, args[3]); return true;
    case kConst: {
        Tbian* x = nullptr;
        if (!SeriesArg(g, args[0], x))
            return false;
        const int last = std::max(g.BarCount() - 1, 0);
        AddConstant(g, name, QString::asprintf("%.3f", x->Values[size_t(last)]));
        return true;
    }
    case kRefDate: return DoRefDate(g, name, args);
    case kRgb: return DoRgb(g, name, args);
    default: return DoArrayConstant(g, m, name, args);
    }
}

// ---- other names -----------------------------------------------------------

bool DoDraw(TGS& g, int, const QString& name, const QString& func, const TArgs& args)
{
    return g.AddDrawRecord(name, func, args);
}

bool DoRange(TGS&, int, const QString&, const QString&, const TArgs&) { return true; }

bool DoUnsupported(TGS& g, int, const QString&, const QString& func, const TArgs&)
{
    g.LastError = QStringLiteral("尚不支持: ") + func + QStringLiteral("函数 !");
    return false;
}

struct TBuiltin {
    const char* Name;
    TFamily Family;
    int Member;
};

// The function table in registration order; a null family registers the
// name without handler. ORDER FUNCS: the order is visible through
// TFunclist::Names (and checked by the function-table test); the member
// codes belong to the family enums above.
const TBuiltin kBuiltins[] = {
    {"drawk", nullptr, 0}, {"techname", nullptr, 0}, {"techtitle", nullptr, 0}, {"IndexA", nullptr, 0},
    {"IndexADV", nullptr, 0}, {"IndexDEC", nullptr, 0}, {"IndexC", nullptr, 0}, {"IndexH", nullptr, 0},
    {"IndexL", nullptr, 0}, {"IndexO", nullptr, 0}, {"IndexV", nullptr, 0}, {"capital", nullptr, 0},
    {"totalcapital", nullptr, 0}, {"advance", nullptr, 0}, {"decline", nullptr, 0}, {"h", nullptr, 0},
    {"l", nullptr, 0}, {"o", nullptr, 0}, {"c", nullptr, 0}, {"v", nullptr, 0}, {"high", nullptr, 0},
    {"low", nullptr, 0}, {"open", nullptr, 0}, {"close", nullptr, 0}, {"vol", nullptr, 0}, {"amount", nullptr, 0},
    {"year", nullptr, 0}, {"month", nullptr, 0}, {"day", nullptr, 0}, {"week", nullptr, 0}, {"hour", nullptr, 0},
    {"minute", nullptr, 0}, {"fromopen", nullptr, 0},
    {"barslastcount", DoCondition, cBarsLastCount},
    {"rgb", DoNamedConstant, kRgb},
    {"exist", DoCondition, cExist}, {"downnday", DoCondition, cDownNDay}, {"upnday", DoCondition, cUpNDay},
    {"nday", DoCondition, cNDay}, {"every", DoCondition, cEvery},
    {"const", DoNamedConstant, kConst}, {"refdate", DoNamedConstant, kRefDate},
    {"finance", DoNamedConstant, kFinance}, {"dynainfo", DoNamedConstant, kDynaInfo},
    {"ema", DoPeriodFunction, pEma}, {"wma", DoPeriodFunction, pWma}, {"xma", DoPeriodFunction, pXma},
    {"expma", DoPeriodFunction, pEma}, {"hhv", DoPeriodFunction, pHhv}, {"llv", DoPeriodFunction, pLlv},
    {"ma", DoPeriodFunction, pMa},
    {"sma", DoCondition, cSma},
    {"dma", DoPeriodFunction, pDma}, {"ref", DoPeriodFunction, pRef},
    {"if", DoCondition, cIf},
    {"var", DoStatistic, sVar}, {"varp", DoStatistic, sVarp}, {"std", DoStatistic, sStd},
    {"stdp", DoStatistic, sStdp}, {"devsq", DoStatistic, sDevsq}, {"avedev", DoStatistic, sAvedev},
    {"max", DoTwoArg, int(TBarFn::Max)}, {"min", DoTwoArg, int(TBarFn::Min)}, {"sum", DoPeriodFunction, pSum}, {"pow", DoTwoArg, int(TBarFn::Pow)},
    {"mod", DoTwoArg, int(TBarFn::Mod)}, {"cross", DoTwoArg, tCross},
    {"sin", DoOneArg, int(TBarFn::Sin)}, {"abs", DoOneArg, int(TBarFn::Abs)}, {"cos", DoOneArg, int(TBarFn::Cos)}, {"sqrt", DoOneArg, int(TBarFn::Sqrt)},
    {"log", DoOneArg, int(TBarFn::Log)}, {"tan", DoOneArg, int(TBarFn::Tan)}, {"exp", DoOneArg, int(TBarFn::Exp)}, {"reverse", DoOneArg, int(TBarFn::Reverse)},
    {"acos", DoOneArg, int(TBarFn::Acos)}, {"sgn", DoOneArg, int(TBarFn::Sgn)}, {"ln", DoOneArg, int(TBarFn::Log)}, {"not", DoOneArg, int(TBarFn::Not)},
    {"atan", DoOneArg, int(TBarFn::Atan)}, {"asin", DoOneArg, int(TBarFn::Asin)},
    {"ployline", DoDraw, 0}, {"stickline", DoDraw, 0}, {"drawkline", DoDraw, 0}, {"drawicon", DoDraw, 0},
    {"drawtext", DoDraw, 0}, {"partline", DoDraw, 0}, {"colorstick", DoDraw, 0}, {"volstick", DoDraw, 0},
    {"twr", DoDraw, 0}, {"btx", DoDraw, 0},
    {"backset", DoPeriodFunction, pBackSet},
    {"barscount", DoOneArg, oBarsCount}, {"barslast", DoOneArg, oBarsLast}, {"barssince", DoOneArg, oBarsSince},
    {"count", DoPeriodFunction, pCount}, {"hhvbars", DoPeriodFunction, pHhvBars},
    {"llvbars", DoPeriodFunction, pLlvBars}, {"filter", DoPeriodFunction, pFilter},
    {"sumbars", DoPeriodFunction, pSumBars},
    {"range", DoRange, 0},
    {"ceiling", DoOneArg, int(TBarFn::Ceiling)}, {"floor", DoOneArg, int(TBarFn::Floor)}, {"intpart", DoOneArg, int(TBarFn::IntPart)},
    {"between", DoCondition, cBetween}, {"last", DoCondition, cLast},
    {"input", DoNamedConstant, kInput},
    {"forecast", DoPeriodFunction, pForecast}, {"slope", DoPeriodFunction, pSlope},
    {"winner", DoUnsupported, 0}, {"cost", DoUnsupported, 0}, {"peak", DoUnsupported, 0},
    {"trough", DoUnsupported, 0},
};

} // namespace

void TGS::RegisterFunctions()
{
    for (const TBuiltin& b : kBuiltins) {
        TFuncHandler h;
        if (b.Family)
            h = [this, f = b.Family, m = b.Member](const QString& name, const QString& func, const TFuncArgs& a) {
                return f(*this, m, name, func, a);
            };
        FuncList.AddFunction(QString::fromLatin1(b.Name), std::move(h));
    }
}
