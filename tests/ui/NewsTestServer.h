/*
 * Gives the news tests a feed source of their own, with no outside network. SetAnswer fills the
 * table, Url builds the address with the port in use, and answers may be changed between requests
 * to play a feed that moves on. The server works by signals in the thread that made it, so it
 * answers only while that thread runs an event loop.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the news tests: answers GET by path
// from a table, stalls on "/stall" (never answers) and counts the requests.

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TNewsTestServer final : public QTcpServer {
public:
    struct TAnswer {
        int Status = 200;
        QByteArray Body;
    };

    TNewsTestServer()
    {
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* s = nextPendingConnection())
                Serve(s);
        });
    }

    void SetAnswer(const QByteArray& Path, int Status, const QByteArray& Body) { FAnswers[Path] = { Status, Body }; }
    QString Url(const char* Path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(Path));
    }
    int Requests() const { return FRequests.loadRelaxed(); }

private:
    void Serve(QTcpSocket* Socket)
    {
        Socket->setParent(this);
        connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] {
            // A request may arrive in pieces. They are gathered per socket until the blank line
            // that ends the headers.
            FBuffers[Socket] += Socket->readAll();
            const QByteArray& got = FBuffers[Socket];
            if (!got.contains("\r\n\r\n"))
                return;
            // Counted before the stall check, so requests that never get an answer count too.
            FRequests.ref();
            // "GET /rss.xml HTTP/1.1" gives "/rss.xml" as its second part. The path is a copy,
            // taken before the buffer it comes from is removed.
            const QByteArray path = got.split(' ').value(1);
            FBuffers.remove(Socket);
            if (path == "/stall")
                return; // keeps the socket open and says nothing
            const TAnswer a = FAnswers.value(path, { 404, "not found" });
            // The length is in bytes, which for UTF-8 text differs from the number of characters.
            Socket->write("HTTP/1.1 " + QByteArray::number(a.Status) + " X\r\nContent-Type: text/xml\r\n"
                "Content-Length: " + QByteArray::number(a.Body.size()) + "\r\nConnection: close\r\n\r\n" + a.Body);
            // Closes after the pending bytes have been sent, so the answer is not cut short.
            Socket->disconnectFromHost();
        });
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
    }

    QHash<QByteArray, TAnswer> FAnswers;
    QHash<QTcpSocket*, QByteArray> FBuffers;
    QAtomicInt FRequests;
};

// Two items: an English one with a "DJ" title and a Chinese one.
inline QByteArray NewsFixtureFeed()
{
    // The two items differ on purpose: CDATA against escaped markup, and the long month form
    // against the RSS date form.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\"><channel><title>News</title>\n"
        "<item><title>DJ Gold steadies</title><link>http://x/1</link>"
        "<description><![CDATA[<p>Gold <b>up</b></p>]]></description>"
        "<pubDate>March 5,2014 09:30:00</pubDate></item>\n"
        "<item><title>\xe7\xbe\x8e\xe5\x85\x83\xe8\xb5\xb0\xe5\xbc\xba</title>"
        "<description>&lt;p&gt;\xe6\xad\xa3\xe6\x96\x87&lt;/p&gt;</description>"
        "<pubDate>Wed, 05 Mar 2014 17:45:00 +0800</pubDate></item>\n"
        "</channel></rss>\n");
}
