/*
 * Decides what opening a chart does to the tabs, from the tab keys alone, and reads the names of a
 * new chart's indicators.
 */
#include "UChartTabRules.h"

#include "ToolsUtils.h"
#include "UIndicators.h"

TChartTabRules::TOpenPlan TChartTabRules::PlanOpenChart(const QList<TChartTabKey>& tabs, const QString& symbol,
                                                        int period)
{
    // Tested before the search, so a full area refuses even a chart it already shows.
    if (tabs.size() >= MaxTabs)
        return {};
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].Period == period && tabs[i].Symbol.compare(symbol, Qt::CaseInsensitive) == 0)
            return {oaActivate, i};
    }
    if (tabs.size() == 1 && tabs[0].Symbol.isEmpty())
        return {oaReuseBlank, 0};
    return {oaAdd, -1};
}

QStringList TChartTabRules::DefaultIndicators(const QString& folder)
{
    const QStringList names =
        LoadDefaultIndicatorNames(JoinPath({folder, QStringLiteral("chartind.dat")}));
    return names.mid(0, MaxDefaultIndicators);
}
