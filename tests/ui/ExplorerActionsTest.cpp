// The main window's actions: fund menu routes, order selections, history
// range, exit question, chart commands and tool programs.
#include "ExplorerFixture.h"

#include "TGP.h"
#include "TfrmStockChart.h"
#include "UChartTools.h"
#include "UChartXPanel.h"
#include "UQMChartXMng.h"
#include "USimChartHistory.h"
#include "UCustomers.h"
#include "UFundMenuRules.h"
#include "UCustHistorys.h"
#include "UQMHistOrderGrid.h"
#include "UQMOrderGridS.h"
#include "UQMRateGrid.h"
#include "UTradeMessages.h"
#include "ToolsUtils.h"
#include "USysDebugLog.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace {

using R = TFundMenuRules;

// One row of the decision table: the customer's rights and the distribution settings, then the
// route and address expected from Pay and from BankCustody. An address is compared only where the
// route is not frNone.
struct TFundCase {
    const char* Name;
    int itype, bCanFund, PayType;
    const char* Host4B;
    const char* Host5;
    const char* Host5B;
    R::TRoute Pay;
    const char* PayUrl;
    R::TRoute Bank;
    const char* BankUrl;
};

// Pay goes by CustPayType: 0 gives the page, 1 the opener, and both 2 and 7 the shell. BankCustody
// reads its mode from TradeHost4B and falls back to TradeHost5 when that is no number. In "mode by
// server 5" the first is empty and the second "0", so the bank page is chosen. Without a usable
// mode or an address there is no route.
TEST(FundMenuRules, DecisionTable)
{
    const char* pay = "https://pay.example/in?c=%s";
    const TFundCase cases[] = {
        { "practice", 0, 1, 1, "1", "1", "https://bank/%s", R::frNone, "", R::frNone, "" },
        { "no fund right", 1, 0, 1, "1", "1", "https://bank/%s", R::frNone, "", R::frNone, "" },
        { "page", 1, 1, 0, "0", "", "https://bank/%s", R::frFundPage, pay, R::frFundPage, "https://bank/%s" },
        { "opener", 1, 1, 1, "1", "", "https://bank/%s", R::frOpenUrl, "https://pay.example/in?c=AB12",
            R::frOpenUrl, "https://bank/AB12" },
        { "shell", 1, 1, 2, "", "2", "https://bank/%s", R::frShell, "https://pay.example/in?c=AB12", R::frShell,
            "https://bank/%s" },
        { "mode by server 5", 1, 1, 7, "", "0", "https://bank/", R::frShell, "https://pay.example/in?c=AB12",
            R::frFundPage, "https://bank/" },
        { "mode 1 by server 5", 1, 1, 1, "x", "1", "bank/%s", R::frOpenUrl, "https://pay.example/in?c=AB12",
            R::frOpenUrl, "bank/AB12" },
        { "no mode", 1, 1, 1, "x", "y", "https://bank/", R::frOpenUrl, "https://pay.example/in?c=AB12", R::frNone,
            "" },
        { "no custody address", 1, 1, 1, "1", "1", "", R::frOpenUrl, "https://pay.example/in?c=AB12", R::frNone,
            "" },
    };
    for (const TFundCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomerItem cust;
        // Lower case on purpose: the expected addresses hold AB12. BankCustody fills in the id
        // only on the opener route, whereas Pay does so for the shell too; the page route keeps
        // its %s.
        cust.CustId = QStringLiteral("ab12");
        cust.itype = c.itype;
        cust.bCanFund = c.bCanFund;
        TSoftDistribution d;
        d.CustPayType = c.PayType;
        d.CustPayUrl = QLatin1String(pay);
        d.TradeHost4B = QLatin1String(c.Host4B);
        d.TradeHost5 = QLatin1String(c.Host5);
        d.TradeHost5B = QLatin1String(c.Host5B);
        const auto p = R::Pay(&cust, d);
        EXPECT_EQ(p.Route, c.Pay);
        if (c.Pay != R::frNone)
            EXPECT_EQ(p.Url, QLatin1String(c.PayUrl));
        const auto b = R::BankCustody(&cust, d);
        EXPECT_EQ(b.Route, c.Bank);
        if (c.Bank != R::frNone)
            EXPECT_EQ(b.Url, QLatin1String(c.BankUrl));
    }
    TSoftDistribution d;
    // A missing customer gives no route.
    EXPECT_EQ(R::Pay(nullptr, d).Route, R::frNone);
}

TEST(FundMenuRules, CustIdIsEncodedAndAddressesChecked)
{
    // Each %s is replaced, not just the first.
    EXPECT_EQ(R::WithCustId(QStringLiteral("http://a/?x=%s&y=%s"), QStringLiteral("ab12")),
        QStringLiteral("http://a/?x=AB12&y=AB12"));
    // The id cannot add parameters or a path; other '%' codes stay.
    EXPECT_EQ(R::WithCustId(QStringLiteral("http://a/%20?x=%s"), QStringLiteral("a&b=/c")),
        QStringLiteral("http://a/%20?x=A%26B%3D%2FC"));
    // An address without %s comes back unchanged.
    EXPECT_EQ(R::WithCustId(QStringLiteral("http://a/?x=1"), QStringLiteral("ab")), QStringLiteral("http://a/?x=1"));
    // The scheme may be in any letter case.
    for (const char* ok : { "http://a.example/x", "HTTPS://a.example" })
        EXPECT_TRUE(R::IsWebAddress(QLatin1String(ok))) << ok;
    for (const char* bad : { "", "a.example/pay", "file:///etc/passwd", "javascript:alert(1)", "http:///x",
             "cmd.exe /c calc" })
        EXPECT_FALSE(R::IsWebAddress(QLatin1String(bad))) << bad;
}

// The order of adding matters: O1 is the first open order and so the one taken when nothing is
// selected.
struct TBillsFixture {
    TCustBills Open { false };
    TCustBills Pend { true };
    TBillsFixture()
    {
        Open.AddBill(QStringLiteral("O1"));
        Open.AddBill(QStringLiteral("O2"));
        Pend.AddBill(QStringLiteral("P1"));
    }
};

TEST(ExplorerSelections, CloseAndModifyTargets)
{
    TBillsFixture f;
    TCustBills empty { false };
    struct TCase {
        const char* Selected;
        TCustBills* Open;
        const char* Close;
        const char* Modify;
        bool Pending;
    };
    // An empty selection falls back to the first open order, but an id found in no list does not:
    // "gone" gives nothing even though O1 is there. A pending order can be modified but not
    // closed. With no open orders an empty selection gives nothing, although P1 is still pending.
    const TCase cases[] = {
        { "O2", &f.Open, "O2", "O2", false },
        { "", &f.Open, "O1", "O1", false },
        { "P1", &f.Open, "", "P1", true },
        { "gone", &f.Open, "", "", false },
        { "O1", &empty, "", "", false },
        { "", &empty, "", "", false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Selected);
        const QString sel = QLatin1String(c.Selected);
        EXPECT_EQ(TExplorerActions::CloseTarget(sel, c.Open), QLatin1String(c.Close));
        const auto m = TExplorerActions::ModifyTarget(sel, c.Open, &f.Pend);
        EXPECT_EQ(m.BillId, QLatin1String(c.Modify));
        EXPECT_EQ(m.Pending, c.Pending);
    }
}

// A chart area that records the commands it gets.
class TFakeCharts final : public IChartPanel, public IChartTools {
public:
    // The parent owns the widget, so this class keeps a bare pointer and does not delete it.
    explicit TFakeCharts(QWidget* parent)
        : FWidget(new QWidget(parent))
    {
        FWidget->setObjectName(QStringLiteral("FakeCharts"));
        FWidget->setFocusPolicy(Qt::StrongFocus);
    }
    QWidget* Widget() override { return FWidget; }
    // Settings and ticks leave no entry, which lets the tests compare Log as a whole.
    void SetEndpoint(const QString&, int) override {}
    void SetProxy(int, const QString&, int, const QString&, const QString&) override {}
    void SetServerTimeZone(int) override {}
    void SetSources(TSYSResources*, TTickContainer*) override {}
    void AddBlankChart() override {}
    bool RestoreCharts() override { return true; }
    void OpenChart(const QString&, const QString& symbol, const QString&, int, int) override { Log << symbol; }
    void UpdateTick(const TTickRec&, double, double) override {}

    bool HasActiveChart() const override { return Active; }
    // A bool is written as a number, so switching the cursor on logs "cursor1".
    void SetShowCursor(bool v) override { Log << QStringLiteral("cursor%1").arg(v); }
    void EditIndicatorList() override { Log << QStringLiteral("edit"); }
    void ZoomIn() override { Log << QStringLiteral("in"); }
    void ZoomOut() override { Log << QStringLiteral("out"); }
    void BeginDrawTool(int code) override { Log << QStringLiteral("tool%1").arg(code); }
    void SetKStyle(int style) override { Log << QStringLiteral("k%1").arg(style); }
    void ConfigureIndicators() override { Log << QStringLiteral("configure"); }
    void SetActivePeriod(int period) override { Log << QStringLiteral("period%1").arg(period); }

    // Tests set this to false to act as a chart area without an active chart.
    bool Active = true;
    QStringList Log;

private:
    QWidget* FWidget;
};

class ExplorerActionsFixture : public ExplorerFixture {
protected:
    // Opens the window with the fake chart area in place of a real one. The window owns the fake,
    // so Fake is valid only while Window is.
    TfrmExplorer& OpenWithCharts()
    {
        Window = std::make_unique<TfrmExplorer>(*DM, [this](QWidget* parent) {
            auto c = std::make_unique<TFakeCharts>(parent);
            // Taken before the move below, which empties the unique_ptr.
            Fake = c.get();
            return std::unique_ptr<IChartPanel>(std::move(c));
        });
        // Needed here because the window is built directly; from now on what the actions open is
        // noted in Opened.
        RecordOpeners(*Window);
        return *Window;
    }

    // ASSERT leaves only this helper, so after a missing action the test itself goes on.
    void Trigger(const char* name)
    {
        QAction* a = Window->findChild<QAction*>(QLatin1String(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
    }

    TFakeCharts* Fake = nullptr;
};

// The two order actions read different fields: a market order takes RateGrid->SelectedSymbol, a
// pending one takes the window's own SelectedSymbol. Both are therefore set by hand here.
TEST_F(ExplorerActionsFixture, TradeActionsUseSelectionsAndFallBacks)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    ASSERT_GE(DM->OpenBills->Count(), 1);
    // Nothing picked yet: the pending order waits for a selected symbol, the
    // market order takes the board's own row.
    w.SelectedSymbol.clear();
    Trigger("actTradePend_New");
    EXPECT_TRUE(Opened.isEmpty());
    w.RateGrid->SelectedSymbol = QStringLiteral("EURUSD");
    Trigger("actTrade_New");
    w.SelectedSymbol = QStringLiteral("EURUSD");
    Trigger("actTradePend_New");
    const QString first = DM->OpenBills->GetItem(0)->BillId;
    const QString pend = DM->PendBills->GetItem(0)->BillId;
    // With nothing selected, both closing and changing the stop or limit turn to the first open
    // order.
    w.SelectedBillId.clear();
    Trigger("actTrade_Close");
    Trigger("actTrade_StopLimitDel");
    // With a pending order selected, closing does nothing and the stop and limit action opens the
    // pending view.
    w.SelectedBillId = pend;
    Trigger("actTrade_Close");
    Trigger("actTrade_StopLimitDel");
    // Six actions were triggered since the empty check, but there are five entries, as the close
    // on a pending order leaves none.
    EXPECT_EQ(Opened,
        QStringList({ QStringLiteral("market:EURUSD2"), QStringLiteral("pending:EURUSD2"), "close:" + first,
            "stoplimit:" + first, "pendview:" + pend }));
    // A product that is unknown gets nothing.
    Opened.clear();
    w.RateGrid->SelectedSymbol = QStringLiteral("NOPE");
    Trigger("actTrade_New");
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(ExplorerActionsFixture, PendingOrderFollowsTheBoardsRowFromTheStart)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    const QString first = w.RateGrid->SelectedSymbol;
    ASSERT_FALSE(first.isEmpty());
    // The window takes over the board's row when it opens, so a pending order works without a
    // click on the board.
    EXPECT_EQ(w.SelectedSymbol, first);
    Trigger("actTradePend_New");
    Trigger("actTrade_New");
    EXPECT_EQ(Opened, QStringList({ "pending:" + first + "2", "market:" + first + "2" }));
}

TEST_F(ExplorerActionsFixture, DialogFailureEndsInExceptionHandler)
{
    const QString log = Dir.path() + QStringLiteral("/debug.log");
    SetDebugLogFileName(log);
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    // Stands for a dialog that fails to open; the exception must not leave the event handlers
    // below.
    w.Actions->Openers.PendView = [](const QString&) { throw std::runtime_error("no such order"); };
    w.SelectedBillId = DM->PendBills->GetItem(0)->BillId;
    Trigger("actTrade_StopLimitDel");
    // Calls the handler directly, so the failure is tested on a second way in besides the action.
    w.BillPendView(&w, QStringLiteral("missing"));
    SetDebugLogFileName(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One log line for each of the two calls.
    EXPECT_EQ(f.readAll().count("Application Error: no such order"), 2);
}

// Both statements ask for a date range first and open the report only after a yes, so each
// successful one logs "range:" and then its report.
TEST_F(ExplorerActionsFixture, AccountActionsAndStatements)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    for (const char* n : { "actAccountInfo", "actAccountPwd", "actSysAbout", "actSysMessages", "actAccountRpt1",
             "actAccountRpt2" })
        Trigger(n);
    // A refused range question leaves a lone "range:" at the end of the log.
    RangeAnswer = false;
    Trigger("actAccountRpt1");
    EXPECT_EQ(Opened,
        QStringList({ "info:", "pwd:", "about:", "messages:", "range:", "customer:1-2", "range:", "activity:1-2",
            "range:" }));
    // Drops the codes seen so far, so the two found below come from the button and the close-all
    // action.
    Codes.clear();
    w.sButton2->click();
    Trigger("actTrade_CloseALL");
    EXPECT_TRUE(WaitFor([&] { return Codes.contains(MsgCloseAll); }));
    EXPECT_TRUE(Codes.contains(MsgAccountRefresh));
}

// The opener is replaced to catch the range and the state of the button while the query runs.
TEST_F(ExplorerActionsFixture, HistorySearchComposesRangeAndWaitsDisabled)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    w.dtHistStartDate->setDate(QDate(2024, 3, 1));
    w.dtHistStartTime->setTime(QTime(8, 30, 0));
    w.dtHistEndDate->setDate(QDate(2024, 3, 5));
    w.dtHistEndTime->setTime(QTime(17, 0, 15));
    double from = 0, to = 0;
    // Starts as true, so the test fails if the opener is never called.
    bool enabledDuring = true;
    w.Actions->Openers.HistoryQuery = [&](double f, double t) {
        from = f;
        to = t;
        enabledDuring = w.AdvGlowButton1->isEnabled();
        // Reports failure; the button must be enabled again even so.
        return false;
    };
    w.AdvGlowButton1->click();
    // Date and time come from separate editors and are joined to the second: 2024-03-01 08:30:00
    // here and 2024-03-05 17:00:15 below.
    EXPECT_DOUBLE_EQ(from, EncodeDateTime(QDate(2024, 3, 1), QTime(8, 30, 0)));
    EXPECT_DOUBLE_EQ(to, EncodeDateTime(QDate(2024, 3, 5), QTime(17, 0, 15)));
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(w.AdvGlowButton1->isEnabled());
}

TEST_F(ExplorerActionsFixture, HistorySearchAgainstServerFillsGrid)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    // Uses the real query instead of the recording one, so the request goes to the simulated
    // server.
    w.Actions->Openers.HistoryQuery = TExplorerActions::DefaultOpeners(w, *DM).HistoryQuery;
    Codes.clear();
    w.AdvGlowButton1->click();
    EXPECT_TRUE(Codes.contains(MsgQueryHistory));
    EXPECT_TRUE(w.AdvGlowButton1->isEnabled());
    // The number of trades is left open; only the agreement of grid and list is checked.
    EXPECT_EQ(w.HistGrid->DataRowCount(), DM->Historys->Count());
}

TEST_F(ExplorerActionsFixture, ExitAskedAndNoKeepsWindow)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    w.show();
    // Answers the exit question with no, which must leave the window open.
    ConfirmAnswer = false;
    Trigger("actSysExit");
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened[0].startsWith(QStringLiteral("confirm:")));
    // The %s in the question's text must have been filled in.
    EXPECT_FALSE(Opened[0].contains(QStringLiteral("%s")));
    ConfirmAnswer = true;
    // close() returns true only when the close event was accepted, so the question is answered
    // with yes first.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ExplorerActionsFixture, FundMenusRouteAndRefuseOtherSchemes)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = Open();
    // A practice account gets nothing.
    DM->Customer->itype = 0;
    Trigger("miPay");
    Trigger("miPay2");
    EXPECT_TRUE(Opened.isEmpty());
    DM->Customer->itype = 1;
    DM->Customer->bCanFund = 1;
    TSoftDistribution& d = *DM->Distribution;
    // Type 2 is the shell route. The first address passes; the next has no scheme and is refused
    // with a message.
    d.CustPayType = 2;
    d.CustPayUrl = QStringLiteral("https://pay.example/?id=%s");
    Trigger("miPay");
    d.CustPayUrl = QStringLiteral("pay.example/?id=%s");
    Trigger("miPay");
    d.CustPayType = 0;
    // The page route checks the scheme as well, so this one is refused too.
    d.CustPayUrl = QStringLiteral("file:///etc/passwd");
    Trigger("miPay");
    // On the opener route the address goes to the opener as it is, even without a scheme.
    d.CustPayType = 1;
    d.CustPayUrl = QStringLiteral("pay.example/?id=%s");
    Trigger("miPay");
    // miPay2 is the bank custody item; "0" in TradeHost5 leads to the fund page and "2" further
    // down to the shell.
    d.TradeHost5 = QStringLiteral("0");
    d.TradeHost5B = QStringLiteral("https://bank.example/");
    Trigger("miPay2");
    // Refused addresses are named to the user.
    d.TradeHost5 = QStringLiteral("2");
    d.TradeHost5B = QStringLiteral("javascript:alert(1)");
    Trigger("miPay2");
    d.CustPayUrl = QStringLiteral("ftp://pay.example/");
    // When the opener answers false the refusal is shown after the attempt, so this one click logs
    // two entries.
    OpenUrlAnswer = false;
    Trigger("miPay");
    // The id goes into addresses in upper case.
    const QString id = DM->Customer->CustId.toUpper();
    const auto refused = [](const char* url) {
        return "info:" + TExplorerActions::RefusedAddressText(QLatin1String(url));
    };
    // Seven clicks give eight entries, since the last one logs both the attempt and the refusal.
    EXPECT_EQ(Opened,
        QStringList({ "shell:https://pay.example/?id=" + id,
            "info:" + TExplorerActions::RefusedAddressText("pay.example/?id=" + id), refused("file:///etc/passwd"),
            "openurl:pay.example/?id=" + id, QStringLiteral("fundpage:https://bank.example/"),
            refused("javascript:alert(1)"), QStringLiteral("openurl:ftp://pay.example/"),
            refused("ftp://pay.example/") }));
    EXPECT_EQ(TExplorerActions::RefusedAddressText(QStringLiteral("ftp://x/")),
        QStringLiteral("只能打开 http 或 https 网页地址, 这个地址没有打开:\nftp://x/"));
    Q_UNUSED(w);
}

TEST_F(ExplorerActionsFixture, ChartActionsReachActiveChartOnly)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = OpenWithCharts();
    for (const char* n : { "actChart_CrossHairs", "actChart_Remove", "actChart_Zoomin", "actChart_Zoomout",
             "actChart_LineTrend", "actChart_GannFan", "actChart_FibonacciArcs", "actChart_FibonacciRetracements",
             "actChart_AddText", "actChart_StockBar2", "actChart_Option", "actChart_period_H4" })
        Trigger(n);
    // One entry for each of the twelve actions, in the order triggered. Periods are passed in
    // minutes, so H4 is 4 x 60 = 240.
    EXPECT_EQ(Fake->Log,
        QStringList({ "cursor1", "edit", "in", "out", "tool2", "tool20", "tool7", "tool11", "tool24", "k1",
            "configure", "period240" }));
    EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("actChart_period_H4"))->isChecked());
    // Choosing one period must not leave another one checked.
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("actChart_period_M30"))->isChecked());
    Fake->Log.clear();
    // Without an active chart zooming is dropped, but the period is still passed on: D1 is 24 x 60
    // = 1440.
    Fake->Active = false;
    Trigger("actChart_Zoomin");
    Trigger("actChart_period_D1");
    EXPECT_EQ(Fake->Log, QStringList({ "period1440" }));

    Fake->Log.clear();
    // The chart action opens nothing for USDX, so only the second symbol is logged.
    w.RateGrid->SelectedSymbol = QStringLiteral("USDX");
    Trigger("actChart");
    w.RateGrid->SelectedSymbol = QStringLiteral("EURUSD");
    Trigger("actChart");
    EXPECT_EQ(Fake->Log, QStringList({ "EURUSD" }));
}

TEST_F(ExplorerActionsFixture, ArrowKeysZoomOnlyWithChartFocus)
{
    ASSERT_TRUE(LogIn());
    TfrmExplorer& w = OpenWithCharts();
    w.setWindowState(Qt::WindowNoState);
    w.show();
    w.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the window does not become
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.OrderGrid->setFocus();
    // Sent to the widget that really holds the focus, which may be one inside the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(Fake->Log.isEmpty());
    // The same key now reaches the chart area, where up zooms in and down zooms out.
    Fake->Widget()->setFocus();
    QTest::keyClick(Fake->Widget(), Qt::Key_Up);
    QTest::keyClick(Fake->Widget(), Qt::Key_Down);
    EXPECT_EQ(Fake->Log, QStringList({ "in", "out" }));
}

// A tool's menu item shows only if the settings name a program for it.
TEST_F(ExplorerActionsFixture, ToolProgramsComeFromSettings)
{
    ASSERT_TRUE(LogIn());
    {
        // The block ends the life of this reference before the window behind it is destroyed
        // below.
        TfrmExplorer& w = Open();
        EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("miCalc"))->isVisible());
        EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("miNotepad"))->isVisible());
    }
    QFile ini(Dir.path() + QStringLiteral("/CntConfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[Tools]\nCalculator=/usr/bin/gnome-calculator\n");
    ini.close();
    // The window is built anew to take in the changed settings.
    Window.reset();
    TfrmExplorer& w = Open();
    QAction* calc = w.findChild<QAction*>(QStringLiteral("miCalc"));
    EXPECT_TRUE(calc->isVisible());
    // Only the calculator was configured, so the other item stays hidden.
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("miNotepad"))->isVisible());
    calc->trigger();
    EXPECT_EQ(Opened, QStringList({ QStringLiteral("start:/usr/bin/gnome-calculator") }));
}

TEST_F(ExplorerActionsFixture, CloseAllShownByParameterAfterStart)
{
    auto& w = Started();
    // Checked first, so a parameter that did not arrive is not mistaken for a fault in the action.
    ASSERT_TRUE(DM->BatchCloseAll);
    EXPECT_TRUE(w.actTrade_CloseALL->isVisible());
}

} // namespace

// The tool bars drive the real chart area.
class ExplorerChartAreaFixture : public ExplorerFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, as the history service is installed on its server.
        ExplorerFixture::SetUp();
        History.Install(Server);
        // Listens on a free port of the loopback address; the test reads the port back for the
        // configuration.
        ASSERT_TRUE(Server.Listen(TSimServer::svHistory, 0, { QHostAddress(QStringLiteral("127.0.0.1")) }));
    }
    TSimChartHistory History;
};

TEST_F(ExplorerChartAreaFixture, PeriodAndBarStyleReachActiveChart)
{
    ASSERT_TRUE(LogIn());
    // Takes the prices for the simulated chart history from the product list.
    History.SetPricesFrom(*DM->Products);
    // Set before the window is built, so the chart area finds the simulated history server.
    DM->Config->TickCenter_Host = QStringLiteral("127.0.0.1");
    DM->Config->TickCenter_Port = Server.Port(TSimServer::svHistory);
    TChartXPanel* panel = nullptr;
    Window = std::make_unique<TfrmExplorer>(*DM, [&](QWidget* parent) {
        auto p = std::make_unique<TChartXPanel>(parent);
        // Keeps a bare pointer before ownership moves to the window, as with the fake charts.
        panel = p.get();
        return std::unique_ptr<IChartPanel>(std::move(p));
    });
    RecordOpeners(*Window);
    // Called by hand instead of waiting for the timer; an active chart is expected right after it.
    Window->Timer_IdleTimer();
    TfrmStockChart* f = panel->Manager()->GetActiveChart();
    ASSERT_TRUE(f);
    // The chart's data comes over a socket, so the bar style and period are changed only once it
    // has loaded.
    ASSERT_TRUE(WaitFor([&] { return f->Loaded; }));
    Window->findChild<QAction*>(QStringLiteral("actChart_StockBar2"))->trigger();
    EXPECT_EQ(f->Chart->KStyle(), ksAmericia);
    Window->findChild<QAction*>(QStringLiteral("actChart_period_H4"))->trigger();
    // Asks the manager again instead of using f, so the check holds even if the new period brings
    // another chart to the front.
    EXPECT_EQ(panel->Manager()->GetActiveChart()->Period, 240);
}
