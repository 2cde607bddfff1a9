/*
 * Passes the chart area's calls on to a TQMChartXMng created under the given parent. Set-up and
 * data calls go straight to the manager and need it alive, while the tool commands check for it
 * first. Commands for a single chart go through OnFrame, which looks up the active one at each
 * call. Trade clicks travel the other way, from the manager's callback to OnSymbolTrade.
 */
#include "UChartXPanel.h"

#include "TfrmStockChart.h"
#include "UQMChartXMng.h"

TChartXPanel::TChartXPanel(QWidget* parent) : FMng(new TQMChartXMng(parent))
{
    // Read at each trade click, so the window may set its handler later.
    FMng->OnSymbolTrade = [this](QObject* sender, const QString& symbol, TTradeType type) {
        // With no handler set, a trade click is dropped. The type is passed as an int because that
        // is what the chart panel interface takes.
        if (OnSymbolTrade)
            OnSymbolTrade(sender, symbol, int(type));
    };
}

TChartXPanel::~TChartXPanel()
{
    // The callback captures this panel, so it must be gone before the panel is, in case the
    // manager lives longer.
    if (FMng)
        FMng->OnSymbolTrade = nullptr;
}

QWidget* TChartXPanel::Widget() { return FMng.data(); }

TQMChartXMng* TChartXPanel::Manager() const { return FMng.data(); }

void TChartXPanel::SetEndpoint(const QString& host, int port) { FMng->SetEndpoint(host, port); }

void TChartXPanel::SetProxy(int kind, const QString& host, int port, const QString& user, const QString& password)
{
    FMng->SetProxy(kind, host, port, user, password);
}

void TChartXPanel::SetServerTimeZone(int zone) { FMng->TimeZone = zone; }

// Only the tick source is handed on; the manager gets no resources from here.
void TChartXPanel::SetSources(TSYSResources*, TTickContainer* ticks) { FMng->TickContainer = ticks; }

void TChartXPanel::AddBlankChart() { FMng->AddBlankChart(); }

bool TChartXPanel::RestoreCharts() { return FMng->RestoreCharts(); }

void TChartXPanel::OpenChart(const QString& name, const QString& symbol, const QString& dsymbol, int digit,
    int period)
{
    FMng->OpenChart(name, symbol, dsymbol, digit, period);
}

void TChartXPanel::UpdateTick(const TTickRec& tick, double a, double b) { FMng->UpdateTick(tick, a, b); }

// Also false once the manager is gone, so callers can ask at any time.
bool TChartXPanel::HasActiveChart() const { return FMng && FMng->GetActiveChart(); }

namespace {

// Runs the command at once and keeps no pointer to the chart, so the callers' lambdas may capture
// their arguments by reference. Without a manager or an active chart nothing happens.
template <class F>
void OnFrame(TQMChartXMng* mng, F command)
{
    if (TfrmStockChart* frame = mng ? mng->GetActiveChart() : nullptr)
        command(*frame);
}

} // namespace

void TChartXPanel::SetShowCursor(bool value)
{
    OnFrame(FMng, [&](TfrmStockChart& f) { f.SetShowCursor(value); });
}

void TChartXPanel::EditIndicatorList()
{
    OnFrame(FMng, [](TfrmStockChart& f) { f.EditIndicatorList(); });
}

void TChartXPanel::ZoomIn()
{
    OnFrame(FMng, [](TfrmStockChart& f) { f.ZoomIn(); });
}

void TChartXPanel::ZoomOut()
{
    OnFrame(FMng, [](TfrmStockChart& f) { f.ZoomOut(); });
}

void TChartXPanel::BeginDrawTool(int toolCode)
{
    OnFrame(FMng, [&](TfrmStockChart& f) { f.BeginDrawTool(toolCode); });
}

void TChartXPanel::SetKStyle(int style)
{
    // Only the two known styles reach the chart.
    const TKStyple k = style == int(ksAmericia) ? ksAmericia : ksBar;
    OnFrame(FMng, [&](TfrmStockChart& f) { f.SetKStyle(k); });
}

void TChartXPanel::ConfigureIndicators()
{
    // Goes to the manager instead of a frame, so the call is made even with no active chart.
    if (FMng)
        FMng->ConfigureIndicators();
}

void TChartXPanel::SetActivePeriod(int period)
{
    if (FMng)
        FMng->SetActivePeriod(period);
}
