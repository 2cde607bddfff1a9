#pragma once
// What every chart gets from the chart area: the history server, the proxy
// and the trading day of the data module.

#include <QString>

class TChartDataContainer;

struct TChartLinkSettings final
{
    int DataPort = 0;
    QString DataHost;
    int ProxyType = 0;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    QString ProxyHost;
    double TradeDayStart = 0.25;    // 6:00
    double TradeDayEnd = 4.5 / 24;  // 4:30

    void ApplyTo(TChartDataContainer& container) const;
};
