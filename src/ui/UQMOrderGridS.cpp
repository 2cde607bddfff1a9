/*
 * Shows open orders, one per row, and keeps three figures of each row moving with the ticks.
 * LoadBills fills the rows and records which row each order number got. ShowTick only marks the
 * rows of the tick's symbol as due and asks for a frame; FrameRefresh or RowNeeded later has
 * WriteDueRow write the figures from the order's current state. Code that needs both locks takes
 * the list's lock first and FLock second, an order that new code has to keep to avoid a deadlock.
 * Products must be set before SetBills, or FillRow blanks the rows.
 */
#include "UQMOrderGridS.h"

#include "ToolsUtils.h"
#include "UCustBills.h"
#include "UProducts.h"

#include <cmath>
#include <optional>
#include <mutex>

namespace {

constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment R = Qt::AlignRight;

const QString kTimeFormat = QStringLiteral("yyyy.mm.dd hh:nn");

} // namespace

// The pending-order grid copies these entries and puts its own widths over them, so a column added
// here needs a width there too.
const TGridColumnDef TQMOrderGridS::Columns[colCount] = {
    { "订单", 80, 0, L },
    { "商品", 60, 0, L },
    { "类型", 40, 0, R },
    { "数量", 50, 0, R },
    { "建仓价", 55, 0, R },
    { "平仓价", 55, 0, R },
    { "止损", 55, 0, R },
    { "止盈", 55, 0, R },
    { "保证金", 50, 0, R },
    { "利润", 50, 0, R },
    { "加工费", 55, 0, R },
    { "利息", 55, 0, R },
    { "时间", 130, 0, R },
};

TQMOrderGridS::TQMOrderGridS(QWidget* Owner) : TQMColGrid(Owner, QStringLiteral("TQMOrderGridS"))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetRowCount(2);
    SetDataColCount(colCount);
    SetBandsActive(true);
    SetupColumns(Columns, colCount);
    // The width is summed from the columns just set up, so this has to follow SetupColumns.
    resize(SumColWidths(), height());
    SaveColSizes();
}

QString TQMOrderGridS::FormatLots(double Lots)
{
    // 0.05 lots need both decimals to be readable, while 2 lots get along with one.
    return FormatPrice(Lots, Lots < 0.1 ? 2 : 1, false);
}

void TQMOrderGridS::SetBills(TCustBills* Bills)
{
    FBills = Bills;
    LoadBills();
}

TCustBillItem* TQMOrderGridS::BillAt(int Row) const
{
    if (!FBills || Row < 0 || Row >= FBills->Count())
        return nullptr;
    return FBills->GetItem(Row);
}

void TQMOrderGridS::LoadBills()
{
    int count = 0;
    {
        // The optional lets the list be locked only when there is one. Declared before gridLock,
        // it is also released after it.
        std::optional<TQMLocker> listLock;
        if (FBills)
            listLock.emplace(*FBills);
        std::lock_guard gridLock(FLock);
        ClearData();
        count = FBills ? FBills->Count() : 0;
        SetDataRowCount(count);
        // Row numbers and due flags of the former list mean nothing for the new one, so they all
        // restart here, with one flag per row.
        FRowOfBill.clear();
        FRowOfBill.reserve(count);
        FTickDue.assign(size_t(count), 0);
        FTickDueRows.clear();
        for (int i = 0; i < count; ++i) {
            FillRow(i);
            // Should an order number occur twice, the later row replaces the earlier one and alone
            // receives the ticks.
            FRowOfBill.insert(FBills->GetItem(i)->BillId, i);
        }
    }
    // This stands outside the block above so that the OnBillSelected handler runs after the locks
    // taken there are released.
    if (count > 0) {
        SelectDataRow(0);
        DataRowChanged(0);
    }
}

const QString& TQMOrderGridS::SideWord(int itype)
{
    // Filled on first use and again after LoadTitles has emptied both words, so a row costs no
    // lookup in the text table.
    if (FSellWord.isEmpty() || FBuyWord.isEmpty()) {
        FSellWord = GetWord(QStringLiteral("Sell"), QStringLiteral("卖出"));
        FBuyWord = GetWord(QStringLiteral("Buy"), QStringLiteral("买入"));
    }
    return itype == 0 ? FSellWord : FBuyWord;
}

void TQMOrderGridS::FillRow(int Row)
{
    const TCustBillItem* b = BillAt(Row);
    if (!b || Row >= DataRowCount())
        return;
    TProductItem* p = Products ? Products->ItemBySymbol(b->Symbol) : nullptr;
    // An order without a known product cannot be formatted, as the digits and lot size come from
    // the product. Its row is blanked but kept, so row and list index still agree.
    if (!p) {
        GridModel()->ClearRow(Row);
        return;
    }
    const int d = p->Digit;
    SetDataCell(colBillId, Row, b->BillId);
    SetDataCell(colName, Row, p->sName);
    SetDataCell(colSide, Row, SideWord(b->itype));
    // Only the part still open is shown: with Amount 100 and CloseAmount 40, the lots of 60.
    SetDataCell(colLots, Row, FormatLots(ProductAmountToLots(*p, b->Amount - b->CloseAmount)));
    SetDataCell(colOpenPrice, Row, FormatPrice(b->OpenPrice, d, false));
    SetDataCell(colClosePrice, Row, FormatPrice(b->ClosePrice, d, true));
    SetDataCell(colStop, Row, FormatPrice(b->Stop, d, true));
    SetDataCell(colLimit, Row, FormatPrice(b->Limit, d, true));
    SetDataCell(colMargin, Row, FormatAmount(b->usedMrg, 2, false));
    SetDataCell(colProfit, Row, FormatAmount(b->MTMpl, 2, false));
    SetDataCell(colComm, Row, FormatAmount(b->Comm, 2, false));
    SetDataCell(colPrms, Row, FormatAmount(b->Prms, 2, false));
    SetDataCell(colTime, Row, FormatDateTimeEx(kTimeFormat, QLatin1Char('.'), b->dtOpen));
    RepaintRow(Row);
}

// Writes the three tick-dependent cells; those that changed are repainted
// with the frame. True when one of them changed.
bool TQMOrderGridS::WriteTickCells(int Row, const TCustBillItem& Bill, const TProductItem& Product)
{
    struct TCellText {
        int Col;
        QString Text;
    };
    const TCellText cells[] = {
        { colClosePrice, FormatPrice(Bill.ClosePrice, Product.Digit, true) },
        { colMargin, FormatAmount(Bill.usedMrg, 2, false) },
        { colProfit, FormatAmount(Bill.MTMpl, 2, false) },
    };
    bool changed = false;
    for (const TCellText& c : cells) {
        if (GridModel()->SetText(c.Col, Row, c.Text)) {
            ShowCellAtFrame(c.Col, Row);
            changed = true;
        }
    }
    return changed;
}

// The figures of a row a tick moved, from its order as it stands now.
bool TQMOrderGridS::WriteDueRow(int Row)
{
    if (Row < 0 || size_t(Row) >= FTickDue.size() || !FTickDue[size_t(Row)])
        return false;
    // The flag goes down before the write, so a nested call for the same row returns at the check
    // above, and a row that cannot be written is not tried again until its next tick.
    FTickDue[size_t(Row)] = 0;
    if (!FBills || !Products)
        return false;
    TQMLocker listLock(*FBills);
    std::lock_guard gridLock(FLock);
    TCustBillItem* b = nullptr;
    // The order is looked up by the number shown in the row, not by Row, because the list may have
    // changed since it was loaded.
    if (!FBills->FindBill(GridModel()->Text(colBillId, Row), b) || !b)
        return false;
    const TProductItem* p = Products->ItemBySymbol(b->Symbol);
    return p && WriteTickCells(Row, *b, *p);
}

void TQMOrderGridS::ShowTick(const TTickRec& Tick)
{
    if (!FBills || !Products)
        return;
    const TProductItem* product = nullptr;
    {
        // The product lock is released before the list is locked, so the two are not held together
        // here. The pointer is only tested for null afterwards.
        TQMLocker productLock(*Products);
        product = Products->FindByTickSymbol(Tick.Symbol);
    }
    if (!product)
        return;
    TQMLocker listLock(*FBills);
    std::lock_guard gridLock(FLock);
    // Rows follow the list as it was loaded: each order of the tick's symbol
    // is found by its number, and one added since the load has no row. The
    // figures are written when the row is shown or read, so a burst of
    // ticks costs one write per row and frame.
    FBills->BillsOfTick(Tick, FTickBills);
    bool due = false;
    for (int i : FTickBills) {
        const auto row = FRowOfBill.constFind(FBills->GetItem(i)->BillId);
        if (row == FRowOfBill.cend() || *row >= DataRowCount() || size_t(*row) >= FTickDue.size())
            continue;
        // The flag keeps a row from being queued again while it is due: ten ticks before the next
        // frame leave one entry.
        if (!FTickDue[size_t(*row)]) {
            FTickDue[size_t(*row)] = 1;
            FTickDueRows.push_back(*row);
        }
        due = true;
    }
    if (due)
        RequestFrame();
}

void TQMOrderGridS::FrameRefresh()
{
    // This starts as an empty range, since no row is both >= 0 and <= -1.
    int first = 0, last = -1;
    VisibleRows(first, last);
    // Rows off screen stay due until they scroll in or are read.
    size_t kept = 0;
    // The queue is compacted in place: kept never runs ahead of the entry being read, so no unread
    // entry is overwritten. With rows 2, 40 and 5 due and 0 to 9 visible, 2 and 5 are written and
    // 40 moves to the front.
    for (int row : FTickDueRows) {
        // RowNeeded may have written the row since it was queued, which leaves an entry with its
        // flag down.
        if (size_t(row) >= FTickDue.size() || !FTickDue[size_t(row)])
            continue;
        if (row >= first && row <= last)
            WriteDueRow(row);
        else
            FTickDueRows[kept++] = row;
    }
    FTickDueRows.resize(kept);
}

void TQMOrderGridS::RowNeeded(int Row)
{
    WriteDueRow(Row);
}

int16_t TQMOrderGridS::RowFlicker(int Row)
{
    bool ok = false;
    const double v = ParseDisplayNumber(GetDataCell(DataColCount() - 1, Row), &ok);
    if (!ok || v == 0 || std::isnan(v))
        return 0;
    return v > 0 ? 1 : -1;
}

void TQMOrderGridS::DataCellDblClick(int Row, int Col)
{
    const TCustBillItem* b = BillAt(Row);
    if (!b)
        return;
    // The handler is tested inside the branch, so a double-click on the stop or limit cell without
    // one does nothing instead of falling through to the close event.
    if (Col == colStop) {
        if (OnBillStopLimit)
            OnBillStopLimit(this, b->BillId, tpStop);
    } else if (Col == colLimit) {
        if (OnBillStopLimit)
            OnBillStopLimit(this, b->BillId, tpLimit);
    } else if (OnBillCloseTradeEvent) {
        OnBillCloseTradeEvent(this, b->BillId);
    }
}

void TQMOrderGridS::DataRowChanged(int Row)
{
    const TCustBillItem* b = BillAt(Row);
    if (b && OnBillSelected)
        OnBillSelected(this, b->BillId, b->stype);
}

void TQMOrderGridS::LoadTitles()
{
    LoadColumnTitles(Columns, colCount);
    FSellWord.clear();
    FBuyWord.clear();
}
