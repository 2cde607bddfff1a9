/*
 * Checks how ticks are sorted into chart bars, first the time arithmetic alone and then its effect
 * on a data container. The table test asks ChartSameBucket whether a tick belongs to a bar, and
 * ChartBucketStart when the tick's own bar would begin. The ChartTickTest cases load one bar as an
 * answer to a request, send ticks and look at both the container's newest bar and the updates it
 * signalled. The order matters throughout: a container takes ticks only after its request has been
 * answered.
 */
#include "ChartTestUtil.h"
#include "UChartData.h"
#include "UChartPeriods.h"

#include <gtest/gtest.h>

namespace {

// One tick against one bar. Same and Start are expected from two separate functions, so Start is
// checked even when the tick stays in the existing bar.
struct TBucketCase {
    int Period;
    quint32 Bar;
    quint32 Tick;
    bool Same;
    quint32 Start;   // of the bar the tick opens
};

// Six in the morning in seconds, 21600.
constexpr int DayStart = 6 * 3600;

} // namespace

TEST(ChartBuckets, EveryPeriodAndBoundary)
{
    // Each period is tried just inside and just past its end. Matching minutes aren't enough: a
    // five minute bar of 10:00 refuses a tick at 10:01 on the next day, and the month bar of March
    // 2025 refuses March 2026. Weeks and months go by the calendar, though their periods, 10080
    // and 43200, are 7 and 30 days in minutes.
    const TBucketCase cases[] = {
        // Minutes within the hour.
        {1, WallTime(2026, 5, 6, 10, 4), WallTime(2026, 5, 6, 10, 4, 59), true, WallTime(2026, 5, 6, 10, 4)},
        {1, WallTime(2026, 5, 6, 10, 4), WallTime(2026, 5, 6, 10, 5), false, WallTime(2026, 5, 6, 10, 5)},
        {5, WallTime(2026, 5, 6, 10, 0), WallTime(2026, 5, 6, 10, 4, 59), true, WallTime(2026, 5, 6, 10, 0)},
        {5, WallTime(2026, 5, 6, 10, 0), WallTime(2026, 5, 6, 10, 5, 0), false, WallTime(2026, 5, 6, 10, 5)},
        {5, WallTime(2026, 5, 6, 10, 0), WallTime(2026, 5, 7, 10, 1), false, WallTime(2026, 5, 7, 10, 0)},
        {15, WallTime(2026, 5, 6, 10, 45), WallTime(2026, 5, 6, 10, 59, 59), true, WallTime(2026, 5, 6, 10, 45)},
        {15, WallTime(2026, 5, 6, 10, 45), WallTime(2026, 5, 6, 11, 0), false, WallTime(2026, 5, 6, 11, 0)},
        {30, WallTime(2026, 5, 6, 10, 0), WallTime(2026, 5, 6, 10, 29, 59), true, WallTime(2026, 5, 6, 10, 0)},
        {30, WallTime(2026, 5, 6, 10, 0), WallTime(2026, 5, 6, 10, 30), false, WallTime(2026, 5, 6, 10, 30)},
        // Whole hours within the day.
        {60, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 10, 59, 59), true, WallTime(2026, 5, 6, 10)},
        {60, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 11), false, WallTime(2026, 5, 6, 11)},
        {240, WallTime(2026, 5, 6, 0), WallTime(2026, 5, 6, 3, 59), true, WallTime(2026, 5, 6, 0)},
        {240, WallTime(2026, 5, 6, 0), WallTime(2026, 5, 6, 4, 0), false, WallTime(2026, 5, 6, 4)},
        {240, WallTime(2026, 5, 6, 4), WallTime(2026, 5, 6, 5, 10), true, WallTime(2026, 5, 6, 4)},
        {240, WallTime(2026, 5, 6, 20), WallTime(2026, 5, 7, 0, 1), false, WallTime(2026, 5, 7, 0)},
        // A daily bar takes ticks until the trading day starts next morning.
        {1440, WallTime(2026, 5, 6), WallTime(2026, 5, 6, 23, 59), true, WallTime(2026, 5, 6)},
        {1440, WallTime(2026, 5, 6), WallTime(2026, 5, 7, 5, 59, 59), true, WallTime(2026, 5, 7)},
        {1440, WallTime(2026, 5, 6), WallTime(2026, 5, 7, 6, 0), false, WallTime(2026, 5, 7)},
        {1440, WallTime(2026, 5, 6), WallTime(2026, 5, 5, 23), false, WallTime(2026, 5, 5)},
        // Weeks run Sunday to Saturday: 2026-05-09 is a Saturday.
        {10080, WallTime(2026, 5, 3), WallTime(2026, 5, 9, 23, 59), true, WallTime(2026, 5, 3)},
        {10080, WallTime(2026, 5, 3), WallTime(2026, 5, 10, 0, 0), false, WallTime(2026, 5, 10)},
        {10080, WallTime(2012, 3, 4), WallTime(2012, 3, 10, 12), true, WallTime(2012, 3, 4)},
        // Calendar months.
        {43200, WallTime(2026, 2, 1), WallTime(2026, 2, 28, 23, 59), true, WallTime(2026, 2, 1)},
        {43200, WallTime(2026, 2, 1), WallTime(2026, 3, 1), false, WallTime(2026, 3, 1)},
        {43200, WallTime(2025, 3, 1), WallTime(2026, 3, 9), false, WallTime(2026, 3, 1)},
        // 10 and 120 minutes follow their neighbours' rules.
        {10, WallTime(2026, 5, 6, 10, 10), WallTime(2026, 5, 6, 10, 19, 59), true, WallTime(2026, 5, 6, 10, 10)},
        {10, WallTime(2026, 5, 6, 10, 10), WallTime(2026, 5, 6, 10, 20), false, WallTime(2026, 5, 6, 10, 20)},
        {120, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 11, 59), true, WallTime(2026, 5, 6, 10)},
        {120, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 12, 0), false, WallTime(2026, 5, 6, 12)},
        // Any other period opens a bar per tick, dated by the tick.
        {7, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 10), false, WallTime(2026, 5, 6, 10)},
        {0, WallTime(2026, 5, 6, 10), WallTime(2026, 5, 6, 10, 0, 3), false, WallTime(2026, 5, 6, 10, 0, 3)},
    };
    for (const TBucketCase& c : cases) {
        const QString where = QStringLiteral("period %1 bar %2 tick %3").arg(c.Period).arg(c.Bar).arg(c.Tick);
        EXPECT_EQ(ChartSameBucket(c.Period, c.Bar, c.Tick, DayStart), c.Same) << qPrintable(where);
        // The start is worked out from the tick alone, without the bar or the start of the trading
        // day. A daily tick at 5:59:59 on 7 May therefore gives 7 May although it still belongs to
        // the bar of 6 May, so ChartSameBucket has to be asked first.
        EXPECT_EQ(ChartBucketStart(c.Period, c.Tick), c.Start) << qPrintable(where);
    }
}

class ChartTickTest : public ::testing::Test
{
protected:
    // Puts the container in the state ticks need: a matching symbol, a request, and an answer to
    // it. Calling it again replaces the bars.
    void Load(int period, const QByteArray& bars)
    {
        C.Now = [] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0)); };
        C.Symbol = QStringLiteral("EURUSD");
        C.SetRequest(MakeRequest(QStringLiteral("EURUSD"), period));
        // The answer starts with the bytes of the request it belongs to, so they must be read
        // after SetRequest has stored the new one.
        C.ReceiveData(C.Request().Bytes() + bars);
    }

    // Holds a copy of the bar as it was signalled, so later ticks don't change what a test looks
    // at.
    struct TUpdate {
        TChartData Bar;
        bool NewBar;
        double A, B;
    };

    void SetUp() override
    {
        QObject::connect(&C, &TChartDataContainer::OnBarUpdate,
                         [this](TChartDataContainer*, const TTickRec* tick, const TChartData& bar, bool newBar,
                                double a, double b) {
                             // A failure here leaves just the lambda: the update isn't recorded
                             // and the test body goes on to its own checks.
                             ASSERT_NE(tick, nullptr);
                             Updates.append({bar, newBar, a, b});
                         });
    }

    TChartDataContainer C;
    QList<TUpdate> Updates;
};

TEST_F(ChartTickTest, TickInTheNewestBarMovesHighLowAndClose)
{
    // The prices are in the order open, low, high, close.
    Load(5, BarBytes(WallTime(2026, 5, 6, 10, 0), 1.1, 1.05, 1.2, 1.15));
    // The symbol is in lower case on purpose, as it must match regardless of case. The bid of 1.25
    // passes the high of 1.2 and becomes both high and close, while 7 and 8 are handed through to
    // the signal.
    C.UpdateTick(MakeTick(QStringLiteral("eurusd"), WallTime(2026, 5, 6, 10, 4, 59), 1.25, 1.2503), 7, 8);
    ASSERT_EQ(Updates.count(), 1);
    const TChartData bar = Updates[0].Bar;
    EXPECT_FALSE(Updates[0].NewBar);
    EXPECT_EQ(Updates[0].A, 7);
    EXPECT_EQ(Updates[0].B, 8);
    EXPECT_EQ(bar.High, 1.25);
    EXPECT_EQ(bar.Low, 1.05);
    EXPECT_EQ(bar.Close, 1.25);
    EXPECT_EQ(bar.Open, 1.1);
    EXPECT_EQ(bar.Ask, 1.2503);
    // The same second again with a lower bid: the low follows, and the high set by the tick before
    // must survive.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 4, 59), 1.01), 0, 0);
    EXPECT_EQ(C.LastBar()->Low, 1.01);
    EXPECT_EQ(C.LastBar()->High, 1.25);
    EXPECT_EQ(C.Count(), 1);
}

TEST_F(ChartTickTest, TickAfterTheBucketOpensABarDatedAtItsStart)
{
    Load(5, BarBytes(WallTime(2026, 5, 6, 10, 0), 1.1, 1.05, 1.2, 1.15));
    // 10:07:12 is rounded down to 10:05, the start of its five minute bucket, and that becomes the
    // bar's time. All four prices start at the bid; the ask is kept in its own field.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 7, 12), 1.3, 1.3002), 0, 0);
    ASSERT_EQ(Updates.count(), 1);
    EXPECT_TRUE(Updates[0].NewBar);
    EXPECT_EQ(Updates[0].Bar.Time, WallTime(2026, 5, 6, 10, 5));
    ASSERT_EQ(C.Count(), 2);
    const TChartData& bar = *C.LastBar();
    EXPECT_EQ(bar.Time, WallTime(2026, 5, 6, 10, 5));
    EXPECT_EQ(bar.Open, 1.3);
    EXPECT_EQ(bar.High, 1.3);
    EXPECT_EQ(bar.Low, 1.3);
    EXPECT_EQ(bar.Close, 1.3);
    EXPECT_EQ(bar.Bid, 1.3);
    EXPECT_EQ(bar.Ask, 1.3002);
    EXPECT_EQ(bar.Extra, 0);
}

TEST_F(ChartTickTest, LowOfZeroTakesTheFirstBid)
{
    Load(30, BarBytes(WallTime(2026, 5, 6, 10, 0), 1.1, 1.05, 1.2, 1.15));
    // A bar of the history never has a zero low; make one as a tick-built bar would not.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 1), 1.12), 0, 0);
    EXPECT_EQ(C.LastBar()->Low, 1.05);
    // Writes straight into the container's newest bar. A plain minimum would then hold the low at
    // 0 for good, since no positive bid is below it, so zero has to count as not set.
    const_cast<TChartData*>(C.LastBar())->Low = 0;
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 2), 1.18), 0, 0);
    EXPECT_EQ(C.LastBar()->Low, 1.18);
}

TEST_F(ChartTickTest, TicksThatMustNotTouchTheBars)
{
    // Before any bar is loaded.
    C.Symbol = QStringLiteral("EURUSD");
    // No request and no bars yet, so there is no newest bar to compare the tick with, and it
    // mustn't create one.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 1), 1.1), 0, 0);
    EXPECT_EQ(C.Count(), 0);

    Load(5, BarBytes(WallTime(2026, 5, 6, 10, 0), 1.1, 1.05, 1.2, 1.15));
    // Another symbol; a non-finite bid; a tick older than the newest bar.
    C.UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 5, 6, 10, 1), 1.3), 0, 0);
    // Comparisons with NaN are false, so it would slip past the high and low tests and still end
    // up as the close.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 10, 1), std::nan("")), 0, 0);
    // Two minutes before the loaded bar: a late tick must neither change that bar nor add an older
    // one behind it.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 6, 9, 58), 1.3), 0, 0);
    EXPECT_EQ(Updates.count(), 0);
    EXPECT_EQ(C.Count(), 1);
    EXPECT_EQ(C.LastBar()->Close, 1.15);

    // After a new request, ticks wait for its answer instead of landing in
    // the previous symbol's bars.
    C.SetRequest(MakeRequest(QStringLiteral("GBPUSD"), 5));
    C.Symbol = QStringLiteral("GBPUSD");
    // The symbol matches by now, so the unanswered request is all that holds this tick back.
    C.UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 5, 6, 10, 1), 1.3), 0, 0);
    EXPECT_EQ(Updates.count(), 0);
    EXPECT_EQ(C.LastBar()->Close, 1.15);
    C.ReceiveData(C.Request().Bytes() + BarBytes(WallTime(2026, 5, 6, 10, 0), 1.25, 1.25, 1.25, 1.25));
    C.UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 5, 6, 10, 1), 1.3), 0, 0);
    // The first update in the whole test, which shows that the refused ticks were dropped and not
    // kept for later.
    EXPECT_EQ(Updates.count(), 1);
    EXPECT_EQ(C.LastBar()->Close, 1.3);
}

TEST_F(ChartTickTest, DailyBarEndsAtTheTradeDayStartOfTheNextDay)
{
    Load(1440, BarBytes(WallTime(2026, 5, 6), 1.1, 1.05, 1.2, 1.15));
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 7, 5, 59), 1.16), 0, 0);
    EXPECT_EQ(C.Count(), 1);
    // One minute after a tick that still counted for 6 May. The new bar is dated at midnight of 7
    // May, not at six o'clock.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 7, 6, 0), 1.17), 0, 0);
    ASSERT_EQ(C.Count(), 2);
    EXPECT_EQ(C.LastBar()->Time, WallTime(2026, 5, 7));
    // With the trading day starting at 4:30 the next bar closes earlier.
    C.TradeDayStart = 4.5 / 24;
    // TradeDayStart is a fraction of a day: 4.5 / 24 is 0.1875, or 16200 seconds. With the start
    // still at 6:00 this tick would have stayed in the bar of 7 May and the count would remain 2.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 5, 8, 4, 30), 1.18), 0, 0);
    EXPECT_EQ(C.Count(), 3);
}
