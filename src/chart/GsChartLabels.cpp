// The last steps of the window painter: labels of the visible highs and
// lows, the cross-hair bar, the date axis, the cross-hair with its value and
// date boxes, and the drawing objects placed with the chart's tools.
#include "GsMath.h"
#include "GsPaint.h"
#include "UDrawTools.h"
#include "gongsi.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Finishes a chart window on the canvas that TGsPaint carries. PaintChartLabels runs the steps in
// a fixed order, and later ones draw over earlier ones: peak labels, date axis, cross-hair, drawn
// objects. The steps share the geometry in TGsPaint, such as the first and end bar, bar width and
// margins, and the canvas state, so a step that changes font, pen or brush has to leave them
// usable for the next. Bars map to pixels by (bar - First) * BW + LeftW, and the cross-hair code
// inverts that to find the bar under the cursor.
constexpr TColor kGray = 0xC0C0C0;
constexpr TColor kWhiteC = 0xFFFFFF;
constexpr TColor kBlueBox = 0xFF0000;

// DrawK 1 forces candles, -1 leaves the choice to the kind of window, and other values mean no
// candles.
bool UsesCandles(const TGS& gs) { return gs.DrawK == 1 || (gs.DrawK == -1 && gs.IsPriceWindow); }

// Accepts a null series, and takes j in 64 bits so that a bar number computed from pixels can be
// tested before it is used as an index.
bool HoldsBar(const Tbian* s, int64_t j) { return s && j >= 0 && j < s->Count; }

// The text of a date-axis label: it depends on the period and the bar's
// date and time alone, so a label is formatted once and kept while it is
// shown (the chart paints on the GUI thread only).
QString AxisLabel(uint8_t period, int d, int t, bool hasTime)
{
    struct TKey {
        uint8_t Period;
        int D, T;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& k) const
        {
            return std::hash<uint64_t>()((uint64_t(uint32_t(k.D)) << 32) ^ uint32_t(k.T) ^ (uint64_t(k.Period) << 56));
        }
    };
    static std::unordered_map<TKey, QString, THash> labels;
    const bool daily = period == 7 || period == 8 || period == 9;
    // Daily periods and bars without a time share T = -1, so their label is found again whatever t
    // holds.
    const TKey key{period, d, daily || !hasTime ? -1 : t};
    if (auto it = labels.find(key); it != labels.end())
        return it->second;
    // The cache is emptied as a whole at 4096 entries, which bounds its memory. Labels are
    // returned by value, so callers keep theirs.
    if (labels.size() >= 4096)
        labels.clear();
    // With d = 20240315, periods 7 and 8 give 2024.03.15 and period 9 gives 2024.03. Other periods
    // use the time, 935 giving 09:35, or stay empty without one.
    QString text;
    if (period == 7 || period == 8)
        text = QString::asprintf("%d.%.2d.%.2d", d / 10000, (d % 10000) / 100, d % 100);
    else if (period == 9)
        text = QString::asprintf("%d.%.2d", d / 10000, (d % 10000) / 100);
    else if (hasTime)
        text = QString::asprintf("%.2d:%.2d", t / 100, t % 100);
    return labels[key] = text;
}

} // namespace

void TGS::PaintChartLabels(TGsPaint& g, int crossX, int crossY)
{
    if (ShowHighLow && UsesCandles(*this))
        PaintPeakLabels(g);
    // Runs whether or not a cross-hair is shown, so CrossBar follows each paint.
    SetCrossBar(g, crossX, crossY);
    g.C.PenStyle = TPenStyle::Solid;
    g.C.PenWidth = 1;
    g.C.BrushClear = true;
    if (ShowDateAxis)
        PaintDateAxis(g);
    if (ShowCursor || crossY == -2)
        PaintCrossHair(g, crossY);
    if (ShowDrawings && !Drawings.empty())
        PaintDrawObjects(g);
}

// Finds local extremes among the bars First to End - 1. The positions returned count backwards
// from the newest bar: k = 0 is bar End - 1, so callers convert with End - 1 - k. Both lists stay
// empty when the range doesn't fit the series or has no height.
TGS::TPeakLists TGS::FindPeaks(int First, int End)
{
    TPeakLists out;
    const Tbian* hi = FindSeriesExact(QStringLiteral("high"));
    const Tbian* lo = FindSeriesExact(QStringLiteral("low"));
    if (!hi || !lo)
        hi = lo = FindSeriesExact(QStringLiteral("close"));
    const int n = End - First;
    if (!hi || n <= 0 || First < 0 || End > hi->Count || End > lo->Count)
        return out;
    std::vector<double> highs(static_cast<size_t>(n)), lows(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        highs[size_t(k)] = hi->Values[size_t(End - 1 - k)];
        lows[size_t(k)] = lo->Values[size_t(End - 1 - k)];
    }
    if (!(*std::max_element(highs.begin(), highs.end()) > *std::min_element(lows.begin(), lows.end())))
        return out;
    // A bar must be the extreme of r bars on either side, with the window cut off at the range
    // ends: 100 bars give r = 10, 400 give r = 20. Equal highs within one window are all reported,
    // and a bar taken as a peak is not tested as a trough.
    const int r = std::max(10, n / 20);
    for (int k = 0; k < n; ++k) {
        const auto a = size_t(std::max(0, k - r)), b = size_t(std::min(n - 1, k + r)) + 1;
        if (highs[size_t(k)] == *std::max_element(highs.begin() + a, highs.begin() + b))
            out.Peaks.push_back(k);
        else if (lows[size_t(k)] == *std::min_element(lows.begin() + a, lows.begin() + b))
            out.Troughs.push_back(k);
    }
    return out;
}

void TGS::PaintPeakLabels(TGsPaint& g)
{
    const TPeakLists lists = FindPeaks(g.First, g.End);
    if (lists.Peaks.empty() && lists.Troughs.empty())
        return;
    const Tbian* hi = FindSeriesExact(QStringLiteral("high"));
    const Tbian* lo = FindSeriesExact(QStringLiteral("low"));
    // Must choose the same series as FindPeaks. A non-empty list then guarantees that hi and lo
    // are not null.
    if (!hi || !lo)
        hi = lo = FindSeriesExact(QStringLiteral("close"));
    TCanvas& c = g.C;
    const int oldSize = c.FontSize();
    c.SetFont(c.FontName(), 12);
    c.SetBrushColor(kWhiteC);
    c.PenColor = 0x00FFFF;
    c.PenStyle = TPenStyle::Solid;
    auto label = [&](int k, double v, bool peak) {
        const QString text = QString::asprintf("%.2f", v);
        const int tw = c.TextWidth(text), th = c.TextHeight(text);
        const int b = g.End - 1 - k;
        // Centres the text on the bar: with First = 100, b = 110, BW = 8, LeftW = 50 and tw = 30,
        // x0 is 84 + 50 - 15 = 119. It stays unclamped because the leader line starts from it.
        const int x0 = GsTrunc32((b - g.First + 0.5) * g.BW) + g.LeftW - tw / 2;
        int x = std::min(g.PlotRight - tw - 2, std::max(g.LeftW + 2, x0));
        const int yv = g.Y(v);
        const int edge = peak ? g.TitleH : g.H - g.BottomH - th - 2;
        const int y = peak ? std::max(g.TitleH, yv - th - 2) : std::min(edge, yv + 2);
        // No room next to the bar: the label goes to the edge row, right of
        // the bar, with a leader line.
        if (y == edge)
            x = std::min(g.PlotRight - tw - 2, std::max(x + tw / 2 + GsTrunc32(g.BW * 0.5) + 2, g.LeftW + 2));
        c.TextOut(x, y, text);
        if (y == edge) {
            c.MoveTo(x0 + tw / 2, yv);
            c.LineTo(x, y + th / 2);
        }
    };
    c.FontColor = 0x0080FF;
    for (int k : lists.Peaks)
        label(k, hi->Values[size_t(g.End - 1 - k)], true);
    c.FontColor = 0x008000;
    for (int k : lists.Troughs)
        label(k, lo->Values[size_t(g.End - 1 - k)], false);
    c.SetFont(c.FontName(), oldSize);
    c.BrushClear = true;
}

// With crossY = -2, crossX is a bar number and is clamped to the visible bars. Otherwise the bar
// comes from the pixel XC and is limited only to the series, so it may lie outside the visible
// range. An empty series gives -1.
void TGS::SetCrossBar(const TGsPaint& g, int crossX, int crossY)
{
    const int n = BarCount();
    if (crossY == -2) {
        CrossBar = std::max(std::min(crossX, g.End - 1), g.First);
        return;
    }
    // With LeftW = 50, BW = 8, First = 100 and XC = 75, 25 / 8 truncates to 3, giving bar 103. The
    // value is narrowed to int only after the limits are applied.
    int64_t b = GsTrunc64((g.XC - g.LeftW) / g.BW) + g.First;
    if (b < 0)
        b = g.First;
    if (b > n - 1)
        b = n - 1;
    CrossBar = int(b);
}

void TGS::PaintDateAxis(TGsPaint& g)
{
    Tbian* date = FindSeries(QStringLiteral("date"));
    if (!date)
        return;
    const bool daily = Period == 7 || Period == 8 || Period == 9;
    Tbian* time = daily ? nullptr : FindSeries(QStringLiteral("time"));
    TCanvas& c = g.C;
    const int oldSize = c.FontSize();
    c.PenColor = LineColor;
    c.SetFont(c.FontName(), 7);
    c.FontColor = kGray;
    c.BrushClear = true;
    const int base = g.H - g.BottomH;
    c.MoveTo(g.LeftW, base);
    c.LineTo(g.PlotRight, base);
    // Ticks and labels are counted from bar 0 of the series, so they move
    // with scrolling.
    for (int i = g.First + (4 - g.First % 4) % 4; i < g.End; i += 4) {
        const int xm = g.X(i) + GsTrunc32(g.BW / 2);
        const bool labelled = i % 8 == 0;
        c.MoveTo(xm, base);
        c.LineTo(xm, base + (labelled ? 5 : 3));
        if (!labelled)
            continue;
        const int d = HoldsBar(date, i) ? GsTrunc32(date->Values[size_t(i)]) : 0;
        const bool hasTime = HoldsBar(time, i);
        const QString text = AxisLabel(Period, d, hasTime ? GsTrunc32(time->Values[size_t(i)]) : 0, hasTime);
        if (!text.isEmpty())
            c.TextOut(xm - 2, base + 6, text);
    }
    c.SetFont(c.FontName(), oldSize);
}

void TGS::PaintCrossHair(TGsPaint& g, int crossY)
{
    TCanvas& c = g.C;
    c.PenStyle = TPenStyle::Solid;
    c.PenColor = kGray;
    // In bar mode the horizontal line snaps to the close of the bar under XC. Elsewhere crossY
    // stays -2, which fails the plot-area test below, so only the vertical line is drawn.
    if (crossY == -2 && IsPriceWindow) {
        const int64_t j = GsTrunc64((g.XC - g.LeftW) / g.BW) + g.First;
        const Tbian* close = FindSeriesExact(QStringLiteral("close"));
        if (HoldsBar(close, j))
            crossY = g.Y(close->Values[size_t(j)]);
    }
    if (g.TitleH < crossY && crossY < g.H - g.BottomH) {
        c.MoveTo(g.LeftW, crossY);
        c.LineTo(g.PlotRight, crossY);
        // Inverts the price scale, where Max lies at TitleH: with Max = 20, YScale = 50, TitleH =
        // 16 and crossY = 116 the value is 20 - 100 / 50 = 18.
        const double v = g.YScale != 0 ? g.Max - (crossY - g.TitleH) / g.YScale : g.Max;
        // R anchors the value box, which spans R - 7 to R + LineH - 4. The two limits keep it
        // inside the window, with its bottom at H - 1 or its top at 0.
        int R = crossY;
        if (R + g.LineH - 4 > g.H)
            R = g.H - g.LineH + 3;
        if (R < 7)
            R = 7;
        if (ShowLeftScale || ShowRightScale) {
            // Stored before division by Divisor, unlike the text shown.
            CrossValue = float(v);
            // The value keeps its sign: indicators run below zero.
            const QString text = g.Format(v / g.Divisor);
            c.SetBrushColor(kBlueBox);
            c.PenColor = kGray;
            c.FontColor = kGray;
            if (ShowLeftScale) {
                c.Rectangle(1, R - 7, g.LeftW, R + g.LineH - 4);
                c.TextOut(g.LeftW - c.TextWidth(text) - 2, R - 4, text);
            }
            if (ShowRightScale)
                c.TextOut(g.PlotRight + 6, R - 4, text);
            c.BrushClear = true;
        }
    }
    if (g.XC < g.LeftW)
        return;
    // The inverted background colour, masked to its 24 colour bits.
    c.PenColor = ~g.Bg & 0xFFFFFF;
    c.MoveTo(g.XC, g.TitleH);
    c.LineTo(g.XC, g.H);
    const int64_t j = GsTrunc64((g.XC - g.LeftW) / g.BW) + g.First;
    if (j < 0 || j >= BarCount())
        return;
    Tbian* date = FindSeries(QStringLiteral("date"));
    Tbian* time = FindSeries(QStringLiteral("time"));
    QString text = HoldsBar(date, j) ? QString::asprintf("%08d", GsTrunc32(date->Values[size_t(j)])) : QString();
    if (HoldsBar(time, j)) {
        const int t = GsTrunc32(time->Values[size_t(j)]);
        text += u' ' + QString::asprintf("%.02d:%.02d", t / 100, t % 100);
    }
    if (text.isEmpty())
        return;
    const int hw = GsTrunc32(c.TextWidth(text) / 2.0) + 3;
    // x is the centre of the date text, moved inwards near the plot edges. With PlotRight = 800,
    // hw = 40 and XC = 780 it becomes 758. If both edges are too close, the left one wins because
    // it is tested last.
    int x = g.XC;
    if (g.XC + hw + 3 > g.PlotRight)
        x = g.PlotRight - hw - 2;
    if (g.XC - hw < g.LeftW)
        x = g.LeftW + hw + 1;
    // The date needs a bottom margin at least one text line high and a bar before End.
    if (g.BottomH < g.LineH || j >= g.End)
        return;
    c.SetBrushColor(kWhiteC);
    c.PenColor = kWhiteC;
    c.FontColor = 0;
    c.TextOut(x - hw + 3, g.H - g.BottomH + 8, text);
    c.BrushClear = true;
}

void TGS::PaintDrawObjects(TGsPaint& g)
{
    TCanvas& c = g.C;
    TToolFrame f;
    f.Left = g.LeftW;
    f.Right = g.W - g.RightW + 1;
    f.Top = g.TitleH;
    f.Bottom = g.H - g.BottomH;
    f.Max = RangeMax;
    f.Min = RangeMin;
    // Maps a stored bar and price to pixels, measuring up from the plot bottom: with Min = 10 and
    // YScale = 50, a price of 12 lies 100 pixels above it. Bars outside the visible range give
    // points outside the plot.
    auto px = [&](int bar, float price) {
        return QPoint(GsTrunc32((bar - g.First) * g.BW + g.CW / 2) + g.LeftW,
                      g.H - g.BottomH - CanvasCoord(std::trunc((double(price) - g.Min) * g.YScale)));
    };
    for (const auto& obj : Drawings) {
        c.BrushClear = true;
        c.PenColor = TColor(obj->Color);
        c.PenStyle = obj->PenStyle < 5 ? TPenStyle(obj->PenStyle) : TPenStyle::Solid;
        c.PenWidth = std::max(1, obj->PenWidth);
        c.FontColor = TColor(obj->Color);
        PaintToolFigure(c, obj->Tool, px(obj->Bar1, obj->Price1), px(obj->Bar2, obj->Price2), f, TToolMode::Stored,
                        obj->Text);
    }
    // Each object sets its own pen, so style and width are put back for whatever is painted next.
    c.PenStyle = TPenStyle::Solid;
    c.PenWidth = 1;
}
