#pragma once
// The pending stop and limit orders: one order per row, rebuilt only when
// the list is reloaded.

#include "UBillEvents.h"
#include "UQMColGrid.h"

#include <QRecursiveMutex>

class TCustBills;
class TCustBillItem;
class TProducts;

class TQMPendOrderGridS final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMPendOrderGridS(QWidget* Owner = nullptr);

    TCustBills* Bills() const { return FBills; }
    TProducts* Products = nullptr; // not owned
    TOnBillEvent OnBillPendViewEvent;
    // Not wired by the main window.
    TOnBillSelectedEvent OnBillSelected;

    void SetBills(TCustBills* Bills);
    void LoadBills();
    void FillRow(int Row);
    // The kind word of a pending order; empty for a kind other than ES/EL.
    QString OrderKind(const TCustBillItem& Bill) const;

    int16_t RowFlicker(int Row) override;
    void DataCellDblClick(int Row, int Col) override;
    void DataRowChanged(int Row) override;
    void LoadTitles() override;

private:
    TCustBillItem* BillAt(int Row) const;

    TCustBills* FBills = nullptr;
    QRecursiveMutex FLock;
};
