// The chart control's answers to the user: hit test, mouse, wheel and keys,
// dragging of the board edge and the window boundaries, scrolling, the
// keyboard cross-hair and the drawing tools.
#include "TGP.h"

#include "GsMath.h"
#include "TAddStr.h"
#include "TGPMenu.h"
#include "THintWin.h"
#include "ToolsUtils.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"
#include "UCanvas.h"
#include "UDrawTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Half-open rectangle test: right and bottom are outside.
bool InBox(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// Relies on wsGS1 to wsGS10 being consecutive: index 2 gives wsGS3. MouseDown subtracts wsGS1 to
// get the index back.
TWeiStyle KWindowStyle(int i) { return TWeiStyle(int(TWeiStyle::wsGS1) + i); }

} // namespace

// MouseMove accepts this in place of focus, so tracking continues while the info window is active.
bool TGP::InfoWindowActive() const { return QApplication::activeWindow() == FHintWin; }

int TGP::RightScaleOf(const TGS* w) const { return w->ShowRightScale ? kScaleMargin : 0; }

// Besides returning the region it sets FWeiStyle, HotWindow and the mouse cursor, which the press,
// drag, drawing and menu code read later. Calling it in the middle of a drag would replace the
// region being dragged.
TWeiStyle TGP::HitTest(int X, int Y)
{
    FWeiStyle = TWeiStyle::wsNone;
    HotWindow = nullptr;
    int W = width();
    const int H = height(), c = H - 18;
    // Changes the region only on a match. Where tests follow one another unconditionally, the last
    // match wins, so their order is their priority.
    auto hit = [&](int l, int t, int r, int b, TWeiStyle s) {
        if (!InBox(X, Y, l, t, r, b))
            return false;
        FWeiStyle = s;
        return true;
    };
    if (FShowBoard) {
        const int B = FBoradWidth;
        if (hit(W - B, 0, W, H, TWeiStyle::wsInfo))
            CrossX = CrossY = -1;
        if (hit(W - B, BoardListTop, W, c, TWeiStyle::wsFenJia))
            CrossX = CrossY = -1;
        hit(W - B, c, W, H, TWeiStyle::wsBTab);
        // Tested last so that the two-pixel grip wins over the board below it. With width 1000 and
        // a board of 200 it covers x = 799 and 800, and the charts are then tested against a width
        // of 798.
        hit(W - B - 1, 0, W - B + 1, H, TWeiStyle::wsBSize);
        W = W - B - 2;
    }
    const int d = FShowLeft ? kScaleMargin : 0;
    if (FShowFs) {
        const int right = W - RightScaleOf(FsPrice);
        if (hit(d, 0, right, FsPriceHeight, TWeiStyle::wsFS))
            HotWindow = FsPrice;
        if (hit(d, FsPriceHeight, right, H, TWeiStyle::wsVol))
            HotWindow = FsVolume;
        // The rows on both sides of the boundary override the two windows tested before.
        hit(0, FsPriceHeight - 1, W, FsPriceHeight + 1, TWeiStyle::wsFSize);
    } else if (FTechWindows == 1) {
        // The only window takes every point, the board's included.
        FWeiStyle = TWeiStyle::wsGS1;
        HotWindow = Windows[0];
        hit(d, c, W, H, TWeiStyle::wsTab);
    } else {
        hit(d, c, W, H, TWeiStyle::wsTab);
        // Here the first match wins: a board or tab region already found skips both loops. Each
        // window leaves out its first and last row for the boundary grips. With a first height of
        // 300, window 0 takes rows 1 to 298, the grip rows 299 and 300, and window 1 starts at row
        // 301.
        for (int i = 0, y = 0; FWeiStyle == TWeiStyle::wsNone && i < FTechWindows; ++i) {
            const int h = WindowHeights[size_t(i)];
            if (hit(0, y + 1, W - RightScaleOf(Windows[size_t(i)]), y + h - 1, KWindowStyle(i)))
                HotWindow = Windows[size_t(i)];
            y += h;
        }
        for (int i = 1, y = WindowHeights[0]; FWeiStyle == TWeiStyle::wsNone && i < FTechWindows; ++i) {
            hit(d, y - 1, W - RightScaleOf(Windows[size_t(i)]), y + 1, TWeiStyle::wsKSize);
            y += WindowHeights[size_t(i)];
        }
    }
    if (FWeiStyle == TWeiStyle::wsFSize || FWeiStyle == TWeiStyle::wsKSize)
        setCursor(Qt::SplitVCursor);
    else if (FWeiStyle == TWeiStyle::wsBSize)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
    return FWeiStyle;
}

// ---- mouse -----------------------------------------------------------------

void TGP::MouseDown(Qt::MouseButton Button, int X, int Y)
{
    // MouseMove ignores the pointer while neither the chart nor the info window is active, so a
    // press has to bring the focus here.
    if (!hasFocus() && isVisible() && parentWidget() && parentWidget()->isVisible())
        setFocus(Qt::MouseFocusReason);
    // Starts a possible drag; MouseMove measures from this point until MouseUp sets it back to -1.
    DragX = X;
    DragY = Y;
    HitTest(X, Y);
    // With a tool armed, a press in the price window only places the first point. It neither
    // changes the current window nor reaches OnMouseDown.
    if (DrawingInProgress && FWeiStyle == TWeiStyle::wsGS1) {
        if (DrawCount == 0 && HotWindow)
            PlaceDrawPoint(X, Y);
        return;
    }
    if (FWeiStyle == TWeiStyle::wsBTab) {
        // Turns X into a distance from the board's left edge. With width 1000, board 200 and tabs
        // 66 wide, X = 870 gives 70 / 66 = 1. The last pixels, such as 198 / 66 = 3, name no page
        // and SelectBoardPage ignores them.
        SelectBoardPage((X + FBoradWidth - width()) / BoardTabWidth());
        return;
    }
    if (FWeiStyle == TWeiStyle::wsTab) {
        for (int i = 0, x = 0; i < TabNames.size() && i < int(TabWidths.size()); ++i) {
            // x is the right edge of tab i. With widths 40 and 50, X = 60 passes the first edge at
            // 40 and stops at 90, which is the second tab.
            x += TabWidths[size_t(i)];
            if (x > X) {
                AddIndicator(TabNames[i], true);
                break;
            }
        }
        return;
    }
    if (FWeiStyle == TWeiStyle::wsFS || FWeiStyle == TWeiStyle::wsVol) {
        Flags(FsPrice).IsCurrent = FWeiStyle == TWeiStyle::wsFS;
        Flags(FsVolume).IsCurrent = FWeiStyle == TWeiStyle::wsVol;
        Redraw();
    } else if (FWeiStyle >= TWeiStyle::wsGS1 && FWeiStyle <= TWeiStyle::wsGS10) {
        const int i = int(FWeiStyle) - int(TWeiStyle::wsGS1);
        // The mark is cleared on all ten K-line windows so that only one is current; the
        // time-sharing pair keeps its own mark.
        for (TGS* w : Windows)
            Flags(w).IsCurrent = false;
        Flags(Windows[size_t(i)]).IsCurrent = true;
        ActiveWindow = i;
        Redraw();
    }
    if (!FShowBoard) {
        Q_EMIT OnMouseDown(Button, X, Y);
        return;
    }
    // Only the left button trades: the right one opens the popup menu.
    if (Button != Qt::LeftButton)
        return;
    if (SellRect.contains(X, Y))
        Q_EMIT OnTradeEvent(FStkLabel, true);
    else if (BuyRect.contains(X, Y))
        Q_EMIT OnTradeEvent(FStkLabel, false);
}

// Looks the boundary up from the last drag position, not from the pointer, which may already be
// several windows away after a quick move.
void TGP::DragBoundary(int X, int Y)
{
    Q_UNUSED(X);
    int i = 1;
    for (int y = WindowHeights[0]; i < FTechWindows; ++i) {
        if (InBox(DragX, DragY, 0, y - 1, width() - RightScaleOf(Windows[size_t(i)]), y + 1))
            break;
        y += WindowHeights[size_t(i)];
    }
    if (i >= FTechWindows)
        return;
    const int dy = Y - DragY;
    int& upper = WindowHeights[size_t(i - 1)];
    int& lower = WindowHeights[size_t(i)];
    // Both neighbours must stay above 20 pixels. Their sum does not change, so the windows below
    // do not move: 300 and 150 with dy = 10 become 310 and 140. DragY advances only with the
    // boundary, which lets the next call find it again.
    if (upper + dy > 20 && lower - dy > 20) {
        upper += dy;
        lower -= dy;
        DragY = Y;
        Redraw();
    }
}

void TGP::MouseMove(Qt::MouseButtons Buttons, int X, int Y)
{
    Q_UNUSED(Buttons);
    if (!hasFocus() && !InfoWindowActive())
        return;
    CrossX = X;
    CrossY = Y;
    // After the first point each move replaces the second one, and the redraw shows the figure
    // following the pointer.
    if (DrawingInProgress && DrawCount >= 1) {
        if (HotWindow)
            PlaceDrawPoint(X, Y);
        Redraw();
        return;
    }
    // No hit test takes place during a drag, so FWeiStyle still names the region that was pressed,
    // even when the pointer has left it.
    if (DragX > -1) {
        switch (FWeiStyle) {
        case TWeiStyle::wsBSize:
            // Keeps the board wider than 150 pixels and narrower than four fifths of the control:
            // at width 1000, from 151 to 799.
            if (const int b = width() - X; 150 < b && b < width() * 4 / 5)
                FBoradWidth = b;
            Redraw();
            break;
        case TWeiStyle::wsFSize:
            // DragY follows only an accepted height. Past a limit the boundary waits until the
            // pointer comes back.
            if (const int a = Y - DragY + FsPriceHeight; 100 < a && a < height() * 4 / 5) {
                FsPriceHeight = a;
                FsVolumeHeight = height() - a;
                DragY = Y;
                Redraw();
            }
            break;
        case TWeiStyle::wsKSize:
            DragBoundary(X, Y);
            break;
        default:
            // One bar per pixel; the redraw keeps the newest bars in view.
            FLeftBar = std::max(0, FLeftBar + DragX - X);
            // Makes the next move relative to this one. Going from 400 to 390 adds 10 to FLeftBar,
            // towards newer bars.
            DragX = X;
            Redraw();
            break;
        }
        return;
    }
    if (SellRect.contains(X, Y) || BuyRect.contains(X, Y)) {
        update(BoardRect);
        return;
    }
    HitTest(X, Y);
    if (ShowCursor()) {
        Redraw();
        // Paints at once instead of waiting for the event loop, so the cross-hair keeps up with
        // the pointer.
        repaint();
    } else {
        update(BoardRect);
    }
    Q_EMIT OnMouseMove(X, Y);
}

void TGP::MouseUp(Qt::MouseButton Button, int X, int Y)
{
    // The drag ends first, so moves during a dialog opened by CompleteDrawing do not scroll the
    // chart.
    DragX = DragY = -1;
    if (DrawingInProgress)
        CompleteDrawing(X, Y);
    else
        Q_EMIT OnMouseUp(Button, X, Y);
}

void TGP::DblClick()
{
    // FWeiStyle is fresh here, because mouseDoubleClickEvent replays the press and its hit test
    // first.
    if (ShowHint && (FWeiStyle == TWeiStyle::wsGS1 || FWeiStyle == TWeiStyle::wsFS))
        SetShowCursor(!ShowCursor());
    Q_EMIT OnDblClick();
    Q_EMIT ONGPDBClick(FWeiStyle);
}

void TGP::MouseWheel(int Delta)
{
    if (Delta == 120)
        Q_EMIT ONMouseWheelUp();
    else if (Delta == -120)
        Q_EMIT ONMouseWheelDown();
}

// ---- keys ------------------------------------------------------------------

bool TGP::MoveCrossLeft()
{
    TGS* w = FShowFs ? FsPrice : Windows[0];
    const int n = w->BarCount();
    int b = 0;
    if (FShowFs) {
        b = w->CrossBar;
        if (b > 240)
            b = 239;
        if (b > 0)
            --b;
        if (!ShowCursor())
            b = n - 1;
    } else {
        b = ShowCursor() ? w->CrossBar : n - 1;
        // The series may have become shorter since the cross-hair was last placed.
        if (n < b)
            b = n - 1;
        if (b > 0)
            --b;
        // Past the left edge the view scrolls along by one bar; at bar 0 both stop.
        if (b < FLeftBar) {
            if (FLeftBar > 0)
                --FLeftBar;
            else
                b = 0;
        }
    }
    // For the keyboard CrossX holds a bar index, not a pixel. CrossY = -2 tells this apart from a
    // mouse position and from -1, no position.
    CrossX = b;
    CrossY = -2;
    HotWindow = w;
    SetShowCursor(true);
    return true;
}

bool TGP::MoveCrossRight()
{
    TGS* w = FShowFs ? FsPrice : Windows[0];
    const int n = w->BarCount();
    // Serves to find the right edge of the bar under the cross-hair. With bars 5 wide, FLeftBar
    // 100, b = 219 and the left scale shown, 119 * 5 + 5 + 55 = 655; a drawing width of 650 then
    // scrolls by one bar.
    const double f = w->PaintedBarWidth;
    // Without a visible cross-hair the movement starts at the left edge of the view, whereas
    // MoveCrossLeft starts from the newest bar.
    int b = ShowCursor() ? w->CrossBar : (FShowFs ? 0 : FLeftBar);
    if (FShowFs) {
        if (b < std::min(n, 240) - 1)
            ++b;
    } else {
        if (b < n - 1)
            ++b;
        // The view follows the cross-hair past the right edge.
        if (GsTrunc32((b - FLeftBar) * f + f) + (FShowLeft ? kScaleMargin : 0) > DrawWidth() && b < n)
            ++FLeftBar;
    }
    CrossX = b;
    CrossY = -2;
    SetShowCursor(true);
    return true;
}

// The first matching key wins. A key whose condition fails, such as Up at the zoom limit or an
// arrow with ShowHint off, goes on to OnKeyDown.
bool TGP::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if ((Shift & Qt::AltModifier) && Key >= Qt::Key_0 && Key <= Qt::Key_9) {
        SetTechWindows(Key == Qt::Key_0 ? 10 : Key - Qt::Key_0);
        return true;
    }
    const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    if (enter && ShowCursor() && !FShowFs) {
        TGS& w = *Windows[0];
        const int i = w.CrossBar;
        // Bar 0 is excluded because the signal pairs the date of bar i with the close of bar i -
        // 1. That is also why close may hold just i values while date needs more than i.
        if (0 < i && i < w.BarCount()) {
            const Tbian* date = w.FindSeries(QStringLiteral("date"));
            const Tbian* close = w.FindSeries(QStringLiteral("Close"));
            if (date && close && i < date->Count && i <= close->Count)
                Q_EMIT OnGPDate(GsTrunc32(date->Values[size_t(i)]), float(close->Values[size_t(i - 1)]));
        }
        return true;
    }
    if (Key == Qt::Key_F5) {
        SetShowFs(!FShowFs);
        return true;
    }
    if (Key == Qt::Key_Up && DrawWidth() > 6 * FScale && !FShowFs) {
        FScale *= 2;
        Redraw();
        return true;
    }
    if (Key == Qt::Key_Down && FScale > 1 && !FShowFs) {
        FScale = std::max(FScale / 2, 1);
        Redraw();
        return true;
    }
    if (Key == Qt::Key_Left && ShowHint)
        return MoveCrossLeft();
    if (Key == Qt::Key_Right && ShowHint)
        return MoveCrossRight();
    Q_EMIT OnKeyDown(Key, Shift);
    return false;
}

// ---- drawing tools ---------------------------------------------------------

void TGP::BeginDrawTool(int Tool, TColor Color)
{
    DrawingInProgress = true;
    DrawTool = Tool;
    // Color 0 selects the chart's line colour, so 0 itself cannot be requested.
    DrawColor = Color != 0 ? Color : FLineColor;
    DrawPenWidth = 1;
    DrawCount = 0;
    DrawPoints = {};
}

// HotWindow must be set; the callers check it.
void TGP::PlaceDrawPoint(int X, int Y)
{
    // The pointer cannot be confined to the plot area here, so the points
    // are: a gesture never leaves the window it began in.
    const QRect& r = HotWindow->PlotRect;
    // A window not painted yet has an empty PlotRect, and std::clamp requires low not to exceed
    // high, so the raw coordinate is used then.
    const int x = r.right() > r.left() ? std::clamp(X, r.left(), r.right()) : X;
    const int y = r.bottom() > r.top() ? std::clamp(Y, r.top(), r.bottom()) : Y;
    if (DrawCount == 0) {
        DrawPoints[0] = {x, float(y)};
        DrawCount = 1;
    } else {
        // The count is not raised here, so repeated moves overwrite the same second point until
        // CompleteDrawing ends the gesture.
        DrawPoints[size_t(std::min(DrawCount, 2))] = {x, float(y)};
    }
}

void TGP::CompleteDrawing(int X, int Y)
{
    // A release with no point placed (the press was outside the price
    // window) keeps the tool armed rather than storing a point at (0, 0).
    if (!HotWindow || DrawCount == 0)
        return;
    CrossX = X;
    CrossY = Y;
    PlaceDrawPoint(X, Y);
    DrawCount = std::min(DrawCount + 1, 3);
    // Must come before the flag is cleared, since PaintDrawPreview draws nothing without it. The
    // flag is cleared before the dialog, whose event loop could otherwise feed more mouse events
    // into the gesture.
    Redraw();
    DrawingInProgress = false;
    if (DrawTool == dtText) {
        TAddStr dlg(this);
        const bool ok = RunTextDialog ? RunTextDialog(dlg) : dlg.exec() == QDialog::Accepted;
        if (ok) {
            DrawColor = dlg.TextColor();
            DrawText = dlg.Text();
            DrawFontSize = dlg.FontSize();
        }
    }
    auto obj = std::make_unique<XXLine>();
    obj->Tool = DrawTool;
    obj->Color = int32_t(DrawColor);
    obj->PenWidth = DrawPenWidth;
    obj->FontSize = DrawFontSize;
    obj->Text = DrawText;
    const QRect& r = HotWindow->PlotRect;
    const double max = HotWindow->RangeMax, min = HotWindow->RangeMin;
    int32_t* bars[] = {&obj->Bar1, &obj->Bar2, &obj->Bar3};
    float* prices[] = {&obj->Price1, &obj->Price2, &obj->Price3};
    // Pixels become bars and prices so that the drawing keeps its place when the view scrolls or
    // zooms. With FScale 5 and FLeftBar 100, dx = 52 is bar 110. With a plot from 20 to 220 and a
    // range of 10 to 12, Y = 70 is 12 - 50 * 2 / 200 = 11.5. The time-sharing plot is divided into
    // 240 bars instead.
    for (size_t k = 0; k < 3; ++k) {
        const TDrawPoint& p = DrawPoints[k];
        const double dx = p.X - r.left();
        if (!FShowFs)
            *bars[k] = GsTrunc32(dx / FScale) + FLeftBar;
        else
            *bars[k] = r.right() > r.left() ? GsTrunc32(dx / ((r.right() - r.left()) / 240.0)) : 0;
        *prices[k] = r.bottom() != r.top() ? float(max - (p.Y - r.top()) * (max - min) / (r.bottom() - r.top()))
                                           : float(max);
    }
    // The window's list takes over the object, which stays until the list is cleared, for example
    // by DeleteDrawings.
    HotWindow->Drawings.push_back(std::move(obj));
    Redraw();
}

// Draws through the painter of the redraw in progress, so it belongs inside one.
void TGP::PaintDrawPreview()
{
    if (!DrawingInProgress || DrawCount == 0 || !HotWindow)
        return;
    TCanvas c(FBitmap, FPainter);
    // pointSize() is -1 for a font sized in pixels; 9 is used then.
    c.SetFont(font().family(), font().pointSize() > 0 ? font().pointSize() : 9);
    c.PenColor = DrawColor;
    c.PenWidth = DrawPenWidth;
    c.PenStyle = TPenStyle::Solid;
    c.BrushClear = true;
    c.FontColor = DrawColor;
    const QRect& r = HotWindow->PlotRect;
    TToolFrame f;
    f.Left = r.left();
    f.Top = r.top();
    f.Right = r.right();
    f.Bottom = r.bottom();
    f.Max = HotWindow->RangeMax;
    f.Min = HotWindow->RangeMin;
    const QPoint p0(DrawPoints[0].X, GsTrunc32(DrawPoints[0].Y)), p1(DrawPoints[1].X, GsTrunc32(DrawPoints[1].Y));
    PaintToolFigure(c, DrawTool, p0, p1, f, TToolMode::Preview);
}

// ---- Qt events -------------------------------------------------------------

bool TGP::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the menus, actions or application fires while the
        // chart has the focus: the key comes here as a key press.
        e->accept();
        return true;
    case QEvent::KeyPress:
        // Tab and Backtab too: no focus navigation away from the chart.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    default:
        return QWidget::event(e);
    }
}

void TGP::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key(), e->modifiers());
    // Accepted even when KeyDown returns false, so the key does not reach the parent widget;
    // listeners get it through OnKeyDown.
    e->accept();
}

void TGP::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), p.x(), p.y());
}

void TGP::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseMove(e->buttons(), p.x(), p.y());
}

void TGP::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseUp(e->button(), p.x(), p.y());
}

void TGP::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers the second press of a double click as this event only, so the press handling has
    // to be repeated here.
    mousePressEvent(e);
    DblClick();
}

void TGP::wheelEvent(QWheelEvent* e)
{
    MouseWheel(e->angleDelta().y());
    // Keeps a scrolling parent from reacting to the same wheel turn.
    e->accept();
}

// ---- popup menu ------------------------------------------------------------

void TGP::InitInteraction()
{
    // Without tracking Qt reports moves only while a button is held, and the cross-hair and
    // boundary cursors would not follow the pointer.
    setMouseTracking(true);
    FMenu = new TGPMenu(this, FPopupMenu);
}

void TGP::MenuItemClick(QAction* Item)
{
    if (!Item)
        return;
    // Items are recognised by their caption, so a changed menu text must be changed here as well.
    const QString caption = Item->text();
    if (caption == u"放大") {
        ZoomIn();
        return;
    }
    if (caption == u"缩小") {
        ZoomOut();
        return;
    }
    if (caption == u"蜡烛图" || caption == u"美国线") {
        Windows[0]->KStyle = caption == u"蜡烛图" ? ksBar : ksAmericia;
        Redraw();
        return;
    }
    // The rest needs the formula window the menu was opened over.
    if (!HotWindow)
        return;
    // Asked before the captions below, so an indicator item is never compared with the tool names.
    if (const QString name = TGPMenu::IndicatorName(Item); !name.isEmpty()) {
        AddIndicator(name, true);
        return;
    }
    static const std::pair<const char16_t*, int> kTools[] = {
        {u"趋势线", dtTrendLine}, {u"阻速线", dtSpeedLines}, {u"江恩角度线", dtGannFan},
        {u"黄金分割线", dtGoldenSection}, {u"文字", dtText}};
    for (const auto& [text, tool] : kTools)
        if (caption == QString::fromUtf16(text)) {
            BeginDrawTool(tool, 0xC0C0C0);
            return;
        }
    if (caption == u"删除指标")
        EditIndicatorList();
    else if (caption == u"保存模板")
        SaveTemplate();
    else if (caption == u"删除画线")
        DeleteDrawings();
}

bool TGP::SaveTemplate()
{
    const QString dir = TemplateDir.isEmpty() ? GetAppDir() : TemplateDir;
    const QString file = dir + QStringLiteral("/chartind.dat");
    // Written to a temporary file and renamed: a failed write leaves the
    // previous list whole.
    QSaveFile f(file);
    // One name per line, ended by CR LF; the loop stops at the first failed write. An empty list
    // gives an empty file.
    bool ok = f.open(QIODevice::WriteOnly);
    for (qsizetype i = 0; ok && i < IndicatorNames.size(); ++i)
        ok = f.write(EncodeAnsi(IndicatorNames[i] + QStringLiteral("\r\n"))) >= 0;
    // Kept from before the commit, as a fallback if the file has no error text afterwards.
    const QString reason = f.errorString();
    // After a failed write the commit is skipped, and QSaveFile discards its temporary file when
    // it is destroyed.
    ok = ok && f.commit();
    if (!ok) {
        const QString why = f.errorString().isEmpty() ? reason : f.errorString();
        DebugLog(QStringLiteral("chartind.dat not written: ") + file + QStringLiteral(": ") + why);
        Q_EMIT OnSaveTemplateFailed(file, why);
    }
    return ok;
}
