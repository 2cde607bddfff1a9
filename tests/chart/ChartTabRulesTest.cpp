/*
 * Checks the rules behind the chart tabs without creating a window. PlanOpenChart gets the keys of
 * the open tabs and answers with an action and a tab index, two small predicates decide on blank
 * tabs and close buttons, and DefaultIndicators reads chartind.dat from a given folder.
 */
#include "UChartTabRules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = TChartTabRules;

TChartTabKey Tab(const char* symbol, int period) { return {QString::fromLatin1(symbol), period}; }

struct TOpenCase {
    const char* Name;
    QList<TChartTabKey> Tabs;
    const char* Symbol;
    int Period;
    R::TOpenAction Action;
    // The tab to reuse or activate; -1 when the plan adds a tab or refuses.
    int Index;
};

// Returns void because ASSERT_TRUE leaves the function with a bare return. The file is flushed and
// closed when f goes out of scope, so the caller can read it at once.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ChartTabRules, OpenChartTable)
{
    // A full set of five. The limit is tested before the search for a match, so even EURUSD at 30,
    // open at index 0, is refused.
    const QList<TChartTabKey> five{Tab("EURUSD", 30), Tab("GBPUSD", 30), Tab("USDJPY", 30), Tab("XAUUSD", 30),
                                   Tab("EURUSD", 60)};
    const TOpenCase cases[] = {
        {"first chart fills the blank tab", {Tab("", 30)}, "EURUSD", 30, R::oaReuseBlank, 0},
        {"second chart adds a tab", {Tab("EURUSD", 30)}, "GBPUSD", 30, R::oaAdd, -1},
        {"same symbol and period activates", {Tab("GBPUSD", 30), Tab("EURUSD", 30)}, "eurusd", 30, R::oaActivate, 1},
        {"first of two matches", {Tab("EURUSD", 5), Tab("EURUSD", 5)}, "EURUSD", 5, R::oaActivate, 0},
        {"same symbol at another period adds", {Tab("EURUSD", 30)}, "EURUSD", 60, R::oaAdd, -1},
        {"a blank tab among others is not reused", {Tab("", 30), Tab("EURUSD", 30)}, "GBPUSD", 30, R::oaAdd, -1},
        // A tab keeps the period it was opened with, whatever it shows now.
        {"found by its opening period", {Tab("EURUSD", 30)}, "EURUSD", 30, R::oaActivate, 0},
        {"five tabs refuse even an open symbol", five, "EURUSD", 30, R::oaRefused, -1},
        {"five tabs refuse a new symbol", five, "AUDUSD", 30, R::oaRefused, -1},
    };
    for (const TOpenCase& c : cases) {
        const R::TOpenPlan plan = R::PlanOpenChart(c.Tabs, QString::fromLatin1(c.Symbol), c.Period);
        EXPECT_EQ(plan.Action, c.Action) << c.Name;
        EXPECT_EQ(plan.Index, c.Index) << c.Name;
    }
}

TEST(ChartTabRules, BlankTabsAndCloseButtons)
{
    EXPECT_TRUE(R::CanAddBlank(0));
    // The argument is the number of tabs before the new one: with 4 open a fifth still fits.
    EXPECT_TRUE(R::CanAddBlank(4));
    EXPECT_FALSE(R::CanAddBlank(5));
    EXPECT_FALSE(R::ShowCloseButtons(1));
    EXPECT_TRUE(R::ShowCloseButtons(2));
    EXPECT_TRUE(R::ShowCloseButtons(5));
}

TEST(ChartTabRules, DefaultIndicatorsComeFromTheFileInOrderAndAreBounded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chartind.dat"));
    // A missing file and an empty one both fall back to MA alone.
    EXPECT_EQ(R::DefaultIndicators(dir.path()), QStringList{QStringLiteral("MA")});
    WriteFile(file, "");
    EXPECT_EQ(R::DefaultIndicators(dir.path()), QStringList{QStringLiteral("MA")});
    WriteFile(file, "MACD\r\nKDJ\r\nBOLL\r\n");
    EXPECT_EQ(R::DefaultIndicators(dir.path()),
              (QStringList{QStringLiteral("MACD"), QStringLiteral("KDJ"), QStringLiteral("BOLL")}));
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "IND" + QByteArray::number(i) + "\r\n";
    // Writing truncates the old content, so none of the earlier names remain.
    WriteFile(file, many);
    const QStringList names = R::DefaultIndicators(dir.path());
    ASSERT_EQ(names.size(), R::MaxDefaultIndicators);
    EXPECT_EQ(names.first(), QStringLiteral("IND0"));
    // Of the 1000 names the first 16 are kept, IND0 to IND15, with the line ends stripped.
    EXPECT_EQ(names.last(), QStringLiteral("IND15"));
}
