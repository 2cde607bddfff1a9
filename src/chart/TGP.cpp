// The chart control's model: its windows and their settings, the published
// properties, the window layout, periods, zoom, data feeding and the chart's
// indicator list. Rendering is in TGPPaint.cpp.
#include "TGP.h"

#include "TChartErrorReporter.h"
#include "THintWin.h"
#include "TGPMenu.h"
#include "TfrmChartObjs.h"
#include "UIndicators.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Index of the price window, in FOwned as well as in Windows. The other nine K-line windows are
// constructed from it, so it has to be the first one made.
constexpr int kPriceOwner = 0;
// The two time-sharing windows sit behind the ten K-line windows in FOwned and FFlags. Volume is
// built on price, and the destructor empties the slots from 11 down, so volume must keep the
// higher slot.
constexpr int kFsPriceSlot = 10;
constexpr int kFsVolumeSlot = 11;

} // namespace

// The names are indexed by the enumerator's ordinal, so both lists must keep the same order.
// wsNone has ordinal 11, one past the eleven names, and gives an empty string.
QString WeekStyleName(TWeekStyle style)
{
    static const char16_t* const kNames[] = {u"1分钟", u"5分钟", u"10分钟", u"15分钟", u"30分钟", u"1小时",
                                             u"4小时", u"日线",  u"周线",   u"月线",   u"分笔线"};
    const auto i = size_t(style);
    return i < std::size(kNames) ? QString::fromUtf16(kNames[i]) : QString();
}

// Uses the same ordinal indexing as WeekStyleName: wsH4 has ordinal 6 and yields 240. A month
// counts as 30 days, 30 * 1440 = 43200.
int WeekStyleMinutes(TWeekStyle style)
{
    static const int kMinutes[] = {1, 5, 10, 15, 30, 60, 240, 1440, 10080, 43200, 0};
    const auto i = size_t(style);
    return i < std::size(kMinutes) ? kMinutes[i] : 0;
}

TGP::TGP(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FHintWin = new THintWin(this);
    FBoardFont = font();
    TabNames = {QStringLiteral("指标"), QStringLiteral("BOLL"), QStringLiteral("DMI"), QStringLiteral("KDJ"),
                QStringLiteral("W&R"),  QStringLiteral("BIAS"), QStringLiteral("MACD"), QStringLiteral("CCI"),
                QStringLiteral("CR"),   QStringLiteral("MA"),   QStringLiteral("RSI"), QStringLiteral("ROC"),
                QStringLiteral("PSY")};
    // The items of the popup menu are added by the menu code.
    FPopupMenu = new QMenu(this);
    PrevWidth = width();

    auto& fsPrice = FOwned[kFsPriceSlot];
    fsPrice = std::make_unique<TGS>();
    FsPrice = fsPrice.get();
    FsPrice->DynaInfo = DynaInfoData;
    FsPrice->Finance = FinanceData;
    FsPrice->IndexData = &IndexFigures;
    FsPrice->IsTimeSharing = true;
    FsPrice->IsPriceWindow = true;
    FsPrice->SetDisplayFlags(true, false, true, true);
    FFlags[kFsPriceSlot].IsCurrent = true;

    // Constructed from FsPrice, which therefore has to exist already.
    FOwned[kFsVolumeSlot] = std::make_unique<TGS>(FsPrice);
    FsVolume = FOwned[kFsVolumeSlot].get();
    FsVolume->IsTimeSharing = true;
    FsVolume->SetDisplayFlags(false, true, true, true);

    for (int i = 0; i < kKWindows; ++i) {
        // The indicator windows share the price window's input series (and
        // its stock-data block, taken over at creation).
        if (i == kPriceOwner) {
            FOwned[0] = std::make_unique<TGS>();
            FOwned[0]->DynaInfo = DynaInfoData;
            FOwned[0]->Finance = FinanceData;
            FOwned[0]->IndexData = &IndexFigures;
        } else {
            FOwned[size_t(i)] = std::make_unique<TGS>(FOwned[0].get());
        }
        TGS& w = *FOwned[size_t(i)];
        Windows[size_t(i)] = &w;
        w.Period = uint8_t(TWeekStyle::wsDay);
        w.Digits = Digits;
        w.IsTimeSharing = false;
        w.IsPriceWindow = i == kPriceOwner;
        w.SetDisplayFlags(true, false, false, true);
    }
    FFlags[0].IsCurrent = true;
    // With the initial three windows this is Windows[2]. The date axis belongs to the lowest shown
    // window and moves whenever SetTechWindows changes the count.
    Windows[size_t(FTechWindows - 1)]->ShowDateAxis = true;
    ForAllWindows([](TGS& w) { w.PrevClose = kNoPrice; });
    FErrors = new TChartErrorReporter(this);
    // Every window is attached before any formula can be compiled, because CompileWindow and
    // RunShownWindows report through FErrors.
    ForAllWindows([this](TGS& w) { FErrors->Attach(w); });
    // Has to come after FPopupMenu is created, since the menu object made there receives that
    // pointer.
    InitInteraction(); // mouse tracking and the popup menu's items
}

// The test decrements the unsigned index, so the body sees 11 down to 0 and the loop ends without
// running below zero.
TGP::~TGP()
{
    // Indicator windows refer to the price window's store: they go first.
    for (size_t i = FOwned.size(); i-- > 0;)
        FOwned[i].reset();
}

// Finds the settings by the window's address, as FFlags runs parallel to FOwned.
TGPWindowFlags& TGP::Flags(const TGS* window)
{
    for (size_t i = 0; i < FOwned.size(); ++i)
        if (FOwned[i].get() == window)
            return FFlags[i];
    // A window that is not owned here gets a shared scratch record, cleared on each such call.
    // Writing to it is harmless but nothing is remembered.
    static TGPWindowFlags none;
    none = {};
    return none;
}

// Visits all twelve windows, including K-line windows beyond FTechWindows, so a window shown later
// already has the current settings.
void TGP::ForAllWindows(const std::function<void(TGS&)>& f)
{
    f(*FsPrice);
    f(*FsVolume);
    for (TGS* w : Windows)
        f(*w);
}

// Runs the half-open range [from, to), cut to the existing windows. From 3 to 5 runs windows 3 and
// 4; a range with from at or above to runs nothing.
void TGP::RunShownWindows(int from, int to)
{
    for (int i = std::max(from, 0); i < std::min(to, kKWindows); ++i) {
        TGS& w = *Windows[size_t(i)];
        const int stop = w.Run();
        // A call that fails leaves its text and stops the run without
        // showing it; a failed operation has shown its own text.
        if (stop >= 0 && stop < w.Program.size())
            FErrors->Report(w, w.LastError);
    }
}

// The label is set before compiling, so that a text reported for this formula is not filed under
// the name of the window's previous one.
void TGP::CompileWindow(TGS& window, const QString& label, const QString& text)
{
    FErrors->SetLabel(window, label);
    window.Compile(text);
    // The compile clears LastError first; a text now is the compile's error
    // or that of a call its first run stopped at.
    FErrors->Report(window, window.LastError);
}

// ---- layout ----------------------------------------------------------------

int TGP::AvailableHeight() const { return FShowTab ? height() - TabHeight : height(); }

void TGP::MakeLayout()
{
    const int A = AvailableHeight();
    if (FTechWindows > 1) {
        // The time-sharing pair divides the full height, without deducting the tab bar. Volume
        // takes the remainder so that no pixel is lost: 500 becomes 333 and 167.
        FsPriceHeight = height() * 2 / 3;
        FsVolumeHeight = height() - FsPriceHeight;
    } else {
        FsPriceHeight = height();
    }
    const int n = FTechWindows;
    // The price window counts as two shares and each other window as one, hence n + 1 shares. With
    // A = 603 and three windows U is 150, giving 300, 150 and 150; the 3 pixels left over go to
    // the last window. A single window ends up with all of A.
    const int U = A / (n + 1);
    WindowHeights[0] = 2 * U;
    for (int i = 1; i < n; ++i)
        WindowHeights[size_t(i)] = U;
    WindowHeights[size_t(n - 1)] += A - (n + 1) * U;
    LayoutHeight = A;
}

// Closes the gap left when scaled heights were truncated. A gap smaller than one share goes to the
// last window; a larger one resets the default division. With A = 400 and three windows a share is
// 100: a sum of 398 adds 2 pixels, a sum of 250 gives 200, 100 and 100.
void TGP::ApplyShortfall(int A)
{
    const int n = FTechWindows;
    int S = 0;
    for (int i = 0; i < n; ++i)
        S += WindowHeights[size_t(i)];
    if (S >= A)
        return;
    const int U = A / (n + 1);
    if (A - S < U) {
        WindowHeights[size_t(n - 1)] += A - S;
        return;
    }
    WindowHeights[0] = 2 * U;
    for (int i = 1; i < n; ++i)
        WindowHeights[size_t(i)] = U;
    WindowHeights[size_t(n - 1)] += A - (n + 1) * U;
}

void TGP::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int A = AvailableHeight();
    if (FsPriceHeight == 0 || LayoutHeight <= 0) {
        MakeLayout();
    } else {
        // Scaling by the ratio to the height last laid out keeps the proportions the user dragged.
        // Going from 600 to 300 turns 300, 150, 150 into 150, 75, 75. LayoutHeight must still hold
        // the old height here and is replaced only afterwards.
        const double f = double(A) / LayoutHeight;
        FsPriceHeight = int(std::trunc(FsPriceHeight * f));
        FsVolumeHeight = height() - FsPriceHeight;
        for (int i = 0; i < FTechWindows; ++i)
            WindowHeights[size_t(i)] = int(std::trunc(WindowHeights[size_t(i)] * f));
        ApplyShortfall(A);
    }
    Redraw();
    LayoutHeight = A;
}

void TGP::SetShowTab(bool v)
{
    // Zero means nothing has been laid out yet. Window heights that are still zero stay zero when
    // scaled, and ApplyShortfall then gives them the default shares.
    if (LayoutHeight == 0)
        LayoutHeight = height();
    FShowTab = v;
    const int A = AvailableHeight();
    const double f = LayoutHeight > 0 ? double(A) / LayoutHeight : 0.0;
    for (int i = 0; i < FTechWindows; ++i)
        WindowHeights[size_t(i)] = int(std::trunc(f * WindowHeights[size_t(i)]));
    ApplyShortfall(A);
    LayoutHeight = A;
    Redraw();
}

void TGP::SetDateAxisWindow(int index, bool on)
{
    if (index >= 0 && index < kKWindows)
        Windows[size_t(index)]->ShowDateAxis = on;
}

// The old current mark and date axis are removed while ActiveWindow and FTechWindows still name
// the old windows, then set again for the new count. MakeLayout discards heights the user dragged.
void TGP::SetTechWindows(int v)
{
    // Zero or fewer windows would leave no last window to carry the axis.
    if (v > kKWindows || v < 1 || v == FTechWindows)
        return;
    Flags(Windows[size_t(ActiveWindow)]).IsCurrent = false;
    SetDateAxisWindow(FTechWindows - 1, false);
    // AfterData runs only the shown windows, so those about to appear may hold old results. When
    // the count shrinks the range is empty.
    RunShownWindows(FTechWindows, v);
    FTechWindows = v;
    SetDateAxisWindow(v - 1, FShowBottom);
    if (ActiveWindow >= v)
        ActiveWindow = v - 1;
    Flags(Windows[size_t(ActiveWindow)]).IsCurrent = true;
    MakeLayout();
    Redraw();
}

// ---- view ------------------------------------------------------------------

void TGP::SetLeftBar(int v)
{
    if (v < 0 || v >= Windows[0]->BarCount())
        return;
    FLeftBar = v;
    Redraw();
}

void TGP::SetScale(int v)
{
    if (v <= 1)
        return;
    FScale = v;
    Redraw();
}

void TGP::ZoomIn()
{
    // FScale is the width of a bar in pixels, and doubling stops once six bars fill the drawing
    // width. At width 600, 80 may still become 160 (480 < 600), but 160 stays.
    if (6 * FScale >= DrawWidth() || FShowFs)
        return;
    FScale *= 2;
    Redraw();
}

void TGP::ZoomOut()
{
    if (FScale < 2 || FShowFs)
        return;
    // Integer halving is not the exact reverse of ZoomIn: 5 goes to 2, and zooming in again gives
    // 4.
    FScale = std::max(FScale / 2, 1);
    Redraw();
}

void TGP::SetZhouQi(TWeekStyle v)
{
    FWeek = WeekStyleName(v);
    ForAllWindows([v](TGS& w) { w.Period = uint8_t(v); });
    Redraw();
}

// The style is stored in the price window only, yet all ten K-line windows are run, hidden ones
// too. SetShowFs redraws by itself, so either branch redraws once.
void TGP::SetQuanStyle(TQuanStyle v)
{
    Windows[0]->QuanStyle = uint8_t(v);
    RunShownWindows(0, kKWindows);
    if (FShowFs)
        SetShowFs(false);
    else
        Redraw();
}

// ---- data ------------------------------------------------------------------

void TGP::AfterData(bool Last)
{
    // More series of the same batch will follow. Only marking the buffer stale spares a formula
    // run and a redraw for each of them.
    if (!Last) {
        MarkStale();
        return;
    }
    RunShownWindows(0, FTechWindows);
    if (FShowFs)
        MarkStale();
    else
        Redraw();
}

void TGP::SetSeries(const QString& Name, std::span<const double> Values, bool Last, int Count)
{
    // Limits Count to the values really passed and to kSeriesLength: 300 with 200 values becomes
    // 200, and a negative count becomes 0.
    const int n = std::clamp(Count, 0, int(std::min<size_t>(Values.size(), size_t(kSeriesLength))));
    Windows[0]->SetSeries(Name, Values.data(), n);
    // A view still at bar 0 is moved past the newest bar before AfterData redraws; any other
    // position is left alone.
    if (Last && FLeftBar == 0)
        FLeftBar = Windows[0]->BarCount() + 1;
    AfterData(Last);
}

void TGP::PutValue(const QString& Name, bool NewBar, bool Last, double Value)
{
    Windows[0]->PutValue(Name, NewBar, Value);
    // A completed tick brings the view back to the newest bar.
    if (Last)
        FLeftBar = Windows[0]->BarCount() + 1;
    AfterData(Last);
}

// Clears the quotes, series and labels but keeps IndicatorNames, the window count and the scale.
// FLeftBar at zero makes the next completed SetSeries move the view to the newest bars.
void TGP::Reset()
{
    DynaInfoData.fill(0);
    FinanceData.fill(0);
    IndexFigures = {};
    Trades.clear();
    FStkName.clear();
    FStkLabel.clear();
    FWeek.clear();
    FLeftBar = 0;
    for (TGS* w : {FsPrice, FsVolume}) {
        w->ClearData();
        w->PrevClose = kNoPrice;
    }
    for (TGS* w : Windows) {
        Flags(w).IsCurrent = false;
        w->ClearData();
        w->PrevClose = kNoPrice;
    }
    Flags(Windows[1]).IsCurrent = true;
    ActiveWindow = 1;
    PrevScale = FScale;
    Redraw();
}

void TGP::DeleteDrawings()
{
    ForAllWindows([](TGS& w) { w.Drawings.clear(); });
    Redraw();
}

void TGP::SelectBoardPage(int index)
{
    static const char16_t* const kPages[] = {u"分笔", u"分价", u"跟踪"};
    if (index < 0 || index >= int(std::size(kPages)))
        return;
    FInfoStr = QString::fromUtf16(kPages[index]);
    Redraw();
}

// ---- indicators ------------------------------------------------------------

void TGP::SetIndicators(TIndicators* Library)
{
    // The indicator submenus of the popup menu are built by the menu code.
    if (!FLibrary)
        FLibrary = Library;
    if (Library)
        FMenu->SetIndicators(*Library);
}

void TGP::AddIndicator(const QString& Name, bool Rebuild)
{
    // Names are stored in upper case so that the duplicate test ignores case. No more are accepted
    // once four windows are shown, that is, price plus three indicators with their own window.
    const QString upper = Name.toUpper();
    if (IndicatorNames.contains(upper) || FTechWindows >= 4)
        return;
    IndicatorNames.append(upper);
    if (Rebuild)
        RebuildIndicators();
}

// Splits the listed names into overlays for the price window and indicators with a window of their
// own. Names the library does not know are skipped but stay in the list.
void TGP::RebuildIndicators()
{
    std::vector<const TIndicator*> own;
    QStringList overlay, overlayNames;
    for (const QString& name : std::as_const(IndicatorNames)) {
        const TIndicator* ind = FLibrary ? FLibrary->FindByName(name) : nullptr;
        if (!ind)
            continue;
        // The program form: the group, window and remark lines are the
        // library's, and a group such as Trend(A) would read as a call.
        if (ind->MainWin) {
            overlay.append(ind->GetProgramText());
            overlayNames.append(ind->SName);
        }
        // Only nine windows exist below the price window: a longer list
        // shows its first nine indicators.
        else if (int(own.size()) < kMaxIndicatorWindows)
            own.push_back(ind);
    }
    // Sets the count before compiling. Nine is the most own can hold, so the sum stays within
    // kKWindows.
    SetTechWindows(1 + int(own.size()));
    for (size_t i = 0; i < own.size(); ++i) {
        TGS& w = *Windows[i + 1];
        // A formula that does not compile leaves an empty window, not the
        // indicator that was shown there before.
        w.ResetProgram();
        CompileWindow(w, own[i]->SName, own[i]->GetProgramText());
    }
    // Done even without overlays, otherwise the last overlay removed from the list would stay in
    // the price window. Several overlays are compiled as one program under their joined names.
    Windows[0]->ResetProgram();
    if (!overlay.isEmpty())
        CompileWindow(*Windows[0], overlayNames.join(QStringLiteral(", ")), overlay.join(QStringLiteral("\r\n")));
    if (isVisible())
        Redraw();
}

void TGP::EditIndicatorList()
{
    TfrmChartObjs dlg(this);
    dlg.Library = FLibrary;
    if (dlg.Execute(IndicatorNames))
        RebuildIndicators();
}

// ---- settings --------------------------------------------------------------

void TGP::SetPrevClose(double v)
{
    ForAllWindows([v](TGS& w) { w.PrevClose = v; });
    Redraw();
}

void TGP::SetHigh(bool v)
{
    // High() reads the active window, so every window has to carry the same value.
    ForAllWindows([v](TGS& w) { w.SmoothLines = v; });
    Redraw();
}

void TGP::SetShowFs(bool v)
{
    FShowFs = v;
    // HitTest may have set a splitter cursor for a boundary that the other mode does not have.
    unsetCursor();
    Redraw();
}

void TGP::HideInfoWindow()
{
    FHintWin->hide();
    FHintWin->IsShown = false;
}

void TGP::SetShowCursor(bool v)
{
    ForAllWindows([v](TGS& w) { w.ShowCursor = v; });
    if (!v) {
        HideInfoWindow();
        // -1 stands for no position. Switching on leaves both values alone, because the arrow keys
        // set them just before calling this.
        CrossX = CrossY = -1;
    }
    Redraw();
}

void TGP::SetShowBottom(bool v)
{
    FShowBottom = v;
    FsVolume->ShowDateAxis = v;
    SetDateAxisWindow(FTechWindows - 1, v);
    Redraw();
}

void TGP::SetShowTop(bool v)
{
    FShowTop = v;
    FsPrice->ShowTitle = v;
    Windows[0]->ShowTitle = v;
    Redraw();
}

void TGP::SetShowLeft(bool v)
{
    FShowLeft = v;
    FsPrice->ShowLeftScale = v;
    FsVolume->ShowLeftScale = v;
    Redraw();
}

void TGP::SetShowRight(bool v)
{
    FShowRight = v;
    FsPrice->ShowRightScale = v;
    FsVolume->ShowRightScale = v;
    Redraw();
}

void TGP::SetShowBoard(bool v)
{
    FShowBoard = v;
    Redraw();
}

void TGP::SetShowHighLow(bool v)
{
    FShowHighLow = v;
    ForAllWindows([v](TGS& w) { w.ShowHighLow = v; });
    Redraw();
}

void TGP::SetShowMenu(bool v) { FShowMenu = v; }

void TGP::SetShowBar3d(bool v)
{
    FShowBar3d = v;
    ForAllWindows([v](TGS& w) { w.ShowBar3d = v; });
    Redraw();
}

void TGP::SetShowCurWindow(bool v)
{
    FShowCurWindow = v;
    for (TGPWindowFlags& f : FFlags)
        f.ShowCurWindow = v;
}

void TGP::SetZiXuan(bool v)
{
    FZiXuan = v;
    Redraw();
}

void TGP::SetLineColor(TColor v)
{
    FLineColor = v;
    ForAllWindows([v](TGS& w) { w.LineColor = v; });
    Redraw();
}

void TGP::SetFillColor(TColor v)
{
    FFillColor = v;
    Redraw();
}

void TGP::SetFillStyle(BackStyle v)
{
    FFillStyle = v;
    Redraw();
}

void TGP::SetKStyle(TKStyple v)
{
    FKStyle = v;
    ForAllWindows([v](TGS& w) { w.KStyle = uint8_t(v); });
    Redraw();
}

void TGP::SetBoradWidth(int v)
{
    FBoradWidth = v;
    Redraw();
}

void TGP::SetBoardFont(const QFont& v)
{
    FBoardFont = v;
    Redraw();
}

void TGP::SetFsAll(bool v)
{
    FFsAll = v;
    Redraw();
}

void TGP::SetFsFull(bool v)
{
    FFsFull = v;
    Redraw();
}

void TGP::SetColor(TColor v)
{
    FColor = v;
    Redraw();
}

// ---- window events ---------------------------------------------------------

void TGP::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Activation passing to the info window does not count as leaving the chart, so the cross-hair
    // stays.
    if (QApplication::activeWindow() != FHintWin) {
        HideInfoWindow();
        CrossX = CrossY = -1;
    }
    // The button release may go elsewhere once the focus is lost; without this, later mouse moves
    // would continue the drag.
    DragX = DragY = -1;
    Redraw();
}

void TGP::contextMenuEvent(QContextMenuEvent* event)
{
    if (FShowMenu && !FPopupMenu->isEmpty())
        FPopupMenu->exec(event->globalPos());
    else
        QWidget::contextMenuEvent(event);
}
