#pragma once
// Tells the user the formula errors of one chart's windows. Each text is
// shown once per indicator for the life of the chart, so neither every tick
// nor every reload of the symbol brings it back. The box opens after the
// handler that found the error has returned: errors come up inside runs,
// and a modal loop there would run the next tick into the same window.

#include "TGSReporter.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;
class TGS;

class TChartErrorReporter final : public QObject {
    Q_OBJECT
public:
    explicit TChartErrorReporter(QWidget* chart);
    ~TChartErrorReporter() override;

    // Makes this the window's reporter.
    void Attach(TGS& window);
    // Names what the window runs (indicator names); shown with its errors.
    void SetLabel(const TGS& window, const QString& label);
    // An error the window did not show itself (compile and call failures).
    void Report(const TGS& window, const QString& text);
    // Texts waiting for their box.
    const QStringList& Pending() const { return FPending; }

private:
    struct TWindowReporter;
    TWindowReporter* Find(const TGS& window) const;
    void Add(const QString& label, const QString& text);
    void Flush();

    QPointer<QWidget> FChart;
    std::vector<std::unique_ptr<TWindowReporter>> FWindows;
    QSet<QString> FShown;
    QStringList FPending;
    bool FScheduled = false;
};
