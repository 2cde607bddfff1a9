#pragma once
// What the main window asks of its chart area. The chart tab manager fills
// this role; TChartPanelStub stands in while no chart manager is linked.

#include "UTickRec.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TSYSResources;
class TTickContainer;

class IChartPanel {
public:
    virtual ~IChartPanel() = default;
    // The widget that fills the chart area.
    virtual QWidget* Widget() = 0;
    // Chart history server and proxy.
    virtual void SetEndpoint(const QString& host, int port) = 0;
    virtual void SetProxy(int kind, const QString& host, int port, const QString& user, const QString& password) = 0;
    virtual void SetServerTimeZone(int zone) = 0;
    virtual void SetSources(TSYSResources* resources, TTickContainer* ticks) = 0;
    virtual void AddBlankChart() = 0;
    // False when there was nothing saved to restore.
    virtual bool RestoreCharts() = 0;
    virtual void OpenChart(const QString& name, const QString& symbol, const QString& dsymbol, int digit,
        int period) = 0;
    virtual void UpdateTick(const TTickRec& tick, double a, double b) = 0;

    std::function<void(QObject* sender, const QString& symbol, int tradeType)> OnSymbolTrade;
};

using TChartPanelFactory = std::function<std::unique_ptr<IChartPanel>(QWidget* parent)>;

// An empty chart area that remembers what it was asked.
class TChartPanelStub final : public IChartPanel {
public:
    explicit TChartPanelStub(QWidget* parent);
    ~TChartPanelStub() override;

    QWidget* Widget() override { return FWidget; }
    void SetEndpoint(const QString& host, int port) override;
    void SetProxy(int, const QString&, int, const QString&, const QString&) override {}
    void SetServerTimeZone(int zone) override { TimeZone = zone; }
    void SetSources(TSYSResources*, TTickContainer*) override {}
    void AddBlankChart() override { ++BlankCharts; }
    bool RestoreCharts() override { return false; }
    void OpenChart(const QString& name, const QString& symbol, const QString& dsymbol, int digit,
        int period) override;
    void UpdateTick(const TTickRec& tick, double a, double b) override;

    QString Host;
    int Port = 0;
    int TimeZone = 0;
    int BlankCharts = 0;
    QString OpenedSymbol;
    int OpenedPeriod = 0;
    int Ticks = 0;
    double LastA = 0, LastB = 0;

private:
    QWidget* FWidget;
};
