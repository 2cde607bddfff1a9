#pragma once
// The quote board: one row per product of one block of product numbers, with
// a direction arrow, name, bid, ask and a chart icon. Ticks refresh the
// prices and flash them for about half a second in the colour of the move.

#include "UQMColGrid.h"
#include "USymbolKey.h"
#include "UTickRec.h"
#include "UTypes.h"

#include <QPixmap>
#include <QRecursiveMutex>
#include <QTimer>

#include <functional>
#include <vector>

class TProducts;

using TOnSymbolTradeEvent = std::function<void(QObject* Sender, const QString& Symbol, TTradeType TradeType)>;
using TOnSymbolEvent = std::function<void(QObject* Sender, const QString& Symbol)>;

// One shown product.
struct TRowDatas {
    QString Symbol;
    QString Name;
    int16_t Direction = 0; // of the last tick: 1 up, -1 down, 0 none yet
    int8_t State = 0;      // 1 = tradable
    uint8_t Digits = 0;
    int32_t FadeCount = 0; // flash counter in milliseconds
    TSymbolKey Key;        // of Symbol, for the per-tick search
};

class TQMRateGrid final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMRateGrid(QWidget* Owner = nullptr);
    ~TQMRateGrid() override;

    // Columns, in order.
    enum { colArrow, colName, colBid, colAsk, colChart, colCount };
    static constexpr int kTickFade = 1200;
    static constexpr int kFadeStep = 500;
    static constexpr int kFadeFloor = 200;

    TOnSymbolTradeEvent OnSymbolTrade;
    TOnSymbolEvent OnSymbolSelected;
    TOnSymbolEvent OnSymbolNewChart;
    QString SelectedSymbol;
    // Products with Seq in [SeqGroup x 1000, SeqGroup x 1000 + 1000) are shown.
    int SeqGroup = 0;

    TProducts* Products() const { return FProducts; }
    void SetProducts(TProducts* Products);
    void LoadProducts();
    void ShowTick(const TTickRec& Tick);
    int IndexOfSymbol(const QString& Symbol) const;
    void DoFadeTimer();

    const std::vector<TRowDatas>& Rows() const { return FRows; }
    QTimer& FadeTimer() { return FFadeTimer; }
    const QPixmap& ChartIcon() const { return FChartIcon; }
    static bool HasNoChart(const QString& Symbol);

    int16_t RowFlicker(int Row) override;
    void DataCellDblClick(int Row, int Col) override;
    void DataRowChanged(int Row) override;
    void ClearData() override;
    void ApplyLook() override;
    void LoadTitles() override;
    void GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style) override;
    void DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, bool Selected) override;

private:
    int IndexOfTick(const TTickRec& Tick) const;
    void AddRow(const class TProductItem& Product);
    bool InBlock(int Seq) const;

    mutable QRecursiveMutex FLock;
    QTimer FFadeTimer;
    std::vector<TRowDatas> FRows;
    TProducts* FProducts = nullptr;
    QPixmap FChartIcon;
};
