/*
 * Checks the built-in formula functions against worked results on a small fixed set of bars. The
 * fixture loads the bars before each test; Call compiles one expression as the output x and
 * returns its series, and Constant and ConstantText reduce a result to one number or one text. The
 * tables cover single operands, pairs, windows and conditions, and the later tests check the error
 * messages and the named constants. The close used throughout is 10, 11, 12, 11, 13, 14, 13, 12,
 * 15, 16, 14, 17.
 */
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct BuiltinFixture : ::testing::Test {
    TGS Gs;
    void SetUp() override { LoadBars(Gs); }
    // Runs "X:" + call and returns the series x (empty when the run stopped).
    std::vector<double> Call(const QString& call)
    {
        // LastError is cleared first, so a message seen after Call belongs to this formula and not
        // to an earlier one.
        Gs.LastError.clear();
        // Compile already evaluates the formula, which ConstantText relies on. Run is called for
        // its return value: only a run that got through the whole program returns the program's
        // size.
        if (!Gs.Compile("X:" + call) || Gs.Run() != Gs.Program.size())
            return {};
        return SeriesValues(Gs, "x");
    }
    // Constants are read from bar 0. A failed call gives NaN, which fails the comparisons made
    // with it instead of passing as a real 0.
    double Constant(const QString& call)
    {
        std::vector<double> v = Call(call);
        return v.empty() ? std::nan("") : v[0];
    }
    QString ConstantText(const QString& formula, const QString& name)
    {
        // The search below takes the first line starting with "name=", so lines left from an
        // earlier formula would be found first.
        Gs.Constants.clear();
        EXPECT_TRUE(Gs.Compile(formula)) << formula.toStdString();
        for (const QString& line : Gs.Constants)
            if (line.startsWith(name + '='))
                return line.mid(name.size() + 1);
        return "<none>";
    }
};

struct SeriesCase {
    const char* Call;
    std::vector<double> Want;
};

// The length is asserted before the loop because a stopped run returns an empty series. The
// assertion leaves only this helper, so the remaining cases of the table still run.
void ExpectSeries(BuiltinFixture& f, const SeriesCase& c)
{
    const std::vector<double> got = f.Call(c.Call);
    ASSERT_EQ(got.size(), c.Want.size()) << c.Call << ": " << f.Gs.LastError.toStdString();
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.Want[i], 1e-9) << c.Call << " bar " << i;
}

} // namespace

TEST_F(BuiltinFixture, OneOperandFamily)
{
    // Angles are given in degrees, and the inverse functions scale their operand in the same way.
    // ASIN(90) therefore asks for the arcsine of about 1.57, which is outside its domain, and 0 is
    // expected.
    constexpr double kDeg = M_PI / 180;
    // Operands without a real result give 0, as LOG(0) and SQRT(-4) show. Both LN and LOG are
    // expected in base 10. CEILING stops at 2147483647, the largest 32-bit signed integer, instead
    // of wrapping.
    struct Case {
        const char* Call;
        double Want;
    } cases[] = {
        {"SIN(30)", 0.5},          {"COS(60)", 0.5},        {"TAN(45)", 1},          {"ATAN(45)", std::atan(45 * kDeg)},
        {"ASIN(30)", std::asin(30 * kDeg)}, {"ACOS(30)", std::acos(30 * kDeg)}, {"ASIN(90)", 0},
        {"LN(100)", 2},            {"LOG(1000)", 3},        {"LOG(0)", 0},           {"SQRT(16)", 4},
        {"SQRT(-4)", 0},           {"ABS(-2.5)", 2.5},      {"EXP(0)", 1},           {"REVERSE(3)", -3},
        {"CEILING(2.1)", 3},       {"FLOOR(-2.1)", -3},     {"INTPART(-2.7)", -2},   {"NOT(0)", 1},
        {"NOT(3)", 0},             {"SGN(-5)", -1},         {"SGN(0)", 0},           {"SGN(0.1)", 1},
        {"CEILING(99999999999)", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Constant(c.Call), c.Want, 1e-12) << c.Call;

    // BARSLAST looks only at bars before the current one. C>O holds at bars 0 and 2, yet bar 2
    // gives 2, the distance back to bar 0.
    const SeriesCase series[] = {
        {"REVERSE(C)", {-10, -11, -12, -11, -13, -14, -13, -12, -15, -16, -14, -17}},
        {"BARSCOUNT(C)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"BARSLAST(C>O)", {0, 1, 2, 1, 2, 1, 1, 2, 3, 1, 1, 2}},
        // The position of the first bar, not the distance to it.
        {"BARSSINCE(C>12)", {0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4}},
    };
    for (const SeriesCase& c : series)
        ExpectSeries(*this, c);
    // An unknown name in these functions stops the run without leaving a message, unlike the cases
    // in ErrorTexts.
    EXPECT_TRUE(Call("SIN(NOSUCH)").empty());
    EXPECT_TRUE(Gs.LastError.isEmpty()); // silent
}

TEST_F(BuiltinFixture, TwoOperandFamily)
{
    // MOD cuts both operands to integers first: 7.9 and 2.5 become 7 and 2, giving 1, and a
    // divisor of 0.5 becomes 0, for which the result is 0. The sign follows the first operand.
    struct Case {
        const char* Call;
        double Want;
    } cases[] = {
        {"MAX(2,3)", 3}, {"MIN(2,3)", 2}, {"POW(2,10)", 1024}, {"MOD(-7,3)", -1}, {"MOD(7,-3)", 1},
        {"MOD(7.9,2.5)", 1}, {"MOD(5,0)", 0}, {"MOD(5,0.5)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Constant(c.Call), c.Want) << c.Call;
    // CROSS needs the first series strictly below the second on the previous bar and strictly
    // above it now. The close goes from 11 to 13 at bar 4, which counts; at bar 8 it rises from 12
    // to 15, but the bar before was equal to 12, so the result is 0.
    const SeriesCase series[] = {
        {"MAX(C,O)", {10, 11, 12, 12, 13, 14, 14, 13, 15, 16, 16, 17}},
        {"MIN(C,O)", {9, 11, 11, 11, 12, 13, 13, 12, 12, 15, 14, 14}},
        {"CROSS(C,12)", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"CROSS(C,MA(C,3))", {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}},
    };
    for (const SeriesCase& c : series)
        ExpectSeries(*this, c);
    EXPECT_TRUE(Call("MAX(C,NOSUCH)").empty());
    EXPECT_TRUE(Gs.LastError.isEmpty());
}

// The deviation functions with N = 5 use four bars. The first window is bars 1 to 4 with closes
// 11, 12, 11, 13 and mean 11.75: the squares add up to 2.75, which is DEVSQ, VARP is 2.75 / 4 =
// 0.6875 and VAR is 2.75 / 3 = 0.9167. Bars 0 to 3 repeat bar 4.
TEST_F(BuiltinFixture, StatisticsAndPeriodFamilies)
{
    // N = 0 makes SUM and COUNT run from the first bar. REF repeats the first close where no
    // earlier bar exists. FILTER(C>O,3) passes a signal and then ignores the next three bars, so
    // the one at bar 2 is lost. BACKSET(C>15,2) marks the signal bar and the two before it: the
    // close of 16 at bar 9 sets bars 7 to 9, and 17 at bar 11 sets bars 9 to 11.
    const SeriesCase cases[] = {
        {"MA(C,5)", {10.0, 10.5, 11.0, 11.0, 11.4, 12.2, 12.6, 12.6, 13.4, 14.0, 14.0, 14.8}},
        {"WMA(C,3)", {10.0, 10.666666666666666, 11.333333333333334, 11.333333333333334, 12.166666666666666, 13.166666666666666, 13.333333333333334, 12.666666666666666, 13.666666666666666, 15.0, 14.833333333333334, 15.833333333333334}},
        {"FORECAST(C,3)", {10.0, 11.0, 12.0, 11.333333333333332, 12.5, 14.166666666666668, 13.333333333333332, 12.0, 14.333333333333332, 16.333333333333332, 14.5, 16.166666666666668}},
        {"SLOPE(C,3)", {10.0, 21.0, 13.2, 33.0, 34.0, 36.0, 38.0, 40.0, 39.0, 40.0, 43.0, 45.0}},
        {"XMA(C,3)", {10.5, 11.0, 11.333333333333334, 12.0, 12.666666666666666, 13.333333333333334, 13.0, 13.333333333333334, 14.333333333333334, 15.0, 15.666666666666666, 15.5}},
        {"EMA(C,3)", {10.0, 11.0, 11.666666666666666, 11.333333333333332, 12.166666666666666, 13.083333333333332, 13.041666666666666, 12.520833333333332, 13.760416666666666, 14.880208333333332, 14.440104166666666, 15.720052083333332}},
        {"STD(C,5)", {0.9574271077563381, 0.9574271077563381, 0.9574271077563381, 0.9574271077563381, 0.9574271077563381, 1.2909944487358056, 1.2583057392117916, 0.816496580927726, 1.2909944487358056, 1.8257418583505538, 1.707825127659933, 1.2909944487358056}},
        {"STDP(C,5)", {0.82915619758885, 0.82915619758885, 0.82915619758885, 0.82915619758885, 0.82915619758885, 1.118033988749895, 1.0897247358851685, 0.7071067811865476, 1.118033988749895, 1.5811388300841898, 1.479019945774904, 1.118033988749895}},
        {"VAR(C,5)", {0.9166666666666666, 0.9166666666666666, 0.9166666666666666, 0.9166666666666666, 0.9166666666666666, 1.6666666666666667, 1.5833333333333333, 0.6666666666666666, 1.6666666666666667, 3.3333333333333335, 2.9166666666666665, 1.6666666666666667}},
        {"VARP(C,5)", {0.6875, 0.6875, 0.6875, 0.6875, 0.6875, 1.25, 1.1875, 0.5, 1.25, 2.5, 2.1875, 1.25}},
        {"DEVSQ(C,5)", {2.75, 2.75, 2.75, 2.75, 2.75, 5.0, 4.75, 2.0, 5.0, 10.0, 8.75, 5.0}},
        {"AVEDEV(C,5)", {3.0, 3.0, 3.0, 3.0, 3.0, 4.0, 3.5, 2.0, 4.0, 6.0, 5.0, 4.0}},
        {"SMA(C,3,1)", {3.3333333333333335, 5.888888888888889, 7.9259259259259265, 8.950617283950619, 10.300411522633746, 11.53360768175583, 12.022405121170555, 12.014936747447038, 13.00995783163136, 14.006638554420908, 14.004425702947273, 15.002950468631516}},
        {"CROSS(C,MA(C,3))", {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0}},
        {"DMA(C,0.5)", {10.0, 10.5, 11.25, 11.125, 12.0625, 13.03125, 13.015625, 12.5078125, 13.75390625, 14.876953125, 14.4384765625, 15.71923828125}},
        {"SUM(V,0)", {500, 1300, 2500, 2800, 3700, 5200, 5600, 6300, 7400, 8000, 9300, 9500}},
        {"SUM(V,3)", {500, 1300, 2500, 2300, 2400, 2700, 2800, 2600, 2200, 2400, 3000, 2100}},
        {"REF(C,1)", {10, 10, 11, 12, 11, 13, 14, 13, 12, 15, 16, 14}},
        {"REF(C,-2)", {10, 11, 12, 11, 13, 14, 13, 12, 15, 16, 14, 17}}, // no look into later bars
        {"HHV(H,5)", {11, 12, 13, 13, 14, 15, 15, 15, 16, 17, 17, 18}},
        {"LLV(L,2)", {8, 8, 8, 10, 10, 10, 11, 11, 11, 11, 11, 13}}, // three bars: i-2..i
        {"HHVBARS(H,2)", {0, 1, 2, 2, 4, 5, 5, 5, 8, 9, 9, 11}},
        {"LLVBARS(L,2)", {0, 0, 0, 1, 2, 3, 4, 7, 7, 7, 8, 10}},
        {"COUNT(C>O,3)", {1, 1, 2, 1, 2, 2, 2, 1, 1, 2, 2, 2}},
        {"COUNT(C>O,0)", {1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6, 7}},
        {"SUMBARS(V,1000)", {0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1}},
        {"FILTER(C>O,3)", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"BACKSET(C>15,2)", {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {"STD(C,1)", std::vector<double>(12, 0.0)}, // a window of no bars leaves the series unwritten
    };
    for (const SeriesCase& c : cases)
        ExpectSeries(*this, c);
}

TEST_F(BuiltinFixture, ConditionsAndRuns)
{
    // BETWEEN excludes its limits and takes them in either order. In BETWEEN(C,O,13), bar 1 has
    // close and open both 11 and gives 0, while bar 10 has close 14 between open 16 and 13 and
    // gives 1. UPNDAY(C,2) needs two rises in a row, hence three closes: 10, 11, 12 first
    // satisfies it at bar 2.
    const SeriesCase cases[] = {
        {"IF(C>O,H,L)", {11, 10, 13, 10, 14, 15, 12, 11, 16, 17, 13, 18}},
        {"IF(C>O,1,L)", {1, 10, 1, 10, 1, 1, 12, 11, 1, 1, 13, 1}},
        {"BETWEEN(C,L,H)", std::vector<double>(12, 1.0)},
        {"BETWEEN(5,1,9)", std::vector<double>(12, 1.0)},
        {"BETWEEN(C,O,13)", {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"BARSLASTCOUNT(C>O)", {1, 0, 1, 0, 1, 2, 0, 0, 1, 2, 0, 1}},
        {"UPNDAY(C,2)", {0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"DOWNNDAY(C,2)", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"NDAY(C,O,2)", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"EXIST(C>O,2)", {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"EVERY(C>O,2)", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"EVERY(C>O,1)", {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1}}, // runs of exactly one bar
        {"LAST(C>O,3,1)", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"LAST(C>O,1,3)", std::vector<double>(12, 0.0)},
    };
    for (const SeriesCase& c : cases)
        ExpectSeries(*this, c);
    EXPECT_TRUE(Call("IF(1,H,L)").empty()); // the condition must be a series
}

TEST_F(BuiltinFixture, ErrorTexts)
{
    // Messages quote names in lower case. When both operands are unknown, as in MA(FOO,BAR), the
    // second one is reported, so the order of the checks is part of what is tested.
    struct Case {
        const char* Call;
        const char* Error;
    } cases[] = {
        {"MA(NOSUCH,5)", "nosuch未定义!"},   {"MA(C,NOSUCH)", "nosuch未定义!"},
        {"MA(FOO,BAR)", "bar未定义!"},       {"STD(FOO,BAR)", "bar未定义!"},
        {"STD(FOO,5)", "foo未定义!"},        {"SMA(C,NN,1)", "nn没有定义!"},
        {"SMA(C,3,MM)", "mm没有定义!"},      {"EXIST(C>O,0)", "EXIST(X,N) N不能小于1!"},
        {"NDAY(C,FOO,2)", "foo未定义!"},     {"LAST(C,3,BAR)", "bar未定义!"},
        {"RGB(255,GG,0)", "gg未定义!"},      {"CONST(FOO)", "foo未定义!"},
        {"WINNER(C)", "尚不支持: winner函数 !"}, {"COST(C)", "尚不支持: cost函数 !"},
        {"PEAK(C)", "尚不支持: peak函数 !"},     {"TROUGH(C)", "尚不支持: trough函数 !"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Call(c.Call).empty()) << c.Call;
        EXPECT_EQ(Gs.LastError, QString(c.Error)) << c.Call;
    }
    // SMA keeps its result series even when N fails.
    Call("SMA(C,NN,1)");
    EXPECT_NE(Gs.Results.Find("x"), nullptr);

    // This object gets a close series but no dates, which REFDATE needs.
    TGS noDate;
    AddInput(noDate, "close", {1, 2});
    // Compile still returns true: the failure arises during evaluation and shows only in
    // LastError.
    ASSERT_TRUE(noDate.Compile("X:REFDATE(C,1080312)"));
    EXPECT_EQ(noDate.LastError, "没有Date原始数据,不能使用:REFDATE!");
}

TEST_F(BuiltinFixture, NamedConstants)
{
    // The value comes from the fourth argument, and the text keeps it as an integer, without the
    // three decimals the next lines expect.
    EXPECT_EQ(ConstantText("N:INPUT(1,100,12,14)", "n"), "14");
    // CONST turns a series into its last value, here the close of bar 11.
    EXPECT_EQ(ConstantText("N:CONST(C)", "n"), "17.000");
    EXPECT_EQ(ConstantText("N:REFDATE(C,1080312)", "n"), "12.000");
    // A date that is not among the bars produces no constant at all, rather than a zero.
    EXPECT_EQ(ConstantText("N:REFDATE(C,1080412)", "n"), "<none>");
    EXPECT_EQ(ConstantText("N:REFDATE(C,99999999999999999999)", "n"), "<none>"); // beyond every date
    // Red is the lowest byte, so it comes last in the hexadecimal text.
    EXPECT_EQ(ConstantText("N:RGB(255,0,0)", "n"), "COLOR0000FF");
    // Components are limited to 0 to 255 before packing: 300 becomes FF, -1 becomes 00, and 16
    // becomes 10 in the blue position.
    EXPECT_EQ(ConstantText("N:RGB(300,-1,16)", "n"), "COLOR1000FF");
    EXPECT_EQ(Gs.ColorOf("n"), 0x1000FFu);
    EXPECT_EQ(ConstantText("N:=5;M:MA(C,N)", "n"), "5");
    // The compile inside ConstantText has also produced M. With N = 5, bar 4 is (10 + 11 + 12 + 11
    // + 13) / 5 = 11.4; with N = 3 further down it is (12 + 11 + 13) / 3 = 12.
    EXPECT_EQ(SeriesValues(Gs, "m")[4], 11.4);
    EXPECT_EQ(ConstantText("N:INPUT(1,100,12,3);M:MA(C,N)", "n"), "3");
    EXPECT_EQ(SeriesValues(Gs, "m")[4], 12.0);

    // DYNAINFO and FINANCE need their arrays and an index from 1 to 64.
    EXPECT_EQ(ConstantText("N:DYNAINFO(3)", "n"), "<none>");
    // The array has 101 entries, so index 65 below is refused by the limit of 64 and not by the
    // array's size. 1.25 is exact in a float, which keeps the expected text free of rounding.
    std::vector<float> dyna(101, 0.0f);
    dyna[3] = 1.25f;
    Gs.DynaInfo = dyna;
    Gs.Finance = dyna;
    // The text is padded on the left to seven characters, so the two leading spaces belong to the
    // expected value.
    EXPECT_EQ(ConstantText("N:DYNAINFO(3)", "n"), "  1.250");
    EXPECT_EQ(ConstantText("N:FINANCE(3)", "n"), "  1.250");
    EXPECT_EQ(ConstantText("N:FINANCE(65)", "n"), "<none>");
    EXPECT_EQ(ConstantText("N:DYNAINFO(0)", "n"), "<none>");
    // A call without an output name compiles as well, and Run returns 1 for it.
    ASSERT_TRUE(Gs.Compile("RANGE(C,1,2)"));
    EXPECT_EQ(Gs.Run(), 1);
}
