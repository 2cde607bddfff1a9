// The chart area against the simulated server's history port: charts open
// in tabs, load generated bars and follow live ticks.
#include "../core/NetTestUtil.h"
#include "ChartFrameFixture.h"
#include "TQMChartTabSheet.h"
#include "UIPClientBase.h"
#include "UQMChartXMng.h"
#include "USimChartHistory.h"
#include "USimServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QHostAddress Local(QStringLiteral("127.0.0.1"));

// Runs a real client and server over the loopback address. SetUp starts the server first, because
// the chart manager needs the port it listens on; from then on the tests drive the manager and
// wait for the answers.
class ChartAreaIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        History.Now = FrameNow;
        History.Install(Server);
        // Port 0 lets the system pick a free port, which is read back for SetEndpoint below.
        ASSERT_TRUE(Server.Listen(TSimServer::svHistory, 0, {Local}));
        Mng = std::make_unique<TQMChartXMng>(nullptr, Dir.path());
        Mng->resize(1000, 600);
        Mng->SetEndpoint(QStringLiteral("127.0.0.1"), Server.Port(TSimServer::svHistory));
        Mng->TimeZone = 2;
        Mng->show();
        Mng->AddBlankChart();
    }

    // The first call fills the blank chart from SetUp, which is why two calls give two tabs. The
    // returned reference belongs to the active tab and must not be used once that tab is closed.
    TfrmStockChart& Open(const QString& symbol, int period)
    {
        Mng->OpenChart(symbol + QStringLiteral(" name"), symbol, symbol, 5, period);
        TfrmStockChart& f = *Mng->GetActiveChart();
        f.Container->Now = [] { return FrameNow; };
        return f;
    }

    TLogCapture Log;
    QTemporaryDir Dir;
    TSimServer Server;
    TSimChartHistory History;
    // Declared last and so destroyed first, while the server, the history and the directory it
    // works with still exist.
    std::unique_ptr<TQMChartXMng> Mng;
};

} // namespace

TEST_F(ChartAreaIntegration, ChartsOpenInTabsLoadBarsAndFollowTicks)
{
    TfrmStockChart& eur = Open(QStringLiteral("EURUSD"), 30);
    ASSERT_TRUE(WaitUntil([&] { return eur.Loaded; }));
    ASSERT_EQ(History.Requests.size(), 1);
    const QByteArray sent = History.Requests[0];
    EXPECT_EQ(sent.left(4), QByteArray("\x64\0\0\0", 4));
    EXPECT_EQ(sent.mid(4 + 68, 12), QByteArray("EURUSD\0\0\0\0\0\0", 12));
    // Integers travel low byte first: 30 is the period, and 5 and 2 match the number given in Open
    // and the time zone from SetUp. The explicit length is needed because the bytes contain zeros.
    EXPECT_EQ(sent.mid(4 + 80, 12), QByteArray("\x1e\0\0\0\x05\0\0\0\x02\0\0\0", 12));
    EXPECT_EQ(ChartBars(eur), History.BarCount);
    EXPECT_EQ(ChartValue(eur, "date"), 20261218);
    EXPECT_EQ(ChartValue(eur, "time"), 1000);
    EXPECT_EQ(ChartValue(eur, "close"), 1.08);

    TfrmStockChart& gold = Open(QStringLiteral("XAUUSD"), 5);
    ASSERT_TRUE(WaitUntil([&] { return gold.Loaded; }));
    EXPECT_EQ(Mng->count(), 2);
    EXPECT_EQ(Mng->tabText(1), QStringLiteral("XAUUSD name,M5"));
    EXPECT_EQ(ChartValue(gold, "time"), 1005);
    EXPECT_EQ(ChartValue(gold, "close"), 2350.0);

    // Both ticks go to the manager, and each chart takes just its own symbol. 10:08 falls in the
    // M30 bar of 10:00 and moves its close; 10:10 is past the M5 bar of 10:05 and opens a new one.
    Mng->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 8), 1.09), 0, 1.08);
    Mng->UpdateTick(MakeTick(QStringLiteral("XAUUSD"), WallTime(2026, 12, 18, 10, 10), 2351.5), 0, 2350);
    EXPECT_EQ(ChartBars(eur), History.BarCount);
    EXPECT_EQ(ChartValue(eur, "close"), 1.09);
    EXPECT_EQ(ChartBars(gold), History.BarCount + 1);
    EXPECT_EQ(ChartValue(gold, "time"), 1010);
    EXPECT_EQ(ChartValue(gold, "open"), 2351.5);
    // The tick's 2351.5 less the 2350 passed along with it.
    EXPECT_DOUBLE_EQ(gold.Chart->BoardQuote.Change, 1.5);
    // Each chart keeps a link of its own.
    EXPECT_EQ(Server.Links(TSimServer::svHistory).size(), 2);
}

TEST_F(ChartAreaIntegration, PeriodChangeReloadsTheActiveChartAfterADroppedLink)
{
    TfrmStockChart& eur = Open(QStringLiteral("EURUSD"), 30);
    ASSERT_TRUE(WaitUntil([&] { return eur.Loaded; }));
    Server.CloseLinks(TSimServer::svHistory);
    // The client learns of the closed link through its event loop; without this wait the new
    // request could still go out on the old link.
    ASSERT_TRUE(WaitUntil([&] { return !eur.Container->Client()->IsConnected(); }));

    // The next request brings the link back itself.
    Mng->SetActivePeriod(240);
    // Checked without waiting, so the link must be up again by the time SetActivePeriod returns.
    EXPECT_TRUE(eur.Container->Client()->IsConnected());
    EXPECT_EQ(Mng->tabText(0), QStringLiteral("EURUSD name,H4"));
    // Until the answer the old bars stay and ticks wait.
    Mng->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 9), 1.5), 0, 0);
    EXPECT_EQ(ChartValue(eur, "close"), 1.08);
    // Relies on the new request having cleared Loaded; otherwise the wait would end at once on the
    // old bars.
    ASSERT_TRUE(WaitUntil([&] { return eur.Loaded; }));
    ASSERT_EQ(History.Requests.size(), 2);
    EXPECT_EQ(History.Requests[1].mid(4 + 80, 4), QByteArray("\xf0\0\0\0", 4));
    EXPECT_EQ(eur.Chart->ZhouQi(), TWeekStyle::wsH4);
    EXPECT_EQ(ChartValue(eur, "time"), 800);
    // 11:59 is the last minute of the H4 bar that began at 8:00, so the bar's time stays 800.
    Mng->UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 11, 59), 1.5), 0, 0);
    EXPECT_EQ(ChartValue(eur, "close"), 1.5);
    EXPECT_EQ(ChartValue(eur, "time"), 800);
}

TEST_F(ChartAreaIntegration, ClosingATabClosesItsLink)
{
    Open(QStringLiteral("EURUSD"), 30);
    TfrmStockChart& gbp = Open(QStringLiteral("GBPUSD"), 30);
    // Both links have to be up first, or the drop to one link below could be seen before the
    // second had even opened.
    ASSERT_TRUE(WaitUntil([&] { return gbp.Loaded && Server.Links(TSimServer::svHistory).size() == 2; }));
    Q_EMIT Mng->tabCloseRequested(1);
    ASSERT_TRUE(WaitUntil([&] { return Server.Links(TSimServer::svHistory).size() == 1; }));
    EXPECT_EQ(Mng->count(), 1);
}
