// Login, account load and a first order against the simulated server, whose
// two lines are 127.0.0.1 (A) and 127.0.0.2 (B) on the same port.
#include "AppDMTestUtil.h"
#include "ReceiptCollector.h"
#include "NetTestUtil.h"
#include "UStatements.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"
#include "UProducts.h"
#include "USimAccount.h"
#include "USimFullAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "UTradeMessages.h"

#include <QEventLoop>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

constexpr int kWaitMs = 3000;
const QHostAddress kLineA(QStringLiteral("127.0.0.1"));
const QHostAddress kLineB(QStringLiteral("127.0.0.2"));

bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) { return WaitUntil(done, ms); }

// Runs the data module against a simulated server and account. Both are members of this class,
// while FDM belongs to the base class and would outlive them, so TearDown() has to destroy the
// module first.
class AppDMSessionTest : public AppDMFixture {
protected:
    void SetUp() override
    {
        AppDMFixture::SetUp();
        TSimTradeTable::Install(Server, Account);
        // Port 0 leaves the choice of a free port to the system. The real number is known after
        // this call and is read back through Server.Port().
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0));
        ASSERT_TRUE(Server.Listen(TSimServer::svQuote, 0));
    }
    void TearDown() override
    {
        // The module goes first, while the server it may still be connected to is running. The
        // base class resets FDM again, which does nothing on an empty pointer.
        FDM.reset();
        Server.Stop();
        AppDMFixture::TearDown();
    }

    quint16 TradePort() const { return Server.Port(TSimServer::svTrade); }

    // Server 1 on both lines of the simulated server.
    void Distribution(const std::function<void(TSoftDistribution&)>& more = {})
    {
        // The ports are read on each call because they are picked when the server starts to
        // listen, so they can't be constants.
        const int trade = TradePort(), tick = Server.Port(TSimServer::svQuote);
        WriteDistribution(AppDir(), [&](TSoftDistribution& d) {
            d.TradeHost = "127.0.0.1", d.TradeHostB = "127.0.0.2", d.TradePort = trade, d.TickPort = tick;
            d.DataHost = "127.0.0.1", d.DataHost2 = "127.0.0.2", d.DataPort = 1;
            // The caller's changes come last and can therefore override the defaults above, as the
            // registration test does when it makes both trade hosts equal.
            if (more)
                more(d);
        });
    }
    TAppDM& Create()
    {
        TAppDM& dm = CreateDM();
        // Creation leaves the timeout at 25000 ms. It is shortened afterwards so that a reply that
        // never comes doesn't hold up the test run.
        dm.Trading->ReplyTimeout = 2000;
        return dm;
    }
    // On success, line receives 1 for line A or 2 for line B, and server receives the number of
    // the server that accepted the login.
    bool Login(TAppDM& dm, uint8_t type, int& line, int& server, QString& msg, const char* password = "123456")
    {
        return dm.Login(Account.CustId, password, type, line, server, msg);
    }

    TSimServer Server;
    TSimAccount Account;
};

TEST_F(AppDMSessionTest, CustomerLogsInLoadsTheAccountAndPlacesAMarketOrder)
{
    // A product the customer's company may not trade is dropped after the load.
    auto* locked = static_cast<TProductItem*>(Account.Products.Add());
    locked->Symbol = "XAUUSD";
    auto* lockedParam = static_cast<TCompParamItem*>(Account.CompParams.Add());
    lockedParam->CompId = Account.CompId, lockedParam->Symbol = "XAUUSD", lockedParam->CanTrade = 0;
    Distribution();
    TAppDM& dm = Create();

    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg)) << msg.toStdString();
    EXPECT_EQ(server, 1);
    // Both lines lead to the same server and neither is delayed, so either may win the probe. The
    // checks below tie the remembered line and the host to whichever won.
    EXPECT_TRUE(line == 1 || line == 2);
    EXPECT_EQ(RememberedLine, line);
    EXPECT_EQ(dm.Config->KVX_Host, line == 1 ? "127.0.0.1" : "127.0.0.2");
    EXPECT_EQ(dm.Trading->LoginKind, 1);
    EXPECT_EQ(Account.Logins, 1);

    int max = 0, done = 0;
    std::vector<int> steps;
    ASSERT_TRUE(dm.LoadAccountData(
        msg, [&](TAppDM*, int m) { max = m; }, [&](TAppDM*) { ++done; },
        [&](TAppDM*, int s) { steps.push_back(s); }))
        << msg.toStdString();
    EXPECT_EQ(max, 9);
    EXPECT_EQ(done, 1);
    // The step callback runs once per attempt, so nine different numbers in rising order also show
    // that no step had to be repeated. Compare the 1, 1, 1 of the test where the first step fails.
    EXPECT_EQ(steps, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ(dm.RootCompany->CompId, "root");
    EXPECT_EQ(dm.Customer->CompId, Account.CompId);
    EXPECT_EQ(dm.Company->CompId, Account.CompId);
    EXPECT_TRUE(dm.BatchCloseAll);
    EXPECT_EQ(dm.PendBillUseMrg, 0);
    // PendBillUseMrg is 0 for this account, so the load has to leave the margin of pending orders
    // out of the customer's figures.
    EXPECT_FALSE(dm.Customer->IncludePendingMargin);
    EXPECT_EQ(dm.Products->Count(), 2);
    EXPECT_EQ(dm.Products->ItemBySymbol("XAUUSD"), nullptr);
    EXPECT_EQ(dm.OpenBills->Count(), 1);
    EXPECT_EQ(dm.PendBills->Count(), 1);

    TReceiptCollector dialog;
    dm.Trading->SetActiveOrderDialog(&dialog);
    TCustBillItem order;
    order.CustId = dm.Customer->CustId;
    order.Symbol = "EURUSD";
    order.itype = 1;
    order.stype = "MO";
    order.Qty = 1;
    ASSERT_TRUE(dm.Trading->SendNewOrder(order, msg));
    // The receipt and the updated order list are separate results, so the test waits for both. The
    // count of 2 is the one order that was loaded plus the new one.
    ASSERT_TRUE(WaitFor([&] { return !dialog.Items.empty() && dm.OpenBills->Count() == 2; }));
    EXPECT_TRUE(dialog.Items[0].IsDone());
    TCustBillItem* placed = nullptr;
    // The order number in the receipt is the BillId under which the new order is filed in the open
    // list.
    ASSERT_TRUE(dm.OpenBills->FindBill(dialog.Items[0].OrderNo, placed));
    EXPECT_EQ(placed->Symbol, "EURUSD");
    EXPECT_DOUBLE_EQ(placed->OpenPrice, 1.10020);

    EXPECT_TRUE(dm.RefreshAccount());

    // The quote feed goes to the trading host of this login at its tick port.
    dm.RegisterTickTargets();
    dm.StartTickFeed(true);
    // A link on the simulated quote service proves that the feed used both the host of the chosen
    // line and the tick port from the distribution.
    EXPECT_TRUE(WaitFor([&] { return Server.Links(TSimServer::svQuote).size() == 1; }));
    dm.StartTickFeed(false);
}

TEST_F(AppDMSessionTest, FasterLineIsChosenByRealProbes)
{
    // Line A answers its probe late: B wins.
    Server.Stop();
    TSimServer slowA, fastB;
    // The delay applies to the probe message alone and to this server alone, so line A is
    // reachable but 60 ms slower to answer than line B.
    slowA.Scenario.CodeDelayMs.insert(TSimServer::ProbeCode, 60);
    TSimTradeTable::Install(slowA, Account);
    TSimTradeTable::Install(fastB, Account);
    ASSERT_TRUE(slowA.Listen(TSimServer::svTrade, 0, { kLineA }));
    // The second server must take the same port number on the other address, because the
    // distribution holds one trade port for both lines of a server.
    ASSERT_TRUE(fastB.Listen(TSimServer::svTrade, slowA.Port(TSimServer::svTrade), { kLineB }));
    const int port = slowA.Port(TSimServer::svTrade);
    WriteDistribution(AppDir(), [&](TSoftDistribution& d) {
        d.TradeHost = "127.0.0.1", d.TradeHostB = "127.0.0.2", d.TradePort = port, d.TickPort = 1;
    });
    TAppDM& dm = Create();
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg)) << msg.toStdString();
    EXPECT_EQ(line, 2);
    EXPECT_EQ(dm.Config->KVX_Host, "127.0.0.2");
}

TEST_F(AppDMSessionTest, LiveAccountUnknownOnServerTwoLogsInOnServerThree)
{
    TSimServer other;
    TSimAccount stranger;
    stranger.CustId = "X9";
    // The table is installed before the fields of stranger are changed further down. The second
    // half of the test relies on the server reading the account at login time.
    TSimTradeTable::Install(other, stranger);
    ASSERT_TRUE(other.Listen(TSimServer::svTrade, 0));
    const int otherPort = other.Port(TSimServer::svTrade), port = TradePort();
    Distribution([&](TSoftDistribution& d) {
        // The tick ports 2 and 3 are markers. No feed is started here, so nothing has to listen on
        // them, and the value in the configuration tells which server's record was used.
        d.TradeHost2 = "127.0.0.1", d.TradeHost2B = "127.0.0.2", d.TradePort2 = otherPort, d.TickPort2 = 2;
        d.TradeHost3 = "127.0.0.1", d.TradeHost3B = "127.0.0.2", d.TradePort3 = port, d.TickPort3 = 3;
    });
    TAppDM& dm = Create();
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atLive, line, server, msg)) << msg.toStdString();
    // Server 2 knows the customer X9 alone, so it reports this account as unknown. That answer,
    // unlike a wrong password, lets the login move on to server 3.
    EXPECT_EQ(server, 3);
    EXPECT_EQ(dm.Config->Trade_Port, port);
    EXPECT_EQ(dm.Config->Tick_Port, 3);

    // A wrong password on server 2 is reported and nothing else is tried.
    stranger.CustId = Account.CustId;
    stranger.PasswordHash = "other";
    const int logins = Account.Logins;
    line = 0;
    EXPECT_FALSE(Login(dm, TAppDM::atLive, line, server, msg, "wrong"));
    EXPECT_EQ(msg, dm.Resources->GetResourceByNo(QString(), 20005, QString::fromUtf8("帐号或密码错误，登录失败.")));
    // This counter belongs to the account served as server 3, so an unchanged value shows that no
    // login took place there.
    EXPECT_EQ(Account.Logins, logins);
    other.Stop();
}

TEST_F(AppDMSessionTest, StepThatFailsThreeTimesEndsTheLoad)
{
    int sysParamRequests = 0;
    // SetUp() has already installed the normal handlers. This entry takes the place of the one for
    // system parameters, and the other messages keep working.
    Server.TradeHandlers.insert(MsgGetSysParams, [&](TSimLink& link, const TSimRequest& r) {
        ++sysParamRequests;
        // The body of an error reply is the error code as four bytes, lowest byte first.
        QByteArray code(4, '\0');
        qToLittleEndian<qint32>(20001, code.data());
        Server.Reply(link, r, TSimTradeTable::ErrorReplyCode, code);
    });
    Distribution();
    TAppDM& dm = Create();
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg));
    std::vector<int> steps;
    int done = 0;
    // The callback for the number of steps is left empty, which the load has to accept. The done
    // callback must stay silent when the load fails.
    EXPECT_FALSE(dm.LoadAccountData(msg, {}, [&](TAppDM*) { ++done; }, [&](TAppDM*, int s) { steps.push_back(s); }));
    EXPECT_EQ(sysParamRequests, 3);
    // Step 1 is announced again for each of its three attempts, and step 2 is not reached.
    EXPECT_EQ(steps, (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(msg.isEmpty());
}

// No quote feed runs: the figures must come from the load itself.
TEST_F(AppDMSessionTest, AccountFiguresFollowTheLoadedOrdersOnAQuietMarket)
{
    // The margins in use are 1000 and 1500 on the open orders and 2000 on the pending one, giving
    // 2500 without the pending order and 4500 with it. Profit is 250 - 40 = 210.
    TCustBillItem* open = Account.OpenBills.GetItem(0);
    open->usedMrg = 1000;
    open->MTMpl = 250;
    open->Comm = -10;
    TCustBillItem* second = Account.OpenBills.AddBill(Account.NextBillId());
    second->CustId = Account.CustId, second->Symbol = "USDJPY", second->State = 1;
    second->usedMrg = 1500, second->MTMpl = -40;
    Account.PendBills.GetItem(0)->usedMrg = 2000;
    auto* pendMrg = static_cast<TSYSParamItem*>(Account.Params.Add());
    pendMrg->ParamId = "PendBillUseMrg", pendMrg->State = 1;

    struct Case {
        const char* pendBillUseMrg;
        double usedMrg;
    } cases[] = { { "0", 2500 }, { "1", 4500 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pendBillUseMrg);
        // pendMrg points into the simulated account, so the changed value is what the server sends
        // in the next load. It has to be set before the login of this round.
        pendMrg->ParamValue = c.pendBillUseMrg;
        FDM.reset();
        Distribution();
        TAppDM& dm = Create();
        // What an account view reads when it is told of the change.
        std::vector<double> seenUsed;
        // Connected before the login, so that change events raised during the load are recorded
        // too, each with the margin a view would read at that moment.
        QObject::connect(dm.Trading.get(), &TClientTrading::OnCustomerChange,
            [&] { seenUsed.push_back(dm.Customer->usedMrg); });
        int line = 0, server = 0;
        QString msg;
        ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg)) << msg.toStdString();
        ASSERT_TRUE(dm.LoadAccountData(msg)) << msg.toStdString();

        const TCustomerItem& cust = *dm.Customer;
        // Balance 10000, profits of 250 and -40 and a commission of -10 give an equity of 10200.
        // The usable margin is then 7700 in the first round and 5700 in the second.
        const double equity = 10000 + 250 - 10 - 40;
        EXPECT_DOUBLE_EQ(cust.usedMrg, c.usedMrg);
        EXPECT_DOUBLE_EQ(cust.MTMpl, 210);
        EXPECT_DOUBLE_EQ(cust.Equity, equity);
        EXPECT_DOUBLE_EQ(cust.usblMrg, equity - c.usedMrg);
        EXPECT_EQ(cust.OpenTrades, c.usedMrg == 2500 ? 2 : 3);
        // The level is a percentage rounded to two decimals: 10200 / 2500 gives 408, and 10200 /
        // 4500 gives 226.67.
        EXPECT_DOUBLE_EQ(cust.MarginLevel(), std::nearbyint(equity / c.usedMrg * 100 * 100) / 100);
        ASSERT_FALSE(seenUsed.empty());
        // Earlier events may carry a margin from before the orders arrived. The last one has to
        // carry the final figure, because without a quote feed no later event would correct the
        // view.
        EXPECT_DOUBLE_EQ(seenUsed.back(), c.usedMrg) << "the last change event comes after the orders";
    }
}

// One text table serves the login, the password change and the order
// receipts; a code without a text of its own must not carry one kind's text
// over to another.
TEST_F(AppDMSessionTest, ErrorTextsOfDifferentKindsDoNotShareACode)
{
    int receiptError = 0;
    // The handler captures receiptError by reference and reads it at each request, so the loop
    // below can change the code without installing a new handler.
    Server.TradeHandlers.insert(MsgModifyOrder, [&](TSimLink& link, const TSimRequest& r) {
        TOrderReceiptRec receipt;
        receipt.OrderNo = "B2001";
        receipt.Status = 5002;
        receipt.ErrorCode = uint16_t(receiptError);
        // A rejected change is still answered with MsgOk. The failure travels inside the receipt,
        // in its status and error code, whereas the password change below uses an error reply.
        Server.Reply(link, r, MsgOk, receipt.ToBytes());
    });
    int passwordError = 0;
    Server.TradeHandlers.insert(MsgChangePassword, [&](TSimLink& link, const TSimRequest& r) {
        QByteArray code(4, '\0');
        qToLittleEndian<qint32>(passwordError, code.data());
        Server.Reply(link, r, TSimTradeTable::ErrorReplyCode, code);
    });
    Distribution();
    TAppDM& dm = Create();
    int line = 0, server = 0;
    QString loginMsg;
    // No such account type: the login's text goes in under code 0.
    ASSERT_FALSE(dm.Login(Account.CustId, "123456", 7, line, server, loginMsg));
    // The failed login has now used its own text for code 0. The first row of the table below
    // would show this text if it had been kept under the bare code.
    EXPECT_EQ(loginMsg, QStringLiteral("帐号或密码错误，登录失败."));
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg)) << msg.toStdString();
    ASSERT_TRUE(dm.LoadAccountData(msg)) << msg.toStdString();

    // Codes 0 and 4242 expect the fallback text of each kind of request, while 20005 expects the
    // table's own text for both.
    struct Case {
        int code;
        const char* receiptText;
        const char* passwordText;
    } cases[] = {
        { 0, "交易发生未知错误.", "修改密码失败" },
        { 4242, "交易发生未知错误.", "修改密码失败" },
        // A code the table knows means the same to every kind.
        { 20005, "密码错误,登录失败", "密码错误,登录失败" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        receiptError = passwordError = c.code;
        QString receiptMsg, passwordMsg;
        // The order change is asked first and the password change second, with the same code. Had
        // the receipt's fallback been stored for that code, the second message would show it.
        EXPECT_FALSE(dm.Trading->ModifyOrder(*dm.OpenBills->GetItem(0), receiptMsg));
        EXPECT_EQ(receiptMsg, QString::fromUtf8(c.receiptText));
        EXPECT_FALSE(dm.Trading->ChangePassword(Account.CustId, 0, "0123456789abcdef", passwordMsg));
        EXPECT_EQ(passwordMsg, QString::fromUtf8(c.passwordText));
    }
}

TEST_F(AppDMSessionTest, FullAccountLoads)
{
    // The numbers are the products, open orders and pending orders the account holds after the
    // call, so the loaded lists must match them exactly, with no starting rows on top.
    TSimFullAccount::Fill(Account, 200, 1000, 200);
    Distribution();
    TAppDM& dm = Create();
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg));
    ASSERT_TRUE(dm.LoadAccountData(msg)) << msg.toStdString();
    EXPECT_EQ(dm.Products->Count(), 200);
    EXPECT_EQ(dm.OpenBills->Count(), 1000);
    EXPECT_EQ(dm.PendBills->Count(), 200);
}

TEST_F(AppDMSessionTest, RegistrationConnectsToServerOneOrSaysWhyNot)
{
    Distribution();
    TAppDM& dm = Create();
    QString msg;
    // This works without a login: the call itself picks a line of server 1, stores its address in
    // the configuration and connects.
    ASSERT_TRUE(dm.PrepareRegistration(msg)) << msg.toStdString();
    EXPECT_TRUE(dm.Trading->IsConnected());
    EXPECT_EQ(dm.Config->Trade_Port, TradePort());
    // The module that is connected is destroyed before the server stops, so the second half starts
    // with a new module and no open connection.
    FDM.reset();

    // Identical hosts pass the probe unasked; the connect itself then fails.
    Server.Stop();
    Distribution([](TSoftDistribution& d) { d.TradeHostB = d.TradeHost; });
    TAppDM& down = Create();
    EXPECT_FALSE(down.PrepareRegistration(msg));
    EXPECT_EQ(msg, down.Resources->GetResourceByNo(QString(), ErrNetwork,
                       QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时")));
    EXPECT_FALSE(down.Trading->IsConnected());
}

} // namespace

namespace {

// Stands in for a real statement view and notes what it was given: one entry per statement in
// Names and in Sources, and a running total of failed sources.
class TRecordingView final : public TStatementView {
public:
    void ShowStatement(TStatementData& Data, bool Design) override
    {
        Names << Data.ReportName;
        QStringList sources;
        for (const TStatementSource& s : Data.Sources)
            sources << s.Name;
        // The source names are joined in the order they arrive, so the comparison in the test
        // covers their order as well as their presence.
        Sources << sources.join(',');
        Failed += Data.FailedSources().size();
        DesignSeen = Design;
    }
    QStringList Names, Sources;
    int Failed = 0;
    // Starts as true so that the final check for false can pass only if ShowStatement() was called
    // with Design off.
    bool DesignSeen = true;
};

} // namespace

TEST_F(AppDMSessionTest, StatementsAreBuiltFromTheLoggedInAccount)
{
    Distribution();
    TAppDM& dm = Create();
    TRecordingView view;
    dm.ShowCustomerStatement(0, 1); // no view yet: nothing happens
    // The view is a local object handed over by address; it stays owned by the test and must exist
    // while statements are shown.
    dm.SetStatementView(&view);
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(Login(dm, TAppDM::atPractice, line, server, msg));
    ASSERT_TRUE(dm.LoadAccountData(msg)) << msg.toStdString();
    dm.ShowCustomerStatement(0, 100000);
    dm.ShowActivityStatement(0, 100000);
    EXPECT_EQ(view.Names, (QStringList { "kvx_RptCustSingle", "kvx_RptCustTrade" }));
    // value() returns an empty string when a statement was not shown, so a missing one fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(view.Sources.value(0), "DBCompany,DBCustomer,DBFundSummary,DBHistoryList,DBCustBills,DBCustPendBills");
    EXPECT_EQ(view.Sources.value(1), "DBCompany,DBCustomer,DBFundSummary,DBFundList");
    EXPECT_EQ(view.Failed, 0);
    EXPECT_FALSE(view.DesignSeen);
}
