/*
 * Gives dialog tests a small trading world without a server: products, a customer, a tick
 * container and a session, wired together through one TDialogContext. Quotes are pushed in encoded
 * form, so they pass through the tick container to the product list that observes it. Questions
 * and messages of the dialogs end in a recording prompt, which replaces the global one for as long
 * as it lives. WaitFor runs the event loop until a condition holds.
 */
#pragma once
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCustomers.h"
#include "UDialogContext.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "UTickContainer.h"
#include "UUserPrompt.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Answers the dialogs' questions and records their messages.
class TRecordingPrompt final : public IUserPrompt {
public:
    TRecordingPrompt() { SetUserPrompt(this); }
    // Sets null, not the prompt registered before, so only one of these should be alive at a time.
    ~TRecordingPrompt() override { SetUserPrompt(nullptr); }
    void ShowInfo(QObject*, const QString&, const QString& text) override { Infos << text; }
    bool Confirm(QObject*, const QString&, const QString& text) override
    {
        Questions << text;
        return Answer;
    }
    void OpenUrl(const QUrl&) override { }
    void PlaySound(const QString&) override { }

    QStringList Infos;
    QStringList Questions;
    bool Answer = true;
};

// Polls about every millisecond while events run, and asks once more at the end, so a condition
// met just at the timeout still counts. The condition is called many times and should have no side
// effects.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    // Tied to the loop object, so the shot is dropped if the loop ends first.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// One customer, one tradable product (EURUSD, 4 digits, Bid 1.1990 / Ask
// 1.2000, stop 30, limit 20 and hang 10 pips) and one that is not tradable.
struct TDialogFixture {
    TDialogFixture()
    {
        auto* p = static_cast<TProductItem*>(Products.Add());
        p->Symbol = QStringLiteral("EURUSD");
        p->sName = QStringLiteral("欧元/美元");
        p->Digit = 4;
        // With this unit the spread 1.2000 - 1.1990 is 10 pips, and 30 stop pips are 0.0030 in
        // price.
        p->dUnit = 0.0001;
        p->Bid = 1.1990;
        p->Ask = 1.2000;
        p->StopPips = 30;
        p->LimitPips = 20;
        p->HangPips = 10;
        p->DAmount = 100000;
        p->MRate = 1;
        p->State = 1;
        auto* off = static_cast<TProductItem*>(Products.Add());
        off->Symbol = QStringLiteral("XAUUSD");
        off->sName = QStringLiteral("黄金");
        off->State = 0;
        Customer.CustId = QStringLiteral("C1001");
        Customer.UnitSize = 100000;
        Customer.Leverage = 100;
        Customer.DefaultQty = 2;
        // Context and Session keep pointers to members of this object, so the fixture must not be
        // copied or moved.
        Context.Trading = &Session;
        Context.Ticks = &Ticks;
        Context.Products = &Products;
        Context.Customer = &Customer;
        Context.Company = &Company;
        Context.Resources = &Resources;
        Context.SYSParams = &Params;
        Session.Products = &Products;
        Session.Customer = &Customer;
        Session.Company = &Company;
        Session.Resources = &Resources;
        Session.SYSParams = &Params;
        Ticks.AddSymbol(QStringLiteral("EURUSD"), QStringLiteral("D_EURUSD"), 4, 0.0001);
        Ticks.SetActive(true);
        // The product list follows the feed first, as in the program.
        Ticks.AddObserver(&Products);
    }

    void PushTick(const QString& symbol, double bid, double ask)
    {
        TTickRec t {};
        SetTickSymbol(t, symbol);
        t.Bid = bid;
        t.Ask = ask;
        // Encoded first, so the quote enters through ReceiveQuote as raw bytes and is decoded
        // there.
        QByteArray b(TickRecSize, '\0');
        EncodeTickRec(t, b.data());
        Ticks.ReceiveQuote(401, b.constData(), int(b.size()));
    }

    // Relies on EURUSD being the first product added.
    TProductItem& EurUsd() { return *Products.GetItem(0); }

    // Adds a new item on each call; it does not look for an existing one with the same id.
    void SetParam(const QString& id, const QString& value)
    {
        auto* item = static_cast<TSYSParamItem*>(Params.Add());
        item->ParamId = id;
        item->ParamValue = value;
        item->State = 1;
    }

    // Declared first and so destroyed last: the prompt stays registered while the other members
    // go.
    TRecordingPrompt Prompt;
    TProducts Products;
    TCustomerItem Customer;
    TCompanyItem Company;
    TSYSResources Resources;
    TSYSParams Params;
    TTickContainer Ticks;
    TClientTrading Session;
    TDialogContext Context;
};
