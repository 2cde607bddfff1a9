/*
 * Checks the SOCKS4 byte format on its own, then connects a real client through small fake proxies
 * on loopback. A fake collects the request, answers it and goes on as the server behind the
 * tunnel, so one object covers both roles. Fakes and client share a thread, and the fakes work
 * only through Qt signals, so events must be delivered while SetConnected waits for the handshake.
 * The proxy settings have to be in place before that call.
 */
#include "NetTestUtil.h"
#include "UFrameCodec.h"
#include "UIPClientBase.h"
#include "USocks4Handshake.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

TEST(Socks4Handshake, RequestBytes)
{
    struct TCase { const char* Name; QString Host; quint16 Port; QString User; QByteArray Expected; };
    const TCase cases[] = {
        {"address", QStringLiteral("10.1.2.3"), 4791, QStringLiteral("bob"),
         QByteArray::fromHex("04" "01" "12b7" "0a010203") + "bob" + QByteArray(1, '\0')},
        {"no user", QStringLiteral("127.0.0.1"), 80, QString(), QByteArray::fromHex("04" "01" "0050" "7f000001" "00")},
        // A name is resolved by the proxy (the 4a form).
        {"host name", QStringLiteral("trade.example"), 1080, QStringLiteral("u"),
         QByteArray::fromHex("04" "01" "0438" "00000001") + "u" + QByteArray(1, '\0') + "trade.example" +
             QByteArray(1, '\0')},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TSocks4Handshake::Request(c.Host, c.Port, c.User).toHex(), c.Expected.toHex()) << c.Name;
}

// Two bytes are too few to judge, even though the status is already there; the caller has to read
// on until all eight have come. A grant needs 0 in the first byte and 0x5a (90) in the second, so
// 045a is refused despite its status.
TEST(Socks4Handshake, ReplyStatus)
{
    using R = TSocks4Handshake::TResult;
    EXPECT_EQ(TSocks4Handshake::ParseReply(QByteArray::fromHex("005a")), R::Incomplete);
    EXPECT_EQ(TSocks4Handshake::ParseReply(QByteArray::fromHex("005a000000000000")), R::Granted);
    EXPECT_EQ(TSocks4Handshake::ParseReply(QByteArray::fromHex("005b000000000000")), R::Refused);
    EXPECT_EQ(TSocks4Handshake::ParseReply(QByteArray::fromHex("045a000000000000")), R::Refused);
}

namespace {

// A SOCKS4 proxy that answers the request itself and then plays the server:
// the grant and the first message arrive in one write.
class TFakeSocks4 final
{
public:
    explicit TFakeSocks4(quint8 status) : FStatus(status)
    {
        // Port 0 lets the system pick a free port, which the tests then read through Port.
        FServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = FServer.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    QByteArray Request;
    QByteArray AfterGrant;

private:
    void Read(QTcpSocket* s)
    {
        Request += s->readAll();
        // The request may come in pieces, so it is collected until it ends in a zero byte and has
        // at least 9 bytes: 8 of header plus the zero that ends an empty user. The size check
        // stops a header piece that happens to end in zero from being taken as complete. This
        // suits numeric addresses; a host name would bring a second zero-ended text.
        if (!Request.endsWith('\0') || Request.size() < 9 || FAnswered)
            return;
        FAnswered = true;
        // Eight bytes in all: a zero, the status and six bytes of filler.
        QByteArray reply = QByteArray::fromHex("00") + char(FStatus) + QByteArray(6, '\0');
        QByteArray body;
        PackFrameBody("welcome", body);
        // Only a grant is followed by a server message. Adding it to the same buffer lets the
        // client receive both in one read, and bytes after the eighth must then reach the frame
        // reader.
        if (FStatus == 90)
            reply += body + "SendOK";
        s->write(reply);
    }
    QTcpServer FServer;
    quint8 FStatus;
    bool FAnswered = false;
};

} // namespace

TEST(Socks4Proxy, GrantedLinkCarriesTheBytesThatCameWithTheGrant)
{
    TFakeSocks4 proxy(90);
    TIPClientBase c;
    c.RemoteHost = QStringLiteral("10.9.8.7");
    c.RemotePort = 4791;
    c.FirewallType = fwSocks4;
    c.FirewallHost = QStringLiteral("127.0.0.1");
    c.FirewallPort = proxy.Port();
    c.FirewallUser = QStringLiteral("me");
    c.Compressed = true;
    QList<QByteArray> got;
    int connects = 0;
    QObject::connect(&c, &TIPClientBase::OnConnected, [&] { ++connects; });
    QObject::connect(&c, &TIPClientBase::OnRecvData,
                     [&](TIPClientBase*, const QString&, const QByteArray& d, int) { got.append(d); });
    // Returns with the handshake finished, since the state is checked next without waiting. The
    // message itself may be delivered later, so it is awaited.
    c.SetConnected(true);
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(proxy.Request.toHex(), (QByteArray::fromHex("040112b70a090807") + "me" + QByteArray(1, '\0')).toHex());
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.value(0), "welcome");
}

TEST(Socks4Proxy, RefusedRequestIsAFailedConnect)
{
    TLogCapture log;
    TFakeSocks4 proxy(91);
    TIPClientBase c;
    c.RemoteHost = QStringLiteral("10.9.8.7");
    c.RemotePort = 4791;
    c.FirewallType = fwSocks4;
    c.FirewallHost = QStringLiteral("127.0.0.1");
    c.FirewallPort = proxy.Port();
    int events = 0;
    QObject::connect(&c, &TIPClientBase::OnConnected, [&] { ++events; });
    QObject::connect(&c, &TIPClientBase::OnDisconnected, [&] { ++events; });
    c.SetConnected(true);
    EXPECT_FALSE(c.IsConnected());
    EXPECT_TRUE(c.ErrorFlag());
    // A refusal happens before the link counts as connected, so neither event may fire; the caller
    // learns of it from ErrorFlag and the log.
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("SOCKS4 request refused")));
}

namespace {

// An HTTP proxy that grants every CONNECT and then plays the server.
class TFakeHttpProxy final
{
public:
    TFakeHttpProxy()
    {
        FServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = FServer.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                Request += s->readAll();
                // The order of the two conditions matters: the flag is set only once the blank
                // line that ends the headers has arrived. Swapped, a first partial read would set
                // it and the proxy would never answer.
                if (!Request.contains("\r\n\r\n") || std::exchange(FAnswered, true))
                    return;
                QByteArray body;
                PackFrameBody("through http", body);
                // Two writes, but TCP may still join them, so the client must cope with frame
                // bytes right behind the headers.
                s->write("HTTP/1.1 200 Connection established\r\n\r\n");
                s->write(body + "SendOK");
            });
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    QByteArray Request;

private:
    QTcpServer FServer;
    bool FAnswered = false;
};

} // namespace

TEST(HttpProxy, ConnectGoesThroughTheTunnel)
{
    TFakeHttpProxy proxy;
    TIPClientBase c;
    c.RemoteHost = QStringLiteral("10.9.8.7");
    c.RemotePort = 4791;
    c.FirewallType = fwHttp;
    c.FirewallHost = QStringLiteral("127.0.0.1");
    c.FirewallPort = proxy.Port();
    c.Compressed = true;
    QList<QByteArray> got;
    QObject::connect(&c, &TIPClientBase::OnRecvData,
                     [&](TIPClientBase*, const QString&, const QByteArray& d, int) { got.append(d); });
    c.SetConnected(true);
    EXPECT_TRUE(c.IsConnected());
    // The target is the remote host, not the proxy. The last digit of the HTTP version is left
    // open.
    EXPECT_TRUE(proxy.Request.startsWith("CONNECT 10.9.8.7:4791 HTTP/1.")) << proxy.Request.constData();
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.value(0), "through http");
}
