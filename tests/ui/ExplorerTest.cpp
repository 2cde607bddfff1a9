// The main window against the simulated server: construction, rights,
// start-up order, the tick road, the status line and the server's quit.
#include "ExplorerFixture.h"

#include "UBroadcastDlg.h"
#include "UClientTrading.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "UQMAccountInfoGrid.h"
#include "UQMOrderGridS.h"
#include "UQMRateGrid.h"
#include "USYSParams.h"
#include "UTradeMessages.h"
#include "TestLog.h"

#include <stdexcept>

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Changes a parameter of the simulated account in place, so it is called before LogIn. An unknown
// id fails the test instead of being added, so a misspelt one cannot pass unnoticed.
void SetParam(TSYSParams& params, const QString& id, const QString& value)
{
    for (int i = 0; i < params.Count(); ++i) {
        auto* p = static_cast<TSYSParamItem*>(params.Items(i));
        if (p->ParamId == id) {
            p->ParamValue = value;
            p->State = 1;
            return;
        }
    }
    ADD_FAILURE() << "no parameter " << id.toStdString();
}

} // namespace

TEST_F(ExplorerFixture, ConstructionBuildsPagesGridsAndCaption)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    // Looked up the same way for the expected caption, so the check does not depend on the wording
    // in the resources.
    const QString practice =
        DM->Resources->GetResource(QString(), QStringLiteral("PRACTICE"), QStringLiteral("PRACTICE"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velquor Demo (%1) C1001(Test)").arg(practice));
    EXPECT_EQ(w.pgBottom->count(), 5);
    // Both products are numbered below 1000 here, so both land on the trading board; the next test
    // moves one of them away.
    EXPECT_EQ(w.RateGrid->Rows().size(), 2u);
    EXPECT_EQ(w.OrderGrid->DataRowCount(), DM->OpenBills->Count());
    EXPECT_EQ(w.dtHistStartDate->date(), QDate::currentDate());
    EXPECT_EQ(w.dtHistStartTime->time(), QTime(0, 0, 0));
    EXPECT_EQ(w.dtHistEndTime->time(), QTime(23, 59, 59));
    EXPECT_EQ(w.AdvGlowButton1->property("Tag").toInt(), 99);
    EXPECT_EQ(Charts->BlankCharts, 1);
    EXPECT_EQ(Charts->Port, 1);
    // No product numbered 1000 or more: the trading board fills the page
    // control without tabs.
    EXPECT_FALSE(w.RefBoardShown());
    EXPECT_FALSE(w.pgTicks->tabBar()->isVisible());
    EXPECT_EQ(w.pgTicks->currentIndex(), 0);
    // Nothing reaches the quote feed before the start-up timer.
    EXPECT_EQ(DM->TickContainer->ObserverCount(), 0);
    EXPECT_FALSE(Codes.contains(quint16(MsgClientReady)));
    // Armed but not yet fired: nothing after Open runs the event loop, so the checks above see the
    // state before start-up.
    EXPECT_TRUE(w.Timer_Idle.isActive());
    EXPECT_EQ(w.Timer_Idle.interval(), 2000);
}

TEST_F(ExplorerFixture, LiveAccountCaptionAndReferenceBoard)
{
    Account.Customer.itype = 1;
    // 1000 is the lowest number that belongs to the reference board. With two products, moving the
    // second leaves one row on each board.
    static_cast<TProductItem*>(Account.Products.Items(1))->Seq = 1000;
    ASSERT_TRUE(LogIn());
    // Set on the loaded customer as well, and before Open, because the caption is built with the
    // window.
    DM->Customer->itype = 1;
    TfrmExplorer& w = Open();
    const QString live = DM->Resources->GetResource(QString(), QStringLiteral("LIVE"), QStringLiteral("LIVE"));
    EXPECT_TRUE(w.windowTitle().contains(QLatin1Char('(') + live + QLatin1Char(')')));
    EXPECT_TRUE(w.RefBoardShown());
    EXPECT_EQ(w.RefRateGrid->Rows().size(), 1u);
    EXPECT_EQ(w.RateGrid->Rows().size(), 1u);
}

// Wiring and enabling are separate results of bCanTrade. 0 gives no handlers and disabled actions,
// 1 gives handlers and enabled actions, and 2 leaves the actions enabled but wires no handlers, so
// a double-click on the board asks for nothing.
TEST_F(ExplorerFixture, TradeRightsSteerEventsAndActions)
{
    struct TCase {
        int CanTrade;
        bool Wired;
        bool Disabled;
    };
    for (const TCase c : { TCase { 0, false, true }, TCase { 1, true, false }, TCase { 2, false, false } }) {
        SCOPED_TRACE(c.CanTrade);
        // Changed on the server's side, so it takes a new login to bring the value to the window.
        Account.Customer.bCanTrade = c.CanTrade;
        ASSERT_TRUE(LogIn());
        TfrmExplorer& w = Open();
        // The conversion to bool tells whether a handler is assigned, without calling it.
        EXPECT_EQ(bool(w.RateGrid->OnSymbolTrade), c.Wired);
        EXPECT_EQ(bool(w.OrderGrid->OnBillCloseTradeEvent), c.Wired);
        EXPECT_EQ(bool(w.OrderGrid->OnBillStopLimit), c.Wired);
        EXPECT_EQ(bool(w.ChartMng->OnSymbolTrade), c.Wired);
        for (QAction* a : { w.actTrade_New, w.actTradePend_New, w.actTrade_Close, w.actTrade_StopLimitDel })
            EXPECT_EQ(a->isEnabled(), !c.Disabled) << a->objectName().toStdString();
        // A double-click on a board row asks for a trade only with the right.
        w.RateGrid->DataCellDblClick(0, TQMRateGrid::colName);
        EXPECT_EQ(w.TradeRequests, c.Wired ? 1 : 0);
        // The next LogIn replaces DM, and the old window must be gone by then because it still
        // refers to the old one.
        CloseAll();
    }
}

TEST_F(ExplorerFixture, DisablePendBillAndPayMenu)
{
    SetParam(Account.Params, QStringLiteral("DisablePendBill"), QStringLiteral("1"));
    // WriteFolder copies this into Distribution.dst, so it has to be emptied before LogIn. An
    // empty host is what hides miPay2.
    TradeHost5B.clear();
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    EXPECT_FALSE(w.actTradePend_New->isEnabled());
    // The contrast to the line above: the parameter takes away pending orders, not market orders.
    EXPECT_TRUE(w.actTrade_New->isEnabled());
    EXPECT_FALSE(w.miPay2->isVisible());
}

TEST_F(ExplorerFixture, StartUpRunsInOrder)
{
    ASSERT_TRUE(LogIn());
    // The number of requests the login made is also the index of the next one. If the login made
    // 12, at indexes 0 to 11, MsgClientReady must be found at 12.
    const qsizetype loaded = Codes.size();
    ASSERT_GT(loaded, 0);
    TfrmExplorer& w = Open();
    EXPECT_TRUE(w.actTrade_CloseALL->isVisible());
    // Changed after the window was built with the action visible, so the check further down shows
    // that the timer handler applies it.
    DM->BatchCloseAll = false;
    w.Timer_IdleTimer();
    EXPECT_FALSE(w.Timer_Idle.isActive());
    // The three lists, then the window.
    EXPECT_EQ(DM->TickContainer->ObserverCount(), 4);
    EXPECT_TRUE(DM->TickContainer->Active());
    EXPECT_EQ(Charts->OpenedSymbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(Charts->OpenedPeriod, 30);
    EXPECT_FALSE(w.actTrade_CloseALL->isVisible());
    // 6501 reaches the server after every account-load request; its answer
    // (the mails) opens the broadcast viewer.
    ASSERT_TRUE(WaitFor([&] { return Codes.contains(quint16(MsgClientReady)); }));
    EXPECT_EQ(Codes.indexOf(quint16(MsgClientReady)), loaded);
    EXPECT_TRUE(WaitFor([&] { return w.BroadcastDlg->isVisible(); }));
    // A second run of the timer changes nothing.
    w.Timer_IdleTimer();
    // Still four: a repeated run must not register the same observers again, or ticks would be
    // handled twice.
    EXPECT_EQ(DM->TickContainer->ObserverCount(), 4);
}

TEST_F(ExplorerFixture, TicksReachBoardsAndChartsAndFiguresOnlyWhenOrdersMove)
{
    // No pending order: a USDJPY tick moves none of the customer's orders.
    Account.PendBills.Clear();
    // These two texts come out as the numbers LastA and LastB of the chart tick. "2.5" becomes
    // 2.5, and "x", which is no number, becomes 0.
    static_cast<TProductItem*>(Account.Products.Items(1))->reserved_3 = QStringLiteral("2.5");
    static_cast<TProductItem*>(Account.Products.Items(1))->reserved_4 = QStringLiteral("x");
    TfrmExplorer& w = Started();
    // Draws the line from the current figures first, so that a later difference can only come from
    // a tick.
    w.UpdateStatusLine();
    const QString before = w.lblCustInfo->text();
    const double equity = DM->Customer->Equity;

    PushTick(QStringLiteral("USDJPY"), 151.000, 151.030);
    ASSERT_TRUE(WaitFor([&] { return Charts->Ticks == 1; }));
    EXPECT_EQ(Charts->LastA, 2.5);
    EXPECT_EQ(Charts->LastB, 0.0);
    EXPECT_EQ(w.lblCustInfo->text(), before);
    EXPECT_EQ(DM->Customer->Equity, equity);

    PushTick(QStringLiteral("EURUSD"), 1.20000, 1.20020);
    ASSERT_TRUE(WaitFor([&] { return Charts->Ticks == 2; }));
    // EURUSD does move the customer's orders, so the same road must now change both the equity and
    // the text.
    EXPECT_NE(DM->Customer->Equity, equity);
    EXPECT_NE(w.lblCustInfo->text(), before);

    // A symbol without a product still reaches the chart, with zeros.
    TTickRec unknown {};
    SetTickSymbol(unknown, QStringLiteral("XAUUSD"));
    // Called directly rather than through the server, so the result is there on return and no wait
    // is needed.
    w.TickUpdate(w.Observer.get(), &unknown);
    EXPECT_EQ(Charts->Ticks, 3);
    EXPECT_EQ(Charts->LastA, 0.0);
}

// The limit here is a margin level of 90 %, and only values below it are red: 8999 of 10000 is
// 89.99 % and red, 9000 of 10000 is exactly 90 % and not. With nothing used, equity 0 must not
// count as a low level.
TEST_F(ExplorerFixture, StatusLineTurnsRedBelowForceSellPlusTwenty)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    TCustomerItem& c = *DM->Customer;
    struct TCase {
        double Equity, Used;
        bool Red;
    };
    for (const TCase t : { TCase { 0, 0, false }, TCase { 8999, 10000, true }, TCase { 9000, 10000, false },
             TCase { 50, 10000, true } }) {
        c.Equity = t.Equity;
        c.usedMrg = t.Used;
        SCOPED_TRACE(c.MarginLevel());
        const QString text = w.StatusLineText();
        EXPECT_EQ(text.startsWith(QStringLiteral("<font color=\"#FF0000\">")), t.Red);
    }
    // usedMrg is still 10000 from the last case, so the level is 9000 / 10000 = 90.00 %.
    c.Equity = 9000;
    EXPECT_TRUE(w.StatusLineText().contains(QStringLiteral("风险率 <B>90.00%</B>")));
}

TEST_F(ExplorerFixture, StatusLineEscapesServerText)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    // Replaced only after the login, which needs the real id. The label shows its text as markup,
    // so an unescaped tag would be interpreted instead of displayed.
    DM->Customer->CustId = QStringLiteral("<img src=x>");
    w.UpdateStatusLine();
    EXPECT_TRUE(w.lblCustInfo->text().contains(QStringLiteral("&lt;img src=x&gt;")));
    EXPECT_FALSE(w.lblCustInfo->text().contains(QStringLiteral("<img")));
}

TEST_F(ExplorerFixture, StatusLineShowsTheTradingLinkDownAndBack)
{
    // Created before the login so that the counts at the end cover the whole run: exactly one
    // "down" and one "back" means neither was logged repeatedly.
    TLogCapture log;
    TfrmExplorer& w = Started();
    const QString notice = QStringLiteral("网络连接无效或操作超时");
    const auto shown = [&] { return w.lblCustInfo->text(); };
    w.UpdateStatusLine();
    ASSERT_TRUE(WaitFor([&] { return shown().contains(QStringLiteral("余额")); }));
    EXPECT_FALSE(shown().contains(notice));

    // Cuts the existing trading links only. The server goes on listening, which the reconnect
    // below depends on.
    Server.CloseLinks(TSimServer::svTrade);
    ASSERT_TRUE(WaitFor([&] { return shown().contains(notice); }));
    EXPECT_TRUE(shown().contains(QStringLiteral("余额"))) << "the figures stay";
    EXPECT_TRUE(w.LinkDown());

    // The account refresh finds the link down and connects again.
    w.sButton2->click();
    ASSERT_TRUE(WaitFor([&] { return !shown().contains(notice); }));
    EXPECT_FALSE(w.LinkDown());
    EXPECT_TRUE(shown().contains(QStringLiteral("余额")));
    EXPECT_EQ(log.CountContaining(QStringLiteral("trading link down")), 1);
    EXPECT_EQ(log.CountContaining(QStringLiteral("trading link back")), 1);
}

TEST_F(ExplorerFixture, ChangeEventsRebuildGrids)
{
    TfrmExplorer& w = Started();
    DM->OpenBills->Clear();
    // Clearing the list does not announce itself here; the signal makes the grid rebuild. The
    // check follows at once, so the rebuild must be finished when the emit returns.
    Q_EMIT DM->Trading->OnOpenBillsChange(DM->Trading.get());
    EXPECT_EQ(w.OrderGrid->DataRowCount(), 0);
    DM->Customer->FirstName = QStringLiteral("Renamed");
    Q_EMIT DM->Trading->OnCustomerChange(DM->Trading.get());
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("(Renamed)")));
}

TEST_F(ExplorerFixture, ServerQuitEndsModalDialogAndLoopWithoutAsking)
{
    TRecordingPrompt prompt;
    auto& w = Started();
    const int observers = DM->TickContainer->ObserverCount();
    bool dialogReturned = false, timedOut = false;
    // Fires once exec() below is running, so the dialog's loop is nested inside the main one and
    // the quit has to end both.
    QTimer::singleShot(0, &w, [&] {
        QDialog modal(&w);
        // Scheduled before modal.exec(), which blocks; the timer then fires inside the dialog's
        // own loop.
        QTimer::singleShot(20, &w, [&] { Server.PushTrade(MsgTerminate, QByteArray()); });
        modal.exec();
        dialogReturned = true;
    });
    // Turns a quit that never comes into a failure: after 3000 ms the loop ends with code 1
    // instead of hanging the test run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(3000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    guard.stop();
    EXPECT_TRUE(dialogReturned);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(prompt.Questions.isEmpty());
    // The window leaves the quote feed when it goes.
    Window.reset();
    EXPECT_EQ(DM->TickContainer->ObserverCount(), observers - 1);
    PushTick(QStringLiteral("EURUSD"), 1.3, 1.3002);
    // The condition is never true, so this just runs the event loop for 50 ms and gives the tick
    // time to arrive with the window gone.
    WaitFor([] { return false; }, 50);
}

// Needs no fixture, as AppException is called without a window. The text must reach the log while
// the recording prompt stays empty.
TEST(ExplorerLogTest, AppExceptionIsLoggedNotShown)
{
    TLogCapture log;
    TRecordingPrompt prompt;
    TfrmExplorer::AppException(std::runtime_error("boom"));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Application Error: boom")));
    EXPECT_TRUE(prompt.Infos.isEmpty());
}
