// From raw 401 frames on loopback to the account figures.
#include "NetTestUtil.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UIPClientX.h"
#include "UProducts.h"
#include "USimServer.h"
#include "USimTicks.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

const QHostAddress Local(QHostAddress::LocalHost);

// A whole client side in one object: products, open and pending orders, one customer and the feed
// that drives them. The lists, the customer and the callback hold pointers to sibling members, so
// an instance must not be copied or moved.
struct TTerminal {
    TProducts Products;
    TCustBills Open { false };
    TCustBills Pending { true };
    TCustomerItem Customer;
    TTickContainer Feed;
    TTickUpdateObserver Window;
    int Recalcs = 0;

    TTerminal()
    {
        Product("EURUSD", 1, 5, 0.0001);
        Product("USDJPY", 2, 3, 0.01);
        Order(Open, "B1", "EURUSD", 1, 1.09, 100000);
        Order(Open, "B2", "USDJPY", 0, 151.0, 10000);
        // Order sets State 1, which is right for open orders; the pending one is changed to 2
        // through the returned pointer.
        Order(Pending, "P1", "EURUSD", 1, 1.2, 100000)->State = 2;
        Customer.CustId = "C1001";
        Customer.Balance = 5000;
        Customer.OpenBills = &Open;
        Customer.PendingBills = &Pending;
        Open.Products = Pending.Products = &Products;
        // Copies the symbols into the feed, so it has to run after the products were added.
        for (int i = 0; i < Products.Count(); ++i) {
            const TProductItem* p = Products.GetItem(i);
            Feed.AddSymbol(p->Symbol, p->DSymbol, p->Pips, p->dUnit);
        }
        Window.OnTickUpdate = [this](TTickUpdateObserver*, const TTickRec* t) {
            Customer.RecalcOnTick(*t, false);
            // Counts only ticks that really led to a recalculation; the tests use the number to
            // know when quotes have arrived.
            Recalcs += Customer.Recalculated ? 1 : 0;
        };
        // The products come before the orders that are priced from them, and the window, which
        // recalculates the customer from those orders, comes last. Keep this order when adding an
        // observer.
        Feed.AddObserver(&Products);
        Feed.AddObserver(&Open);
        Feed.AddObserver(&Pending);
        Feed.AddObserver(&Window);
        Feed.Host = Local.toString();
        Feed.Client()->ConnectTimeout = 300;
        Feed.Client()->KeepAliveInterval = 50;
        // Short intervals, in milliseconds, so that a reconnect fits easily into the waiting time
        // of a test.
        Feed.RetryInterval = 20;
    }
    void Product(const QString& Symbol, int IType, int Digit, double Unit)
    {
        auto* p = static_cast<TProductItem*>(Products.Add());
        p->Symbol = p->DSymbol = Symbol;
        p->itype = IType;
        p->Digit = Digit;
        p->dUnit = Unit;
    }
    // The parameter Open hides the member of that name, which is why the target list is passed in.
    TCustBillItem* Order(TCustBills& List, const QString& Id, const QString& Symbol, int Side, double Open, int Amount)
    {
        TCustBillItem* b = List.AddBill(Id);
        b->CustId = "C1001";
        b->Symbol = Symbol;
        b->itype = Side;
        b->OpenPrice = Open;
        b->Amount = Amount;
        b->dUnit = Symbol == "USDJPY" ? 0.01 : 0.0001;
        b->State = 1;
        return b;
    }
};

// Ticks keeps hold of Server, so Server must be declared first: it is then built earlier and
// destroyed later.
struct TQuoteServer {
    TSimServer Server;
    TSimTickFeed Ticks { Server };

    TQuoteServer()
    {
        // Name, starting bid, spread and digits. The first EURUSD quote is thus 1.1 / 1.1002 and
        // the first USDJPY quote 150 / 150.03.
        Ticks.Symbols = { { "EURUSD", 1.10000, 0.00020, 5 }, { "USDJPY", 150.000, 0.030, 3 } };
        Ticks.IntervalMs = 5;
    }
};

} // namespace

TEST(QuoteFeedIntegration, TicksOnLoopbackReachTheAccount)
{
    TQuoteServer sim;
    ASSERT_TRUE(sim.Server.Listen(TSimServer::svQuote, 0, { Local }));
    TTerminal t;
    t.Feed.Port = sim.Server.Port(TSimServer::svQuote);
    t.Feed.SetActive(true);
    ASSERT_TRUE(t.Feed.Client()->IsConnected());

    // The snapshot sent to a new link: both symbols at their start prices.
    ASSERT_TRUE(WaitUntil([&] { return t.Recalcs >= 2; }));
    const TProductItem* eur = t.Products.ItemBySymbol("EURUSD");
    const TProductItem* jpy = t.Products.ItemBySymbol("USDJPY");
    EXPECT_EQ(eur->Bid, 1.1);
    EXPECT_EQ(eur->Ask, 1.1002);
    EXPECT_EQ(jpy->Ask, 150.03);
    EXPECT_EQ(jpy->Rate, 0.0067); // 1 / 150.03 to 4 decimals
    TCustBillItem* b1 = nullptr;
    TCustBillItem* b2 = nullptr;
    TCustBillItem* p1 = nullptr;
    ASSERT_TRUE(t.Open.FindBill("B1", b1) && t.Open.FindBill("B2", b2) && t.Pending.FindBill("P1", p1));
    // B1 closes at the bid: (1.1 - 1.09) / 0.0001 = 100 pips, and 0.01 * 100000 = 1000. B2 has the
    // other side and closes at the ask: (151 - 150.03) / 0.01 = 97 pips, turned into account money
    // with the rate 0.0067, about 64.99.
    EXPECT_EQ(b1->pips, 100);
    EXPECT_NEAR(b1->MTMpl, 1000, 1e-6);
    EXPECT_EQ(b2->ClosePrice, 150.03);
    EXPECT_EQ(b2->pips, 97);
    EXPECT_NEAR(b2->MTMpl, 10000 * 0.0067 * 0.97, 1e-9);
    // A pending order of the same side as B1 is not held yet, so it is measured at the ask where
    // it would open.
    EXPECT_EQ(p1->ClosePrice, 1.1002);
    EXPECT_NEAR(t.Customer.Equity, 5000 + b1->MTMpl + b2->MTMpl, 1e-9);
    EXPECT_EQ(t.Customer.OpenTrades, 2);

    // The random walk: the feed keeps the server's latest quotes.
    sim.Ticks.Start();
    ASSERT_TRUE(WaitUntil([&] { return sim.Ticks.Pushes() >= 5; }));
    sim.Ticks.Stop();
    // Copied after Stop, so the target no longer moves while the last frames are still on their
    // way to the feed.
    const TSimSymbol last = sim.Ticks.Symbols.first();
    ASSERT_TRUE(WaitUntil([&] {
        TTickRec tick {};
        return t.Feed.GetLastTick("EURUSD", tick) && tick.Bid == last.Bid;
    }));
    EXPECT_EQ(eur->Bid, last.Bid);
    EXPECT_NEAR(t.Customer.Equity, 5000 + b1->MTMpl + b2->MTMpl, 1e-9);
    TSymbolTicks* entry = nullptr;
    ASSERT_TRUE(t.Feed.FindSymbol("EURUSD", entry));
    // One tick from the snapshot plus at least five pushes.
    EXPECT_GE(entry->TickCount(), 6);
    t.Feed.SetActive(false);
    EXPECT_FALSE(t.Feed.Client()->IsConnected());
}

TEST(QuoteFeedIntegration, FailedFirstConnectIsRetried)
{
    quint16 port = 0;
    {
        // The inner scope closes the probe, which leaves the port unused. The first connect then
        // meets no listener, and the server can take the same port afterwards.
        QTcpServer probe; // a port that is free right now
        ASSERT_TRUE(probe.listen(Local, 0));
        port = probe.serverPort();
    }
    TTerminal t;
    t.Feed.Port = port;
    t.Feed.SetActive(true);
    EXPECT_FALSE(t.Feed.Client()->IsConnected());

    TQuoteServer sim;
    ASSERT_TRUE(sim.Server.Listen(TSimServer::svQuote, port, { Local }));
    // No second SetActive: the feed's own retry has to find the server while WaitUntil runs the
    // event loop.
    ASSERT_TRUE(WaitUntil([&] { return t.Recalcs >= 1; }, 3000));
    EXPECT_TRUE(t.Feed.Client()->IsConnected());
    EXPECT_EQ(t.Products.ItemBySymbol("EURUSD")->Bid, 1.1);
}

TEST(QuoteFeedIntegration, AskingForQuotesGetsTheCurrentOnes)
{
    TQuoteServer sim;
    ASSERT_TRUE(sim.Server.Listen(TSimServer::svQuote, 0, { Local }));
    TTerminal t;
    t.Feed.Port = sim.Server.Port(TSimServer::svQuote);
    t.Feed.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return t.Recalcs >= 2; }));
    // The random walk is not started, so the new bid can arrive only as the answer to the request.
    // Two recalculations from the snapshot and two from the answer make 4.
    sim.Ticks.Symbols[0].Bid = 1.2;
    t.Feed.Client()->Send(TSimTickFeed::QuoteMessage(QByteArray()));
    ASSERT_TRUE(WaitUntil([&] { return t.Recalcs >= 4; }));
    EXPECT_EQ(t.Products.ItemBySymbol("EURUSD")->Bid, 1.2);
}
