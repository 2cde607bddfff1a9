/*
 * Creates the chart frame as a child and stretches it over the tab without margins.
 */
#include "TQMChartTabSheet.h"

#include "TfrmStockChart.h"

#include <QVBoxLayout>

TQMChartTabSheet::TQMChartTabSheet(QWidget* owner) : QWidget(owner), Frame(new TfrmStockChart(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
}
