// Rendering of the chart control: the K-line windows (each painted by its
// formula window), the tab bar and the info board, all into the back buffer,
// which reaches the screen in one copy.
#include "GsMath.h"
#include "TGP.h"
#include "ToolsUtils.h"
#include "UCanvas.h"
#include "UGradientFill.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor kGray = RGBColor(192, 192, 192);
constexpr TColor kRed = RGBColor(255, 60, 60);
constexpr TColor kGreen = RGBColor(0, 230, 0);
constexpr TColor kOlive = RGBColor(200, 200, 0);
// In the hexadecimal colours red is the low byte: 0x0000FF is red, 0x00FFFF yellow, and 0x78C7FE
// has red FE, green C7 and blue 78.
constexpr TColor kBoxPen = 0xC0BCB2;
constexpr TColor kBoxFill = 0x2B2B2B;
constexpr TColor kBoxHover = 0x78C7FE;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kCyan = 0xFFFF00;
constexpr TColor kPurple = 0x800080;
constexpr TColor kFirstTabRed = 0x0000FF;
constexpr TColor kDimGray = 0x808080;
constexpr TColor kWhite = 0xFFFFFF;

// A window onto part of img: painting into it paints img itself, clipped to
// the part. Null when the part lies outside img.
QImage View(QImage& img, int x, int y, int w, int h)
{
    // A negative origin is refused, while excess width or height is cut: in an image 300 wide, x =
    // 250 with w = 100 gives a view 50 wide.
    if (x < 0 || y < 0)
        return {};
    w = std::min(w, img.width() - x);
    h = std::min(h, img.height() - y);
    if (w <= 0 || h <= 0)
        return {};
    // Four bytes per pixel hold only for 32-bit formats such as RGB32. The parent's bytesPerLine
    // makes the view step over the rest of each row. The view does not own the pixels, so it must
    // not outlive img.
    return QImage(img.scanLine(y) + size_t(x) * 4, w, h, img.bytesPerLine(), QImage::Format_RGB32);
}

void ApplyFont(TCanvas& c, const QFont& f)
{
    // pointSize is -1 for a font sized in pixels; such a font gets 9 points.
    c.SetFont(f.family(), f.pointSize() > 0 ? f.pointSize() : 9);
}

void DoubleRule(TCanvas& c, int y, int w)
{
    c.MoveTo(0, y);
    c.LineTo(w, y);
    c.MoveTo(0, y + 2);
    c.LineTo(w, y + 2);
}

// Rounded rectangle with 5 x 5 corners over (l, t, r, b), right and bottom
// edges excluded; no brush when fill is null.
void RoundRect(TCanvas& c, int l, int t, int r, int b, TColor pen, const TColor* fill)
{
    if (r - l < 2 || b - t < 2)
        return;
    QPainter& p = c.Painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ToQColor(pen));
    p.setBrush(fill ? QBrush(ToQColor(*fill)) : QBrush(Qt::NoBrush));
    // The outline adds a pixel to the rectangle's size, so with l = 10 and r = 20 the width of 9
    // paints columns 10 to 19. The radius is half of the 5-pixel corner.
    p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), 2.5, 2.5);
}

// The canvas rectangle (frame in the pen colour, inside in the brush
// colour) with the inside filled in one go.
void FramedFill(QImage& img, TCanvas& c, int l, int t, int r, int b, TColor fill)
{
    if (r - l < 1 || b - t < 1)
        return;
    // The inside is written straight to the image, one pixel in from the frame. A box two pixels
    // wide has no inside, which yields a null view and leaves just the frame. Callers set PenColor
    // first, and BrushClear stays true afterwards.
    QImage inside = View(img, l + 1, t + 1, r - l - 2, b - t - 2);
    if (!inside.isNull())
        inside.fill(ToQColor(fill));
    c.BrushClear = true;
    c.Rectangle(l, t, r, b);
}

void TextRightAt(TCanvas& c, int right, int y, const QString& text) { c.TextOut(right - c.TextWidth(text), y, text); }

// Each byte of the colour plus 60, wrapping.
TColor Lighter(TColor c)
{
    TColor out = 0;
    // The inner mask drops the carry so it cannot spill into the next byte: 200 becomes 260 and
    // wraps to 4, while 40 becomes 100.
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((c >> shift) & 0xFF) + 60) & 0xFF) << shift;
    return out;
}

// The display patterns are properties anyone can set: only one floating
// conversion is passed to the formatter, anything else shows nothing.
QString FormatFloat(const QString& pattern, double v)
{
    // A pattern such as "%s", "%*f" or "%f %f" would make the formatter read an argument that is
    // missing or of another type. Literal text and "%%" may surround the conversion, and the digit
    // limits bound the width and precision. With "%.2f", 3.14159 gives "3.14".
    static const QRegularExpression kOne(
        QStringLiteral("^(?:[^%]|%%)*%[-+ 0#]{0,4}\\d{0,3}(?:\\.\\d{0,3})?[fFeEgG](?:[^%]|%%)*$"));
    if (!kOne.match(pattern).hasMatch())
        return {};
    return QString::asprintf(pattern.toLatin1().constData(), v);
}

double SeriesAt(TGS& w, const char* name, int j, bool& found)
{
    const Tbian* s = w.FindSeries(QString::fromLatin1(name));
    // found tells a missing series or an index out of range from a real value of 0, since both
    // return 0.0.
    found = s && j >= 0 && j < s->Count;
    return found ? s->Values[size_t(j)] : 0.0;
}

// What a formula window's paint leaves behind, for a paint that must not
// change what the main pass left.
struct TPaintOutputs {
    // Values are copied on construction and come back only through an explicit RestoreTo. A new
    // field has to be added to the constructor and to RestoreTo as well.
    QRect PlotRect;
    float PaintedBarWidth;
    int PaintedLeftBar, CrossBar;
    float CrossValue, RangeMax, RangeMin;
    explicit TPaintOutputs(const TGS& w)
        : PlotRect(w.PlotRect), PaintedBarWidth(w.PaintedBarWidth), PaintedLeftBar(w.PaintedLeftBar),
          CrossBar(w.CrossBar), CrossValue(w.CrossValue), RangeMax(w.RangeMax), RangeMin(w.RangeMin)
    {
    }
    void RestoreTo(TGS& w) const
    {
        w.PlotRect = PlotRect;
        w.PaintedBarWidth = PaintedBarWidth;
        w.PaintedLeftBar = PaintedLeftBar;
        w.CrossBar = CrossBar;
        w.CrossValue = CrossValue;
        w.RangeMax = RangeMax;
        w.RangeMin = RangeMin;
    }
};

} // namespace

QString TGP::Fmt(double v) const { return FormatFloat(FFormatStr, v); }

// A control 1000 pixels wide with a board of 200 leaves 800 for the K-line windows and the tab
// bar.
int TGP::DrawWidth() const { return width() - (FShowBoard ? FBoradWidth : 0); }

void TGP::Redraw()
{
    if (!parentWidget() || !isVisible())
        return;
    // The flag is set only after a successful render, so the paint event that update() schedules
    // can copy the buffer without rendering twice.
    if (Render()) {
        FBufferFresh = true;
        update();
    }
}

void TGP::paintEvent(QPaintEvent*)
{
    // A paint after a redraw only copies; any other paint renders first.
    if (!FBufferFresh || FBitmap.size() != size())
        Render();
    // The flag serves one paint. A later paint, for example after the control was uncovered,
    // renders again.
    FBufferFresh = false;
    QPainter p(this);
    if (!FBitmap.isNull())
        p.drawImage(0, 0, FBitmap);
}

bool TGP::Render()
{
    // CrossY == -2 is a special state that the range checks here leave alone; otherwise a cross
    // beyond the windows is reset to -1, -1.
    const int W = DrawWidth();
    if (CrossX > W && CrossY != -2)
        CrossX = CrossY = -1;
    if (W < 10)
        return false;
    // The buffer covers the whole control, board included, and must be RGB32 because View counts
    // four bytes per pixel.
    if (FBitmap.size() != size())
        FBitmap = QImage(size(), QImage::Format_RGB32);
    FBitmap.bits(); // detach now: the part views below write into this buffer
    // One painter for every part of this redraw, ended before the copy.
    TCanvasPainter painter(FBitmap);
    FPainter = &painter;
    // The guard is declared after painter, so it runs first on leaving and FPainter never points
    // to a destroyed painter, whichever return is taken.
    const auto done = qScopeGuard([this] { FPainter = nullptr; });
    // A zero price height means the layout has yet to be made; PaintWindows needs the heights.
    if (FsPriceHeight == 0)
        MakeLayout();

    TGS& w0 = *Windows[0];
    w0.StkName = FStkName;
    w0.StkLabel = FStkLabel;
    w0.Week = FWeek;
    // Every K-line window gets the product's digits, so indicator values
    // are not shown without decimals.
    for (TGS* w : Windows)
        w->Digits = Digits;
    FsPrice->StkName = FStkName;
    FsPrice->StkLabel = FStkLabel;

    const int L = w0.ShowLeftScale ? kScaleMargin : 0;
    const int R = w0.ShowRightScale ? kScaleMargin : 0;
    if (CrossY != -2 && (CrossX < L || CrossX > W - R))
        CrossX = CrossY = -1;
    // This may change both FLeftBar and FScale, so it has to come before any window is painted
    // with them.
    SettleVisibleRange(W, L, R);
    w0.Focused = hasFocus();

    PaintWindows(W);
    PaintDrawPreview();
    if (FShowTab)
        PaintTabBar(W);
    // Remembers the bar this pass started from. The next SettleVisibleRange works from it when the
    // width or the scale has changed.
    PrevLeftBar = FLeftBar;
    if (FShowBoard && FBoradWidth > 0)
        PaintBoard(W);
    // Comes after PaintWindows because the event describes the bar in CrossBar, which a window's
    // paint leaves behind.
    FireShowKLine();
    return true;
}

void TGP::SettleVisibleRange(int W, int L, int R)
{
    const int n = Windows[0]->BarCount();
    // V is the number of bars that fit, with 50 pixels kept free. With 800 pixels, margins of 50
    // on both sides and 8 pixels per bar, 650 / 8 gives 81.
    int V = GsTrunc32(double(W - L - R - 50) / FScale);
    // Too few bars: the bar width is halved, but not below 1, and the 50 free pixels are given up.
    // With 100 pixels between the margins and a scale of 20, V is 2; the scale drops to 10 and V
    // becomes 10.
    if (V < 4) {
        FScale = std::max(FScale / 2, 1);
        V = GsTrunc32(double(W - L - R) / FScale);
    }
    // Keeps the right end of the range in place when the width changes. At scale 10 from bar 100,
    // going from 600 to 850 pixels between the margins gives 100 + 60 - 80 = 80, so both ranges
    // end at bar 160.
    if (PrevWidth != W) {
        FLeftBar = PrevLeftBar + GsTrunc32(double(PrevWidth - L - R) / PrevScale) - V;
        PrevWidth = W;
    }
    // The same rule for a new scale, including one halved above. It assigns FLeftBar afresh, so
    // when width and scale change together this result replaces the one from the width.
    if (PrevScale != FScale) {
        FLeftBar = PrevLeftBar + GsTrunc32(double(W - L - R) / PrevScale) - V;
        PrevScale = FScale;
    }
    // The sum is taken in 64 bits so that a huge FLeftBar cannot overflow. With 100 bars and V =
    // 81, a start at 50 moves back to 19; with fewer bars than fit, it becomes 0.
    if (int64_t(FLeftBar) + V > n)
        FLeftBar = std::max(0, n - V);
    if (FLeftBar < 0)
        FLeftBar = 0;
}

void TGP::PaintBackground(QImage& img, bool swapped) const
{
    // swapped exchanges the two gradient colours and has no effect on a plain background.
    // PaintTracking uses it for its charts.
    if (FFillStyle != wNone)
        GradientFill(&img, swapped ? FColor : FFillColor, swapped ? FFillColor : FColor, FFillStyle);
    else
        img.fill(ToQColor(FColor));
}

void TGP::PaintWindows(int W)
{
    int y = 0;
    for (int i = 0; i < FTechWindows; ++i) {
        const int h = WindowHeights[size_t(i)];
        QImage view = View(FBitmap, 0, y, W, h);
        if (!view.isNull()) {
            PaintBackground(view, false);
            // The canvas draws in the window's own coordinates, starting at 0, 0, while the shared
            // painter needs the window's offset within the buffer.
            TCanvas c(view, FPainter, QPoint(0, y));
            ApplyFont(c, font());
            c.PenColor = FColor;
            c.SetBrushColor(FColor);
            TGS& w = *Windows[size_t(i)];
            // Hands the window its vertical position in the control before PaintWindow runs.
            w.PlotRect.setCoords(0, y, 0, y);
            // The cross moves into window coordinates: for a window at y = 300, CrossY = 340
            // becomes 40. A cross at or above the window's top becomes -1, and the special -2
            // passes through unchanged.
            const int crossY = CrossY == -2 ? -2 : CrossY > y ? CrossY - y : -1;
            w.PaintWindow(c, FLeftBar, FScale, CrossX, crossY);
        }
        // The offset advances even when nothing was painted, and a negative height counts as 0, so
        // later windows never move up.
        y += std::max(h, 0);
    }
    // Rows the windows do not cover (a layout short of the height) show the
    // background rather than an older picture.
    const int bottom = AvailableHeight();
    if (y < bottom) {
        QImage rest = View(FBitmap, 0, y, W, bottom - y);
        if (!rest.isNull())
            rest.fill(ToQColor(FColor));
    }
}

void TGP::PaintTabBar(int W)
{
    QImage view = View(FBitmap, 0, height() - TabHeight, W, TabHeight);
    if (view.isNull())
        return;
    TCanvas c(view, FPainter, QPoint(0, height() - TabHeight));
    ApplyFont(c, font());
    c.PenColor = FLineColor;
    c.PenStyle = TPenStyle::Solid;
    c.FontColor = kWhite;
    FramedFill(view, c, 0, 0, W, TabHeight, Lighter(FColor));
    c.SetBrushColor(FColor);
    c.BrushClear = true;
    // No window of this chart is given a formula file, so no caption is the
    // current one.
    const QString current;
    // The height of "88" stands in for the line height, which keeps captions on one baseline
    // whatever their text.
    const int textY = (TabHeight - c.TextHeight(QStringLiteral("88"))) / 2;
    int x = 0;
    for (int i = 0; i < TabNames.size() && i < int(TabWidths.size()); ++i) {
        const QString& caption = TabNames[i];
        int& tw = TabWidths[size_t(i)];
        // Painting also records the tab widths. The value is stored before the overflow test, so
        // the first tab that does not fit has its width updated too.
        tw = c.TextWidth(caption) + 9;
        if (x + tw > width())
            break;
        c.FontColor = caption == current ? kCyan : kWhite;
        if (i == 0) {
            // With the left scale shown, the first tab is as wide as the scale margin; otherwise
            // it gets 5 pixels more than the others. Its fill shows keyboard focus, purple with it
            // and red without, and must precede the caption it would cover.
            tw = FShowLeft ? kScaleMargin : tw + 5;
            QImage first = View(view, 0, 0, tw + 1, TabHeight);
            if (!first.isNull())
                first.fill(ToQColor(hasFocus() ? kPurple : kFirstTabRed));
            c.BrushClear = true;
        }
        c.TextOut(x + 4, textY, caption);
        c.MoveTo(x + tw, 0);
        c.LineTo(x + tw, TabHeight);
        x += tw;
    }
}

void TGP::PaintBoard(int W)
{
    const int BW = FBoradWidth;
    // BoardRect is in control coordinates, whereas the drawing below uses coordinates local to the
    // board.
    BoardRect = QRect(width() - BW, 0, BW, height());
    QImage view = View(FBitmap, W, 0, BW, height());
    if (view.isNull())
        return;
    PaintBackground(view, false);
    TCanvas c(view, FPainter, QPoint(W, 0));
    ApplyFont(c, FBoardFont);
    // Saved because the product name is drawn at 12 points. y is then measured with that larger
    // font, and h, the row height, with the board's own size restored.
    const int boardPoints = c.FontSize();
    c.PenColor = FLineColor;
    c.PenStyle = TPenStyle::Solid;
    c.SetBrushColor(FColor);
    c.FontColor = kYellow;
    c.BrushClear = true;

    c.SetFont(c.FontName(), 12);
    if (FZiXuan)
        c.FontColor = kCyan;
    c.TextOut((BW - c.TextWidth(FStkName)) / 2, 6, FStkName);
    int y = c.TextHeight(QStringLiteral("88")) + 12;
    c.SetFont(c.FontName(), boardPoints);
    const int h = c.TextHeight(QStringLiteral("88")) + 2;

    y = PaintBoardQuote(c, y, h, W);
    if (!FShowFs)
        y = PaintBoardBars(c, y, h);
    // The page painters start from BoardListTop, so it is set after the blocks above have taken
    // their height and before PaintBoardPage.
    BoardListTop = y + 2;
    PaintBoardPage(c, h);
    PaintBoardPageStrip(c);
    c.BrushClear = true;
}

int TGP::PaintBoardQuote(TCanvas& c, int y, int h, int W)
{
    const int BW = c.Width();
    c.FontColor = kDimGray;
    DoubleRule(c, y, BW);
    y += 12;
    // Selling is shown at the bid and buying at the ask. The boxes also fill SellRect and BuyRect,
    // which is why W is passed along.
    y = PaintBoardBox(c, y, h, QStringLiteral("卖出:"), BoardQuote.Bid, W, SellRect);
    y = PaintBoardBox(c, y, h, QStringLiteral("买入:"), BoardQuote.Ask, W, BuyRect);
    // y is captured by reference, so each call moves the next row down by h + 10.
    auto row = [&](const QString& label, const QString& value) {
        c.FontColor = kGray;
        c.TextOut(1, y + 1, label);
        c.TextOut(c.TextWidth(label) + 5, y + 1, value);
        y += h + 10;
    };
    row(QStringLiteral("最高:"), Fmt(BoardQuote.High));
    row(QStringLiteral("最低:"), Fmt(BoardQuote.Low));
    // With no change both rows are left out, and what follows moves up.
    if (BoardQuote.Change != 0) {
        row(QStringLiteral("涨跌点:"), Fmt(BoardQuote.Change));
        row(QStringLiteral("涨跌幅%:"), QString::asprintf("%.2f", BoardQuote.ChangePct));
    }
    // Drops whole days and keeps the seconds of the day: 45296 shows as 12:34:56.
    const uint32_t s = BoardQuote.Time % 86400;
    row(QStringLiteral("时间:"), QString::asprintf("%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60));
    DoubleRule(c, y, BW);
    return y + 4;
}

int TGP::PaintBoardBox(TCanvas& c, int y, int h, const QString& label, double value, int W, QRect& controlRect)
{
    const int BW = c.Width();
    c.FontColor = kGray;
    c.TextOut(1, y + 1, label);
    const int l = c.TextWidth(label) + 3, t = y - 2, r = BW - 3, b = y + h + 2;
    RoundRect(c, l, t, r, b, kBoxPen, &kBoxFill);
    // The pointer is brought into board coordinates by taking off W, so it can be compared with
    // the box as drawn. The highlight follows the pointer only when the board is painted again.
    const QPoint mouse = mapFromGlobal(QCursor::pos()) - QPoint(W, 0);
    if (QRect(l, t, r - l, b - t).contains(mouse))
        RoundRect(c, l + 1, t + 1, r - 1, b - 1, kBoxHover, nullptr);
    // RoundRect worked directly on the painter, so pen and brush are set again before the text.
    c.PenColor = FLineColor;
    c.SetBrushColor(FColor);
    const QString text = Fmt(value);
    // Centres the text within a 2-pixel inset: a box from 50 to 150 and a text 40 wide give 52 +
    // (96 - 40) / 2 = 80.
    const int tx = l + 2 + (r - l - 4 - c.TextWidth(text)) / 2;
    const int ty = t + 2 + (b - t - 4 - c.TextHeight(text)) / 2;
    c.FontColor = BoardQuote.Direction == 1 ? kRed : kGreen;
    c.TextOut(tx, ty, text);
    c.BrushClear = true;
    // Adding W turns the box into control coordinates. The area runs on to the control's right
    // edge, past the 3 pixels left beside the drawn box.
    controlRect = QRect(l + W, t, width() - (l + W), b - t);
    return y + h + 10;
}

int TGP::PaintBoardBars(TCanvas& c, int y, int h)
{
    TGS& w0 = *Windows[0];
    const int J = w0.CrossBar;
    // Without a bar under the cross nothing is drawn and y is returned unchanged, so the list
    // below takes the space.
    if (J < 0 || J >= w0.BarCount())
        return y;
    y += 2;
    struct TRow {
        const char16_t* Label;
        const char* Series;
    };
    static const TRow kRows[] = {{u"开盘:", "open"}, {u"最高:", "high"}, {u"最低:", "low"},
                                 {u"收盘:", "close"}, {u"日期:", "date"}, {u"时间:", "time"}};
    const QString boardFamily = c.FontName();
    for (size_t k = 0; k < std::size(kRows); ++k) {
        if (c.FontName() != boardFamily)
            c.SetFont(boardFamily, c.FontSize());
        const QString label = QString::fromUtf16(kRows[k].Label);
        c.FontColor = kGray;
        c.TextOut(1, y + 1, label);
        bool found = false;
        const double v = SeriesAt(w0, kRows[k].Series, J, found);
        if (found) {
            const int t = GsTrunc32(v);
            // Rows 4 and 5 are packed integers, not prices: a date of 20240315 prints as is, and a
            // time of 935 prints as 09:35:00. When a series is missing, its row shows the label
            // alone.
            const QString text = k == 4   ? QString::asprintf("%08d", t)
                                 : k == 5 ? QString::asprintf("%02d:%02d:00", t / 100, t % 100)
                                          : Fmt(v);
            c.TextOut(c.TextWidth(label) + 5, y + 1, text);
        }
        y += k + 1 < std::size(kRows) ? h + 4 : h + 6;
    }
    DoubleRule(c, y, c.Width());
    return y + 2;
}

void TGP::PaintBoardPage(TCanvas& c, int h)
{
    // Any other page name leaves the list area showing only the background.
    if (FInfoStr == u"分笔")
        PaintTrades(c, BoardListTop, h);
    else if (FInfoStr == u"分价")
        DrawPriceDistribution(c, BoardListTop, h);
    else if (FInfoStr == u"跟踪")
        PaintTracking(c, BoardListTop);
}

// The three page tabs along the board's bottom edge.
void TGP::PaintBoardPageStrip(TCanvas& c)
{
    static const char16_t* const kPages[] = {u"分笔", u"分价", u"跟踪"};
    // The strip is painted after the page, so it covers whatever reaches down into it.
    const int top = c.Height() - TabHeight, tw = BoardTabWidth();
    if (top < 0)
        return;
    c.PenColor = FLineColor;
    FramedFill(c.Image(), c, 0, top, c.Width(), c.Height(), Lighter(FColor));
    const int textY = top + (TabHeight - c.TextHeight(QStringLiteral("88"))) / 2;
    for (int i = 0; i < 3; ++i) {
        const QString caption = QString::fromUtf16(kPages[i]);
        c.FontColor = caption == FInfoStr ? kYellow : kWhite;
        c.TextOut(i * tw + (tw - c.TextWidth(caption)) / 2, textY, caption);
        c.MoveTo((i + 1) * tw, top);
        c.LineTo((i + 1) * tw, c.Height());
    }
}

void TGP::PaintTrades(TCanvas& c, int top, int h)
{
    if (Trades.empty() || h <= 0)
        return;
    const int BW = c.Width();
    const int rows = (height() - TabHeight - top) / h;
    if (rows <= 0)
        return;
    // Shows the end of the list: 500 trades and 20 rows start at index 480. Comparing before
    // subtracting keeps the unsigned difference from wrapping.
    const size_t first = Trades.size() > size_t(rows) ? Trades.size() - size_t(rows) : 0;
    const double prevClose = Windows[0]->PrevClose;
    const QString family = c.FontName();
    int y = top;
    for (size_t i = first; i < Trades.size(); ++i, y += h) {
        const TBoardTradeRec& t = Trades[i];
        c.FontColor = kGray;
        c.TextOut(2, y, QString::asprintf("%02d:%02d", t.Time / 100, t.Time % 100));
        c.FontColor = prevClose >= t.Price ? RGBColor(0, 200, 0) : kRed;
        // Prices above 1000 get two decimals whatever the display pattern says.
        TextRightAt(c, BW / 2, y, t.Price > 1000 ? QString::asprintf("%7.2f", double(t.Price)) : Fmt(t.Price));
        c.FontColor = t.Volume > 499 ? RGBColor(192, 0, 192) : kOlive;
        TextRightAt(c, BW * 3 / 4, y, QString::asprintf("%6.0f", double(t.Volume)));
        c.FontColor = t.Side == 1 ? kGreen : kRed;
        // Side 1 is a green S and 0 a red B; other values leave a blank.
        TextRightAt(c, BW - 30, y, t.Side == 1 ? QStringLiteral("S") : t.Side == 0 ? QStringLiteral("B") : QStringLiteral(" "));
        c.FontColor = RGBColor(128, 128, 128);
        TextRightAt(c, BW - 3, y, QString::asprintf("%3d", int(t.Count)));
    }
    c.SetFont(family, c.FontSize());
}

void TGP::DrawPriceDistribution(TCanvas& Canvas, int Top, int RowHeight)
{
    constexpr int kSlots = 1001;
    struct TSlot {
        double Price = 0, Volume = 0;
    };
    std::vector<TSlot> slots(kSlots);
    int count = 0;
    for (const TBoardTradeRec& t : Trades) {
        // Adds up volume per price by linear search. A price of 0 marks a free slot, so the used
        // slots stay together at the front. Trades of 5 at 10, 3 at 11 and 2 at 10 give 7 at 10
        // and 3 at 11. Once 1001 prices are held, a trade at a new price is left out.
        for (int k = 0; k < kSlots; ++k) {
            TSlot& s = slots[size_t(k)];
            if (s.Price == t.Price) {
                s.Volume += t.Volume;
                break;
            }
            if (s.Price == 0) {
                s = {t.Price, t.Volume};
                count = std::max(count, k + 1);
                break;
            }
        }
    }
    // Only the used slots are sorted, highest price first, so the free ones stay behind them.
    std::stable_sort(slots.begin(), slots.begin() + count, [](const TSlot& a, const TSlot& b) { return a.Price > b.Price; });
    if (RowHeight <= 0)
        return;
    const int BW = Canvas.Width();
    const int rows = (height() - TabHeight - Top - 2) / RowHeight;
    // When the rows run out, the highest prices are dropped: 50 prices in 20 rows start at index
    // 30.
    const int first = std::max(0, count - rows);
    int y = Top + 2;
    Canvas.SetFont(QStringLiteral("System"), Canvas.FontSize());
    double maxVol = -1000;
    // The maximum covers all prices, including those not shown. A maximum of 0 ends the drawing,
    // as it would be the divisor for the bars.
    for (int k = 0; k < count; ++k)
        maxVol = std::max(maxVol, slots[size_t(k)].Volume);
    if (maxVol == 0)
        return;
    const double prevClose = Windows[0]->PrevClose;
    const int x0 = BW * 2 / 3 + 7;
    for (int k = first; k < count; ++k, y += RowHeight) {
        const TSlot& s = slots[size_t(k)];
        if (prevClose != kNoPrice)
            Canvas.FontColor = prevClose >= s.Price ? kGreen : kRed;
        Canvas.BrushClear = true;
        Canvas.TextOut(1, y, Fmt(s.Price).trimmed());
        TextRightAt(Canvas, BW * 2 / 3 + 2, y, QString::asprintf("%.0f", s.Volume));
        Canvas.SetBrushColor(Canvas.FontColor);
        // The longest bar fills the space right of the numbers. With BW = 200, x0 is 140, so the
        // largest volume gets 58 + 1 pixels and half of it 29 + 1. The added pixel keeps a tiny
        // volume visible.
        const int w = GsTrunc32(s.Volume / maxVol * (BW - x0 - 2)) + 1;
        Canvas.FillRect(x0, y + 2, x0 + w, y + RowHeight - 2);
        Canvas.BrushClear = true;
    }
}

void TGP::PaintTracking(TCanvas& c, int top)
{
    QImage& board = c.Image();
    const int w = c.Width() - 2;
    const int bottom = height() - TabHeight;
    // Paints a chart into a strip of the board through a view of a view. The nested canvas adds y
    // to the board's origin so that the shared painter draws in the right place, and the cross is
    // passed as -1, -1.
    auto paintInto = [&](TGS& gs, int y, int h, int leftBar, int barWidth) {
        QImage view = View(board, 0, y, w, h);
        if (view.isNull())
            return;
        PaintBackground(view, true);
        TCanvas vc(view, c.SharedPainter(), c.Origin() + QPoint(0, y));
        ApplyFont(vc, font());
        vc.PenColor = FColor;
        vc.SetBrushColor(FColor);
        gs.PlotRect.setCoords(width() - FBoradWidth, y, 0, 0);
        gs.PaintWindow(vc, leftBar, barWidth, -1, -1);
    };
    // The flags belong to the window itself, so they are changed only around the call to paint and
    // then put back for other passes.
    auto withFlags = [](TGS& gs, bool left, bool title, bool axis, const auto& paint) {
        const bool l = gs.ShowLeftScale, t = gs.ShowTitle, a = gs.ShowDateAxis;
        gs.ShowLeftScale = left;
        gs.ShowTitle = title;
        gs.ShowDateAxis = axis;
        paint();
        gs.ShowLeftScale = l;
        gs.ShowTitle = t;
        gs.ShowDateAxis = a;
    };
    if (!FShowFs) {
        // Price takes two thirds and volume the rest: with top = 300 and bottom = 606, price
        // covers 302 to 501 and volume 498 to 605. Volume is painted second and overlays the last
        // 4 rows of price.
        const int ph = (bottom - top - 6) * 2 / 3;
        withFlags(*FsPrice, false, false, FsPrice->ShowDateAxis, [&] { paintInto(*FsPrice, top + 2, ph, 0, FScale); });
        const int vh = bottom - (top - 2 + ph);
        withFlags(*FsVolume, false, false, false, [&] { paintInto(*FsVolume, top - 2 + ph, vh, 0, FScale); });
        return;
    }
    TGS& w0 = *Windows[0];
    const int n = w0.BarCount();
    if (n <= 0)
        return;
    // The miniature must not disturb what the main pass left for hit tests.
    const TPaintOutputs keep(w0);
    // Shows the newest bars at 6 pixels each: a width of 198 holds 33, so with 500 bars it starts
    // at 467.
    withFlags(w0, false, true, false, [&] { paintInto(w0, top - 2, bottom - top - 2, n - GsTrunc32(double(w) / 6), 6); });
    keep.RestoreTo(w0);
}

void TGP::FireShowKLine()
{
    TGS& w0 = *Windows[0];
    const int J = w0.CrossBar;
    if (J < 0 || J >= w0.BarCount())
        return;
    bool hasDate = false, hasTime = false, found = false;
    const int d = GsTrunc32(SeriesAt(w0, "date", J, hasDate));
    const int t = GsTrunc32(SeriesAt(w0, "time", J, hasTime));
    if (!hasDate || !hasTime)
        return;
    // A bar whose date or time is no calendar value gives no event.
    const QDate date(d / 10000, d % 10000 / 100, d % 100);
    const QTime time(t / 100, t % 100, 0);
    if (!date.isValid() || !time.isValid())
        return;
    // found is not checked for the prices, so a missing series is reported as 0.
    const double o = SeriesAt(w0, "open", J, found), h = SeriesAt(w0, "high", J, found),
                 l = SeriesAt(w0, "low", J, found), cl = SeriesAt(w0, "close", J, found);
    Q_EMIT OnShowKLineEvent(o, h, l, cl, EncodeDateTime(date, time));
}
