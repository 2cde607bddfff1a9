#pragma once
// The main window's chart area backed by the chart tab manager.

#include "UChartPanel.h"
#include "UChartTools.h"

#include <QPointer>

class TQMChartXMng;

class TChartXPanel final : public IChartPanel, public IChartTools {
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

    // Tool bar commands: the frame ones act on the active chart.
    bool HasActiveChart() const override;
    void SetShowCursor(bool value) override;
    void EditIndicatorList() override;
    void ZoomIn() override;
    void ZoomOut() override;
    void BeginDrawTool(int toolCode) override;
    void SetKStyle(int style) override;
    void ConfigureIndicators() override;
    void SetActivePeriod(int period) override;

    TQMChartXMng* Manager() const;

private:
    // A child of the chart panel widget, which frees it.
    QPointer<TQMChartXMng> FMng;
};
