// The indicator library that ships with the program: every indicator's
// program form compiles, runs to its end and gives the values of the
// indicator's definition, computed here in plain C++.
#include "GsFixture.h"
#include "UIndicators.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>

namespace {

using TSeries = std::vector<double>;
// NaN carries through the arithmetic below, so a value built from an undefined one is undefined
// too, and ExpectValues skips it. Test for it with isnan, since NaN is not equal even to itself.
const double kNone = std::numeric_limits<double>::quiet_NaN();

QString ResourceFile(const char* name)
{
    // VEL_RESOURCES has to be a string literal, because it is joined to the slash at compile time.
    return QStringLiteral(VEL_RESOURCES "/") + QLatin1String(name);
}

// 80 bars of a wave with a drift; highs and lows apart from open and close,
// the volume never constant.
struct TBars {
    TSeries Open, High, Low, Close, Vol;
    TBars()
    {
        // Each bar opens at the close before it, and the first at 100. Bar 0 closes at 100 + 0 + 0
        // + 0 - 2 = 98, so its high is 100.1 and its low 97.9.
        double prev = 100;
        for (int i = 0; i < 80; ++i) {
            // Rounded to two decimals like a price. The i % 5 term makes the direction change
            // often, so both rises and falls occur within short windows.
            const double close = std::round((100 + 8 * std::sin(i / 6.0) + 0.1 * i + (i % 5) - 2) * 100) / 100;
            Open.push_back(prev);
            Close.push_back(close);
            // The extra 0.1 here and in the low keeps every bar's range above zero, so the
            // indicators that divide by a range get real quotients.
            High.push_back(std::max(prev, close) + 0.25 * (i % 4) + 0.1);
            Low.push_back(std::min(prev, close) - 0.2 * (i % 3) - 0.1);
            Vol.push_back(1000 + (i * 37) % 500);
            prev = close;
        }
    }
    int Count() const { return int(Close.size()); }
};

// ---- the definitions, bar by bar; kNone where a window is not yet full

TSeries Map(const TSeries& a, const TSeries& b, const std::function<double(double, double)>& f)
{
    // Takes its length from a, so b must be at least as long.
    TSeries r(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r[i] = f(a[i], b[i]);
    return r;
}

// Applies f to the n values that end at each bar. With n = 5 the first result is at bar 4, and
// with late = 1 at bar 5. n must be at least 1 and late not negative.
TSeries Window(const TSeries& x, int n, const std::function<double(const double*, int)>& f, int late = 0)
{
    TSeries r(x.size(), kNone);
    // The length test has to come first: for an early bar i + 1 - n would wrap around as an
    // unsigned index. Looking only at the oldest value is enough because undefined bars stand at
    // the front of a series, so if the oldest is defined the rest are too.
    for (size_t i = 0; i < x.size(); ++i)
        if (int(i) >= n - 1 + late && !std::isnan(x[i + 1 - size_t(n)]))
            r[i] = f(&x[i + 1 - size_t(n)], n);
    return r;
}

TSeries Ma(const TSeries& x, int n)
{
    return Window(x, n, [](const double* w, int k) { return std::accumulate(w, w + k, 0.0) / k; });
}

TSeries Sum(const TSeries& x, int n)
{
    return Window(x, n, [](const double* w, int k) { return std::accumulate(w, w + k, 0.0); });
}

TSeries Hhv(const TSeries& x, int n)
{
    return Window(x, n, [](const double* w, int k) { return *std::max_element(w, w + k); });
}

TSeries Llv(const TSeries& x, int n)
{
    return Window(x, n, [](const double* w, int k) { return *std::min_element(w, w + k); });
}

// The language's statistics functions give their first full window one bar
// late (that bar shows the next one's value); those two start there too.

// Population standard deviation, as Bollinger's bands have it.
TSeries StdP(const TSeries& x, int n)
{
    // The squares are divided by k and not k - 1, which makes it the population form. For n = 20
    // the first value is at bar 20, one later than the average over the same window.
    return Window(x, n, [](const double* w, int k) {
        const double mean = std::accumulate(w, w + k, 0.0) / k;
        double q = 0;
        for (int j = 0; j < k; ++j)
            q += (w[j] - mean) * (w[j] - mean);
        return std::sqrt(q / k);
    }, 1);
}

TSeries MeanDev(const TSeries& x, int n)
{
    return Window(x, n, [](const double* w, int k) {
        const double mean = std::accumulate(w, w + k, 0.0) / k;
        double a = 0;
        for (int j = 0; j < k; ++j)
            a += std::fabs(w[j] - mean);
        return a / k;
    }, 1);
}

TSeries Ref(const TSeries& x, int n)
{
    // The first n bars have nothing to look back to and stay undefined; if n exceeds the length,
    // all of them do.
    TSeries r(x.size(), kNone);
    for (size_t i = size_t(n); i < x.size(); ++i)
        r[i] = x[i - size_t(n)];
    return r;
}

// The formula language's smoothings start at the first bar: EMA there is
// the value itself and weighs 2/(i+1) until n bars are in; SMA starts from
// X[0]/N. Undefined input bars are skipped over from the first defined one.
TSeries Ema(const TSeries& x, int n)
{
    TSeries r(x.size(), kNone);
    // k counts defined bars and i all bars, so an input that starts late is smoothed as if it
    // began at its first defined value.
    for (size_t i = 0, k = 0; i < x.size(); ++i) {
        if (std::isnan(x[i]))
            continue;
        // The old value weighs k - 1 while the average fills up, then n - 1. At the second bar
        // that is 0, so the result is again the value itself; at the third it is (2*x + r)/3. The
        // -1 for k = 0 is not used, since the next line takes x directly.
        const double w = k < size_t(n) ? double(k) - 1 : n - 1.0;
        // Reads the bar before, so a gap after the first defined value would leave the rest
        // undefined.
        r[i] = k == 0 ? x[i] : (2 * x[i] + w * r[i - 1]) / (w + 2);
        ++k;
    }
    return r;
}

TSeries Sma(const TSeries& x, int n, int m)
{
    TSeries r(x.size(), kNone);
    // The first bar is divided by n without m. With n = 3, m = 1 and inputs of 60, the series goes
    // 20, then (60 + 2*20)/3 = 33.33, and climbs towards 60. The input must be defined from bar 0,
    // as an undefined start would carry on to the end.
    for (size_t i = 0; i < x.size(); ++i)
        r[i] = i == 0 ? x[0] / n : (m * x[i] + (n - m) * r[i - 1]) / n;
    return r;
}

double Div(double a, double b)
{
    // Division by zero gives 0, the same rule the formula language follows for 7/0.
    return b == 0 ? 0 : a / b;
}

TSeries Plus(const TSeries& a, const TSeries& b) { return Map(a, b, std::plus<>()); }
TSeries Minus(const TSeries& a, const TSeries& b) { return Map(a, b, std::minus<>()); }
// Map wants two series, so a is passed twice and the second value is ignored.
TSeries Scale(const TSeries& a, double k) { return Map(a, a, [k](double v, double) { return v * k; }); }

// A series name as the formula defines it, in lower case, with the values it should have on each
// bar.
struct TExpect {
    const char* Series;
    TSeries Values;
};

using TReference = std::function<std::vector<TExpect>(const TBars&)>;

// Each shipped indicator with its default parameters, by its definition.
const std::map<QString, TReference>& References()
{
    // Built on the first call and kept, so the returned reference stays good. The keys must equal
    // the indicators' SName, and the parameters written into each entry must follow the defaults
    // in the library.
    static const std::map<QString, TReference> refs = {
        { "MA", [](const TBars& b) {
             // The 60-bar average is defined from bar 59, which leaves 21 of the 80 bars to
             // compare.
             return std::vector<TExpect>{ { "ma1", Ma(b.Close, 5) }, { "ma2", Ma(b.Close, 10) },
                 { "ma3", Ma(b.Close, 20) }, { "ma4", Ma(b.Close, 60) } };
         } },
        { "EXPMA", [](const TBars& b) {
             return std::vector<TExpect>{ { "exp1", Ema(b.Close, 12) }, { "exp2", Ema(b.Close, 50) } };
         } },
        { "BOLL", [](const TBars& b) {
             // The average starts at bar 19 but the deviation at bar 20, so the bands are compared
             // one bar later than the middle line.
             const TSeries mid = Ma(b.Close, 20), dev = Scale(StdP(b.Close, 20), 2);
             return std::vector<TExpect>{ { "mid", mid }, { "upper", Plus(mid, dev) }, { "lower", Minus(mid, dev) } };
         } },
        { "VOL", [](const TBars& b) {
             return std::vector<TExpect>{ { "mavol1", Ma(b.Vol, 5) }, { "mavol2", Ma(b.Vol, 10) } };
         } },
        { "MACD", [](const TBars& b) {
             const TSeries dif = Minus(Ema(b.Close, 12), Ema(b.Close, 26));
             const TSeries dea = Ema(dif, 9);
             return std::vector<TExpect>{ { "dif", dif }, { "dea", dea }, { "macd", Scale(Minus(dif, dea), 2) } };
         } },
        { "KDJ", [](const TBars& b) {
             const TSeries hh = Hhv(b.High, 9), ll = Llv(b.Low, 9);
             TSeries rsv(b.Close.size());
             // The first bars' ranges span the bars there are.
             for (size_t i = 0; i < rsv.size(); ++i) {
                 // The window grows until it holds nine bars: bar 3 uses bars 0 to 3, bar 10 uses
                 // bars 2 to 10.
                 const size_t from = i >= 8 ? i - 8 : 0;
                 // The end is formed as one past element i, which also works on the last bar
                 // without indexing beyond the vector.
                 const double h = *std::max_element(&b.High[from], &b.High[i] + 1);
                 const double l = *std::min_element(&b.Low[from], &b.Low[i] + 1);
                 rsv[i] = Div(b.Close[i] - l, h - l) * 100;
             }
             // D smooths K, not the raw value, so both lines carry the low start of SMA's first
             // bar.
             const TSeries k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
             return std::vector<TExpect>{ { "k", k }, { "d", d }, { "j", Minus(Scale(k, 3), Scale(d, 2)) } };
         } },
        { "RSI", [](const TBars& b) {
             // Bar 0 has no bar before it and keeps a move of 0. Both averages are then 0 there,
             // and Div turns 0/0 into 0.
             TSeries up(b.Close.size(), 0), move(b.Close.size(), 0);
             for (size_t i = 1; i < up.size(); ++i) {
                 up[i] = std::max(b.Close[i] - b.Close[i - 1], 0.0);
                 move[i] = std::fabs(b.Close[i] - b.Close[i - 1]);
             }
             std::vector<TExpect> out;
             // Only the first entry spells out std::pair; the others take their type from it.
             for (const auto& [name, n] : { std::pair{ "rsi1", 6 }, { "rsi2", 12 }, { "rsi3", 24 } })
                 out.push_back({ name, Map(Sma(up, n, 1), Sma(move, n, 1), [](double a, double m) { return Div(a, m) * 100; }) });
             return out;
         } },
        { "WR", [](const TBars& b) {
             std::vector<TExpect> out;
             // The parameter order is 10 before 6, so wr1 is the slower line.
             for (const auto& [name, n] : { std::pair{ "wr1", 10 }, { "wr2", 6 } }) {
                 const TSeries hh = Hhv(b.High, n), ll = Llv(b.Low, n);
                 TSeries wr(b.Close.size(), kNone);
                 for (size_t i = 0; i < wr.size(); ++i)
                     if (!std::isnan(hh[i]))
                         wr[i] = Div(100 * (hh[i] - b.Close[i]), hh[i] - ll[i]);
                 out.push_back({ name, wr });
             }
             return out;
         } },
        { "BIAS", [](const TBars& b) {
             std::vector<TExpect> out;
             // No check for a full window is needed: an undefined average makes the whole quotient
             // undefined.
             for (const auto& [name, n] : { std::pair{ "bias1", 6 }, { "bias2", 12 }, { "bias3", 24 } })
                 out.push_back({ name, Map(b.Close, Ma(b.Close, n), [](double c, double m) { return (c - m) / m * 100; }) });
             return out;
         } },
        { "CCI", [](const TBars& b) {
             TSeries typ(b.Close.size());
             for (size_t i = 0; i < typ.size(); ++i)
                 typ[i] = (b.High[i] + b.Low[i] + b.Close[i]) / 3;
             // The average is defined from bar 13 and the mean deviation from bar 14. Bar 13
             // therefore comes out undefined in the loop below and is not compared.
             const TSeries ma = Ma(typ, 14), md = MeanDev(typ, 14);
             TSeries cci(typ.size(), kNone);
             for (size_t i = 0; i < cci.size(); ++i)
                 if (!std::isnan(ma[i]))
                     cci[i] = Div(typ[i] - ma[i], 0.015 * md[i]);
             return std::vector<TExpect>{ { "cci", cci } };
         } },
        { "DMI", [](const TBars& b) {
             const size_t n = b.Close.size();
             // True range and directional moves need the bar before.
             TSeries tr(n, kNone), dmp(n, kNone), dmm(n, kNone);
             for (size_t i = 1; i < n; ++i) {
                 // The largest of the bar's own range and the distances of its high and low from
                 // the previous close, so a gap between bars counts as well.
                 tr[i] = std::max({ b.High[i] - b.Low[i], std::fabs(b.High[i] - b.Close[i - 1]),
                     std::fabs(b.Close[i - 1] - b.Low[i]) });
                 const double hd = b.High[i] - b.High[i - 1], ld = b.Low[i - 1] - b.Low[i];
                 // Only the larger of the two moves counts, and only if it is positive. A high up
                 // by 3 with a low down by 1 gives 3 and 0; equal moves give 0 for both.
                 dmp[i] = hd > 0 && hd > ld ? hd : 0;
                 dmm[i] = ld > 0 && ld > hd ? ld : 0;
             }
             // Bar 0 is undefined, so the first full window covers bars 1 to 14 and the sums start
             // at bar 14.
             const TSeries mtr = Sum(tr, 14);
             const TSeries pdi = Map(Sum(dmp, 14), mtr, [](double d, double t) { return Div(d * 100, t); });
             const TSeries mdi = Map(Sum(dmm, 14), mtr, [](double d, double t) { return Div(d * 100, t); });
             const TSeries dx = Map(mdi, pdi, [](double m, double p) { return Div(std::fabs(m - p), m + p) * 100; });
             const TSeries adx = Ma(dx, 6);
             // ADX averages six values and starts at bar 19; looking back six more bars puts the
             // first ADXR at bar 25.
             const TSeries adxr = Map(adx, Ref(adx, 6), [](double a, double r) { return (a + r) / 2; });
             return std::vector<TExpect>{ { "pdi", pdi }, { "mdi", mdi }, { "adx", adx }, { "adxr", adxr } };
         } },
    };
    return refs;
}

void LoadInputs(TGS& gs, const TBars& b)
{
    TSeries date, time;
    for (int i = 0; i < b.Count(); ++i) {
        // Plain rising numbers, which stop being calendar dates after the 31st. That does no harm
        // as long as no reference value depends on the date.
        date.push_back(20240102 + i);
        time.push_back(930);
    }
    AddInput(gs, "date", date);
    AddInput(gs, "time", time);
    AddInput(gs, "open", b.Open);
    AddInput(gs, "high", b.High);
    AddInput(gs, "low", b.Low);
    AddInput(gs, "vol", b.Vol);
    AddInput(gs, "close", b.Close);
}

// Compiles Text over the bars; true when it compiled and ran every statement.
bool RunText(TGS& gs, TGsErrors& errors, const QString& text)
{
    // Set before the compile so that errors of its own run are collected too. gs keeps the
    // pointer, so errors must live as long as gs can still report.
    gs.Reporter = &errors;
    // The order matters: the program exists only after Compile. The Run here is a second pass, so
    // a formula that works just the first time fails as well.
    return gs.Compile(text) && gs.Run() == gs.Program.size() && errors.Shown.isEmpty();
}

void ExpectValues(TGS& gs, const std::vector<TExpect>& expected, const QString& context)
{
    for (const TExpect& e : expected) {
        const TSeries got = SeriesValues(gs, QLatin1String(e.Series));
        // This leaves only the helper, not the calling test, so the next indicator is still
        // checked.
        ASSERT_EQ(got.size(), e.Values.size()) << context.toStdString() << " " << e.Series;
        int compared = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(e.Values[i]))
                continue;
            // Counted so that a series that is almost all undefined cannot pass by being skipped.
            ++compared;
            // The tolerance is relative above 1 and absolute below: a volume average near 1200 may
            // differ by about 1.2e-6, a value near zero by 1e-9. Rounding differs because the
            // formula and the reference add in a different order.
            EXPECT_NEAR(got[i], e.Values[i], 1e-9 * std::max(1.0, std::fabs(e.Values[i])))
                << context.toStdString() << " " << e.Series << " bar " << i;
        }
        EXPECT_GT(compared, 10) << e.Series;
    }
}

struct ShippedIndicators : ::testing::Test {
    TIndicators Library;
    TBars Bars;
    // A fatal failure in SetUp keeps the test body from running, so no test works with a library
    // that did not load.
    void SetUp() override { ASSERT_TRUE(Library.LoadLibrary(ResourceFile("Chart.ind"))); }
};

} // namespace

TEST_F(ShippedIndicators, FileIsInTheLibraryFormatWithGroupsTitlesAndParameters)
{
    QFile f(ResourceFile("Chart.ind"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saving what was read gives the file back byte for byte.
    EXPECT_EQ(Library.ToXml(), f.readAll());

    const QStringList main = { "MA", "EXPMA", "BOLL" };
    QStringList names;
    for (int i = 0; i < Library.Count(); ++i) {
        const TIndicator* ind = Library.GetItem(i);
        names << ind->SName;
        // These three are drawn over the prices; the others must not be marked for the main
        // window.
        EXPECT_EQ(ind->MainWin, main.contains(ind->SName)) << ind->SName.toStdString();
        EXPECT_FALSE(ind->GroupName.isEmpty()) << ind->SName.toStdString();
        EXPECT_FALSE(ind->STitle.isEmpty()) << ind->SName.toStdString();
        EXPECT_TRUE(ind->Remark.startsWith(QLatin1Char('*'))) << ind->SName.toStdString();
        EXPECT_GT(ind->Parameters().Count(), 0) << ind->SName.toStdString();
        for (int k = 0; k < ind->Parameters().Count(); ++k) {
            const TIndPara* p = ind->Parameters().GetItem(k);
            EXPECT_EQ(p->Value, p->VDefault);
            // The fields are texts and are compared as whole numbers, so "10" is not taken to be
            // less than "6".
            EXPECT_LE(p->VRangeS.toInt(), p->Value.toInt()) << p->SName.toStdString();
            EXPECT_LE(p->Value.toInt(), p->VRangeE.toInt()) << p->SName.toStdString();
        }
        // Header values are compiled with the program: no call, operator or
        // separator may hide in them.
        for (const QString& header : { ind->GroupName, ind->STitle })
            EXPECT_FALSE(header.contains(QRegularExpression(QStringLiteral("[()+\\-*/<>=|&,;:^']"))))
                << header.toStdString();
    }
    // The order is checked too, not just which names are there.
    EXPECT_EQ(names, (QStringList{ "MA", "EXPMA", "BOLL", "VOL", "MACD", "KDJ", "RSI", "WR", "BIAS", "CCI", "DMI" }));
}

TEST_F(ShippedIndicators, EveryIndicatorGivesItsDefinitionsValues)
{
    // Equal sizes together with the lookup below mean that an indicator without a reference fails
    // here, and so does a reference left over after its indicator was removed.
    ASSERT_EQ(int(References().size()), Library.Count());
    for (int i = 0; i < Library.Count(); ++i) {
        const TIndicator* ind = Library.GetItem(i);
        const auto ref = References().find(ind->SName);
        ASSERT_NE(ref, References().end()) << ind->SName.toStdString();
        // A new TGS for each indicator, so that no constant or series of one can help another to
        // pass.
        TGS gs;
        TGsErrors errors;
        LoadInputs(gs, Bars);
        ASSERT_TRUE(RunText(gs, errors, ind->GetProgramText()))
            << ind->SName.toStdString() << ": " << gs.LastError.toStdString() << errors.Shown.join(' ').toStdString();
        ExpectValues(gs, ref->second(Bars), ind->SName);
    }
}

TEST_F(ShippedIndicators, PriceWindowIndicatorsShareOneWindowInEitherTextForm)
{
    // The chart compiles every price-window indicator of a chart into one
    // formula: names and parameters must not clash.
    for (const bool full : { false, true }) {
        // Collected in the same order as the expected values, then checked against one TGS: if two
        // indicators shared a series name, the later one would overwrite the earlier and its
        // values would no longer match.
        QStringList texts;
        std::vector<TExpect> expected;
        for (const char* name : { "MA", "EXPMA", "BOLL" }) {
            const TIndicator* ind = Library.FindByName(QLatin1String(name));
            ASSERT_NE(ind, nullptr) << name;
            texts << (full ? ind->GetText() : ind->GetProgramText());
            const std::vector<TExpect> own = References().at(QLatin1String(name))(Bars);
            expected.insert(expected.end(), own.begin(), own.end());
        }
        TGS gs;
        TGsErrors errors;
        LoadInputs(gs, Bars);
        // The texts are joined with a line break, as the statements of one program.
        ASSERT_TRUE(RunText(gs, errors, texts.join(QStringLiteral("\r\n")))) << gs.LastError.toStdString();
        ExpectValues(gs, expected, full ? QStringLiteral("full text") : QStringLiteral("program form"));
    }
}

TEST_F(ShippedIndicators, NewChartsOpenWithMaVolumeAndMacd)
{
    // The order is part of the expectation. Each name must also exist in the library, or a new
    // chart would ask for an indicator that cannot be found.
    const QStringList names = LoadDefaultIndicatorNames(ResourceFile("chartind.dat"));
    EXPECT_EQ(names, (QStringList{ "MA", "VOL", "MACD" }));
    for (const QString& n : names)
        EXPECT_NE(Library.FindByName(n), nullptr) << n.toStdString();
}
