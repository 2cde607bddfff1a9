/*
 * Checks what a formula does once it is compiled and run over bars. The fixture gives each test a
 * TGS loaded with twelve bars and an error collector. Compile already runs the program once, so
 * many tests read Outputs, Constants or a series straight after it, and call Run again only to see
 * what a second pass changes. Run returns the number of statements completed: Program.size() means
 * it got to the end, a smaller number where it stopped, and -1 that there were no bars.
 */
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct RunFixture : ::testing::Test {
    TGS Gs;
    TGsErrors Errors;
    void SetUp() override
    {
        // The collector is attached before any formula is compiled, because the run inside Compile
        // can already report errors.
        Gs.Reporter = &Errors;
        LoadBars(Gs);
    }
    std::vector<double> Run(const QString& formula, const QString& series)
    {
        // A failed compile is recorded but does not end the test, so the caller still gets
        // whatever the series holds and the output shows the formula and its error.
        EXPECT_TRUE(Gs.Compile(formula)) << formula.toStdString() << ": " << Gs.LastError.toStdString();
        return SeriesValues(Gs, series);
    }
};

} // namespace

TEST_F(RunFixture, OutputLinesAndDefaultColours)
{
    // Only lines without a colour of their own advance the colour cycle: X and S name one, so D
    // still takes the third colour, magenta. The cycle has six colours, which is why 50 is white
    // again after G. The unknown FOO gives no line, N:=5 gives only a constant, and M:6 gives
    // both.
    ASSERT_TRUE(Gs.Compile("A:C;B:C;X:C,COLORRED;S:C,COLORSTICK;D:C;E:C;F:C;G:C;50;CLOSE;FOO;N:=5;M:6,LINETHICK2"));
    EXPECT_EQ(Gs.Outputs, (QStringList{
                              "syline=a::colorwhite,", "syline=b::coloryellow,", "syline=x::colorred",
                              "syline=s::colorstick", "syline=d::colormagenta,", "syline=e::colorgreen,",
                              "syline=f::colorgray,", "syline=g::colorblue,", "syline=50::colorwhite,",
                              "syline=close::coloryellow,", "syline=m::colormagenta,linethick2",
                          }));
    EXPECT_EQ(Gs.Constants, (QStringList{"n=5", "m=6"}));
    // Every run restarts the colours and rebuilds the same lines.
    const QStringList first = Gs.Outputs;
    EXPECT_EQ(Gs.Run(), Gs.Program.size());
    EXPECT_EQ(Gs.Outputs, first);
}

TEST_F(RunFixture, SettingsAndDrawingRecords)
{
    ASSERT_TRUE(Gs.Compile("TECHNAME:=MyInd;TECHTITLE:=Title;DRAWK:=TRUE;DRAWTEXT(C>O,L,'Up');STICKLINE(C>O,O,C,3,0)"));
    EXPECT_EQ(Gs.TechName, "myind");
    EXPECT_EQ(Gs.TechTitle, "title");
    EXPECT_EQ(Gs.DrawK, 1);
    // Both records name the same operand l_0_3, so the condition C>O, written twice, is held in
    // one temporary.
    EXPECT_EQ(Gs.Outputs, (QStringList{"drawtext=l_0_3,l,'up'", "stickline=l_0_3,o,c,3,0"}));
    ASSERT_TRUE(Gs.Compile("DRAWK:=FALSE;X:C"));
    EXPECT_EQ(Gs.DrawK, 0);
}

TEST_F(RunFixture, UnnamedStatementsKeepTheirNames)
{
    ASSERT_TRUE(Gs.Compile("CROSS(MA(C,2),MA(C,4));C>O"));
    // Two statements become four: each MA call inside CROSS is lifted into a statement of its own,
    // which has to stand before the CROSS that reads it.
    ASSERT_EQ(Gs.Program.size(), 4);
    EXPECT_EQ(Gs.Program[2], "@TT_2:=CROSS(L_0_0,@_0_1)");
    EXPECT_EQ(Gs.Program[3], "@TT_3:=C>O");
    EXPECT_EQ(Gs.Run(), 4);
    EXPECT_EQ(Gs.Program[2], "@TT_2:=CROSS(L_0_0,@_0_1)");
    EXPECT_EQ(SeriesValues(Gs, "@tt_3"), (std::vector<double>{1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
}

TEST_F(RunFixture, OperatorsAndPrecedence)
{
    // Several cases pin the order of evaluation. 2^3+1 is 2^(3+1) = 16; 1|0&0 is (1|0)&0 = 0;
    // 3>2<1 takes the right comparison first, so it is 3>0 = 1. The operands of | and & are cut to
    // whole numbers, so -1.5|0 gives -1, and division by zero gives 0.
    struct Case {
        const char* Formula;
        double Want;
    } cases[] = {
        {"X:1+2*3", 7},      {"X:(1+2)*3", 9},   {"X:10-3-2", 5},   {"X:8/4*2", 4},     {"X:2*-3", -6},
        {"X:7/0", 0},        {"X:1|2", 3},       {"X:2&1", 0},      {"X:6&3", 2},       {"X:1|0&0", 0},
        {"X:3>2<1", 1},      {"X:5-3>1", 1},     {"X:2=2", 1},      {"X:2>=2", 1},      {"X:2<=1", 0},
        {"X:1+1=2", 1},      {"X:A+-2", -2},     {"X:1<-2", 0},     {"X:2^3", 8},       {"X:2^3+1", 16},
        {"X:0-1.5|0", -1},    {"X:0-C", -10},     {"X=5+1", 6},      {"X:(C)", 10},      {"X:C*2+O", 29},    {"X:(C+O)/(C-O)", 19},
    };
    for (const Case& c : cases) {
        // Emptied so that no constant from the case before can take part in this one.
        Gs.Constants.clear();
        // The replacement touches a single case, X:A+-2, which is compiled as X:0+-2.
        ASSERT_TRUE(Gs.Compile(QString(c.Formula).replace("A+", "0+"))) << c.Formula;
        const std::vector<double> v = SeriesValues(Gs, "x");
        ASSERT_EQ(v.size(), 12u) << c.Formula;
        EXPECT_EQ(v[0], c.Want) << c.Formula;
    }
    // Comparisons combine bar by bar.
    EXPECT_EQ(Run("X:C>O&O>C", "x"), std::vector<double>(12, 0.0));
    // Bar 1 alone gives 0: its open and close are equal, so neither strict comparison holds.
    EXPECT_EQ(Run("X:C>O|O>C", "x"), (std::vector<double>{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(RunFixture, RepeatedSubExpressionIsNotTakenFromARedefinedName)
{
    // B*C lands in a temporary that is then redefined as A+B*C.
    ASSERT_TRUE(Gs.Compile("A:=1;B:=2;Z:=3;X:(A+B*Z)/(B*Z)"));
    // B*Z is 6 and A+B*Z is 7. If the divisor read the redefined temporary, the result would be
    // 7/7 = 1.
    EXPECT_DOUBLE_EQ(SeriesValues(Gs, "x")[0], 7.0 / 6.0);
}

TEST_F(RunFixture, RunErrorsAreShownOnceAndStopTheRun)
{
    Gs.StkName = "EURUSD";
    // The compile succeeds although its run stops at the second statement. Y is complete by then,
    // so each later Run returns 1 and only Y has an output line.
    ASSERT_TRUE(Gs.Compile("Y:C;X:=-C;Z:C"));
    EXPECT_EQ(Gs.Outputs, QStringList{"syline=y::colorwhite,"});
    EXPECT_EQ(Gs.Run(), 1);
    EXPECT_EQ(Gs.Run(), 1);
    // The compile's own run showed it (StkName is cleared by the compile).
    EXPECT_EQ(Errors.Shown, QStringList{":\n第2行发现错误:X:=-C"});
    EXPECT_EQ(Gs.FindSeries("z"), nullptr);

    // A failing call stops silently; its text is in LastError.
    Errors.Shown.clear();
    ASSERT_TRUE(Gs.Compile("X:MA(NOSUCH,5);Y:WINNER(C)"));
    EXPECT_EQ(Gs.Run(), 0);
    EXPECT_EQ(Gs.LastError, "nosuch未定义!");
    ASSERT_TRUE(Gs.Compile("Y:WINNER(C)"));
    EXPECT_EQ(Gs.LastError, "尚不支持: winner函数 !");
    EXPECT_TRUE(Errors.Shown.isEmpty());
    // Operands that are neither series nor constants: A--2 and A+ stop the run.
    for (const char* f : {"X:C--2", "X:C+"}) {
        ASSERT_TRUE(Gs.Compile(f)) << f;
        EXPECT_EQ(Gs.Run(), 0) << f;
    }
}

TEST_F(RunFixture, RunsWithoutBarsOrProgram)
{
    TGS empty;
    EXPECT_EQ(empty.Run(), -1);
    ASSERT_TRUE(empty.Compile("X:C"));
    // A marker that shows Run returns before it touches the outputs when there are no bars.
    empty.Outputs = {"kept"};
    EXPECT_EQ(empty.Run(), -1);
    EXPECT_EQ(empty.Outputs, QStringList{"kept"});
}

TEST_F(RunFixture, EachRunStartsFromEmptyResults)
{
    // FILTER writes only some bars; what an earlier run wrote must not stay.
    ASSERT_TRUE(Gs.Compile("X:FILTER(C>O,3)"));
    const std::vector<double> first = SeriesValues(Gs, "x");
    // C>O holds on bars 0, 2, 4, 5, 8, 9 and 11. A hit silences the next three bars, so 0 drops 2,
    // 4 drops 5, and 8 drops 9 and 11.
    EXPECT_EQ(first, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Tbian* close = Gs.FindSeries("close");
    Tbian* open = Gs.FindSeries("open");
    // Rewrites the closes so that bar 2 alone closes above its open. The old hits on bars 0, 4 and
    // 8 must then be gone.
    for (int i = 0; i < 12; ++i)
        close->Values[size_t(i)] = open->Values[size_t(i)] - (i == 2 ? -1 : 1);
    EXPECT_EQ(Gs.Run(), Gs.Program.size());
    EXPECT_EQ(SeriesValues(Gs, "x"), (std::vector<double>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RunFixture, ARunThatStopsEarlyLeavesNoOldValues)
{
    std::vector<float> dyna(101, 0.0f);
    dyna[3] = 2;
    Gs.DynaInfo = dyna;
    ASSERT_TRUE(Gs.Compile("N:DYNAINFO(3);W:C+N"));
    ASSERT_EQ(SeriesValues(Gs, "w").size(), 12u);
    EXPECT_EQ(SeriesValues(Gs, "w")[0], 12.0);
    // With the figures taken away the first statement fails and W is not computed. Its series must
    // still be there with twelve bars, but zeroed, not with the 12 (10 + 2) of the run before.
    Gs.DynaInfo = {};
    EXPECT_EQ(Gs.Run(), 0);
    EXPECT_EQ(SeriesValues(Gs, "w"), std::vector<double>(12, 0.0));
}

TEST_F(RunFixture, PriceSeriesCannotBeShadowedByAnAlias)
{
    // Otherwise C:=C+1 reads its own result on the next run and grows.
    for (const char* f : {"C:=C+1", "close:=O", "V:V*2", "X:=1;H:=H*2"}) {
        // Compile accepts these formulas; it is the run that stops at the assignment to a price
        // name.
        ASSERT_TRUE(Gs.Compile(f)) << f;
        EXPECT_LT(Gs.Run(), Gs.Program.size()) << f;
    }
    TGS noHigh;
    AddInput(noHigh, "close", {1, 2});
    ASSERT_TRUE(noHigh.Compile("HIGH:=C*2"));
    EXPECT_EQ(noHigh.Run(), 0); // HIGH stands for the close here
    EXPECT_EQ(SeriesValues(Gs, "close")[0], 10.0);
}

TEST_F(RunFixture, TwoRunsGiveTheSameOutput)
{
    const QString macd = "DIF:EMA(CLOSE,3)-EMA(CLOSE,6);DEA:EMA(DIF,2);MACD:(DIF-DEA)*2,COLORSTICK;"
                         "K:SMA((C-LLV(L,4))/(HHV(H,4)-LLV(L,4))*100,3,1);X:FILTER(CROSS(K,50),2);"
                         "YR:YEAR+MONTH;CROSS(C,MA(C,3))";
    ASSERT_TRUE(Gs.Compile(macd));
    const QStringList outputs = Gs.Outputs;
    std::vector<std::vector<double>> series;
    // Keeps the values of every result, temporaries included. The equal count below shows that the
    // second run reuses the series and adds none.
    for (int i = 0; i < Gs.Results.Count(); ++i)
        series.push_back(SeriesValues(Gs, Gs.Results.At(i)->Name));
    EXPECT_EQ(Gs.Run(), Gs.Program.size());
    EXPECT_EQ(Gs.Outputs, outputs);
    ASSERT_EQ(size_t(Gs.Results.Count()), series.size());
    for (int i = 0; i < Gs.Results.Count(); ++i)
        EXPECT_EQ(SeriesValues(Gs, Gs.Results.At(i)->Name), series[size_t(i)]) << Gs.Results.At(i)->Name.toStdString();
}

TEST_F(RunFixture, DerivedSeriesFollowNewBars)
{
    ASSERT_TRUE(Gs.Compile("X:DAY"));
    EXPECT_EQ(SeriesValues(Gs, "x").back(), 21.0);
    Tbian* date = Gs.FindSeries("date");
    // All inputs grow together so that they agree on the number of bars. A day series kept from
    // the first run would still end with 21.
    for (int i = 0; i < Gs.Inputs->Count(); ++i)
        Gs.Inputs->At(i)->SetCount(13);
    date->Values[12] = 20080324;
    EXPECT_EQ(Gs.Run(), 1);
    EXPECT_EQ(SeriesValues(Gs, "x").back(), 24.0);
}

TEST_F(RunFixture, NamedOperandsCopySeriesOrDefineConstants)
{
    // An unknown operand is no compile error: Q simply gets neither a series nor a constant.
    ASSERT_TRUE(Gs.Compile("X:=C;N:=12.5;Q:=NOSUCH"));
    EXPECT_EQ(SeriesValues(Gs, "x"), SeriesValues(Gs, "close"));
    EXPECT_EQ(Gs.Constants, QStringList{"n=12.5"});
    EXPECT_EQ(Gs.FindSeries("q"), nullptr);
}
