/*
 * Takes the chart frame from symbol load to trade click with answers made up by the test. Loading
 * a symbol builds a request and leaves the frame waiting. The test then hands the container those
 * same request bytes followed by bars, and because they match, the bars enter the chart. Ticks go
 * in through the frame, change the newest bar or add one, and the result is read back from the
 * chart's series. Ticks and trade clicks depend on Loaded, which a load clears and a matching
 * answer sets, so the order is load, answer, then tick, except where the waiting state itself is
 * tested.
 */
#include "ChartFrameFixture.h"
#include "UTickContainer.h"

#include <gtest/gtest.h>

namespace {

// Start of the half hour that holds the fixture's clock, 10:07:30. Runs of 30-minute bars end
// here, so ticks up to 10:29:59 belong to their last bar.
const quint32 Bar1000 = WallTime(2026, 12, 18, 10, 0);

class ChartFrame : public ::testing::Test
{
protected:
    // Leaves the frame waiting: Loaded stays false until the test calls F.Answer. The name gets a
    // suffix so that captions show whether the name or the symbol was used.
    void Load(const char* symbol, int period, int digits = 5)
    {
        const QString s = QString::fromLatin1(symbol);
        F->LoadSymbol(s + QStringLiteral(" name"), s, s, digits, period);
    }

    // Declared before F, so it is built first and destroyed last and outlives the frame.
    TLogCapture Log;
    TFrameHost F;
};

} // namespace

// The 16-character code is cut to its first 11 characters in the request, while the container's
// Symbol holds the separate symbol argument, uncut.
TEST_F(ChartFrame, RequestCarriesCodePeriodDigitsAndZone)
{
    // Set before the load, because the request built by LoadSymbol is expected to carry it
    // already.
    F->TimeZone = 3;
    F->LoadSymbol(QStringLiteral("Gold"), QStringLiteral("XAUUSD"), QStringLiteral("GOLD-SPOT-LONDON"), 2, 240);
    EXPECT_FALSE(F->Loaded);
    EXPECT_EQ(F->Request.SymbolCode(), QStringLiteral("GOLD-SPOT-L"));
    EXPECT_EQ(F->Request.Period(), 240);
    EXPECT_EQ(F->Request.Digits(), 2);
    EXPECT_EQ(F->Request.TimeZone(), 3);
    EXPECT_EQ(F->Container->Request(), F->Request);
    EXPECT_EQ(F->Container->Symbol, QStringLiteral("XAUUSD"));
    // Every byte but the four fields stays zero.
    QByteArray rest = F->Request.Bytes();
    // Bytes 68 to 91 hold the code, period, digits and zone. Putting as many zeros in their place
    // keeps the length, so the comparison also proves that the request has 148 bytes.
    rest.replace(68, 24, QByteArray(24, '\0'));
    EXPECT_EQ(rest, QByteArray(148, '\0'));
}

// One frame goes through all cases, so each load must also replace what the previous one set. An
// unlisted period such as 7 leaves the caption's suffix empty and falls back to the 30-minute
// style.
TEST_F(ChartFrame, PeriodGivesCaptionChartPeriodAndPattern)
{
    struct TCase {
        int Period, Digits;
        const char* Caption;
        TWeekStyle Style;
        const char* Format;
    };
    const TCase cases[] = {
        {1, 5, "EURUSD name,M1", TWeekStyle::wsMin1, "%7.5f"},
        {10, 5, "EURUSD name,M10", TWeekStyle::wsMin10, "%7.5f"},
        {30, 2, "EURUSD name,M30", TWeekStyle::wsMin30, "%7.2f"},
        {60, 3, "EURUSD name,H1", TWeekStyle::wsH1, "%7.3f"},
        // Loaded and captioned H2, but shown with the 30-minute period.
        {120, 5, "EURUSD name,H2", TWeekStyle::wsMin30, "%7.5f"},
        {240, 5, "EURUSD name,H4", TWeekStyle::wsH4, "%7.5f"},
        {1440, 0, "EURUSD name,D1", TWeekStyle::wsDay, "%7.0f"},
        {10080, 5, "EURUSD name,W1", TWeekStyle::wsWeek, "%7.5f"},
        {43200, 5, "EURUSD name,MN", TWeekStyle::wsMonth, "%7.5f"},
        {7, 5, "EURUSD name,", TWeekStyle::wsMin30, "%7.5f"},
        // Digits from the server are bounded before they build the pattern.
        {30, 1000, "EURUSD name,M30", TWeekStyle::wsMin30, "%7.10f"},
        {30, -4, "EURUSD name,M30", TWeekStyle::wsMin30, "%7.0f"},
    };
    for (const TCase& c : cases) {
        Load("EURUSD", c.Period, c.Digits);
        // The caption is right as soon as the load is made; chart period and number pattern are
        // checked after the answer.
        EXPECT_EQ(F->GetCaption(), QString::fromLatin1(c.Caption)) << c.Period;
        // The bars are 30 minutes apart whatever the period, since only the settings matter here
        // and not the spacing.
        F.Answer(BarRun(3, Bar1000, 30));
        EXPECT_TRUE(F->Loaded) << c.Period;
        EXPECT_EQ(F->Chart->ZhouQi(), c.Style) << c.Period;
        EXPECT_EQ(F->Chart->FormatStr(), QString::fromLatin1(c.Format)) << c.Period << " " << c.Digits;
        EXPECT_GE(F->Chart->Digits, 0);
        EXPECT_LE(F->Chart->Digits, 10);
    }
}

TEST_F(ChartFrame, LoadedBarsBecomeTheChartSeries)
{
    Load("EURUSD", 30);
    int loads = 0;
    QObject::connect(F->Container, &TChartDataContainer::OnDataLoaded, [&] { ++loads; });
    // BarBytes takes open, low, high, close in that order. The newer bar is sent first, so finding
    // 17 December at position 1 from the newest shows that the bars are put in time order.
    QByteArray bars = BarBytes(WallTime(2026, 12, 18, 9, 30), 1.07, 1.06, 1.09, 1.08);
    bars += BarBytes(WallTime(2026, 12, 17, 23, 0), 1.01, 1.0, 1.02, 1.015);
    F.Answer(bars);
    ASSERT_EQ(loads, 1);
    ASSERT_EQ(ChartBars(*F), 2);
    EXPECT_EQ(ChartValue(*F, "date", 1), 20261217);
    EXPECT_EQ(ChartValue(*F, "time", 1), 2300);
    EXPECT_EQ(ChartValue(*F, "date"), 20261218);
    EXPECT_EQ(ChartValue(*F, "time"), 930);
    EXPECT_EQ(ChartValue(*F, "open"), 1.07);
    EXPECT_EQ(ChartValue(*F, "high"), 1.09);
    EXPECT_EQ(ChartValue(*F, "low"), 1.06);
    EXPECT_EQ(ChartValue(*F, "close"), 1.08);
    EXPECT_EQ(F->Chart->StkName(), QStringLiteral("EURUSD name"));
    EXPECT_EQ(F->Chart->StkLabel(), QStringLiteral("EURUSD"));

    // A second load replaces the bars instead of appending to them.
    F.Answer(BarRun(5, Bar1000, 30));
    EXPECT_EQ(ChartBars(*F), 5);
    EXPECT_EQ(ChartSeries(*F, "date")->Count, 5);
}

// An answer of request bytes alone is a valid load: it sets Loaded and clears the four bars left
// from the period before.
TEST_F(ChartFrame, AnEmptyAnswerLoadsAnEmptyChart)
{
    Load("EURUSD", 30);
    F.Answer(BarRun(4, Bar1000, 30));
    Load("EURUSD", 60);
    F.Answer({});
    EXPECT_TRUE(F->Loaded);
    EXPECT_EQ(ChartBars(*F), 0);
}

TEST_F(ChartFrame, OnlyTheNewest1501BarsAreShownAndTicksContinueTheLast)
{
    Load("EURUSD", 5);
    F.Answer(BarRun(1600, WallTime(2026, 12, 18, 10, 5), 5));
    ASSERT_EQ(F->Container->Count(), 1600);
    ASSERT_EQ(ChartBars(*F), TGP::kSeriesLength);
    EXPECT_EQ(ChartValue(*F, "time"), 1005);
    EXPECT_EQ(ChartValue(*F, "close"), F->Container->LastBar()->Close);
    // The oldest bar shown is container index 1600 - 1501 = 99, so the cut takes bars from the old
    // end.
    EXPECT_EQ(ChartValue(*F, "time", TGP::kSeriesLength - 1), ChartTimeNumber(F->Container->GetBar(99)->Time));
    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 10), 1.2), 0, 0);
    // The limit applies when bars are loaded, not when a tick opens one: the series grows to 1502.
    EXPECT_EQ(ChartBars(*F), TGP::kSeriesLength + 1);
    EXPECT_EQ(ChartValue(*F, "time"), 1010);
}

TEST_F(ChartFrame, TicksUpdateTheNewestBarOrOpenOne)
{
    Load("EURUSD", 30);
    F.Answer(BarRun(10, Bar1000, 30));
    // Read before the tick, which overwrites it. The tick lies 0.01 above, so both close and high
    // have to move.
    const double high = ChartValue(*F, "high");

    // The last second that still belongs to the 10:00 bar. The lower-case symbol shows that
    // matching ignores case.
    F->UpdateTick(MakeTick(QStringLiteral("eurusd"), WallTime(2026, 12, 18, 10, 29, 59), high + 0.01), 0, 0);
    EXPECT_EQ(ChartBars(*F), 10);
    EXPECT_EQ(ChartValue(*F, "close"), high + 0.01);
    EXPECT_EQ(ChartValue(*F, "high"), high + 0.01);

    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 30), 1.05), 0, 0);
    ASSERT_EQ(ChartBars(*F), 11);
    // The six series run in parallel and are read by the same index, so a new bar must lengthen
    // each of them.
    for (const char* s : {"date", "time", "open", "high", "low", "close"})
        EXPECT_EQ(ChartSeries(*F, s)->Count, 11) << s;
    EXPECT_EQ(ChartValue(*F, "date"), 20261218);
    EXPECT_EQ(ChartValue(*F, "time"), 1030);
    for (const char* s : {"open", "high", "low", "close"})
        EXPECT_EQ(ChartValue(*F, s), 1.05) << s;

    // Below the open of 1.05, so low and close move while open and high stay.
    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 31), 1.04), 0, 0);
    EXPECT_EQ(ChartBars(*F), 11);
    EXPECT_EQ(ChartValue(*F, "low"), 1.04);
    EXPECT_EQ(ChartValue(*F, "open"), 1.05);

    // Another symbol, and a tick older than the newest bar, change nothing.
    F->UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 12, 18, 10, 32), 9), 0, 0);
    // The price of 9 would show up at once in close or high if either tick were taken.
    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 9, 0), 9), 0, 0);
    EXPECT_EQ(ChartBars(*F), 11);
    EXPECT_EQ(ChartValue(*F, "close"), 1.04);
    EXPECT_EQ(ChartValue(*F, "high"), 1.05);
}

// Follows a switch from EURUSD to GBPUSD: from the new load until its own answer arrives, neither
// symbol's ticks may touch the bars on screen.
TEST_F(ChartFrame, TicksWaitForTheAnswerToANewSymbolOrPeriod)
{
    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), Bar1000, 1.1), 0, 0);
    EXPECT_EQ(ChartBars(*F), 0);
    Load("EURUSD", 30);
    F.Answer(BarRun(10, Bar1000, 30));
    const double close = ChartValue(*F, "close");

    // The old bars stay on screen, but the new symbol's ticks must not
    // land in them, nor the old symbol's.
    Load("GBPUSD", 30);
    EXPECT_FALSE(F->Loaded);
    EXPECT_EQ(ChartBars(*F), 10);
    F->UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 12, 18, 10, 40), 1.3), 0, 0);
    F->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 40), 1.3), 0, 0);
    EXPECT_EQ(ChartBars(*F), 10);
    EXPECT_EQ(ChartValue(*F, "close"), close);

    // A late answer to the old request is dropped as well.
    F->Container->ReceiveData(MakeRequest(QStringLiteral("EURUSD"), 30).Bytes() + BarRun(3, Bar1000, 30));
    EXPECT_FALSE(F->Loaded);
    EXPECT_EQ(ChartBars(*F), 10);

    // These bars end at 10:00, so the 10:40 tick falls in the half hour from 10:30 and opens a
    // fifth bar.
    F.Answer(BarRun(4, Bar1000, 30, 1.25));
    EXPECT_TRUE(F->Loaded);
    F->UpdateTick(MakeTick(QStringLiteral("GBPUSD"), WallTime(2026, 12, 18, 10, 40), 1.3), 0, 0);
    EXPECT_EQ(ChartBars(*F), 5);
    EXPECT_EQ(ChartValue(*F, "close"), 1.3);
}

TEST_F(ChartFrame, BoardQuoteFollowsTheTickAndReferencePrice)
{
    Load("EURUSD", 30);
    F.Answer(BarRun(3, Bar1000, 30));
    struct TCase {
        double Bid, B, Change, Pct;
    };
    // Change is the bid less the reference price, and the percentage is that over the reference,
    // rounded to two places: (1.0 - 3.0) / 3.0 gives -66.67. A reference of zero or NaN gives 0
    // for both instead of a division.
    const TCase cases[] = {
        {1.1, 1.0, 1.1 - 1.0, 10.0},
        {0.9, 1.2, 0.9 - 1.2, -25.0},
        {1.0, 3.0, 1.0 - 3.0, -66.67},
        {1.1, 0.0, 0.0, 0.0},
        {1.1, std::nan(""), 0.0, 0.0},
    };
    for (const TCase& c : cases) {
        TTickRec t = MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 5), c.Bid, c.Bid + 0.0003);
        // Far from the bar's own high and low, so the quote must have taken them from the tick.
        t.High = 1.3;
        t.Low = 0.8;
        t.Direction = -1;
        F->UpdateTick(t, 7.5, c.B);
        const TBoardQuote& q = F->Chart->BoardQuote;
        EXPECT_EQ(q.Symbol, QStringLiteral("EURUSD"));
        EXPECT_EQ(q.Bid, c.Bid);
        EXPECT_EQ(q.Ask, c.Bid + 0.0003);
        EXPECT_EQ(q.High, 1.3);
        EXPECT_EQ(q.Low, 0.8);
        EXPECT_EQ(q.Time, t.Time);
        EXPECT_EQ(q.Direction, -1);
        EXPECT_EQ(q.A, 7.5);
        EXPECT_DOUBLE_EQ(q.Change, c.Change) << c.B;
        EXPECT_DOUBLE_EQ(q.ChangePct, c.Pct) << c.B;
    }
}

// The chart's flag true means sell. A click is passed on only while Loaded is set, so a new load
// blocks clicks again until its answer.
TEST_F(ChartFrame, TradeClicksReachTheOwnerOnlyOnceLoaded)
{
    QStringList trades;
    F->OnSymbolTrade = [&](QObject* sender, const QString& symbol, TTradeType type) {
        EXPECT_EQ(sender, F.Frame);
        trades.append(symbol + (type == ttSell ? QStringLiteral(":sell") : QStringLiteral(":buy")));
    };
    Load("EURUSD", 30);
    Q_EMIT F->Chart->OnTradeEvent(QStringLiteral("EURUSD"), true);
    EXPECT_TRUE(trades.isEmpty());
    F.Answer(BarRun(3, Bar1000, 30));
    // The frame's own symbol goes on, whatever the board named.
    Q_EMIT F->Chart->OnTradeEvent(QStringLiteral("other"), true);
    Q_EMIT F->Chart->OnTradeEvent(QStringLiteral("other"), false);
    EXPECT_EQ(trades, (QStringList{QStringLiteral("EURUSD:sell"), QStringLiteral("EURUSD:buy")}));
    Load("GBPUSD", 60);
    Q_EMIT F->Chart->OnTradeEvent(QStringLiteral("GBPUSD"), false);
    EXPECT_EQ(trades.size(), 2);

    F->OnSymbolTrade = nullptr;
    // The empty answer sets Loaded, so the missing callback is the only thing left to stop the
    // click.
    F.Answer({});
    Q_EMIT F->Chart->OnTradeEvent(QStringLiteral("GBPUSD"), false);
    EXPECT_EQ(trades.size(), 2);
}

// No answer is given here: unlike trade clicks, bar inspection is relayed before the load
// completes.
TEST_F(ChartFrame, BarInspectionIsRelayedWithTheSymbol)
{
    Load("EURUSD", 30);
    // Sent while no callback is set, which must do nothing rather than call an empty function.
    Q_EMIT F->Chart->OnShowKLineEvent(1, 2, 3, 4, 5);
    QString seen;
    double values[5] = {};
    F->OnSymbolShowKLineEvent = [&](QObject*, const QString& s, double o, double h, double l, double c, double dt) {
        seen = s;
        values[0] = o, values[1] = h, values[2] = l, values[3] = c, values[4] = dt;
    };
    // Five different values, so two arguments passed on in the wrong order would be noticed.
    Q_EMIT F->Chart->OnShowKLineEvent(1.1, 1.3, 1.0, 1.2, 46009.5);
    EXPECT_EQ(seen, QStringLiteral("EURUSD"));
    EXPECT_EQ(values[0], 1.1);
    EXPECT_EQ(values[1], 1.3);
    EXPECT_EQ(values[2], 1.0);
    EXPECT_EQ(values[3], 1.2);
    EXPECT_EQ(values[4], 46009.5);
}

TEST_F(ChartFrame, TheLastStoredTickIsAppliedAtOnceAfterALoad)
{
    TTickContainer feed;
    TSymbolTicks* eur = feed.AddSymbol(QStringLiteral("EURUSD"), QStringLiteral("EURUSD"), 4, 0.0001);
    feed.AddSymbol(QStringLiteral("GBPUSD"), QStringLiteral("GBPUSD"), 4, 0.0001);
    F->TickContainer = &feed;
    eur->AddTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 6), 1.5));
    TTickRec stored{};
    // Makes sure the feed holds the tick, so a failure further down points to the frame.
    ASSERT_TRUE(feed.GetLastTick(QStringLiteral("EURUSD"), stored));

    Load("EURUSD", 30);
    F.Answer(BarRun(3, Bar1000, 30));
    // The stored tick of 10:06 lies within the 10:00 bar: it changes the close from 1.08 to 1.5
    // and adds no bar.
    EXPECT_EQ(ChartBars(*F), 3);
    EXPECT_EQ(ChartValue(*F, "close"), 1.5);
    EXPECT_EQ(F->Chart->BoardQuote.Bid, 1.5);
    // No reference price comes with the stored tick, so the change stays 0.
    EXPECT_EQ(F->Chart->BoardQuote.Change, 0);

    // A symbol with no tick yet applies nothing.
    Load("GBPUSD", 30);
    F.Answer(BarRun(3, Bar1000, 30, 1.25));
    EXPECT_EQ(ChartValue(*F, "close"), 1.25);
}

TEST_F(ChartFrame, SetPeriodReloadsOnlyForAnotherPeriod)
{
    Load("EURUSD", 30);
    F.Answer(BarRun(3, Bar1000, 30));
    const TChartHistoryRequest before = F->Request;
    F->SetPeriod(30);
    EXPECT_TRUE(F->Loaded);
    // Nothing outstanding and an unchanged request together show that the same period sent
    // nothing.
    EXPECT_FALSE(F->Container->AwaitingReply());
    EXPECT_EQ(F->Request, before);

    // Another period is a full reload under the same name and code, so ticks are held back again
    // until the answer.
    F->SetPeriod(60);
    EXPECT_FALSE(F->Loaded);
    EXPECT_EQ(F->Period, 60);
    EXPECT_EQ(F->Request.Period(), 60);
    EXPECT_EQ(F->Request.SymbolCode(), QStringLiteral("EURUSD"));
    EXPECT_EQ(F->Name, QStringLiteral("EURUSD name"));
    EXPECT_EQ(F->GetCaption(), QStringLiteral("EURUSD name,H1"));
}

TEST_F(ChartFrame, CommandsReachTheChart)
{
    Load("EURUSD", 30);
    F.Answer(BarRun(200, Bar1000, 30));
    F->BeginDrawTool(2);
    EXPECT_TRUE(F->Chart->DrawingInProgress);
    EXPECT_EQ(F->Chart->DrawTool, 2);
    EXPECT_EQ(F->Chart->DrawColor, TColor(0xC0C0C0));
    F->SetShowCursor(true);
    EXPECT_TRUE(F->Chart->ShowCursor());
    F->SetKStyle(ksAmericia);
    EXPECT_EQ(F->Chart->KStyle(), ksAmericia);
    // Read rather than assumed: zooming in doubles the scale and zooming out halves it, so the
    // pair must return to this value.
    const int scale = F->Chart->Scale();
    F->ZoomIn();
    EXPECT_EQ(F->Chart->Scale(), scale * 2);
    F->ZoomOut();
    EXPECT_EQ(F->Chart->Scale(), scale);
}
