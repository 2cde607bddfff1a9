#pragma once
#include "DialogFixture.h"
#include "UClientConfig.h"
#include "UCustBills.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"

#include <QByteArray>
#include <QHostAddress>

// The dialog fixture's session connected to the simulated server, with the
// requests of one message code recorded.
struct TSimSession : TDialogFixture {
    TSimSession()
    {
        TSimTradeTable::Install(Server, Account);
        Listening = Server.Listen(TSimServer::svTrade, 0, { QHostAddress(QStringLiteral("127.0.0.1")) });
        Config.KVX_Host = QStringLiteral("127.0.0.1");
        Config.Trade_Port = Server.Port(TSimServer::svTrade);
        Session.Config = &Config;
        Session.OpenBills = &OpenBills;
        Session.PendBills = &PendBills;
        Session.ReplyTimeout = 3000;
    }

    bool Connect()
    {
        Session.SetConnected(true);
        return Listening && Session.IsConnected();
    }

    // Payloads of Code reach Requests before the server's own handler runs;
    // without Answer the request is swallowed.
    void Record(quint16 code, bool answer = true)
    {
        const TSimServer::TTradeHandler own = Server.TradeHandlers.value(code);
        Server.TradeHandlers.insert(code, [this, own, answer](TSimLink& link, const TSimRequest& r) {
            Requests << r.Payload;
            if (answer && own)
                own(link, r);
        });
    }

    TSimServer Server;
    TSimAccount Account;
    TClientConfig Config;
    TCustBills OpenBills { false };
    TCustBills PendBills { true };
    QList<QByteArray> Requests;
    bool Listening = false;
};
