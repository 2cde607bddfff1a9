/*
 * Checks the stores a formula run relies on, and two small helpers for painting. Input series go
 * in through AddInput; FindSeries resolves a name to an input, an alias or a series derived from
 * date and time, which is then kept in Results. GetConstValue turns an operand's text into one
 * number, and ResultSeries hands out the series a statement writes to but refuses the names of
 * inputs. A TGS built on a parent shares the parent's inputs, so that refusal also protects the
 * parent's prices.
 */
#include "GsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(Tbian, CreatesZeroedAndCopiesExactlyCount)
{
    Tbian s("x", 3);
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.Values[0], 0.0);
    EXPECT_EQ(s.Values[Tbian::Capacity - 1], 0.0);

    // The 99 lies just past the count of 3 and would show up in Values[3] if one value too many
    // were copied.
    const double src[4] = {1, 2, 3, 99};
    s.SetValues(src, 3);
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.Values[2], 3.0);
    EXPECT_EQ(s.Values[3], 0.0); // one value more would have been 99

    // A negative count becomes 0 and copies nothing, but it does not wipe the block: Values[0] is
    // still 1 when the copy is taken below.
    s.SetValues(src, -5);
    EXPECT_EQ(s.Count, 0);
    // A count beyond the block is cut to Capacity.
    Tbian big("y", 1 << 30);
    EXPECT_EQ(big.Count, Tbian::Capacity);

    // Copies are deep, whole blocks; a reused block starts from zero too.
    s.Values[Tbian::Capacity - 1] = 7;
    Tbian copy = s;
    s.Values[0] = 5;
    EXPECT_EQ(copy.Values[0], 1.0);
    EXPECT_EQ(copy.Values[Tbian::Capacity - 1], 7.0);
    copy = big;
    EXPECT_EQ(copy.Values[Tbian::Capacity - 1], 0.0);
    // Each round dirties a different place, so a reused block that was not cleared would give
    // itself away in one of the later rounds or tests.
    for (int i = 0; i < 50; ++i) {
        Tbian fresh("z", 1);
        ASSERT_EQ(fresh.Values[i * 397], 0.0);
        // Left dirty on purpose when the series is destroyed at the end of the round.
        fresh.Values[i * 397] = 1;
    }
}

TEST(Tbian, NameGivenAsAViewIsCopied)
{
    // The run names series with views of its statements' texts.
    QString text = QString::fromLatin1("ma5:=close");
    // fromRawData makes a string that points into text without copying it. If the series kept that
    // view, changing text[0] would turn its name into "xa5".
    Tbian s(QString::fromRawData(text.constData(), 3), 1);
    text[0] = u'x';
    EXPECT_EQ(s.Name, u"ma5");
}

TEST(Tbian, ReusedBlockIsZeroWhereverTheOldSeriesWrote)
{
    const double* block = nullptr;
    {
        // Counts say little of where a series was written: bars past the
        // count and the block's last value too.
        Tbian old("old", 10);
        for (size_t i : {size_t(0), size_t(9), size_t(10), size_t(511), size_t(4096), size_t(Tbian::Capacity - 1)})
            old.Values[i] = 3;
        // The address is kept only to be compared after the series is gone; it is not read
        // through.
        block = old.Values.data();
    }
    Tbian next("next", 1);
    EXPECT_EQ(next.Values.data(), block); // the freed block, not a new one
    EXPECT_TRUE(std::all_of(next.Values.begin(), next.Values.end(), [](double v) { return v == 0; }));
}

TEST(TSeriesList, FindIsCaseInsensitiveAndReturnsTheFirstMatch)
{
    TSeriesList list;
    auto add = [&](const QString& name) { return list.Add(std::make_unique<Tbian>(name, 1)); };
    // Ma5 and MA5 are equal once case is ignored, so the one added first must win. The same holds
    // for the Kelvin-sign name added before the plain kdy.
    Tbian* ma = add(QStringLiteral("Ma5"));
    add(QStringLiteral("MA5"));
    // U+212A (Kelvin sign) and U+017F (long s) fold onto ASCII letters.
    Tbian* kelvin = add(QStringLiteral("\u212Ady"));
    add(QStringLiteral("kdy"));
    // Found below by a Kelvin sign followed by K, so folding has to apply to the searched text as
    // well as to the stored names.
    Tbian* k = add(QStringLiteral("kk"));
    Tbian* longS = add(QStringLiteral("\u017F"));
    Tbian* umlaut = add(QStringLiteral("\u00C4x"));
    const struct {
        QString Name;
        Tbian* Found;
    } cases[] = {
        {QStringLiteral("ma5"), ma},      {QStringLiteral("mA5"), ma},     {QStringLiteral("KDY"), kelvin},
        {QStringLiteral("\u212AK"), k},   {QStringLiteral("S"), longS},    {QStringLiteral("\u00E4X"), umlaut},
        {QStringLiteral("ma"), nullptr},  {QStringLiteral("ma55"), nullptr}, {QString(), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.Find(c.Name), c.Found) << c.Name.toStdString();

    // Clearing has to forget the names along with the series, or a later search could return a
    // destroyed one. The name added again must lead to the new object.
    list.Clear();
    EXPECT_EQ(list.Find(QStringLiteral("ma5")), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("s")), nullptr);
    Tbian* again = add(QStringLiteral("MA5"));
    EXPECT_EQ(list.Find(QStringLiteral("ma5")), again);
}

TEST(TFunclist, RegistersTheLanguageNamesInOrder)
{
    TGS gs;
    // The order counts, since the whole list is compared with Names. A new function therefore
    // needs its place here and a new total below.
    const QStringList expected = QString(
        "drawk techname techtitle indexa indexadv indexdec indexc indexh indexl indexo indexv capital totalcapital "
        "advance decline h l o c v high low open close vol amount year month day week hour minute fromopen "
        "barslastcount rgb exist downnday upnday nday every const refdate finance dynainfo "
        "ema wma xma expma hhv llv ma sma dma ref if var varp std stdp devsq avedev "
        "max min sum pow mod cross sin abs cos sqrt log tan exp reverse acos sgn ln not atan asin "
        "ployline stickline drawkline drawicon drawtext partline colorstick volstick twr btx "
        "backset barscount barslast barssince count hhvbars llvbars filter sumbars range "
        "ceiling floor intpart between last input forecast slope winner cost peak trough")
                                     .split(' ');
    EXPECT_EQ(expected.size(), 113);
    EXPECT_EQ(gs.FuncList.Names, expected);

    // Names without handler cannot be called.
    EXPECT_EQ(gs.FuncList.FindFunction("close"), nullptr);
    EXPECT_EQ(gs.FuncList.FindFunction("IndexA"), nullptr);
    EXPECT_EQ(gs.FuncList.FindFunction(""), nullptr);
    EXPECT_EQ(gs.FuncList.FindFunction("nosuch"), nullptr);
    // Lookup ignores case, while Names holds the lower-case form.
    EXPECT_NE(gs.FuncList.FindFunction("MA"), nullptr);
    EXPECT_NE(gs.FuncList.FindFunction("Trough"), nullptr);
}

TEST(TFunclist, DuplicateIsReportedAndFullTableStaysSilent)
{
    TFunclist list;
    QStringList messages;
    list.OnMessage = [&](const QString& m) { messages.append(m); };
    list.AddFunction("Foo", [](auto&, auto&, auto&) { return true; });
    // The second FOO differs only in case, so it is refused. The message keeps the spelling of the
    // call, and the table keeps its single entry.
    list.AddFunction("FOO", nullptr);
    EXPECT_EQ(messages, QStringList{"函数表已存在:FOO"});
    EXPECT_EQ(list.Names, QStringList{"foo"});

    // Starts at 1 because foo already fills one place; this brings the table to exactly MaxNames,
    // 396.
    for (int i = 1; i < TFunclist::MaxNames; ++i)
        list.AddFunction(QString("f%1").arg(i), nullptr);
    EXPECT_EQ(list.Names.size(), 396);
    // The name is new but there is no room left. It is dropped without a message, so the count of
    // messages stays at the one from the duplicate.
    list.AddFunction("onemore", [](auto&, auto&, auto&) { return true; });
    EXPECT_EQ(list.Names.size(), 396);
    EXPECT_EQ(list.FindFunction("onemore"), nullptr);
    EXPECT_EQ(messages.size(), 1);
}

TEST(TGSStores, FindSeriesResolvesAliasesAndFallsBackToClose)
{
    TGS gs;
    EXPECT_EQ(gs.BarCount(), 0);
    // The fallback needs a close: without one even the alias finds nothing.
    EXPECT_EQ(gs.FindSeries("c"), nullptr);
    Tbian* close = AddInput(gs, "close", {1, 2, 3});
    for (const char* name : {"C", "c", "close", "CLOSE"})
        EXPECT_EQ(gs.FindSeries(name), close) << name;
    // No high, low or open: the close stands in.
    for (const char* name : {"h", "HIGH", "l", "o"})
        EXPECT_EQ(gs.FindSeries(name), close) << name;
    EXPECT_EQ(gs.FindSeries("v"), nullptr);
    Tbian* high = AddInput(gs, "high", {4, 5, 6});
    EXPECT_EQ(gs.FindSeries("H"), high);
    EXPECT_EQ(gs.BarCount(), 3);
}

TEST(TGSStores, DerivedDateAndTimeSeries)
{
    TGS gs;
    AddInput(gs, "date", {20080317, 19901220, 19901219, 0, 20081399});
    AddInput(gs, "time", {930, 1000, 900, 1459, 0});
    // Year, month and day are cut from the digits without a calendar check, so 20081399 gives
    // month 13 and day 99, while week and datetoday give 0 for it. The datetoday values count days
    // from 1990-12-19, which is itself 0. fromopen counts minutes from 9:30: 1459 is 14*60+59-570
    // = 329, and earlier times are negative.
    struct Case {
        const char* Name;
        std::vector<double> Want;
    } cases[] = {
        {"week", {2, 5, 4, 0, 0}}, // 2008-03-17 is a Monday; no calendar date gives 0
        {"datetoday", {6298, 1, 0, 0, 0}},
        {"year", {2008, 1990, 1990, 0, 2008}},
        {"month", {3, 12, 12, 0, 13}},
        {"day", {17, 20, 19, 0, 99}},
        {"hour", {9, 10, 9, 14, 0}},
        {"minute", {30, 0, 0, 59, 0}},
        {"fromopen", {0, 30, -30, 329, -570}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeriesValues(gs, c.Name), c.Want) << c.Name;
    // Stored once, found by name afterwards.
    EXPECT_EQ(gs.FindSeries("YEAR"), gs.Results.Find("year"));

    // Each derived series needs only its own source: hour is missing without time, but day works
    // from the date alone.
    TGS noTime;
    AddInput(noTime, "date", {20080317});
    EXPECT_EQ(noTime.FindSeries("hour"), nullptr);
    EXPECT_NE(noTime.FindSeries("day"), nullptr);
}

TEST(TGSStores, GetConstValue)
{
    TGS gs;
    // A series used as a constant gives its first bar, 7.5 and not 8.
    AddInput(gs, "close", {7.5, 8});
    // Constants are stored as name=value. The value must pass the same number check as a literal,
    // so bad fails because exponents are not accepted.
    gs.Constants = {"n=5", "neg=-2.5", "bad=1e3"};
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
    } cases[] = {
        {"12.5", true, 12.5}, {"-3", true, -3}, {"5.", true, 5}, {".5", true, 0.5}, {"close", true, 7.5},
        {"C", true, 7.5},     {"n", true, 5},   {"N", true, 5},  {"neg", true, -2.5}, {"1e3", false, 0},
        {"bad", false, 0},    {"1-2", false, 0}, {"..", false, 0}, {"-", false, 0},    {"+1", false, 0},
        {"foo", false, 0},    {"", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 42 so that a failed lookup must be seen to write 0 instead of leaving the
        // variable alone.
        double v = 42;
        EXPECT_EQ(gs.GetConstValue(c.Text, v), c.Ok) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
}

TEST(TGSStores, GetConstValueReadsFinanceAndIndexFigures)
{
    TGS gs;
    // The share figures are stored a hundred times as large as they are read: capital is element 7
    // / 100 = 12.34 and totalcapital element 1 / 100 = 2.5.
    std::vector<float> finance(101, 0.0f);
    finance[1] = 250.0f;
    finance[7] = 1234.0f;
    TIndexData index;
    index.IndexADV = 17;
    index.IndexC = 3000.5f;
    gs.Finance = finance;
    gs.IndexData = &index;
    double v = 0;
    EXPECT_TRUE(gs.GetConstValue("capital", v));
    // The expected value is a float widened to double, so the division has to happen in float; the
    // double 12.34 would differ too much.
    EXPECT_DOUBLE_EQ(v, 12.34f);
    EXPECT_TRUE(gs.GetConstValue("totalcapital", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_TRUE(gs.GetConstValue("ADVANCE", v));
    EXPECT_EQ(v, 17);
    EXPECT_TRUE(gs.GetConstValue("decline", v));
    // A zero decline is still a valid constant, unlike the zero indexh further down.
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(gs.GetConstValue("indexc", v));
    EXPECT_EQ(v, 3000.5);
    EXPECT_FALSE(gs.GetConstValue("indexh", v)); // zero figure: no constant
    AddInput(gs, "advance", {9});
    EXPECT_FALSE(gs.GetConstValue("advance", v)); // operands use the series instead
    ASSERT_TRUE(gs.ResultSeries("y", 1));
    // The series gives 9 + 1 = 10. The index figure of the same name would have given 18.
    ASSERT_TRUE(gs.BinaryOp("y", "advance", "1", "+"));
    EXPECT_EQ(gs.FindSeries("y")->Values[0], 10.0);

    TGS child(&gs);
    EXPECT_TRUE(child.SharedInputs);
    EXPECT_TRUE(child.GetConstValue("capital", v));
}

TEST(TGSStores, ResultSeriesNeverOverwritesInputs)
{
    TGS parent;
    LoadBars(parent);
    TGS child(&parent);
    EXPECT_EQ(child.Inputs, parent.Inputs);
    EXPECT_EQ(child.BarCount(), 12);
    // The name is matched without case against the inputs the child shares.
    EXPECT_EQ(child.ResultSeries("CLOSE", 12), nullptr);
    EXPECT_FALSE(child.LastError.isEmpty());

    Tbian* r = child.ResultSeries("Upper", 12);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, "upper");
    r->Values[11] = 5;
    // Asking again returns the same object, so pointers already held stay good while its count
    // goes from 12 to 4.
    EXPECT_EQ(child.ResultSeries("upper", 4), r);
    EXPECT_EQ(r->Values[11], 0.0); // shrinking clears what lies past the count

    // A formula named like a price series stops instead of changing it.
    ASSERT_TRUE(child.Compile("CLOSE:C*2"));
    EXPECT_EQ(parent.FindSeries("close")->Values[0], 10.0);
    // The compile succeeded, but the run stops at its first statement because it gets no series to
    // write to.
    EXPECT_EQ(child.Run(), 0);
}

TEST(TGSStores, ResetProgramAndClearData)
{
    TGS gs;
    LoadBars(gs);
    ASSERT_TRUE(gs.Compile("TECHNAME:=ABC;N:=5;X:MA(C,N)"));
    gs.StkName = "EURUSD";
    EXPECT_EQ(gs.TechName, "abc");
    ASSERT_NE(gs.Results.Find("x"), nullptr);

    // Drops bars, results, outputs and names but keeps the program, so three statements remain and
    // Run answers -1 until bars are loaded again.
    gs.ClearData();
    EXPECT_EQ(gs.BarCount(), 0);
    EXPECT_EQ(gs.Results.Count(), 0);
    EXPECT_TRUE(gs.Outputs.isEmpty());
    EXPECT_TRUE(gs.TechName.isEmpty() && gs.StkName.isEmpty());
    EXPECT_EQ(gs.Program.size(), 1 + 1 + 1);
    EXPECT_EQ(gs.Run(), -1);
    LoadBars(gs);
    EXPECT_EQ(gs.Run(), 3); // the program runs again on new data
    EXPECT_EQ(SeriesValues(gs, "x").size(), 12u);

    TGsErrors errors;
    gs.Reporter = &errors;
    EXPECT_FALSE(gs.Compile("Y:FOO(C)"));
    gs.ShowError("shown once");
    gs.ShowError("shown once");
    // The opposite of ClearData: the program and what came from it go, the bars stay. DrawK
    // returns to -1, which is neither of the values a formula sets.
    gs.ResetProgram();
    EXPECT_TRUE(gs.Program.isEmpty() && gs.Source.isEmpty() && gs.Constants.isEmpty());
    EXPECT_EQ(gs.DrawK, -1);
    EXPECT_EQ(gs.Results.Count(), 0);
    EXPECT_EQ(gs.BarCount(), 12);
    // The error texts went with the program.
    EXPECT_TRUE(gs.LastError.isEmpty());
    gs.ShowError("shown once");
    // The repeat before the reset is swallowed. The same text is shown again after it, so the
    // memory of shown errors was cleared too.
    EXPECT_EQ(errors.Shown, (QStringList{"第1行 函数:FOO 尚不支持!", "shown once", "shown once"}));
}

TEST(TGSPaintHelpers, RayExitPoint)
{
    // Built from two corner points, so 200 is itself the right and bottom coordinate.
    const QRect rect(QPoint(0, 0), QPoint(200, 200));
    // The ray starts at the first point and runs through the second, with y growing downwards.
    // From (0,100) through (10,90) it climbs one per step and meets y = 0 at x = 100. Through
    // (40,90) from (50,100) it reaches x = 0 first, at y = 50. Horizontal and vertical rays have
    // no result.
    struct Case {
        int X1, Y1, X2, Y2;
        bool Ok;
        int X, Y;
    } cases[] = {
        {0, 100, 10, 90, true, 100, 0},   // rises to the right, meets the top
        {0, 100, 10, 110, true, 100, 200}, // falls, meets the bottom
        {50, 100, 40, 90, true, 0, 50},   // would leave left of the rectangle
        {100, 100, 110, 90, true, 200, 0}, // clipped to the right edge
        {0, 100, 10, 100, false, -7, -7},
        {0, 100, 0, 50, false, -7, -7},
        {0, 0, 1, 2000000000, true, 0, 200}, // steep: no integer overflow
    };
    for (const Case& c : cases) {
        // The -7 must survive a refused ray: the outputs are written only on success.
        int x = -7, y = -7;
        EXPECT_EQ(RayExitPoint(c.X1, c.Y1, c.X2, c.Y2, rect, x, y), c.Ok) << c.X1 << "," << c.Y1;
        EXPECT_EQ(x, c.X) << c.X1 << "," << c.Y1 << " -> " << c.X2 << "," << c.Y2;
        EXPECT_EQ(y, c.Y) << c.X1 << "," << c.Y1 << " -> " << c.X2 << "," << c.Y2;
    }
}

TEST(TGSPaintHelpers, DisplayFlagsAndClearLines)
{
    TGS gs;
    EXPECT_TRUE(gs.ShowTitle && gs.ShowLeftScale && !gs.ShowRightScale && !gs.ShowDateAxis);
    // The order is title, date axis, left scale, right scale, as the checks below show; four bools
    // are easy to swap at a call.
    gs.SetDisplayFlags(false, true, false, true);
    EXPECT_FALSE(gs.ShowTitle);
    EXPECT_TRUE(gs.ShowDateAxis);
    EXPECT_FALSE(gs.ShowLeftScale);
    EXPECT_TRUE(gs.ShowRightScale);

    // Clearing an empty list has to work as well.
    gs.ClearLines();
    EXPECT_TRUE(gs.Drawings.empty());
    gs.Drawings.push_back(std::make_unique<XXLine>());
    gs.Drawings.push_back(std::make_unique<XXLine>());
    gs.ClearLines();
    EXPECT_TRUE(gs.Drawings.empty());
}
