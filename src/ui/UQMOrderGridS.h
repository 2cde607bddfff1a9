#pragma once
// The open positions: one order per row, 13 columns, the floating figures
// refreshed on every tick of the order's symbol.

#include "UBillEvents.h"
#include "UGridColumnDef.h"
#include "UQMColGrid.h"
#include "UTickRec.h"

#include <QHash>
#include <QRecursiveMutex>

#include <vector>

class TCustBills;
class TCustBillItem;
class TProducts;
class TProductItem;

class TQMOrderGridS final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMOrderGridS(QWidget* Owner = nullptr);

    enum {
        colBillId, colName, colSide, colLots, colOpenPrice, colClosePrice, colStop, colLimit, colMargin, colProfit,
        colComm, colPrms, colTime, colCount
    };
    // The column table; the pending-order grid shows the same titles.
    static const TGridColumnDef Columns[colCount];

    TCustBills* Bills() const { return FBills; }
    TProducts* Products = nullptr; // not owned
    TOnBillEvent OnBillCloseTradeEvent;
    TOnBillStopLimit OnBillStopLimit;
    TOnBillSelectedEvent OnBillSelected;

    void SetBills(TCustBills* Bills);
    void LoadBills();
    void FillRow(int Row);
    void ShowTick(const TTickRec& Tick);

    // Lots of an order amount: two decimals below 0.1 lot, else one.
    static QString FormatLots(double Lots);

    int16_t RowFlicker(int Row) override;
    void DataCellDblClick(int Row, int Col) override;
    void DataRowChanged(int Row) override;
    void LoadTitles() override;

protected:
    void FrameRefresh() override;
    void RowNeeded(int Row) override;

private:
    TCustBillItem* BillAt(int Row) const;
    bool WriteTickCells(int Row, const TCustBillItem& Bill, const TProductItem& Product);
    bool WriteDueRow(int Row);
    const QString& SideWord(int itype);

    TCustBills* FBills = nullptr;
    QRecursiveMutex FLock;
    // Row of each order number, as loaded.
    QHash<QString, int> FRowOfBill;
    std::vector<int> FTickBills; // reused by every tick
    // Rows whose figures a tick moved and that were not written since.
    std::vector<uint8_t> FTickDue;
    std::vector<int> FTickDueRows;
    // Looked up once; LoadTitles looks them up again with the titles.
    QString FSellWord;
    QString FBuyWord;
};
