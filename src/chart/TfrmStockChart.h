#pragma once
// The content of one chart tab: a chart control and the history container
// that feeds it. Loads a symbol and period, hands the bars to the chart,
// folds live ticks into the newest bar and the board quote, and passes the
// chart's trade and bar-inspection events on with its own symbol.

#include "TGP.h"
#include "UChartData.h"
#include "UChartEvents.h"
#include "UChartHistoryRequest.h"

#include <QString>
#include <QWidget>

class TIndicators;
class TTickContainer;

class TfrmStockChart final : public QWidget {
    Q_OBJECT
public:
    // The colour the frame's drawing tools start with.
    static constexpr TColor DrawToolColor = 0xC0C0C0;

    explicit TfrmStockChart(QWidget* owner = nullptr);
    ~TfrmStockChart() override;

    void LoadSymbol(const QString& name, const QString& symbol, const QString& code, int digits, int period);
    void SetPeriod(int period);
    // Name, a comma and the period's code ("EURUSD,M30").
    QString GetCaption() const;
    void UpdateTick(const TTickRec& tick, double a, double b);

    // Chart commands.
    void ZoomIn();
    void ZoomOut();
    // Starts a drawing tool by its code, in the frame's tool colour.
    void BeginDrawTool(int toolCode);
    void SetShowCursor(bool value);
    void SetKStyle(TKStyple value);
    void EditIndicatorList();
    void AddIndicator(const QString& name, bool rebuild);
    void SetIndicators(TIndicators* library);
    void RebuildIndicators();

    TGP* Chart = nullptr;

    bool Loaded = false;
    QString Name;
    QString Symbol;
    QString Code;
    int Digits = 0;
    int Period = 0;
    TChartHistoryRequest Request;
    int TimeZone = 0;
    TOnSymbolTradeEvent OnSymbolTrade;
    // The quote feed; not owned, outlives the frame. May be null.
    TTickContainer* TickContainer = nullptr;
    TOnSymbolShowKLineEvent OnSymbolShowKLineEvent;
    TChartDataContainer* Container = nullptr;

private:
    void SetupChart();
    void DataLoaded();
    void FillSeries();
    void BarUpdate(const TTickRec* tick, const TChartData& bar, bool newBar, double a, double b);
    void WriteBoardQuote(const TTickRec& tick, double a, double b);
    void TradeRelay(bool sell);
    void ShowKLineRelay(double iOpen, double iHigh, double iLow, double iClose, double dt);
};
