/*
 * Checks how numbers become display text and come back: amounts with grouping, prices without,
 * parsing, rounding, and the quantity lists built on them. Formatting and parsing share one format
 * locale, which PinnedLocale sets before each of its tests and resets afterwards, so the results
 * do not depend on the machine. Most cases sit in tables whose rows are input and expected text,
 * and a failure prints the input that caused it.
 */
#include "ToolsUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pins the display separators for one test.
class PinnedLocale : public ::testing::Test {
protected:
    void Pin(const char* name) { SetFormatLocale(QLocale(QString::fromLatin1(name))); }
    void SetUp() override { Pin("en_US"); }
    // The format locale outlives a test, so without the reset a German pin would leak into later
    // ones.
    void TearDown() override { ResetFormatLocale(); }
};

// One call and its result. With blank set, a zero value gives empty text without digits or prefix;
// other values are not affected by it.
struct FmtCase {
    double value;
    int decimals;
    bool blank;
    const char* prefix;
    const char* text;
};

using NumberFormat = PinnedLocale;
using QtyList = PinnedLocale;

// Index i holds i + 1 for the first ten entries, which the index checks below rely on.
const QList<int> kDefaultQtys { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90, 100 };

} // namespace

TEST_F(NumberFormat, AmountEnUs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Decimals are held between 0 and 7: asking for 9 gives seven and -3 gives none. 1.005 is
    // stored slightly below its written value, so rounding the binary number would give 1.00
    // instead of 1.01. Rounding comes before grouping, so 999.995 gains a separator as 1,000.00.
    const FmtCase cases[] = {
        { 1234.5, 2, false, "", "1,234.50" },
        { 0, 2, true, "", "" },
        { 0, 2, false, "", "0.00" },
        { 1234567.891, 0, false, "", "1,234,568" },
        { -1234.5, 1, false, "", "-1,234.5" },
        { 1.005, 2, false, "", "1.01" },   // rounds the shown digits, not the binary value
        { 0.125, 2, false, "", "0.13" },   // half away from zero
        { -0.125, 2, false, "", "-0.13" },
        { 2.5, 0, false, "", "3" },
        { 999.995, 2, false, "", "1,000.00" },
        { -0.001, 2, false, "", "0.00" },  // no "-0.00"
        { 12345678901234.5, 1, false, "", "12,345,678,901,234.5" },
        { 0.1, 7, false, "", "0.1000000" },
        { 1, 9, false, "", "1.0000000" },  // at most 7 decimals
        { 1, -3, false, "", "1" },
        { 1.5, 0, false, "$", "$2" },
        { 100, 2, true, "USD ", "USD 100.00" },
        { nan, 2, false, "", "NAN" },
    };
    for (const FmtCase& c : cases)
        EXPECT_EQ(FormatAmount(c.value, c.decimals, c.blank, c.prefix), QLatin1String(c.text)) << c.value;
}

TEST_F(NumberFormat, PriceEnUs)
{
    // Same rounding as amounts, halves away from zero, but without thousands separators: 1234.5
    // becomes 1234.50 and -1.5 becomes -2.
    const FmtCase cases[] = {
        { 1.23456, 4, false, "", "1.2346" },
        { 1234.5, 2, false, "", "1234.50" },
        { 107.1, 0, false, "", "107" },
        { 0.000015, 5, false, "", "0.00002" },
        { -1.5, 0, false, "", "-2" },
        { 0, 5, true, "", "" },
        { 0, 5, false, "", "0.00000" },
        { 98765.4321, 3, false, "@", "@98765.432" },
    };
    for (const FmtCase& c : cases)
        EXPECT_EQ(FormatPrice(c.value, c.decimals, c.blank, c.prefix), QLatin1String(c.text)) << c.value;
}

TEST_F(NumberFormat, GermanSeparators)
{
    // Replaces the en_US pin from SetUp, swapping the roles of point and comma for both formatting
    // and parsing.
    Pin("de_DE");
    EXPECT_EQ(FormatAmount(1234.5, 2, false), "1.234,50");
    EXPECT_EQ(FormatAmount(1234567, 0, false), "1.234.567");
    EXPECT_EQ(FormatPrice(1.23456, 4, false), "1,2346");
    EXPECT_EQ(FormatPrice(1234.5, 1, false), "1234,5");
    bool ok = false;
    EXPECT_DOUBLE_EQ(ParseDisplayNumber("1.234,50", &ok), 1234.5);
    EXPECT_TRUE(ok);
}

TEST_F(NumberFormat, ParseReadsWhatFormatWrote)
{
    bool ok = false;
    // The text carries grouping, 1,234,567.25, so the parser has to accept the separators.
    EXPECT_DOUBLE_EQ(ParseDisplayNumber(FormatAmount(1234567.25, 2), &ok), 1234567.25);
    EXPECT_TRUE(ok);
    // Failure also returns 0, so ok is what tells bad text from a real zero. Empty text counts as
    // failure.
    EXPECT_EQ(ParseDisplayNumber("abc", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ParseDisplayNumber("", &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(Numbers, DecimalsFromPip)
{
    // The count stops at 4: 0.00001 gives 4, not 5. Zero, negative and not-a-number pips fall back
    // to 4 as well.
    const std::pair<double, int> cases[] = {
        { 1, 0 }, { 10, 0 }, { 0.1, 1 }, { 0.01, 2 }, { 0.001, 3 }, { 0.0001, 4 }, { 0.00001, 4 }, { 0, 4 },
        { -1, 4 }, { std::nan(""), 4 },
    };
    for (const auto& [pip, d] : cases)
        EXPECT_EQ(DecimalsFromPip(pip), d) << pip;
}

TEST(Numbers, SameAndCompareAmount)
{
    EXPECT_TRUE(SameAmount(1.0000001, 1.0000009));
    // Values are cut after six decimals and then compared. These two differ in the sixth; the pair
    // above differs in the seventh and is the same amount.
    EXPECT_FALSE(SameAmount(1.000001, 1.000002));
    EXPECT_TRUE(SameAmount(-0.0000005, 0.0000005)); // both truncate to 0
    EXPECT_TRUE(SameAmount(2.0000019, 2.0000011)); // truncated, not rounded
    // Coarser than SameAmount: a gap of 0.00004 counts as equal and 0.00006 does not. A pair can
    // therefore compare as 0 here and still be different amounts there.
    EXPECT_EQ(CompareAmount(1.0, 1.00004), 0);
    EXPECT_EQ(CompareAmount(1.0, 1.00006), -1);
    EXPECT_EQ(CompareAmount(1.00006, 1.0), 1);
    EXPECT_EQ(CompareAmount(0.1 + 0.2, 0.3), 0);
}

TEST(Numbers, RoundToHalvesToEven)
{
    // Halves go to the even digit, unlike the display functions: 0.125 gives 0.12 here and "0.13"
    // from FormatAmount. A negative n rounds left of the point, so 1234.5 with -1 gives 1230.
    // 1e300 must come through unchanged rather than overflow.
    const struct {
        double x;
        int n;
        double r;
    } cases[] = {
        { 2.5, 0, 2 }, { 3.5, 0, 4 }, { -2.5, 0, -2 }, { 0.125, 2, 0.12 }, { 0.375, 2, 0.38 },
        { 1.23456, 4, 1.2346 }, { 1234.5, -1, 1230 }, { 1e300, 5, 1e300 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTo(c.x, c.n), c.r) << c.x << " to " << c.n;
    // A price already on a bound stays on it.
    for (double p : { 1.2345, 0.0001, 109.87, 1.1 })
        EXPECT_EQ(RoundTo(p, 4), p);
    EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), 2)));
}

TEST_F(QtyList, FillIntListStopsAtFirstValueAboveMax)
{
    QStringList items { "stale" };
    FillIntList({ 1, 5, 10, 50 }, items, 10);
    EXPECT_EQ(items, (QStringList { "1", "5", "10" }));
    // A max of 0 means no limit.
    FillIntList({ 1, 5, 10, 50 }, items, 0);
    EXPECT_EQ(items, (QStringList { "1", "5", "10", "50" }));
    // 50 ends the run, so the 5 behind it is lost although it is within the limit. Values are
    // expected in ascending order.
    FillIntList({ 1, 50, 5 }, items, 10);
    EXPECT_EQ(items, (QStringList { "1" }));
}

TEST_F(QtyList, FillQtyListFormatsByMagnitude)
{
    // max is held against the raw value, before the factor: with factor 0.1 and max 10 the 50 is
    // dropped, although 50 x 0.1 is just 5. Products below 10 keep at least one decimal, hence
    // "9.0" next to "10".
    const struct {
        QList<int> values;
        double factor;
        int max;
        QStringList items;
    } cases[] = {
        { { 1, 5, 10, 50 }, 0.1, 10, { "0.1", "0.5", "1.0" } },
        { { 1, 2 }, 0.01, 0, { "0.01", "0.02" } },
        { { 9, 10 }, 1, 0, { "9.0", "10" } },
        { { 1000 }, 10, 0, { "10,000" } },
        { { 0, 1 }, 1, 0, { "", "1.0" } }, // zero shows blank
    };
    for (const auto& c : cases) {
        QStringList items;
        FillQtyList(c.values, items, c.factor, c.max);
        EXPECT_EQ(items, c.items) << c.factor;
    }
    QStringList items;
    FillQtyList(kDefaultQtys, items, 1.0, 0);
    ASSERT_EQ(items.size(), 22);
    EXPECT_EQ(items.first(), "1.0");
    EXPECT_EQ(items[9], "10");
    EXPECT_EQ(items.last(), "100");
}

TEST_F(QtyList, FillFromText)
{
    // A max that is not among the kept values is put in front: "1,2,5,10" with max 7 loses the 10
    // and gains a leading 7. If 7 is already listed, nothing is added. Empty text with max 5
    // therefore gives just "5".
    const struct {
        QString text, delim;
        int max;
        bool keepEmpty;
        QStringList items;
    } cases[] = {
        { "1,2,5,10", ",", 7, false, { "7", "1", "2", "5" } },
        { "1,2,7,10", ",", 7, false, { "1", "2", "7" } },
        { "1,2", ",", 7, false, { "7", "1", "2" } },
        { "1;;2", ";", 0, false, { "1", "2" } },
        { "1;;2", ";", 0, true, { "1", "", "2" } },
        { "1,x,5", ",", 3, false, { "3", "1" } }, // a piece that is no number is passed over
        { "", ",", 5, false, { "5" } },
    };
    for (const auto& c : cases) {
        QStringList items { "stale" };
        FillIntListFromText(c.text, c.delim, items, c.max, c.keepEmpty);
        EXPECT_EQ(items, c.items) << qPrintable(c.text) << " max " << c.max;
    }
    QStringList items;
    // The limit is scaled like the other entries: 7 x 0.1 is shown first as "0.7", and 10 was
    // dropped before scaling.
    FillQtyListFromText("1;2;5;10", ";", items, 0.1, 7, false);
    EXPECT_EQ(items, (QStringList { "0.7", "0.1", "0.2", "0.5" }));
    // Even with keepEmpty the quantity list passes over the empty piece, as it does "x".
    FillQtyListFromText("1;;x;20", ";", items, 1, 0, true);
    EXPECT_EQ(items, (QStringList { "1.0", "20" }));
}

TEST_F(QtyList, IndexOfQty)
{
    // No match falls back to the first entry; -1 is kept for an empty list. A result of 0 thus
    // does not prove a match.
    EXPECT_EQ(IndexOfQty({ "1", "2" }, 3), 0);
    EXPECT_EQ(IndexOfQty({}, 3), -1);
    EXPECT_EQ(IndexOfQty({ "1", "2" }, 2), 1);
    // Entries are parsed, not compared as text, so "1,000" matches 1000.
    EXPECT_EQ(IndexOfQty({ "", "5", "1,000" }, 1000), 2);
    QStringList items;
    FillQtyList(kDefaultQtys, items, 0.1, 0);
    EXPECT_EQ(IndexOfQty(items, 3 * 0.1), 2) << "3 x 0.1 is not exactly 0.3";
    EXPECT_EQ(IndexOfQty(items, 7 * 0.1), 6);
    Pin("de_DE");
    // Refilled after the switch because the entries are text: they must be written in the locale
    // they are parsed with.
    FillQtyList(kDefaultQtys, items, 0.1, 0);
    EXPECT_EQ(items[4], "0,5");
    EXPECT_EQ(IndexOfQty(items, 0.5), 4);
}
