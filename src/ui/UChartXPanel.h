#pragma once
// The main window's chart area backed by the chart tab manager.

#include "UChartPanel.h"

#include <QPointer>

class TQMChartXMng;

class TChartXPanel final : public IChartPanel {
public:
    explicit TChartXPanel(QWidget* parent);
    ~TChartXPanel() override;

    QWidget* Widget() override;
    void SetEndpoint(const QString& host, int port) override;
    void SetProxy(int kind, const QString& host, int port, const QString& user, const QString& password) override;
    void SetServerTimeZone(int zone) override;
    void SetSources(TSYSResources* resources, TTickContainer* ticks) override;
    void AddBlankChart() override;
    bool RestoreCharts() override;
    void OpenChart(const QString& name, const QString& symbol, const QString& dsymbol, int digit,
        int period) override;
    void UpdateTick(const TTickRec& tick, double a, double b) override;

    TQMChartXMng* Manager() const;

private:
    // A child of the chart panel widget, which frees it.
    QPointer<TQMChartXMng> FMng;
};
