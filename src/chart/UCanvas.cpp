#include "UCanvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QRgb Rgb(TColor c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

TColor FromRgb(QRgb p) { return TColor(qRed(p)) | (TColor(qGreen(p)) << 8) | (TColor(qBlue(p)) << 16); }

int Clamp(int v) { return std::clamp(v, -kCanvasFar, kCanvasFar); }

// On/off lengths of the cosmetic dash styles, in pixels.
struct TDashPattern {
    int Len[6];
    int Count;
};

const TDashPattern& PatternOf(TPenStyle s)
{
    static const TDashPattern kDash{{18, 6}, 2}, kDot{{3, 3}, 2}, kDashDot{{9, 6, 3, 6}, 4},
        kDashDotDot{{9, 3, 3, 3, 3, 3}, 6};
    switch (s) {
    case TPenStyle::Dash: return kDash;
    case TPenStyle::Dot: return kDot;
    case TPenStyle::DashDot: return kDashDot;
    default: return kDashDotDot;
    }
}

} // namespace

int CanvasCoord(double v)
{
    if (std::isnan(v))
        return kCanvasFar;
    if (v >= kCanvasFar)
        return kCanvasFar;
    if (v <= -kCanvasFar)
        return -kCanvasFar;
    return int(v);
}

TCanvas::TCanvas(QImage& image) : FImage(image) { SetFont(QStringLiteral("Tahoma"), 9); }

QRgb* TCanvas::Row32(int y)
{
    // QImage::setPixel converts and checks on every call; the chart draws
    // thousands of pixels per redraw, so 32-bit rows are written directly.
    switch (FImage.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: // opaque colours only are written
        return reinterpret_cast<QRgb*>(FImage.scanLine(y));
    default:
        return nullptr;
    }
}

void TCanvas::SetFont(const QString& family, int points)
{
    FFamily = family;
    FPoints = points;
    FFont = QFont();
    // Chinese captions need a CJK face; the family list falls back to one.
    FFont.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Sans")});
    FFont.setPointSize(std::max(1, points));
    FFont.setStyleStrategy(QFont::NoAntialias);
}

int TCanvas::TextWidth(const QString& text) const
{
    return QFontMetrics(FFont, &FImage).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString&) const { return QFontMetrics(FFont, &FImage).height(); }

void TCanvas::MoveTo(int x, int y)
{
    FPenX = Clamp(x);
    FPenY = Clamp(y);
}

void TCanvas::LineTo(int x, int y)
{
    x = Clamp(x);
    y = Clamp(y);
    if (PenWidth > 1)
        WideSegment(FPenX, FPenY, x, y);
    else
        PlotSegment(FPenX, FPenY, x, y);
    FPenX = x;
    FPenY = y;
}

bool TCanvas::ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                          double ymax)
{
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

bool TCanvas::PatternOn(int step) const
{
    if (PenStyle == TPenStyle::Solid)
        return true;
    const TDashPattern& p = PatternOf(PenStyle);
    int total = 0;
    for (int k = 0; k < p.Count; ++k)
        total += p.Len[k];
    int pos = step % total;
    for (int k = 0; k < p.Count; ++k) {
        if (pos < p.Len[k])
            return k % 2 == 0;
        pos -= p.Len[k];
    }
    return true;
}

void TCanvas::PlotSegment(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    if (!ClipSegment(cx1, cy1, cx2, cy2, -2, -2, Width() + 1, Height() + 1))
        return;
    // The end point stays out unless clipping moved it (it is off the image then).
    const bool endKept = cx2 == x2 && cy2 == y2;
    int x = int(std::lround(cx1)), y = int(std::lround(cy1));
    const int ex = int(std::lround(cx2)), ey = int(std::lround(cy2));
    const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
    const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    int err = dx + dy;

    // One row pointer fetch per segment; the dash pattern is walked as the
    // line goes (the same on/off sequence as PatternOn(step)).
    const int w = Width(), h = Height();
    uchar* bits = h > 0 && Row32(0) ? FImage.bits() : nullptr;
    const qsizetype bpl = FImage.bytesPerLine();
    const QRgb colour = Rgb(PenColor);
    const bool solid = PenStyle == TPenStyle::Solid;
    const TDashPattern& pat = PatternOf(solid ? TPenStyle::Dash : PenStyle);
    int seg = 0, left = pat.Len[0];
    // Grid lines and wicks are straight: walk them without the error term
    // and with one bounds test per line (same pixels, same dash sequence).
    if (bits && (dx == 0 || dy == 0)) {
        const int steps = (dx == 0 ? -dy : dx) + (endKept ? 0 : 1);
        const int stepX = dx == 0 ? 0 : sx, stepY = dy == 0 ? 0 : sy;
        const bool inside = std::min(x, ex) >= 0 && std::max(x, ex) < w && std::min(y, ey) >= 0 && std::max(y, ey) < h;
        for (int k = 0; k < steps; ++k, x += stepX, y += stepY) {
            bool on = true;
            if (!solid) {
                on = seg % 2 == 0;
                if (--left == 0) {
                    seg = (seg + 1) % pat.Count;
                    left = pat.Len[seg];
                }
            }
            if (on && (inside || (x >= 0 && y >= 0 && x < w && y < h)))
                reinterpret_cast<QRgb*>(bits + y * bpl)[x] = colour;
        }
        return;
    }
    for (;;) {
        const bool atEnd = x == ex && y == ey;
        if (atEnd && endKept)
            break;
        bool on = true;
        if (!solid) {
            on = seg % 2 == 0;
            if (--left == 0) {
                seg = (seg + 1) % pat.Count;
                left = pat.Len[seg];
            }
        }
        if (on && x >= 0 && y >= 0 && x < w && y < h) {
            if (bits)
                reinterpret_cast<QRgb*>(bits + y * bpl)[x] = colour;
            else
                FImage.setPixel(x, y, colour);
        }
        if (atEnd)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::WideSegment(int x1, int y1, int x2, int y2)
{
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    const double m = PenWidth + 2;
    if (!ClipSegment(cx1, cy1, cx2, cy2, -m, -m, Width() + m, Height() + m))
        return;
    QPainter p(&FImage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(Rgb(PenColor)), PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(cx1, cy1), QPointF(cx2, cy2));
}

void TCanvas::Rectangle(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (r - l < 1 || b - t < 1)
        return;
    if (!BrushClear)
        FillRect(l + 1, t + 1, r - 1, b - 1);
    const TPenStyle keep = PenStyle;
    const int keepWidth = PenWidth;
    PenWidth = 1;
    auto edge = [this](int ax, int ay, int bx, int by) {
        MoveTo(ax, ay);
        LineTo(bx, by);
        SetPixel(bx, by, PenColor);
    };
    edge(l, t, r - 1, t);
    edge(r - 1, t, r - 1, b - 1);
    edge(r - 1, b - 1, l, b - 1);
    edge(l, b - 1, l, t);
    PenStyle = keep;
    PenWidth = keepWidth;
}

void TCanvas::FillRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, Width());
    b = std::min(b, Height());
    if (l >= r)
        return;
    const QRgb c = Rgb(BrushColor);
    for (int y = t; y < b; ++y) {
        if (QRgb* row = Row32(y))
            std::fill(row + l, row + r, c);
        else
            for (int x = l; x < r; ++x)
                FImage.setPixel(x, y, c);
    }
}

void TCanvas::Ellipse(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (r <= 0 || b <= 0 || l >= Width() || t >= Height() || r - l < 1 || b - t < 1)
        return;
    QPainter p(&FImage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(Rgb(PenColor)));
    if (BrushClear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor(Rgb(BrushColor)));
    p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TCanvas::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (r <= 0 || b <= 0 || l >= Width() || t >= Height() || r - l < 1 || b - t < 1)
        return;
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    // Screen y runs down; angles are counted with y up, as the toolkit does.
    const double a1 = std::atan2(cy - y3, x3 - cx) * 180 / M_PI;
    const double a2 = std::atan2(cy - y4, x4 - cx) * 180 / M_PI;
    double span = a2 - a1;
    if (span <= 0)
        span += 360;
    QPainter p(&FImage);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(Rgb(PenColor)));
    p.drawArc(QRectF(l, t, r - l - 1, b - t - 1), int(std::lround(a1 * 16)), int(std::lround(span * 16)));
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    if (QRgb* row = Row32(y))
        row[x] = Rgb(c);
    else
        FImage.setPixel(x, y, Rgb(c));
}

TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0xFFFFFFFF;
    return FromRgb(FImage.pixel(x, y));
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    const QFontMetrics fm(FFont, &FImage);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    x = Clamp(x);
    y = Clamp(y);
    if (x >= Width() || y >= Height() || x + w <= 0 || y + h <= 0)
        return;
    if (!BrushClear)
        FillRect(x, y, x + w, y + h);
    QPainter p(&FImage);
    p.setFont(FFont);
    p.setPen(QColor(Rgb(FontColor)));
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

void TCanvas::Draw(int x, int y, const QImage& pic)
{
    if (pic.isNull())
        return;
    const QRgb key = pic.pixel(0, pic.height() - 1) & 0xFFFFFF;
    for (int py = 0; py < pic.height(); ++py)
        for (int px = 0; px < pic.width(); ++px) {
            const QRgb c = pic.pixel(px, py);
            if ((c & 0xFFFFFF) != key && long(x) + px >= 0 && long(y) + py >= 0)
                SetPixel(x + px, y + py, FromRgb(c));
        }
}

void TCanvas::StretchDraw(int l, int t, int r, int b, const QImage& pic)
{
    if (pic.isNull())
        return;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0)
        return;
    const int x0 = std::max(l, 0), x1 = std::min(r, Width());
    const int y0 = std::max(t, 0), y1 = std::min(b, Height());
    const QImage src = pic.format() == QImage::Format_RGB32 || pic.format() == QImage::Format_ARGB32
        ? pic
        : pic.convertToFormat(QImage::Format_RGB32);
    for (int y = y0; y < y1; ++y) {
        const int sy = int(int64_t(y - t) * src.height() / h);
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        QRgb* row = Row32(y);
        // Nearest source column (x - l) * sw / w, stepped without a division.
        const int sw = src.width();
        const int64_t start = int64_t(x0 - l) * sw;
        int sx = int(start / w), rem = int(start % w);
        for (int x = x0; x < x1; ++x) {
            const QRgb c = in[sx] | 0xFF000000;
            if (row)
                row[x] = c;
            else
                FImage.setPixel(x, y, c);
            rem += sw;
            while (rem >= w) {
                rem -= w;
                ++sx;
            }
        }
    }
}
