/*
 * Checks requests and replies over one trading connection. A request takes a free slot, sends that
 * slot's id and runs events until the reply with the same id arrives or the time runs out;
 * messages that match no waiting request go to the OnReceive handler. Since events run during a
 * wait, a handler may issue further requests, which nest. The simulated server echoes a request
 * unless a test installs a handler for its code. The host probe and the end of a wait on
 * application quit are covered too.
 */
#include "NetTestUtil.h"
#include "UIPClientTrading.h"
#include "USimLink.h"
#include "USimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Reaches the slot table for the allocation rules.
class TSlotClient final : public TIPClientTrading
{
public:
    using TIPClientTrading::AllocateSlot;
    using TIPClientTrading::FindPendingSlot;
    void SetBusy(int i, bool busy) { Slots[i].Busy = busy; }
    void SetLast(int i) { LastSlot = i; }
    quint32 IdOf(int i) const { return Slots[i].RequestId; }
};

struct TPush
{
    quint16 Code;
    QByteArray Payload;
};

class IPClientTradingTest : public ::testing::Test
{
protected:
    // The client is not connected here. Tests that send without calling SetConnected rely on the
    // request opening the link itself.
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0));
        Setup(Client);
        QObject::connect(&Client, &TIPClientTrading::OnReceive,
                         [this](TIPClientTrading*, quint16 code, const QByteArray& p) { Pushes.append({code, p}); });
    }

    void Setup(TIPClientTrading& c)
    {
        c.RemoteHost = QStringLiteral("127.0.0.1");
        c.RemotePort = Server.Port(TSimServer::svTrade);
        c.Compressed = true;
        c.ConnectTimeout = 500;
        c.ReplyTimeout = 1000;
    }

    // Code replies Payload under ReplyCode after DelayMs.
    void Answer(quint16 code, quint16 replyCode, const QByteArray& payload, int delayMs = 0)
    {
        Server.Scenario.CodeDelayMs.insert(code, delayMs);
        // The handler runs long after Answer has returned, so it holds copies of the reply code
        // and payload.
        Server.TradeHandlers.insert(code, [this, replyCode, payload](TSimLink& l, const TSimRequest& r) {
            Server.Reply(l, r, replyCode, payload);
        });
    }

    void Ignore(quint16 code)
    {
        // An empty handler replaces the default echo, so a request with this code gets no reply
        // and runs into its timeout.
        Server.TradeHandlers.insert(code, [](TSimLink&, const TSimRequest&) {});
    }

    // The listener is closed when the function returns, so the port refuses connects as long as no
    // other program takes it.
    static quint16 ClosedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        return s.serverPort();
    }

    // The capture comes first so that it exists before the server and the client and is destroyed
    // after them.
    TLogCapture Log;
    TSimServer Server;
    TIPClientTrading Client;
    QList<TPush> Pushes;
};

} // namespace

// The search starts one past the slot handed out last, wraps at the end and tries that last slot
// at the very end. With last 5 and only 3 free, it passes 6 to 99 and 0 to 2 before it returns 3.
TEST(RequestSlots, AllocationIsRoundRobinAndFindsTheOneFreeSlot)
{
    struct TCase { const char* Name; int Last; int Free; int Expected; };
    const TCase cases[] = {
        {"first request takes slot 1", 0, -1, 1},
        {"wraps after the last slot", 99, -1, 0},
        {"free slot is the one handed out last", 5, 5, 5},
        {"free slot just after the last", 5, 6, 6},
        {"free slot before the last", 5, 3, 3},
        {"free slot 0 seen from the end", 99, 0, 0},
    };
    for (const TCase& c : cases) {
        TSlotClient s;
        s.SetLast(c.Last);
        // A Free of -1 leaves all slots free, so the result shows just the starting point of the
        // search.
        if (c.Free >= 0)
            for (int i = 0; i < TIPClientTrading::SlotCount; ++i)
                s.SetBusy(i, i != c.Free);
        EXPECT_EQ(s.AllocateSlot(), c.Expected) << c.Name;
    }
}

TEST(RequestSlots, AllBusyIsLoggedAndIdsAreFixedAndDistinct)
{
    TLogCapture log;
    TSlotClient s;
    QSet<quint32> ids;
    for (int i = 0; i < TIPClientTrading::SlotCount; ++i) {
        s.SetBusy(i, true);
        EXPECT_NE(s.IdOf(i), 0u);
        ids.insert(s.IdOf(i));
    }
    EXPECT_EQ(ids.size(), TIPClientTrading::SlotCount);
    EXPECT_EQ(s.AllocateSlot(), -1);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("!!! Error TIPClientTrading Message pool to small")));
    EXPECT_EQ(s.FindPendingSlot(s.IdOf(42)), 42);
    s.SetBusy(42, false);
    // An id counts only while its slot is busy, so a reply after the wait has ended finds no slot.
    // Id 0 belongs to no slot, which leaves it for messages that await no reply.
    EXPECT_EQ(s.FindPendingSlot(s.IdOf(42)), -1);
    EXPECT_EQ(s.FindPendingSlot(0), -1);
}

TEST_F(IPClientTradingTest, ReplyCarriesItsCodeAndPayload)
{
    Answer(41, 9999, "other");
    Answer(40, 40, QByteArray());
    struct TCase { quint16 Code; QByteArray Sent; quint16 ReplyCode; QByteArray Reply; };
    const TCase cases[] = {
        {1234, "abc", 1234, "abc"},             // echoed by default
        {41, "x", 9999, "other"},                // the reply's own code
        {40, "x", 40, QByteArray()},             // header only: no payload
        {77, QByteArray(), 77, QByteArray()},    // no payload sent
    };
    for (const TCase& c : cases) {
        // The outputs start with leftover values, so the empty replies show that they are
        // overwritten and not merely left alone.
        quint16 code = 1;
        QByteArray reply("stale");
        ASSERT_TRUE(Client.SendAndWait(c.Code, c.Sent, code, reply)) << c.Code;
        EXPECT_EQ(code, c.ReplyCode);
        EXPECT_EQ(reply, c.Reply);
    }
    EXPECT_TRUE(Pushes.isEmpty());
}

TEST_F(IPClientTradingTest, NestedRequestsAreMatchedByIdInEitherOrder)
{
    struct TCase { int OuterDelay; int InnerDelay; };
    for (const TCase& c : {TCase{20, 80}, TCase{80, 5}}) {
        Pushes.clear();
        // Request 10 makes the server push 777 first; handling that push
        // issues request 20 while 10 still waits.
        Server.Scenario.CodeDelayMs.insert(10, c.OuterDelay);
        Server.TradeHandlers.insert(10, [this](TSimLink& l, const TSimRequest& r) {
            Server.PushTrade(777, QByteArray());
            Server.Reply(l, r, 10, "outer");
        });
        Answer(20, 20, "inner", c.InnerDelay);
        bool innerOk = false;
        quint16 innerCode = 0;
        QByteArray inner;
        auto conn = QObject::connect(&Client, &TIPClientTrading::OnReceive, [&](auto*, quint16 code, auto&) {
            // This wait runs inside the outer one. If the reply to 10 arrives meanwhile, it has to
            // be stored under its own id, because the outer call can return only after this one
            // has.
            if (code == 777)
                innerOk = Client.SendAndWait(20, "q", innerCode, inner);
        });
        quint16 outerCode = 0;
        QByteArray outer;
        EXPECT_TRUE(Client.SendAndWait(10, "q", outerCode, outer));
        // The lambda refers to variables of this pass of the loop, so it has to be detached before
        // they go out of scope.
        QObject::disconnect(conn);
        EXPECT_EQ(outerCode, 10);
        EXPECT_EQ(outer, "outer");
        EXPECT_TRUE(innerOk);
        EXPECT_EQ(innerCode, 20);
        EXPECT_EQ(inner, "inner");
        ASSERT_EQ(Pushes.size(), 1); // only the push: no reply leaked to it
        EXPECT_EQ(Pushes[0].Code, 777);
    }
}

TEST_F(IPClientTradingTest, LateReplyReachesThePushHandler)
{
    Client.ReplyTimeout = 30;
    // The reply comes 300 ms after the request, ten times the reply timeout, so by then its slot
    // is no longer waiting and the message is handled like a push.
    Answer(30, 30, "late", 300);
    quint16 code = 0;
    QByteArray reply;
    EXPECT_FALSE(Client.SendAndWait(30, "q", code, reply));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(WaitUntil([this] { return !Pushes.isEmpty(); }));
    EXPECT_EQ(Pushes[0].Code, 30);
    EXPECT_EQ(Pushes[0].Payload, "late");
    // Raised again so that the next request is not cut off after 30 ms. It also shows that the
    // late reply did not disturb the slots.
    Client.ReplyTimeout = 1000;
    EXPECT_TRUE(Client.SendAndWait(31, "next", code, reply));
    EXPECT_EQ(reply, "next");
}

TEST_F(IPClientTradingTest, PushesAndOneWayMessages)
{
    // 99 marks that the handler has not run yet. A one-way message carries request id 0, which
    // tells the server that no reply is awaited.
    quint32 seenId = 99;
    Server.TradeHandlers.insert(5301, [&](TSimLink&, const TSimRequest& r) { seenId = r.RequestId; });
    EXPECT_TRUE(Client.SendData(5301, "order"));
    ASSERT_TRUE(WaitUntil([&] { return seenId != 99; }));
    EXPECT_EQ(seenId, 0u);
    Server.PushTrade(6030, "list");
    Server.Links(TSimServer::svTrade).value(0)->SendMessage("abc"); // shorter than the header
    Server.PushTrade(108, QByteArray());
    // The short message is sent between the two pushes, so it has been handled once the second
    // push arrives. It has to be dropped without reaching the handler.
    ASSERT_TRUE(WaitUntil([this] { return Pushes.size() == 2; }));
    RunFor(10);
    ASSERT_EQ(Pushes.size(), 2);
    EXPECT_EQ(Pushes[0].Code, 6030);
    EXPECT_EQ(Pushes[0].Payload, "list");
    EXPECT_EQ(Pushes[1].Code, 108);
}

TEST_F(IPClientTradingTest, AllSlotsBusyFailsAtOnceThenTheLayerRecovers)
{
    Client.ReplyTimeout = 150;
    Ignore(500);
    // -1 marks a call that never returned, so counting zeros below proves that all of them came
    // back with a failure.
    QList<int> results(TIPClientTrading::SlotCount + 1, -1);
    QElapsedTimer lastCall;
    qint64 lastCallMs = -1;
    // Each request is issued from inside the previous one's wait.
    std::function<void(int)> nest = [&](int depth) {
        // The timer is queued before SendAndWait blocks and fires inside its wait. Depths 0 to
        // SlotCount - 1 fill the table, and the deepest call finds no slot.
        if (depth < TIPClientTrading::SlotCount)
            QTimer::singleShot(0, &Client, [&, depth] { nest(depth + 1); });
        quint16 code = 0;
        QByteArray reply;
        if (depth == TIPClientTrading::SlotCount)
            lastCall.start();
        results[depth] = Client.SendAndWait(500, "q", code, reply);
        if (depth == TIPClientTrading::SlotCount)
            lastCallMs = lastCall.elapsed();
    };
    // Connecting first keeps the nested requests from having to open the link themselves.
    Client.SetConnected(true);
    ASSERT_TRUE(Client.IsConnected());
    nest(0);
    EXPECT_EQ(results.count(0), TIPClientTrading::SlotCount + 1);
    EXPECT_LT(lastCallMs, 100); // refused without waiting
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("!!! Error TIPClientTrading Message pool to small")));
    quint16 code = 0;
    QByteArray reply;
    EXPECT_TRUE(Client.SendAndWait(1, "after", code, reply));
    EXPECT_EQ(reply, "after");
}

TEST_F(IPClientTradingTest, NoLinkMeansFailureAtOnce)
{
    Client.RemotePort = ClosedPort();
    // Both outputs start with other values to show that a failed request resets them to 0 and
    // empty.
    quint16 code = 5;
    QByteArray reply("x");
    EXPECT_FALSE(Client.SendAndWait(1, "q", code, reply));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_FALSE(Client.SendData(1, "q"));
}

TEST_F(IPClientTradingTest, ProbeAnswersOnBothLinesAndLeavesTheClientAsItWas)
{
    TIPClientTrading probe;
    Setup(probe);
    // This host and port only mark the client's settings. The probe has to use its own arguments
    // and put these back, even after a success.
    probe.RemoteHost = QStringLiteral("keep.example");
    probe.RemotePort = 1;
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
        quint32 elapsed = 123456;
        // Both loopback addresses are tried on the same port, and the closed link afterwards lets
        // the next pass start afresh.
        EXPECT_TRUE(probe.ProbeHost(QString::fromLatin1(host), Server.Port(TSimServer::svTrade), elapsed)) << host;
        EXPECT_LT(elapsed, 1000u);
        EXPECT_FALSE(probe.IsConnected());
        EXPECT_EQ(probe.RemoteHost, QStringLiteral("keep.example"));
        EXPECT_EQ(probe.RemotePort, 1);
    }
}

TEST_F(IPClientTradingTest, ProbeFailures)
{
    const quint16 port = Server.Port(TSimServer::svTrade);
    int links = 0;
    QObject::connect(&Server, &TSimServer::LinkOpened, [&] { ++links; });
    struct TCase { const char* Name; QString Host; quint16 Port; bool Connects; };
    // In these cases no link comes up, so the probe fails without writing the elapsed time and
    // 123456 survives.
    const TCase untouched[] = {
        {"empty host", QString(), port, false},
        {"port 0", QStringLiteral("127.0.0.1"), 0, false},
        {"refused", QStringLiteral("127.0.0.1"), ClosedPort(), false},
    };
    for (const TCase& c : untouched) {
        TIPClientTrading probe;
        Setup(probe);
        quint32 elapsed = 123456;
        EXPECT_FALSE(probe.ProbeHost(c.Host, c.Port, elapsed)) << c.Name;
        EXPECT_EQ(elapsed, 123456u) << c.Name;
    }
    // Lets a stray connection reach the server before the count is checked.
    RunFor(5);
    EXPECT_EQ(links, 0);

    TIPClientTrading probe;
    Setup(probe);
    probe.ReplyTimeout = 40;
    Answer(TIPClientTrading::ProbeCode, 1, QByteArray());
    quint32 elapsed = 123456;
    // A reply with a code other than the probe's is a failure, but the elapsed time is still
    // written.
    EXPECT_FALSE(probe.ProbeHost(QStringLiteral("127.0.0.1"), port, elapsed)); // answers another code
    EXPECT_LT(elapsed, 1000u);
    Ignore(TIPClientTrading::ProbeCode);
    elapsed = 123456;
    EXPECT_FALSE(probe.ProbeHost(QStringLiteral("127.0.0.1"), port, elapsed)); // never answers
    // The timeout is 40 ms; the bound of 30 leaves room for timers that fire a little early.
    EXPECT_GE(elapsed, 30u);
    EXPECT_FALSE(probe.IsConnected());
}

// A quit leaves the process's event loops unusable, so it runs in a child.
TEST_F(IPClientTradingTest, QuitEndsAWaitAsAFailure)
{
    // In this style the child runs the test program anew up to this statement instead of
    // continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the request failed in under 30 seconds. A wait that ignored
    // the quit would last the full 60 and exit with 1.
    EXPECT_EXIT(
        {
            Ignore(600);
            Client.ReplyTimeout = 60000;
            Client.SetConnected(true);
            QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
            QElapsedTimer t;
            t.start();
            quint16 code = 0;
            QByteArray reply;
            const bool ok = Client.SendAndWait(600, "q", code, reply);
            std::exit(!ok && t.elapsed() < 30000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
