/*
 * Shows a prepared report one page at a time in a scrollable dialog and exports it. The tool bar's
 * buttons go through SetPage and SetZoom, which clamp the request, store it and call Redraw when
 * something changed. Redraw renders the current page anew from the report, so no page images are
 * cached. Exports work on the same report and do not depend on the page or zoom on screen.
 */
#include "URptPreview.h"

#include "URptRender.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// The report is moved into FReport first, so the body must read FReport and not the emptied
// parameter. The layout must exist before BuildToolBar, which adds the bar to it, and the page
// label and image must exist before the closing Redraw, which fills both.
TRptPreview::TRptPreview(TRptPrepared Report, QWidget* Parent) : QDialog(Parent), FReport(std::move(Report))
{
    setObjectName(QStringLiteral("RptPreview"));
    setWindowTitle(FReport.Name);
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildToolBar();
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("sbPages"));
    FScroll->setAlignment(Qt::AlignHCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    FImage = new QLabel;
    FImage->setObjectName(QStringLiteral("imgPage"));
    FScroll->setWidget(FImage);
    layout->addWidget(FScroll);
    AskFileName = [this](TRptExportKind Kind) {
        return QFileDialog::getSaveFileName(this, tr("Export"), FReport.Name + QLatin1Char('.') + TRptExport::Suffix(Kind),
            TRptExport::FilterText(Kind));
    };
    ShowError = [this](const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); };
    Redraw();
}

void TRptPreview::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    auto add = [bar](const char* Name, const QString& Text, auto Slot) {
        QAction* a = bar->addAction(Text, Slot);
        a->setObjectName(QLatin1String(Name));
        return a;
    };
    add("actFirst", QStringLiteral("|<"), [this] { SetPage(0); });
    add("actPrior", QStringLiteral("<"), [this] { SetPage(FPage - 1); });
    FPageLabel = new QLabel(bar);
    FPageLabel->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(FPageLabel);
    add("actNext", QStringLiteral(">"), [this] { SetPage(FPage + 1); });
    add("actLast", QStringLiteral(">|"), [this] { SetPage(PageCount() - 1); });
    bar->addSeparator();
    add("actZoomOut", QStringLiteral("-"), [this] { ZoomOut(); });
    add("actZoomIn", QStringLiteral("+"), [this] { ZoomIn(); });
    add("actZoom100", QStringLiteral("100%"), [this] { SetZoom(1.0); });
    bar->addSeparator();
    add("actExportHtml", QStringLiteral("HTML"), [this] { ExportAs(TRptExportKind::Html); });
    add("actExportRtf", QStringLiteral("RTF"), [this] { ExportAs(TRptExportKind::Rtf); });
    add("actExportCsv", QStringLiteral("CSV"), [this] { ExportAs(TRptExportKind::Csv); });
    add("actExportText", QStringLiteral("Text"), [this] { ExportAs(TRptExportKind::Text); });
    add("actExportJpeg", QStringLiteral("JPEG"), [this] { ExportAs(TRptExportKind::Jpeg); });
    bar->addSeparator();
    add("actClose", tr("Close"), [this] { accept(); });
    layout()->addWidget(bar);
}

void TRptPreview::SetPage(int Index)
{
    // The inner max keeps the range valid for a report without pages: PageCount() - 1 is -1 there,
    // and the page stays 0. It also lets the buttons pass FPage - 1 or FPage + 1 unchecked.
    const int page = std::clamp(Index, 0, std::max(0, PageCount() - 1));
    if (page == FPage)
        return;
    FPage = page;
    Redraw();
}

void TRptPreview::SetZoom(double Zoom)
{
    // Clamping can break the 1.25 step: from 3.81 zooming in stops at 4.0, and zooming out again
    // gives 3.2.
    const double z = std::clamp(Zoom, kMinZoom, kMaxZoom);
    if (z == FZoom)
        return;
    FZoom = z;
    Redraw();
}

void TRptPreview::Redraw()
{
    FPageLabel->setText(QStringLiteral(" %1 / %2 ").arg(PageCount() ? FPage + 1 : 0).arg(PageCount()));
    const QImage img = RptRenderPage(FReport, FPage, kScreenDpi * FZoom);
    FImage->setPixmap(QPixmap::fromImage(img));
    // The scroll area does not resize its widget by default, so the label has to take the image's
    // size itself for the scroll bars to fit.
    FImage->resize(img.size());
}

bool TRptPreview::ExportTo(TRptExportKind Kind, const QString& FileName, QString& Error) const
{
    return Exporter.Export(FReport, Kind, FileName, Error);
}

bool TRptPreview::ExportAs(TRptExportKind Kind)
{
    const QString name = AskFileName ? AskFileName(Kind) : QString();
    // An empty name means the dialog was cancelled, which returns false without an error message.
    if (name.isEmpty())
        return false;
    QString error;
    if (ExportTo(Kind, name, error))
        return true;
    if (ShowError)
        ShowError(error);
    return false;
}
