/*
 * Shows pending orders with the column set and titles of TQMOrderGridS, but with widths of its
 * own. SetBills stores the list and calls LoadBills, which fills one row per order under the
 * list's lock and FLock. There is no tick path, so a row changes only when LoadBills or FillRow
 * runs again. Products must be set before SetBills, or the rows are blanked.
 */
#include "UQMPendOrderGridS.h"

#include "ToolsUtils.h"
#include "UCustBills.h"
#include "UProducts.h"
#include "UQMOrderGridS.h"

#include <cmath>
#include <mutex>
#include <optional>

namespace {

// One width per column of TQMOrderGridS, in its enum order; a missing one would become 0. The kind
// column is 10 wider than in the open-order grid and the time column 10 narrower, so both sets add
// up to 790.
const int kWidths[TQMOrderGridS::colCount] = { 80, 60, 50, 50, 55, 55, 55, 55, 50, 50, 55, 55, 120 };

const QString kTimeFormat = QStringLiteral("yyyy.mm.dd hh:nn");

} // namespace

TQMPendOrderGridS::TQMPendOrderGridS(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMPendOrderGridS"))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetRowCount(2);
    SetDataColCount(TQMOrderGridS::colCount);
    SetBandsActive(true);
    TGridColumnDef defs[TQMOrderGridS::colCount];
    // Columns is const and shared, so the entries are copied before their widths are replaced.
    for (int i = 0; i < TQMOrderGridS::colCount; ++i) {
        defs[i] = TQMOrderGridS::Columns[i];
        defs[i].Width = kWidths[i];
    }
    SetupColumns(defs, TQMOrderGridS::colCount);
    resize(SumColWidths() + 2, height());
    SaveColSizes();
}

void TQMPendOrderGridS::SetBills(TCustBills* Bills)
{
    FBills = Bills;
    LoadBills();
}

TCustBillItem* TQMPendOrderGridS::BillAt(int Row) const
{
    if (!FBills || Row < 0 || Row >= FBills->Count())
        return nullptr;
    return FBills->GetItem(Row);
}

void TQMPendOrderGridS::LoadBills()
{
    std::optional<TQMLocker> listLock;
    // Without a list there is nothing to lock, and the grid is just emptied. The list's lock comes
    // before FLock, as in TQMOrderGridS.
    if (FBills)
        listLock.emplace(*FBills);
    std::lock_guard gridLock(FLock);
    ClearData();
    const int count = FBills ? FBills->Count() : 0;
    SetDataRowCount(count);
    for (int i = 0; i < count; ++i)
        FillRow(i);
}

QString TQMPendOrderGridS::OrderKind(const TCustBillItem& Bill) const
{
    // 0 means sell and any other value buy, the same test as in TQMOrderGridS::SideWord.
    const bool buy = Bill.itype != 0;
    if (Bill.stype == QLatin1String("ES"))
        return buy ? GetWord(QStringLiteral("BuyES"), QStringLiteral("买入止损"))
                   : GetWord(QStringLiteral("SellES"), QStringLiteral("卖出止损"));
    if (Bill.stype == QLatin1String("EL"))
        return buy ? GetWord(QStringLiteral("BuyEL"), QStringLiteral("买入止盈"))
                   : GetWord(QStringLiteral("SellEL"), QStringLiteral("卖出止盈"));
    return {};
}

void TQMPendOrderGridS::FillRow(int Row)
{
    using G = TQMOrderGridS;
    const TCustBillItem* b = BillAt(Row);
    if (!b || Row >= DataRowCount())
        return;
    TProductItem* p = Products ? Products->ItemBySymbol(b->Symbol) : nullptr;
    if (!p) {
        GridModel()->ClearRow(Row);
        return;
    }
    const int d = p->Digit;
    SetDataCell(G::colBillId, Row, b->BillId);
    SetDataCell(G::colName, Row, p->sName);
    SetDataCell(G::colSide, Row, OrderKind(*b));
    // CloseAmount is taken off before the conversion, so the lots are those still outstanding.
    SetDataCell(G::colLots, Row, G::FormatLots(ProductAmountToLots(*p, b->Amount - b->CloseAmount)));
    SetDataCell(G::colOpenPrice, Row, FormatPrice(b->OpenPrice, d, false));
    SetDataCell(G::colStop, Row, FormatPrice(b->Stop, d, true));
    SetDataCell(G::colLimit, Row, FormatPrice(b->Limit, d, true));
    SetDataCell(G::colTime, Row, FormatDateTimeEx(kTimeFormat, QLatin1Char('.'), b->dtOpen));
    // Close price, margin, profit, Comm and Prms are not written here, so those five cells stay as
    // ClearData left them.
    RepaintRow(Row);
}

int16_t TQMPendOrderGridS::RowFlicker(int Row)
{
    bool ok = false;
    const double v = ParseDisplayNumber(GetDataCell(DataColCount() - 1, Row), &ok);
    if (!ok || v == 0 || std::isnan(v))
        return 0;
    return v > 0 ? 1 : -1;
}

void TQMPendOrderGridS::DataCellDblClick(int Row, int)
{
    // The column does not matter here: a double-click on any cell of an order's row opens the same
    // view.
    const TCustBillItem* b = BillAt(Row);
    if (b && OnBillPendViewEvent)
        OnBillPendViewEvent(this, b->BillId);
}

void TQMPendOrderGridS::DataRowChanged(int Row)
{
    const TCustBillItem* b = BillAt(Row);
    if (b && OnBillSelected)
        OnBillSelected(this, b->BillId, b->stype);
}

void TQMPendOrderGridS::LoadTitles()
{
    LoadColumnTitles(TQMOrderGridS::Columns, TQMOrderGridS::colCount);
}
