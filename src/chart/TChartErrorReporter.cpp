/*
 * Brings errors from two routes, a window's own TWindowReporter and direct Report calls, together
 * in Add, which queues new texts for Flush. Attach has to come before SetLabel, which does nothing
 * for a window that Find does not know.
 */
#include "TChartErrorReporter.h"

#include "ToolsUtils.h"
#include "gongsi.h"

#include <QTimer>
#include <QWidget>

struct TChartErrorReporter::TWindowReporter final : TGSReporter {
    TChartErrorReporter* Owner = nullptr;
    const TGS* Window = nullptr;
    QString Label;
    void ShowError(const QString& text) override { Owner->Add(Label, text); }
};

TChartErrorReporter::TChartErrorReporter(QWidget* chart) : QObject(chart), FChart(chart) {}

TChartErrorReporter::~TChartErrorReporter() = default;

void TChartErrorReporter::Attach(TGS& window)
{
    auto r = std::make_unique<TWindowReporter>();
    r->Owner = this;
    r->Window = &window;
    // The window gets a plain address while FWindows owns the object; the unique_ptr keeps that
    // address valid when the vector grows.
    window.Reporter = r.get();
    FWindows.push_back(std::move(r));
}

TChartErrorReporter::TWindowReporter* TChartErrorReporter::Find(const TGS& window) const
{
    for (const auto& r : FWindows)
        if (r->Window == &window)
            return r.get();
    return nullptr;
}

void TChartErrorReporter::SetLabel(const TGS& window, const QString& label)
{
    if (TWindowReporter* r = Find(window))
        r->Label = label;
}

void TChartErrorReporter::Report(const TGS& window, const QString& text)
{
    const TWindowReporter* r = Find(window);
    Add(r ? r->Label : QString(), text);
}

void TChartErrorReporter::Add(const QString& label, const QString& text)
{
    if (text.isEmpty())
        return;
    const QString shown = label.isEmpty() ? text : QStringLiteral("指标 %1:\n%2").arg(label, text);
    if (FShown.contains(shown))
        return;
    FShown.insert(shown);
    FPending.append(shown);
    // One timer serves a burst: three new texts from one handler end up joined in one box.
    if (!FScheduled) {
        FScheduled = true;
        QTimer::singleShot(0, this, &TChartErrorReporter::Flush);
    }
}

void TChartErrorReporter::Flush()
{
    // Reset before the box opens, or a text added meanwhile would be queued with no timer to show
    // it.
    FScheduled = false;
    if (FPending.isEmpty())
        return;
    // Texts found while the box is open wait for the next one.
    const QString text = FPending.join(QStringLiteral("\n\n"));
    FPending.clear();
    ShowInfoBox(FChart.data(), text);
}
