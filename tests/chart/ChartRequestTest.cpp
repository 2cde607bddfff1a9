/*
 * Checks the history request as a fixed 148-byte record and as the message built from it, then the
 * helpers that turn periods, bar times, digits and day fractions into codes and numbers. The
 * record holds the code at byte 68, then period, digits and zone at 80, 84 and 88. Message() puts
 * four bytes in front, which is why the tests add 4 to a record offset when they look into a
 * message.
 */
#include "ChartTestUtil.h"
#include "UChartHistoryRequest.h"
#include "UChartPeriods.h"

#include <gtest/gtest.h>

namespace {

// Written from the field list: code, 68 zero bytes, the code in 12 bytes,
// period, digits, time zone, 56 zero bytes.
QByteArray GoldenMessage()
{
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain
    // append would stop. The parts add up to 4 + 68 + 12 + 4 + 4 + 4 + 56 = 152 bytes, numbers
    // with the low byte first.
    QByteArray m;
    m.append("\x64\x00\x00\x00", 4);
    m.append(QByteArray(68, '\0'));
    m.append("ABCDEFGHIJK\0", 12);
    m.append("\x1e\x00\x00\x00", 4);   // 30 minutes
    m.append("\x05\x00\x00\x00", 4);   // 5 digits
    m.append("\xf8\xff\xff\xff", 4);   // zone -8
    m.append(QByteArray(56, '\0'));
    return m;
}

} // namespace

TEST(ChartHistoryRequest, MessageMatchesGoldenBytesWithCodeCutToElevenCharacters)
{
    const TChartHistoryRequest r = TChartHistoryRequest::For(QStringLiteral("ABCDEFGHIJKLMN"), 30, 5, -8);
    ASSERT_EQ(r.Bytes().size(), 148);
    EXPECT_EQ(r.Message(), GoldenMessage());
    EXPECT_EQ(r.SymbolCode(), QStringLiteral("ABCDEFGHIJK"));
}

TEST(ChartHistoryRequest, BytesNinetySixToHundredThreeAreClearedOnlyInTheMessage)
{
    TChartHistoryRequest r = MakeRequest(QStringLiteral("ABCDEFGHIJKLMN"), 30, 5, -8);
    QByteArray raw = r.Bytes();
    // Fills bytes 92 to 107, so the eight cleared bytes have marked neighbours on both sides and a
    // clear that is too wide or shifted is noticed.
    raw.replace(92, 16, QByteArray(16, '\x7f'));
    ASSERT_TRUE(r.Assign(raw));
    const QByteArray m = r.Message();
    EXPECT_EQ(m.mid(4 + 96, 8), QByteArray(8, '\0'));
    EXPECT_EQ(m.mid(4 + 92, 4), QByteArray(4, '\x7f'));
    EXPECT_EQ(m.mid(4 + 104, 4), QByteArray(4, '\x7f'));
    EXPECT_EQ(r.Bytes().mid(96, 8), QByteArray(8, '\x7f'));
}

TEST(ChartHistoryRequest, SymbolCodeNeverSplitsADoubleByteCharacterNorOverrunsItsNul)
{
    TChartHistoryRequest r;
    r.SetSymbolCode(QStringLiteral("黄金ABCDEFGHI"));   // 11 characters, 13 bytes
    // The limit is 11 bytes, not characters: two double-byte characters take 4, which leaves room
    // for 7 letters and the closing zero at byte 11.
    EXPECT_EQ(r.SymbolCode(), QStringLiteral("黄金ABCDEFG"));
    EXPECT_EQ(r.Bytes().at(TChartHistoryRequest::SymbolOffset + 11), '\0');
    r.SetSymbolCode(QStringLiteral("EU"));
    // Setting a shorter code must zero the rest of the field, or letters of the previous code
    // would stay behind in the request.
    EXPECT_EQ(r.Bytes().mid(TChartHistoryRequest::SymbolOffset, 12), QByteArray("EU\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST(ChartHistoryRequest, SameQueryComparesCodeIgnoringCaseAndPeriod)
{
    const TChartHistoryRequest a = MakeRequest(QStringLiteral("EURUSD"), 30, 5, 8);
    // Digits and zone differ here as well and do not matter to the match.
    EXPECT_TRUE(a.SameQuery(MakeRequest(QStringLiteral("eurusd"), 30, 2, 0)));
    EXPECT_FALSE(a.SameQuery(MakeRequest(QStringLiteral("EURUSD"), 60)));
    EXPECT_FALSE(a.SameQuery(MakeRequest(QStringLiteral("EURUSDX"), 30)));
    EXPECT_FALSE(TChartHistoryRequest().Assign(QByteArray(147, '\0')));
}

TEST(ChartPeriods, CodesNumbersAndFormatPatterns)
{
    const struct { int Period; const char* Code; } codes[] = {
        {1, "M1"}, {5, "M5"}, {10, "M10"}, {15, "M15"}, {30, "M30"}, {60, "H1"}, {120, "H2"},
        {240, "H4"}, {1440, "D1"}, {10080, "W1"}, {43200, "MN"}, {0, ""}, {7, ""}};
    for (const auto& c : codes)
        EXPECT_EQ(ChartPeriodCode(c.Period), QString::fromLatin1(c.Code)) << c.Period;
    // The position in this list is the expected ordinal. Periods without one of their own, such as
    // 120 and -1, get 4, the ordinal of 30 minutes.
    const int periods[] = {1, 5, 10, 15, 30, 60, 240, 1440, 10080, 43200, 0};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(ChartPeriodOrdinal(periods[i]), i) << periods[i];
    EXPECT_EQ(ChartPeriodOrdinal(120), 4);
    EXPECT_EQ(ChartPeriodOrdinal(-1), 4);
    EXPECT_EQ(ChartDateNumber(WallTime(2026, 3, 7, 9, 30, 59)), 20260307);
    // Hours times 100 plus minutes, seconds dropped: 9:30:59 gives 930, and 0:05 gives just 5.
    EXPECT_EQ(ChartTimeNumber(WallTime(2026, 3, 7, 9, 30, 59)), 930);
    EXPECT_EQ(ChartTimeNumber(WallTime(2026, 3, 7, 0, 5)), 5);
    EXPECT_EQ(ChartFormatStr(5), QStringLiteral("%7.5f"));
    // Digits from the server are bounded before they build a pattern.
    EXPECT_EQ(ChartFormatStr(-3), QStringLiteral("%7.0f"));
    EXPECT_EQ(ChartFormatStr(2000000000), QStringLiteral("%7.10f"));
}

TEST(ChartPeriods, TradeDayStartFractionBecomesSecondsWithASafeDefault)
{
    EXPECT_EQ(TimeOfDaySecs(0.25), 6 * 3600);
    EXPECT_EQ(TimeOfDaySecs(4.5 / 24), 4 * 3600 + 1800);
    EXPECT_EQ(TimeOfDaySecs(std::nan("")), DefaultTradeDayStartSecs);
    // Whole days are ignored, so a full date value works like its fraction: 0.25 of a day is 6
    // hours. NaN and negative values give the default instead.
    EXPECT_EQ(TimeOfDaySecs(46000.25), 6 * 3600);
    EXPECT_EQ(TimeOfDaySecs(-0.5), DefaultTradeDayStartSecs);
}
