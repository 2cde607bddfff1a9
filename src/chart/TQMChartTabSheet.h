#pragma once
// One tab of the chart area: the symbol and period it was opened with, and
// its chart frame, which fills it and lives as long as it does.

#include <QString>
#include <QWidget>

class TfrmStockChart;

class TQMChartTabSheet final : public QWidget {
    Q_OBJECT
public:
    explicit TQMChartTabSheet(QWidget* owner = nullptr);

    QString Symbol;   // empty for the blank tab
    int Period = 30;  // as opened; a later period change leaves it
    TfrmStockChart* Frame = nullptr;
};
