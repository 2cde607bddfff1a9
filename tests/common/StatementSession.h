/*
 * Runs a simulated trade server and a client session in one process, logs in over the loopback
 * address and loads what a statement is built from. Data flows from Account, installed in Server,
 * through Session into Root and the lists inherited from TSessionLists. Start must succeed before
 * AccountRefs or Queries are of use, since nothing is loaded until then.
 */
#pragma once
// A logged-in account against the in-process simulated server, ready for the
// statement builder: root company, customer, products, open and pending orders.

#include "UClientConfig.h"
#include "SessionWiring.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UIPClientTrading.h"
#include "UMails.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "UStatements.h"
#include "UTickContainer.h"

#include <QHostAddress>

#include <memory>

class TStatementSession : public TSessionLists {
public:
    static constexpr int kWaitMs = 3000;
    static constexpr const char* kLoginHash = "the login hash";

    // Starts the server and logs in; false when any step fails.
    bool Start()
    {
        TSimTradeTable::Install(Server, Account);
        if (!Server.Listen(TSimServer::svTrade, 0, {QHostAddress(QStringLiteral("127.0.0.1"))}))
            return false;
        Config.KVX_Host = QStringLiteral("127.0.0.1");
        // Listen was given port 0, so the system picks a free port; its number is known only after
        // Listen and must be set before the session connects.
        Config.Trade_Port = Server.Port(TSimServer::svTrade);
        WireSession(Session);
        Session.ReplyTimeout = kWaitMs;
        Session.SetConnected(true);
        Customer.CustId = Account.CustId;
        Customer.password = Account.PasswordHash;
        int code = 0;
        QString msg;
        if (!Session.IsConnected() || !Session.CustomerLogin(Customer, code))
            return false;
        const QString hash = Customer.password;
        // The chain stops at the first failure and sends no further queries. State 1 fills the
        // open orders, state 2 the pending ones.
        const bool ok = Session.GetCustomer(Account.CustId, Customer, msg)
            && Session.GetCompany(QStringLiteral("root"), Root, msg) && Session.GetProducts(Products, msg)
            && Session.QueryBillsByState(Customer.CustId, 1, OpenBills)
            && Session.QueryBillsByState(Customer.CustId, 2, PendBills);
        // The records carry secrets in the terminal: the statements must drop them.
        Customer.password = QLatin1String(kLoginHash);
        Root.Password = QStringLiteral("root company secret");
        return ok;
    }

    // The result points into this object and must not outlive it.
    TStatementAccount AccountRefs()
    {
        TStatementAccount a;
        a.RootCompany = &Root;
        a.Customer = &Customer;
        a.OpenBills = &OpenBills;
        a.PendBills = &PendBills;
        a.Products = &Products;
        return a;
    }

    // Declaration order matters: Queries refers to Session and so follows it, and Session is
    // destroyed before Account and Server.
    TSimServer Server;
    TSimAccount Account;
    TCompanyItem Root;
    TClientTrading Session;
    TSessionStatementQueries<TClientTrading> Queries{Session};
};
