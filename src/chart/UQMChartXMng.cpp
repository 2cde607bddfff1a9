/*
 * Runs a tab control whose pages each hold one chart. Connection settings, the quote feed and the
 * indicator library sit in the manager and are put into a chart by ConfigureChart, both when a
 * blank tab is made and when FillSheet loads a symbol. OpenChart asks the tab rules whether to
 * activate, reuse or add a tab; FillSheet then loads the data and shows the tab only once loading
 * returns. Since loading can run other events, sheets without a tab yet are kept in FOpening, and
 * guarded pointers tell whether a sheet or the manager itself survived.
 */
#include "UQMChartXMng.h"

#include "TQMChartTabSheet.h"
#include "TfrmIndicatorsCfg.h"
#include "TfrmStockChart.h"
#include "ToolsUtils.h"
#include "UAppDM.h"
#include "UChartLinkSettings.h"
#include "UChartTabRules.h"
#include "USysDebugLog.h"

#include <QTabBar>

TQMChartXMng::TQMChartXMng(QWidget* owner, const QString& appDir)
    : QTabWidget(owner), FAppDir(appDir.isEmpty() ? GetAppDir() : appDir)
{
    setObjectName(QStringLiteral("QMChartXMng"));
    setTabPosition(QTabWidget::South);
    // A close button closes its tab the control's own way.
    connect(this, &QTabWidget::tabCloseRequested, this, &TQMChartXMng::CloseTab);
    connect(this, &QTabWidget::currentChanged, this, [this](int) { DoPageChange(); });
    Indicators.LoadLibrary(JoinPath({FAppDir, QStringLiteral("Chart.ind")}));
    RunIndicatorDialog = [this](TIndicators& library, bool editable) {
        TfrmIndicatorsCfg dlg(this);
        return dlg.Execute(library, editable);
    };
}

TQMChartXMng::~TQMChartXMng()
{
    // Taking the tabs down is no page change the owner should hear of.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    // The charts refer to the library: they go first.
    while (count() > 0) {
        QWidget* w = widget(0);
        removeTab(0);
        delete w;
    }
    // These sheets have no tab, so the loop above misses them. They must go here too, because the
    // library is a member and is destroyed before the base class frees remaining children.
    for (const QPointer<TQMChartTabSheet>& s : std::as_const(FOpening))
        delete s.data();
}

TQMChartTabSheet* TQMChartXMng::Sheet(int index) const
{
    // An index out of range, such as the -1 of currentIndex() without tabs, makes widget() return
    // null, and the cast passes that on.
    return qobject_cast<TQMChartTabSheet*>(widget(index));
}

// Returns a guarded snapshot, so callers can keep looping if a call into one chart closes another;
// they must test each entry for null before use.
QList<QPointer<TQMChartTabSheet>> TQMChartXMng::Sheets() const
{
    QList<QPointer<TQMChartTabSheet>> out;
    for (int i = 0; i < count(); ++i)
        if (TQMChartTabSheet* s = Sheet(i))
            out.append(s);
    return out;
}

TfrmStockChart* TQMChartXMng::GetActiveChart() const
{
    const TQMChartTabSheet* s = Sheet(currentIndex());
    return s ? s->Frame : nullptr;
}

// Only stores the values. A chart receives them when ConfigureChart next runs for it, so charts
// already loaded are not touched by this call. SetProxy works the same way.
void TQMChartXMng::SetEndpoint(const QString& host, int port)
{
    DataHost = host;
    DataPort = port;
}

void TQMChartXMng::SetProxy(int type, const QString& host, int port, const QString& user, const QString& password)
{
    ProxyType = type;
    ProxyHost = host;
    ProxyPort = port;
    ProxyUser = user;
    ProxyPassword = password;
}

void TQMChartXMng::ConfigureChart(TfrmStockChart& frame)
{
    TChartLinkSettings link;
    link.DataHost = DataHost;
    link.DataPort = DataPort;
    link.ProxyType = ProxyType;
    link.ProxyPort = ProxyPort;
    link.ProxyUser = ProxyUser;
    link.ProxyPassword = ProxyPassword;
    link.ProxyHost = ProxyHost;
    link.TradeDayStart = TAppDM::TradeDayStart();
    link.TradeDayEnd = TAppDM::TradeDayEnd();
    link.ApplyTo(*frame.Container);
    frame.TimeZone = TimeZone;
    // Forwarded, so a handler set after the chart was made still counts.
    frame.OnSymbolTrade = [this](QObject* sender, const QString& symbol, TTradeType type) {
        if (OnSymbolTrade)
            OnSymbolTrade(sender, symbol, type);
    };
    frame.TickContainer = TickContainer;
    frame.SetIndicators(&Indicators);
}

void TQMChartXMng::AddBlankChart()
{
    // Sheets still loading count as well: with three tabs and one chart loading, the rule is asked
    // about four.
    if (!TChartTabRules::CanAddBlank(count() + int(FOpening.size())))
        return;
    auto* sheet = new TQMChartTabSheet(this);
    sheet->Symbol.clear();
    sheet->Period = TChartTabRules::BlankPeriod;
    ConfigureChart(*sheet->Frame);
    setCurrentIndex(addTab(sheet, QString()));
}

void TQMChartXMng::OpenChart(const QString& name, const QString& symbol, const QString& code, int digits,
                             int period)
{
    // Tabs come first and loading sheets after them, so a plan index below count() is a tab
    // position. With three tabs and one loading sheet, index 3 means the loading one.
    QList<TChartTabKey> keys;
    for (const QPointer<TQMChartTabSheet>& s : Sheets())
        keys.append({s->Symbol, s->Period});
    for (const QPointer<TQMChartTabSheet>& s : std::as_const(FOpening))
        if (s)
            keys.append({s->Symbol, s->Period});
    const TChartTabRules::TOpenPlan plan = TChartTabRules::PlanOpenChart(keys, symbol, period);
    switch (plan.Action) {
    case TChartTabRules::oaRefused:
        return;
    case TChartTabRules::oaActivate:
        // A tab still being opened becomes active when it is ready.
        if (plan.Index < count())
            setCurrentIndex(plan.Index);
        UpdateCloseButtons();
        return;
    case TChartTabRules::oaReuseBlank:
        FillSheet(*Sheet(plan.Index), name, symbol, code, digits, period);
        return;
    case TChartTabRules::oaAdd: {
        auto* sheet = new TQMChartTabSheet(this);
        sheet->hide();
        FillSheet(*sheet, name, symbol, code, digits, period);
        return;
    }
    }
}

void TQMChartXMng::FillSheet(TQMChartTabSheet& sheet, const QString& name, const QString& symbol,
                             const QString& code, int digits, int period)
{
    setTabsClosable(true);
    // Symbol and period are set before loading starts, so an OpenChart call arriving meanwhile
    // finds this sheet among its keys.
    sheet.Symbol = symbol;
    sheet.Period = period;
    TfrmStockChart& frame = *sheet.Frame;
    ConfigureChart(frame);
    frame.OnSymbolShowKLineEvent = [this](QObject* sender, const QString& s, double o, double h, double l,
                                          double c, double dt) {
        if (OnSymbolShowKLineEvent)
            OnSymbolShowKLineEvent(sender, s, o, h, l, c, dt);
    };
    // Connecting waits on a nested loop: the tab, or the whole area, may be
    // gone when it returns.
    QPointer<TQMChartXMng> self(this);
    QPointer<TQMChartTabSheet> guard(&sheet);
    // A reused blank sheet already counts as a tab; listing it in FOpening too would count it
    // twice.
    const bool fresh = indexOf(&sheet) < 0;
    if (fresh)
        FOpening.append(guard);
    frame.LoadSymbol(name, symbol, code, digits, period);
    // This test comes first, because FOpening below is a member of the manager.
    if (!self)
        return;
    FOpening.removeAll(guard);
    // Entries whose sheet was deleted have turned null and compare equal to an empty pointer, so
    // this clears them.
    FOpening.removeAll(QPointer<TQMChartTabSheet>());
    if (!guard)
        return;
    AddDefaultIndicators(frame);
    const QString caption = frame.GetCaption();
    // The position is looked up only now, as tabs may have been opened or closed while the link
    // came up.
    int index = indexOf(&sheet);
    if (index < 0)
        index = addTab(&sheet, caption);
    else
        setTabText(index, caption);
    setCurrentIndex(index);
    UpdateCloseButtons();
}

void TQMChartXMng::AddDefaultIndicators(TfrmStockChart& frame) const
{
    for (const QString& name : TChartTabRules::DefaultIndicators(FAppDir))
        frame.AddIndicator(name, false);
}

void TQMChartXMng::UpdateCloseButtons()
{
    setTabsClosable(TChartTabRules::ShowCloseButtons(count()));
}

void TQMChartXMng::SetActivePeriod(int period)
{
    TQMChartTabSheet* sheet = Sheet(currentIndex());
    if (!sheet)
        return;
    // The guard covers the sheet being deleted during SetPeriod; the tab position is likewise
    // looked up afterwards.
    QPointer<TQMChartTabSheet> guard(sheet);
    sheet->Frame->SetPeriod(period);
    if (!guard)
        return;
    setTabText(indexOf(sheet), sheet->Frame->GetCaption());
}

void TQMChartXMng::UpdateTick(const TTickRec& tick, double a, double b)
{
    for (const QPointer<TQMChartTabSheet>& s : Sheets())
        if (s)
            s->Frame->UpdateTick(tick, a, b);
}

void TQMChartXMng::ConfigureIndicators()
{
    if (!RunIndicatorDialog || !RunIndicatorDialog(Indicators, DesignMode))
        return;
    // A failed save is only logged; the charts below are still rebuilt from the changed library in
    // memory.
    if (!Indicators.SaveLibrary())
        DebugLog(QStringLiteral("Indicator library not saved to ") + Indicators.LibraryFile);
    for (const QPointer<TQMChartTabSheet>& s : Sheets())
        if (s)
            s->Frame->RebuildIndicators();
}

void TQMChartXMng::CloseTab(int index)
{
    QWidget* w = widget(index);
    if (!w)
        return;
    // removeTab only detaches the page, and closing the active tab runs DoPageChange before it
    // returns. The page is then deleted from the event loop, not while its own code may still be
    // running.
    removeTab(index);
    w->deleteLater();
    // Closing a tab other than the active one changes no page, yet the
    // last tab must still lose its close button.
    if (count() == 1)
        setTabsClosable(false);
}

void TQMChartXMng::DoPageChange()
{
    if (count() == 1)
        setTabsClosable(false);
    // Null once the last tab is gone, in which case the owner gets no event.
    TfrmStockChart* frame = GetActiveChart();
    if (OnChartActiveEvent && frame)
        OnChartActiveEvent(frame->Name, frame->Period);
}
