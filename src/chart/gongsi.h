#pragma once
// The indicator formula interpreter: one per chart window. It holds the
// window's input and result series, constants, compiled program and output
// lines, compiles formulas (GsPreprocess.cpp, GsFlatten.cpp) and runs them
// (GsRun.cpp, GsBuiltins.cpp). It is no widget: the painter draws into an
// image, so the interpreter links no widget code.

#include "GsWindows.h"
#include "TFunclist.h"
#include "TGSReporter.h"
#include "TRunStep.h"
#include "TSeriesList.h"
#include "Tbian.h"
#include "XXLine.h"
#include "UColor.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The eight index figures of the chart control, in this order.
struct TIndexData {
    float IndexA = 0, IndexADV = 0, IndexDEC = 0, IndexC = 0, IndexH = 0, IndexL = 0, IndexO = 0, IndexV = 0;
};

// A value operand: a series (P set) or the same constant at every bar.
struct TOperand {
    const double* P = nullptr;
    double C = 0;
    double At(int i) const { return P ? P[i] : C; }
};

class TCanvas;
struct TGsPaint;
enum class TBarFn : uint8_t;

class TGS final {
public:
    // With a parent the input store is the parent's (not a copy): the chart
    // control creates and frees its windows together, parent last.
    explicit TGS(TGS* parent = nullptr);
    ~TGS();
    TGS(const TGS&) = delete;
    TGS& operator=(const TGS&) = delete;

    // Stores and lookups
    int BarCount() const;
    Tbian* FindSeriesExact(const QString& name) const;
    Tbian* FindSeries(const QString& name);
    // wholeWrite: the caller writes every bar 0 .. BarCount - 1, so the
    // series need not be cleared first.
    Tbian* ResultSeries(const QString& name, int count, bool wholeWrite = false);
    // notSeries: the caller has just found no series of that name, so the
    // lookup is not made again.
    bool GetConstValue(const QString& text, double& value, bool notSeries = false);
    // Drops the program with all it left: results, lines, error texts and
    // the scratch memory of its runs.
    void ResetProgram();
    void ClearData();

    // Compile and run
    bool Compile(const QString& text);
    int Run();
    bool Preprocess(const QStringList& source, QStringList& program);
    static QString SplitField(const QString& text, const QString& separator, int index);
    uint32_t ColorOf(const QString& word) const;
    int ShowError(const QString& text);

    // Flattening and evaluation
    bool CompileStatement(QStringView statement, QStringList& program, int line);
    bool FlattenExpression(const QString& statement, const QString& attributes, int line, QStringList& program);
    static int OperatorCount(const QString& text);
    bool BinaryOp(const QString& name, const QString& left, const QString& right, const QString& op);
    // The recursive filters over bars 0 .. bars - 1 (GsOverlap.cpp). During
    // a run they wait until a step needs their values and then run together
    // with the filters and operations that waited with them, so that their
    // division chains overlap; values are the same either way.
    void EmaSeries(const double* x, Tbian* r, int bars, int n);
    void SmaSeries(const double* x, Tbian* r, int bars, double n, double m);
    void DmaSeries(const double* x, Tbian* r, int bars, double a);
    // A function of each bar's values alone waits with the filters when it
    // reads or writes a waiting series, or when a filter follows; false: the
    // caller computes it now.
    bool JoinElementwise(TBarFn fn, const TOperand& a, const TOperand& b, Tbian* r, int bars);
    static bool IsElementwiseFunction(const QString& name);

    // Painting helpers
    void SetDisplayFlags(bool showTitle, bool showDateAxis, bool showLeftScale, bool showRightScale);
    void ClearLines();
    bool AddDrawRecord(const QString& name, const QString& funcName, const TFuncArgs& args);

    TFunclist FuncList;
    TSeriesList* Inputs;
    TSeriesList Results;
    QStringList Outputs;
    QStringList Constants;
    QStringList Source;
    // Changed only by Compile, ResetProgram and the run's naming of unnamed
    // statements: the run keeps each statement parsed.
    QStringList Program;
    // Owned by the chart control; the formula language indexes them from 1.
    std::span<const float> DynaInfo;
    std::span<const float> Finance;
    const TIndexData* IndexData = nullptr;
    QString StkName, StkLabel, Week;
    QString TechName, TechTitle;
    uint8_t QuanStyle = 0;
    bool SharedInputs = false;
    double PrevClose = NoValue;
    int Digits = 0;
    QString LastError;
    int DrawK = -1;

    // Painter switches and drawing objects
    bool ShowTitle = true;
    bool ShowDateAxis = false;
    bool ShowLeftScale = true;
    bool ShowRightScale = false;
    std::vector<std::unique_ptr<XXLine>> Drawings;

    // Scratch memory of the built-in functions, kept between runs.
    TGsWork Work;

    // Receives ShowError texts; none: they go to the debug log.
    TGSReporter* Reporter = nullptr;

    // Upper bound of compiled statements per program.
    static constexpr int MaxProgramSize = 10000;

    // ---- Painting (GsPaint.cpp, GsFigures.cpp) ----
    // Input series fed by the chart control and the indicator dialogs.
    Tbian* SetSeries(const QString& name, const double* values, int count);
    Tbian* PutValue(const QString& name, bool newBar, double value);
    // Paints the window into the canvas; its brush colour is the background.
    void PaintWindow(TCanvas& canvas, int firstBar, double barWidth, int crossX, int crossY);
    void ApplyLineAttrs(TCanvas& canvas, const QString& attrs) const;
    void ScaleFormat(int width, double max, double& divisor, QString& fmt) const;
    void DrawBarBody(TCanvas& canvas, int left, int top, int right, int bottom, TColor color) const;
    static void DrawSmoothLine(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color);

    bool ShowCursor = false;
    bool IsTimeSharing = true;
    bool IsPriceWindow = false;
    bool SmoothLines = false;
    uint8_t KStyle = 0; // 0 candles, 1 bars with open and close ticks
    bool ShowBar3d = true;
    bool ShowHighLow = true;
    TColor LineColor = 0x000080;
    uint8_t Period = 11;
    bool Focused = false;
    bool ShowDrawings = true;

    // Left over by the last paint for the chart control. PlotRect holds the
    // corner coordinates: left(), top(), right(), bottom() are the edges.
    QRect PlotRect;
    float PaintedBarWidth = 0;
    int PaintedLeftBar = 0;
    int CrossBar = 0;
    float CrossValue = float(NoValue);
    float RangeMax = 0, RangeMin = 0;

    // ---- Chart labels (GsChartLabels.cpp) ----
    // Positions of the visible peaks and troughs counted from the newest
    // visible bar (position k is bar End - 1 - k), ascending.
    struct TPeakLists {
        std::vector<int> Peaks, Troughs;
    };
    TPeakLists FindPeaks(int First, int End);

private:
    // Chart labels (GsChartLabels.cpp): peaks, cross-hair bar, date axis,
    // cross-hair and the drawing objects, after the figures.
    void PaintChartLabels(TGsPaint& g, int crossX, int crossY);
    void PaintPeakLabels(TGsPaint& g);
    void SetCrossBar(const TGsPaint& g, int crossX, int crossY);
    void PaintDateAxis(TGsPaint& g);
    void PaintCrossHair(TGsPaint& g, int crossY);
    void PaintDrawObjects(TGsPaint& g);

    enum class TDerived : uint8_t { DateToDay, Year, Month, Day, Week, Hour, Minute, FromOpen };

    void RegisterFunctions();
    int RunSteps();
    int RunAllSteps();
    // Filters, and operations on their results, waiting to run together
    // (GsOverlap.cpp).
    struct TFilterJob {
        enum class TKind : uint8_t { Ema, Sma, Dma, Map };
        TKind Kind;
        TBarFn Fn; // Map: the bar function
        TOperand A, B; // a filter's input is A
        Tbian* Out;
        double* R;
        double N, M; // EMA: period; SMA: N and M; DMA: weight
        double Prev; // the filter's value at the bar before the next range
    };
    std::vector<TFilterJob> Waiting;
    std::vector<int> WaitingLevels;
    int WaitingBars = 0;
    bool DeferFilters = false; // during a run
    bool FilterAhead = false;  // the step being run has a filter call at or after it
    void AddFilter(const TFilterJob& job, int bars);
    void FlushFilters();
    static void RunFilterRange(TFilterJob& job, int from, int to);
    bool Waits(const double* p) const;
    static bool FilterJobsConflict(const TFilterJob& a, const TFilterJob& b);
    bool StepTouchesFilters(const TRunStep& st);
    Tbian* DerivedSeries(const QString& name);
    void FillDerived(Tbian* target, TDerived kind);
    void PrepareResults();
    void ClearUnwrittenResults();
    Tbian* PriceSeriesFor(const QString& name) const;
    void BuildSteps();
    void ParseStep(TRunStep& step, const QString& statement);
    const QString& StepLine(TRunStep& step, const QString& head, int& colour);
    bool ValueOperand(const QString& text, TOperand& op);
    bool ConstantValue(const QString& name, QStringView& value) const;
    QString NewTemporary(bool lineForm, int line, const QStringList& program) const;

    TSeriesList OwnInputs;
    struct TDerivedEntry {
        Tbian* Series;
        TDerived Kind;
    };
    std::vector<TDerivedEntry> Derived;
    std::vector<TRunStep> Steps;
    // The call steps' arguments; never grows past its reserve, so the
    // steps' pointers stay valid.
    std::vector<TFuncArgs> StepArgs;
    bool StepsValid = false;
    uint32_t RunStamp = 0;
    QString LastShownError;

    // Painting steps (GsPaint.cpp) and figures (GsFigures.cpp)
    void PaintTitle(TGsPaint& g);
    void PaintScaleArea(TGsPaint& g);
    bool ComputeRange(TGsPaint& g);
    void PaintGrid(TGsPaint& g);
    void PaintCandlesOrDots(TGsPaint& g);
    void PaintLastClose(TGsPaint& g);
    void PaintRecords(TGsPaint& g);
    void PaintTitleValue(TGsPaint& g, const QString& arg);
    void NotePaintMessage(const QString& text);
    QString LastPaintMessage;
};

// Name of the first hidden statement NAME:=Expression of the program whose
// NAME is defined by no other statement; empty when there is none.
QString FindDefinedExpression(const QString& expression, const QStringList& program);

// End point on the rectangle's border of the ray from (x1, y1) through
// (x2, y2); false for vertical and horizontal rays. The rectangle is taken
// by its corner coordinates left(), top(), right(), bottom().
bool RayExitPoint(int x1, int y1, int x2, int y2, const QRect& rect, int& x, int& y);
