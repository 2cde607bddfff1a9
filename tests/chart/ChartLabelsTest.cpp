// The painter's last steps: peak and trough labels, cross-hair bar, date
// axis, cross-hair boxes, and the drawing tools' figures and stored objects.
#include "GsFixture.h"
#include "UCanvas.h"
#include "UDrawTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr TColor kInk = 0x00FF00;

std::vector<double> Ramp(int n, double offset)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i + offset);
    return v;
}

std::vector<int> Range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

// A blank 400 by 300 canvas for the figures.
struct FigureCanvas {
    QImage Img{400, 300, QImage::Format_RGB32};
    TCanvas C{Img};
    TToolFrame F;
    FigureCanvas()
    {
        Img.fill(Qt::black);
        C.PenColor = kInk;
        C.FontColor = kInk;
        C.BrushClear = true;
        C.SetFont(QStringLiteral("Tahoma"), 8);
        F.Left = 0;
        F.Top = 0;
        F.Right = 400;
        F.Bottom = 300;
        F.Max = 30;
        F.Min = 0;
    }
    bool On(int x, int y) const { return C.Pixel(x, y) == kInk; }
    int Count() const
    {
        int n = 0;
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                n += On(x, y);
        return n;
    }
    int RowCount(int y) const
    {
        int n = 0;
        for (int x = 0; x < Img.width(); ++x)
            n += On(x, y);
        return n;
    }
};

// A 400 by 200 K-line window with the window painter's layout.
struct LabelWindow : ::testing::Test {
    TGS Gs;
    QImage Img{400, 200, QImage::Format_RGB32};
    TCanvas C{Img};

    void SetUp() override
    {
        Gs.IsTimeSharing = false;
        Gs.ShowHighLow = false;
    }
    void Paint(const QStringList& records, int first, double bw, int cx = -1, int cy = -1)
    {
        Img.fill(Qt::black);
        C.SetFont(QStringLiteral("Tahoma"), 9);
        C.SetBrushColor(0);
        Gs.Outputs = records;
        Gs.PlotRect = QRect();
        Gs.PaintWindow(C, first, bw, cx, cy);
    }
    int LineH() const { return C.TextHeight(QStringLiteral("H")) + 2; }
};

} // namespace

TEST(FindPeaks, Table)
{
    struct Case {
        const char* name;
        bool high, low, close;
        int n, first, end;
        std::vector<int> peaks, troughs;
    };
    // Rising bars: the newest high is the only peak, the oldest low the only
    // trough.
    const Case cases[] = {
        {"high and low", true, true, false, 25, 0, 25, {0}, {24}},
        {"close alone", false, false, true, 25, 0, 25, {0}, {24}},
        {"high without low takes close", true, false, true, 25, 0, 25, {0}, {24}},
        {"part of the bars", true, true, false, 25, 5, 25, {0}, {19}},
        {"no series", false, false, false, 25, 0, 25, {}, {}},
        {"nothing visible", true, true, false, 25, 5, 5, {}, {}},
    };
    for (const Case& c : cases) {
        TGS gs;
        if (c.high)
            AddInput(gs, "high", Ramp(c.n, 0));
        if (c.low)
            AddInput(gs, "low", Ramp(c.n, -1));
        if (c.close)
            AddInput(gs, "close", Ramp(c.n, -0.5));
        const TGS::TPeakLists l = gs.FindPeaks(c.first, c.end);
        EXPECT_EQ(l.Peaks, c.peaks) << c.name;
        EXPECT_EQ(l.Troughs, c.troughs) << c.name;
    }
}

TEST(FindPeaks, FlatBarsAndWindowWidth)
{
    TGS flat;
    AddInput(flat, "close", std::vector<double>(30, 7.0));
    EXPECT_TRUE(flat.FindPeaks(0, 30).Peaks.empty());

    // Two spikes 15 positions apart: both peaks while the window spans 10
    // positions each side (200 bars), only the higher at 20 (400 bars).
    for (int n : {200, 400}) {
        std::vector<double> high(size_t(n), 10.0), low(size_t(n), 5.0);
        high[size_t(n - 1 - 100)] = 50;
        high[size_t(n - 1 - 115)] = 60;
        TGS gs;
        AddInput(gs, "high", high);
        AddInput(gs, "low", low);
        const auto peaks = gs.FindPeaks(0, n).Peaks;
        const std::set<int> s(peaks.begin(), peaks.end());
        EXPECT_EQ(s.count(100), n == 200 ? 1u : 0u) << n;
        EXPECT_EQ(s.count(115), 1u) << n;
    }
}

TEST_F(LabelWindow, DateAxisTicksCountFromBarZeroAndMoveWithScrolling)
{
    std::vector<double> date, close;
    for (int i = 0; i < 64; ++i) {
        date.push_back(20100101 + i % 28);
        close.push_back(10 + i % 5);
    }
    AddInput(Gs, "date", date);
    AddInput(Gs, "close", close);
    Gs.Period = 7;
    Gs.ShowDateAxis = true;
    const int row = 200 - 18 + 4; // only the long ticks reach this row
    for (int first : {0, 1, 3}) {
        Paint({"syline=close::colorred"}, first, 5);
        std::set<int> cols, want;
        for (int x = 0; x < 400; ++x)
            if (x > 55 && C.Pixel(x, row) == Gs.LineColor)
                cols.insert(x);
        for (int i = first; i < 64; ++i)
            if (i % 8 == 0)
                want.insert((i - first) * 5 + 55 + 2);
        EXPECT_EQ(cols, want) << first;
    }
    // No date series: no axis line.
    TGS bare;
    AddInput(bare, "close", close);
    bare.IsTimeSharing = false;
    bare.ShowDateAxis = true;
    Img.fill(Qt::black);
    bare.Outputs = {"syline=close::colorred"};
    bare.PaintWindow(C, 0, 5, -1, -1);
    EXPECT_NE(C.Pixel(100, 200 - 18), bare.LineColor);
}

// Labels by period: the date for day and week, year and month for month,
// the time for the rest; every paint the same, whether the text was
// formatted afresh or kept from the paint before.
TEST_F(LabelWindow, DateAxisLabelTextsByPeriod)
{
    std::vector<double> date, time, close;
    for (int i = 0; i < 64; ++i) {
        date.push_back(20100104 + i % 20);
        time.push_back(930 + i % 30);
        close.push_back(10 + i % 5);
    }
    AddInput(Gs, "date", date);
    AddInput(Gs, "time", time);
    AddInput(Gs, "close", close);
    Gs.ShowDateAxis = true;
    const int base = 200 - 18;
    struct Case {
        uint8_t Period;
        const char* First; // the label of bar 0
    } cases[] = {{7, "2010.01.04"}, {8, "2010.01.04"}, {9, "2010.01"}, {3, "09:30"}};
    for (const Case& k : cases) {
        Gs.Period = k.Period;
        Paint({"syline=close::colorred"}, 0, 5);
        const QImage first = Img.copy(0, base + 6, 400, 200 - base - 6);
        Paint({"syline=close::colorred"}, 0, 5);
        EXPECT_EQ(Img.copy(0, base + 6, 400, 200 - base - 6), first) << int(k.Period);
        // Bar 0's label, drawn by hand where the axis puts it (right of the
        // scale frame's edge at x 55, labels overlap their neighbours).
        QImage want(400, 200, QImage::Format_RGB32);
        want.fill(Qt::black);
        TCanvas w(want);
        w.SetFont(C.FontName(), 7);
        w.FontColor = 0xC0C0C0;
        w.BrushClear = true;
        w.TextOut(55 + 2 - 2, base + 6, QString::fromLatin1(k.First));
        const int tw = w.TextWidth(QString::fromLatin1(k.First));
        // up to where bar 8's label begins, 40 pixels on
        const int cut = std::min(tw, 40) - 1;
        EXPECT_EQ(Img.copy(56, base + 6, cut, 10), want.copy(56, base + 6, cut, 10)) << int(k.Period);
    }
}

TEST_F(LabelWindow, CrossHairKeepsTheSignAndSetsTheBar)
{
    AddInput(Gs, "d", {-5, -3, -8, -1, -6, -4, -2, -7, -9, -3, -5, -6});
    Gs.ShowCursor = true;
    Paint({"syline=d::colorred"}, 0, 10, 120, 150);
    EXPECT_LT(Gs.CrossValue, 0.0f);
    EXPECT_EQ(Gs.CrossBar, (120 - 55) / 10);
    // The horizontal line and the vertical line.
    EXPECT_EQ(C.Pixel(300, 150), 0xC0C0C0u);
    EXPECT_EQ(C.Pixel(120, 60), 0xFFFFFFu);
    // The box value in the left scale is blue-filled.
    EXPECT_EQ(C.Pixel(3, 150), 0xFF0000u);

    // No mouse: the bar is the first visible one.
    Paint({"syline=d::colorred"}, 2, 10, -1, -1);
    EXPECT_EQ(Gs.CrossBar, 2);
    EXPECT_FLOAT_EQ(Gs.CrossValue, float(NoValue));
    // Keyboard cross-hair: the bar index, clamped to the visible bars.
    Paint({"syline=d::colorred"}, 2, 10, 40, -2);
    EXPECT_EQ(Gs.CrossBar, 11);
}

TEST(DrawToolFigures, TrendLineRunsEdgeToEdge)
{
    FigureCanvas f;
    PaintToolFigure(f.C, dtTrendLine, {100, 100}, {200, 150}, f.F, TToolMode::Preview);
    // y = x / 2 + 50: from the left edge at 50 to the right edge at 250.
    EXPECT_TRUE(f.On(0, 50));
    EXPECT_TRUE(f.On(200, 150));
    EXPECT_TRUE(f.On(398, 249));
    // Vertical or horizontal: nothing.
    FigureCanvas g;
    PaintToolFigure(g.C, dtTrendLine, {100, 100}, {100, 150}, g.F, TToolMode::Preview);
    PaintToolFigure(g.C, dtTrendLine, {100, 100}, {200, 100}, g.F, TToolMode::Preview);
    EXPECT_EQ(g.Count(), 0);
}

TEST(DrawToolFigures, LevelsAtTheirRows)
{
    // 0.1 per pixel: P0 at 10.0 (row 200), P1 at 20.0 (row 100).
    FigureCanvas f;
    PaintToolFigure(f.C, dtPercentLevels, {50, 200}, {60, 100}, f.F, TToolMode::Preview);
    EXPECT_EQ(f.RowCount(200), 400);
    EXPECT_EQ(f.RowCount(100), 400);
    // 50%: 15.0 at row 150, dotted.
    EXPECT_GT(f.RowCount(150), 50);
    EXPECT_LT(f.RowCount(150), 400);
    // 33.3% lies at row 166.
    EXPECT_GT(f.RowCount(166), 50);
    EXPECT_EQ(f.RowCount(120), 0);
    // Golden section adds levels above P1 too: 161.8% of 10 is 26.18, row 38.
    FigureCanvas g;
    PaintToolFigure(g.C, dtGoldenSection, {50, 200}, {60, 100}, g.F, TToolMode::Preview);
    EXPECT_GT(g.RowCount(38), 50);
}

TEST(DrawToolFigures, FansNeedTheSecondPointToTheRight)
{
    FigureCanvas f;
    PaintToolFigure(f.C, dtGannFan, {200, 200}, {100, 100}, f.F, TToolMode::Preview);
    PaintToolFigure(f.C, dtSpeedLines, {200, 200}, {100, 100}, f.F, TToolMode::Preview);
    EXPECT_EQ(f.Count(), 0);
    FigureCanvas g;
    PaintToolFigure(g.C, dtGannFan, {100, 200}, {200, 100}, g.F, TToolMode::Preview);
    // The vertical line up to the top, the horizontal line to the right, the
    // solid ray through P1 onward to the top edge.
    EXPECT_TRUE(g.On(100, 10));
    EXPECT_TRUE(g.On(350, 200));
    EXPECT_TRUE(g.On(150, 150));
    EXPECT_TRUE(g.On(299, 1));
    FigureCanvas s;
    PaintToolFigure(s.C, dtSpeedLines, {100, 200}, {200, 80}, s.F, TToolMode::Preview);
    EXPECT_TRUE(s.On(150, 140)); // the solid ray through P1
    EXPECT_GT(s.Count(), 200);
}

TEST(DrawToolFigures, ArcWithoutSegmentWhenStored)
{
    // P1 below and right of P0: the lower half of the ellipse centred
    // (150, 100), radii 50 and 50.
    FigureCanvas f;
    PaintToolFigure(f.C, dtFibonacciArc, {100, 100}, {150, 150}, f.F, TToolMode::Stored);
    int above = 0, below = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (f.On(x, y))
                (y < 98 ? above : below) += 1;
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 100);
    EXPECT_FALSE(f.On(125, 125)); // no segment P0-P1
    FigureCanvas p;
    PaintToolFigure(p.C, dtFibonacciArc, {100, 100}, {150, 150}, p.F, TToolMode::Preview);
    EXPECT_TRUE(p.On(125, 125));
    // Text only when stored.
    FigureCanvas t;
    PaintToolFigure(t.C, dtText, {10, 10}, {}, t.F, TToolMode::Preview, QStringLiteral("Hi"));
    EXPECT_EQ(t.Count(), 0);
    PaintToolFigure(t.C, dtText, {10, 10}, {}, t.F, TToolMode::Stored, QStringLiteral("Hi"));
    EXPECT_GT(t.Count(), 5);
}

TEST_F(LabelWindow, StoredObjectsFollowTheirBarsAndPrices)
{
    LoadBars(Gs);
    auto line = std::make_unique<XXLine>();
    line->Tool = dtPercentLevels;
    line->Color = int32_t(kInk);
    line->Bar1 = 2;
    line->Price1 = 12;
    line->Bar2 = 6;
    line->Price2 = 16;
    Gs.Drawings.push_back(std::move(line));
    Paint({"syline=close::colorred"}, 0, 10);
    const int titleH = LineH(), bottomH = LineH() / 2;
    const double yscale = (200 - titleH - bottomH) / (double(Gs.RangeMax) - Gs.RangeMin);
    // The range is kept in single precision: the row may differ by one.
    const int y0 = 200 - bottomH - int(std::trunc((12 - double(Gs.RangeMin)) * yscale));
    auto solidRows = [&] {
        int rows = 0;
        for (int y = y0 - 1; y <= y0 + 1; ++y) {
            int n = 0;
            for (int x = 60; x < 390; ++x)
                n += C.Pixel(x, y) == kInk;
            rows += n > 300;
        }
        return rows;
    };
    EXPECT_EQ(solidRows(), 1);
    Gs.ShowDrawings = false;
    Paint({"syline=close::colorred"}, 0, 10);
    EXPECT_EQ(solidRows(), 0);
}

TEST_F(LabelWindow, PeakLabelsWithLeaderWhenNoRoomAbove)
{
    LoadBars(Gs);
    Gs.IsPriceWindow = true;
    auto count = [&](TColor c) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                n += C.Pixel(x, y) == c;
        return n;
    };
    Paint({}, 0, 10);
    const int leaderBefore = count(0x00FFFF), peakInk = count(0x0080FF), troughInk = count(0x008000);
    Gs.ShowHighLow = true;
    Paint({}, 0, 10);
    EXPECT_GT(count(0x0080FF), peakInk);
    EXPECT_GT(count(0x008000), troughInk);
    // The highest high sits at the top of the range: its label moves to the
    // title row with a leader line.
    EXPECT_GT(count(0x00FFFF), leaderBefore);
    const TGS::TPeakLists l = Gs.FindPeaks(0, 12);
    EXPECT_EQ(l.Peaks, (std::vector<int>{0}));
    EXPECT_EQ(l.Troughs, (std::vector<int>{11}));
}
