/*
 * Fills the chart area with one centred label and notes the calls it receives in public fields.
 * The widget is left to its Qt parent; the destructor does not delete it.
 */
#include "UChartPanel.h"

#include <QLabel>
#include <QVBoxLayout>

TChartPanelStub::TChartPanelStub(QWidget* parent)
    : FWidget(new QWidget(parent))
{
    auto* layout = new QVBoxLayout(FWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(FWidget);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("lblChartStub"));
    layout->addWidget(label);
}

TChartPanelStub::~TChartPanelStub() = default;

void TChartPanelStub::SetEndpoint(const QString& host, int port)
{
    Host = host;
    Port = port;
}

void TChartPanelStub::OpenChart(const QString& name, const QString& symbol, const QString&, int, int period)
{
    OpenedSymbol = symbol;
    OpenedPeriod = period;
    // The name "Gold", symbol "XAU" and period 5 give "Gold (XAU) M5".
    if (auto* label = FWidget->findChild<QLabel*>())
        label->setText(QStringLiteral("%1 (%2) M%3").arg(name, symbol).arg(period));
}

void TChartPanelStub::UpdateTick(const TTickRec&, double a, double b)
{
    ++Ticks;
    LastA = a;
    LastB = b;
}
