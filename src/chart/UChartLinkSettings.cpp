/*
 * Copies the connection, proxy and trading-day values into a chart's data container one by one;
 * nothing is checked here, and other container fields stay untouched.
 */
#include "UChartLinkSettings.h"

#include "UChartData.h"

void TChartLinkSettings::ApplyTo(TChartDataContainer& container) const
{
    container.Host = DataHost;
    container.Port = DataPort;
    container.ProxyType = ProxyType;
    container.ProxyPort = ProxyPort;
    container.ProxyUser = ProxyUser;
    container.ProxyPassword = ProxyPassword;
    container.ProxyHost = ProxyHost;
    container.TradeDayStart = TradeDayStart;
    container.TradeDayEnd = TradeDayEnd;
}
