// Two SMA calls in one formula may be computed in one loop; whatever order
// and dependencies the statements have, the values must be exactly those of
// the plain recurrence.
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

std::vector<double> RefSma(const std::vector<double>& x, double n, double m)
{
    std::vector<double> r(x.size());
    double prev = r[0] = x[0] / n;
    for (size_t i = 1; i < x.size(); ++i)
        r[i] = prev = (m * x[i] + (n - m) * prev) / n;
    return r;
}

std::vector<double> Plus(std::vector<double> v, double d)
{
    for (double& x : v)
        x += d;
    return v;
}

std::vector<double> Times(std::vector<double> v, double f)
{
    for (double& x : v)
        x *= f;
    return v;
}

struct TSmaCase {
    const char* Formula;
    const char* Series;
    std::vector<double> Expected;
};

} // namespace

TEST(SmaPair, ValuesMatchThePlainRecurrence)
{
    const TGsBars b;
    const auto c3 = RefSma(b.Close, 3, 1);
    const TSmaCase cases[] = {
        // independent pair, different periods and weights
        {"A:SMA(C,3,1);B:SMA(O,5,2);", "a", c3},
        {"A:SMA(C,3,1);B:SMA(O,5,2);", "b", RefSma(b.Open, 5, 2)},
        // the second reads the first, directly or through another statement
        {"A:SMA(C,3,1);B:SMA(A,3,1);", "b", RefSma(c3, 3, 1)},
        {"A:SMA(C,3,1);A2:=A+1;B:SMA(A2,4,1);", "b", RefSma(Plus(c3, 1), 4, 1)},
        {"A:SMA(C,3,1);B:SMA(A+1,4,1);", "b", RefSma(Plus(c3, 1), 4, 1)},
        // the second overwrites the first's input, or reuses its own name
        {"X:=C+0;A:SMA(X,3,1);X:=SMA(V,3,1);", "a", c3},
        {"X:=C+0;A:SMA(X,3,1);X:=SMA(V,3,1);", "x", RefSma(b.Vol, 3, 1)},
        {"A:=SMA(C,3,1);A:=SMA(A,2,1);", "a", RefSma(c3, 2, 1)},
        // three in a row, and one read between the pair
        {"A:SMA(C,3,1);B:SMA(O,3,1);D:SMA(V,3,1);", "d", RefSma(b.Vol, 3, 1)},
        {"A:SMA(C,3,1);Y:A*2;B:SMA(O,3,1);", "y", Times(c3, 2)},
    };
    for (const TSmaCase& k : cases) {
        TGS gs;
        LoadBars(gs);
        ASSERT_TRUE(gs.Compile(k.Formula)) << k.Formula;
        const std::vector<double>& want = k.Expected;
        EXPECT_EQ(SeriesValues(gs, k.Series), want) << k.Formula << " " << k.Series;
        gs.Run(); // a second run gives the same values
        EXPECT_EQ(SeriesValues(gs, k.Series), want) << k.Formula << " " << k.Series << " (second run)";
    }
}

TEST(SmaPair, WaitingSmaIsComputedWhenTheRunStops)
{
    TGS gs;
    TGsErrors errors;
    gs.Reporter = &errors;
    LoadBars(gs);
    gs.Compile("A:SMA(C,3,1);B:SMA(C,NN,1);");
    EXPECT_EQ(SeriesValues(gs, "a"), RefSma(TGsBars().Close, 3, 1));
}

namespace {

using TVec = std::vector<double>;

TVec RefEma(const TVec& x, int n)
{
    TVec r(x.size());
    double prev = r[0] = x[0];
    for (size_t i = 1; i < x.size(); ++i) {
        const int k = int(i);
        r[i] = prev = k < n ? (2 * x[i] + (k - 1) * prev) / (k + 1) : (2 * x[i] + (n - 1) * prev) / (n + 1);
    }
    return r;
}

TVec RefDma(const TVec& x, double a)
{
    TVec r(x.size());
    double prev = r[0] = x[0];
    for (size_t i = 1; i < x.size(); ++i)
        r[i] = prev = a * x[i] + (1 - a) * prev;
    return r;
}

template <class F> TVec Map(const TVec& a, const TVec& b, F f)
{
    TVec r(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r[i] = f(a[i], b[i]);
    return r;
}

TVec Scaled(const TVec& a, double k) { return Map(a, a, [k](double x, double) { return x * k; }); }

// 1,000 bars: several bar ranges, so later jobs run ranges behind earlier ones.
struct TLongBars {
    TVec Open, Close;
    TLongBars()
    {
        uint64_t seed = 99;
        double p = 100;
        for (int i = 0; i < 1000; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            Open.push_back(p);
            p += (double(seed >> 11) / double(1ULL << 53) - 0.5);
            Close.push_back(p);
        }
    }
};

struct TWaitCase {
    const char* Formula;
    const char* Series;
    TVec Expected;
};

} // namespace

// EMA, SMA and DMA wait, with the operations and element-wise functions on
// their results, and run together; whatever reads or overwrites what, the
// values are those of running the statements one by one.
TEST(SmaPair, FiltersAndOperationsThatWaitTogether)
{
    const TLongBars b;
    const TVec& c = b.Close;
    const TVec dif = Map(RefEma(c, 12), RefEma(c, 26), std::minus<>());
    const TVec dea = RefEma(dif, 9);
    const TVec k = RefSma(c, 3, 1), d = RefSma(k, 3, 1);
    const TVec absMove = Map(c, b.Open, [](double x, double y) { return std::fabs(x - y); });
    const TWaitCase cases[] = {
        {"DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;", "dif", dif},
        {"DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;", "dea", dea},
        {"DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;", "macd",
         Scaled(Map(dif, dea, std::minus<>()), 2)},
        // a chain over a chain, and operations on both
        {"K:SMA(C,3,1);D:SMA(K,3,1);J:3*K-2*D;", "d", d},
        {"K:SMA(C,3,1);D:SMA(K,3,1);J:3*K-2*D;", "j", Map(Scaled(k, 3), Scaled(d, 2), std::minus<>())},
        // a waiting result read, then its name given to something else
        {"A:EMA(C,3);B:=A*2;A:=C+1;E:EMA(A,4);", "b", Scaled(RefEma(c, 3), 2)},
        {"A:EMA(C,3);B:=A*2;A:=C+1;E:EMA(A,4);", "e", RefEma(Map(c, c, [](double x, double) { return x + 1; }), 4)},
        // element-wise functions ahead of a filter, then overwritten
        {"T:=ABS(C-O);S:SMA(T,5,1);T:=T*0;", "s", RefSma(absMove, 5, 1)},
        {"T:=ABS(C-O);S:SMA(T,5,1);T:=T*0;", "t", TVec(c.size(), 0.0)},
        // a function that does not wait reads a waiting result
        {"A:DMA(C,0.3);M:MAX(A,C);N:=REF(A,1);", "n",
         [&] {
             const TVec a = RefDma(c, 0.3);
             TVec r(a.size());
             for (size_t i = 0; i < a.size(); ++i)
                 r[i] = a[i == 0 ? 0 : i - 1];
             return r;
         }()},
        // a filter over its own name
        {"A:=C+0;A:=EMA(A,3);", "a", RefEma(c, 3)},
    };
    for (const TWaitCase& w : cases) {
        TGS gs;
        AddInput(gs, "open", b.Open);
        AddInput(gs, "close", c);
        ASSERT_TRUE(gs.Compile(w.Formula)) << w.Formula;
        EXPECT_EQ(SeriesValues(gs, w.Series), w.Expected) << w.Formula << " " << w.Series;
        gs.Run();
        EXPECT_EQ(SeriesValues(gs, w.Series), w.Expected) << w.Formula << " " << w.Series << " (second run)";
    }
}
