/*
 * Checks the report code from the inside out: value formatting first, then expression texts
 * compiled and evaluated over a three-record source, then whole layouts prepared from the shared
 * list template. Expression tests go through one helper that turns a compile failure into a marked
 * string, so errors and results can be compared alike. Engine tests run Prepare and inspect the
 * printed items page by page, as texts, rectangles and page counts. Nothing is drawn or written to
 * disk here.
 */
#include "RptFixture.h"
#include "URptContext.h"
#include "URptExpression.h"
#include "URptFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RptFormat, MoneyPattern)
{
    // The cases near zero fix the rounding order: -0.001 is rounded to 0.00 first and so must lose
    // its brackets, while 0.005 goes up to 0.01.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0.00"}, {1234567.891, "1,234,567.89"}, {-1234.5, "(1,234.50)"}, {-0.001, "0.00"},
        {12, "12.00"}, {-9876543210.0, "(9,876,543,210.00)"}, {0.005, "0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RptFormatMoney(c.Value), QString::fromUtf8(c.Text)) << c.Value;
    // NaN prints as nothing. QString() compares equal to any empty string, so null and empty
    // results both pass.
    EXPECT_EQ(RptFormatMoney(std::numeric_limits<double>::quiet_NaN()), QString());
}

TEST(RptFormat, PriceDecimalsByPipUnit)
{
    // Units 0.0001, 0.01 and 0.1 give four, two and one decimals. The other units tried, including
    // 0.001, zero and NaN, fall back to four, so 1.23456 becomes 1.2346.
    const struct {
        double Unit;
        const char* Text;
    } cases[] = {
        {0.0001, "1.2346"}, {0.01, "1.23"}, {0.1, "1.2"}, {1, "1.2346"}, {0, "1.2346"}, {0.001, "1.2346"},
        {std::numeric_limits<double>::quiet_NaN(), "1.2346"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RptFormatPrice(1.23456, c.Unit), QString::fromUtf8(c.Text)) << c.Unit;
}

TEST(RptFormat, SideAndDates)
{
    EXPECT_EQ(RptFormatSide(0), QStringLiteral("卖"));
    EXPECT_EQ(RptFormatSide(1), QStringLiteral("买"));
    // -1 reads like 1, so the choice is made on zero against nonzero and not on the sign.
    EXPECT_EQ(RptFormatSide(-1), QStringLiteral("买"));
    EXPECT_EQ(RptFormatDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(RptFormatDateTime(QVariant()), QString());
}

namespace {

// Compiles and evaluates one text. A compile failure comes back with the prefix "ERROR: ", which
// keeps it apart from an expression that compiles but yields an empty string.
QString Eval(const QString& Text, TRptDataSources& Sources, const QHash<QString, QVariant>& Vars = {})
{
    TRptText t;
    QString error;
    if (!t.Compile(Text, error))
        return QStringLiteral("ERROR: ") + error;
    // The fixed clock is what makes the NOW() case comparable with a constant.
    TRptContext c(Sources, Vars, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    c.AggregateSource = Sources.Find(QStringLiteral("Lines"));
    return t.Eval(c);
}

} // namespace

TEST(RptExpression, Evaluates)
{
    TRptDataSources s;
    s.Add(RptLines(3));
    // The key is lower case while the expression writes StartDt, so this case passes only if
    // variable lookup ignores case. The [lines.no] case asks the same of sources and fields.
    const QHash<QString, QVariant> vars{{QStringLiteral("startdt"), QDateTime(QDate(2026, 5, 1), QTime(0, 0))}};
    // Fields are read from the record under the cursor, the first one, so Lines.Amount*2 is 1.5 *
    // 2 = 3. SUM covers all three records: 1.5 + 3 + 4.5 = 9. Unknown names, missing fields and
    // 1/0 compile and evaluate to empty text instead of failing.
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        {"plain", "plain"}, {"a[[b", "a[b"}, {"[1+2*3]", "7"}, {"[(1+2)*3]", "9"}, {"[-2-3]", "-5"},
        {"[lines.no]", "1"}, {"[Lines.Amount*2]", "3"}, {"[SUM(Lines.Amount)]", "9"},
        {"[MONEY(-SUM(Lines.Amount)*1000)]", "(9,000.00)"}, {"[\"x\"+Lines.Name]", "xrow 1"},
        {"[\"a]b\"]", "a]b"}, {"[DATE(StartDt)]", "2026-05-01"}, {"[DATETIME(NOW())]", "2026-01-02 03:04:05"},
        {"[Unknown]", ""}, {"[Lines.Missing]", ""}, {"[Nope.No]", ""}, {"[1/0]", ""}, {"[PRICE(1.5, 0.1)]", "1.5"},
        {"[SIDE(0)][SIDE(2)]", "卖买"}, {"[ABS(-4)]", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.Text), s, vars), QString::fromUtf8(c.Result)) << c.Text;
    // The Lines.Name case, which runs after two SUM cases, depends on this too: with a moved
    // cursor it would not read "row 1".
    EXPECT_EQ(s.Find(QStringLiteral("Lines"))->Cursor(), 0) << "SUM restores the cursor";
}

TEST(RptExpression, RejectsBadSyntax)
{
    // An unknown function such as Foo is refused when compiling, unlike an unknown variable, which
    // evaluates to empty text. A SUM inside a SUM is refused as well.
    const char* bad[] = {"[1+]", "[(1]", "[Foo(1)]", "[SUM(1,2)]", "[SUM(SUM(Lines.No))]", "[\"open]", "[Lines.]",
        "[1 2]", "[", "[#]", "[NOW(1)]"};
    TRptDataSources s;
    for (const char* b : bad)
        EXPECT_TRUE(Eval(QString::fromUtf8(b), s).startsWith(QStringLiteral("ERROR:"))) << b;
    // Deep nesting stops at the bound instead of exhausting the stack.
    EXPECT_TRUE(Eval(QStringLiteral("[") + QString(500, u'(') + "1" + QString(500, u')') + "]", s).startsWith("ERROR:"));
    // A long run of minus signs has to be refused too, though it opens no bracket.
    EXPECT_TRUE(Eval(QStringLiteral("[") + QString(1000, u'-') + "1]", s).startsWith("ERROR:"));
}

TEST(RptEngine, PaginatesWithHeadersFootersAndSums)
{
    // Body 80 mm minus a 5 mm page footer: title 10 + page header 5 + column
    // header 5 leave room for 11 records on the first page.
    const TRptPrepared r = RptPrepareList(40);
    // Later pages have no title: 80 - 5 - 5 - 5 leaves 65 mm, or 13 records. So 40 records split
    // into 11 + 13 + 13 + 3, and the total fits below the last three.
    ASSERT_EQ(r.Pages.size(), 4u);
    QStringList all;
    for (size_t p = 0; p < r.Pages.size(); ++p) {
        const QStringList t = RptPageTexts(r.Pages[p]);
        // Items are expected in print order. The title band comes before the page header on page
        // one, so "head" opens only the later pages.
        EXPECT_EQ(t.first(), QString::fromLatin1(p == 0 ? "Lines;list" : "head")) << p;
        EXPECT_EQ(t.last(), QStringLiteral("foot")) << p;
        EXPECT_EQ(t.count(QStringLiteral("No")), 1) << "column header repeats on page " << p;
        // The page is 100 mm high with a 10 mm bottom margin, hence 90. The tiny allowance absorbs
        // rounding from adding up band heights.
        for (const TRptPrintedItem& i : r.Pages[p].Items)
            EXPECT_LE(i.Rect.bottom(), 90.0 + 1e-9) << "inside the page margin";
        all += t;
    }
    EXPECT_EQ(RptPageTexts(r.Pages[0]).count(QStringLiteral("head")), 1);
    EXPECT_TRUE(all.contains(QStringLiteral("row 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("row 40")));
    EXPECT_TRUE(all.contains(QStringLiteral("1,230.00"))) << "sum of 1.5 x (1..40)";
    // The total has to follow the last record. If "Total" were absent its index would be -1 and
    // the comparison would fail too.
    EXPECT_EQ(all.indexOf(QStringLiteral("row 40")) < all.indexOf(QStringLiteral("Total")), true);
}

TEST(RptEngine, EmptySourceAndNotices)
{
    TRptTemplate t = RptListTemplate();
    TRptDataSources sources; // "Lines" missing altogether
    TRptEngine e(t, sources);
    e.Notices << QStringLiteral("part missing");
    // The template already gives Title the value "Lines;list". The value set here must win over
    // it, and match it in spite of the different case.
    e.SetVariable(QStringLiteral("TITLE"), QStringLiteral("set"));
    const TRptPrepared r = e.Prepare();
    ASSERT_EQ(r.Pages.size(), 1u);
    const QStringList texts = RptPageTexts(r.Pages[0]);
    EXPECT_EQ(texts.first(), QStringLiteral("set"));
    EXPECT_EQ(texts[1], QStringLiteral("part missing")) << "right under the title";
    EXPECT_EQ(texts[2], QStringLiteral("head"));
    EXPECT_TRUE(texts.contains(QStringLiteral("0.00"))) << "the footer's sum over no records";
    // The loop cannot pass by finding nothing, because texts[1] has already shown that the notice
    // was printed.
    for (const TRptPrintedItem& i : r.Pages[0].Items)
        if (i.Text == QStringLiteral("part missing"))
            EXPECT_EQ(i.Color, QColor(Qt::red));
}

// Header and footer of 40 mm each use up the whole 80 mm body, so no 5 mm record ever fits. The
// engine must place one anyway, or it would open new pages without end.
TEST(RptEngine, TallBandsStillEnd)
{
    TRptTemplate t = RptListTemplate();
    // Page header and footer leave no room: each record gets a page of its own.
    for (TRptBand& b : t.Bands)
        if (b.Kind == TRptBandKind::PageHeader || b.Kind == TRptBandKind::PageFooter)
            b.Height = 40;
    TRptDataSources sources;
    sources.Add(RptLines(5));
    TRptEngine e(t, sources);
    const TRptPrepared r = e.Prepare();
    // Five records need at least five pages. The upper bound leaves some room for the title,
    // column header and total, yet still catches a layout that keeps adding empty pages.
    EXPECT_GE(r.Pages.size(), 5u);
    EXPECT_LE(r.Pages.size(), 8u);
}

TEST(RptEngine, HugeOutputIsCutWithANote)
{
    TRptTemplate t = RptListTemplate();
    TRptDataSources sources;
    sources.Add(RptLines(100));
    TRptEngine e(t, sources);
    // At three items per record, 60 items hold at most 20 records even if nothing else were
    // counted, so "row 30" can't be reached.
    e.MaxPrintedItems = 60; // three items per record
    const TRptPrepared r = e.Prepare();
    EXPECT_TRUE(e.Truncated());
    QStringList all;
    for (const TRptPreparedPage& p : r.Pages)
        all += RptPageTexts(p);
    EXPECT_FALSE(all.contains(QStringLiteral("row 30")));
    // The title "Lines;list" is one match by itself, so a second one is needed to prove that the
    // note is there.
    EXPECT_TRUE(all.filter(QStringLiteral("Lines")).size() >= 2) << "the note names the source";
}
