#pragma once
// The closed orders found by the history search; an arrow before the order
// number shows whether it ended in profit.

#include "UQMColGrid.h"

#include <QPixmap>

class TCustHistorys;
class TProducts;

class TQMHistOrderGrid final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMHistOrderGrid(QWidget* Owner = nullptr);

    enum {
        colBillId, colName, colSide, colLots, colOpenTime, colOpenPrice, colStop, colLimit, colCloseTime,
        colClosePrice, colProfit, colComm, colPrms, colCount
    };

    TCustHistorys* Historys() const { return FHistorys; }
    TProducts* Products = nullptr; // not owned
    const QPixmap& ArrowUp() const { return FArrowUp; }
    const QPixmap& ArrowDown() const { return FArrowDown; }

    void SetHistorys(TCustHistorys* Historys);
    void LoadHistory();
    void FillRow(int Row);

    int16_t RowFlicker(int Row) override;
    void LoadTitles() override;

private:
    TCustHistorys* FHistorys = nullptr;
    QPixmap FArrowUp;
    QPixmap FArrowDown;
};
