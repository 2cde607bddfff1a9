// The recursive filters (EMA, SMA, DMA) are chains of dependent divisions:
// one at a time leaves the divider mostly idle. During a run a filter waits,
// and so do the later filters and the operations that read a waiting
// result, until a step needs one of their values; then all of them run bar
// range by bar range, each range in statement order, so that independent
// chains and a chain over another's result overlap. Every job reads only
// the current bar of other series (and its own previous value), so the
// ranges give exactly the values of running the statements one by one.
#include "gongsi.h"

#include "GsOps.h"

#include <algorithm>

namespace {

// Bars per range: long enough that the loop over a range runs long, short
// enough that skewed ranges stay in the cache.
constexpr int kRange = 128;

} // namespace

void TGS::RunFilterRange(TFilterJob& j, int from, int to)
{
    using K = TFilterJob::TKind;
    const double* x = j.A.P;
    double* r = j.R;
    double prev = j.Prev;
    int i = from;
    switch (j.Kind) {
    case K::Ema: {
        const int p = int(j.N);
        if (i == 0)
            prev = r[i++] = x[0];
        for (const int head = std::min(to, p); i < head; ++i)
            r[i] = prev = (2 * x[i] + (i - 1) * prev) / (i + 1);
        const double keep = p - 1, div = p + 1;
        for (; i < to; ++i)
            r[i] = prev = (2 * x[i] + keep * prev) / div;
        break;
    }
    case K::Sma: {
        const double n = j.N, m = j.M;
        if (i == 0)
            prev = r[i++] = x[0] / n;
        for (; i < to; ++i)
            r[i] = prev = (m * x[i] + (n - m) * prev) / n;
        break;
    }
    case K::Dma: {
        const double a = j.N;
        if (i == 0)
            prev = r[i++] = x[0];
        for (; i < to; ++i)
            r[i] = prev = a * x[i] + (1 - a) * prev;
        break;
    }
    case K::Map: ApplyBarFn(j.Fn, j.A, j.B, r, from, to); break;
    }
    j.Prev = prev;
}

void TGS::AddFilter(const TFilterJob& job, int bars)
{
    if (bars <= 0)
        return;
    if (!Waiting.empty() && bars != WaitingBars)
        FlushFilters();
    Waiting.push_back(job);
    WaitingBars = bars;
    if (!DeferFilters)
        FlushFilters();
}

void TGS::EmaSeries(const double* x, Tbian* r, int bars, int n)
{
    AddFilter({TFilterJob::TKind::Ema, TBarFn::None, {x, 0}, {}, r, r->Values.data(), double(n), 0, 0}, bars);
}

void TGS::SmaSeries(const double* x, Tbian* r, int bars, double n, double m)
{
    AddFilter({TFilterJob::TKind::Sma, TBarFn::None, {x, 0}, {}, r, r->Values.data(), n, m, 0}, bars);
}

void TGS::DmaSeries(const double* x, Tbian* r, int bars, double a)
{
    AddFilter({TFilterJob::TKind::Dma, TBarFn::None, {x, 0}, {}, r, r->Values.data(), a, 0, 0}, bars);
}

bool TGS::Waits(const double* p) const
{
    if (!p)
        return false;
    for (const TFilterJob& j : Waiting)
        if (j.R == p || j.A.P == p || j.B.P == p)
            return true;
    return false;
}

bool TGS::JoinElementwise(TBarFn fn, const TOperand& a, const TOperand& b, Tbian* r, int bars)
{
    if (!DeferFilters || bars <= 0)
        return false;
    if (Waiting.empty()) {
        // Waiting for a filter that follows keeps the work of the bars
        // that feed it next to the filter's own, in the cache.
        if (!FilterAhead)
            return false;
        WaitingBars = bars;
    } else if (bars != WaitingBars
               || (!FilterAhead && !Waits(a.P) && !Waits(b.P) && !Waits(r->Values.data()))) {
        return false;
    }
    Waiting.push_back({TFilterJob::TKind::Map, fn, a, b, r, r->Values.data(), 0, 0, 0});
    return true;
}

bool TGS::IsElementwiseFunction(const QString& name)
{
    static const QStringList kNames{"sin", "cos", "tan", "asin", "acos", "atan", "abs", "sqrt", "log", "ln",
        "exp", "reverse", "ceiling", "floor", "intpart", "not", "sgn", "max", "min", "pow", "mod"};
    return kNames.contains(name);
}

namespace {

// Steps of EMA and SMA, r = (a x + b r') / c, with exactly the operations of
// the single filters; K chains in one loop overlap their divisions.
struct TFusedStep {
    const double* X;
    double* R;
    double A, B, C;
    double* Prev;
};

template <int K> void RunFused(const TFusedStep* f, int len)
{
    const double* x[K];
    double* r[K];
    double a[K], b[K], c[K], p[K];
    for (int k = 0; k < K; ++k) {
        x[k] = f[k].X;
        r[k] = f[k].R;
        a[k] = f[k].A;
        b[k] = f[k].B;
        c[k] = f[k].C;
        p[k] = *f[k].Prev;
    }
    for (int o = 0; o < len; ++o)
        for (int k = 0; k < K; ++k)
            r[k][o] = p[k] = (a[k] * x[k][o] + b[k] * p[k]) / c[k];
    for (int k = 0; k < K; ++k)
        *f[k].Prev = p[k];
}

constexpr int kMaxFused = 4;

void RunFused(const TFusedStep* f, int count, int len)
{
    switch (count) {
    case 1: RunFused<1>(f, len); break;
    case 2: RunFused<2>(f, len); break;
    case 3: RunFused<3>(f, len); break;
    default: RunFused<4>(f, len); break;
    }
}

} // namespace

// Two jobs that touch a series in common, one of them writing it, must see
// each bar in statement order.
bool TGS::FilterJobsConflict(const TFilterJob& a, const TFilterJob& b)
{
    auto reads = [](const TFilterJob& j, const double* p) { return j.A.P == p || j.B.P == p; };
    return a.R == b.R || reads(b, a.R) || reads(a, b.R);
}

void TGS::FlushFilters()
{
    if (Waiting.empty())
        return;
    using K = TFilterJob::TKind;
    // A job runs each bar range one step after every earlier job it
    // conflicts with: the jobs of one step work on different bars or
    // different series, so the filters among them share one loop.
    const int jobs = int(Waiting.size());
    WaitingLevels.assign(size_t(jobs), 0);
    int levels = 0;
    for (int b = 0; b < jobs; ++b) {
        int level = 0;
        for (int a = 0; a < b; ++a)
            if (FilterJobsConflict(Waiting[size_t(a)], Waiting[size_t(b)]))
                level = std::max(level, WaitingLevels[size_t(a)] + 1);
        WaitingLevels[size_t(b)] = level;
        levels = std::max(levels, level + 1);
    }
    const int bars = WaitingBars, ranges = (bars + kRange - 1) / kRange;
    TFusedStep fused[kMaxFused];
    TFilterJob* fusedJobs[kMaxFused];
    int fusedFrom[kMaxFused], fusedTo[kMaxFused];
    for (int step = 0; step < ranges + levels - 1; ++step) {
        int count = 0, common = kRange;
        for (int j = 0; j < jobs; ++j) {
            const int range = step - WaitingLevels[size_t(j)];
            if (range < 0 || range >= ranges)
                continue;
            TFilterJob& job = Waiting[size_t(j)];
            int from = range * kRange;
            const int to = std::min(bars, from + kRange);
            if ((job.Kind != K::Ema && job.Kind != K::Sma) || count == kMaxFused) {
                RunFilterRange(job, from, to);
                continue;
            }
            // The first bars of EMA and SMA have rules of their own.
            const int head = std::min(to, job.Kind == K::Ema ? int(job.N) : 1);
            if (from < head) {
                RunFilterRange(job, from, head);
                from = head;
            }
            if (from == to)
                continue;
            const bool ema = job.Kind == K::Ema;
            fusedJobs[count] = &job;
            fusedFrom[count] = from;
            fusedTo[count] = to;
            common = std::min(common, to - from);
            fused[count++] = {job.A.P + from, job.R + from, ema ? 2.0 : job.M, ema ? job.N - 1 : job.N - job.M,
                              ema ? job.N + 1 : job.N, &job.Prev};
        }
        if (count == 0)
            continue;
        // The bars all of them have run together; the rest one by one.
        RunFused(fused, count, common);
        for (int k = 0; k < count; ++k)
            if (fusedFrom[k] + common < fusedTo[k])
                RunFilterRange(*fusedJobs[k], fusedFrom[k] + common, fusedTo[k]);
    }
    Waiting.clear();
}

// Conservative: a step whose texts never mention a waiting result, and
// which writes no series a waiting job reads or writes, leaves them alone.
// Filters read only their input series as a series; their other arguments
// are numbers, which would read a waiting result at bar 0.
bool TGS::StepTouchesFilters(const TRunStep& st)
{
    using K = TRunStep::TKind;
    if (!st.Name.isEmpty())
        if (const Tbian* s = FindSeriesExact(st.Name); s && Waits(s->Values.data()))
            return true;
    auto mentions = [&](const QString& text) {
        for (const TFilterJob& j : Waiting)
            if (text.contains(j.Out->Name, Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (st.Kind == K::Operation || (st.Kind == K::Call && st.Elementwise))
        return false; // the step itself joins or runs (JoinElementwise)
    if (st.Kind != K::Call)
        return st.Kind == K::Operand ? mentions(st.Expr) : true;
    const TFuncArgs& args = *st.Args;
    for (size_t k = st.Filter ? 1 : 0; k < args.size(); ++k) {
        if (args[k].isEmpty())
            break;
        if (mentions(args[k]))
            return true;
    }
    return false;
}
