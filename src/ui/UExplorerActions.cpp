/*
 * Turns the main window's menu, button and chart actions into dialogs, trading requests and chart
 * commands. The constructor looks the actions up by object name in the window, so they must exist
 * before it runs. A triggered handler picks its symbol or bill from the window's selection, checks
 * it against the data module's lists, and then usually calls a function in Openers, which holds
 * the default dialogs and external calls and can be replaced entry by entry. Chart commands go to
 * the window's chart area instead. The object also filters the window's close event to ask the
 * exit question.
 */
#include "UExplorerActions.h"

#include "UAbout.h"
#include "UAccountDlgX.h"
#include "UAccountPwd.h"
#include "UAccountRpt.h"
#include "UAppDM.h"
#include "UAppTitle.h"
#include "UBroadcastDlg.h"
#include "UChartTools.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UCustFundInOut.h"
#include "UCustomers.h"
#include "UDialogContext.h"
#include "UExplorer.h"
#include "UFundMenuRules.h"
#include "UIniFile.h"
#include "UOrderNewDlg.h"
#include "UOrderPendDlg.h"
#include "UOrderSellDlg.h"
#include "UProducts.h"
#include "UQMHistOrderGrid.h"
#include "UQMRateGrid.h"
#include "URptStatementView.h"
#include "USoftDistribution.h"
#include "USYSResources.h"
#include "USysDebugLog.h"
#include "UUserPrompt.h"
#include "ToolsUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// Runs a dialog owned by the window and frees it when it returns, also when
// the window went away meanwhile.
template <class TDlg, class... TArgs>
void RunOwned(const std::function<void(TDlg&)>& run, TArgs&&... args)
{
    // QPointer turns null when the dialog is destroyed along with its owner during run, and
    // deleting null does nothing. With a plain pointer the delete below would then free the dialog
    // a second time.
    QPointer<TDlg> dlg = new TDlg(std::forward<TArgs>(args)...);
    run(*dlg);
    delete dlg.data();
}

// Exceptions never leave a handler into the event loop; they end in the
// window's exception handler (logged).
template <class F>
auto Guard(F f)
{
    // The wrapper accepts and drops whatever arguments it is called with, so it fits signals that
    // carry a checked flag as well as a direct call with none. It keeps a copy of f, so a handler
    // connected to a signal must capture by value; capture by reference is only for wrappers
    // invoked on the spot.
    return [f](auto&&...) {
        try {
            f();
        } catch (const std::exception& e) {
            TfrmExplorer::AppException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            TfrmExplorer::AppException(QStringLiteral("unknown exception"));
        }
    };
}

// Chart actions whose shortcuts KeepArrowsOnChart ties to the chart's focus.
const char* const kArrowActions[] = { "actChart_Zoomin", "actChart_Zoomout", "actChart_Right", "actChart_Left" };

} // namespace

TExplorerActions::TExplorerActions(TfrmExplorer& window, TAppDM& dm)
    : FWindow(window)
    , FDM(dm)
{
    setObjectName(QStringLiteral("ExplorerActions"));
    Openers = DefaultOpeners(window, dm);
    // Must come before WireMenus, which hides the tool entries according to the program strings
    // read here.
    ReadToolPrograms();
    WireList1();
    WireCharts();
    WireMenus();
    KeepArrowsOnChart();
    FStatementView = std::make_unique<TRptStatementView>(dm.AppDir(), &window);
    // The data module gets a plain pointer while this object keeps ownership, so the destructor
    // has to take it back.
    dm.SetStatementView(FStatementView.get());
    window.installEventFilter(this);
}

TExplorerActions::~TExplorerActions()
{
    // The destructor body runs before the members are destroyed, so the data module lets go of the
    // statement view while it still exists.
    FWindow.removeEventFilter(this);
    FDM.SetStatementView(nullptr);
}

// ---- defaults

TExplorerActions::TOpeners TExplorerActions::DefaultOpeners(TfrmExplorer& window, TAppDM& dmRef)
{
    // The openers copy the two pointers, not the local references, so the window and data module
    // must outlive them. The dialog context is built anew at each call and so reflects the data
    // module at that moment, not at start-up.
    TOpeners o;
    TfrmExplorer* w = &window;
    TAppDM* dm = &dmRef;
    const auto context = [dm] { return TDialogContext::FromAppDM(dm); };
    o.MarketOrder = [=](const QString& symbol, TTradeType type) {
        RunOwned<TfrmOrderNewDlg>([&](TfrmOrderNewDlg& d) { d.ShowMarket(symbol, type); }, context(), w);
    };
    o.PendingOrder = [=](const QString& symbol, TTradeType type) {
        RunOwned<TfrmOrderNewDlg>([&](TfrmOrderNewDlg& d) { d.ShowPending(symbol, type); }, context(), w);
    };
    o.CloseOrder = [=](const QString& id) {
        RunOwned<TfrmOrderSellDlg>([&](TfrmOrderSellDlg& d) { d.ShowClose(id); }, context(), w);
    };
    o.StopLimit = [=](const QString& id) {
        RunOwned<TfrmOrderSellDlg>([&](TfrmOrderSellDlg& d) { d.ShowStopLimit(id); }, context(), w);
    };
    o.PendView = [=](const QString& id) {
        RunOwned<TfrmOrderPendDlg>([&](TfrmOrderPendDlg& d) { d.ShowOrder(id); }, context(), w);
    };
    o.AccountInfo = [=] {
        RunOwned<TfrmAccountDlgX>([](TfrmAccountDlgX& d) { d.exec(); }, context(), w);
    };
    o.AccountPwd = [=] {
        RunOwned<TfrmAccountPwd>([](TfrmAccountPwd& d) { d.exec(); }, context(), w);
    };
    o.About = [=] {
        // Without a distribution record there is nothing to show, and no dialog is created.
        if (dm->Distribution)
            RunOwned<TfrmAbout>([&](TfrmAbout& d) { d.ShowAbout(*dm->Distribution); }, w);
    };
    // This dialog belongs to the window and is reused, so it does not go through RunOwned.
    o.Messages = [w] {
        if (w->BroadcastDlg)
            w->BroadcastDlg->ShowLatest();
    };
    o.StatementRange = [=](double& from, double& to) {
        // Stays false unless Execute reports success; the chosen range comes back through the two
        // reference parameters.
        bool ok = false;
        RunOwned<TfrmAccountRpt>([&](TfrmAccountRpt& d) { ok = d.Execute(from, to); }, context(), w);
        return ok;
    };
    o.Statement = [dm](bool activity, double from, double to) {
        if (activity)
            dm->ShowActivityStatement(from, to);
        else
            dm->ShowCustomerStatement(from, to);
    };
    o.HistoryQuery = [dm](double from, double to) {
        // The checks run left to right, so a missing link, customer or history list gives false
        // before anything is dereferenced or queried.
        return dm->Trading && dm->Customer && dm->Historys
            && dm->Trading->QueryHistoryRange(dm->Customer->CustId, 0, from, to, *dm->Historys);
    };
    o.FundPage = [=](const QString& url) {
        RunOwned<TfrmCustFundInOut>([&](TfrmCustFundInOut& d) { d.ShowUrl(url); }, context(), w);
    };
    o.OpenUrl = [](const QString& url) { return ::OpenUrl(url); };
    o.ShellOpen = [](const QUrl& url) { UserPrompt().OpenUrl(url); };
    // The whole string is taken as the program's name and the argument list is empty, so a setting
    // such as "tool.exe /x" is not split into program and argument. The started process is
    // independent of the terminal and keeps running after it closes.
    o.StartProgram = [](const QString& program) { return QProcess::startDetached(program, QStringList()); };
    o.Confirm = [w](const QString& text) { return ConfirmBox(w, text); };
    o.Inform = [w](const QString& text) { ShowInfoBox(w, text); };
    return o;
}

void TExplorerActions::ReadToolPrograms()
{
    // Without a configuration object the settings come from CntConfig.ini in the application
    // directory.
    const QString file = FDM.Config ? FDM.Config->DebugConfigFileName()
                                    : QDir(FDM.AppDir()).filePath(QStringLiteral("CntConfig.ini"));
    const TIniFile ini(file);
    // Trimming makes a setting of blanks count as empty, which hides its menu entry and makes
    // StartTool return at once.
    CalculatorProgram = ini.ReadString(kToolsSection, kCalculatorKey, QString()).trimmed();
    NotepadProgram = ini.ReadString(kToolsSection, kNotepadKey, QString()).trimmed();
}

// ---- wiring

QAction* TExplorerActions::Action(const char* name) const
{
    return FWindow.findChild<QAction*>(QLatin1String(name));
}

void TExplorerActions::Connect(const char* name, void (TExplorerActions::*handler)())
{
    // A missing action is only logged, so the remaining ones still get wired.
    if (QAction* a = Action(name))
        connect(a, &QAction::triggered, this, Guard([this, handler] { (this->*handler)(); }));
    else
        DebugLog(QStringLiteral("No action %1").arg(QLatin1String(name)));
}

void TExplorerActions::WireList1()
{
    Connect("actAccountInfo", &TExplorerActions::actAccountInfoExecute);
    Connect("actTrade_New", &TExplorerActions::actTrade_NewExecute);
    Connect("actTradePend_New", &TExplorerActions::actTradePend_NewExecute);
    Connect("actTrade_Close", &TExplorerActions::actTrade_CloseExecute);
    Connect("actTrade_StopLimitDel", &TExplorerActions::actTrade_StopLimitDelExecute);
    Connect("actTrade_CloseALL", &TExplorerActions::actTrade_CloseALLExecute);
    Connect("actAccountPwd", &TExplorerActions::actAccountPwdExecute);
    Connect("actAccountRefresh", &TExplorerActions::actAccountRefreshExecute);
    Connect("actAccountRpt1", &TExplorerActions::actAccountRpt1Execute);
    Connect("actAccountRpt2", &TExplorerActions::actAccountRpt2Execute);
    Connect("actSysMessages", &TExplorerActions::actSysMessagesExecute);
    Connect("actSysAbout", &TExplorerActions::actSysAboutExecute);
    Connect("actSysExit", &TExplorerActions::actSysExitExecute);
    Connect("actChart", &TExplorerActions::actChartExecute);
    // Does the same as actAccountRefresh, but connects straight to the button's click.
    if (FWindow.sButton2)
        connect(FWindow.sButton2, &QPushButton::clicked, this, Guard([this] { actAccountRefreshExecute(); }));
    if (FWindow.AdvGlowButton1)
        connect(FWindow.AdvGlowButton1, &QPushButton::clicked, this, Guard([this] { AdvGlowButton1Click(); }));
}

void TExplorerActions::WireCharts()
{
    // The command is captured by value because it runs long after this function has returned. The
    // Tag property is read at each trigger, so a later change to it takes effect. Unlike Connect,
    // a missing action is skipped without a log entry.
    const auto onFrame = [this](const char* name, std::function<void(IChartTools&, int tag)> command) {
        QAction* a = Action(name);
        if (!a)
            return;
        connect(a, &QAction::triggered, this, Guard([this, a, command] {
            const int tag = a->property("Tag").toInt();
            OnActiveChart([&](IChartTools& c) { command(c, tag); });
        }));
    };
    onFrame("actChart_CrossHairs", [](IChartTools& c, int) { c.SetShowCursor(true); });
    onFrame("actChart_Remove", [](IChartTools& c, int) { c.EditIndicatorList(); });
    onFrame("actChart_Zoomin", [](IChartTools& c, int) { c.ZoomIn(); });
    onFrame("actChart_Zoomout", [](IChartTools& c, int) { c.ZoomOut(); });
    // These share one command; the Tag on each action tells the chart which tool to start.
    for (const char* n : { "actChart_LineTrend", "actChart_GannFan", "actChart_FibonacciArcs",
             "actChart_FibonacciRetracements", "actChart_AddText" })
        onFrame(n, [](IChartTools& c, int tag) { c.BeginDrawTool(tag); });
    for (const char* n : { "actChart_StockBar", "actChart_StockBar2" })
        onFrame(n, [](IChartTools& c, int tag) { c.SetKStyle(tag); });
    // Needs only a chart area with tools, not an active chart, so it bypasses OnActiveChart.
    if (QAction* a = Action("actChart_Option"))
        connect(a, &QAction::triggered, this, Guard([this] {
            if (IChartTools* c = Charts())
                c->ConfigureIndicators();
        }));
    // Period actions are found by name prefix, so a new one needs only a matching name and a Tag
    // holding its period.
    for (QAction* a : FWindow.findChildren<QAction*>()) {
        if (!a->objectName().startsWith(QLatin1String("actChart_period_")))
            continue;
        connect(a, &QAction::triggered, this, Guard([this, a] {
            if (IChartTools* c = Charts())
                c->SetActivePeriod(a->property("Tag").toInt());
            // A checkable action toggles before it signals, so choosing the current period again
            // could clear its mark; this puts it back.
            a->setChecked(true);
        }));
    }
}

void TExplorerActions::WireMenus()
{
    // Works like Connect but returns the action, or null when it is absent, so that the caller can
    // also set its visibility.
    const auto item = [this](const char* name, void (TExplorerActions::*handler)()) {
        QAction* a = FWindow.findChild<QAction*>(QLatin1String(name));
        if (a)
            connect(a, &QAction::triggered, this, Guard([this, handler] { (this->*handler)(); }));
        return a;
    };
    item("miPay", &TExplorerActions::miPayClick);
    item("miPay2", &TExplorerActions::miPay2Click);
    QAction* calc = item("miCalc", &TExplorerActions::miCalcClick);
    QAction* notepad = item("miNotepad", &TExplorerActions::miNotepadClick);
    // No program configured: nothing to offer.
    if (calc)
        calc->setVisible(!CalculatorProgram.isEmpty());
    if (notepad)
        notepad->setVisible(!NotepadProgram.isEmpty());
    // With only one program configured, just the other entry is hidden. With neither, the menu
    // holding them would offer nothing, so it goes too, provided the calculator action's parent
    // really is a menu.
    if (calc && notepad && CalculatorProgram.isEmpty() && NotepadProgram.isEmpty()) {
        if (auto* menu = qobject_cast<QMenu*>(calc->parent()))
            menu->menuAction()->setVisible(false);
    }
}

void TExplorerActions::KeepArrowsOnChart()
{
    // The arrow keys belong to the grids unless the chart has the focus.
    QWidget* chart = FWindow.ChartMng ? FWindow.ChartMng->Widget() : nullptr;
    for (const char* n : kArrowActions) {
        QAction* a = Action(n);
        if (!a)
            continue;
        // With this context a shortcut fires only while a widget the action was added to, or a
        // child of it, has the focus. That is why the action is added to the chart widget below;
        // the default window-wide context would take the arrow keys from the grids.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (chart)
            chart->addAction(a);
    }
}

IChartTools* TExplorerActions::Charts() const
{
    // Gives null both when there is no chart area and when the one present does not implement
    // IChartTools, so callers must check the result.
    return dynamic_cast<IChartTools*>(FWindow.ChartMng.get());
}

void TExplorerActions::OnActiveChart(const std::function<void(IChartTools&)>& command) const
{
    // With no tools or no active chart the command is dropped silently.
    IChartTools* c = Charts();
    if (c && c->HasActiveChart())
        command(*c);
}

// ---- events

bool TExplorerActions::ProductTradable(const QString& symbol) const
{
    TProductItem* p = nullptr;
    // Only state 1 counts as tradable. An empty symbol, a missing product list or an unknown
    // symbol gives false, and the order of the tests keeps p from being read before it is found.
    return FDM.Products && !symbol.isEmpty() && FDM.Products->FindBySymbol(symbol, p) && p && p->State == 1;
}

void TExplorerActions::SymbolTrade(const QString& symbol, int tradeType)
{
    // Guard is invoked at once here, so an exception is logged even when the caller is not itself
    // a guarded handler.
    if (ProductTradable(symbol))
        Guard([&] { Openers.MarketOrder(symbol, TTradeType(tradeType)); })();
}

void TExplorerActions::SymbolNewChart(const QString& symbol)
{
    FWindow.SymbolNewChart(&FWindow, symbol);
}

void TExplorerActions::BillCloseTrade(const QString& billId)
{
    // The lookup only confirms that the bill is still open; the dialog receives the id, not this
    // pointer.
    TCustBillItem* b = nullptr;
    if (FDM.OpenBills && FDM.OpenBills->FindBill(billId, b))
        Guard([&] { Openers.CloseOrder(billId); })();
}

void TExplorerActions::BillStopLimit(const QString& billId)
{
    TCustBillItem* b = nullptr;
    if (FDM.OpenBills && FDM.OpenBills->FindBill(billId, b))
        Guard([&] { Openers.StopLimit(billId); })();
}

void TExplorerActions::BillPendView(const QString& billId)
{
    // The pending dialog itself refuses an order it does not find.
    Guard([&] { Openers.PendView(billId); })();
}

// ---- selections

QString TExplorerActions::CloseTarget(const QString& selected, TCustBills* open)
{
    // A selected bill that is no longer open yields an empty id, never a substitute, so another
    // order is not closed in its place. Only an empty selection falls back to the first open bill.
    // With B1 and B2 open, selecting B2 gives B2, selecting B9 gives nothing, and no selection
    // gives B1.
    if (!open)
        return QString();
    int index = -1;
    if (!selected.isEmpty())
        return open->IndexOfBill(selected, index) ? selected : QString();
    return open->Count() > 0 ? open->GetItem(0)->BillId : QString();
}

TExplorerActions::TModifyTarget TExplorerActions::ModifyTarget(
    const QString& selected, TCustBills* open, TCustBills* pend)
{
    // Open bills are searched before pending ones, and the flag tells the caller which dialog
    // fits. A selection found in neither list gives an empty BillId. With no selection the first
    // open bill is used, but a pending order is never picked by default.
    int index = -1;
    if (!selected.isEmpty()) {
        if (open && open->IndexOfBill(selected, index))
            return { selected, false };
        if (pend && pend->IndexOfBill(selected, index))
            return { selected, true };
        return {};
    }
    if (open && open->Count() > 0)
        return { open->GetItem(0)->BillId, false };
    return {};
}

void TExplorerActions::HistoryRange(double& fromDate, double& toDate) const
{
    // Each bound joins a date editor and a time editor into one double.
    fromDate = EncodeDateTime(FWindow.dtHistStartDate->date(), FWindow.dtHistStartTime->time());
    toDate = EncodeDateTime(FWindow.dtHistEndDate->date(), FWindow.dtHistEndTime->time());
}

QString TExplorerActions::ExitQuestion() const
{
    const QString fallback = QStringLiteral("Are you sure exit the %s ?");
    QString text = FDM.Resources
        ? FDM.Resources->GetResource(QString(), QStringLiteral("ResSigoffSysConfirmMessage"), fallback)
        : fallback;
    // Literal: a translated text with other '%' signs stays as it is.
    return text.replace(QLatin1String("%s"), ApplicationTitle());
}

// ---- handlers

void TExplorerActions::actAccountInfoExecute() { Openers.AccountInfo(); }

void TExplorerActions::actTrade_NewExecute()
{
    // A market order takes the rate grid's own selection, while the pending order below uses the
    // window's SelectedSymbol. Without a grid the symbol is empty and SymbolTrade refuses it.
    const QString symbol = FWindow.RateGrid ? FWindow.RateGrid->SelectedSymbol : QString();
    SymbolTrade(symbol, ttAll);
}

void TExplorerActions::actTradePend_NewExecute()
{
    if (ProductTradable(FWindow.SelectedSymbol))
        Openers.PendingOrder(FWindow.SelectedSymbol, ttAll);
}

void TExplorerActions::actTrade_CloseExecute()
{
    const QString id = CloseTarget(FWindow.SelectedBillId, FDM.OpenBills.get());
    if (!id.isEmpty())
        BillCloseTrade(id);
}

void TExplorerActions::actTrade_StopLimitDelExecute()
{
    const TModifyTarget t = ModifyTarget(FWindow.SelectedBillId, FDM.OpenBills.get(), FDM.PendBills.get());
    if (t.BillId.isEmpty())
        return;
    // BillStopLimit looks the id up among the open bills, so a pending order sent there would open
    // nothing.
    if (t.Pending)
        BillPendView(t.BillId);
    else
        BillStopLimit(t.BillId);
}

void TExplorerActions::actTrade_CloseALLExecute()
{
    if (FDM.Trading && FDM.Customer)
        FDM.Trading->SendCloseAll(FDM.Customer->CustId);
}

void TExplorerActions::actAccountPwdExecute() { Openers.AccountPwd(); }

void TExplorerActions::actAccountRefreshExecute() { FDM.RefreshAccount(); }

void TExplorerActions::RunStatement(bool activity)
{
    double from = 0, to = 0;
    // The range dialog is gone before the statement runs.
    if (Openers.StatementRange(from, to))
        Openers.Statement(activity, from, to);
}

void TExplorerActions::actAccountRpt1Execute() { RunStatement(false); }

void TExplorerActions::actAccountRpt2Execute() { RunStatement(true); }

void TExplorerActions::actSysMessagesExecute() { Openers.Messages(); }

void TExplorerActions::actSysAboutExecute() { Openers.About(); }

// Closing goes through eventFilter, so this route asks the exit question as well.
void TExplorerActions::actSysExitExecute() { FWindow.close(); }

void TExplorerActions::actChartExecute()
{
    const QString symbol = FWindow.RateGrid ? FWindow.RateGrid->SelectedSymbol : QString();
    // These two symbols open no chart from this action; SymbolNewChart itself does not filter
    // them.
    if (symbol != QLatin1String("USDX") && symbol != QLatin1String("USDCNY"))
        SymbolNewChart(symbol);
}

void TExplorerActions::AdvGlowButton1Click()
{
    double from = 0, to = 0;
    HistoryRange(from, to);
    // Both guarded pointers are taken before the wait, because afterwards they are the only way to
    // tell whether the button and the window still exist.
    QPointer<QPushButton> button = FWindow.AdvGlowButton1;
    QPointer<TfrmExplorer> window = &FWindow;
    // One request at a time: the wait runs a nested loop that takes clicks.
    button->setEnabled(false);
    // A copy: the window, and this object with it, may go during the wait.
    const auto query = Openers.HistoryQuery;
    const bool ok = query(from, to);
    // From here on only local variables are used, since the object itself may be gone. The button
    // is enabled again even when the query failed, but the grid reloads only on success.
    if (button)
        button->setEnabled(true);
    if (ok && window && window->HistGrid)
        window->HistGrid->LoadHistory();
}

QString TExplorerActions::RefusedAddressText(const QString& url)
{
    return QStringLiteral("只能打开 http 或 https 网页地址, 这个地址没有打开:\n%1").arg(url);
}

void TExplorerActions::Route(int route, const QString& url)
{
    // The first two routes check the address here before using it. The third leaves the decision
    // to the opener, and a false result brings up the same message. Other routes do nothing.
    switch (route) {
    case TFundMenuRules::frFundPage:
    case TFundMenuRules::frShell:
        // The address comes from the distribution record: web pages only.
        if (!TFundMenuRules::IsWebAddress(url)) {
            DebugLog(QStringLiteral("Fund address refused: not an http or https address"));
            Openers.Inform(RefusedAddressText(url));
            return;
        }
        if (route == TFundMenuRules::frFundPage)
            Openers.FundPage(url);
        else
            Openers.ShellOpen(QUrl(url, QUrl::StrictMode));
        return;
    case TFundMenuRules::frOpenUrl:
        if (!Openers.OpenUrl(url))
            Openers.Inform(RefusedAddressText(url));
        return;
    default:
        return;
    }
}

void TExplorerActions::miPayClick()
{
    if (!FDM.Distribution)
        return;
    // The rules choose both the route and the address; the customer is passed on as it is and may
    // be null.
    const auto d = TFundMenuRules::Pay(FDM.Customer.get(), *FDM.Distribution);
    Route(d.Route, d.Url);
}

void TExplorerActions::miPay2Click()
{
    if (!FDM.Distribution)
        return;
    const auto d = TFundMenuRules::BankCustody(FDM.Customer.get(), *FDM.Distribution);
    Route(d.Route, d.Url);
}

void TExplorerActions::StartTool(const QString& program)
{
    if (program.isEmpty())
        return;
    // A failed start is only logged; the user sees no message.
    if (!Openers.StartProgram(program))
        DebugLog(QStringLiteral("Could not start %1").arg(program));
}

void TExplorerActions::miCalcClick() { StartTool(CalculatorProgram); }

void TExplorerActions::miNotepadClick() { StartTool(NotepadProgram); }

// ---- exit question

bool TExplorerActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow && event->type() == QEvent::Close) {
        if (!Openers.Confirm(ExitQuestion())) {
            // A close event starts out accepted, so it must be ignored for the window to stay
            // open. Returning true alone would only keep the event from the window's own handler,
            // and the window would still close. A confirmed exit passes on to that handler.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
