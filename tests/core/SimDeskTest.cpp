// The demo's simulated dealing desk against the terminal's data module: it
// deals at the prices it streams, books results and times, and keeps the
// customer's password hash.
#include "AppDMTestUtil.h"
#include "ReceiptCollector.h"
#include "NetTestUtil.h"
#include "ToolsUtils.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USimAccount.h"
#include "USimDeskAccount.h"
#include "USimServer.h"
#include "USimTicks.h"
#include "USimTradeTable.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

constexpr int kWaitMs = 3000;

bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) { return WaitUntil(done, ms); }

// Scales, rounds to a whole number and scales back. In the default rounding mode nearbyint takes
// ties to the even neighbour: Round(0.125, 2) goes through 12.5 to 12 and gives 0.12.
double Round(double v, int n)
{
    const double f = std::pow(10.0, n);
    return std::nearbyint(v * f) / f;
}

// Runs the desk and the terminal's data module against each other over loopback. Account is the
// desk's own state: the trade table works on it, the feed moves its product prices, and the tests
// read it directly to learn what the terminal ought to show.
class SimDeskTest : public AppDMFixture {
protected:
    void SetUp() override
    {
        AppDMFixture::SetUp();
        TSimDeskAccount::Fill(Account);
        Account.AccountType = 1;
        // The desk's clock follows this machine's time zone, so that the calendar day asked for in
        // the history test is also the day the desk books under.
        Account.SetServerTimeZone(TSYSParams::SystemTimeZoneHours());
        TSimTradeTable::Install(Server, Account);
        // Port 0 lets the system pick a free port, so test runs side by side don't collide.
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0, { QHostAddress(QStringLiteral("127.0.0.1")) }));
        ASSERT_TRUE(Server.Listen(TSimServer::svQuote, 0, { QHostAddress(QStringLiteral("127.0.0.1")) }));
        Feed.Seed(7);
        Feed.Follow(Account.Products);
        // The real port numbers are known only once both Listen calls have succeeded, and they
        // have to be in the distribution file before a test logs in.
        const int trade = Server.Port(TSimServer::svTrade), tick = Server.Port(TSimServer::svQuote);
        WriteDistribution(AppDir(), [&](TSoftDistribution& d) {
            d.TradeHost = d.TradeHostB = "127.0.0.1", d.TradePort = trade, d.TickPort = tick;
        });
    }
    void TearDown() override
    {
        // The terminal goes first, so that it is gone before the server it is connected to stops.
        FDM.reset();
        Server.Stop();
        AppDMFixture::TearDown();
    }

    // Logged in as the demo does (practice) and loaded.
    TAppDM& LogIn(const char* password = "123456")
    {
        TAppDM& dm = CreateDM();
        dm.Trading->ReplyTimeout = 2000;
        int line = 0, server = 0;
        QString msg;
        // LoadAccountData runs only if Login succeeded. EXPECT is used because ASSERT can't appear
        // in a function that returns a value; after a failure the caller still gets the module and
        // goes on.
        EXPECT_TRUE(dm.Login(Account.CustId, QLatin1String(password), TAppDM::atPractice, line, server, msg)
            && dm.LoadAccountData(msg))
            << msg.toStdString();
        return dm;
    }

    // A few steps of the walk, then until the terminal shows the desk's quote.
    void Stream(TAppDM& dm, int steps)
    {
        for (int i = 0; i < steps; ++i)
            Server.PushQuote(TSimTickFeed::QuoteCommand, Feed.Step());
        // Compares bid and ask exactly and for each product, so a test may afterwards take the
        // terminal's prices as the desk's. A failing ASSERT here leaves only Stream, not the test
        // that called it.
        ASSERT_TRUE(WaitFor([&] {
            for (int i = 0; i < Account.Products.Count(); ++i) {
                const TProductItem* p = Account.Products.GetItem(i);
                const TProductItem* shown = dm.Products->ItemBySymbol(p->Symbol);
                if (!shown || shown->Bid != p->Bid || shown->Ask != p->Ask)
                    return false;
            }
            return true;
        }));
    }

    TSimServer Server;
    TSimAccount Account;
    // Built from Server, so it is declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    TSimTickFeed Feed { Server };
};

} // namespace

TEST_F(SimDeskTest, DemoAccountIsLiveWithADesksProductsOnBothBoards)
{
    TAppDM& dm = LogIn();
    EXPECT_EQ(dm.Customer->itype, 1);
    EXPECT_EQ(dm.Customer->password, PasswordHash16(QStringLiteral("123456")));
    QStringList trading, reference;
    for (int i = 0; i < dm.Products->Count(); ++i) {
        // Integer division puts Seq 1000 to 1999 on the reference board: 1005 / 1000 is 1, while
        // 12 / 1000 is 0 and counts as trading. The check below ties State 1 to exactly the
        // products with Seq under 1000.
        const TProductItem* p = dm.Products->GetItem(i);
        (p->Seq / 1000 == 1 ? reference : trading) << p->Symbol;
        EXPECT_EQ(p->State == 1, p->Seq < 1000) << p->Symbol.toStdString();
    }
    for (const char* s : { "EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "EURJPY", "XAUUSD" })
        EXPECT_TRUE(trading.contains(QLatin1String(s))) << s;
    EXPECT_TRUE(reference.contains(QStringLiteral("USDX")));
    EXPECT_TRUE(reference.contains(QStringLiteral("USDCNY")));
}

TEST_F(SimDeskTest, OrdersFillAndCloseAtTheStreamedPricesAndBookTheResult)
{
    TAppDM& dm = LogIn();
    dm.RegisterTickTargets();
    // The feed has to run before the first Stream call, which waits until the pushed quotes show
    // up in the terminal.
    dm.StartTickFeed(true);
    TReceiptCollector receipts;
    dm.Trading->SetActiveOrderDialog(&receipts);
    // Profit factors by hand: USD-quoted 1, USD first 1/ask, a yen cross
    // through USD/JPY's ask, all to four decimals.
    const struct {
        const char* Symbol;
        int Side;
        int Qty;
        std::function<double(TAppDM&)> Rate;
    } cases[] = {
        { "EURUSD", 1, 1, [](TAppDM&) { return 1.0; } },
        { "USDJPY", 0, 2, [](TAppDM& d) { return Round(1 / d.Products->ItemBySymbol("USDJPY")->Ask, 4); } },
        { "EURJPY", 1, 1, [](TAppDM& d) { return Round(1 / d.Products->ItemBySymbol("USDJPY")->Ask, 4); } },
        { "XAUUSD", 0, 3, [](TAppDM&) { return 1.0; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Symbol);
        Stream(dm, 5);
        // Points into the live product list, so its prices change with each Stream call. That is
        // why the opening price is copied out now and the closing price is read only after the
        // second walk.
        const TProductItem* shown = dm.Products->ItemBySymbol(QLatin1String(c.Symbol));
        ASSERT_NE(shown, nullptr);
        // Side 1 is a buy: it opens at the ask and closes at the bid. Side 0 opens at the bid and
        // closes at the ask, so both sides pay the spread.
        const double open = c.Side == 1 ? shown->Ask : shown->Bid;
        const int lot = shown->DAmount;
        TCustBillItem order;
        order.CustId = dm.Customer->CustId;
        order.Symbol = QLatin1String(c.Symbol);
        order.itype = c.Side;
        order.stype = "MO";
        order.Qty = c.Qty;
        QString msg;
        // Emptied before each send, so that Items[0] is the receipt of this order and not of an
        // earlier one.
        receipts.Items.clear();
        const int openBefore = dm.OpenBills->Count();
        ASSERT_TRUE(dm.Trading->SendNewOrder(order, msg));
        // The receipt and the new open bill are separate results, so the wait covers both before
        // either is read.
        ASSERT_TRUE(WaitFor([&] { return !receipts.Items.empty() && dm.OpenBills->Count() == openBefore + 1; }));
        ASSERT_TRUE(receipts.Items[0].IsDone());
        EXPECT_DOUBLE_EQ(receipts.Items[0].Price, open);
        TCustBillItem* placed = nullptr;
        ASSERT_TRUE(dm.OpenBills->FindBill(receipts.Items[0].OrderNo, placed));
        // Copied because the bill leaves OpenBills when it is closed, and placed must not be used
        // to reach it after that.
        const QString billId = placed->BillId;
        EXPECT_DOUBLE_EQ(placed->OpenPrice, open);
        EXPECT_EQ(placed->Amount, c.Qty * lot);
        // Times count in days, so 1.0 / 1440 allows one minute of difference.
        EXPECT_NEAR(placed->dtOpen, Account.ServerNow(), 1.0 / 1440);

        Stream(dm, 7);
        const double close = c.Side == 1 ? shown->Bid : shown->Ask;
        const double diff = c.Side == 1 ? close - open : open - close;
        // Must be worked out before the close is sent, since Balance then changes. The rate uses
        // the USD/JPY ask after the second walk, the one in force at the close. Example for the
        // USDJPY case: with a lot of 100000, open 150.00, close 149.90 and ask 149.90, the rate is
        // 0.0067 and the gain 0.10 * 2 * 100000 * 0.0067 = 134.00.
        const double expected = dm.Customer->Balance + Round(diff * c.Qty * lot * c.Rate(dm), 2);
        TCustBillItem closing;
        closing.CustId = dm.Customer->CustId;
        closing.RefBillId = billId;
        closing.Symbol = QLatin1String(c.Symbol);
        closing.stype = "CT";
        closing.Qty = c.Qty;
        receipts.Items.clear();
        const int historyBefore = dm.Historys->Count();
        ASSERT_TRUE(dm.Trading->SendCloseOrder(closing, msg));
        // Receipt, history entry and balance must all have arrived. The balance is matched to
        // within half a cent, as sums of doubles need not be exactly equal.
        ASSERT_TRUE(WaitFor([&] {
            return !receipts.Items.empty() && dm.Historys->Count() == historyBefore + 1
                && std::fabs(dm.Customer->Balance - expected) < 0.005;
        })) << dm.Customer->Balance << " != " << expected;
        EXPECT_DOUBLE_EQ(receipts.Items[0].Price, close);
        EXPECT_FALSE(dm.OpenBills->FindBill(billId, placed));
        // The newly closed order is expected at the end of the history list.
        const TCustHistoryItem* h = dm.Historys->GetItem(dm.Historys->Count() - 1);
        EXPECT_EQ(h->OPENBILLID, billId);
        EXPECT_DOUBLE_EQ(h->OPENPRICE, open);
        EXPECT_DOUBLE_EQ(h->CLOSEPRICE, close);
        // The quotient can come out just below a whole number, and int alone would then cut off a
        // full pip.
        EXPECT_EQ(h->PIPS, int(std::nearbyint(diff / shown->dUnit)));
        EXPECT_NEAR(h->CLOSEDT, Account.ServerNow(), 1.0 / 1440);
        EXPECT_GE(h->CLOSEDT, h->OPENDT);
    }
    dm.StartTickFeed(false);
}

TEST_F(SimDeskTest, ClosedOrderIsInTheServersHistoryOfTheDay)
{
    TAppDM& dm = LogIn();
    TReceiptCollector receipts;
    dm.Trading->SetActiveOrderDialog(&receipts);
    TCustBillItem order;
    order.CustId = dm.Customer->CustId;
    order.Symbol = "GBPUSD";
    order.itype = 0;
    order.stype = "MO";
    order.Qty = 1;
    QString msg;
    ASSERT_TRUE(dm.Trading->SendNewOrder(order, msg));
    ASSERT_TRUE(WaitFor([&] { return !receipts.Items.empty(); }));
    const QString billId = receipts.Items[0].OrderNo;
    TCustBillItem closing;
    // Only the bill reference and the order type are set here; symbol and quantity keep their
    // defaults, unlike the close in the test above.
    closing.RefBillId = billId;
    closing.stype = "CT";
    ASSERT_TRUE(dm.Trading->SendCloseOrder(closing, msg));
    // The list was not cleared after the opening order, so the second receipt is the one for the
    // close.
    ASSERT_TRUE(WaitFor([&] { return receipts.Items.size() == 2; }));

    // The main window's search asks for this calendar day.
    const QDate today = QDate::currentDate();
    // A separate list, so that what is found comes from the server's answer and not from the
    // history the terminal already holds.
    TCustHistorys found;
    ASSERT_TRUE(dm.Trading->QueryHistoryRange(dm.Customer->CustId, 0, EncodeDateTime(today, QTime(0, 0, 0)),
        EncodeDateTime(today, QTime(23, 59, 59)), found));
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.GetItem(0)->OPENBILLID, billId);
    EXPECT_EQ(found.GetItem(0)->SYMBOL, "GBPUSD");
}

TEST_F(SimDeskTest, ChangedPasswordIsTheOneLoginsAndTheCustomerRecordCarry)
{
    {
        TAppDM& dm = LogIn();
        const QString fresh = PasswordHash16(QStringLiteral("Fresh77"));
        QString msg;
        ASSERT_TRUE(dm.Trading->ChangePassword(dm.Customer->CustId, 0, fresh, msg)) << msg.toStdString();
        // Fetches the record anew, so the hash compared next is the one the desk stored.
        ASSERT_TRUE(dm.Trading->GetCustomer(dm.Customer->CustId, *dm.Customer, msg));
        EXPECT_EQ(dm.Customer->password, fresh);
    }
    // Destroys the first terminal. The block above ends before this, so its reference can't be
    // used once the module is gone.
    FDM.reset();

    TAppDM& dm = CreateDM();
    int line = 0, server = 0;
    QString msg;
    EXPECT_FALSE(dm.Login(Account.CustId, QStringLiteral("123456"), TAppDM::atPractice, line, server, msg));
    // Still the login from the first block: a refused attempt is not counted.
    EXPECT_EQ(Account.Logins, 1);
    // The hash trims and upper-cases: the same password in lower case.
    EXPECT_TRUE(dm.Login(Account.CustId, QStringLiteral("fresh77"), TAppDM::atPractice, line, server, msg))
        << msg.toStdString();
    EXPECT_EQ(Account.Logins, 2);
}

TEST(MakeDistribution, WritesFundAndHomePagesAndRefusesOtherAddresses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Distribution.dst"));
    QProcess p;
    // Runs the built program and reads its file back through TSoftDistribution, so writer and
    // reader are checked against each other.
    p.start(QStringLiteral(VEL_BIN_DIR "/make-distribution"),
        { QStringLiteral("--fund-url"), QStringLiteral("http://127.0.0.1:4794/fund/"), QStringLiteral("--home-url"),
            QStringLiteral("https://127.0.0.1/"), file });
    ASSERT_TRUE(p.waitForFinished(5000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    TSoftDistribution d;
    ASSERT_TRUE(d.LoadFromFile(file));
    EXPECT_EQ(d.CustPayUrl, "http://127.0.0.1:4794/fund/");
    EXPECT_EQ(d.CustPayType, 0);
    EXPECT_EQ(d.CompHomepage, "https://127.0.0.1/");
    // No trade host was given on the command line, so this is the program's default.
    EXPECT_EQ(d.TradeHost, "127.0.0.1");

    // A wrong scheme, an address without a scheme and a fund type out of range. The output file is
    // passed each time, so the refusal can't be due to a missing argument.
    for (const QStringList& bad : { QStringList{ QStringLiteral("--fund-url"), QStringLiteral("file:///etc/passwd") },
             QStringList{ QStringLiteral("--home-url"), QStringLiteral("127.0.0.1") },
             QStringList{ QStringLiteral("--fund-type"), QStringLiteral("3") } }) {
        QProcess q;
        q.start(QStringLiteral(VEL_BIN_DIR "/make-distribution"), bad + QStringList{ dir.filePath("x.dst") });
        ASSERT_TRUE(q.waitForFinished(5000));
        EXPECT_EQ(q.exitCode(), 2) << bad.join(' ').toStdString();
    }
}
