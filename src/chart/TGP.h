#pragma once
// The chart control: a stack of K-line formula windows (the price window on
// top, indicator windows below), a tab bar of indicator names and an info
// board at the right edge. TGP.cpp holds the model, layout and view rules,
// TGPPaint.cpp the rendering into the back buffer.

#include "UColor.h"
#include "gongsi.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TCanvasPainter;

class QAction;
class QMenu;
class TAddStr;
class TCanvas;
class TChartErrorReporter;
class TGPMenu;
class TIndicators;
class THintWin;

// Bar period; both this and TWeiStyle have a member wsNone, hence the scopes.
enum class TWeekStyle : uint8_t { wsMin1, wsMin5, wsMin10, wsMin15, wsMin30, wsH1, wsH4, wsDay, wsWeek, wsMonth, wsFenBi, wsNone };
enum TKStyple : uint8_t { ksBar, ksAmericia };
enum TQuanStyle : uint8_t { qsNone, qsBack, qsBefore };
// Background gradient direction; the ordinal is the style of GradientFill.
enum BackStyle : uint8_t { wNone, wLeft, wRight, wTop, wBottom, wLeftTop, wLeftBottom, wRightTop, wRightBottom, wCenter };
// Region of the control under the mouse; wsGS1 + i is K-line window i.
enum class TWeiStyle : uint8_t {
    wsNone, wsFS, wsVol, wsKx,
    wsGS1, wsGS2, wsGS3, wsGS4, wsGS5, wsGS6, wsGS7, wsGS8, wsGS9, wsGS10,
    wsFSize, wsKSize, wsInfo, wsFenJia, wsBTab, wsBSize, wsTab
};

// Display name of a period ("日线" ...); empty for wsNone.
QString WeekStyleName(TWeekStyle style);
// Minutes of a period; 0 for the tick chart and wsNone.
int WeekStyleMinutes(TWeekStyle style);

// The latest quote of the board, written by the chart frame.
struct TBoardQuote {
    QString Symbol;
    double Bid = 0, Ask = 0, High = 0, Low = 0;
    double Change = 0, ChangePct = 0;
    uint32_t Time = 0; // seconds since 1970-01-01
    int8_t Direction = 0; // 1: the price rose
    double A = 0, B = 0; // kept for the frame; the control does not read them
};

struct TBoardTradeRec {
    int32_t Time = 0; // hhmm
    float Price = 0, Volume = 0;
    int16_t Side = 0; // 1 sell, 0 buy
    uint16_t Count = 0;
};

// Settings the control keeps per formula window besides those of TGS.
struct TGPWindowFlags {
    bool IsCurrent = false;
    bool ShowCurWindow = true;
};

class TGP final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKWindows = 10;
    // The price window plus nine indicator windows.
    static constexpr int kMaxIndicatorWindows = kKWindows - 1;
    static constexpr int kSeriesLength = 1501;
    static constexpr double kNoPrice = -1.0e7;
    static constexpr int kScaleMargin = 55;

    explicit TGP(QWidget* parent = nullptr);
    ~TGP() override;

    // ---- operations ----
    void Reset();
    // Values holds up to kSeriesLength values; Count of them are bars.
    void SetSeries(const QString& Name, std::span<const double> Values, bool Last, int Count);
    void PutValue(const QString& Name, bool NewBar, bool Last, double Value);
    void SetIndicators(TIndicators* Library);
    void AddIndicator(const QString& Name, bool Rebuild);
    void RebuildIndicators();
    void EditIndicatorList();
    void ZoomIn();
    void ZoomOut();
    void DeleteDrawings();
    // Board page by index: 0 "分笔", 1 "分价", 2 "跟踪"; others change nothing.
    void SelectBoardPage(int index);
    // Renders the whole control into the back buffer and shows it.
    void Redraw();
    void DrawPriceDistribution(TCanvas& Canvas, int Top, int RowHeight);

    // ---- properties ----
    TQuanStyle QuanStyle() const { return TQuanStyle(Windows[0]->QuanStyle); }
    void SetQuanStyle(TQuanStyle v);
    int LeftBar() const { return FLeftBar; }
    void SetLeftBar(int v);
    int Scale() const { return FScale; }
    void SetScale(int v);
    int TechWindows() const { return FTechWindows; }
    void SetTechWindows(int v);
    double PrevClose() const { return Windows[0]->PrevClose; }
    void SetPrevClose(double v);
    bool High() const { return Windows[size_t(ActiveWindow)]->SmoothLines; }
    void SetHigh(bool v);
    QString FormatStr() const { return FFormatStr; }
    void SetFormatStr(const QString& v) { FFormatStr = v; }
    QString StkName() const { return FStkName; }
    void SetStkName(const QString& v) { FStkName = v; }
    QString StkLabel() const { return FStkLabel; }
    void SetStkLabel(const QString& v) { FStkLabel = v; }
    QString Week() const { return FWeek; }
    void SetWeek(const QString& v) { FWeek = v; }
    int Digits = 0; // price digits, handed to the windows at every redraw
    bool ShowFs() const { return FShowFs; }
    void SetShowFs(bool v);
    bool ShowCursor() const { return FsPrice->ShowCursor; }
    void SetShowCursor(bool v);
    bool ShowTab() const { return FShowTab; }
    void SetShowTab(bool v);
    bool ShowBottom() const { return FShowBottom; }
    void SetShowBottom(bool v);
    bool ShowTop() const { return FShowTop; }
    void SetShowTop(bool v);
    bool ShowLeft() const { return FShowLeft; }
    void SetShowLeft(bool v);
    bool ShowRight() const { return FShowRight; }
    void SetShowRight(bool v);
    bool ShowBoard() const { return FShowBoard; }
    void SetShowBoard(bool v);
    bool ShowHighLow() const { return FShowHighLow; }
    void SetShowHighLow(bool v);
    bool ShowMenu() const { return FShowMenu; }
    void SetShowMenu(bool v);
    bool ShowBar3d() const { return FShowBar3d; }
    void SetShowBar3d(bool v);
    bool ShowCurWindow() const { return FShowCurWindow; }
    void SetShowCurWindow(bool v);
    bool ZiXuan() const { return FZiXuan; }
    void SetZiXuan(bool v);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor v);
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor v);
    BackStyle FillStyle() const { return FFillStyle; }
    void SetFillStyle(BackStyle v);
    TKStyple KStyle() const { return FKStyle; }
    void SetKStyle(TKStyple v);
    int BoradWidth() const { return FBoradWidth; }
    void SetBoradWidth(int v);
    const QFont& BoardFont() const { return FBoardFont; }
    void SetBoardFont(const QFont& v);
    bool FsAll() const { return FFsAll; }
    void SetFsAll(bool v);
    bool FsFull() const { return FFsFull; }
    void SetFsFull(bool v);
    bool PR10() const { return FPR10; }
    void SetPR10(bool v) { FPR10 = v; }
    int FsRow() const { return FFsRow; }
    void SetFsRow(int v) { FFsRow = v; }
    int FsCol() const { return FFsCol; }
    void SetFsCol(int v) { FFsCol = v; }
    QString InfoStr() const { return FInfoStr; }
    TWeiStyle WeiStyle() const { return FWeiStyle; }
    TWeekStyle ZhouQi() const { return TWeekStyle(Windows[0]->Period); }
    void SetZhouQi(TWeekStyle v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TIndicators* Library() const { return FLibrary; }
    // Shows the windows' formula errors to the user.
    TChartErrorReporter* ErrorReporter() const { return FErrors; }

    TGPWindowFlags& Flags(const TGS* window);
    THintWin* InfoWindow() const { return FHintWin; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    // The back buffer as last rendered.
    const QImage& Bitmap() const { return FBitmap; }
    // Width of one page tab in the board's page strip.
    int BoardTabWidth() const { return std::max(1, FBoradWidth / 3); }

    // ---- windows and state ----
    std::array<TGS*, kKWindows> Windows{};
    TGS* FsPrice = nullptr;
    TGS* FsVolume = nullptr;

    std::array<int, kKWindows> WindowHeights{};
    int FsPriceHeight = 0, FsVolumeHeight = 0;
    int LayoutHeight = 0;
    int TabHeight = 18;
    std::array<int, 13> TabWidths{};
    int PrevWidth = 0, PrevScale = 5, PrevLeftBar = 0;
    int ActiveWindow = 0;
    TGS* HotWindow = nullptr;
    int CrossX = -1, CrossY = -1;
    int DragX = -1, DragY = -1;
    QStringList IndicatorNames;
    QStringList TabNames;
    TBoardQuote BoardQuote;
    std::vector<TBoardTradeRec> Trades;
    QRect BoardRect, SellRect, BuyRect;
    int BoardListTop = 0;

    // The stock-data block: nothing fills it here, the formulas read zeros.
    std::array<float, 101> DynaInfoData{};
    std::array<float, 101> FinanceData{};
    TIndexData IndexFigures;

    // ---- interaction and drawing tools (TGPInput.cpp) ----
    TWeiStyle HitTest(int X, int Y);
    void MouseDown(Qt::MouseButton Button, int X, int Y);
    void MouseMove(Qt::MouseButtons Buttons, int X, int Y);
    void MouseUp(Qt::MouseButton Button, int X, int Y);
    void DblClick();
    // True when the key was handled here and goes no further.
    bool KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void MouseWheel(int Delta);
    void BeginDrawTool(int Tool, TColor Color);
    // Arrow keys move the keyboard cross-hair and a double click toggles the
    // cross-hair only while this is on.
    bool ShowHint = true;

    struct TDrawPoint {
        int32_t X = 0;
        float Y = 0;
    };
    bool DrawingInProgress = false;
    int DrawTool = 0;
    TColor DrawColor = 0;
    int DrawPenWidth = 1;
    int DrawCount = 0;
    std::array<TDrawPoint, 3> DrawPoints{};
    QString DrawText;
    int DrawFontSize = 0;
    // Runs the text tool's dialog; true when it was closed with OK. Tests
    // replace it, the default shows the dialog modally.
    std::function<bool(TAddStr&)> RunTextDialog;

    // ---- popup menu (TGPMenu.cpp) ----
    TGPMenu* Menu() const { return FMenu; }
    void MenuItemClick(QAction* Item);
    // Writes the indicator list to "chartind.dat" in the program folder;
    // false (and OnSaveTemplateFailed) when the file could not be written.
    bool SaveTemplate();
    // Folder of "chartind.dat"; empty: the program folder.
    QString TemplateDir;

Q_SIGNALS:
    // Handling of the events the control does not consume itself.
    void OnMouseDown(Qt::MouseButton Button, int X, int Y);
    void OnMouseMove(int X, int Y);
    void OnMouseUp(Qt::MouseButton Button, int X, int Y);
    void OnDblClick();
    void OnKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void OnSaveTemplateFailed(const QString& FileName, const QString& Reason);

    void OnGPDate(int FDate, float FPrice);
    void ONGPDBClick(TWeiStyle WeiStyle);
    void ONMouseWheelUp();
    void ONMouseWheelDown();
    void OnTradeEvent(const QString& Symbol, bool bSell);
    void OnShowKLineEvent(double iOpen, double iHigh, double iLow, double iClose, double dt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Interaction (TGPInput.cpp)
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Model (TGP.cpp)
    void ForAllWindows(const std::function<void(TGS&)>& f);
    void RunShownWindows(int from, int to);
    // Compiles text into the window; an error goes to the user once.
    void CompileWindow(TGS& window, const QString& label, const QString& text);
    void MakeLayout();
    void ApplyShortfall(int A);
    int AvailableHeight() const;
    void HideInfoWindow();
    void SetDateAxisWindow(int index, bool on);
    void AfterData(bool Last);
    void MarkStale() { FBufferFresh = false; }

    // Rendering (TGPPaint.cpp)
    bool Render();
    int DrawWidth() const;
    void SettleVisibleRange(int W, int L, int R);
    void PaintWindows(int W);
    void PaintTabBar(int W);
    void PaintBoard(int W);
    int PaintBoardQuote(TCanvas& c, int y, int h, int W);
    int PaintBoardBox(TCanvas& c, int y, int h, const QString& label, double value, int W, QRect& controlRect);
    int PaintBoardBars(TCanvas& c, int y, int h);
    void PaintBoardPage(TCanvas& c, int h);
    void PaintBoardPageStrip(TCanvas& c);
    void PaintTrades(TCanvas& c, int top, int h);
    void PaintTracking(TCanvas& c, int top);
    void PaintBackground(QImage& img, bool swapped) const;
    void FireShowKLine();
    QString Fmt(double v) const;

    // Interaction (TGPInput.cpp)
    void InitInteraction();
    bool InfoWindowActive() const;
    int RightScaleOf(const TGS* w) const;
    void DragBoundary(int X, int Y);
    bool MoveCrossLeft();
    bool MoveCrossRight();
    void PlaceDrawPoint(int X, int Y);
    void CompleteDrawing(int X, int Y);
    void PaintDrawPreview();
    // The painter of the redraw in progress; null outside one.
    TCanvasPainter* FPainter = nullptr;
    TGPMenu* FMenu = nullptr;

    std::array<std::unique_ptr<TGS>, 12> FOwned;
    std::array<TGPWindowFlags, 12> FFlags;
    int FLeftBar = 0, FScale = 5, FTechWindows = 3;
    QString FFormatStr = QStringLiteral("%7.2f");
    QString FStkName, FStkLabel = QStringLiteral("000001"), FWeek;
    bool FShowFs = false, FShowTab = false, FShowBottom = true, FShowTop = true, FShowLeft = true,
         FShowRight = true, FShowBoard = false, FShowHighLow = true, FShowMenu = true, FShowBar3d = true,
         FShowCurWindow = true, FZiXuan = false;
    TColor FLineColor = 0x000080, FFillColor = 0xFF0000, FColor = 0;
    BackStyle FFillStyle = wNone;
    TKStyple FKStyle = ksBar;
    int FBoradWidth = 200;
    QFont FBoardFont;
    bool FFsAll = true, FFsFull = false, FPR10 = false;
    int FFsRow = 8, FFsCol = 14;
    QString FInfoStr = QStringLiteral("分笔");
    TWeiStyle FWeiStyle = TWeiStyle::wsNone;
    TIndicators* FLibrary = nullptr;
    THintWin* FHintWin = nullptr;
    TChartErrorReporter* FErrors = nullptr;
    QMenu* FPopupMenu = nullptr;
    QImage FBitmap;
    bool FBufferFresh = false;
};
