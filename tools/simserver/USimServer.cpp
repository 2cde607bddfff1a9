/*
 * Listens on the ports of three services and routes arriving messages to registered handlers. An
 * accepted socket becomes a link in its service's list, and the link's messages go through Handle
 * to a lookup by code or command, with a default handler for the rest. The lookup is made for each
 * message, so handlers can be replaced while links are open. Handlers answer through Reply or
 * directly on the link.
 */
#include "USimServer.h"

#include "USimLink.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {
constexpr int TradeHeaderLen = 6;
constexpr int QuoteHeaderLen = 5;
}

QByteArray SimTradeMessage(quint32 requestId, quint16 code, const QByteArray& payload)
{
    // The buffer can start uninitialized because the two writes cover all six bytes: 0 to 3 for
    // the id, 4 and 5 for the code.
    QByteArray msg(TradeHeaderLen, Qt::Uninitialized);
    qToLittleEndian<quint32>(requestId, msg.data());
    qToLittleEndian<quint16>(code, msg.data() + 4);
    return msg + payload;
}

TSimServer::TSimServer(QObject* parent) : QObject(parent)
{
    InstallDefaults();
}

TSimServer::~TSimServer()
{
    // Links close while the lists still exist, because a closing link removes itself from them.
    Stop();
}

QList<QHostAddress> TSimServer::DefaultHosts()
{
    // The second address stands for the second line of the same server.
    return {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.2"))};
}

// The probe has its own table entry, so replacing DefaultTradeHandler does not change how the
// probe is answered.
void TSimServer::InstallDefaults()
{
    DefaultTradeHandler = [this](TSimLink& link, const TSimRequest& r) { Reply(link, r, r.Code, r.Payload); };
    DefaultQuoteHandler = [](TSimLink& link, quint16, const QByteArray& message) { link.SendMessage(message); };
    HistoryHandler = [](TSimLink& link, const QByteArray& message) { link.SendMessage(message); };
    // The line probe: answered with its own code.
    TradeHandlers.insert(ProbeCode, [this](TSimLink& link, const TSimRequest& r) {
        Reply(link, r, ProbeCode, r.Payload);
    });
}

bool TSimServer::Listen(TService service, quint16 port, const QList<QHostAddress>& hosts)
{
    for (const QHostAddress& host : hosts) {
        auto* server = new QTcpServer(this);
        if (!server->listen(host, port)) {
            delete server;
            return false;
        }
        // If port was 0, the first host gets a free port, and the hosts after it must then listen
        // on that same number.
        port = server->serverPort();
        connect(server, &QTcpServer::newConnection, this, [this, service, server] { Accept(service, server); });
        FServers[service].append(server);
    }
    FPorts[service] = port;
    return true;
}

void TSimServer::Accept(TService service, QTcpServer* server)
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* link = new TSimLink(socket, Scenario, this);
        FLinks[service].append(link);
        connect(link, &TSimLink::MessageReceived, this,
                [this, service](TSimLink* l, const QByteArray& m) { Handle(service, *l, m); });
        connect(link, &TSimLink::Closed, this, [this, service](TSimLink* l) {
            FLinks[service].removeOne(l);
            // The link is still inside its own signal here, so it is deleted later from the event
            // loop.
            l->deleteLater();
        });
        // Emitted once the link is listed and connected, so a receiver can send on it at once.
        Q_EMIT LinkOpened(service, link);
    }
}

void TSimServer::Stop()
{
    for (int s = 0; s < ServiceCount; ++s) {
        // Listeners go first, so no new connection is accepted while the links are being closed.
        for (QTcpServer* server : std::as_const(FServers[s]))
            delete server;
        FServers[s].clear();
        CloseLinks(TService(s));
    }
}

void TSimServer::CloseLinks(TService service)
{
    // Closing removes the link from the list, so walk a copy.
    const QList<TSimLink*> links = FLinks[service];
    for (TSimLink* link : links)
        link->Close();
}

QList<TSimLink*> TSimServer::Links(TService service) const
{
    return FLinks[service];
}

void TSimServer::Handle(TService service, TSimLink& link, const QByteArray& message)
{
    switch (service) {
    case svTrade:
        HandleTrade(link, message);
        break;
    case svQuote:
        HandleQuote(link, message);
        break;
    case svHistory:
        if (HistoryHandler)
            HistoryHandler(link, message);
        break;
    }
}

void TSimServer::HandleTrade(TSimLink& link, const QByteArray& message)
{
    // A message shorter than its header is dropped unanswered and uncounted. The bytes 07 00 00 00
    // 64 00 give id 7, code 100 and an empty payload.
    if (message.size() < TradeHeaderLen)
        return;
    ++TradeRequests;
    TSimRequest r;
    r.RequestId = qFromLittleEndian<quint32>(message.constData());
    r.Code = qFromLittleEndian<quint16>(message.constData() + 4);
    r.Payload = message.sliced(TradeHeaderLen);
    const auto it = TradeHandlers.constFind(r.Code);
    // The handler runs through a reference into the table, so it must not add or remove trade
    // handlers while it runs.
    const TTradeHandler& handler = it != TradeHandlers.cend() ? it.value() : DefaultTradeHandler;
    if (handler)
        handler(link, r);
}

void TSimServer::HandleQuote(TSimLink& link, const QByteArray& message)
{
    if (message.size() < QuoteHeaderLen)
        return;
    const quint16 command = qFromLittleEndian<quint16>(message.constData());
    const auto it = QuoteHandlers.constFind(command);
    const TQuoteHandler& handler = it != QuoteHandlers.cend() ? it.value() : DefaultQuoteHandler;
    // A quote handler gets the whole message with its header, whereas a trade handler gets only
    // the payload.
    if (handler)
        handler(link, command, message);
}

void TSimServer::Reply(TSimLink& link, const TSimRequest& request, quint16 code, const QByteArray& payload)
{
    if (Scenario.DropReplies)
        return;
    // The delay goes by the request's code, not the reply's, so an error reply waits as long as a
    // normal one.
    link.SendMessage(SimTradeMessage(request.RequestId, code, payload), Scenario.DelayFor(request.Code));
}

void TSimServer::PushTrade(quint16 code, const QByteArray& payload)
{
    // Pushes are not subject to DropReplies or the reply delay; cutting and coalescing in the link
    // still apply.
    for (TSimLink* link : std::as_const(FLinks[svTrade]))
        link->SendMessage(SimTradeMessage(0, code, payload));
}

void TSimServer::PushQuote(quint16 command, const QByteArray& payload)
{
    // Only the first two header bytes carry the command; the other three stay zero.
    QByteArray msg(QuoteHeaderLen, '\0');
    qToLittleEndian<quint16>(command, msg.data());
    msg.append(payload);
    for (TSimLink* link : std::as_const(FLinks[svQuote]))
        link->SendMessage(msg);
}
