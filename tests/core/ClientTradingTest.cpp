/*
 * Drives the terminal's trading session against a simulated server on the loopback address and
 * checks what requests return, what pushes do to the session's lists and which signals follow. The
 * fixture inherits those lists (Customer, OpenBills, Products and others) from TSessionLists,
 * while Account holds the server's data, from which many expected values are taken. Requests run
 * an event loop while they wait, and pushes are handled when a loop runs, so tests settle through
 * TSignalSpy, PushAndSettle or WaitFor before they look at a list. The server's behaviour is
 * changed by replacing entries of TradeHandlers or by setting delays and dropped replies in
 * Scenario.
 */
#include "TestLog.h"
#include "ReceiptCollector.h"
#include "SessionWiring.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UIPClientTrading.h"
#include "UMails.h"
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "UTickContainer.h"
#include "UTradeMessages.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// Upper limit for a wait in milliseconds. Waits end as soon as their event comes, so a passing
// test does not spend it.
constexpr int kWaitMs = 3000;

// Writes the record into an oversized buffer and cuts that to the length reported back. EXPECT is
// used because the ASSERT macros can only return from functions without a result. The const_cast
// lets const records be passed in.
template <class R> QByteArray Bytes(const R& rec)
{
    QByteArray b(64 * 1024, '\0');
    qsizetype len = 0;
    EXPECT_TRUE(const_cast<R&>(rec).WriteObjectToBuf(b.data(), b.size(), len));
    b.resize(len);
    return b;
}

// Does for a whole list what Bytes does for one record, with a larger buffer.
template <class L> QByteArray ListBytes(L& list)
{
    QByteArray b(1024 * 1024, '\0');
    qsizetype len = 0;
    EXPECT_TRUE(list.WriteToBuf(b.data(), b.size(), len));
    b.resize(len);
    return b;
}

// Puts the low byte first whatever the host's byte order: 20003 (0x4E23) becomes 23 4E 00 00.
QByteArray Le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Counts a signal's emissions; Wait runs the event loop until the next one.
class TSignalSpy final {
public:
    // FContext is the connection's context object, so the connection ends with the spy and the
    // lambda never runs on a dead one. Because the lambda is generic, signals with different
    // arguments can be watched by the same class.
    template <class Sender, class Signal> TSignalSpy(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &FContext, [this](auto&&... args) {
            (Keep(args), ...);
            // Counted before the loop is told to quit, since wait compares the count right after
            // the loop ends.
            ++FCount;
            if (FLoop)
                FLoop->quit();
        });
    }
    int count() const { return FCount; }
    void clear() { FCount = 0; }
    // True only if the signal came during this call; an earlier emission does not count. Where the
    // signal may already have arrived, check count() first. The timer is bound to the local loop,
    // so a timeout left over after an early return is dropped with it.
    bool wait(int ms)
    {
        const int before = FCount;
        QEventLoop loop;
        FLoop = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        FLoop = nullptr;
        return FCount > before;
    }
    // Payload of the latest emission that had a QByteArray argument. clear() resets the count but
    // not this.
    QByteArray LastBytes;

private:
    // The test is made at compile time, so for other argument types the assignment is discarded
    // and need not compile.
    template <class T> void Keep(const T& v)
    {
        if constexpr (std::is_same_v<std::decay_t<T>, QByteArray>)
            LastBytes = v;
    }
    QObject FContext;
    // Points to a loop on the stack of wait and is null at other times, when emissions are merely
    // counted.
    QEventLoop* FLoop = nullptr;
    int FCount = 0;
};

// A waiting order dialog.
// The terminal's side of a session against the simulated server.
class ClientTradingTest : public ::testing::Test, protected TSessionLists {
protected:
    void SetUp() override
    {
        // The handlers are in place before the server listens, so no request can find the table
        // empty.
        TSimTradeTable::Install(Server, Account);
        // Port 0 lets the system pick a free port, which is read back below once the server
        // listens. A fixed number could clash with another test run.
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0, { QHostAddress(QStringLiteral("127.0.0.1")) }));
        Config.KVX_Host = QStringLiteral("127.0.0.1");
        Config.Trade_Port = Server.Port(TSimServer::svTrade);
        // The address is in Config and the lists are wired before SetConnected(true) opens the
        // link, so nothing can arrive without a place to go.
        WireSession(Session);
        Session.ReplyTimeout = kWaitMs;
        Session.Client()->KeepAliveInterval = 20; // quick reconnects
        Session.SetConnected(true);
        ASSERT_TRUE(Session.IsConnected());
    }

    // Sends the stored hash, not a typed password, and fills the shared Customer that later calls
    // take their ids from. The error code is dropped here; tests that need it call CustomerLogin
    // themselves.
    bool Login()
    {
        Customer.CustId = Account.CustId;
        Customer.password = Account.PasswordHash;
        Customer.itype = 0;
        int code = 0;
        return Session.CustomerLogin(Customer, code);
    }

    // Pushes Code, then a marker the client answers with OnNotify: once the
    // marker is in, everything pushed before it has been handled.
    void PushAndSettle(quint16 code, const QByteArray& payload)
    {
        // Created before the pushes so that the marker cannot be missed. It reacts to any
        // OnNotify: when Code is itself MsgNotify, the wait can end on that first push, which
        // still settles everything sent earlier. A failed ASSERT leaves this helper, not the test.
        TSignalSpy marker(&Session, &TClientTrading::OnNotify);
        Server.PushTrade(code, payload);
        Server.PushTrade(MsgNotify, "marker");
        ASSERT_TRUE(marker.wait(kWaitMs));
    }

    // Runs the event loop until Done or the time is up.
    static bool WaitFor(const std::function<void(std::function<void()>)>& arm)
    {
        QEventLoop loop;
        bool done = false;
        arm([&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        // arm may call the callback before it returns. Quitting a loop that is not running has no
        // effect, so exec would then wait for the full timeout; the flag avoids that.
        if (!done)
            loop.exec();
        return done;
    }

    // Members are destroyed in reverse order, so Session goes first, before the Account and Server
    // it talks to.
    TSimServer Server;
    // The server's side of the data. Handlers read and change it, so tests edit it to steer
    // replies and read it to see what a request really did.
    TSimAccount Account;
    TClientTrading Session;
};

} // namespace

TEST_F(ClientTradingTest, LoginAndAccountLoad)
{
    ASSERT_TRUE(Login());
    // A successful login sets 1; failed logins leave 0, as the error tests below check.
    EXPECT_EQ(Session.LoginKind, 1);
    EXPECT_EQ(Customer.bOnline, 1);

    QString msg;
    ASSERT_TRUE(Session.GetSysParams(Params, msg));
    EXPECT_EQ(Params.Count(), Account.Params.Count());
    ASSERT_TRUE(Session.GetCustomer(Account.CustId, Customer, msg));
    EXPECT_EQ(Customer.bOnline, 1); // kept over the server's record
    EXPECT_EQ(Customer.Balance, 10000);
    ASSERT_TRUE(Session.GetCompany(Customer.CompId, Company, msg));
    EXPECT_EQ(Company.QtyList, Account.Company.QtyList);
    // Read into a separate record, so that the customer's own company is not replaced by the root
    // one.
    TCompanyItem root;
    ASSERT_TRUE(Session.GetCompany(QStringLiteral("root"), root, msg));
    EXPECT_EQ(root.CompId, "root");

    // GetProducts announces the new list before it returns, which is why the count can be checked
    // without a wait.
    TSignalSpy products(&Session, &TClientTrading::OnProductsChange);
    ASSERT_TRUE(Session.GetProducts(Products, msg));
    EXPECT_EQ(products.count(), 1);
    EXPECT_EQ(Products.Count(), 2);
    // Loading the products must also register their symbols with the tick container.
    TSymbolTicks* entry = nullptr;
    EXPECT_TRUE(Ticks.FindSymbol(QStringLiteral("USDJPY"), entry));
    ASSERT_TRUE(Session.GetCompParams(Customer.CompId, CompParams, msg));
    EXPECT_EQ(CompParams.Count(), 2);

    // The second argument selects the state: 1 for open bills, 2 for pending ones.
    ASSERT_TRUE(Session.QueryBillsByState(Customer.CustId, 1, OpenBills));
    ASSERT_TRUE(Session.QueryBillsByState(Customer.CustId, 2, PendBills));
    EXPECT_EQ(OpenBills.Count(), 1);
    EXPECT_EQ(PendBills.Count(), 1);
    // The two bounds select by closing time, CLOSEDT in the history records.
    EXPECT_TRUE(Session.QueryHistoryRange(Customer.CustId, 0, 45000, 47000, Historys));
    EXPECT_EQ(Historys.Count(), 1);
    TCustFund_Query q;
    q.CustId = Customer.CustId;
    TCustFunds funds;
    TCustFundSumms summs;
    EXPECT_TRUE(Session.QueryFunds(q, funds));
    EXPECT_EQ(funds.Count(), 2);
    EXPECT_TRUE(Session.QueryFundSummary(q, summs)); // answered with 106
    EXPECT_EQ(summs.Count(), 1);
    EXPECT_EQ(msg, QString());
}

TEST_F(ClientTradingTest, LoginErrorsCarryTheServersCode)
{
    // The first case has an unknown customer with the right hash, the second a known customer with
    // a wrong one, so each code can be traced to a single cause.
    const struct {
        const char* CustId;
        const char* Hash;
        int Code;
    } cases[] = {
        { "nobody", "", 20003 },
        { "C1001", "0000000000000000", 20005 },
    };
    for (const auto& c : cases) {
        Customer.CustId = QString::fromLatin1(c.CustId);
        Customer.password = *c.Hash ? QString::fromLatin1(c.Hash) : Account.PasswordHash;
        int code = 0;
        EXPECT_FALSE(Session.CustomerLogin(Customer, code));
        EXPECT_EQ(code, c.Code) << c.CustId;
    }
    EXPECT_EQ(Session.LoginKind, 0);

    // An error reply too short to hold a code never reports a stale one.
    Server.TradeHandlers.insert(MsgCustomerLogin,
        [this](TSimLink& link, const TSimRequest& r) { Server.Reply(link, r, 100, QByteArray("\x01\x02", 2)); });
    // Preset to a code from the cases above. If the short reply left it untouched, the check for
    // 10001 would fail.
    int code = 20005;
    EXPECT_FALSE(Session.CustomerLogin(Customer, code));
    EXPECT_EQ(code, 10001);
}

TEST_F(ClientTradingTest, LoginTriesThreeTimesAgainstASilentServer)
{
    Server.Scenario.DropReplies = true;
    // Short, because every attempt runs into this timeout.
    Session.Client()->ReplyTimeout = 30;
    const int before = Server.TradeRequests;
    int code = 0;
    EXPECT_FALSE(Login());
    Customer.CustId = Account.CustId;
    EXPECT_FALSE(Session.CustomerLogin(Customer, code));
    EXPECT_EQ(code, 10002);
    // Two logins of three attempts each make six requests. The difference is taken so that
    // requests counted earlier do not matter.
    EXPECT_EQ(Server.TradeRequests - before, 6);
    EXPECT_EQ(Session.LoginKind, 0);

    QString msg;
    EXPECT_FALSE(Session.GetCustomer(Account.CustId, Customer, msg));
    EXPECT_EQ(msg, QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时"));
}

TEST_F(ClientTradingTest, PushTable)
{
    ASSERT_TRUE(Login());
    QString msg;
    ASSERT_TRUE(Session.GetCustomer(Account.CustId, Customer, msg));
    ASSERT_TRUE(Session.GetCompany(Customer.CompId, Company, msg));
    ASSERT_TRUE(Session.QueryBillsByState(Customer.CustId, 1, OpenBills));
    ASSERT_TRUE(Session.QueryBillsByState(Customer.CustId, 2, PendBills));
    // Online is kept by the client. The company pushed below carries 0, and after it this 7 must
    // still be there although QtyList has changed.
    Company.Online = 7;

    TCustBillItem newOpen;
    newOpen.BillId = QStringLiteral("B9001");
    newOpen.CustId = Account.CustId;
    newOpen.Symbol = QStringLiteral("EURUSD");
    newOpen.State = 1;
    TCustBillItem closed;
    // Same BillId as the loaded open bill but state 3, so the merge must find that bill and take
    // it out instead of adding one.
    Account.OpenBills.GetItem(0)->AssignTo(closed);
    closed.State = 3;
    TCustBillItem newPend;
    newPend.BillId = QStringLiteral("B9002");
    newPend.State = 2;
    TCustomerItem richer;
    Account.Customer.AssignTo(richer);
    richer.Balance = 12345;
    // The pushed 0 must not override the online flag set by the login, while the new balance is
    // taken over.
    richer.bOnline = 0;
    TCustomerItem stranger;
    stranger.CustId = QStringLiteral("C2002");
    stranger.Balance = 1;
    TCompanyItem ownCompany;
    Account.Company.AssignTo(ownCompany);
    ownCompany.QtyList = QStringLiteral("3;6");
    ownCompany.Online = 0;
    TMails oneMail;
    Account.Mails.GetItem(0)->AssignTo(*oneMail.Add());
    TCustHistorys oneHistory;
    Account.History.GetItem(0)->AssignTo(*oneHistory.Add());
    // Thirty bytes end inside the first record, so neither bill list can be read from them.
    const QByteArray cut = ListBytes(Account.OpenBills).left(30);

    using TCheck = std::function<void()>;
    // The cases run in order and build on each other. Open bills go 1, 2, 1 and stay there;
    // pending ones go 1, 2, 2, 0; history goes 0, 1, 2, 1. Payloads are made now, whereas the
    // checks run after their push, so moving a case changes the counts expected after it.
    const struct {
        const char* Name;
        quint16 Code;
        QByteArray Payload;
        const char* Event; // signal expected, or nullptr for none
        TCheck Check;
    } cases[] = {
        { "merge adds", 5105, Bytes(newOpen), "open", [&] { EXPECT_EQ(OpenBills.Count(), 2); } },
        { "merge removes a closed bill", 5105, Bytes(closed), "open", [&] { EXPECT_EQ(OpenBills.Count(), 1); } },
        { "replace", 6030, ListBytes(Account.OpenBills), "open",
            [&] { EXPECT_EQ(OpenBills.GetItem(0)->BillId, Account.OpenBills.GetItem(0)->BillId); } },
        { "broken replace keeps the list", 6030, cut, nullptr, [&] { EXPECT_EQ(OpenBills.Count(), 1); } },
        { "pending merge", 5106, Bytes(newPend), "pend", [&] { EXPECT_EQ(PendBills.Count(), 2); } },
        { "broken pending replace", 6031, cut, nullptr, [&] { EXPECT_EQ(PendBills.Count(), 2); } },
        { "pending replace with nothing", 6031, QByteArray(), "pend", [&] { EXPECT_EQ(PendBills.Count(), 0); } },
        { "history append", 5108, ListBytes(oneHistory), "history", [&] { EXPECT_EQ(Historys.Count(), 1); } },
        { "history append again", 5108, ListBytes(oneHistory), "history", [&] { EXPECT_EQ(Historys.Count(), 2); } },
        { "history replace", 6022, ListBytes(oneHistory), "history", [&] { EXPECT_EQ(Historys.Count(), 1); } },
        { "mail", 6514, ListBytes(oneMail), "mails", [&] { EXPECT_EQ(Mails.Count(), 1); } },
        { "same mail twice", 6514, ListBytes(oneMail), "mails", [&] { EXPECT_EQ(Mails.Count(), 2); } },
        { "customer", 301, Bytes(richer), "customer",
            [&] {
                EXPECT_EQ(Customer.Balance, 12345);
                EXPECT_EQ(Customer.bOnline, 1);
            } },
        { "another customer", 301, Bytes(stranger), nullptr, [&] { EXPECT_EQ(Customer.Balance, 12345); } },
        { "broken customer", 301, Bytes(richer).left(40), nullptr, [&] { EXPECT_EQ(Customer.CustId, Account.CustId); } },
        { "company", 2001, Bytes(ownCompany), "company",
            [&] {
                EXPECT_EQ(Company.QtyList, "3;6");
                EXPECT_EQ(Company.Online, 7);
            } },
        { "root company", 2001, Bytes(Account.Root), nullptr, [&] { EXPECT_EQ(Company.CompId, Account.CompId); } },
        { "products", 2012, ListBytes(Account.Products), "products", [&] { EXPECT_EQ(Products.Count(), 2); } },
        { "parameters", 2041, ListBytes(Account.Params), nullptr, [&] { EXPECT_EQ(Params.Count(), 4); } },
        { "unknown code", 4242, QByteArray("x"), nullptr, [] { } },
    };

    // The spies start after the queries above, so signals from loading the lists are not counted.
    TSignalSpy open(&Session, &TClientTrading::OnOpenBillsChange);
    TSignalSpy pend(&Session, &TClientTrading::OnPendBillsChange);
    TSignalSpy history(&Session, &TClientTrading::OnHistoryChange);
    TSignalSpy mails(&Session, &TClientTrading::OnMailsChange);
    TSignalSpy customer(&Session, &TClientTrading::OnCustomerChange);
    TSignalSpy company(&Session, &TClientTrading::OnCompanyChange);
    TSignalSpy products(&Session, &TClientTrading::OnProductsChange);
    const std::vector<std::pair<const char*, TSignalSpy*>> spies = { { "open", &open }, { "pend", &pend },
        { "history", &history }, { "mails", &mails }, { "customer", &customer }, { "company", &company },
        { "products", &products } };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto& s : spies)
            s.second->clear();
        PushAndSettle(c.Code, c.Payload);
        // Every spy is checked, not just the expected one: the named signal must come exactly once
        // and all others not at all. The conditional operator applies last, so a null Event gives
        // 0 for each spy.
        for (auto& s : spies)
            EXPECT_EQ(s.second->count(), c.Event && qstrcmp(c.Event, s.first) == 0 ? 1 : 0) << s.first;
        c.Check();
    }
}

TEST_F(ClientTradingTest, ListPayloadsThatDoNotReadLeaveTheLiveLists)
{
    // Captures the log from here on, so that refused payloads can be counted by message number.
    TLogCapture log;
    ASSERT_TRUE(Login());
    QString msg;
    ASSERT_TRUE(Session.GetSysParams(Params, msg));
    ASSERT_TRUE(Session.GetProducts(Products, msg));
    ASSERT_TRUE(Session.GetCompParams(Account.CompId, CompParams, msg));
    ASSERT_TRUE(Session.QueryBillsByState(Account.CustId, 1, OpenBills));
    TCustHistorys history;
    TCustFunds funds;
    TCustFundSumms summs;
    TCustFund_Query fundQuery;
    fundQuery.CustId = Account.CustId;
    // Every list is filled with good data first; only then can a refused payload be seen to have
    // left it alone.
    ASSERT_TRUE(Session.QueryHistoryRange(Account.CustId, 0, 45000, 47000, history));
    ASSERT_TRUE(Session.QueryFunds(fundQuery, funds));
    ASSERT_TRUE(Session.QueryFundSummary(fundQuery, summs));
    // The list twice over with its very last byte missing: read straight
    // into the live list it would leave twice the items, the last half-read.
    const auto cutLast = [](const QByteArray& list) { return (list + list).chopped(1); };
    // Enough minimal records to build over a million items if nothing capped it.
    const QByteArray flood(16 * 1024 * 1024 - 64, '\0');

    // Pushes whose last record is cut short, or that carry too many records.
    TSignalSpy products(&Session, &TClientTrading::OnProductsChange);
    // The last item is watched because a half-read final record would show there even if the
    // number of items were right.
    const QString lastSymbol = Products.GetItem(Products.Count() - 1)->Symbol;
    PushAndSettle(2012, cutLast(ListBytes(Account.Products)));
    PushAndSettle(2041, cutLast(ListBytes(Account.Params)));
    PushAndSettle(2041, flood);
    EXPECT_EQ(products.count(), 0);
    EXPECT_EQ(Products.Count(), Account.Products.Count());
    EXPECT_EQ(Products.GetItem(Products.Count() - 1)->Symbol, lastSymbol);
    EXPECT_EQ(Params.Count(), Account.Params.Count());
    // One entry per refused payload: 2012 was pushed once, 2041 twice, cut short and flooded.
    EXPECT_EQ(log.CountContaining(QStringLiteral("Message 2012")), 1);
    EXPECT_EQ(log.CountContaining(QStringLiteral("Message 2041")), 2);

    // Replies the same way: the request fails and the caller's list stays.
    const struct {
        const char* Name;
        quint16 Code;
        QByteArray Payload;
        // Call sends the request and Count looks at the same list afterwards. Both are stored as
        // functions, so they run after the handler has been replaced, whereas Expected is fixed
        // when the table is built.
        std::function<bool()> Call;
        std::function<int()> Count;
        int Expected;
    } cases[] = {
        { "products", 2012, cutLast(ListBytes(Account.Products)), [&] { return Session.GetProducts(Products, msg); },
            [&] { return Products.Count(); }, Account.Products.Count() },
        { "parameters", 2041, flood, [&] { return Session.GetSysParams(Params, msg); }, [&] { return Params.Count(); },
            Account.Params.Count() },
        { "company parameters", 2501, cutLast(ListBytes(Account.CompParams)),
            [&] { return Session.GetCompParams(Account.CompId, CompParams, msg); }, [&] { return CompParams.Count(); },
            Account.CompParams.Count() },
        { "bills", 6021, cutLast(ListBytes(Account.OpenBills)),
            [&] { return Session.QueryBillsByState(Account.CustId, 1, OpenBills); }, [&] { return OpenBills.Count(); },
            Account.OpenBills.Count() },
        { "history", 6022, cutLast(ListBytes(Account.History)),
            [&] { return Session.QueryHistoryRange(Account.CustId, 0, 45000, 47000, history); },
            [&] { return history.Count(); }, Account.History.Count() },
        { "funds", 6003, cutLast(ListBytes(Account.Funds)), [&] { return Session.QueryFunds(fundQuery, funds); },
            [&] { return funds.Count(); }, Account.Funds.Count() },
        { "fund summary", 6001, cutLast(ListBytes(Account.FundSumms)),
            [&] { return Session.QueryFundSummary(fundQuery, summs); }, [&] { return summs.Count(); },
            Account.FundSumms.Count() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // c.Code serves both as the request to intercept and as the code of the reply. The
        // captured c refers to an element of cases, which outlives the loop, so the handler may
        // stay installed.
        Server.TradeHandlers.insert(c.Code,
            [this, &c](TSimLink& link, const TSimRequest& r) { Server.Reply(link, r, c.Code, c.Payload); });
        msg.clear();
        EXPECT_FALSE(c.Call());
        EXPECT_EQ(c.Count(), c.Expected);
    }
    EXPECT_EQ(msg, QString()); // the last one is a query, which has no text
    EXPECT_EQ(products.count(), 0);
    EXPECT_EQ(Products.GetItem(Products.Count() - 1)->Symbol, lastSymbol);

    // A good payload still replaces and announces.
    PushAndSettle(2012, ListBytes(Account.Products));
    EXPECT_EQ(products.count(), 1);
}

TEST_F(ClientTradingTest, NotifyAndTerminatePushes)
{
    TSignalSpy notify(&Session, &TClientTrading::OnNotify);
    TSignalSpy terminate(&Session, &TClientTrading::OnTerminate);
    // Pushes are handled in order, so once the notification is in, the count for the earlier
    // terminate push is final.
    Server.PushTrade(MsgTerminate, {});
    // The length is given because the payload starts with a zero byte, at which a plain C string
    // would end: two control bytes and seven letters make 9.
    Server.PushTrade(MsgNotify, QByteArray("\x00\x01payload", 9));
    ASSERT_TRUE(notify.wait(kWaitMs));
    EXPECT_EQ(terminate.count(), 1);
    EXPECT_EQ(notify.LastBytes, QByteArray("\x00\x01payload", 9));
}

TEST_F(ClientTradingTest, ModifyAndCancelCheckTheirReceipts)
{
    ASSERT_TRUE(Login());
    ASSERT_TRUE(Session.QueryBillsByState(Account.CustId, 2, PendBills));
    TCustBillItem bill;
    Account.OpenBills.GetItem(0)->AssignTo(bill);
    bill.Stop = 1.0;
    QString msg;
    EXPECT_TRUE(Session.ModifyOrder(bill, msg));
    // Looks at the server's own bill: the change must have been made there, not just confirmed in
    // the receipt.
    EXPECT_EQ(Account.OpenBills.GetItem(0)->Stop, 1.0);
    EXPECT_EQ(msg, QString());

    bill.BillId = QStringLiteral("B0000");
    EXPECT_FALSE(Session.ModifyOrder(bill, msg));
    EXPECT_EQ(msg, QString::fromUtf8("无效的订单，操作失败."));

    TCustBillItem pending;
    Account.PendBills.GetItem(0)->AssignTo(pending);
    TSignalSpy pend(&Session, &TClientTrading::OnPendBillsChange);
    EXPECT_TRUE(Session.CancelPendingOrder(pending, msg));
    // The push may be handled while CancelPendingOrder still waits for its receipt, or only later.
    // wait sees new emissions alone, so the count is checked first.
    ASSERT_TRUE(pend.count() > 0 || pend.wait(kWaitMs));
    EXPECT_EQ(PendBills.Count(), 0);
    // The order is gone from the server by now, so a repeated cancel must be refused with its own
    // text.
    EXPECT_FALSE(Session.CancelPendingOrder(pending, msg));
    EXPECT_EQ(msg, QString::fromUtf8("无效的订单号，订单已经被取消或生效."));

    // Receipts of the wrong size, and a failed one under another code.
    TOrderReceiptRec refused;
    refused.Status = 5002;
    refused.ErrorCode = 30013;
    // Size is judged before content: one byte too many, a cut receipt or none at all gives the
    // text for an unknown error. A receipt of the right size gives the text of its ErrorCode
    // 30013, whether it arrives under 100 or 101.
    const struct {
        quint16 Code;
        QByteArray Payload;
        const char* Text;
    } cases[] = {
        { 101, refused.ToBytes().left(23), "交易发生未知错误." },
        { 101, refused.ToBytes() + '\0', "交易发生未知错误." },
        { 101, QByteArray(), "交易发生未知错误." },
        { 100, refused.ToBytes(), "操作被拒绝." },
        { 101, refused.ToBytes(), "操作被拒绝." },
    };
    for (const auto& c : cases) {
        Server.TradeHandlers.insert(MsgModifyOrder,
            [this, &c](TSimLink& link, const TSimRequest& r) { Server.Reply(link, r, c.Code, c.Payload); });
        msg.clear();
        EXPECT_FALSE(Session.ModifyOrder(bill, msg));
        EXPECT_EQ(msg, QString::fromUtf8(c.Text)) << c.Code << " " << c.Payload.size();
    }
}

TEST_F(ClientTradingTest, OrderReceiptsReachOnlyALiveActiveDialog)
{
    ASSERT_TRUE(Login());
    // Held by a unique_ptr so that the test can destroy the dialog while it is still registered;
    // the session does not own it.
    auto dialog = std::make_unique<TReceiptCollector>();
    Session.SetActiveOrderDialog(dialog.get());

    TCustBillItem order;
    order.Symbol = QStringLiteral("EURUSD");
    order.itype = 1;
    order.stype = QStringLiteral("MO");
    order.Qty = 1;
    QString msg;
    TSignalSpy open(&Session, &TClientTrading::OnOpenBillsChange);
    ASSERT_TRUE(Session.SendNewOrder(order, msg));
    // SendNewOrder returning true does not mean that the new bill is listed. That comes as a push,
    // and the dialog must have its receipt by then.
    ASSERT_TRUE(open.wait(kWaitMs));
    ASSERT_EQ(dialog->Items.size(), 1u);
    EXPECT_TRUE(dialog->Items[0].IsDone());
    EXPECT_DOUBLE_EQ(dialog->Items[0].Price, 1.10020);
    EXPECT_EQ(OpenBills.Count(), 1);

    TOrderReceiptRec r;
    r.Status = 5001;
    // One receipt is cut and the next is a byte too long; both must be dropped before they reach
    // the dialog.
    PushAndSettle(5305, r.ToBytes().left(23));
    PushAndSettle(5306, r.ToBytes() + "x");
    EXPECT_EQ(dialog->Items.size(), 1u);

    // Another dialog's release leaves the registration alone.
    TReceiptCollector other;
    Session.ReleaseActiveOrderDialog(&other);
    EXPECT_EQ(Session.ActiveOrderDialog(), dialog.get());

    dialog.reset(); // closed without releasing: must not be called
    EXPECT_EQ(Session.ActiveOrderDialog(), nullptr);
    // This receipt is well formed. If the session had kept a plain pointer, it would now call into
    // the destroyed dialog.
    PushAndSettle(5303, r.ToBytes());

    TCustBillItem close;
    // A close order names the bill to close through RefBillId.
    close.RefBillId = OpenBills.GetItem(0)->BillId;
    close.stype = QStringLiteral("CT");
    TSignalSpy history(&Session, &TClientTrading::OnHistoryChange);
    ASSERT_TRUE(Session.SendCloseOrder(close, msg));
    ASSERT_TRUE(history.wait(kWaitMs));
    // The wait above ends with the history change. This extra round lets the remaining pushes in
    // before the open bills are counted.
    PushAndSettle(MsgNotify, {});
    EXPECT_EQ(OpenBills.Count(), 0);
}

TEST_F(ClientTradingTest, LateRepliesAreRoutedLikePushes)
{
    ASSERT_TRUE(Login());
    // Set after the login, which still needs the normal timeout. With replies held back for 200
    // ms, requests that wait 30 ms must give up first.
    Session.Client()->ReplyTimeout = 30;
    Server.Scenario.CodeDelayMs.insert(MsgGetCustomer, 200);
    Server.Scenario.CodeDelayMs.insert(MsgGetCompany, 200);
    // Cleared so that the 10000 seen later can only have come from the late reply.
    Customer.Balance = 0;
    // Just the id is set. QtyList stays empty, so a record landing here by mistake would show.
    Company.CompId = Account.CompId;
    QString msg;
    TSignalSpy customer(&Session, &TClientTrading::OnCustomerChange);
    TSignalSpy company(&Session, &TClientTrading::OnCompanyChange);

    // Both give up; the root company's reply comes back first.
    TCompanyItem root;
    EXPECT_FALSE(Session.GetCompany(QStringLiteral("root"), root, msg));
    EXPECT_FALSE(Session.GetCustomer(Account.CustId, Customer, msg));
    EXPECT_EQ(msg, QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时"));
    // The customer's reply is the later of the two. When it is in, the root company's reply has
    // been handled, and the zero count below is final.
    ASSERT_TRUE(customer.wait(kWaitMs));
    EXPECT_EQ(Customer.Balance, 10000);

    // The root company's late reply did not land in the customer's company.
    EXPECT_EQ(company.count(), 0);
    EXPECT_EQ(Company.CompId, Account.CompId);
    EXPECT_EQ(Company.QtyList, QString());
    EXPECT_EQ(root.CompId, QString());
}

TEST_F(ClientTradingTest, LateHistoryReplyLeavesTheWindowsListAlone)
{
    TLogCapture log;
    ASSERT_TRUE(Login());
    // A closed order the window's range leaves out.
    auto* older = static_cast<TCustHistoryItem*>(Account.History.Add());
    // Copied from the first record and closed 20 earlier, so it lies outside the window's range of
    // closed - 1 to closed + 1. The server now has two records, the window's query returns one.
    Account.History.GetItem(0)->AssignTo(*older);
    older->OPENBILLID = QStringLiteral("B0500");
    older->CLOSEDT = Account.History.GetItem(0)->CLOSEDT - 20;
    const double closed = Account.History.GetItem(0)->CLOSEDT;
    // Each history reply waits as long as the test says at the time it is asked.
    int delayMs = 0;
    const auto own = Server.TradeHandlers.value(MsgQueryHistory);
    // delayMs is captured by reference, so an assignment in the test takes effect at the next
    // request. own is a copy of the original handler, which must still run after the map entry has
    // been replaced.
    Server.TradeHandlers.insert(MsgQueryHistory, [&, own](TSimLink& link, const TSimRequest& r) {
        // Set just before the original handler replies, which gives every request its own delay.
        Server.Scenario.CodeDelayMs.insert(MsgQueryHistory, delayMs);
        own(link, r);
    });
    ASSERT_TRUE(Session.QueryHistoryRange(Account.CustId, 0, closed - 1, closed + 1, Historys));
    ASSERT_EQ(Historys.Count(), 1);
    TSignalSpy history(&Session, &TClientTrading::OnHistoryChange);

    // The statement asks for everything and gives up before its reply comes.
    Session.Client()->ReplyTimeout = 30;
    delayMs = 200;
    TCustHistorys statement;
    // Only the customer is filled in, so the query has no range and its reply holds both records.
    TCustBill_Query all;
    all.CustId = Account.CustId;
    EXPECT_FALSE(Session.QueryHistory(all, statement));
    // The window asks again; the late reply arrives while it waits.
    Session.Client()->ReplyTimeout = kWaitMs;
    // The first reply is due 200 ms after its request, which gave up after 30. The second request
    // starts then and is answered about 400 ms later, so the late reply falls into its wait.
    // Swapping the delays would lose that overlap.
    delayMs = 400;
    TCustHistorys again;
    ASSERT_TRUE(Session.QueryHistoryRange(Account.CustId, 0, closed - 1, closed + 1, again));
    // The late reply carries two records; had this query taken it, the count would be 2.
    EXPECT_EQ(again.Count(), 1) << "each query takes its own reply";
    PushAndSettle(MsgNotify, {});

    // Unlike a late customer reply, a late history reply is dropped: no signal, no change to the
    // window's list or to the statement's, and one log entry.
    EXPECT_EQ(history.count(), 0);
    ASSERT_EQ(Historys.Count(), 1);
    EXPECT_EQ(Historys.GetItem(0)->OPENBILLID, Account.History.GetItem(0)->OPENBILLID);
    EXPECT_EQ(statement.Count(), 0);
    EXPECT_EQ(log.CountContaining(QStringLiteral("late history reply")), 1);
}

TEST_F(ClientTradingTest, ReloginAfterTheLinkDropsUsesTheLoginHash)
{
    ASSERT_TRUE(Login());
    EXPECT_EQ(Account.Relogins, 0);
    QString msg;
    // The server's record carries no usable password; it must not become the re-login's.
    Account.Customer.password = QStringLiteral("server-side");
    ASSERT_TRUE(Session.GetCustomer(Account.CustId, Customer, msg));
    // The shared record now holds the server's password text, so the re-login succeeds only with
    // the hash kept from the login.
    EXPECT_EQ(Customer.password, "server-side");

    TSignalSpy dropped(&Session, &TClientTrading::OnLinkDropped);
    // The original handler runs first, so Account.Relogins is already raised when done ends the
    // wait. The wrapper is installed before the links are closed, so that the re-login cannot slip
    // past it.
    const bool relogged = WaitFor([this](std::function<void()> done) {
        const auto handler = Server.TradeHandlers.value(MsgCustomerRelogin);
        Server.TradeHandlers.insert(MsgCustomerRelogin, [handler, done](TSimLink& link, const TSimRequest& r) {
            handler(link, r);
            done();
        });
        Server.CloseLinks(TSimServer::svTrade);
    });
    ASSERT_TRUE(relogged);
    EXPECT_GE(dropped.count(), 1);
    EXPECT_EQ(Account.Relogins, 1);
    // Still the single login from the start: reconnecting uses its own message instead of logging
    // in anew.
    EXPECT_EQ(Account.Logins, 1);
}

TEST_F(ClientTradingTest, LinkDropFailsEveryWaitingRequestAtOnce)
{
    Server.Scenario.DropReplies = true;
    // Far beyond the 5000 ms allowed below, so nothing but the dropped link can end the waits in
    // time.
    Session.Client()->ReplyTimeout = 20000;
    QString outerMsg, innerMsg;
    // innerOk starts as true, so false later proves that the inner call really returned a failure.
    bool innerDone = false, innerOk = true;
    // A second request starts inside the first one's wait, then the link goes.
    QTimer::singleShot(20, &Session, [&] {
        // Runs inside the event loop of the outer GetCustomer, so two requests wait at once, each
        // with its own record and message.
        innerOk = Session.GetCustomer(Account.CustId, Customer, innerMsg);
        innerDone = true;
    });
    // Later than the 20 ms of the inner request, so both are waiting when the link goes.
    QTimer::singleShot(80, &Server, [this] { Server.CloseLinks(TSimServer::svTrade); });
    QElapsedTimer clock;
    clock.start();
    TCustomerItem other;
    EXPECT_FALSE(Session.GetCustomer(Account.CustId, other, outerMsg));
    EXPECT_LT(clock.elapsed(), 5000);
    // The inner call sits above the outer one on the stack and must have returned before the outer
    // one can.
    EXPECT_TRUE(innerDone);
    EXPECT_FALSE(innerOk);
    const QString network = QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时");
    EXPECT_EQ(outerMsg, network);
    EXPECT_EQ(innerMsg, network);
}

TEST_F(ClientTradingTest, NoReloginBeforeTheFirstLogin)
{
    const bool reconnected = WaitFor([this](std::function<void()> done) {
        // SetUp has already connected, so an OnConnected seen from here on is the reconnect.
        QObject::connect(Session.Client(), &TIPClientBase::OnConnected, &Session, [done] { done(); });
        Server.CloseLinks(TSimServer::svTrade);
    });
    ASSERT_TRUE(reconnected);
    // A round of pushes after the reconnect gives a re-login, if one were sent, time to reach the
    // server before the count is read.
    PushAndSettle(MsgNotify, {});
    EXPECT_EQ(Account.Relogins, 0);
}

TEST_F(ClientTradingTest, IdentifiersTravelAsRawBytes)
{
    QHash<quint16, QByteArray> seen;
    for (quint16 code : { MsgGetCustomer, MsgGetCompany, MsgGetCompParams, MsgAccountRefresh, MsgCloseAll,
             MsgClientReady }) {
        const auto handler = Server.TradeHandlers.value(code);
        // The wrapper notes the payload and passes the request on. Codes without a handler are
        // only noted. A repeated code overwrites its earlier entry.
        Server.TradeHandlers.insert(code, [&seen, handler, code](TSimLink& link, const TSimRequest& r) {
            seen.insert(code, r.Payload);
            if (handler)
                handler(link, r);
        });
    }
    QString msg;
    // Results are ignored here; what matters is the bytes that reach the server.
    Session.GetCustomer(QStringLiteral("C1001"), Customer, msg);
    Session.GetCompany(QString::fromUtf8("总部"), Company, msg);
    Session.GetCompParams(QStringLiteral("D01"), CompParams, msg);
    Session.RequestAccountRefresh(QStringLiteral("C1001"));
    Session.SendCloseAll(QStringLiteral("C1001"));
    Session.SendClientReady();
    // Messages are handled in order: once this is answered the one-way ones are in.
    Session.GetCustomer(QStringLiteral("C1001"), Customer, msg);
    EXPECT_EQ(seen.value(MsgGetCustomer), QByteArray("C1001"));
    // Two bytes for each of the two characters, where UTF-8 would need six in all.
    EXPECT_EQ(seen.value(MsgGetCompany), QByteArray("\xD7\xDC\xB2\xBF")); // GBK
    EXPECT_EQ(seen.value(MsgGetCompParams), QByteArray("D01"));
    EXPECT_EQ(seen.value(MsgAccountRefresh), QByteArray("C1001"));
    EXPECT_EQ(seen.value(MsgCloseAll), QByteArray("C1001"));
    // value() also returns an empty array for a code that was not seen, so the comparison below
    // proves an empty payload only together with this check.
    EXPECT_TRUE(seen.contains(MsgClientReady));
    EXPECT_EQ(seen.value(MsgClientReady), QByteArray());
}

TEST_F(ClientTradingTest, SmallRequestsAndTheirTexts)
{
    ASSERT_TRUE(Login());
    QString msg;
    EXPECT_TRUE(Session.ChangePassword(Account.CustId, 0, QStringLiteral("FEDCBA9876543210"), msg));
    EXPECT_EQ(Account.PasswordHash, "FEDCBA9876543210");
    EXPECT_FALSE(Session.ChangePassword(QStringLiteral("other"), 0, QStringLiteral("x"), msg));
    EXPECT_EQ(msg, QString::fromUtf8("修改密码失败"));

    TCustomerItem applicant;
    applicant.FirstName = QStringLiteral("New");
    EXPECT_TRUE(Session.RegisterCustomer(applicant, msg));
    // The id is assigned during registration and written back into the caller's record.
    EXPECT_FALSE(applicant.CustId.isEmpty());
    TCustomerItem nameless;
    EXPECT_FALSE(Session.RegisterCustomer(nameless, msg));
    EXPECT_EQ(msg, QString::fromUtf8("客户名称不能为空."));

    // A record too long for the request buffer does not go out.
    TCustBillItem huge;
    huge.CustName = QString(9000, 'x');
    msg.clear();
    EXPECT_FALSE(Session.SendNewOrder(huge, msg));
    EXPECT_EQ(msg, QString::fromUtf8("对象序列化错误"));

    // Another reply code for a company request: no text.
    Server.TradeHandlers.insert(MsgGetCompany,
        [this](TSimLink& link, const TSimRequest& r) { Server.Reply(link, r, 100, Le32(20003)); });
    // Emptied first, since the text of the refused order would otherwise still be there.
    msg.clear();
    EXPECT_FALSE(Session.GetCompany(Account.CompId, Company, msg));
    EXPECT_EQ(msg, QString());

    TSignalSpy mails(&Session, &TClientTrading::OnMailsChange);
    EXPECT_TRUE(Session.SendClientReady());
    // A true result from SendClientReady says only that the message went out; the mails follow as
    // a push.
    ASSERT_TRUE(mails.wait(kWaitMs));
    EXPECT_EQ(Mails.Count(), 1);
    TSignalSpy pend(&Session, &TClientTrading::OnPendBillsChange);
    EXPECT_TRUE(Session.RequestAccountRefresh(Account.CustId));
    ASSERT_TRUE(pend.wait(kWaitMs));
    EXPECT_EQ(PendBills.Count(), 1);
    // Checked without a wait of its own, so the refresh must deliver the open bills no later than
    // the pending ones awaited above. Neither list was queried in this test.
    EXPECT_EQ(OpenBills.Count(), 1);
}

TEST(ClientTradingText, ErrorTextUsesTheTableWhenThereIsOne)
{
    TClientTrading session;
    // Without a table the caller's text is returned unchanged.
    EXPECT_EQ(session.ErrorText(30013, "fallback"), "fallback");
    TSYSResources res;
    session.Resources = &res;
    // An entry in the table wins over the caller's text.
    EXPECT_EQ(session.ErrorText(30013, "fallback"), QString::fromUtf8("操作被拒绝."));
    const int before = res.Count();
    // A number the table does not know returns the caller's text and also stores it. The count
    // therefore grows by one, and a later lookup with a different default still finds "new text".
    EXPECT_EQ(session.ErrorText(31999, "new text"), "new text");
    EXPECT_EQ(res.Count(), before + 1);
    EXPECT_EQ(res.GetResourceByNo("", 31999, "x"), "new text");
}
