/*
 * Builds the main window over the data module's shared objects and carries events between them.
 * The constructor lays out widgets and actions, then creates the boards, grids and charts and
 * connects the trading session. The rest of the start-up waits for the first timeout of
 * Timer_Idle, which registers the tick observers, starts the feed and opens a chart. From then on
 * ticks pass through TickUpdate, and the session's change signals reload the matching grid or
 * line. The grids are given plain pointers into the data module, so it must outlive the window.
 */
#include "UExplorer.h"

#include "UAppDM.h"
#include "UBroadcastDlg.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UDialogContext.h"
#include "UExplorerActions.h"
#include "UIPClientTrading.h"
#include "UMails.h"
#include "UProducts.h"
#include "UQMAccountInfoGrid.h"
#include "UQMHistOrderGrid.h"
#include "UQMOrderGridS.h"
#include "UQMPendOrderGridS.h"
#include "UQMRSSNewsGrid.h"
#include "UQMRateGrid.h"
#include "USoftDistribution.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USysDebugLog.h"
#include "UTickContainer.h"
#include "UTickUpdateObserver.h"
#include "UToolBarSet.h"
#include "UVelApplication.h"
#include "UWidgetTranslatableForm.h"
#include "ToolsUtils.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kClassId = QStringLiteral("TfrmExplorer");
// Used when the setting is absent; together with kRedMargin it gives 70 + 20 = 90, the level below
// which the status line turns red.
constexpr int kForceSellDefault = 70;
constexpr int kRedMargin = 20;
constexpr int kNetworkErrorCode = 10002;
// CheckRefBoard keeps the second quote tab only if some product has a Seq of at least this: 1000
// counts, 999 does not.
constexpr int kRefSeqFloor = 1000;

// Tab pages fill themselves with one grid.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs->addTab(page, caption);
    return page;
}

void Fill(QWidget* page, QWidget* child)
{
    // The page must already have a layout, as Page gives it; for a bare widget layout() would be
    // null.
    page->layout()->addWidget(child);
}

void AttachPopup(QWidget* grid, QMenu* menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a local position while popup() needs screen coordinates. The menu is the
    // context object, so the connection ends when the menu is destroyed.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
        [grid, menu](const QPoint& at) { menu->popup(grid->mapToGlobal(at)); });
}

double NumberOr0(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

TfrmExplorer::TfrmExplorer(TAppDM& dm, const TChartPanelFactory& charts, QWidget* owner)
    : QMainWindow(owner)
    , FDM(dm)
{
    setObjectName(kClassId);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Must come before FormCreate, which uses the widgets, actions and chart panel made here
    // without checking for them.
    BuildLayout(charts);
    FormCreate();
}

TfrmExplorer::~TfrmExplorer()
{
    // No start-up step may run once the parts are being taken down.
    Timer_Idle.stop();
    if (auto* app = TVelApplication::Instance())
        app->OnException = {};
    // The quote feed outlives the window: it must not call a freed observer.
    if (FObserverRegistered && FDM.TickContainer)
        FDM.TickContainer->RemoveObserver(Observer.get());
    // Done by hand because QObject's own destructor would cut these connections only after this
    // class's members are gone, and a signal in between would reach a half-destroyed window.
    if (FDM.Trading)
        FDM.Trading->disconnect(this);
    // The news thread stops before its grid goes.
    if (NewsGrid)
        NewsGrid->Start(false);
}

// ---- layout

void TfrmExplorer::BuildLayout(const TChartPanelFactory& charts)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(47, 47, 47));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowState(Qt::WindowMaximized);

    // Comes first because sButton2 below takes its caption from one of these actions.
    BuildActions();
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* vsplit = new QSplitter(Qt::Vertical, central);
    // A splitter takes its children as panes in the order they are created, so the order of
    // construction is the layout: quote tabs left, charts right, order tabs below.
    auto* hsplit = new QSplitter(Qt::Horizontal, vsplit);

    pgTicks = new QTabWidget(hsplit);
    pgTicks->setObjectName(QStringLiteral("pgTicks"));
    pgTicks->setTabPosition(QTabWidget::South);
    // These two pages must stay at tab positions 0 and 1, because CheckRefBoard addresses them by
    // number.
    tbsTick = Page(pgTicks, "tbsTick", QStringLiteral("交易品种"));
    tbsTickRef = Page(pgTicks, "tbsTickRef", QStringLiteral("参考品种"));

    pnChart = new QWidget(hsplit);
    pnChart->setObjectName(QStringLiteral("pnChart"));
    auto* chartLayout = new QVBoxLayout(pnChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    // Both an empty factory and a factory that returns null end with the stub, so ChartMng is set
    // from here on and the other methods call it unchecked.
    ChartMng = charts ? charts(pnChart) : nullptr;
    if (!ChartMng)
        ChartMng = std::make_unique<TChartPanelStub>(pnChart);
    chartLayout->addWidget(ChartMng->Widget());
    // The index is the pane's position: 1 is pnChart, which takes the extra width.
    hsplit->setStretchFactor(1, 3);

    pgBottom = new QTabWidget(vsplit);
    pgBottom->setObjectName(QStringLiteral("pgBottom"));
    pgBottom->setTabPosition(QTabWidget::South);
    tbsTrade = Page(pgBottom, "tbsTrade", QStringLiteral("持仓订单"));
    tbsPendTrade = Page(pgBottom, "tbsPendTrade", QStringLiteral("委托订单"));
    tbsHist = Page(pgBottom, "tbsHist", QStringLiteral("交易记录"));
    // Added before the history grid exists, so the row with the dates stands above it.
    tbsHist->layout()->addWidget(BuildHistPage());
    tbsNews = Page(pgBottom, "tbsNews", QStringLiteral("市场新闻"));
    tbsAccount = Page(pgBottom, "tbsAccount", QStringLiteral("账户信息"));
    vsplit->setStretchFactor(0, 3);
    vsplit->setStretchFactor(1, 2);
    outer->addWidget(vsplit);

    auto* bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("pnBottom"));
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(4, 2, 4, 2);
    sButton2 = new QPushButton(bottom);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    if (auto* refresh = findChild<QAction*>(QStringLiteral("actAccountRefresh")))
        sButton2->setText(refresh->text());
    lblCustInfo = new TStatusLine(bottom);
    lblCustInfo->setObjectName(QStringLiteral("lblCustInfo"));
    lblCustInfo->setAutoFillBackground(true);
    // The line fetches its own text when it needs it, so a tick only has to call Invalidate.
    lblCustInfo->Source = [this] { return StatusLineText(); };
    lblCustInfo->SetFrameLane(1); // paints half a frame apart from the boards
    bl->addWidget(sButton2);
    bl->addWidget(lblCustInfo, 1);
    outer->addWidget(bottom);
    setCentralWidget(central);

    Timer_Idle.setObjectName(QStringLiteral("Timer_Idle"));
    Timer_Idle.setInterval(kIdleDelayMs);
    // The timer would repeat, so Timer_IdleTimer stops it itself.
    Timer_Idle.setSingleShot(false);
    connect(&Timer_Idle, &QTimer::timeout, this, &TfrmExplorer::Timer_IdleTimer);
}

QWidget* TfrmExplorer::BuildHistPage()
{
    auto* top = new QWidget(tbsHist);
    top->setObjectName(QStringLiteral("pnHistTop"));
    auto* l = new QHBoxLayout(top);
    l->setContentsMargins(4, 2, 4, 2);
    auto* from = new QLabel(QStringLiteral("开始时间 从:"), top);
    from->setObjectName(QStringLiteral("lblHistFrom"));
    auto* to = new QLabel(QStringLiteral("到"), top);
    to->setObjectName(QStringLiteral("lblHistTo"));
    dtHistStartDate = new QDateEdit(top);
    dtHistStartDate->setObjectName(QStringLiteral("dtHistStartDate"));
    // With the end time of 23:59:59 and both dates set to today by FormCreate, the range first
    // covers the whole current day.
    dtHistStartTime = new QTimeEdit(QTime(0, 0, 0), top);
    dtHistStartTime->setObjectName(QStringLiteral("dtHistStartTime"));
    dtHistStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dtHistEndDate = new QDateEdit(top);
    dtHistEndDate->setObjectName(QStringLiteral("dtHistEndDate"));
    dtHistEndTime = new QTimeEdit(QTime(23, 59, 59), top);
    dtHistEndTime->setObjectName(QStringLiteral("dtHistEndTime"));
    dtHistEndTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    for (QDateEdit* d : { dtHistStartDate, dtHistEndDate }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    AdvGlowButton1 = new QPushButton(QStringLiteral("检索"), top);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    AdvGlowButton1->setProperty("Tag", 99);
    for (QWidget* w : std::initializer_list<QWidget*> {
             from, dtHistStartDate, dtHistStartTime, to, dtHistEndDate, dtHistEndTime, AdvGlowButton1 })
        l->addWidget(w);
    l->addStretch(1);
    return top;
}

void TfrmExplorer::BuildActions()
{
    // Creates the actions and menus that are looked up by object name below. A name that does not
    // match gives a null pointer, and FormCreate and ApplyRights use several of them unchecked.
    TToolBarSet::Build(*this);
    miPay2 = findChild<QAction*>(QStringLiteral("miPay2"));
    actTrade_New = findChild<QAction*>(QStringLiteral("actTrade_New"));
    actTradePend_New = findChild<QAction*>(QStringLiteral("actTradePend_New"));
    actTrade_Close = findChild<QAction*>(QStringLiteral("actTrade_Close"));
    actTrade_StopLimitDel = findChild<QAction*>(QStringLiteral("actTrade_StopLimitDel"));
    actTrade_CloseALL = findChild<QAction*>(QStringLiteral("actTrade_CloseALL"));
    pmRate = findChild<QMenu*>(QStringLiteral("pmRate"));
    pmOrderGrid = findChild<QMenu*>(QStringLiteral("pmOrderGrid"));
}

// ---- creation

void TfrmExplorer::FormCreate()
{
    // The handler captures nothing, so it holds no pointer to this window; the destructor still
    // clears it.
    if (auto* app = TVelApplication::Instance())
        app->OnException = [](const QString& message) { AppException(message); };
    dtHistStartDate->setDate(QDate::currentDate());
    dtHistEndDate->setDate(QDate::currentDate());
    if (FDM.Distribution && FDM.Distribution->TradeHost5B.isEmpty())
        miPay2->setVisible(false);
    if (FDM.Resources) {
        // The grids do not exist yet at this point; each gets its titles from its own LoadTitles
        // call.
        TWidgetTranslatableForm form(*this);
        FDM.Resources->TranslateForm(form, kClassId);
    }
    // Set after the translation, so the built caption replaces whatever title the form was given.
    setWindowTitle(BuildCaption());
    Observer = std::make_unique<TTickUpdateObserver>();
    Observer->OnTickUpdate = [this](TTickUpdateObserver* sender, const TTickRec* tick) { TickUpdate(sender, tick); };
    CreateBoards();
    CheckRefBoard();
    CreateOrderGrids();
    CreateNewsAndCharts();
    // The change handlers use the grids without null checks, so the session is connected only
    // after they have been created.
    WireSession();
    // Fills the chart area until OpenFirstChart runs from the idle timer.
    ChartMng->AddBlankChart();
    BroadcastDlg = new TfrmBroadcastDlg(TDialogContext::FromAppDM(&FDM), this);
    BroadcastDlg->Mails = FDM.Mails.get();
    // Handlers of the actions, menus and buttons.
    Actions = std::make_unique<TExplorerActions>(*this, FDM);
    ApplyRights();
    // Its timeout needs a running event loop, so the feed and the first chart start only after
    // this method and the constructor have returned.
    Timer_Idle.start();
}

void TfrmExplorer::CreateBoards()
{
    // A missing customer counts as no right to trade. The right is read once here: without it the
    // board gets no trade handler at all, and CustomerChanged does not set one later.
    const bool canTrade = FDM.Customer && FDM.Customer->bCanTrade == 1;
    RateGrid = new TQMRateGrid(tbsTick);
    RateGrid->setObjectName(QStringLiteral("RateGrid"));
    Fill(tbsTick, RateGrid);
    RateGrid->ApplyLook();
    RateGrid->Resources = FDM.Resources.get();
    // Set before SetProducts, so the group is already known at the first load; the reference board
    // below uses group 1 on the same product list.
    RateGrid->SeqGroup = 0;
    // Wired before the first load, which selects the first row: the
    // window's symbol follows the board's row from the start.
    RateGrid->OnSymbolSelected = [this](QObject* s, const QString& sym) { SymbolSelected(s, sym); };
    RateGrid->SetProducts(FDM.Products.get());
    RateGrid->LoadTitles();
    AttachPopup(RateGrid, pmRate);
    if (canTrade)
        RateGrid->OnSymbolTrade = [this](QObject* s, const QString& sym, TTradeType t) { SymbolTrade(s, sym, t); };
    RateGrid->OnSymbolNewChart = [this](QObject* s, const QString& sym) { SymbolNewChart(s, sym); };

    RefRateGrid = new TQMRateGrid(tbsTickRef);
    RefRateGrid->setObjectName(QStringLiteral("RefRateGrid"));
    Fill(tbsTickRef, RefRateGrid);
    RefRateGrid->SeqGroup = 1;
    RefRateGrid->ApplyLook();
    RefRateGrid->Resources = FDM.Resources.get();
    RefRateGrid->SetProducts(FDM.Products.get());
    RefRateGrid->LoadTitles();
    // The reference board offers charts only: it has no trade handler, and selecting a row there
    // leaves SelectedSymbol alone.
    RefRateGrid->OnSymbolNewChart = [this](QObject* s, const QString& sym) { SymbolNewChart(s, sym); };
}

void TfrmExplorer::CreateOrderGrids()
{
    const bool canTrade = FDM.Customer && FDM.Customer->bCanTrade == 1;
    OrderGrid = new TQMOrderGridS(tbsTrade);
    OrderGrid->setObjectName(QStringLiteral("OrderGrid"));
    OrderGrid->SetFrameLane(1); // with the status line, apart from the boards
    Fill(tbsTrade, OrderGrid);
    OrderGrid->ApplyLook();
    OrderGrid->Resources = FDM.Resources.get();
    OrderGrid->Products = FDM.Products.get();
    OrderGrid->LoadTitles();
    OrderGrid->SetBills(FDM.OpenBills.get());
    if (canTrade)
        OrderGrid->OnBillCloseTradeEvent = [this](QObject* s, const QString& id) { BillCloseTrade(s, id); };
    OrderGrid->OnBillSelected = [this](QObject* s, const QString& id, const QString& t) { BillSelected(s, id, t); };
    AttachPopup(OrderGrid, pmOrderGrid);
    // Closing and stop or limit changes both need the trade right; selecting a row, wired above,
    // does not.
    if (canTrade)
        OrderGrid->OnBillStopLimit = [this](QObject* s, const QString& id, TTradePendType t) {
            BillStopLimit(s, id, t);
        };

    PendGrid = new TQMPendOrderGridS(tbsPendTrade);
    PendGrid->setObjectName(QStringLiteral("PendGrid"));
    Fill(tbsPendTrade, PendGrid);
    PendGrid->ApplyLook();
    PendGrid->Resources = FDM.Resources.get();
    PendGrid->Products = FDM.Products.get();
    PendGrid->LoadTitles();
    PendGrid->SetBills(FDM.PendBills.get());
    if (canTrade)
        PendGrid->OnBillPendViewEvent = [this](QObject* s, const QString& id) { BillPendView(s, id); };

    // Goes below the date row that BuildHistPage has already put into this page's layout.
    HistGrid = new TQMHistOrderGrid(tbsHist);
    HistGrid->setObjectName(QStringLiteral("HistGrid"));
    Fill(tbsHist, HistGrid);
    HistGrid->ApplyLook();
    HistGrid->Resources = FDM.Resources.get();
    HistGrid->Products = FDM.Products.get();
    HistGrid->SetHistorys(FDM.Historys.get());
    HistGrid->LoadTitles();

    AccountGrid = new TQMAccountInfoGrid(tbsAccount);
    AccountGrid->setObjectName(QStringLiteral("AccountGrid"));
    AccountGrid->SetFrameLane(1);
    Fill(tbsAccount, AccountGrid);
    AccountGrid->ApplyLook();
    AccountGrid->SetCustomer(FDM.Customer.get());
    AccountGrid->Resources = FDM.Resources.get();
    AccountGrid->LoadTitles();
}

void TfrmExplorer::CreateNewsAndCharts()
{
    NewsGrid = new TQMRSSNewsGrid(tbsNews);
    NewsGrid->setObjectName(QStringLiteral("NewsGrid"));
    Fill(tbsNews, NewsGrid);
    NewsGrid->ApplyLook();
    NewsGrid->Resources = FDM.Resources.get();
    NewsGrid->LoadTitles();
    const int language = FDM.Resources ? FDM.Resources->GetLanguage() : 0;
    const QString configFile = FDM.Config ? FDM.Config->DebugConfigFileName() : QString();
    // Only the address is set here; the news thread starts in Timer_IdleTimer.
    NewsGrid->SetFeedUrl(TQMRSSNewsGrid::FeedUrlFor(language, TQMRSSNewsGrid::NewsHost(configFile)));

    // Server, proxy, time zone and data sources are handed over before the idle step restores or
    // opens a chart, so the first real chart finds them in place.
    if (const TClientConfig* c = FDM.Config.get()) {
        ChartMng->SetEndpoint(c->TickCenter_Host, c->TickCenter_Port);
        ChartMng->SetProxy(c->ProxyIs, c->ProxyHost, c->ProxyPort, c->ProxyUser, c->ProxyPassword);
    }
    if (FDM.SysParams)
        ChartMng->SetServerTimeZone(FDM.SysParams->GetServerTimeZone());
    ChartMng->SetSources(FDM.Resources.get(), FDM.TickContainer.get());
    // Orders asked for on a chart take the same path as those from the quote board, under the same
    // trade right.
    if (FDM.Customer && FDM.Customer->bCanTrade == 1)
        ChartMng->OnSymbolTrade = [this](QObject* s, const QString& sym, int t) { SymbolTrade(s, sym, t); };
}

void TfrmExplorer::WireSession()
{
    // Without a session the window still opens, but gets no change events.
    TClientTrading* t = FDM.Trading.get();
    if (!t)
        return;
    // Call this once per window: a second run would connect each handler twice and reload the
    // lists twice per change.
    connect(t, &TClientTrading::OnProductsChange, this, &TfrmExplorer::ProductsChanged);
    connect(t, &TClientTrading::OnCustomerChange, this, &TfrmExplorer::CustomerChanged);
    connect(t, &TClientTrading::OnOpenBillsChange, this, &TfrmExplorer::OpenBillsChanged);
    connect(t, &TClientTrading::OnPendBillsChange, this, &TfrmExplorer::PendBillsChanged);
    connect(t, &TClientTrading::OnHistoryChange, this, &TfrmExplorer::HistoryChanged);
    connect(t, &TClientTrading::OnMailsChange, this, &TfrmExplorer::MailsChanged);
    // Queued: the push is handled first, then every wait unwinds.
    connect(t, &TClientTrading::OnTerminate, this, &TfrmExplorer::WMTerminate, Qt::QueuedConnection);
    connect(t, &TClientTrading::OnLinkDropped, this, &TfrmExplorer::LinkDropped);
    // The drop is reported by the session, the return by its client object; together they drive
    // FLinkDown.
    connect(t->Client(), &TIPClientBase::OnConnected, this, &TfrmExplorer::LinkRestored);
}

void TfrmExplorer::ApplyRights()
{
    // This method only disables. The explicit 0 matters: with no customer loaded the actions are
    // left as they were built.
    if (FDM.Customer && FDM.Customer->bCanTrade == 0) {
        for (QAction* a : { actTrade_New, actTradePend_New, actTrade_Close, actTrade_StopLimitDel })
            a->setEnabled(false);
    }
    // Blocks new pending orders even for a customer who may trade.
    if (FDM.SysParams && FDM.SysParams->GetBoolParam(QStringLiteral("DisablePendBill"), false))
        actTradePend_New->setEnabled(false);
}

QString TfrmExplorer::BuildCaption() const
{
    const TCustomerItem* c = FDM.Customer.get();
    const QString soft = FDM.Distribution ? FDM.Distribution->SoftName : QString();
    QString kind;
    if (FDM.Resources) {
        kind = c && c->itype == 0
            ? FDM.Resources->GetResource(QString(), QStringLiteral("PRACTICE"), QStringLiteral("PRACTICE"))
            : FDM.Resources->GetResource(QString(), QStringLiteral("LIVE"), QStringLiteral("LIVE"));
    } else {
        kind = c && c->itype == 0 ? QStringLiteral("PRACTICE") : QStringLiteral("LIVE");
    }
    // With SoftName "Demo", type 0, id "C1", first name "Ann" and the default label, the caption
    // reads "Demo (PRACTICE) C1(Ann)". With no customer the kind is the LIVE label and both
    // customer parts are empty.
    return QStringLiteral("%1 (%2) %3(%4)").arg(soft, kind, c ? c->CustId : QString(), c ? c->FirstName : QString());
}

// ---- start-up

void TfrmExplorer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown, but FormShow is meant to run
    // once.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TfrmExplorer::FormShow()
{
    UpdateStatusLine();
}

void TfrmExplorer::Timer_IdleTimer()
{
    Timer_Idle.stop();
    if (FStarted)
        return;
    // Set before the work begins, so a second call during these steps returns at once.
    FStarted = true;
    FDM.RegisterTickTargets();
    if (FDM.TickContainer) {
        // After the lists: they have recomputed their orders when the window
        // sees the tick.
        FDM.TickContainer->AddObserver(Observer.get());
        // Tells the destructor that there is an observer to remove; a window closed before this
        // step has none.
        FObserverRegistered = true;
    }
    // The feed starts after the observer is registered, so the window does not miss the first
    // ticks.
    FDM.StartTickFeed(true);
    if (FDM.Trading)
        FDM.Trading->SendClientReady();
    OpenFirstChart();
    NewsGrid->Start(true);
    actTrade_CloseALL->setVisible(FDM.BatchCloseAll);
}

void TfrmExplorer::OpenFirstChart()
{
    TProducts* products = FDM.Products.get();
    // The tests run left to right: saved charts are tried only when there are products, and a
    // successful restore leaves nothing to open.
    if (!products || products->Count() == 0 || ChartMng->RestoreCharts())
        return;
    const auto* p = static_cast<const TProductItem*>(products->Items(0));
    ChartMng->OpenChart(p->sName, p->Symbol, p->DSymbol, p->Digit, kFirstChartPeriod);
}

// ---- ticks

void TfrmExplorer::TickUpdate(TTickUpdateObserver*, const TTickRec* Tick)
{
    if (!Tick)
        return;
    const TProductItem* product = nullptr;
    if (FDM.Products) {
        TQMLocker lock(*FDM.Products);
        product = FDM.Products->FindByTickSymbol(Tick->Symbol);
    }
    RateGrid->ShowTick(*Tick);
    // A hidden reference board is not fed.
    if (FRefTabShown)
        RefRateGrid->ShowTick(*Tick);
    // The two figures are stored as text; an unknown symbol or unreadable text gives 0.
    const double a = product ? NumberOr0(product->reserved_3) : 0.0;
    const double b = product ? NumberOr0(product->reserved_4) : 0.0;
    ChartMng->UpdateTick(*Tick, a, b);
    // The order lists have handled this tick already, as they were registered first, so their
    // flags tell whether it touched an order. If neither list changed, the account figures cannot
    // have moved because of it and the work ends below.
    const bool openChanged = FDM.OpenBills && FDM.OpenBills->BillsChanged;
    const bool pendChanged = FDM.PendBills && FDM.PendBills->BillsChanged;
    if (!openChanged && !pendChanged)
        return;
    // Must precede the refreshes below, which show the figures computed here.
    if (FDM.Customer)
        FDM.Customer->RecalcOnTick(*Tick, false);
    // The figures are written once per frame, when shown or read.
    OrderGrid->ShowTick(*Tick);
    AccountGrid->RefreshValuesLater();
    if (FDM.Customer)
        lblCustInfo->Invalidate();
}

// ---- status line

QString TfrmExplorer::StatusLineText() const
{
    const TCustomerItem* c = FDM.Customer.get();
    if (!c)
        return QString();
    const double level = c->MarginLevel();
    // The margin is added to the configured value as well: a setting of 50 turns the line red
    // below 70.
    const int limit =
        (FDM.SysParams ? FDM.SysParams->GetIntParam(QStringLiteral("Account_ForceSell"), kForceSellDefault)
                       : kForceSellDefault)
        + kRedMargin;
    QString text = QStringLiteral(
        "账户 <B>%1</B>&nbsp;&nbsp;&nbsp;&nbsp;余额 <B>%2</B>&nbsp;&nbsp;&nbsp;&nbsp;净值 <B>%3</B>"
        "&nbsp;&nbsp;&nbsp;&nbsp;浮动盈亏 <B>%4</B>&nbsp;&nbsp;&nbsp;&nbsp;可用预付款 <B>%5</B>"
        "&nbsp;&nbsp;&nbsp;&nbsp;已用预付款 <B>%6</B>&nbsp;&nbsp;&nbsp;&nbsp;风险率 <B>%7</B>");
    // A level of exactly 0 is shown in the normal colour. With the default limit of 90, a level of
    // 85 is red and 90 is not.
    if (level != 0 && level < limit)
        text = QStringLiteral("<font color=\"#FF0000\">") + text + QStringLiteral("</font>");
    const auto amount = [](double v) { return FormatAmount(v, 2, false).toHtmlEscaped(); };
    // The customer id comes from the server: it must not add markup.
    return LinkNotice() + text.arg(c->CustId.toHtmlEscaped(), amount(c->Balance), amount(c->Equity), amount(c->MTMpl),
        amount(c->usblMrg), amount(c->usedMrg), amount(level) + QLatin1Char('%'));
}

// ---- trading link state

QString TfrmExplorer::LinkNotice() const
{
    // Empty while the link is up, so StatusLineText can always put it in front.
    if (!FLinkDown)
        return QString();
    const QString dflt = QStringLiteral("网络连接无效或操作超时网络连接无效或操作超时");
    const QString text = FDM.Resources ? FDM.Resources->GetResourceByNo(QString(), kNetworkErrorCode, dflt) : dflt;
    return QStringLiteral("<font color=\"#FF0000\"><B>%1</B></font>&nbsp;&nbsp;&nbsp;&nbsp;").arg(text.toHtmlEscaped());
}

void TfrmExplorer::LinkDropped()
{
    // Repeated reports of the same outage are ignored, which keeps the log to one line per change.
    if (FLinkDown)
        return;
    FLinkDown = true;
    DebugLog(QStringLiteral("TfrmExplorer: trading link down"));
    UpdateStatusLine();
}

void TfrmExplorer::LinkRestored()
{
    // The first connection arrives here as well; with no drop before it there is nothing to clear.
    if (!FLinkDown)
        return;
    FLinkDown = false;
    DebugLog(QStringLiteral("TfrmExplorer: trading link back"));
    UpdateStatusLine();
}

void TfrmExplorer::UpdateStatusLine()
{
    if (!FDM.Customer || !lblCustInfo)
        return;
    // Written at once, unlike the tick path, which only marks the line as outdated.
    lblCustInfo->setText(StatusLineText());
}

void TfrmExplorer::CheckRefBoard()
{
    // Works in one direction: once the tab is hidden, later calls return here and the tab stays
    // hidden.
    if (!FRefTabShown)
        return;
    TProducts* products = FDM.Products.get();
    // A missing or empty product list counts as having no reference products, so the tab is hidden
    // then too.
    const int n = products ? products->Count() : 0;
    for (int i = 0; i < n; ++i) {
        if (static_cast<const TProductItem*>(products->Items(i))->Seq >= kRefSeqFloor)
            return;
    }
    // The first tab is selected before the second is hidden, so the visible page is the trading
    // board; with one tab left the bar has no use.
    pgTicks->setCurrentIndex(0);
    pgTicks->setTabVisible(1, false);
    pgTicks->tabBar()->hide();
    FRefTabShown = false;
}

// ---- change events

void TfrmExplorer::CustomerChanged(TClientTrading*)
{
    // The caption carries the customer's id, name and account kind, so it is rebuilt with the
    // figures.
    setWindowTitle(BuildCaption());
    AccountGrid->Refresh();
    UpdateStatusLine();
}

void TfrmExplorer::ProductsChanged(TClientTrading*)
{
    RateGrid->LoadProducts();
    // Checked before the reference board is loaded, so a board that has just been hidden is
    // skipped.
    CheckRefBoard();
    if (FRefTabShown)
        RefRateGrid->LoadProducts();
}

void TfrmExplorer::OpenBillsChanged(TClientTrading*)
{
    OrderGrid->LoadBills();
}

void TfrmExplorer::PendBillsChanged(TClientTrading*)
{
    PendGrid->LoadBills();
}

void TfrmExplorer::HistoryChanged(TClientTrading*)
{
    HistGrid->LoadHistory();
}

void TfrmExplorer::MailsChanged(TClientTrading*)
{
    // A change that leaves the mail list empty opens nothing.
    if (FDM.Mails && FDM.Mails->Count() > 0)
        BroadcastDlg->ShowLatest();
}

void TfrmExplorer::WMTerminate()
{
    DebugLog(QStringLiteral("Terminate from server"));
    // Every running loop returns, nested waits and modal dialogs included.
    QCoreApplication::exit(0);
}

void TfrmExplorer::AppException(const std::exception& E)
{
    // what() returns bytes in the system's encoding. Both overloads end in the log and show no
    // box.
    AppException(QString::fromLocal8Bit(E.what()));
}

void TfrmExplorer::AppException(const QString& Message)
{
    DebugLog(QStringLiteral("Application Error: %1").arg(Message));
}

// ---- board and grid events

void TfrmExplorer::SymbolSelected(QObject*, const QString& Symbol)
{
    SelectedSymbol = Symbol;
}

void TfrmExplorer::SymbolTrade(QObject*, const QString& Symbol, int TradeType)
{
    // A request from a chart can name another symbol than the selected board row, so the window's
    // symbol follows the request.
    SelectedSymbol = Symbol;
    ++TradeRequests;
    if (Actions)
        Actions->SymbolTrade(Symbol, TradeType);
}

void TfrmExplorer::SymbolNewChart(QObject*, const QString& Symbol)
{
    TProductItem* p = nullptr;
    // An unknown symbol opens no chart.
    if (FDM.Products && FDM.Products->FindBySymbol(Symbol, p) && p)
        ChartMng->OpenChart(p->sName, p->Symbol, p->DSymbol, p->Digit, kFirstChartPeriod);
}

void TfrmExplorer::BillCloseTrade(QObject*, const QString& BillId)
{
    ++TradeRequests;
    // The grids are wired in FormCreate before Actions exists, so the handlers that use it check
    // it first. The request is counted either way.
    if (Actions)
        Actions->BillCloseTrade(BillId);
}

void TfrmExplorer::BillSelected(QObject*, const QString& BillId, const QString&)
{
    SelectedBillId = BillId;
}

void TfrmExplorer::BillStopLimit(QObject*, const QString& BillId, int)
{
    // Only the order's id is passed on; the kind given by the grid is not used.
    ++TradeRequests;
    if (Actions)
        Actions->BillStopLimit(BillId);
}

void TfrmExplorer::BillPendView(QObject*, const QString& BillId)
{
    // Counts requests, not results: the number grows before the action runs, whatever comes of it.
    ++TradeRequests;
    if (Actions)
        Actions->BillPendView(BillId);
}
