/*
 * Ties a TChartDataContainer to a TGP chart for one symbol. LoadSymbol sends a history request,
 * and the container's OnDataLoaded leads to DataLoaded, which resets the chart, fills its series
 * and sets Loaded. Live ticks enter through UpdateTick, pass through the container and come back
 * as OnBarUpdate, where BarUpdate writes the board quote and the newest bar. In both paths the
 * close is written last, as that write makes the chart recompute its indicators.
 */
#include "TfrmStockChart.h"

#include "UChartPeriods.h"
#include "UPriceMath.h"
#include "UTickContainer.h"

#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

// Container and Chart are children of this widget, so Qt deletes them with it. The connections use
// this widget as their context and end when it is destroyed.
TfrmStockChart::TfrmStockChart(QWidget* owner) : QWidget(owner), Container(new TChartDataContainer(this))
{
    setObjectName(QStringLiteral("frmStockChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart = new TGP(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    layout->addWidget(Chart);
    SetupChart();

    connect(Container, &TChartDataContainer::OnDataLoaded, this, [this] { DataLoaded(); });
    connect(Container, &TChartDataContainer::OnBarUpdate, this,
            [this](TChartDataContainer*, const TTickRec* tick, const TChartData& bar, bool newBar, double a,
                   double b) { BarUpdate(tick, bar, newBar, a, b); });
    // The text the chart sends along is dropped; TradeRelay passes on this frame's own Symbol.
    connect(Chart, &TGP::OnTradeEvent, this, [this](const QString&, bool sell) { TradeRelay(sell); });
    connect(Chart, &TGP::OnShowKLineEvent, this, &TfrmStockChart::ShowKLineRelay);
}

TfrmStockChart::~TfrmStockChart() = default;

// Sets the look before any symbol is known. DataLoaded later replaces the number format and the
// period with those of the loaded symbol.
void TfrmStockChart::SetupChart()
{
    TGP& c = *Chart;
    c.SetColor(0);
    c.SetScale(7);
    c.SetTechWindows(1);
    c.SetFormatStr(QStringLiteral("%7.2f"));
    c.SetKStyle(ksBar);
    c.SetZhouQi(TWeekStyle::wsDay);
    c.SetShowBoard(true);
    c.SetBoradWidth(120);
    c.SetShowMenu(true);
    c.SetShowCursor(false);
    c.SetShowTab(false);
    c.SetShowTop(true);
    c.SetShowBottom(true);
    c.SetShowLeft(true);
    c.SetShowRight(true);
    c.SetQuanStyle(qsNone);
}

// TimeZone goes into the request here, so it must be set before this call to have effect.
void TfrmStockChart::LoadSymbol(const QString& name, const QString& symbol, const QString& code, int digits,
                                int period)
{
    // Cleared first because Symbol changes at once while the old bars are still on screen;
    // TradeRelay sends no order in between.
    Loaded = false;
    Name = name;
    Symbol = symbol;
    Code = code;
    Digits = digits;
    Period = period;
    Request.SetSymbolCode(code);
    Request.SetTimeZone(TimeZone);
    Request.SetPeriod(period);
    Request.SetDigits(digits);
    Container->SetRequest(Request);
    Container->Symbol = symbol;
    // The old bars stay in the chart until the answer arrives.
    Container->SendHistoryRequest();
}

// Asking for the current period does nothing; to reload the same data, call LoadSymbol.
void TfrmStockChart::SetPeriod(int period)
{
    if (period != Period)
        LoadSymbol(Name, Symbol, Code, Digits, period);
}

QString TfrmStockChart::GetCaption() const
{
    // Both marks are filled in one pass, so a percent sign inside Name is not taken for the second
    // mark.
    return QStringLiteral("%1,%2").arg(Name, ChartPeriodCode(Period));
}

// Writes nothing to the chart itself; the bar that results comes back through BarUpdate.
void TfrmStockChart::UpdateTick(const TTickRec& tick, double a, double b)
{
    Container->UpdateTick(tick, a, b);
}

// Runs when the history answer is in. The chart is emptied before the new series go in, so bars
// and drawings of the former symbol do not mix with them.
void TfrmStockChart::DataLoaded()
{
    TGP& c = *Chart;
    c.Reset();
    c.DeleteDrawings();
    c.SetFormatStr(ChartFormatStr(Digits));
    c.SetZhouQi(TWeekStyle(ChartPeriodOrdinal(Period)));
    c.Digits = ClampChartDigits(Digits);
    FillSeries();
    c.SetStkName(Name);
    c.SetStkLabel(Symbol);
    c.SetFormatStr(ChartFormatStr(Digits));
    Loaded = true;
    TTickRec last{};
    if (TickContainer && TickContainer->GetLastTick(Symbol, last)) {
        // The update can run outside handlers that delete this frame. The guarded pointer then
        // turns null, and the return keeps the code from touching freed members.
        QPointer<TfrmStockChart> self(this);
        // The zero b means no reference price, so WriteBoardQuote leaves the change at 0.
        UpdateTick(last, 0, 0);
        if (!self)
            return;
    }
    // Done last so that the indicators cover both the history and the tick just added.
    RebuildIndicators();
}

void TfrmStockChart::FillSeries()
{
    // The series hold at most 1501 values: the newest bars are shown, so
    // live ticks continue the last bar on screen.
    const int first = Container->FirstShown(TGP::kSeriesLength);
    const int n = Container->Count() - first;
    // The volume goes in before the close, whose Last recomputes the indicators.
    enum { sDate, sTime, sOpen, sHigh, sLow, sVol, sClose, sCount };
    // Indexed by the enum above, so both must keep the same order.
    static const char* const names[sCount] = {"date", "time", "open", "high", "low", "vol", "close"};
    std::vector<double> series[sCount];
    for (std::vector<double>& s : series)
        s.reserve(size_t(n));
    // The series run in parallel: index i is the same bar in each of them.
    for (int i = 0; i < n; ++i) {
        const TChartData& bar = *Container->GetBar(first + i);
        series[sDate].push_back(ChartDateNumber(bar.Time));
        series[sTime].push_back(ChartTimeNumber(bar.Time));
        series[sOpen].push_back(bar.Open);
        series[sHigh].push_back(bar.High);
        series[sLow].push_back(bar.Low);
        series[sVol].push_back(bar.Extra);
        series[sClose].push_back(bar.Close);
    }
    for (int k = 0; k < sCount; ++k)
        Chart->SetSeries(QString::fromLatin1(names[k]), series[k], k == sClose, n);
}

// b is the reference price for the change. With a bid of 1.1050 and b of 1.1000 the change is
// 0.0050 and the percentage 0.4545, rounded to 0.45.
void TfrmStockChart::WriteBoardQuote(const TTickRec& tick, double a, double b)
{
    TBoardQuote& q = Chart->BoardQuote;
    q.Symbol = TickSymbol(tick);
    q.Bid = tick.Bid;
    q.Ask = tick.Ask;
    q.High = tick.High;
    q.Low = tick.Low;
    q.Time = tick.Time;
    q.Direction = tick.Direction;
    q.A = a;
    q.B = b;
    // BoardQuote lives on between ticks, so an earlier change must be cleared before the test
    // below.
    q.Change = 0;
    q.ChangePct = 0;
    // A reference price the server did not give leaves the change at 0.
    if (b != 0 && std::isfinite(b)) {
        q.Change = tick.Bid - b;
        q.ChangePct = RoundDecimals(q.Change / b * 100, 2);
    }
}

// tick may be null; the board then keeps its quote and only the bar is written.
void TfrmStockChart::BarUpdate(const TTickRec* tick, const TChartData& bar, bool newBar, double a, double b)
{
    if (tick)
        WriteBoardQuote(*tick, a, b);
    TGP& c = *Chart;
    // Date, time and open are fixed when a bar begins, so later updates of the same bar skip them.
    if (newBar) {
        c.PutValue(QStringLiteral("date"), true, false, ChartDateNumber(bar.Time));
        c.PutValue(QStringLiteral("time"), true, false, ChartTimeNumber(bar.Time));
        c.PutValue(QStringLiteral("open"), true, false, bar.Open);
    }
    c.PutValue(QStringLiteral("high"), newBar, false, bar.High);
    c.PutValue(QStringLiteral("low"), newBar, false, bar.Low);
    c.PutValue(QStringLiteral("vol"), newBar, false, bar.Extra);
    c.PutValue(QStringLiteral("close"), newBar, true, bar.Close);
}

// The handler is optional; without one the event is dropped.
void TfrmStockChart::TradeRelay(bool sell)
{
    // No order for a chart that has not finished loading.
    if (Loaded && OnSymbolTrade)
        OnSymbolTrade(this, Symbol, sell ? ttSell : ttBuy);
}

// Passed on even while a load is pending; only trading waits for Loaded.
void TfrmStockChart::ShowKLineRelay(double iOpen, double iHigh, double iLow, double iClose, double dt)
{
    if (OnSymbolShowKLineEvent)
        OnSymbolShowKLineEvent(this, Symbol, iOpen, iHigh, iLow, iClose, dt);
}

void TfrmStockChart::ZoomIn() { Chart->ZoomIn(); }
void TfrmStockChart::ZoomOut() { Chart->ZoomOut(); }
// The tool always starts in the fixed DrawToolColor, unlike the neighbours here, which forward
// their arguments unchanged.
void TfrmStockChart::BeginDrawTool(int toolCode) { Chart->BeginDrawTool(toolCode, DrawToolColor); }
void TfrmStockChart::SetShowCursor(bool value) { Chart->SetShowCursor(value); }
void TfrmStockChart::SetKStyle(TKStyple value) { Chart->SetKStyle(value); }
void TfrmStockChart::EditIndicatorList() { Chart->EditIndicatorList(); }
void TfrmStockChart::AddIndicator(const QString& name, bool rebuild) { Chart->AddIndicator(name, rebuild); }
void TfrmStockChart::SetIndicators(TIndicators* library) { Chart->SetIndicators(library); }
void TfrmStockChart::RebuildIndicators() { Chart->RebuildIndicators(); }
