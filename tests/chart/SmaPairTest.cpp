// Two SMA calls in one formula may be computed in one loop; whatever order
// and dependencies the statements have, the values must be exactly those of
// the plain recurrence.
#include "GsFixture.h"

#include <gtest/gtest.h>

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
