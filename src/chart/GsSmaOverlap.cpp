// SMA is a chain of dependent divisions, so one SMA at a time leaves the
// divider mostly idle. The run lets an SMA wait until the next SMA call and
// computes both in one loop when neither reads or writes the other's series;
// any step that might touch the waiting SMA's series runs it first.
#include "gongsi.h"

namespace {

void Sma(const double* x, double* r, int bars, double n, double m)
{
    double prev = r[0] = x[0] / n;
    for (int i = 1; i < bars; ++i)
        r[i] = prev = (m * x[i] + (n - m) * prev) / n;
}

// Two independent recurrences, each with exactly the operations of Sma.
void Sma2(const double* x1, double* r1, double n1, double m1, const double* x2, double* r2, double n2, double m2,
          int bars)
{
    double p1 = r1[0] = x1[0] / n1;
    double p2 = r2[0] = x2[0] / n2;
    for (int i = 1; i < bars; ++i) {
        r1[i] = p1 = (m1 * x1[i] + (n1 - m1) * p1) / n1;
        r2[i] = p2 = (m2 * x2[i] + (n2 - m2) * p2) / n2;
    }
}

bool SameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void TGS::SmaSeries(const Tbian* x, Tbian* r, int bars, double n, double m)
{
    if (HasPendingSma) {
        const TSmaJob p = PendingSma;
        HasPendingSma = false;
        if (p.Bars == bars && x != p.R && r != p.X && r != p.R) {
            Sma2(p.X->Values.data(), p.R->Values.data(), p.N, p.M, x->Values.data(), r->Values.data(), n, m, bars);
            return;
        }
        Sma(p.X->Values.data(), p.R->Values.data(), p.Bars, p.N, p.M);
    }
    if (!DeferSma) {
        Sma(x->Values.data(), r->Values.data(), bars, n, m);
        return;
    }
    PendingSma = {x, r, bars, n, m};
    HasPendingSma = true;
}

void TGS::FlushSma()
{
    if (!HasPendingSma)
        return;
    HasPendingSma = false;
    const TSmaJob& p = PendingSma;
    Sma(p.X->Values.data(), p.R->Values.data(), p.Bars, p.N, p.M);
}

// Conservative: a call or operation whose texts never mention the waiting
// result, and which writes neither it nor its input, leaves both alone.
bool TGS::StepTouchesPendingSma(const TRunStep& st) const
{
    using K = TRunStep::TKind;
    const QString& out = PendingSma.R->Name;
    const QString& in = PendingSma.X->Name;
    if (SameName(st.Name, out) || SameName(st.Name, in))
        return true;
    auto mentions = [&](const QString& text) { return text.contains(out, Qt::CaseInsensitive); };
    if (st.Kind == K::Operation)
        return mentions(st.Left) || mentions(st.Right);
    if (st.Kind != K::Call)
        return true;
    for (const QString& a : st.Args) {
        if (a.isEmpty())
            break;
        if (mentions(a))
            return true;
    }
    return false;
}
