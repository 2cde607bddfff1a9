/*
 * Shows a list of closed orders, with item i of the list in row i. SetHistorys stores the list and
 * calls LoadHistory, which holds the list's lock while it sizes the grid and has FillRow format
 * each row. Products has to be set before that, since FillRow blanks a row whose product it cannot
 * find. Nothing here follows later changes to the list: LoadHistory must run again to show them.
 */
#include "UQMHistOrderGrid.h"

#include "ToolsUtils.h"
#include "UBitmapResources.h"
#include "UCustHistorys.h"
#include "UGridColumnDef.h"
#include "UProducts.h"

namespace {

constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment R = Qt::AlignRight;

// The entries must stand in the order of the colBillId to colPrms enum, whose values index them. A
// missing entry would still compile and leave the last column zero-initialised.
const TGridColumnDef kColumns[TQMHistOrderGrid::colCount] = {
    { "订单", 80, 0, L },
    { "商品", 60, 0, L },
    { "类型", 40, 0, R },
    { "数量", 50, 0, R },
    { "开仓时间", 100, 0, R },
    { "建仓价", 55, 0, R },
    { "止损", 55, 0, R },
    { "止盈", 55, 0, R },
    { "平仓时间", 100, 0, R },
    { "平仓价", 50, 0, R },
    { "利润", 83, 0, R },
    { "加工费", 50, 0, R },
    { "利息", 50, 0, R },
};

const QString kTimeFormat = QStringLiteral("yyyy.mm.dd hh:nn");

} // namespace

TQMHistOrderGrid::TQMHistOrderGrid(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMHistOrderGrid"))
{
    FArrowUp = LoadBitmapResource(QStringLiteral("ARROW_UP3"));
    FArrowDown = LoadBitmapResource(QStringLiteral("ARROW_DOWN3"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetRowCount(2);
    SetDataColCount(colCount);
    SetBandsActive(true);
    SetupColumns(kColumns, colCount);
    resize(SumColWidths() + 5, height());
    SaveColSizes();
}

void TQMHistOrderGrid::SetHistorys(TCustHistorys* Historys)
{
    FHistorys = Historys;
    LoadHistory();
}

void TQMHistOrderGrid::LoadHistory()
{
    // Clearing comes before the null check, so SetHistorys(nullptr) empties the grid.
    ClearData();
    if (!FHistorys)
        return;
    TQMLocker lock(*FHistorys);
    // The rows must exist first, because FillRow ignores a Row at or beyond DataRowCount().
    // FillRow takes no lock itself and relies on the one held here.
    SetDataRowCount(FHistorys->Count());
    for (int i = 0; i < FHistorys->Count(); ++i)
        FillRow(i);
    RepaintAll();
}

void TQMHistOrderGrid::FillRow(int Row)
{
    if (!FHistorys || Row < 0 || Row >= FHistorys->Count() || Row >= DataRowCount())
        return;
    const TCustHistoryItem* h = FHistorys->GetItem(Row);
    TProductItem* p = h && Products ? Products->ItemBySymbol(h->SYMBOL) : nullptr;
    // A null h also gives a null p, so h needs no check of its own below.
    if (!p) {
        GridModel()->ClearRow(Row);
        return;
    }
    const int d = p->Digit;
    const double lots = ProductAmountToLots(*p, h->AMOUNT);
    SetDataCell(colBillId, Row, h->OPENBILLID);
    // A result of exactly 0 gets the up arrow, although RowFlicker returns 0 for it.
    SetDataCellBitmap(colBillId, Row, h->MTMPL >= 0 ? &FArrowUp : &FArrowDown, TBitmapPlace::BeforeText);
    SetDataCell(colName, Row, p->sName);
    SetDataCell(colSide, Row,
        h->ITYPE == 0 ? GetWord(QStringLiteral("Sell"), QStringLiteral("卖出"))
                      : GetWord(QStringLiteral("Buy"), QStringLiteral("买入")));
    SetDataCell(colLots, Row, FormatAmount(lots, lots < 0.1 ? 2 : 1, false));
    SetDataCell(colOpenTime, Row, FormatDateTimeExHM(kTimeFormat, QLatin1Char('.'), h->OPENDT));
    SetDataCell(colOpenPrice, Row, FormatAmount(h->OPENPRICE, d, false));
    SetDataCell(colStop, Row, FormatAmount(h->Stop, d, true));
    SetDataCell(colLimit, Row, FormatAmount(h->Limit, d, true));
    SetDataCell(colCloseTime, Row, FormatDateTimeExHM(kTimeFormat, QLatin1Char('.'), h->CLOSEDT));
    SetDataCell(colClosePrice, Row, FormatAmount(h->CLOSEPRICE, d, true));
    SetDataCell(colProfit, Row, FormatAmount(h->MTMPL, 2, false));
    SetDataCell(colComm, Row, FormatAmount(h->Comm, 2, true));
    SetDataCell(colPrms, Row, FormatAmount(h->Prms, 2, true));
    RepaintRow(Row);
}

int16_t TQMHistOrderGrid::RowFlicker(int Row)
{
    if (!FHistorys || Row < 0 || Row >= FHistorys->Count())
        return 0;
    const double v = FHistorys->GetItem(Row)->MTMPL;
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

void TQMHistOrderGrid::LoadTitles()
{
    LoadColumnTitles(kColumns, colCount);
}
