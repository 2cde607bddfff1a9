#pragma once
// The rules of the chart area apart from its widgets: at most five tabs, a
// tab that already shows a symbol and period is reused, the blank first tab
// is filled by the first chart, and the last tab keeps no close button.

#include <QList>
#include <QString>
#include <QStringList>

// What a tab is known by: the symbol and the period it was opened with.
struct TChartTabKey final
{
    QString Symbol;   // empty for the blank tab
    int Period = 30;
};

class TChartTabRules final
{
public:
    static constexpr int MaxTabs = 5;
    static constexpr int BlankPeriod = 30;
    // A longer "chartind.dat" is cut: every name becomes a chart window.
    static constexpr int MaxDefaultIndicators = 16;

    enum TOpenAction { oaRefused, oaActivate, oaReuseBlank, oaAdd };
    struct TOpenPlan {
        TOpenAction Action = oaRefused;
        int Index = -1;   // the tab to activate or reuse; -1 otherwise
    };

    static bool CanAddBlank(int tabCount) { return tabCount < MaxTabs; }
    // The first tab with the same symbol (ignoring case) and period is
    // activated; else the lone blank tab is reused or a tab is added. With
    // five tabs nothing happens at all.
    static TOpenPlan PlanOpenChart(const QList<TChartTabKey>& tabs, const QString& symbol, int period);
    static bool ShowCloseButtons(int tabCount) { return tabCount != 1; }
    // The default indicators of a new chart from "chartind.dat" in Folder:
    // its lines in order, "MA" when it is missing or empty.
    static QStringList DefaultIndicators(const QString& folder);
};
