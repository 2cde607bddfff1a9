/*
 * Draws the figures of the drawing tools on a canvas, with y growing downwards. PaintToolFigure
 * picks the painter by tool code; the painters turn the two points into lines, arcs and labels,
 * and the speed lines and the fan send their rays through PaintToolRay, which ends them at the
 * frame. Painters that switch the pen to dotted put the old style back before they return, so the
 * caller's pen survives.
 */
#include "UDrawTools.h"

#include "GsMath.h"
#include "UCanvas.h"
#include "gongsi.h"

#include <QRect>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

void Line(TCanvas& c, int x1, int y1, int x2, int y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Sets the text just above the line at y, with one pixel between them.
void Label(TCanvas& c, const TToolFrame& f, int y, const QString& text)
{
    c.TextOut(f.Left + 2, y - c.TextHeight(QStringLiteral("H")) - 1, text);
}

// The line through both points from the top edge to the bottom edge.
void PaintTrendLine(TCanvas& c, QPoint p0, QPoint p1, const TToolFrame& f)
{
    if (p1.x() == p0.x())
        return;
    const double s = double(p1.y() - p0.y()) / double(p1.x() - p0.x());
    // A horizontal line meets neither the top nor the bottom edge, and end() divides by the slope.
    if (s == 0)
        return;
    const double k = p0.y() - s * p0.x();
    // Finds where the line y = s * x + k meets an edge row, or the side it crosses first. Points
    // (10,20) and (20,40) give s = 2 and k = 0: row 50 is met at x = 25, but with Right at 15 the
    // end becomes (15,30).
    auto end = [&](int edgeY) {
        QPoint e(GsTrunc32((edgeY - k) / s), edgeY);
        if (e.x() < f.Left)
            e = {f.Left, GsTrunc32(s * f.Left + k)};
        else if (e.x() > f.Right)
            e = {f.Right, GsTrunc32(s * f.Right + k)};
        return e;
    };
    const QPoint a = end(f.Top), b = end(f.Bottom);
    Line(c, a.x(), a.y(), b.x(), b.y());
}

void PaintArc(TCanvas& c, QPoint p0, QPoint p1, TToolMode mode)
{
    const int x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y();
    if (mode == TToolMode::Preview)
        Line(c, x0, y0, x1, y1);
    // These are the half axes of the ellipse; its centre lies beside, above or below P0 by one of
    // them. From (10,10) to (30,40) they are 20 and 30, the centre is (30,10), and the arc runs
    // from P0 through its lowest point (30,40) to (50,10).
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const bool below = y1 > y0, left = x1 < x0;
    // The half ellipse that has P0 at one end and passes through P1; the arc
    // runs counter-clockwise from the first radial to the second.
    auto arc = [&](int cx, int cy, int sx, int sy, int ex, int ey) {
        c.Arc(cx - dx, cy - dy, cx + dx, cy + dy, sx, sy, ex, ey);
    };
    if (below && left)
        arc(x0, y0 + dy, x0, y0, x0, y0 + 2 * dy);
    else if (below)
        arc(x0 + dx, y0, x0, y0, x0 + 2 * dx, y0);
    else if (left)
        arc(x0 - dx, y0, x0, y0, x0 - 2 * dx, y0);
    else
        arc(x0, y0 - dy, x0, y0, x0, y0 - 2 * dy);
}

void PaintLevels(TCanvas& c, int tool, QPoint p0, QPoint p1, const TToolFrame& f)
{
    static constexpr std::array<float, 10> kGolden{0.236f, 0.382f, 0.5f,   0.618f, 0.809f,
                                                   1.382f, 1.618f, 2.0f, 2.382f, 2.618f};
    static constexpr std::array<float, 3> kPercent{0.25f, 0.333f, 0.5f};
    const double v0 = f.ValueAt(p0.y()), v1 = f.ValueAt(p1.y());
    Line(c, f.Left, p0.y(), f.Right, p0.y());
    Label(c, f, p0.y(), QString::asprintf("  Base %6.3f", v0));
    Line(c, f.Left, p1.y(), f.Right, p1.y());
    Label(c, f, p1.y(), QString::asprintf("100.0%% %6.3f", v1));
    const double u = f.ValuePerPixel();
    // Without a value range the levels have no row; leaving here also comes before the pen is
    // changed.
    if (u == 0)
        return;
    const double r = v1 - v0;
    const TPenStyle old = c.PenStyle;
    c.PenStyle = TPenStyle::Dot;
    // The level is a share of the move from P0 to P1, counted from P0: for values 10 and 20, 0.382
    // lies at 13.82 and 1.618 at 26.18, beyond P1. Levels on or outside the top and bottom edges
    // are left out.
    auto level = [&](float p) {
        const double v = v0 + r * double(p);
        const int y = GsTrunc32((f.Max - v) / u) + f.Top;
        if (y <= f.Top || y >= f.Bottom)
            return;
        Line(c, f.Left, y, f.Right, y);
        Label(c, f, y, QString::asprintf("%5.1f%% %6.3f", double(p) * 100, v));
    };
    if (tool == dtGoldenSection)
        for (float p : kGolden)
            level(p);
    else
        for (float p : kPercent)
            level(p);
    c.PenStyle = old;
}

void PaintSpeedLines(TCanvas& c, QPoint p0, QPoint p1, const TToolFrame& f, TToolMode mode)
{
    if (p0.x() >= p1.x())
        return;
    // The sign is kept, so the lines rise or fall with P1: from y 100 to 40 it is -20, and the
    // dotted rays pass through y 80 and 60 in P1's column.
    const int third = (p1.y() - p0.y()) / 3;
    const TPenStyle old = c.PenStyle;
    c.PenStyle = TPenStyle::Dot;
    const QPoint a(p1.x(), p0.y() + third), b(p1.x(), p0.y() + third * 2);
    if (mode == TToolMode::Stored)
        c.TextOut(a.x(), a.y(), QStringLiteral("3:1"));
    PaintToolRay(c, p0, a, f);
    if (mode == TToolMode::Stored)
        c.TextOut(b.x(), b.y(), QStringLiteral("3:2"));
    PaintToolRay(c, p0, b, f);
    c.PenStyle = old;
    PaintToolRay(c, p0, p1, f);
}

void PaintGannFan(TCanvas& c, QPoint p0, QPoint p1, const TToolFrame& f, TToolMode mode)
{
    if (p0.x() >= p1.x())
        return;
    // The upright goes to the edge on P1's side.
    Line(c, p0.x(), p0.y(), p0.x(), p1.y() < p0.y() ? f.Top : f.Bottom);
    Line(c, p0.x(), p0.y(), f.Right, p0.y());
    PaintToolRay(c, p0, p1, f);
    const TPenStyle old = c.PenStyle;
    c.PenStyle = TPenStyle::Dot;
    static constexpr std::array<int, 4> kRatios{2, 3, 4, 8};
    auto ray = [&](QPoint q, int k) {
        if (mode == TToolMode::Stored)
            c.TextOut(q.x(), q.y(), QStringLiteral("%1:1").arg(k));
        PaintToolRay(c, p0, q, f);
    };
    // First the rays flatter than the main one, through points in P1's column, then the steeper
    // ones through points in P1's row. From (0,80) to (80,0), k = 4 gives (80,60) and (20,0).
    for (int k : kRatios)
        ray({p1.x(), p0.y() + (p1.y() - p0.y()) / k}, k);
    for (int k : kRatios)
        ray({p0.x() + (p1.x() - p0.x()) / k, p1.y()}, k);
    c.PenStyle = old;
}

} // namespace

void PaintToolRay(TCanvas& c, QPoint p0, QPoint q, const TToolFrame& f)
{
    QRect edges;
    // setCoords takes the right and bottom edges as they are, where the four-number constructor
    // would expect a width and a height.
    edges.setCoords(f.Left, f.Top, f.Right, f.Bottom);
    int x = 0, y = 0;
    if (RayExitPoint(p0.x(), p0.y(), q.x(), q.y(), edges, x, y))
        Line(c, p0.x(), p0.y(), x, y);
}

void PaintToolFigure(TCanvas& c, int tool, QPoint p0, QPoint p1, const TToolFrame& f, TToolMode mode,
                     const QString& text)
{
    switch (tool) {
    case dtTrendLine:
        PaintTrendLine(c, p0, p1, f);
        break;
    case dtFibonacciArc:
        PaintArc(c, p0, p1, mode);
        break;
    case dtGoldenSection:
    case dtPercentLevels:
        PaintLevels(c, tool, p0, p1, f);
        break;
    case dtSpeedLines:
        PaintSpeedLines(c, p0, p1, f, mode);
        break;
    case dtGannFan:
        PaintGannFan(c, p0, p1, f, mode);
        break;
    case dtText:
        // The text hangs on P0 alone; P1 and the frame play no part.
        if (mode == TToolMode::Stored)
            c.TextOut(p0.x(), p0.y(), text);
        break;
    default:
        break;
    }
}
