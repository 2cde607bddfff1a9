/*
 * Feeds hand-built history answers to ParseReply and to a live TChartDataContainer, and checks
 * which bars survive. An answer opens with the bytes of the request it belongs to, followed by
 * 44-byte bars, so the tests join Echo() and BarBytes(). The parser tests pass in the request and
 * the cutoff themselves. The container tests call SetRequest before ReceiveData, because an answer
 * counts only when its echo fits the request that was set.
 */
#include "ChartTestUtil.h"
#include "UChartData.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Exactly five calendar years before T1. It is the oldest bar time still kept: the table drops
// Cutoff - 1 and keeps Cutoff.
const quint32 Cutoff = WallTime(2021, 12, 18, 10, 0);
const quint32 T1 = WallTime(2026, 12, 18, 10, 0);
const quint32 T2 = WallTime(2026, 12, 18, 10, 30);
const quint32 T3 = WallTime(2026, 12, 18, 11, 0);
const double NaN = std::numeric_limits<double>::quiet_NaN();

QByteArray Echo(const QString& code = QStringLiteral("EURUSD"), int period = 30)
{
    return MakeRequest(code, period).Bytes();
}

struct TReplyCase {
    const char* Name;
    QByteArray Reply;
    bool Accepted;
    QList<quint32> Times;   // of the bars kept, in order
};

} // namespace

TEST(ChartReply, ParserTable)
{
    const QByteArray ok1 = BarBytes(T1, 1.1, 1.0, 1.2, 1.15);
    const QByteArray ok2 = BarBytes(T2, 1.15, 1.1, 1.3, 1.2);
    const QByteArray ok3 = BarBytes(T3, 1.2, 1.1, 1.3, 1.25);
    // Only whole bars count: 148 + 44 + 44 + 43 bytes give two bars, and the last 43 bytes are
    // dropped without failing the answer. A zero or non-finite price drops just that bar, while a
    // foreign or cut echo fails the whole answer.
    const TReplyCase cases[] = {
        {"shorter than the echo", Echo().left(147), false, {}},
        {"echo only", Echo(), true, {}},
        {"in order", Echo() + ok1 + ok2 + ok3, true, {T1, T2, T3}},
        {"unsorted", Echo() + ok3 + ok1 + ok2, true, {T1, T2, T3}},
        {"short tail ignored", Echo() + ok1 + ok2 + ok3.left(43), true, {T1, T2}},
        {"zero open", Echo() + ok1 + BarBytes(T2, 0, 1, 1, 1), true, {T1}},
        {"zero low", Echo() + ok1 + BarBytes(T2, 1, 0, 1, 1), true, {T1}},
        {"zero high", Echo() + ok1 + BarBytes(T2, 1, 1, 0, 1), true, {T1}},
        {"zero close", Echo() + ok1 + BarBytes(T2, 1, 1, 1, 0), true, {T1}},
        {"zero extra is kept", Echo() + BarBytes(T2, 1, 1, 1, 1, 0), true, {T2}},
        {"non-finite price", Echo() + ok1 + BarBytes(T2, 1, NaN, 1, 1) + BarBytes(T3, 1, 1, INFINITY, 1), true, {T1}},
        {"too old", Echo() + BarBytes(Cutoff - 1, 1, 1, 1, 1) + BarBytes(Cutoff, 1, 1, 1, 1), true, {Cutoff}},
        {"echo of another symbol", Echo(QStringLiteral("GBPUSD")) + ok1, false, {}},
        {"echo of another period", Echo(QStringLiteral("EURUSD"), 60) + ok1, false, {}},
        {"echo in other case", Echo(QStringLiteral("eurusd")) + ok1, true, {T1}},
    };
    const TChartHistoryRequest request = MakeRequest(QStringLiteral("EURUSD"), 30);
    for (const TReplyCase& c : cases) {
        // One leftover bar goes in, so an accepted answer passes only if the parser empties the
        // list; the echo-only row must end with no bars.
        QList<TChartData> bars{TChartData{}};
        ASSERT_EQ(TChartDataContainer::ParseReply(c.Reply, request, Cutoff, bars), c.Accepted) << c.Name;
        if (!c.Accepted)
            continue;
        QList<quint32> times;
        for (const TChartData& b : bars)
            times.append(b.Time);
        EXPECT_EQ(times, c.Times) << c.Name;
    }
}

TEST(ChartReply, FieldsAreReadInTheOrderTimeOpenLowHighCloseExtra)
{
    QList<TChartData> bars;
    // The five values differ and are exact in binary, so swapped fields show up and plain equality
    // holds.
    ASSERT_TRUE(TChartDataContainer::ParseReply(Echo() + BarBytes(T1, 1.5, 1.25, 1.75, 1.625, 42), 
                                                MakeRequest(QStringLiteral("EURUSD"), 30), Cutoff, bars));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0].Time, T1);
    EXPECT_EQ(bars[0].Open, 1.5);
    EXPECT_EQ(bars[0].Low, 1.25);
    EXPECT_EQ(bars[0].High, 1.75);
    EXPECT_EQ(bars[0].Close, 1.625);
    EXPECT_EQ(bars[0].Extra, 42);
    // Bid and Ask are not part of the 44 bytes and must come out as zero.
    EXPECT_EQ(bars[0].Bid, 0);
    EXPECT_EQ(bars[0].Ask, 0);
}

TEST(ChartReply, ManyBarsAreAllKept)
{
    QByteArray reply = Echo();
    // The bars lie one minute apart although the request asks for 30; the parser does not check
    // the spacing.
    for (int i = 0; i < 1600; ++i)
        reply += BarBytes(T1 + quint32(i) * 60, 1, 1, 1, 1);
    QList<TChartData> bars;
    ASSERT_TRUE(TChartDataContainer::ParseReply(reply, MakeRequest(QStringLiteral("EURUSD"), 30), Cutoff, bars));
    EXPECT_EQ(bars.size(), 1600);

    // A chart shows the newest bars its series hold.
    TChartDataContainer c;
    c.Now = [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 0)); };
    c.SetRequest(MakeRequest(QStringLiteral("EURUSD"), 30));
    c.ReceiveData(reply);
    ASSERT_EQ(c.Count(), 1600);
    EXPECT_EQ(c.FirstShown(), 1600 - TChartDataContainer::MaxSeriesBars);
    // With room for 2000 bars the 1600 held all fit, so the first shown index stops at 0 instead
    // of going negative.
    EXPECT_EQ(c.FirstShown(2000), 0);
}

TEST(ChartReply, CutoffIsFiveCalendarYearsBeforeTheWallTime)
{
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 0));
    EXPECT_EQ(TChartDataContainer::CutoffFor(now), Cutoff);
    // 2019 has no 29 February, so the day falls back to the 28th.
    EXPECT_EQ(TChartDataContainer::CutoffFor(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), WallTime(2019, 2, 28));
    // Five years before 1972 lies before 1970, which an unsigned bar time cannot hold; the result
    // stops at 0.
    EXPECT_EQ(TChartDataContainer::CutoffFor(QDateTime(QDate(1972, 1, 1), QTime(0, 0))), 0u);
}

TEST(ChartReply, ContainerReplacesBarsOnlyForTheMatchingAnswer)
{
    TChartDataContainer c;
    c.Now = [] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0)); };
    QSignalSpy loaded(&c, &TChartDataContainer::OnDataLoaded);
    c.SetRequest(MakeRequest(QStringLiteral("EURUSD"), 30));
    // Sent newest first, so GetBar(0) returning T1 shows that the container keeps its bars in time
    // order.
    c.ReceiveData(Echo() + BarBytes(T2, 1, 1, 1, 1) + BarBytes(T1, 1, 1, 1, 1));
    ASSERT_EQ(loaded.count(), 1);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetBar(0)->Time, T1);
    EXPECT_EQ(c.LastBar()->Time, T2);
    EXPECT_EQ(c.GetBar(2), nullptr);
    EXPECT_EQ(c.GetBar(-1), nullptr);
    EXPECT_FALSE(c.AwaitingReply());

    // An answer to an earlier request of this chart changes nothing.
    c.ReceiveData(Echo(QStringLiteral("EURUSD"), 60) + BarBytes(T3, 1, 1, 1, 1));
    c.ReceiveData(Echo().left(100));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(c.Count(), 2);

    // An echo without bars is still a valid answer: it empties the container and signals once
    // more.
    c.ReceiveData(Echo());
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.LastBar(), nullptr);
}
