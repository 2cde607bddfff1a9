#pragma once
// Preview of a prepared report: page navigation, zoom and the exports. No
// editing and no e-mail.

#include "URptExport.h"
#include "URptPrepared.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;

class TRptPreview final : public QDialog {
    Q_OBJECT
public:
    explicit TRptPreview(TRptPrepared Report, QWidget* Parent = nullptr);

    const TRptPrepared& Report() const { return FReport; }
    int PageIndex() const { return FPage; }
    int PageCount() const { return int(FReport.Pages.size()); }
    double Zoom() const { return FZoom; }

    void SetPage(int Index);
    void SetZoom(double Zoom);
    void ZoomIn() { SetZoom(FZoom * 1.25); }
    void ZoomOut() { SetZoom(FZoom / 1.25); }

    // The export run by the buttons: asks for a file, writes, reports errors.
    bool ExportAs(TRptExportKind Kind);
    bool ExportTo(TRptExportKind Kind, const QString& FileName, QString& Error) const;

    TRptExport Exporter;
    // Replaceable so tests need no file dialog or message box.
    std::function<QString(TRptExportKind)> AskFileName;
    std::function<void(const QString&)> ShowError;

    static constexpr double kMinZoom = 0.25, kMaxZoom = 4.0;
    static constexpr double kScreenDpi = 96;

private:
    void BuildToolBar();
    void Redraw();

    TRptPrepared FReport;
    int FPage = 0;
    double FZoom = 1.0;
    QLabel* FImage = nullptr;
    QLabel* FPageLabel = nullptr;
    QScrollArea* FScroll = nullptr;
};
