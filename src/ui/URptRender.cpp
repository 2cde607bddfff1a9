/*
 * Draws prepared pages, whose positions are in millimetres, onto a painter or into a new image.
 * RptRenderPage checks the page index and size, sets up a white image and hands it to
 * RptPaintPage, which draws the items in their stored order, so later ones cover earlier ones. The
 * same Dpi must drive both the geometry and the image's resolution, or text and frames would scale
 * apart.
 */
#include "URptRender.h"

#include <QFont>
#include <QPainter>

namespace {

QRectF ToPixels(const QRectF& mm, double dpi)
{
    const double k = dpi / 25.4;
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

QFont ToFont(const TRptFont& f)
{
    QFont font(f.Family);
    font.setPointSizeF(f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    return font;
}

} // namespace

void RptPaintPage(QPainter& Painter, const TRptPreparedPage& Page, double Dpi)
{
    for (const TRptPrintedItem& i : Page.Items) {
        const QRectF r = ToPixels(i.Rect, Dpi);
        if (i.Frame) {
            // Width 0 is a cosmetic pen: the frame stays one pixel wide at any resolution.
            Painter.setPen(QPen(Qt::black, 0));
            Painter.drawRect(r);
        }
        if (i.Text.isEmpty())
            continue;
        Painter.setPen(i.Color);
        Painter.setFont(ToFont(i.Font));
        // Half a millimetre of space on the left and right keeps text off the frame.
        const double pad = Dpi / 25.4 * 0.5;
        Painter.drawText(r.adjusted(pad, 0, -pad, 0), int(i.Align) | Qt::TextWordWrap, i.Text);
    }
}

QImage RptRenderPage(const TRptPrepared& Report, int Page, double Dpi)
{
    // The negated range test also rejects a NaN Dpi.
    if (Page < 0 || Page >= int(Report.Pages.size()) || !(Dpi >= 10 && Dpi <= 600))
        return {};
    // Rounds to the nearest pixel: 210 x 297 mm at 96 dpi gives 794 x 1123.
    const int w = int(Report.PageSize.width() / 25.4 * Dpi + 0.5), h = int(Report.PageSize.height() / 25.4 * Dpi + 0.5);
    if (w <= 0 || h <= 0 || qint64(w) * h > 200'000'000)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    // Point sizes follow the image's resolution.
    img.setDotsPerMeterX(int(Dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(Dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    RptPaintPage(p, Report.Pages[size_t(Page)], Dpi);
    return img;
}
