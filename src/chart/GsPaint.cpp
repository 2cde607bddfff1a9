// The window painter of the formula interpreter: layout, value range, grid
// and scale labels, last close and the title line. The figures of the
// drawing records are in GsFigures.cpp.
#include "GsPaint.h"

#include "GsMath.h"
#include "USysDebugLog.h"
#include "gongsi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Each paint fills one TGsPaint, which every step shares: PaintWindow sets the layout and the
// visible bars, ComputeRange then adds the value scale and number format, and the grid, last close
// and figures rely on both. The drawing list Outputs holds text records of the form
// name=args::attributes, read once to find the value range and again to draw. The title comes
// first, because its measured width is where the records later append their values. SetSeries and
// PutValue feed the input series that the painting looks up by name.
const QString kOverflow = QStringLiteral("数据长度大于 15000 溢出!");
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGray = 0xC0C0C0;

// DrawK 1 forces candles and -1 leaves the choice to the window kind; other values turn them off.
bool UsesCandles(const TGS& gs) { return gs.DrawK == 1 || (gs.DrawK == -1 && gs.IsPriceWindow); }

} // namespace

QString TGsPaint::Format(double v) const { return QString::asprintf(Fmt.toLatin1().constData(), v); }

// Positions matter to the callers, so the list ends at the first empty field instead of skipping
// it: "a,,b" gives just a.
QStringList SplitRecordArgs(const QString& argText)
{
    QStringList out;
    for (int k = 1;; ++k) {
        const QString f = TGS::SplitField(argText, QStringLiteral(","), k);
        if (f.isEmpty())
            break;
        out.append(f);
    }
    return out;
}

// An existing series is extended, not replaced: loading 100 values twice under one name leaves
// 200. A new series is cut to the capacity without a message, while a refused append sets
// LastError and still returns the unchanged series, so the pointer alone does not tell success.
// Names are stored in lower case, and Inputs takes ownership of a new series.
Tbian* TGS::SetSeries(const QString& name, const double* values, int count)
{
    count = std::max(count, 0);
    Tbian* s = FindSeriesExact(name.toLower());
    if (!s) {
        auto fresh = std::make_unique<Tbian>(name.toLower(), 0);
        fresh->SetValues(values, std::min(count, Tbian::Capacity));
        return Inputs->Add(std::move(fresh));
    }
    // An append that would not fit the series' storage is refused whole.
    if (count > 19998 || s->Count + count > Tbian::Capacity) {
        LastError = kOverflow;
        return s;
    }
    std::copy(values, values + count, s->Values.begin() + s->Count);
    s->Count += count;
    return s;
}

// Without newBar the last bar is overwritten, as for a bar still forming: 1, 2 and the value 5
// give 1, 5, with newBar 1, 2, 5. An empty series has no bar to overwrite, so it gets one either
// way.
Tbian* TGS::PutValue(const QString& name, bool newBar, double value)
{
    Tbian* s = FindSeriesExact(name.toLower());
    if (!s)
        s = Inputs->Add(std::make_unique<Tbian>(name.toLower(), 0));
    if (s->Count >= 19999) {
        LastError = kOverflow;
        return s;
    }
    if (newBar || s->Count == 0)
        s->Values[size_t(s->Count++)] = value;
    else
        s->Values[size_t(s->Count - 1)] = value;
    return s;
}

// Pen and brush go back to a white, solid, one pixel line first, so nothing carries over from the
// record before. The font colour changes only with a color word.
void TGS::ApplyLineAttrs(TCanvas& canvas, const QString& attrs) const
{
    canvas.PenStyle = TPenStyle::Solid;
    canvas.PenColor = 0xFFFFFF;
    canvas.PenWidth = 1;
    canvas.BrushClear = true;
    // An empty word ends the list: "linedot,,linethick3" sets the dots but not the width.
    for (const QString& word : attrs.split(u',')) {
        if (word.isEmpty())
            break;
        // Tested in this order, so each dash word ends with its own style.
        if (word.startsWith(u"linedash"))
            canvas.PenStyle = TPenStyle::Dash;
        if (word.startsWith(u"linedot"))
            canvas.PenStyle = TPenStyle::Dot;
        if (word.startsWith(u"linedashdot"))
            canvas.PenStyle = TPenStyle::DashDot;
        if (word.startsWith(u"linedashdotdot"))
            canvas.PenStyle = TPenStyle::DashDotDot;
        if (word.startsWith(u"color")) {
            canvas.PenColor = ColorOf(word);
            canvas.FontColor = canvas.PenColor;
        }
        // "linethick" has nine letters, so index 9 is the digit: linethick3 gives width 3,
        // linethick0 keeps 1, and linethick12 gives 1 because one digit is read.
        if (word.startsWith(u"linethick") && word.size() > 9) {
            const QChar d = word.at(9);
            if (d >= u'1' && d <= u'9')
                canvas.PenWidth = d.digitValue();
        }
    }
}

// Picks a divisor that brings the largest label down to width digits before the point. With width
// 7, 123456789 has 9 digits, so the divisor is 100; 1234 keeps divisor 1 and a field width of 4.
// Beyond 12 digits the values stay undivided in a fixed format.
void TGS::ScaleFormat(int width, double max, double& divisor, QString& fmt) const
{
    divisor = 1;
    const int len = int(QString::asprintf("%.0f", max).size());
    if (len > 12) {
        fmt = QStringLiteral("%8.2f");
        return;
    }
    if (len > width)
        divisor = std::trunc(std::pow(10.0, len - width));
    const int w = len >= 6 ? width : len;
    // Digits comes from the server: keep the format sane.
    fmt = QString::asprintf("%%%d.%df", w, std::clamp(Digits, 0, 15));
}

// Only the previous text is compared, so two messages that alternate are logged each time.
void TGS::NotePaintMessage(const QString& text)
{
    // Painting never opens a box; the text is logged once and kept.
    LastError = text;
    if (text != LastPaintMessage) {
        LastPaintMessage = text;
        DebugLog(text);
    }
}

// PlotRect goes in holding the window's corner and comes out as the plot area inside the margins,
// so its corner has to be set again before the next paint or the margins add up. The steps below
// depend on their order: the scale must exist before the grid, and the candle step may add a
// record that PaintRecords then draws.
void TGS::PaintWindow(TCanvas& canvas, int firstBar, double barWidth, int crossX, int crossY)
{
    TGsPaint g(canvas);
    g.W = canvas.Width();
    g.H = canvas.Height();
    g.Bg = canvas.BrushColor;
    g.LineH = canvas.TextHeight(QStringLiteral("H")) + 2;
    g.TitleH = ShowTitle ? g.LineH : g.LineH / 2;
    g.BottomH = ShowDateAxis ? 18 : g.LineH / 2;
    g.LeftW = ShowLeftScale ? 55 : 0;
    g.RightW = ShowRightScale ? 55 : 0;
    const int oldLeft = PlotRect.left(), oldTop = PlotRect.top();
    PlotRect.setCoords(oldLeft + g.LeftW, oldTop + g.TitleH, oldLeft + g.W - g.RightW + 1, oldTop + g.H - g.BottomH - 1);
    // A width the control never passes (zero, negative, NaN) paints as one pixel.
    g.BW = std::isfinite(barWidth) && barWidth > 0 ? barWidth : 1.0;
    g.PlotRight = g.W - g.RightW;
    // Only whole bars count, and End is exclusive: a plot from 55 to 745 with bars 8 wide holds 86
    // bars, so First 10 gives End 96 if there are that many.
    const int64_t visible = GsTrunc64((g.PlotRight - g.LeftW) / g.BW);
    g.First = std::max(firstBar, 0);
    g.End = int(std::clamp<int64_t>(int64_t(g.First) + visible, 0, BarCount()));
    // A crossY of -2 marks crossX as a bar index, which is kept within the visible bars and turned
    // into a pixel position. Otherwise crossX is already a pixel.
    if (crossY == -2) {
        const int bar = std::max(std::min(crossX, g.End - 1), g.First);
        g.XC = CanvasCoord(std::trunc((double(bar) - g.First) * g.BW)) + g.LeftW + g.HalfBW() - (g.BW > 8 ? 1 : 0);
    } else {
        g.XC = crossX;
    }
    PaintedBarWidth = float(g.BW);
    PaintedLeftBar = g.First;
    // Reset ahead of the early returns, so a paint that stops there keeps no cursor value from the
    // one before.
    CrossBar = 0;
    CrossValue = float(NoValue);

    PaintTitle(g);
    PaintScaleArea(g);
    if (g.H < g.TitleH + g.BottomH + 5 || BarCount() == 0)
        return;
    if (!ComputeRange(g))
        return;
    PaintGrid(g);
    PaintCandlesOrDots(g);
    PaintLastClose(g);
    PaintRecords(g);
    PaintedLeftBar = g.First;
    PaintedBarWidth = float(g.BW);
    PaintChartLabels(g, crossX, crossY);
    canvas.PenStyle = TPenStyle::Solid;
    canvas.PenWidth = 1;
    canvas.BrushClear = true;
}

void TGS::PaintTitle(TGsPaint& g)
{
    QString title = StkName.isEmpty() ? StkLabel : StkName;
    if (!IsTimeSharing) {
        if (!Week.isEmpty())
            title += u'(' + Week
                     + (QuanStyle == 1   ? QStringLiteral(".后复权")
                        : QuanStyle == 2 ? QStringLiteral(".前复权")
                                         : QString())
                     + u')';
        if (!TechName.isEmpty())
            title += u' ' + TechName.toUpper() + u' ';
    }
    g.TitleWidth = g.C.TextWidth(title);
    g.C.BrushClear = true;
    g.C.PenStyle = TPenStyle::Solid;
    if (!ShowTitle)
        return;
    // The inverted background colour, cut to 24 bits: black gives white text.
    g.C.FontColor = ~g.Bg & 0xFFFFFF;
    if (Focused)
        g.C.SetBrushColor(0x800040);
    g.C.TextOut(g.LeftW + 2, 2, title);
    g.C.BrushClear = true;
}

// With both scales on, only the left strip is framed here. Time-sharing windows other than the
// price window leave the date axis strip out of the frame.
void TGS::PaintScaleArea(TGsPaint& g)
{
    if (!ShowLeftScale && !ShowRightScale)
        return;
    const int a = IsTimeSharing && !IsPriceWindow && ShowDateAxis ? g.BottomH : 0;
    g.C.PenColor = LineColor;
    // The scale area takes the window's background.
    g.C.SetBrushColor(g.Bg);
    if (ShowLeftScale)
        g.C.Rectangle(0, 0, g.LeftW + 1, g.H - a);
    else
        g.C.Rectangle(g.PlotRight, 0, g.PlotRight + g.RightW, g.H - a);
    g.C.SetBrushColor(g.Bg);
}

// Gathers the series that the records will draw and takes their extremes over the visible bars.
// Which arguments hold values depends on the record's name: stickline has them in 1 and 2,
// drawkline in 1 to 4, ployline in 2. False means no series was found, and PaintWindow then stops
// before the grid.
bool TGS::ComputeRange(TGsPaint& g)
{
    std::vector<const Tbian*> series;
    bool hasStick = false;
    // k counts from 1; a missing argument or an unknown name is passed over.
    auto add = [&](const QStringList& args, int k) {
        if (k <= args.size())
            if (const Tbian* s = FindSeries(args[k - 1]))
                series.push_back(s);
    };
    for (const QString& rec : Outputs) {
        const QString attrs = rec.contains(u"::") ? rec.mid(rec.indexOf(u"::") + 2) : QString();
        const QString head = rec.left(rec.indexOf(u"::") < 0 ? rec.size() : rec.indexOf(u"::"));
        const QString name = head.left(head.indexOf(u'='));
        const QStringList args = SplitRecordArgs(head.mid(head.indexOf(u'=') + 1));
        if (name == u"ployline") {
            add(args, 2);
        } else if (name == u"drawicon" || name == u"drawtext") {
            if (args.size() >= 2 && !FindSeries(args[1]))
                NotePaintMessage(QStringLiteral("变量名: ") + args[1] + QStringLiteral(" 没有定义!"));
            add(args, 2);
        } else if (name == u"drawkline") {
            for (int k = 1; k <= 4; ++k)
                add(args, k);
        } else if (name == u"stickline") {
            add(args, 1);
            add(args, 2);
        } else {
            add(args, 1);
        }
        if (name == u"volstick" || attrs.contains(u"stick,"))
            hasStick = true;
    }
    // On a first paint the candle record is not in the list yet, as PaintCandlesOrDots adds it
    // later, so its four series are added here by name.
    if (UsesCandles(*this))
        for (const char* n : {"open", "close", "high", "low"})
            if (const Tbian* s = FindSeriesExact(QString::fromLatin1(n)))
                series.push_back(s);
    if (series.empty())
        return false;
    double mx = -1e10, mn = 1e10;
    for (const Tbian* s : series)
        for (int i = g.First; i < g.End; ++i) {
            const double v = s->Values[size_t(i)];
            // NaN and infinities would poison the range and every row after it.
            if (v == NoValue || !std::isfinite(v))
                continue;
            if (v > mx)
                mx = v;
            if (!(v >= mn))
                mn = v;
        }
    // Sticks need zero in the range: values from 5 to 20 give a minimum of 0, which the rounding
    // below turns into -0.001, and a maximum of 20.04.
    if (hasStick && mn > 0)
        mn = 0;
    mx *= 1.002;
    if (GsTrunc64(mx * 10000) == 0)
        mx = 0;
    // A minimum near zero moves slightly below it, so a window of zeros alone still has a height
    // of 0.001 to scale by.
    if (GsTrunc64(mn * 10000) == 0)
        mn = -0.001;
    g.Max = mx;
    g.Min = mn;
    RangeMax = float(mx);
    RangeMin = float(mn);
    ScaleFormat(7, mx, g.Divisor, g.Fmt);
    // Pixels per unit of value: 300 pixels for 10 to 20 give 30. A range without height gives 0,
    // which PaintGrid tests before it divides.
    g.YScale = mx != mn ? (g.H - g.TitleH - g.BottomH) / (mx - mn) : 0;
    // Leaves a gap between wider bars: a bar width of 10 gives 8, 5 gives 4, and 2 stays 2.
    g.CW = g.BW > 8 ? g.BW - 2 : g.BW > 2 ? g.BW - 1 : g.BW;
    return true;
}

void TGS::PaintGrid(TGsPaint& g)
{
    TCanvas& c = g.C;
    c.PenStyle = TPenStyle::Solid;
    c.FontColor = kRed;
    c.SetFont(QStringLiteral("Tahoma"), 8);
    c.BrushClear = true;
    const int plotH = g.H - g.TitleH - g.BottomH;
    // About one row per 40 pixels, so 200 pixels give 5. Lower plots fall back to the text height
    // and get at least one row, which keeps the division for step valid.
    int n = plotH / 40;
    if (n == 0)
        n = std::min(6, plotH / (g.LineH + 6) + 1);
    const double step = double(plotH) / n;
    for (int k = 0; k <= n; ++k) {
        const int y = int(k * step) + g.TitleH;
        c.PenStyle = TPenStyle::Solid;
        c.MoveTo(g.PlotRight, y);
        c.LineTo(g.PlotRight + 8, y);
        c.PenStyle = TPenStyle::Dot;
        c.MoveTo(0, y);
        c.LineTo(g.PlotRight, y);
    }
    c.PenStyle = TPenStyle::Solid;
    c.FontColor = LineColor;
    for (int k = 0; k <= n; ++k) {
        // Turns the row's pixel offset back into a value: with a maximum of 20, 30 pixels per unit
        // and rows 40 apart, row 1 reads 18.67. The first and last rows take the exact limits
        // instead.
        double v = g.YScale != 0 ? (g.Max - k * step / g.YScale) / g.Divisor : g.Max / g.Divisor;
        if (k == 0)
            v = g.Max / g.Divisor;
        if (k == n)
            v = g.Min / g.Divisor;
        const QString text = g.Format(v);
        const int y = std::max(0, int(k * step) + g.TitleH - 6);
        if (ShowLeftScale)
            c.TextOut(g.LeftW - c.TextWidth(text) - 2, y, text);
        if (ShowRightScale)
            c.TextOut(g.PlotRight + 6, y, text);
    }
    if (g.Divisor <= 1)
        return;
    // From 10000 on the factor is written in units of 万: 100000 becomes ×10万.
    const QString text = g.Divisor >= 10000 ? QString::asprintf("×%d万", int(g.Divisor / 10000))
                                            : QString::asprintf("×%d", int(g.Divisor));
    c.PenColor = kRed;
    c.Rectangle(1, g.H - g.LineH - 2, g.LeftW, g.H - 1);
    c.FontColor = kRed;
    if (ShowLeftScale)
        c.TextOut((g.LeftW - c.TextWidth(text)) / 2, g.H - g.LineH, text);
    if (ShowRightScale)
        c.TextOut(g.PlotRight + 1, g.H - g.LineH, text);
}

void TGS::PaintCandlesOrDots(TGsPaint& g)
{
    g.C.PenStyle = TPenStyle::Solid;
    g.C.BrushClear = true;
    if (!UsesCandles(*this))
        return;
    static const QString kCandles = QStringLiteral("drawkline=high,low,open,close");
    if (FindSeriesExact(QStringLiteral("high")) && FindSeriesExact(QStringLiteral("low"))
        && FindSeriesExact(QStringLiteral("open")) && FindSeriesExact(QStringLiteral("close"))) {
        // Put in front so that the candles are drawn before the other records and lie beneath
        // them. The record stays in the list, so the test keeps a repaint from adding it again.
        if (Outputs.isEmpty() || Outputs.first() != kCandles)
            Outputs.prepend(kCandles);
    } else if (const Tbian* close = FindSeriesExact(QStringLiteral("close")); close && g.CW > 1) {
        PaintCloseDotsFigure(g, *close);
    }
}

void TGS::PaintLastClose(TGsPaint& g)
{
    const Tbian* close = FindSeriesExact(QStringLiteral("close"));
    if (!close || !IsPriceWindow || g.End <= 0)
        return;
    // The last visible bar, which is not the newest one when the chart is scrolled back.
    const double v = close->Values[size_t(g.End - 1)];
    // Written as a negated range test so that NaN is turned away too.
    if (!(g.Min <= v && v <= g.Max))
        return;
    const int y = g.Y(v);
    // Only the label box moves to stay inside the window; the line stays at the true height. With
    // a title 16 high and y at 18, the box is placed around 23.
    int m = y;
    if (y - 7 < g.TitleH)
        m = g.TitleH + 7;
    if (m + g.LineH - 4 > g.H)
        m = g.H - g.LineH + 4;
    TCanvas& c = g.C;
    c.PenColor = kGray;
    c.MoveTo(g.LeftW, y);
    c.LineTo(g.PlotRight, y);
    if (!ShowLeftScale)
        return;
    c.BrushClear = true;
    c.Rectangle(1, m - 7, g.LeftW - 1, m + g.LineH - 4);
    const QString text = g.Format(v / g.Divisor);
    c.FontColor = kGray;
    c.TextOut(g.LeftW - c.TextWidth(text) - 2, m - 4, text);
}

void TGS::PaintRecords(TGsPaint& g)
{
    // Figures look series up (which may add derived results) but never
    // change the drawing list.
    for (const QString& rec : std::as_const(Outputs)) {
        TCanvas& c = g.C;
        c.PenStyle = TPenStyle::Solid;
        c.PenWidth = 1;
        c.BrushClear = true;
        g.Up = g.Down = 0xFFFFFF;
        const qsizetype sep = rec.indexOf(u"::");
        const QString head = sep < 0 ? rec : rec.left(sep);
        const QString attrs = sep < 0 ? QString() : rec.mid(sep + 2);
        const qsizetype eq = head.indexOf(u'=');
        const QString name = head.left(eq);
        const QStringList args = SplitRecordArgs(eq < 0 ? QString() : head.mid(eq + 1));
        const int result = PaintFigureRecord(*this, g, name, args, attrs);
        // Must follow its own figure directly, because the title value takes its colour from the
        // pen that the figure leaves behind.
        if (result == frTitle && ShowTitle && !args.isEmpty())
            PaintTitleValue(g, args.first());
    }
}

// Shows the value at the cursor's bar: pixel 200 with a left margin of 55, bars 8 wide and First
// 10 gives bar 28. Without a cursor, or with one outside the bars, the last visible bar is used;
// if there is none, nothing is written.
void TGS::PaintTitleValue(TGsPaint& g, const QString& arg)
{
    int64_t j = GsTrunc64((g.XC - g.LeftW) / g.BW) + g.First;
    if (!ShowCursor || j < 0 || j >= g.End || g.XC == -1)
        j = g.End - 1;
    const Tbian* s = FindSeries(arg);
    if (!s || j < 0)
        return;
    TCanvas& c = g.C;
    c.SetBrushColor(g.Bg);
    c.BrushClear = true;
    c.FontColor = c.PenColor;
    const QString text = arg.toUpper() + u':' + g.Format(s->Values[size_t(j)]);
    c.TextOut(g.LeftW + g.TitleWidth + 2, 2, text);
    // Moves the start for the next record's value past this one, with a gap of 3 pixels.
    g.TitleWidth += c.TextWidth(text) + 3;
}
