#pragma once
// The account summary: the customer's identity and figures, one per row,
// label on the left and value on the right.

#include "UQMColGrid.h"

#include <QRecursiveMutex>

class TCustomerItem;

class TQMAccountInfoGrid final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMAccountInfoGrid(QWidget* Owner = nullptr);

    static constexpr int kRows = 8;

    TCustomerItem* Customer() const { return FCustomer; }
    void SetCustomer(TCustomerItem* Customer);
    void Refresh();
    void RefreshValues();

    void LoadTitles() override;
    void ApplyLook() override;
    void GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style) override;

private:
    void WriteValues();

    TCustomerItem* FCustomer = nullptr; // not owned
    QRecursiveMutex FLock;
};
