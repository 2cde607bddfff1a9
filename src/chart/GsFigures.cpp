// The figures of the drawing records, the bar body and the smooth line.
#include "GsPaint.h"

#include "UChartIcons.h"
#include "UGradientFill.h"
#include "gongsi.h"

#include <algorithm>
#include <cmath>

namespace {

// Colour values keep red in the low byte and blue in the high one, so 0x0000FF is red and 0xFFFF00
// is green plus blue.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kCyan = 0xFFFF00;
constexpr TColor kUpPen = 0x5050FF;

// Draws one record onto the shared paint state. It holds references only, so it must not outlive
// the arguments it was built from. A figure looks up its series by argument position, gives
// frSkipped if one it needs is missing, then walks the bars from G.First up to but not including
// G.End. The result also tells the caller whether the figure has a title.
struct TFigure {
    TGS& Gs;
    TGsPaint& G;
    const QStringList& Args;
    TCanvas& C() { return G.C; }

    // k counts arguments from 1, so k = 0 would index before the list. Too few arguments give
    // nullptr, the same as an unknown series, so callers need one test for both.
    const Tbian* Series(int k) const { return k <= Args.size() ? Gs.FindSeries(Args[k - 1]) : nullptr; }
    TColor Colour(int k) const { return k <= Args.size() ? Gs.ColorOf(Args[k - 1]) : kWhite; }
    // An index outside the stored range reads as 0. Tower relies on this when it looks one and two
    // bars back from bar 0.
    static double V(const Tbian* s, int i) { return i >= 0 && i < Tbian::Capacity ? s->Values[size_t(i)] : 0; }

    void Line(int x1, int y1, int x2, int y2)
    {
        C().MoveTo(x1, y1);
        C().LineTo(x2, y2);
    }
    // A line of a line figure: plain, or smooth in the pen colour.
    void Segment(QPoint a, QPoint b)
    {
        if (Gs.SmoothLines)
            TGS::DrawSmoothLine(C(), a.x(), a.y(), b.x(), b.y(), C().PenColor);
        else
            Line(a.x(), a.y(), b.x(), b.y());
    }
    // Prepares the two body images once per record, so that Stretch can reuse them for every bar.
    // With no bar width the strips stay as they were.
    void FillStrips(TColor up, TColor down)
    {
        const int w = G.CWi();
        if (w <= 0)
            return;
        G.UpStrip = QImage(w, 2, QImage::Format_RGB32);
        G.DownStrip = QImage(w, 2, QImage::Format_RGB32);
        GradientFill(&G.UpStrip, up, 0, 1);
        GradientFill(&G.DownStrip, down, 0, 1);
    }
    void Stretch(const QImage& strip, int x, int y1, int y2) { C().StretchDraw(x, y1, x + G.CWi(), y2, strip); }

    int SyLine(const QString& attrs);
    int PolyLine();
    int PartLine();
    int StickLine();
    int ColorStick();
    int VolStick();
    int KLine();
    void KMarkers(double hh, QPoint hp, double ll, QPoint lp);
    int Icon();
    int Text();
    int Tower();
    int Pattern();
    void PatternBody(double a, double b, int x, TColor colour);
};

// The first argument may name a series or a constant. A constant becomes one level line over the
// whole plot and gets no title; a name that is neither is skipped.
int TFigure::SyLine(const QString& attrs)
{
    Gs.ApplyLineAttrs(C(), attrs);
    const QString name = Args.value(0);
    const Tbian* s = Gs.FindSeries(name);
    if (!s) {
        double v = 0;
        if (!Gs.GetConstValue(name, v))
            return frSkipped;
        const int y = G.Y(v);
        Line(G.LeftW, y, G.PlotRight, y);
        return frNoTitle;
    }
    QPoint prev = G.P(G.First, V(s, G.First));
    // The plain branch below only calls LineTo, which continues from the pen position, so the pen
    // must stand on the first point before the loop. The smooth branch takes its start from prev
    // instead.
    C().MoveTo(prev.x(), prev.y());
    for (int i = G.First + 1; i < G.End; ++i) {
        const QPoint p = G.P(i, V(s, i));
        if (Gs.SmoothLines)
            TGS::DrawSmoothLine(C(), prev.x(), prev.y(), p.x(), p.y(), C().PenColor);
        else
            C().LineTo(p.x(), p.y());
        prev = p;
    }
    return frTitle;
}

// Joins the prices of the bars whose condition is not zero with straight segments, passing over
// the bars between them.
int TFigure::PolyLine()
{
    const Tbian* cond = Series(1);
    const Tbian* price = Series(2);
    if (!cond || !price)
        return frSkipped;
    C().PenColor = G.Up;
    bool started = false;
    QPoint prev;
    // Looks back from the first visible bar for the last point set, so the line enters from the
    // left edge. With First = 100 and points at bars 90 and 110, the segment from 90 to 110 is
    // still drawn; without this search the line would begin at 110.
    for (int j = std::min(G.First, Tbian::Capacity - 1); j >= 0; --j)
        if (V(cond, j) != 0) {
            prev = G.P(j, V(price, j));
            started = true;
            break;
        }
    for (int i = G.First; i < G.End; ++i) {
        if (V(cond, i) == 0)
            continue;
        const QPoint p = G.P(i, V(price, i));
        if (started)
            Segment(prev, p);
        else
            C().MoveTo(p.x(), p.y());
        started = true;
        prev = p;
    }
    return frTitle;
}

int TFigure::PartLine()
{
    const Tbian* s = Series(1);
    if (!s)
        return frSkipped;
    // These go into the shared paint state, not into locals, so the colours remain set there after
    // the figure returns.
    G.Up = Colour(2);
    G.Down = Colour(3);
    QPoint prev = G.P(G.First, V(s, G.First));
    C().MoveTo(prev.x(), prev.y());
    for (int i = G.First + 1; i < G.End; ++i) {
        const QPoint p = G.P(i, V(s, i));
        // The colour belongs to the segment that ends at this bar. An unchanged value counts as
        // down.
        C().PenColor = V(s, i) > V(s, i - 1) ? G.Up : G.Down;
        Segment(prev, p);
        prev = p;
    }
    return frTitle;
}

int TFigure::StickLine()
{
    const Tbian* a = Series(1);
    const Tbian* b = Series(2);
    if (!a || !b)
        return frSkipped;
    G.Up = Colour(3);
    G.Down = Colour(4);
    for (int i = G.First; i < G.End; ++i) {
        // The stick is coloured by which series is higher: a above b is up, equal values are down.
        C().PenColor = V(a, i) > V(b, i) ? G.Up : G.Down;
        const int x = G.X(i) + G.HalfCW();
        Line(x, G.Y(V(a, i)), x, G.Y(V(b, i)));
    }
    return frTitle;
}

int TFigure::ColorStick()
{
    const Tbian* s = Series(1);
    if (!s)
        return frSkipped;
    G.Up = Colour(2);
    G.Down = Colour(3);
    // Bars narrower than 2, or a flat display, fall back to single vertical lines. The strips are
    // built only when they will be used, and the loop tests the same flag.
    const bool bodies = G.CW >= 2 && Gs.ShowBar3d;
    if (bodies)
        FillStrips(G.Up, G.Down);
    const int y0 = G.Y(0);
    C().PenColor = kWhite;
    Line(G.LeftW, y0, G.PlotRight, y0);
    for (int i = G.First; i < G.End; ++i) {
        const double v = V(s, i);
        const int x = G.X(i), y = G.Y(v);
        if (bodies) {
            if (v > 0) {
                Stretch(G.UpStrip, x, y, y0);
            } else if (y == y0) {
                // A zero value, or a negative one too small to leave the zero row, has no height
                // to stretch, so a level line marks the bar.
                C().PenColor = G.Down;
                Line(x, y, x + G.CWi(), y);
            } else {
                Stretch(G.DownStrip, x, y, y0);
            }
        } else {
            C().PenColor = v > 0 ? G.Up : G.Down;
            Line(x + G.HalfCW(), y, x + G.HalfCW(), y0);
        }
    }
    return frTitle;
}

// Bar height comes from the first series, but its colour comes from comparing the other two: up
// when the third is above the second, with equality counting as down.
int TFigure::VolStick()
{
    const Tbian* value = Series(1);
    const Tbian* ref1 = Series(2);
    const Tbian* ref2 = Series(3);
    if (!value || !ref1 || !ref2)
        return frSkipped;
    G.Up = Colour(4);
    G.Down = Colour(5);
    if (G.CW >= 2)
        FillStrips(G.Up, G.Down);
    const int yb = G.H - G.BottomH;
    for (int i = G.First; i < G.End; ++i) {
        const int x = G.X(i), y = G.Y(V(value, i));
        const bool up = V(ref2, i) > V(ref1, i);
        if (G.BW < 1) {
            C().PenColor = up ? G.Up : G.Down;
            Line(x, y, x, yb);
            continue;
        }
        C().PenColor = up ? G.Up : G.Down;
        // Filling with the background makes a rising bar look hollow when Rectangle draws it; a
        // falling bar is filled with its own colour.
        C().SetBrushColor(up ? G.Bg : G.Down);
        if (Gs.ShowBar3d && G.CW >= 2) {
            if (up)
                Stretch(G.UpStrip, x, y, yb);
            else if (y == yb)
                Line(x, y, x + G.CWi(), y);
            else
                Stretch(G.DownStrip, x, y, yb);
        } else {
            C().Rectangle(x, y, x + G.CWi(), yb);
        }
    }
    return frTitle;
}

int TFigure::KLine()
{
    const Tbian* high = Series(1);
    const Tbian* low = Series(2);
    const Tbian* open = Series(3);
    const Tbian* close = Series(4);
    if (!high || !low || !open || !close)
        return frSkipped;
    const bool bodies = G.CW >= 2 && Gs.ShowBar3d;
    if (bodies)
        FillStrips(kRed, kCyan);
    double hh = 0, ll = 0;
    QPoint hp, lp;
    const int half = G.HalfCW(), cw = G.CWi();
    for (int i = G.First; i < G.End; ++i) {
        const double h = V(high, i), l = V(low, i), o = V(open, i), cl = V(close, i);
        const int x = G.X(i);
        // Zero means that no extreme is set yet, so the search starts over while the leading highs
        // are 0. Highs of 0, 0, 12 give 12 and its position as the first maximum.
        if (hh == 0) {
            hh = h;
            hp = QPoint(x + half, G.Y(h));
        }
        if (ll == 0) {
            ll = l;
            lp = QPoint(x + half, G.Y(l));
        }
        const bool up = cl > o;
        C().PenColor = up ? kUpPen : kCyan;
        C().SetBrushColor(up ? G.Bg : kCyan);
        // The high-low line must come before the body, which then covers its middle part. Drawn
        // afterwards, it would run through the hollow body of a rising bar.
        Line(x + half, G.Y(h), x + half, G.Y(l));
        if (h > hh) {
            hh = h;
            hp = QPoint(x + half, G.Y(h));
        }
        if (l < ll) {
            ll = l;
            lp = QPoint(x + half, G.Y(l));
        }
        int yo = G.Y(o), yc = G.Y(cl);
        if (Gs.KStyle == 1) {
            Line(x, yc, x + half, yc);
            Line(x + half, yo, x + cw, yo);
        } else if (bodies) {
            if (up)
                Stretch(G.UpStrip, x, yo, yc);
            else if (yo == yc)
                Line(x, yo, x + cw, yo);
            else
                Stretch(G.DownStrip, x, yo, yc);
        } else {
            // Equal open and close, or prices that fall on the same row, would leave a rectangle
            // without height, so it gets one row.
            if (yc == yo)
                yc = yo + 1;
            C().Rectangle(x, yo, x + cw, yc);
        }
    }
    // With an empty range, hp and lp were never set, and the markers would be drawn at the origin
    // with the value 0.
    if (G.End > G.First)
        KMarkers(hh, hp, ll, lp);
    return frNoTitle;
}

// Labels the extremes found by KLine: the high gets a bent leader with the number above its level
// part, the low a level line with the number above it. The 'g' format with 15 digits drops
// trailing zeros, so 12.50 is shown as 12.5.
void TFigure::KMarkers(double hh, QPoint hp, double ll, QPoint lp)
{
    C().PenColor = kCyan;
    C().SetBrushColor(0x000000);
    C().FontColor = kCyan;
    C().MoveTo(hp.x(), hp.y());
    C().LineTo(hp.x() + 15, hp.y() + 20);
    C().LineTo(hp.x() + 60, hp.y() + 20);
    C().TextOut(hp.x() + 17, hp.y() + 5, QString::number(hh, 'g', 15));
    Line(lp.x(), lp.y(), lp.x() + 60, lp.y());
    C().TextOut(lp.x() + 2, lp.y() - 15, QString::number(ll, 'g', 15));
}

int TFigure::Icon()
{
    const Tbian* cond = Series(1);
    const Tbian* price = Series(2);
    if (!cond || !price)
        return frSkipped;
    const QImage icon = LoadChartIcon(QStringLiteral("IC") + Args.value(2));
    for (int i = G.First; i < G.End; ++i)
        if (V(cond, i) == 1)
            C().Draw(G.X(i), G.Y(V(price, i)), icon);
    return frNoTitle;
}

int TFigure::Text()
{
    Gs.ApplyLineAttrs(C(), QString());
    const Tbian* cond = Series(1);
    const Tbian* price = Series(2);
    if (!cond || !price)
        return frSkipped;
    const QString text = Args.value(2);
    for (int i = G.First; i < G.End; ++i)
        if (V(cond, i) == 1)
            C().TextOut(G.X(i), G.Y(V(price, i)), text);
    return frTitle;
}

int TFigure::Tower()
{
    const Tbian* s = Series(1);
    if (!s)
        return frSkipped;
    const int cw = G.CWi();
    for (int i = G.First; i < G.End; ++i) {
        const double v = V(s, i), v1 = V(s, i - 1), v2 = V(s, i - 2);
        const int x = G.X(i);
        // The body spans the previous value and this one, so the first visible bar has none.
        if (i > G.First) {
            int y = G.Y(v);
            const int yp = G.Y(v1);
            const TColor colour = v >= v1 ? kRed : kGreen;
            // Moving one edge by a row keeps an unchanged value visible as a thin body.
            if (y == yp)
                --y;
            C().SetBrushColor(colour);
            Gs.DrawBarBody(C(), x, y, x + cw, yp, colour);
        }
        if (i - G.First > 2) {
            const double t = v < v2 ? v2 : v;
            int y1 = G.Y(v1);
            const int yt = G.Y(t);
            if (y1 == yt)
                --y1;
            // A fall after a rise is repainted red down to the higher of v and v2, over the green
            // body drawn above. For v2 = 10, v1 = 14 and v = 8, red covers 14 to 10 and green
            // remains from 10 to 8; for v = 12 the whole body turns red.
            if (v1 >= v2 && v < v1) {
                C().SetBrushColor(kRed);
                Gs.DrawBarBody(C(), x, y1, x + cw, yt, kRed);
            }
            if (v1 < v2 && v >= v1) {
                C().SetBrushColor(kGreen);
                Gs.DrawBarBody(C(), x, y1, x + cw, yt, kGreen);
            }
        }
    }
    return frTitle;
}

// Orders the two values so that the lower row on screen comes first, whichever way they are given,
// and leaves at least one row between the edges.
void TFigure::PatternBody(double a, double b, int x, TColor colour)
{
    int first = G.Y(a), second = G.Y(b);
    if (first < second)
        std::swap(first, second);
    if (first == second)
        --first;
    C().SetBrushColor(colour);
    Gs.DrawBarBody(C(), x, first, x + G.CWi(), second, colour);
}

int TFigure::Pattern()
{
    const Tbian* s = Series(1);
    if (!s)
        return frSkipped;
    // The tests read four bars back, so the walk cannot begin before bar 4.
    for (int i = std::max(G.First, 4); i < G.End; ++i) {
        const double s0 = V(s, i), s1 = V(s, i - 1), s2 = V(s, i - 2), s3 = V(s, i - 3), s4 = V(s, i - 4);
        const double mx = std::max({s0, s1, s2, s3}), mn = std::min({s0, s1, s2, s3});
        const int x = G.X(i);
        // The six tests are independent and run in painting order: one bar may pass several, and a
        // later body covers an earlier one where they overlap. Oldest to newest, values 2, 3, 1, 4
        // pass the third and fifth tests, giving a body from 3 to 4 and another from 1 to 3. Four
        // equal values pass the first, second, third and fifth, and the fifth is what shows.
        if ((s0 == mx && (s1 >= s2 || s1 >= s3)) || (s1 == mx && (s2 == mn || s3 == mn) && s0 >= s2)
            || (s2 == mx && s3 == mn && s0 >= s1) || (s3 == mx && s0 >= s1 && s0 >= s2))
            PatternBody(s1, s0, x, 0x0221F7);
        if (s1 == mx && s0 == mn)
            PatternBody(s2, s0, x, 0x009900);
        if (s0 == mx && s1 == mn)
            PatternBody(s2, s0, x, 0xEE00EE);
        if ((s0 == mn && (s1 < s2 || s1 < s3)) || (s1 == mn && (s2 == mn || s3 == mn) && s0 < s2)
            || (s2 == mn && s3 == mn && s0 < s1) || (s3 == mn && s0 < s1 && s0 < s2))
            PatternBody(s1, s0, x, 0x03F163);
        if ((s1 == mn && s0 >= s2) || (((s2 == mn && s1 <= s3) || (s3 == mn && s1 <= s2)) && s2 < s4 && s0 >= s1))
            PatternBody(s1, s2, x, 0xFCFCFC);
        if ((s1 == mx && s0 < s2) || (((s2 == mx && s1 > s3) || (s3 == mx && s1 > s2)) && s2 >= s4 && s0 < s1))
            PatternBody(s1, s2, x, 0x00FFFF);
    }
    return frTitle;
}

} // namespace

// Names are matched exactly, in lower case, and an unknown one gives frSkipped. The attributes
// reach only the syline figure.
int PaintFigureRecord(TGS& gs, TGsPaint& g, const QString& name, const QStringList& args, const QString& attrs)
{
    TFigure f{gs, g, args};
    if (name == u"syline")
        return f.SyLine(attrs);
    if (name == u"ployline")
        return f.PolyLine();
    if (name == u"partline")
        return f.PartLine();
    if (name == u"stickline")
        return f.StickLine();
    if (name == u"colorstick")
        return f.ColorStick();
    if (name == u"volstick")
        return f.VolStick();
    if (name == u"drawkline")
        return f.KLine();
    if (name == u"drawicon")
        return f.Icon();
    if (name == u"drawtext")
        return f.Text();
    if (name == u"twr")
        return f.Tower();
    if (name == u"btx")
        return f.Pattern();
    return frSkipped;
}

// Reads the values directly, without the range check of TFigure::V, so First must not be negative
// and End must not exceed the size of the series.
void PaintCloseDotsFigure(TGsPaint& g, const Tbian& close)
{
    TCanvas& c = g.C;
    c.PenColor = kCyan;
    const int half = g.HalfCW(), cw = g.CWi();
    for (int i = g.First; i < g.End; ++i) {
        // Bar 0 has no earlier close to compare with, so it keeps the cyan set before the loop.
        if (i >= 1)
            c.PenColor = close.Values[size_t(i)] > close.Values[size_t(i - 1)] ? kRed : kCyan;
        c.SetBrushColor(c.PenColor);
        const int y = g.Y(close.Values[size_t(i)]);
        c.Ellipse(g.X(i), y - half, g.X(i) + cw, y + half);
    }
}

// The flat branch fills with the brush already on the canvas and ignores color, so callers must
// set the brush first. The shaded branch uses color and leaves it behind as the pen colour.
void TGS::DrawBarBody(TCanvas& canvas, int left, int top, int right, int bottom, TColor color) const
{
    if (bottom == top)
        top -= 2;
    if (ShowBar3d && right - left > 1) {
        QImage strip(right - left, 1, QImage::Format_RGB32);
        GradientFill(&strip, color, 0, 1);
        canvas.StretchDraw(left, top, right, bottom, strip);
        canvas.PenColor = color;
        canvas.MoveTo(left, bottom);
        canvas.LineTo(right - 1, bottom);
    } else {
        // Either corner order fills: the figures pass the lower row first.
        canvas.FillRect(left, top, right, bottom);
    }
}

// Draws an antialiased line by sharing each step between the two pixels nearest to it. Sloped and
// level lines are written pixel by pixel and do not move the pen, so a later LineTo cannot
// continue from their end.
void TGS::DrawSmoothLine(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color)
{
    // Vertical lines need no blending. This also catches a line whose two ends coincide, which
    // would otherwise divide by zero in the slope.
    if (x1 == x2) {
        canvas.PenColor = color;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
        return;
    }
    auto blend = [&](int x, int y, double weight) {
        const TColor old = canvas.Pixel(x, y);
        // This value lies above any three-byte colour, so it stands for no pixel and nothing is
        // blended.
        if (old == 0xFFFFFFFF)
            return;
        TColor out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double o = (old >> shift) & 0xFF, c = (color >> shift) & 0xFF;
            // Each channel is mixed and rounded on its own: old 0, new 255 and weight 0.25 give
            // 63.75, stored as 64.
            out |= TColor(std::min(255, int(o * (1 - weight) + c * weight + 0.5))) << shift;
        }
        canvas.SetPixel(x, y, out);
    };
    // Stepping along the longer axis keeps the slope within -1 to 1, so neighbouring steps never
    // leave a gap.
    const bool alongX = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const int a1 = alongX ? x1 : y1, a2 = alongX ? x2 : y2;
    const int b1 = alongX ? y1 : x1, b2 = alongX ? y2 : x2;
    const double slope = double(b2 - b1) / double(a2 - a1);
    // Walk only the part of the segment that lies on the image.
    const int limit = alongX ? canvas.Width() : canvas.Height();
    // Ends far outside cost no steps: x from -50 to 2000 on an image 800 wide walks 0 to 799. The
    // position is still computed from the true start, so clipping does not shift the line.
    const int from = std::max(std::min(a1, a2), 0), to = std::min(std::max(a1, a2), limit - 1);
    for (int a = from; a <= to; ++a) {
        const double b = b1 + (a - a1) * slope;
        const double fl = std::floor(b), f = b - fl;
        // Clamping comes before the cast because a very large double does not fit an int. The
        // lower bound of -2 keeps the neighbour bi + 1 off the image as well.
        const int bi = int(std::clamp(fl, -2.0, double(kCanvasFar)));
        if (f == 0) {
            alongX ? canvas.SetPixel(a, bi, color) : canvas.SetPixel(bi, a, color);
            continue;
        }
        // The nearer pixel gets the larger share: at b = 7.25, pixel 7 takes 0.75 of the colour
        // and pixel 8 takes 0.25.
        alongX ? blend(a, bi, 1 - f) : blend(bi, a, 1 - f);
        alongX ? blend(a, bi + 1, f) : blend(bi + 1, a, f);
    }
}
