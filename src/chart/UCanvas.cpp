/*
 * Draws lines, shapes, text and pictures into a QImage, writing 32-bit pixels directly where it
 * can and using a QPainter for wide lines, curves and text with soft edges. Drawing calls first
 * run Sync, which refreshes the cached address and size that FillSpan, Row32 and PlotSegment work
 * from. Images in other formats take the slower setPixel path with the same clipping. Text is
 * measured and turned into spans once per font, in tables shared by all canvases. A canvas may
 * borrow a TCanvasPainter, so that several canvases over parts of one picture use a single
 * QPainter.
 */
#include "UCanvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

// What a font's texts look like, measured and drawn once: shaping a text
// costs more than drawing it many times from its ink. The chart paints on
// the GUI thread only.
struct TTextInk {
    // A run of Len ink pixels on one row. Y and X can be negative, since glyphs may reach outside
    // their cell.
    struct TSpan {
        int Y, X, Len; // from the text cell's top-left corner
    };
    // Known as soon as the text is measured; the spans are made only when it is first drawn.
    int Width = 0;
    bool Drawn = false; // Spans and Exact are known
    bool Exact = true;  // every pixel is ink or not: drawn from the spans
    std::vector<TSpan> Spans;
};

// One entry per family, size and image resolution, as SetFont builds the key. Metrics is optional
// because QFontMetrics has no default constructor.
struct TFontTexts {
    QFont Font;
    std::optional<QFontMetrics> Metrics;
    int DpmX = 0, DpmY = 0;
    std::unordered_map<QString, TTextInk> Texts;
};

namespace {

// TColor keeps red in its low byte and QRgb keeps it in the third, so 0x0000FF becomes 0xFFFF0000.
// The alpha is set to opaque.
QRgb Rgb(TColor c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The inverse of Rgb; the alpha is dropped.
TColor FromRgb(QRgb p) { return TColor(qRed(p)) | (TColor(qGreen(p)) << 8) | (TColor(qBlue(p)) << 16); }

int Clamp(int v) { return std::clamp(v, -kCanvasFar, kCanvasFar); }

// On/off lengths of the cosmetic dash styles, in pixels.
struct TDashPattern {
    // Lengths alternate on and off, starting with on. Count is even in each pattern, so the wrap
    // back to entry 0 begins with an on-run again.
    int Len[6];
    int Count;
};

// Solid has no pattern and would fall into the default, so callers test for it first.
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

// Turns a computed position into a pixel coordinate, cutting the fraction towards zero: 2.7 gives
// 2 and -2.7 gives -2. The limits are tested before the cast because converting a double outside
// the int range is undefined. NaN goes to the far positive side.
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

namespace {

// Texts kept per font before the cache starts afresh.
constexpr size_t kMaxTexts = 4096;

// Never freed: fonts must not outlive the application object, and the
// tables live as long as the program.
std::unordered_map<QString, TFontTexts>& FontTables()
{
    // Entries of an unordered_map keep their address when others are added, so a canvas can hold a
    // pointer to its font's entry.
    static auto* tables = new std::unordered_map<QString, TFontTexts>;
    return *tables;
}

// The text drawn white on black with a margin of a line height on every
// side; the ink becomes spans, and any pixel between ink and background (an
// anti-aliased or coloured edge) leaves the text to the painter.
void DrawInk(const TFontTexts& f, const QString& text, TTextInk& ink)
{
    ink.Drawn = true;
    const int h = f.Metrics->height(), m = std::max(h, 4);
    QImage img(ink.Width + 2 * m, h + 2 * m, QImage::Format_RGB32);
    // The resolution must match the font's metrics, or the point size would give glyphs of another
    // size here.
    img.setDotsPerMeterX(f.DpmX);
    img.setDotsPerMeterY(f.DpmY);
    img.fill(Qt::black);
    {
        // The block ends the painter before the pixels are read below.
        QPainter p(&img);
        p.setFont(f.Font);
        p.setPen(QColor(Qt::white));
        p.drawText(QPoint(m, m + f.Metrics->ascent()), text);
    }
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            const QRgb c = row[x] & 0xFFFFFF;
            if (c == 0) {
                ++x;
                continue;
            }
            // Ink in the outermost rows or columns may continue beyond the picture, so its spans
            // would be incomplete.
            const bool edge = x == 0 || y == 0 || y == img.height() - 1;
            int e = x;
            while (e < img.width() && (row[e] & 0xFFFFFF) == 0xFFFFFF)
                ++e;
            if (e == x || edge || e == img.width()) { // partly covered, or ink up to the margin
                ink.Exact = false;
                ink.Spans.clear();
                return;
            }
            // The margin is subtracted, which makes the span relative to the text cell. Ink
            // starting at picture column m + 3 gets X = 3.
            ink.Spans.push_back({y - m, x - m, e - x});
            x = e;
        }
    }
}

} // namespace

TCanvasPainter::TCanvasPainter(QImage& picture) : FPicture(picture) {}

TCanvasPainter::~TCanvasPainter() = default;

// Opens the picture's painter on first use and points it at one part. The transform is reset
// before the clip is set, because the clip is given in picture coordinates; the translation comes
// after it, so the part's top-left becomes 0,0.
QPainter& TCanvasPainter::For(const QRect& part)
{
    if (!FPainter)
        FPainter = std::make_unique<QPainter>(&FPicture);
    FPainter->resetTransform();
    FPainter->setClipRect(part);
    FPainter->translate(part.topLeft());
    return *FPainter;
}

// Direct writes go to image, while painter calls go to the shared picture at origin. For both to
// reach the same pixels, image must be a view of that part of the picture.
TCanvas::TCanvas(QImage& image, TCanvasPainter* shared, QPoint origin)
    : FImage(image), FShared(shared), FOrigin(origin)
{
    SetFont(QStringLiteral("Tahoma"), 9);
}

// Does nothing while the image's address and size are unchanged. FBits stays null for an empty
// image or a format not listed, and the callers then use setPixel.
void TCanvas::Sync()
{
    if (FImage.constBits() == FSynced && FImage.width() == FW && FImage.height() == FH)
        return;
    FW = FImage.width();
    FH = FImage.height();
    FBits = nullptr;
    switch (FImage.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: // opaque colours only are written
        FBits = FH > 0 ? FImage.bits() : nullptr;
        FBytesPerLine = FImage.bytesPerLine();
        break;
    default: break;
    }
    // Read after bits(), which may detach the image and move its pixels; an address taken earlier
    // could already be stale.
    FSynced = FImage.constBits();
}

TCanvas::~TCanvas() = default;

// Uses the shared painter when there is one, set to this canvas's part on each call. Otherwise a
// private painter is opened on first need and kept.
QPainter& TCanvas::Painter()
{
    if (FShared)
        return FShared->For(QRect(FOrigin, FImage.size()));
    if (!FOwnPainter)
        FOwnPainter = std::make_unique<QPainter>(&FImage);
    return *FOwnPainter;
}

// The row is not checked: callers must have run Sync and kept y within 0 to FH - 1.
QRgb* TCanvas::Row32(int y)
{
    // QImage::setPixel converts and checks on every call, and scanLine
    // checks for sharing; the chart draws thousands of pixels per redraw, so
    // 32-bit rows are written directly from the address taken once.
    return FBits ? reinterpret_cast<QRgb*>(FBits + y * FBytesPerLine) : nullptr;
}

void TCanvas::SetFont(const QString& family, int points)
{
    FFamily = family;
    FPoints = std::max(1, points);
    const int dpmX = FImage.dotsPerMeterX(), dpmY = FImage.dotsPerMeterY();
    // The resolution is part of the key because the same point size gives other pixel widths on
    // another image. The line breaks keep the family and the numbers apart.
    const QString key = family + u'\n' + QString::number(FPoints) + u'\n' + QString::number(dpmX) + u'x'
                        + QString::number(dpmY);
    auto [it, fresh] = FontTables().try_emplace(key);
    FTexts = &it->second;
    if (fresh) {
        QFont& f = FTexts->Font;
        // Chinese captions need a CJK face; the family list falls back to one.
        f.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Sans")});
        f.setPointSize(FPoints);
        // Without anti-aliasing a pixel is normally either ink or background, which is what lets
        // DrawInk describe a text by spans.
        f.setStyleStrategy(QFont::NoAntialias);
        FTexts->Metrics.emplace(f, &FImage);
        FTexts->DpmX = dpmX;
        FTexts->DpmY = dpmY;
    }
    FFont = FTexts->Font;
}

// Finds or measures a text. A full table is emptied as a whole, so the returned reference may be
// used only until the next call for this font.
static TTextInk& TextInk(TFontTexts& f, const QString& text)
{
    auto it = f.Texts.find(text);
    if (it != f.Texts.end())
        return it->second;
    if (f.Texts.size() >= kMaxTexts)
        f.Texts.clear();
    TTextInk& ink = f.Texts[text];
    ink.Width = f.Metrics->horizontalAdvance(text);
    return ink;
}

int TCanvas::TextWidth(const QString& text) { return TextInk(*FTexts, text).Width; }

int TCanvas::TextHeight(const QString&) const { return FTexts->Metrics->height(); }

// Sets the start of the next LineTo without drawing.
void TCanvas::MoveTo(int x, int y)
{
    FPenX = Clamp(x);
    FPenY = Clamp(y);
}

// Draws from the pen position and leaves the pen at the end, so calls chain into a polyline. A
// one-pixel line omits its last pixel: from 0 to 3 it plots 0, 1 and 2, and the next segment
// starts with 3.
void TCanvas::LineTo(int x, int y)
{
    Sync();
    x = Clamp(x);
    y = Clamp(y);
    if (PenWidth > 1)
        WideSegment(FPenX, FPenY, x, y);
    else
        PlotSegment(FPenX, FPenY, x, y);
    FPenX = x;
    FPenY = y;
}

// Cuts the segment to the box by narrowing the part t0 to t1 of its length that lies inside. From
// x = -10 to 10 with the box at 0 to 5, the left side gives t0 = 10/20 = 0.5 and the right side t1
// = 15/20 = 0.75, so x runs from 0 to 5. It returns false, with the ends unchanged, when nothing
// is inside.
bool TCanvas::ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                          double ymax)
{
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int k = 0; k < 4; ++k) {
        // The segment is parallel to this side: it is either wholly outside, or this side does not
        // limit it. The test also avoids a division by zero.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        // A negative p means the segment enters across this side, so it can only raise the start;
        // a positive one means it leaves, which can only lower the end.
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

// Tells whether the pen is down at a step along the line. A Dash repeats every 24 pixels: step 20
// is past the 18 on-pixels and is off, step 25 is position 1 and is on.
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

// Fills columns x0 to x1 - 1 of one row, clipped to the image, so callers may pass spans that lie
// partly or wholly outside. It relies on FW and FH, so Sync must have run.
void TCanvas::FillSpan(int y, int x0, int x1, QRgb colour)
{
    if (y < 0 || y >= FH)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, FW);
    if (x0 >= x1)
        return;
    if (QRgb* row = Row32(y))
        std::fill(row + x0, row + x1, colour);
    else
        for (int x = x0; x < x1; ++x)
            FImage.setPixel(x, y, colour);
}

// Plots a one-pixel line in one of three ways: spans for straight lines, a counted walk for solid
// slanted lines on the image, and a tested walk for the rest. A segment of no length plots
// nothing.
void TCanvas::PlotSegment(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    // Most segments lie on the image and need no clipping.
    const bool onImage = std::min(x1, x2) >= 0 && std::max(x1, x2) < FW && std::min(y1, y2) >= 0
                         && std::max(y1, y2) < FH;
    // The clip box is a little larger than the image, so an end moved to its border stays off the
    // image after rounding.
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    if (!onImage && !ClipSegment(cx1, cy1, cx2, cy2, -2, -2, FW + 1, FH + 1))
        return;
    // The end point stays out unless clipping moved it (it is off the image then).
    const bool endKept = cx2 == x2 && cy2 == y2;
    int x = onImage ? x1 : int(std::lround(cx1)), y = onImage ? y1 : int(std::lround(cy1));
    const int ex = onImage ? x2 : int(std::lround(cx2)), ey = onImage ? y2 : int(std::lround(cy2));
    const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
    const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    const QRgb colour = Rgb(PenColor);
    const bool solid = PenStyle == TPenStyle::Solid;
    // For a solid pen the Dash entry only gives the reference something to bind to; its lengths
    // have no effect.
    const TDashPattern& pat = PatternOf(solid ? TPenStyle::Dash : PenStyle);

    // Grid lines and wicks are straight: the pen's on-runs are filled as
    // spans (the same pixels and dash sequence as a walk pixel by pixel).
    if (dx == 0 || dy == 0) {
        // With the end left out, a line from x = 10 to 14 has 4 steps and covers 10 to 13. A moved
        // end adds one step.
        const int steps = (dx == 0 ? -dy : dx) + (endKept ? 0 : 1);
        auto paint = [&](int k0, int k1) { // pixels k0 .. k1 - 1 of the line
            if (dy == 0) {
                // A line running left gives a > b, so both ends are sorted; FillSpan excludes its
                // right end, hence the + 1.
                const int a = x + k0 * sx, b = x + (k1 - 1) * sx;
                FillSpan(y, std::min(a, b), std::max(a, b) + 1, colour);
                return;
            }
            if (x < 0 || x >= FW)
                return;
            int a = y + k0 * sy, b = y + (k1 - 1) * sy;
            if (a > b)
                std::swap(a, b);
            a = std::max(a, 0);
            b = std::min(b, FH - 1);
            for (int r = a; r <= b; ++r)
                if (QRgb* row = Row32(r))
                    row[x] = colour;
                else
                    FImage.setPixel(x, r, colour);
        };
        if (solid) {
            paint(0, steps);
            return;
        }
        // Even entries are painted, odd ones skipped. The last run is cut at steps so that it does
        // not pass the line's end.
        for (int k = 0, seg = 0; k < steps; seg = (seg + 1) % pat.Count) {
            const int len = pat.Len[seg];
            if (seg % 2 == 0)
                paint(k, std::min(steps, k + len));
            k += len;
        }
        return;
    }

    int err = dx + dy;
    if (solid && FBits && std::min(x, ex) >= 0 && std::max(x, ex) < FW && std::min(y, ey) >= 0
        && std::max(y, ey) < FH) {
        // Bresenham's walk on the image, without branches: it steps the long
        // axis every pixel, so the pixels are counted, and the short axis
        // steps by masks (which way a line of any slope goes next is as
        // good as random to the processor).
        const int pixels = std::max(dx, -dy) + (endKept ? 0 : 1);
        const qsizetype rowStep = sy * FBytesPerLine;
        uchar* row = FBits + y * FBytesPerLine;
        for (int k = 0; k < pixels; ++k) {
            reinterpret_cast<QRgb*>(row)[x] = colour;
            const int e2 = 2 * err;
            // A true test gives -1, all bits set, which keeps the value it is combined with; a
            // false one gives 0. From (0,0) to (3,1) err starts at 2 and the walk plots (0,0),
            // (1,0) and (2,1).
            const int mx = -int(e2 >= dy), my = -int(e2 <= dx);
            err += (dy & mx) + (dx & my);
            x += sx & mx;
            row += rowStep & qsizetype(my);
        }
        return;
    }
    // Off the image or dashed: pixel by pixel.
    const int w = FW, h = FH;
    int seg = 0, left = pat.Len[0];
    for (;;) {
        const bool atEnd = x == ex && y == ey;
        if (atEnd && endKept)
            break;
        // Decided before the counter moves on, so the last pixel of a run still belongs to that
        // run. With a run of 3, the third pixel is plotted and then the off-run begins.
        const bool on = solid || seg % 2 == 0;
        if (!solid && --left == 0) {
            seg = (seg + 1) % pat.Count;
            left = pat.Len[seg];
        }
        if (on && x >= 0 && y >= 0 && x < w && y < h) {
            if (QRgb* row = Row32(y))
                row[x] = colour;
            else
                FImage.setPixel(x, y, colour);
        }
        // Reached at the end only when clipping moved that end, so its pixel was still handled
        // above.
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

// Drawn by the painter in a solid line with round ends, whatever PenStyle says. The clip box is
// widened by the pen width plus 2, so a line whose centre is just outside still shows its inner
// edge.
void TCanvas::WideSegment(int x1, int y1, int x2, int y2)
{
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    const double m = PenWidth + 2;
    if (!ClipSegment(cx1, cy1, cx2, cy2, -m, -m, FW + m, FH + m))
        return;
    QPainter& p = Painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(Rgb(PenColor)), PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(cx1, cy1), QPointF(cx2, cy2));
}

// The right and bottom edges are exclusive: 0,0,10,5 outlines columns 0 to 9 and rows 0 to 4, and
// the brush fills 1 to 8 and 1 to 3. The pen position is changed by the edges.
void TCanvas::Rectangle(int l, int t, int r, int b)
{
    Sync();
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
    // The outline is one pixel wide whatever the pen; the caller's width is put back at the end.
    PenWidth = 1;
    auto edge = [this](int ax, int ay, int bx, int by) {
        MoveTo(ax, ay);
        LineTo(bx, by);
        // LineTo leaves its end out, so each corner is set here, also under a dashed pen.
        SetPixel(bx, by, PenColor);
    };
    edge(l, t, r - 1, t);
    edge(r - 1, t, r - 1, b - 1);
    edge(r - 1, b - 1, l, b - 1);
    edge(l, b - 1, l, t);
    PenStyle = keep;
    PenWidth = keepWidth;
}

// Fills with BrushColor without looking at BrushClear, which callers test themselves. Right and
// bottom are exclusive, and an area with no rows simply skips the loop.
void TCanvas::FillRect(int l, int t, int r, int b)
{
    Sync();
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, FW);
    b = std::min(b, FH);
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
    Sync();
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (r <= 0 || b <= 0 || l >= FW || t >= FH || r - l < 1 || b - t < 1)
        return;
    QPainter& p = Painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(Rgb(PenColor)));
    if (BrushClear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor(Rgb(BrushColor)));
    // Without anti-aliasing the one-pixel outline adds a pixel to the width and height, hence the
    // - 1: for 0 to 10 a rectangle of width 9 covers columns 0 to 9.
    p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

// Draws the part of the ellipse from the direction of x3,y3 counter-clockwise to that of x4,y4;
// the points need not lie on the curve. In a box of 0 to 100, the points (100,50) and (50,0) give
// 0 and 90 degrees, the upper right quarter.
void TCanvas::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4)
{
    Sync();
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (r <= 0 || b <= 0 || l >= FW || t >= FH || r - l < 1 || b - t < 1)
        return;
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    // Screen y runs down; angles are counted with y up, as the toolkit does.
    const double a1 = std::atan2(cy - y3, x3 - cx) * 180 / M_PI;
    const double a2 = std::atan2(cy - y4, x4 - cx) * 180 / M_PI;
    double span = a2 - a1;
    // Brings the sweep above 0 and up to 360; equal directions therefore draw the whole ellipse.
    if (span <= 0)
        span += 360;
    QPainter& p = Painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(Rgb(PenColor)));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 90 degrees is passed as 1440.
    p.drawArc(QRectF(l, t, r - l - 1, b - t - 1), int(std::lround(a1 * 16)), int(std::lround(span * 16)));
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    Sync();
    if (x < 0 || y < 0 || x >= FW || y >= FH)
        return;
    if (QRgb* row = Row32(y))
        row[x] = Rgb(c);
    else
        FImage.setPixel(x, y, Rgb(c));
}

// Outside the image it returns 0xFFFFFFFF, which FromRgb cannot produce as it fills only the low
// 24 bits. Being const it cannot run Sync, so it asks the image for its size.
TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height())
        return 0xFFFFFFFF;
    return FromRgb(FImage.pixel(x, y));
}

// x and y are the top-left corner of the text cell. Unless BrushClear is set, the cell is first
// filled with the brush colour. The ink is worked out on the first visible drawing; later calls
// reuse it in any colour and place.
void TCanvas::TextOut(int x, int y, const QString& text)
{
    Sync();
    if (text.isEmpty())
        return;
    TTextInk& ink = TextInk(*FTexts, text);
    const int w = ink.Width, h = FTexts->Metrics->height();
    x = Clamp(x);
    y = Clamp(y);
    if (x >= FW || y >= FH || x + w <= 0 || y + h <= 0)
        return;
    if (!BrushClear)
        FillRect(x, y, x + w, y + h);
    if (!ink.Drawn)
        DrawInk(*FTexts, text, ink);
    const QRgb colour = Rgb(FontColor);
    if (ink.Exact) {
        for (const TTextInk::TSpan& sp : ink.Spans)
            FillSpan(y + sp.Y, x + sp.X, x + sp.X + sp.Len, colour);
        return;
    }
    QPainter& p = Painter();
    p.setFont(FFont);
    p.setPen(QColor(colour));
    // The painter places text by its baseline, which lies the ascent below the top of the cell.
    p.drawText(QPoint(x, y + FTexts->Metrics->ascent()), text);
}

// Copies a picture with one transparent colour, taken from its bottom-left pixel and compared
// without alpha. SetPixel clips what runs past the right and bottom edges.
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

// Scales a picture into the rectangle by nearest pixel. Only the visible part is walked, but
// source positions are counted from the unclipped corner, so clipping does not shift the picture.
void TCanvas::StretchDraw(int l, int t, int r, int b, const QImage& pic)
{
    Sync();
    if (pic.isNull())
        return;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0)
        return;
    const int x0 = std::max(l, 0), x1 = std::min(r, FW);
    const int y0 = std::max(t, 0), y1 = std::min(b, FH);
    // The loop reads source rows as 32-bit values, so other formats are converted first.
    const QImage src = pic.format() == QImage::Format_RGB32 || pic.format() == QImage::Format_ARGB32
        ? pic
        : pic.convertToFormat(QImage::Format_RGB32);
    for (int y = y0; y < y1; ++y) {
        // The product is formed in 64 bits so that it cannot overflow. At a height of 20 over 10
        // source rows, the 13th offset reads row 130 / 20 = 6.
        const int sy = int(int64_t(y - t) * src.height() / h);
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        QRgb* row = Row32(y);
        // Nearest source column (x - l) * sw / w, stepped without a division.
        const int sw = src.width();
        const int64_t start = int64_t(x0 - l) * sw;
        int sx = int(start / w), rem = int(start % w);
        for (int x = x0; x < x1; ++x) {
            // The source's alpha is replaced by opaque, so the picture covers what was there.
            const QRgb c = in[sx] | 0xFF000000;
            if (row)
                row[x] = c;
            else
                FImage.setPixel(x, y, c);
            // rem stays between 0 and w - 1 at each pixel, which keeps sx equal to the
            // rounded-down quotient. With sw = 10 and w = 4 the columns read are 0, 2, 5 and 7.
            rem += sw;
            while (rem >= w) {
                rem -= w;
                ++sx;
            }
        }
    }
}
