/*
 * Keeps FRows and the grid's data rows in step, so one index addresses a product's record, its
 * cells and its colours. LoadProducts fills both from the product list. ShowTick finds the row of
 * a tick, stores its direction, writes the two prices and raises the fade counter, which
 * DoFadeTimer then counts down until the flash ends. GetCellColor and DrawCell read this stored
 * state when a cell is painted, so changing it needs a repaint to show. FLock has to be recursive,
 * as ShowTick holds it while the search may take it again.
 */
#include "UQMRateGrid.h"

#include "ToolsUtils.h"
#include "UBitmapResources.h"
#include "UProducts.h"

#include <QPainter>
#include <QPolygon>

#include <mutex>

namespace {

// Titles are the defaults of the text-table lookups in LoadTitles.
const TGridColumnDef kColumns[TQMRateGrid::colCount] = {
    { "", 16, 16, Qt::AlignHCenter },
    { "商品", 90, 0, Qt::AlignLeft },
    { "卖价", 50, 0, Qt::AlignRight },
    { "买价", 50, 0, Qt::AlignRight },
    { "图表", 25, 25, Qt::AlignHCenter },
};

// The flash shows while the counter is above one fade step.
bool Flashing(int FadeCount)
{
    return FadeCount > TQMRateGrid::kFadeStep;
}

} // namespace

TQMRateGrid::TQMRateGrid(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMRateGrid"))
{
    FChartIcon = LoadBitmapResource(QStringLiteral("chart"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetDataColCount(colCount);
    SetBandsActive(true);
    SetupColumns(kColumns, colCount);
    resize(SumColWidths() + 2, height());
    SaveColSizes();
    SetFlickerCol(colBid, true);
    SetFlickerCol(colAsk, true);
    FFadeTimer.setInterval(kFadeStep);
    connect(&FFadeTimer, &QTimer::timeout, this, &TQMRateGrid::DoFadeTimer);
}

TQMRateGrid::~TQMRateGrid()
{
    FFadeTimer.stop();
}

bool TQMRateGrid::HasNoChart(const QString& Symbol)
{
    return SameText(Symbol, QStringLiteral("USDCNY")) || SameText(Symbol, QStringLiteral("USDX"));
}

void TQMRateGrid::SetProducts(TProducts* Products)
{
    // A null list is stored but loads nothing: LoadProducts returns before it clears, so rows
    // shown earlier stay.
    FProducts = Products;
    LoadProducts();
}

bool TQMRateGrid::InBlock(int Seq) const
{
    // Widened to 64 bits so that a large SeqGroup cannot overflow in the product. Group 2 accepts
    // 2000 to 2999; 3000 belongs to group 3.
    const qint64 first = qint64(SeqGroup) * 1000;
    return Seq >= first && Seq < first + 1000;
}

void TQMRateGrid::AddRow(const TProductItem& Product)
{
    TRowDatas row;
    row.Symbol = Product.Symbol;
    row.Name = Product.sName;
    row.State = int8_t(Product.State & 0xFF);
    row.Digits = uint8_t(Product.Digit & 0xFF);
    row.Key = TSymbolKey::FromText(Product.Symbol);
    FRows.push_back(row);
    // The count before growing is the index of the new row, and it must match the position just
    // pushed to FRows.
    const int r = DataRowCount();
    SetDataRowCount(r + 1);
    SetDataCell(colName, r, row.Name);
    if (!HasNoChart(row.Symbol))
        SetDataCellBitmap(colChart, r, &FChartIcon, TBitmapPlace::Centered);
}

void TQMRateGrid::LoadProducts()
{
    if (!FProducts)
        return;
    {
        // The product list is locked before the grid, and code that needs both must keep that
        // order to avoid a deadlock. Both locks end with this block, so the selection callback
        // below runs without them.
        TQMLocker listLock(*FProducts);
        std::lock_guard gridLock(FLock);
        ClearData();
        for (int i = 0; i < FProducts->Count(); ++i) {
            const TProductItem* p = FProducts->GetItem(i);
            if (p && InBlock(p->Seq))
                AddRow(*p);
        }
    }
    SetFlickerActive(true);
    FFadeTimer.start();
    if (DataRowCount() > 0) {
        SelectDataRow(0);
        DataRowChanged(0);
    }
}

int TQMRateGrid::IndexOfSymbol(const QString& Symbol) const
{
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < FRows.size(); ++i)
        if (SameText(FRows[i].Symbol, Symbol))
            return int(i);
    return -1;
}

// The same first-match scan, comparing packed keys when the symbol has one.
int TQMRateGrid::IndexOfTick(const TTickRec& Tick) const
{
    // The caller must hold FLock, since the search by key reads FRows without locking.
    const TSymbolKey key = TSymbolKey::FromField(Tick.Symbol);
    if (!key.Valid())
        return IndexOfSymbol(TickSymbol(Tick));
    for (size_t i = 0; i < FRows.size(); ++i) {
        // A row whose symbol has no valid key is compared by text, so it can still be found.
        if (FRows[i].Key.Valid()) {
            if (FRows[i].Key == key)
                return int(i);
        } else if (SameText(FRows[i].Symbol, TickSymbol(Tick))) {
            return int(i);
        }
    }
    return -1;
}

void TQMRateGrid::ShowTick(const TTickRec& Tick)
{
    std::lock_guard lock(FLock);
    const int r = IndexOfTick(Tick);
    if (r < 0 || r >= DataRowCount())
        return;
    TRowDatas& row = FRows[size_t(r)];
    row.Direction = Tick.Direction;
    // The timer lowers this from 1200 to 700 and then to 200. Only the first two values are above
    // kFadeStep, so the flash ends on the second timer step after the tick.
    row.FadeCount = kTickFade;
    SetDataCell(colBid, r, FormatPrice(Tick.Bid, row.Digits, false));
    SetDataCell(colAsk, r, FormatPrice(Tick.Ask, row.Digits, true));
    // Name and chart icon do not depend on the tick.
    RepaintCell(colArrow, r);
    RepaintCell(colBid, r);
    RepaintCell(colAsk, r);
}

void TQMRateGrid::DoFadeTimer()
{
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < FRows.size(); ++i) {
        TRowDatas& row = FRows[i];
        // Compared before and after the step, so that only rows whose flash has just ended are
        // repainted.
        const bool wasFlashing = Flashing(row.FadeCount);
        // The floor stops the countdown at 200, where rows with a direction settle. A direction of
        // 0 drops the counter straight to 0, which ends the flash on the next step.
        row.FadeCount = row.Direction != 0 ? qMax(row.FadeCount - kFadeStep, kFadeFloor) : 0;
        // A flash of an unchanged tick ends here too, so it must be repainted.
        if (wasFlashing != Flashing(row.FadeCount)) {
            RepaintCell(colBid, int(i));
            RepaintCell(colAsk, int(i));
        }
    }
}

int16_t TQMRateGrid::RowFlicker(int Row)
{
    if (Row < 0 || Row >= int(FRows.size()))
        return 0;
    const TRowDatas& row = FRows[size_t(Row)];
    // Only tradable rows report their direction; the others give 100, which lies outside the -1 to
    // 1 of a direction.
    return row.State == 1 ? row.Direction : int16_t(100);
}

void TQMRateGrid::DataCellDblClick(int Row, int Col)
{
    if (Row < 0 || Row >= DataRowCount() || Row >= int(FRows.size()))
        return;
    const TRowDatas& row = FRows[size_t(Row)];
    // With a chart handler set, a double click on the chart column ends here even if the symbol
    // has no chart. Without a handler it goes on to the trade part as ttAll.
    if (Col == colChart && OnSymbolNewChart) {
        if (!HasNoChart(row.Symbol))
            OnSymbolNewChart(this, row.Symbol);
        return;
    }
    if (row.State == 0 || !OnSymbolTrade)
        return;
    const TTradeType t = Col == colBid ? ttSell : Col == colAsk ? ttBuy : ttAll;
    OnSymbolTrade(this, row.Symbol, t);
}

void TQMRateGrid::DataRowChanged(int Row)
{
    if (Row < 0 || Row >= int(FRows.size()))
        return;
    // Set before the callback, so a handler that reads SelectedSymbol sees the new row.
    SelectedSymbol = FRows[size_t(Row)].Symbol;
    if (OnSymbolSelected)
        OnSymbolSelected(this, SelectedSymbol);
}

void TQMRateGrid::ClearData()
{
    TQMColGrid::ClearData();
    FRows.clear();
    SelectedSymbol.clear();
}

void TQMRateGrid::ApplyLook()
{
    // The base look is applied first so that the settings below replace it.
    TQMColGrid::ApplyLook();
    SetDefaultRowHeight(30);
    SetTitleRowHeight(18);
    SetColumnFonts(QStringLiteral("宋体"), 12);
    SetSelectionColor(ToQColor(16753314));
}

void TQMRateGrid::LoadTitles()
{
    for (int i = 0; i < colCount; ++i)
        SetColHeaderAlignment(i + FixedCols(), Qt::AlignHCenter);
    LoadColumnTitles(kColumns, colCount);
}

void TQMRateGrid::GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style)
{
    TQMColGrid::GetCellColor(ACol, ARow, Selected, Style);
    const int row = ARow - FixedRows();
    const int col = ACol - FixedCols();
    if (row < 0 || row >= int(FRows.size()))
        return;
    const TRowDatas& r = FRows[size_t(row)];
    if (col == colBid || col == colAsk) {
        // While a price cell flashes, its background takes the colour of the move and its text the
        // grid colour. Afterwards the style from the base class applies again.
        if (Flashing(r.FadeCount)) {
            Style.Brush = ToQColor(r.Direction > 0 ? FlickerUpColor() : FlickerDownColor());
            Style.FontColor = GridColor();
        }
    } else if (r.State == 0) {
        Style.FontColor = SysInactiveCaptionColor();
    }
}

void TQMRateGrid::DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, bool)
{
    const int row = ARow - FixedRows();
    if (ACol - FixedCols() != colArrow || row < 0 || row >= int(FRows.size()))
        return;
    // Right and bottom one past the cell, as the arrow's geometry expects.
    const int right = Rect.left() + Rect.width();
    const int bottom = Rect.top() + Rect.height();
    // For a 16 by 30 cell at the origin, right is 16 and bottom is 30, so the centre is (8, 15).
    // The arrow's square then runs from (3, 10) to (13, 20), with the tip at x 8.
    const QPoint c(Rect.left() + (right - Rect.left()) / 2, Rect.top() + (bottom - Rect.top()) / 2);
    const QRect r(QPoint(c.x() - 5, c.y() - 5), QPoint(c.x() + 5, c.y() + 5));
    const bool up = FRows[size_t(row)].Direction > 0;
    const QColor colour = ToQColor(up ? FlickerUpColor() : FlickerDownColor());
    QPolygon tri;
    if (up)
        tri << QPoint(r.left() + 5, r.top()) << QPoint(r.left(), r.bottom()) << QPoint(r.left() + 10, r.bottom());
    else
        tri << QPoint(r.left(), r.top()) << QPoint(r.left() + 10, r.top()) << QPoint(r.left() + 5, r.bottom());
    Painter.save();
    Painter.setPen(colour);
    Painter.setBrush(colour);
    Painter.drawPolygon(tri);
    Painter.restore();
}
