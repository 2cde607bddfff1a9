/*
 * Runs the client connection class and two derived classes against a simulated server on the
 * loopback address. The fixture starts the server, points a client at its history service and
 * counts connects, disconnects and received messages. That service sends messages back, so a test
 * can send and wait for the echo. Tests of failing connects use a closed port or a proxy that
 * never answers. Connecting blocks the caller but keeps events running, so timers and handlers can
 * act in the middle of it, and several tests rely on that.
 */
#include "NetTestUtil.h"
#include "UFrameCodec.h"
#include "UIPClientBase.h"
#include "UIPClientTrading.h"
#include "UIPClientX.h"
#include "USimLink.h"
#include "USimServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QHostAddress Local(QStringLiteral("127.0.0.1"));

// Port 0 lets the system pick a free port. The listener closes on return, so a connect to that
// number is refused unless another program takes it first.
quint16 ClosedPort()
{
    QTcpServer s;
    s.listen(Local, 0);
    return s.serverPort();
}

// A proxy that takes connections and never answers: a connect through it
// cannot complete.
class TSilentProxy final
{
public:
    TSilentProxy()
    {
        FServer.listen(Local, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                ++Accepted;
                FSockets.append(s);
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    // Counts accepted sockets that are still connected. A deleted socket reads as null through its
    // QPointer and is not counted.
    int Open() const
    {
        int n = 0;
        for (const QPointer<QTcpSocket>& s : FSockets)
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    int Accepted = 0;

private:
    QTcpServer FServer;
    QList<QPointer<QTcpSocket>> FSockets;
};

// Reaches the protected error hook.
class TProbeClient final : public TIPClientBase
{
public:
    using TIPClientBase::PortError;
};

class IPClientBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen(TSimServer::svHistory, 0, {Local}));
        ASSERT_TRUE(Server.Listen(TSimServer::svQuote, 0, {Local}));
        // The signal fires for links of both services, so Link is the one opened last. It turns
        // null when that link object is deleted.
        QObject::connect(&Server, &TSimServer::LinkOpened, [this](TSimServer::TService, TSimLink* l) { Link = l; });
        Setup(Client, Server.Port(TSimServer::svHistory));
        QObject::connect(&Client, &TIPClientBase::OnConnected, [this] { ++Connects; });
        QObject::connect(&Client, &TIPClientBase::OnDisconnected, [this] { ++Disconnects; });
        QObject::connect(&Client, &TIPClientBase::OnRecvData,
                         [this](TIPClientBase*, const QString&, const QByteArray& d, int) { Received.append(d); });
    }

    // The short times keep the tests fast: a connect gives up after 500 ms and the keep-alive
    // ticks every 20 ms. AutoReconnect is left alone, so a test that needs it turns it on itself.
    static void Setup(TIPClientBase& c, quint16 port)
    {
        c.RemoteHost = QStringLiteral("127.0.0.1");
        c.RemotePort = port;
        c.Compressed = true;
        c.ConnectTimeout = 500;
        c.KeepAliveInterval = 20;
    }

    // SetConnected returns once the attempt has succeeded or failed, but the server side learns of
    // the link only while events run. Without the wait, a test could use Link while it is still
    // null.
    bool ConnectAndWaitForLink()
    {
        Client.SetConnected(true);
        return Client.IsConnected() && WaitUntil([this] { return Link != nullptr; });
    }

    // Declared first, the log capture is set up before the server and the client and outlives them
    // both, so it also sees what they write while being set up or torn down.
    TLogCapture Log;
    TSimServer Server;
    TProbeClient Client;
    QPointer<TSimLink> Link;
    int Connects = 0;
    int Disconnects = 0;
    QList<QByteArray> Received;
};

} // namespace

TEST_F(IPClientBaseTest, ConnectFiresOnceAndASecondConnectChangesNothing)
{
    Client.AutoReconnect = true;
    ASSERT_TRUE(ConnectAndWaitForLink());
    EXPECT_EQ(Connects, 1);
    EXPECT_TRUE(Client.WasConnected());
    EXPECT_TRUE(Client.KeepAliveActive());
    Client.SetConnected(true);
    // Gives a stray second link or event time to appear before the counts are checked again.
    RunFor(20);
    EXPECT_EQ(Connects, 1);
    EXPECT_EQ(Server.Links(TSimServer::svHistory).size(), 1);
    EXPECT_EQ(Disconnects, 0);
}

TEST_F(IPClientBaseTest, RefusedConnectLeavesTheClientAsItWasAndLogs)
{
    Client.RemotePort = ClosedPort();
    Client.AutoReconnect = true;
    Client.SetConnected(true);
    EXPECT_FALSE(Client.IsConnected());
    EXPECT_TRUE(Client.ErrorFlag());
    EXPECT_FALSE(Client.WasConnected());
    EXPECT_FALSE(Client.KeepAliveActive());
    EXPECT_EQ(Connects, 0);
    // 10061 is the Winsock number for a refused connection, and the log is expected to show it on
    // other platforms too.
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("!!Error: 10061"))) << Log.Text().toStdString();
}

TEST_F(IPClientBaseTest, UnknownProxyKindDoesNotGoDirect)
{
    // The history server is listening and would accept a direct connect. The empty link list
    // therefore shows that the client gave up instead of going around the proxy setting.
    Client.FirewallType = 7;
    Client.SetConnected(true);
    EXPECT_FALSE(Client.IsConnected());
    RunFor(10);
    EXPECT_TRUE(Server.Links(TSimServer::svHistory).isEmpty());
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("unknown proxy kind 7")));
}

// An explicit disconnect on a live link clears WasConnected and stops the keep-alive timer even
// with AutoReconnect on. The next test shows the opposite result when the link has already
// dropped.
TEST_F(IPClientBaseTest, ExplicitDisconnectStopsTheTimerAndForgetsTheLink)
{
    Client.AutoReconnect = true;
    ASSERT_TRUE(ConnectAndWaitForLink());
    Client.SetConnected(false);
    EXPECT_TRUE(WaitUntil([this] { return Disconnects == 1; }));
    EXPECT_FALSE(Client.KeepAliveActive());
    EXPECT_FALSE(Client.WasConnected());
    RunFor(60); // several keep-alive periods: nothing reconnects
    EXPECT_EQ(Connects, 1);
}

TEST_F(IPClientBaseTest, DisconnectAfterADropKeepsReconnecting)
{
    Client.AutoReconnect = true;
    // A long interval keeps the timer from reconnecting between the drop and the
    // SetConnected(false) call, which has to find the client without a link.
    Client.KeepAliveInterval = 5000;
    ASSERT_TRUE(ConnectAndWaitForLink());
    Link->Close();
    ASSERT_TRUE(WaitUntil([this] { return Disconnects == 1; }));
    Client.SetConnected(false);
    EXPECT_TRUE(Client.WasConnected());
    EXPECT_TRUE(Client.KeepAliveActive());
}

TEST_F(IPClientBaseTest, ReconnectsAfterTheServerRestarts)
{
    Client.AutoReconnect = true;
    ASSERT_TRUE(ConnectAndWaitForLink());
    // Read before the server stops, because the restarted server has to listen on the same port:
    // the client retries its unchanged RemotePort.
    const quint16 port = Server.Port(TSimServer::svHistory);
    Server.Stop();
    ASSERT_TRUE(WaitUntil([this] { return Disconnects == 1; }));
    RunFor(50); // the keep-alive tries a closed port meanwhile
    EXPECT_EQ(Connects, 1);
    ASSERT_TRUE(Server.Listen(TSimServer::svHistory, port, {Local}));
    ASSERT_TRUE(WaitUntil([this] { return Connects == 2; }));
    EXPECT_TRUE(Client.IsConnected());
    // The echo shows that the new link carries data both ways, not just that a connect event
    // fired.
    Client.Send("again");
    EXPECT_TRUE(WaitUntil([this] { return Received.size() == 1; }));
    EXPECT_EQ(Received.value(0), "again");
}

TEST_F(IPClientBaseTest, ConnectThatTimesOutLeavesNoLinkBehind)
{
    TSilentProxy proxy;
    // The TCP connection to the proxy succeeds but its SOCKS reply never comes, so the attempt
    // ends at the 50 ms timeout.
    Client.FirewallType = fwSocks4;
    Client.FirewallHost = QStringLiteral("127.0.0.1");
    Client.FirewallPort = proxy.Port();
    Client.ConnectTimeout = 50;
    Client.SetConnected(true);
    EXPECT_FALSE(Client.IsConnected());
    EXPECT_EQ(Connects, 0);
    EXPECT_EQ(proxy.Accepted, 1);
    // The proxy sees the abandoned socket close only while events run, hence the wait. A socket
    // left open would keep the count at 1.
    EXPECT_TRUE(WaitUntil([&] { return proxy.Open() == 0; }));
}

TEST_F(IPClientBaseTest, KeepAliveDoesNotStartASecondConnect)
{
    Client.AutoReconnect = true;
    // With a tick every 2 ms and a connect wait of 100 ms, the timer can fire dozens of times
    // during one attempt. A tick that started its own connect would show up as another connection
    // at the proxy.
    Client.KeepAliveInterval = 2;
    ASSERT_TRUE(ConnectAndWaitForLink());
    TSilentProxy proxy;
    // The proxy is set after the first link is up, so that link is direct and only the reconnect
    // gets stuck.
    Client.FirewallType = fwSocks4;
    Client.FirewallHost = QStringLiteral("127.0.0.1");
    Client.FirewallPort = proxy.Port();
    Client.ConnectTimeout = 100;
    // Someone reconnects at once when the link drops; the keep-alive timer
    // keeps ticking during that wait.
    int acceptedDuringWait = -1;
    QObject::connect(&Client, &TIPClientBase::OnDisconnected, [&] {
        // The counter doubles as a flag: -1 means the drop has not been handled yet. Later
        // disconnects return here, so they neither reconnect nor overwrite the sample.
        if (acceptedDuringWait >= 0)
            return;
        Client.SetConnected(true);
        EXPECT_FALSE(Client.IsConnected());
        // Sampled right after the blocking call, before later keep-alive retries can open further
        // connections to the proxy.
        acceptedDuringWait = proxy.Accepted;
    });
    Link->Close();
    ASSERT_TRUE(WaitUntil([&] { return acceptedDuringWait >= 0; }));
    EXPECT_EQ(acceptedDuringWait, 1);
}

TEST_F(IPClientBaseTest, NotConnectedErrorEndsTheWaitWithoutALogLine)
{
    TSilentProxy proxy;
    Client.FirewallType = fwSocks4;
    Client.FirewallHost = QStringLiteral("127.0.0.1");
    Client.FirewallPort = proxy.Port();
    // With a 60 second timeout, a return within 30 seconds has to come from the error that the
    // timer raises 10 ms into the wait.
    Client.ConnectTimeout = 60000;
    QTimer::singleShot(10, &Client, [this] { Client.PortError(10057, QStringLiteral("not connected")); });
    QElapsedTimer t;
    t.start();
    Client.SetConnected(true);
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_TRUE(Client.ErrorFlag());
    EXPECT_FALSE(Log.Text().contains(QStringLiteral("10057")));
    // Error 10060 is logged where 10057 was not. The expected text has no space between the number
    // and the message.
    Client.PortError(10060, QStringLiteral("timed out"));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("!!Error: 10060timed out")));
}

TEST_F(IPClientBaseTest, PeerKeepAliveIsDroppedOnACompressedClient)
{
    ASSERT_TRUE(ConnectAndWaitForLink());
    // The keep-alive goes out ahead of "after" on the same link, so it has already been handled
    // when "after" arrives.
    Link->SendRaw("\rSendOK");
    Link->SendMessage("after");
    ASSERT_TRUE(WaitUntil([this] { return !Received.isEmpty(); }));
    RunFor(10);
    EXPECT_EQ(Received, QList<QByteArray>{"after"});
}

TEST_F(IPClientBaseTest, OwnKeepAliveIsNoRequestToTheServer)
{
    // The raw bytes, not what a peer makes of them: a carriage return and the
    // delimiter, uncompressed, and nothing else.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(Local, 0));
    QByteArray bytes;
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = raw.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&bytes, s] { bytes += s->readAll(); });
    });
    Client.RemotePort = raw.serverPort();
    Client.AutoReconnect = true;
    Client.KeepAliveInterval = 2;
    Client.SetConnected(true);
    ASSERT_TRUE(Client.IsConnected());
    // One keep-alive is 7 bytes, the carriage return plus six for the delimiter, so this waits for
    // at least three.
    ASSERT_TRUE(WaitUntil([&] { return bytes.size() >= 3 * 7; }));
    Client.SetConnected(false); // no keep-alive cut off by the check below
    RunFor(20);
    // A remainder would mean that something other than whole keep-alives was sent.
    EXPECT_EQ(bytes.size() % 7, 0);
    for (qsizetype i = 0; i + 7 <= bytes.size(); i += 7)
        ASSERT_EQ(bytes.mid(i, 7), QByteArray("\rSendOK")) << i;
    EXPECT_TRUE(Received.isEmpty());
}

TEST_F(IPClientBaseTest, MessagesSurviveCutAndCoalescedDelivery)
{
    const QByteArray big = QByteArray(3000, 'a') + "tail";
    struct TCase { const char* Name; int Cut; bool Coalesce; };
    // The first case delivers the echoes in 7-byte pieces, the second joins them. Either way three
    // messages have to come out in the order sent.
    for (const TCase& c : {TCase{"cut", 7, false}, TCase{"coalesce", 0, true}}) {
        Server.Scenario.CutPieceBytes = c.Cut;
        Server.Scenario.Coalesce = c.Coalesce;
        Received.clear();
        // In the second pass the client is still connected, so this call changes nothing and the
        // same link is used.
        Client.SetConnected(true);
        ASSERT_TRUE(Client.IsConnected()) << c.Name;
        Client.Send("one");
        Client.Send(big);
        Client.Send("three");
        ASSERT_TRUE(WaitUntil([this] { return Received.size() == 3; })) << c.Name;
        EXPECT_EQ(Received, (QList<QByteArray>{"one", big, "three"})) << c.Name;
    }
}

TEST_F(IPClientBaseTest, BodyThatWouldCarryTheDelimiterArrivesWhole)
{
    // Random bytes hardly compress, so plain packing could leave the delimiter visible in the
    // packed body. The receiver would cut there, and the echo would not match.
    QByteArray plain(4096, Qt::Uninitialized);
    QRandomGenerator g(3);
    for (char& ch : plain)
        ch = char(g.bounded(256));
    plain.replace(1000, 6, "SendOK");
    ASSERT_TRUE(ConnectAndWaitForLink());
    Client.Send(plain);
    ASSERT_TRUE(WaitUntil([this] { return !Received.isEmpty(); }));
    EXPECT_EQ(Received.value(0), plain);
}

TEST_F(IPClientBaseTest, PeerThatNeverEndsAMessageIsDropped)
{
    Client.MaxReceiveBuffer = 1024;
    ASSERT_TRUE(ConnectAndWaitForLink());
    // Twice the buffer limit without a delimiter. The client has to close the link instead of
    // collecting the data without end.
    Link->SendRaw(QByteArray(2048, 'x'));
    ASSERT_TRUE(WaitUntil([this] { return Disconnects == 1; }));
    EXPECT_FALSE(Client.IsConnected());
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("without \"SendOK\""))) << Log.Text().toStdString();
}

TEST_F(IPClientBaseTest, SendWithoutALinkLogs)
{
    Client.Send("nowhere");
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("Send Data failed")));
}

TEST_F(IPClientBaseTest, QuoteClientSplitsTheCommandHeader)
{
    TIPClientX x;
    Setup(x, Server.Port(TSimServer::svQuote));
    struct TGot { quint16 Command; QByteArray Payload; };
    QList<TGot> got;
    bool throwOnce = true;
    QObject::connect(&x, &TIPClientX::OnRecvDataX,
                     [&](TIPClientX*, const QString&, const QByteArray& p, quint16 cmd, int) {
                         // std::exchange returns true once, so the first message throws and the
                         // later ones are recorded. The exception has to be caught and logged
                         // without stopping delivery.
                         if (std::exchange(throwOnce, false))
                             throw std::runtime_error("bad tick");
                         got.append({cmd, p});
                     });
    bool baseFired = false;
    QObject::connect(&x, &TIPClientBase::OnRecvData, [&] { baseFired = true; });
    x.SetConnected(true);
    ASSERT_TRUE(x.IsConnected());
    ASSERT_TRUE(WaitUntil([&] { return !Server.Links(TSimServer::svQuote).isEmpty(); }));
    Server.PushQuote(401, "first"); // its handler throws
    TSimLink* link = Server.Links(TSimServer::svQuote).value(0);
    link->SendMessage("abcd");       // shorter than the header: dropped
    Server.PushQuote(401, QByteArray());
    Server.PushQuote(402, "tick");
    // The message that throws and the short one go out before these two, so both have been dealt
    // with when the count reaches 2.
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0].Command, 401);
    EXPECT_EQ(got[0].Payload.size(), 0);
    EXPECT_EQ(got[1].Command, 402);
    EXPECT_EQ(got[1].Payload, "tick");
    EXPECT_FALSE(baseFired);
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("TIPClientX.DoClientRevData Failed bad tick")));
}

TEST_F(IPClientBaseTest, FramesThatDoNotExpandAreLoggedOncePerIntervalAndDropped)
{
    Client.ExpandLogIntervalMs = 200;
    ASSERT_TRUE(ConnectAndWaitForLink());
    const QString note = QStringLiteral("does not expand");
    // Garbage twice, then the peer's keep-alive and an empty message, which are no faults.
    Link->SendRaw("abcSendOKxyzzySendOK\rSendOKSendOK");
    Link->SendMessage("after");
    ASSERT_TRUE(WaitUntil([this] { return !Received.isEmpty(); }));
    EXPECT_EQ(Received, QList<QByteArray>{"after"});
    EXPECT_EQ(Log.CountContaining(note), 1);
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("3 bytes from 127.0.0.1"))) << Log.Text().toStdString();

    RunFor(250);
    Link->SendRaw("junkSendOK");
    Link->SendMessage("again");
    ASSERT_TRUE(WaitUntil([this] { return Received.size() == 2; }));
    ASSERT_EQ(Log.CountContaining(note), 2);
    // The second line counts the one held back by the interval too.
    EXPECT_TRUE(Log.Lines().last().contains(QStringLiteral("(2 "))) << Log.Lines().last().toStdString();
}

// The limit on the expanded size depends on the client class: 1 MiB for quotes, 16 MiB for trading
// and the base class. A message exactly at the limit is delivered and one byte more is dropped,
// while the link stays usable.
TEST_F(IPClientBaseTest, PlainLengthLimitFollowsTheConnectionKind)
{
    const qsizetype quote = 1024 * 1024, trade = 16 * 1024 * 1024;
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TIPClientBase>()> Make;
        qsizetype Size;
        bool Delivered;
    };
    const TCase cases[] = {
        { "quote at its limit", [] { return std::make_unique<TIPClientX>(); }, quote, true },
        { "quote over it", [] { return std::make_unique<TIPClientX>(); }, quote + 1, false },
        { "trading over the quote limit", [] { return std::make_unique<TIPClientTrading>(); }, quote + 1, true },
        { "trading at its limit", [] { return std::make_unique<TIPClientTrading>(); }, trade, true },
        { "trading over it", [] { return std::make_unique<TIPClientTrading>(); }, trade + 1, false },
        { "chart history over it", [] { return std::make_unique<TIPClientBase>(); }, trade + 1, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TIPClientBase> client = c.Make();
        Setup(*client, Server.Port(TSimServer::svHistory));
        int delivered = 0;
        // The quote client reports through its own signal and not through the base one, so the
        // counter has to be attached to the matching signal.
        if (auto* x = dynamic_cast<TIPClientX*>(client.get()))
            QObject::connect(x, &TIPClientX::OnRecvDataX, [&] { ++delivered; });
        else
            QObject::connect(client.get(), &TIPClientBase::OnRecvData, [&] { ++delivered; });
        // Cleared so that the wait below sees this client's link and not the one from the previous
        // case.
        Link = nullptr;
        client->SetConnected(true);
        ASSERT_TRUE(client->IsConnected());
        ASSERT_TRUE(WaitUntil([this] { return Link != nullptr; }));
        QByteArray plain(c.Size, '\0'); // a trading header of request id 0 and code 0
        Link->SendMessage(plain);
        // The marker is delivered in both outcomes, so the count is 2 when the large message
        // passes and 1 when it is dropped.
        Link->SendMessage("marker");
        ASSERT_TRUE(WaitUntil([&] { return delivered >= (c.Delivered ? 2 : 1); }, 5000));
        RunFor(5);
        EXPECT_EQ(delivered, c.Delivered ? 2 : 1);
    }
}
