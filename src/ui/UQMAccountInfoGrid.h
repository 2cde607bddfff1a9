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
    // RefreshValues when the grid is next shown or read: the main window
    // calls it for every tick that moves an order.
    void RefreshValuesLater();

    void LoadTitles() override;
    void ApplyLook() override;
    void GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style) override;

protected:
    void FrameRefresh() override;
    void RowNeeded(int Row) override;

private:
    void WriteValues();

    TCustomerItem* FCustomer = nullptr; // not owned
    bool FValuesDue = false;
    QRecursiveMutex FLock;
    struct TBoldFont {
        bool Valid = false;
        QFont Source;
        QFont Bold;
    };
    TBoldFont FBold[2]; // title row, label column
};
