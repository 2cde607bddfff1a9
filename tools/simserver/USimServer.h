#pragma once
#include "USimScenario.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <functional>

class QTcpServer;
class TSimLink;

// A trading-port message: request id, code, payload.
struct TSimRequest final
{
    quint32 RequestId = 0;
    quint16 Code = 0;
    QByteArray Payload;
};

// The simulated dealing server: a trading, a quote and a chart-history port.
// What each message does is looked up in a table of handlers, so new
// messages are added by registering a function.
class TSimServer final : public QObject
{
    Q_OBJECT
public:
    enum TService { svTrade = 0, svQuote = 1, svHistory = 2 };
    static constexpr int ServiceCount = 3;
    static constexpr quint16 ProbeCode = 0xFFFF;

    using TTradeHandler = std::function<void(TSimLink& link, const TSimRequest& request)>;
    using TQuoteHandler = std::function<void(TSimLink& link, quint16 command, const QByteArray& message)>;
    using THistoryHandler = std::function<void(TSimLink& link, const QByteArray& message)>;

    explicit TSimServer(QObject* parent = nullptr);
    ~TSimServer() override;

    // Port 0 picks a free one; every host listens on the same port.
    bool Listen(TService service, quint16 port, const QList<QHostAddress>& hosts = DefaultHosts());
    quint16 Port(TService service) const { return FPorts[service]; }
    // Stops listening and closes every link.
    void Stop();
    void CloseLinks(TService service);
    QList<TSimLink*> Links(TService service) const;
    static QList<QHostAddress> DefaultHosts();

    // Replies echo the request id; the scenario's delay for the code applies.
    void Reply(TSimLink& link, const TSimRequest& request, quint16 code, const QByteArray& payload);
    // Unasked messages (request id 0) to every trading link.
    void PushTrade(quint16 code, const QByteArray& payload);
    // A quote-port message with its 5-byte header to every quote link.
    void PushQuote(quint16 command, const QByteArray& payload);

    TSimScenario Scenario;
    QHash<quint16, TTradeHandler> TradeHandlers;
    QHash<quint16, TQuoteHandler> QuoteHandlers;
    THistoryHandler HistoryHandler;
    // Messages without a handler; the default answers with the same message.
    TTradeHandler DefaultTradeHandler;
    TQuoteHandler DefaultQuoteHandler;

    int TradeRequests = 0;

Q_SIGNALS:
    void LinkOpened(TService service, TSimLink* link);

private:
    void Accept(TService service, QTcpServer* server);
    void Handle(TService service, TSimLink& link, const QByteArray& message);
    void HandleTrade(TSimLink& link, const QByteArray& message);
    void HandleQuote(TSimLink& link, const QByteArray& message);
    void InstallDefaults();

    QList<QTcpServer*> FServers[ServiceCount];
    QList<TSimLink*> FLinks[ServiceCount];
    quint16 FPorts[ServiceCount] = {0, 0, 0};
};

// The trading message as the server writes it.
QByteArray SimTradeMessage(quint32 requestId, quint16 code, const QByteArray& payload);
