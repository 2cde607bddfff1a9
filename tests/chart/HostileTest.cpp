// Arguments no sane formula writes: huge periods, negative shifts, NaN and
// infinite prices. The run must finish inside the series (the sanitizer
// build checks indices and conversions) and give defined values.
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each entry is compiled as the body of an output "X:", so only texts that parse belong here; a
// failed compile ends the test at that entry. NAN and INF are not literals but the input series
// that the test adds under those names.
const char* const kHostileCalls[] = {
    "MA(C,99999999999)", "MA(C,-99999999999)", "MA(C,0)", "EMA(C,0)", "EMA(C,99999999999)", "WMA(C,-3)",
    "WMA(C,99999999999)", "XMA(C,-1)", "XMA(C,99999999999)", "FORECAST(C,0)", "SLOPE(C,0)", "SLOPE(C,1)",
    "SLOPE(C,-5)", "SLOPE(C,99999999999)", "REF(C,-999999999)", "REF(C,-5)", "REF(C,99999999999)",
    "HHV(C,-3)", "LLV(C,99999999999)", "HHVBARS(C,-4)", "LLVBARS(C,99999999999)", "COUNT(C,-99999999999)",
    "SUM(C,-99999999999)", "SUM(C,99999999999)", "SUMBARS(C,99999999999)", "FILTER(C>O,-1)",
    "FILTER(C>O,99999999999)", "BACKSET(C>O,-2)", "BACKSET(C>O,99999999999)", "DMA(C,99999999999)",
    "STD(C,99999999999)", "STD(C,2)", "STD(C,1)", "STD(C,-7)", "VAR(C,2)", "AVEDEV(C,0)",
    "SMA(C,0,1)", "SMA(C,99999999999,-99999999999)", "EXIST(C,99999999999)", "NDAY(C,O,-5)",
    "NDAY(C,O,99999999999)", "EVERY(C,-3)", "LAST(C,99999999999,1)", "UPNDAY(C,-5)", "DOWNNDAY(C,99999999999)",
    "MOD(C,0)", "MOD(-99999999999999999999,-1)", "MOD(C,NAN)", "INTPART(NAN)", "INTPART(INF)",
    "CEILING(INF)", "FLOOR(NAN)", "CEILING(-99999999999999999999)", "SQRT(NAN)", "LOG(-1)", "POW(-8,0.5)",
    "DYNAINFO(99999999999)", "FINANCE(-99999999999)", "RGB(99999999999,-1,3)", "BARSLAST(1)",
    "BARSSINCE(NAN)", "CROSS(NAN,C)", "IF(NAN,C,O)", "CONST(NAN)", "REFDATE(C,99999999999)",
    "REFDATE(C,99999999999999999999)", "REFDATE(C,-99999999999999999999)",
};

} // namespace

TEST(Hostile, ExtremeArgumentsStayInsideTheSeries)
{
    TGS gs;
    LoadBars(gs);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    AddInput(gs, "nan", std::vector<double>(12, nan));
    // Bar 0 holds plus infinity and bar 1 minus infinity; the INTPART check on bar 1 further down
    // relies on that order.
    AddInput(gs, "inf", {inf, -inf, inf, nan, 1e308, -1e308, 0, 1, 2, 3, 4, 5});
    for (const char* call : kHostileCalls) {
        ASSERT_TRUE(gs.Compile(QString("X:") + call)) << call;
        const int stop = gs.Run();
        // A run may refuse at the very start or reach the end of the program; a stop anywhere
        // between fails.
        EXPECT_TRUE(stop == 0 || stop == gs.Program.size()) << call;
    }
    // Values for the cases with a chosen meaning.
    auto value = [&](const char* f, int bar) {
        // There is no Run between compiling and reading x, so these checks rest on Compile itself
        // leaving the series filled.
        EXPECT_TRUE(gs.Compile(f)) << f;
        const std::vector<double> v = SeriesValues(gs, "x");
        // A missing or short series gives NaN, which equals nothing, so an EXPECT_EQ on it fails
        // instead of reading past the end.
        return v.size() > size_t(bar) ? v[size_t(bar)] : std::nan("");
    };
    EXPECT_EQ(value("X:REF(C,-5)", 3), 11.0);           // negative shifts read no later bar
    EXPECT_EQ(value("X:MA(C,0)", 3), 11.0);             // periods below 1 act as 1
    // The closes of bars 0 to 3 are 10, 11, 12 and 11, so the mean is 44 / 4 = 11.
    EXPECT_EQ(value("X:MA(C,99999999999)", 3), 11.0);   // longer than the data: the mean so far
    EXPECT_EQ(value("X:INTPART(NAN)", 0), 0.0);
    // Minus infinity ends at the lowest 64-bit integer, while NaN above becomes 0.
    EXPECT_EQ(value("X:INTPART(INF)", 1), -9223372036854775808.0);
    EXPECT_EQ(value("X:MOD(C,0)", 5), 0.0);
    EXPECT_EQ(value("X:SMA(C,0,1)", 5), 0.0);
    EXPECT_EQ(value("X:SQRT(NAN)", 0) != value("X:SQRT(NAN)", 0), true); // NaN passes through
}

TEST(Hostile, FullCapacityWithNegativeAndHugeShifts)
{
    TGS gs;
    std::vector<double> close(Tbian::Capacity + 500);
    // A sawtooth from 0 to 96: C>90 holds for six bars in each full cycle, C>50 for 46.
    for (size_t i = 0; i < close.size(); ++i)
        close[i] = double(i % 97);
    Tbian* c = AddInput(gs, "close", close);
    // The last 500 values do not fit and are dropped.
    EXPECT_EQ(c->Count, Tbian::Capacity);
    for (const char* f : {"X:REF(C,-20000)", "X:REF(C,-1);Y:HHV(X,-20000)", "X:BACKSET(C>90,99999)",
                          "X:FILTER(C>90,-99999)", "X:COUNT(C>50,40000)", "X:SUM(C,-1)+REF(C,20001)"}) {
        ASSERT_TRUE(gs.Compile(f)) << f;
        // Stricter than the table test: stopping at instruction 0 is not accepted here.
        EXPECT_EQ(gs.Run(), gs.Program.size()) << f;
        EXPECT_LE(SeriesValues(gs, "x").size(), size_t(Tbian::Capacity)) << f;
    }
}

TEST(Hostile, HostileFormulaTexts)
{
    TGS gs;
    LoadBars(gs);
    const char* const texts[] = {
        "'", "''''", ")(", "(((", ")))", "X:", ":", "=", ":=", ",,,", ";;;", "X:,", "X:C,", "X:MA(", "X:MA()",
        "X:MA(,)", "X:'a;b", "X:C+'", "X:()", "X:(C)", "-", "--", "X:=--C", "X:=C>=<=C", "X:C^^C", "X:A(B(C(D)))",
        "X:MA(C,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23)", "&&&", "|", "X:MA(C,5)=",
        "=MA(C,5)", "MA(C,5)=", "X:=1;X:=X+1;X:=X*X", "{X:C}", "X:C{", "1:=2", "X::C",
    };
    // One interpreter takes all the texts, so each starts from whatever the previous one left
    // behind, and Run is called even after a refused compile.
    for (const char* t : texts) {
        gs.Compile(t); // may fail; must not crash
        gs.Run();
    }
    SUCCEED();
}
