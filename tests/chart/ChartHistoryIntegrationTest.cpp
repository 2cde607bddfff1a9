/*
 * Runs the chart data container against a simulated history server over a real loopback
 * connection. Load sends a request, the server answers with generated bars, and OnDataLoaded
 * raises Loads, which the tests wait on. Server and container share one fixed clock, so the newest
 * bar's time follows from the period alone. The later tests split the answer, overtake it with a
 * second request, drop the link and refuse it.
 */
#include "../core/NetTestUtil.h"
#include "ChartTestUtil.h"
#include "UChartData.h"
#include "UIPClientBase.h"
#include "USimChartHistory.h"
#include "USimLink.h"
#include "USimServer.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

const QHostAddress Local(QStringLiteral("127.0.0.1"));
// At 10:07:30 the newest bar starts at 10:05 for 5 minutes, 10:00 for 30 and 60, and 08:00 for
// 240.
const QDateTime Now(QDate(2026, 12, 18), QTime(10, 7, 30));

class ChartHistoryIntegrationTest : public ::testing::Test
{
protected:
    // Port 0 lets the system choose, so the container's port can be read only after Listen. If
    // listening fails, gtest skips the test body.
    void SetUp() override
    {
        History.Now = Now;
        History.Install(Server);
        ASSERT_TRUE(Server.Listen(TSimServer::svHistory, 0, {Local}));
        C.Host = QStringLiteral("127.0.0.1");
        C.Port = Server.Port(TSimServer::svHistory);
        C.Now = [] { return Now; };
        C.Client()->ConnectTimeout = 500;
        C.Client()->KeepAliveInterval = 20;
        QObject::connect(&C, &TChartDataContainer::OnDataLoaded, [this] { ++Loads; });
    }

    bool Load(const QString& code, int period)
    {
        // Counting from the present value lets one test load several times. A failed send returns
        // false without waiting.
        const int before = Loads;
        C.Symbol = code;
        C.SetRequest(MakeRequest(code, period));
        return C.SendHistoryRequest() && WaitUntil([&] { return Loads > before; });
    }

    TLogCapture Log;
    TSimServer Server;
    TSimChartHistory History;
    // Declared after Server and History, so it is destroyed before them.
    TChartDataContainer C;
    int Loads = 0;
};

} // namespace

TEST_F(ChartHistoryIntegrationTest, LoadsGeneratedBarsAndSendsTheRequestBytes)
{
    ASSERT_TRUE(Load(QStringLiteral("EURUSD"), 30));
    ASSERT_EQ(History.Requests.size(), 1);
    const QByteArray sent = History.Requests[0];
    // Four leading bytes plus the 148-byte request, which puts the code at 4 + 68 = 72.
    ASSERT_EQ(sent.size(), 152);
    EXPECT_EQ(sent, C.Request().Message());
    EXPECT_EQ(sent.left(4), QByteArray("\x64\0\0\0", 4));
    EXPECT_EQ(sent.mid(72, 7), QByteArray("EURUSD\0", 7));
    ASSERT_EQ(C.Count(), History.BarCount);
    for (int i = 1; i < C.Count(); ++i)
        ASSERT_LT(C.GetBar(i - 1)->Time, C.GetBar(i)->Time);
    EXPECT_EQ(C.LastBar()->Time, WallTime(2026, 12, 18, 10, 0));
    EXPECT_EQ(C.LastBar()->Close, 1.08);
    for (const TChartData& b : C.Bars())
        ASSERT_TRUE(b.Low <= std::min(b.Open, b.Close) && b.High >= std::max(b.Open, b.Close));

    // The live tick of the newest bar's half hour lands in it.
    C.UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 8), 9.5), 0, 0);
    EXPECT_EQ(C.LastBar()->Close, 9.5);
    EXPECT_EQ(C.LastBar()->High, 9.5);
    EXPECT_EQ(C.Count(), History.BarCount);
}

TEST_F(ChartHistoryIntegrationTest, CompressedAnswerSplitAcrossManyReadsIsReassembled)
{
    // Set before the load, as the answer goes out during it. With 1600 bars the answer needs many
    // pieces of 97 bytes.
    Server.Scenario.CutPieceBytes = 97;
    Server.Scenario.CutGapMs = 0;
    History.BarCount = 1600;
    ASSERT_TRUE(Load(QStringLiteral("XAUUSD"), 5));
    EXPECT_EQ(C.Count(), 1600);
    EXPECT_EQ(C.LastBar()->Time, WallTime(2026, 12, 18, 10, 5));
}

TEST_F(ChartHistoryIntegrationTest, OnlyTheAnswerToTheLatestRequestIsTaken)
{
    C.Symbol = QStringLiteral("EURUSD");
    C.SetRequest(MakeRequest(QStringLiteral("EURUSD"), 30));
    ASSERT_TRUE(C.SendHistoryRequest());
    C.SetRequest(MakeRequest(QStringLiteral("EURUSD"), 60));
    ASSERT_TRUE(C.SendHistoryRequest());
    ASSERT_TRUE(WaitUntil([this] { return Loads > 0; }));
    // Gives a second answer time to arrive; without this wait, Loads could be 1 merely because the
    // other was late.
    RunFor(30);
    EXPECT_EQ(History.Requests.size(), 2);
    EXPECT_EQ(Loads, 1);
    EXPECT_EQ(C.LastBar()->Time, WallTime(2026, 12, 18, 10, 0));
    // Both periods have their newest bar at 10:00, so only the oldest tells them apart: it must
    // lie BarCount - 1 whole hours back, not half hours.
    EXPECT_EQ(C.GetBar(0)->Time, WallTime(2026, 12, 18, 10, 0) - quint32(History.BarCount - 1) * 3600);
}

TEST_F(ChartHistoryIntegrationTest, DroppedLinkIsRestoredAndTheNextRequestIsAnswered)
{
    ASSERT_TRUE(Load(QStringLiteral("EURUSD"), 30));
    Server.CloseLinks(TSimServer::svHistory);
    // The loss has to be seen first, or the next wait might be met by the old link.
    ASSERT_TRUE(WaitUntil([this] { return !C.Client()->IsConnected(); }));
    // The client's timer brings the link back; no request is repeated.
    ASSERT_TRUE(WaitUntil([this] { return Server.Links(TSimServer::svHistory).size() == 1 && C.Client()->IsConnected(); }));
    RunFor(30);
    EXPECT_EQ(History.Requests.size(), 1);
    ASSERT_TRUE(Load(QStringLiteral("EURUSD"), 240));
    EXPECT_EQ(History.Requests.size(), 2);
    EXPECT_EQ(C.LastBar()->Time, WallTime(2026, 12, 18, 8, 0));
}

TEST_F(ChartHistoryIntegrationTest, NoLinkAfterFourAttemptsSendsNothingAndKeepsTheBars)
{
    ASSERT_TRUE(Load(QStringLiteral("EURUSD"), 30));
    const int bars = C.Count();
    QTcpServer probe;
    probe.listen(Local, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    // The open link must go before the port changes, or the request could still travel over it.
    C.Client()->SetConnected(false);
    C.Port = closed;
    int connects = 0;
    QObject::connect(C.Client(), &TIPClientBase::OnConnected, [&] { ++connects; });
    C.SetRequest(MakeRequest(QStringLiteral("GBPUSD"), 30));
    EXPECT_FALSE(C.SendHistoryRequest());
    EXPECT_EQ(connects, 0);
    // Each failed attempt logs one error, so the count of errors is the count of attempts.
    EXPECT_EQ(Log.Text().count(QStringLiteral("!!Error")), TChartDataContainer::ConnectAttempts);
    EXPECT_EQ(History.Requests.size(), 1);
    EXPECT_EQ(C.Count(), bars);
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("chart history: no link")));
}
