#include "gongsi.h"

#include "GsMath.h"
#include "USysDebugLog.h"

#include <QDate>

#include <algorithm>

TGS::TGS(TGS* parent) : Inputs(&OwnInputs)
{
    if (parent) {
        Inputs = parent->Inputs;
        DynaInfo = parent->DynaInfo;
        Finance = parent->Finance;
        IndexData = parent->IndexData;
        SharedInputs = true;
    }
    RegisterFunctions();
}

TGS::~TGS() = default;

int TGS::BarCount() const { return Inputs->Count() > 0 ? Inputs->At(0)->Count : 0; }

Tbian* TGS::FindSeriesExact(const QString& name) const
{
    const QString n = name.toLower();
    if (Tbian* s = Inputs->Find(n))
        return s;
    return Results.Find(n);
}

static QString AliasOf(const QString& n)
{
    if (n.size() != 1)
        return n;
    switch (n[0].unicode()) {
    case 'h': return QStringLiteral("high");
    case 'l': return QStringLiteral("low");
    case 'o': return QStringLiteral("open");
    case 'c': return QStringLiteral("close");
    case 'v': return QStringLiteral("vol");
    default: return n;
    }
}

Tbian* TGS::FindSeries(const QString& name)
{
    const QString n = name.toLower();
    if (Tbian* s = FindSeriesExact(n))
        return s;
    const QString a = AliasOf(n);
    if (a.size() != n.size())
        if (Tbian* s = FindSeriesExact(a))
            return s;
    if (a == u"high" || a == u"low" || a == u"open")
        return FindSeriesExact(QStringLiteral("close"));
    return DerivedSeries(a);
}

Tbian* TGS::DerivedSeries(const QString& name)
{
    static const struct {
        QString Name;
        TDerived Kind;
    } kDerived[] = {
        {QStringLiteral("datetoday"), TDerived::DateToDay}, {QStringLiteral("year"), TDerived::Year},
        {QStringLiteral("month"), TDerived::Month},         {QStringLiteral("day"), TDerived::Day},
        {QStringLiteral("week"), TDerived::Week},           {QStringLiteral("hour"), TDerived::Hour},
        {QStringLiteral("minute"), TDerived::Minute},       {QStringLiteral("fromopen"), TDerived::FromOpen},
    };
    for (const auto& d : kDerived) {
        if (name != d.Name)
            continue;
        const bool fromTime = d.Kind >= TDerived::Hour;
        Tbian* input = FindSeries(fromTime ? QStringLiteral("time") : QStringLiteral("date"));
        if (!input)
            return nullptr;
        Tbian* r = Results.Add(std::make_unique<Tbian>(name, input->Count));
        r->RunStamp = RunStamp;
        Derived.push_back({r, d.Kind});
        FillDerived(r, d.Kind);
        return r;
    }
    return nullptr;
}

static double DerivedValue(int64_t v, int kind)
{
    static const QDate kBase(1990, 12, 19);
    const int64_t y = v / 10000, m = (v % 10000) / 100, d = v % 100;
    switch (kind) {
    case 1: return double(y);
    case 2: return double(m);
    case 3: return double(d);
    case 5: return double(v / 100);
    case 6: return double(v % 100);
    case 7: return double(v % 100 + 60 * (v / 100) - 570);
    default: break;
    }
    // Dates that are no calendar date (0, 20081399) give 0.
    const QDate date = (y > 0 && y < 100000) ? QDate(int(y), int(m), int(d)) : QDate();
    if (!date.isValid())
        return 0;
    if (kind == 0)
        return double(kBase.daysTo(date));
    return double(date.dayOfWeek() % 7 + 1); // Sunday 1 .. Saturday 7
}

void TGS::FillDerived(Tbian* target, TDerived kind)
{
    const bool fromTime = kind >= TDerived::Hour;
    Tbian* input = FindSeriesExact(fromTime ? QStringLiteral("time") : QStringLiteral("date"));
    if (!input)
        return;
    target->SetCount(input->Count);
    for (int i = 0; i < target->Count; ++i)
        target->Values[size_t(i)] = DerivedValue(GsTrunc64(input->Values[size_t(i)]), int(kind));
}

// The input series a name stands for, also through the aliases and the
// fallback to the close.
Tbian* TGS::PriceSeriesFor(const QString& n) const
{
    if (Tbian* in = Inputs->Find(n))
        return in;
    const QString a = AliasOf(n);
    if (Tbian* in = Inputs->Find(a))
        return in;
    if (a == u"high" || a == u"low" || a == u"open")
        return Inputs->Find(QStringLiteral("close"));
    return nullptr;
}

Tbian* TGS::ResultSeries(const QString& name, int count, bool wholeWrite)
{
    const QString n = name.toLower();
    // The price series feed every window; a formula must not change them,
    // nor shadow them under an alias ("C:=C+1" would grow on every run).
    if (PriceSeriesFor(n)) {
        LastError = n + QStringLiteral(" 是原始数据,不能改写!");
        return nullptr;
    }
    Tbian* s = Results.Find(n);
    if (!s) {
        s = Results.Add(std::make_unique<Tbian>(n, count));
        s->RunStamp = RunStamp;
        return s;
    }
    const int old = s->Count;
    s->SetCount(count);
    const int bars = BarCount();
    // The first write of a run starts from zeros, so no value of an earlier
    // run stays; a whole write replaces every bar anyway.
    if (s->RunStamp != RunStamp) {
        const int from = wholeWrite ? std::min(bars, Tbian::Capacity) : 0;
        const int to = std::max({old, s->Count, bars});
        if (to > from)
            std::fill(s->Values.begin() + from, s->Values.begin() + to, 0.0);
        s->RunStamp = RunStamp;
    } else if (s->Count < old) {
        // Values past Count stay zero, so a longer count later reads no leftovers.
        std::fill(s->Values.begin() + s->Count, s->Values.begin() + old, 0.0);
    }
    return s;
}

bool TGS::ConstantValue(const QString& name, QStringView& value) const
{
    for (const QString& line : Constants) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq != name.size())
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            value = QStringView(line).mid(eq + 1);
            return true;
        }
    }
    return false;
}

static bool IndexField(const TIndexData& d, const QString& t, float& v)
{
    static const struct {
        const char16_t* Name;
        float TIndexData::*Field;
    } kFields[] = {
        {u"indexa", &TIndexData::IndexA}, {u"indexadv", &TIndexData::IndexADV}, {u"indexdec", &TIndexData::IndexDEC},
        {u"indexc", &TIndexData::IndexC}, {u"indexh", &TIndexData::IndexH},     {u"indexl", &TIndexData::IndexL},
        {u"indexo", &TIndexData::IndexO}, {u"indexv", &TIndexData::IndexV},
    };
    for (const auto& f : kFields)
        if (t == QStringView(f.Name)) {
            v = d.*f.Field;
            return true;
        }
    return false;
}

static bool PlainDecimal(QStringView t, double& value)
{
    if (t.isEmpty())
        return false;
    for (QChar ch : t)
        if (ch != u'-' && ch != u'.' && !(ch >= u'0' && ch <= u'9'))
            return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

bool TGS::GetConstValue(const QString& text, double& value, bool notSeries)
{
    value = 0;
    if (Finance.size() > 7) {
        if (text == u"capital") {
            value = double(Finance[7] / 100.0f);
            return true;
        }
        if (text == u"totalcapital") {
            value = double(Finance[1] / 100.0f);
            return true;
        }
    }
    if (IndexData) {
        const QString t = text.toLower();
        if (t == u"advance" || t == u"decline") {
            if (FindSeriesExact(t))
                return false;
            value = double(t == u"advance" ? IndexData->IndexADV : IndexData->IndexDEC);
            return true;
        }
        if (t.startsWith(u"index")) {
            float v = 0;
            IndexField(*IndexData, t, v);
            if (v != 0) {
                value = double(v);
                return true;
            }
        }
    }
    if (Tbian* s = notSeries ? nullptr : FindSeries(text)) {
        value = s->Values[0];
        return true;
    }
    QStringView t;
    if (!ConstantValue(text, t) || t.isEmpty())
        t = text;
    // DYNAINFO and FINANCE store their values padded ("%7.3f").
    return PlainDecimal(t.trimmed(), value);
}

// Frees the memory too, not only the contents: a program leaves nothing
// behind for the next, not even grown scratch space.
template <class T> static void Release(T& v) { T().swap(v); }

void TGS::ResetProgram()
{
    Release(Outputs);
    Results.Clear();
    Release(Derived);
    Release(Constants);
    Release(Source);
    Release(Program);
    Release(Steps);
    Release(StepArgs);
    Release(Waiting);
    Release(WaitingLevels);
    Work = TGsWork();
    // Its error texts belong to the program too.
    Release(LastError);
    Release(LastShownError);
    StepsValid = false;
    DrawK = -1;
    TechName.clear();
    TechTitle.clear();
    StkName.clear();
    StkLabel.clear();
    Week.clear();
}

void TGS::ClearData()
{
    // A shared store belongs to the parent: emptying it drops the parent's
    // series too, which is what the chart control asks for.
    Inputs->Clear();
    Results.Clear();
    Derived.clear();
    Outputs.clear();
    DrawK = -1;
    TechName.clear();
    TechTitle.clear();
    StkName.clear();
    StkLabel.clear();
    Week.clear();
}

void TGS::PrepareResults()
{
    // Derived series follow bars added since the last run.
    ++RunStamp;
    for (const TDerivedEntry& d : Derived) {
        FillDerived(d.Series, d.Kind);
        d.Series->RunStamp = RunStamp;
    }
}

void TGS::ClearUnwrittenResults()
{
    // A run that stopped early, or skipped a statement, leaves no series
    // with values of an earlier run.
    for (int i = 0; i < Results.Count(); ++i) {
        Tbian* s = Results.At(i);
        if (s->RunStamp == RunStamp)
            continue;
        std::fill(s->Values.begin(), s->Values.begin() + std::max(s->Count, BarCount()), 0.0);
        s->RunStamp = RunStamp;
    }
}
