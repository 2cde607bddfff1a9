#pragma once
// The main window's chart area: a tab control with its tabs at the bottom,
// one chart per tab and at most five. Opens charts by symbol and period,
// reuses a tab that already shows them, gives every chart the history
// server, proxy, server time zone, quote feed and indicator library, and
// hands live ticks to every chart.

#include "UChartEvents.h"
#include "UIndicators.h"
#include "UTickRec.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>

class TfrmStockChart;
class TQMChartTabSheet;
class TTickContainer;

class TQMChartXMng final : public QTabWidget {
    Q_OBJECT
public:
    // AppDir: the folder of "Chart.ind" and "chartind.dat" (empty: the
    // program folder).
    explicit TQMChartXMng(QWidget* owner = nullptr, const QString& appDir = QString());
    ~TQMChartXMng() override;

    void AddBlankChart();
    void OpenChart(const QString& name, const QString& symbol, const QString& code, int digits, int period);
    // Null when there is no tab.
    TfrmStockChart* GetActiveChart() const;
    void SetActivePeriod(int period);
    void UpdateTick(const TTickRec& tick, double a, double b);
    void ConfigureIndicators();
    // Nothing is kept between runs.
    bool RestoreCharts() const { return false; }

    void SetEndpoint(const QString& host, int port);
    void SetProxy(int type, const QString& host, int port, const QString& user, const QString& password);

    TQMChartTabSheet* Sheet(int index) const;
    const QString& AppDir() const { return FAppDir; }

    TOnSymbolTradeEvent OnSymbolTrade;
    TOnChartActiveEvent OnChartActiveEvent;
    TOnSymbolShowKLineEvent OnSymbolShowKLineEvent;

    int DataPort = 0;
    QString DataHost;
    int TimeZone = 8;
    int ProxyType = 0;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    QString ProxyHost;
    // The quote feed; not owned, outlives the manager. May be null.
    TTickContainer* TickContainer = nullptr;
    TIndicators Indicators;

    // Runs the indicator configuration on the library; true on OK. Tests
    // replace the modal dialog.
    std::function<bool(TIndicators& library, bool editable)> RunIndicatorDialog;

private:
    void ConfigureChart(TfrmStockChart& frame);
    void FillSheet(TQMChartTabSheet& sheet, const QString& name, const QString& symbol, const QString& code,
                   int digits, int period);
    void AddDefaultIndicators(TfrmStockChart& frame) const;
    void UpdateCloseButtons();
    void CloseTab(int index);
    void DoPageChange();
    QList<QPointer<TQMChartTabSheet>> Sheets() const;

    QString FAppDir;
    // Tabs being filled while their history link comes up; they count
    // against the five so a chart opened meanwhile cannot pass the limit.
    QList<QPointer<TQMChartTabSheet>> FOpening;
};
