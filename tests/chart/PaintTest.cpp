/*
 * Paints chart windows into an image in memory and checks single pixels, pixel counts and the
 * state the painter leaves behind. PaintFixture loads the twelve bars, resets canvas and layout
 * before each paint and repeats the painter's geometry, so a test can turn a price and a bar into
 * a pixel. Colours keep red in the low byte, so 0x0000FF is red. A change to margins, scale width
 * or rounding in the painter has to be followed in the fixture's helpers. Number formats, line
 * attributes and input series are tested directly, without painting a window.
 */
#include "GsFixture.h"
#include "UCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The dark red of scale frames, ticks and grid lines.
constexpr TColor kLine = 0x000080;

// A 400 by 200 window on black, the twelve fixture bars 10 pixels wide.
struct PaintFixture : ::testing::Test {
    TGS Gs;
    TGsErrors Errors;
    // Must stay declared before the canvas, which is built on it; members are initialised in the
    // order of declaration.
    QImage Img{400, 200, QImage::Format_RGB32};
    TCanvas C{Img};
    int LineH = 0;

    void SetUp() override
    {
        // Messages are collected instead of shown, so a test can check that painting raised none.
        Gs.Reporter = &Errors;
        Gs.IsTimeSharing = false;
        LoadBars(Gs);
        Reset();
    }
    // Clears the image and puts font, brush and pen back, so one paint cannot colour the next. The
    // font has to be set before the line height is measured.
    void Reset()
    {
        Img.fill(Qt::black);
        C.SetFont(QStringLiteral("Tahoma"), 9);
        C.SetBrushColor(0);
        C.PenColor = 0;
        LineH = C.TextHeight(QStringLiteral("H")) + 2;
    }
    void Paint(const QStringList& records, int first = 0, double bw = 10, int cx = -1, int cy = -1)
    {
        Reset();
        Gs.Outputs = records;
        // The layout starts from the old PlotRect, so without this a second paint would be placed
        // relative to the first.
        Gs.PlotRect = QRect();
        Gs.PaintWindow(C, first, bw, cx, cy);
    }
    // Without a title or a date axis, half a text line stays free as a margin.
    int TitleH() const { return Gs.ShowTitle ? LineH : LineH / 2; }
    int BottomH() const { return Gs.ShowDateAxis ? 18 : LineH / 2; }
    int LeftW() const { return Gs.ShowLeftScale ? 55 : 0; }
    int PlotRight() const { return Img.width() - (Gs.ShowRightScale ? 55 : 0); }
    // The row of v for the range (max, min) as the painter computes it.
    int Y(double v, double max, double min) const
    {
        // Pixels per unit of value. Rows count downwards, so min lands on the bottom edge of the
        // plot and max near the title's lower edge.
        const double scale = (Img.height() - TitleH() - BottomH()) / (max - min);
        return Img.height() - BottomH() - int(std::trunc((v - min) * scale));
    }
    // With the left scale shown, bar 3 at 10 pixels a bar starts at 3 * 10 + 55 = 85.
    int X(int bar, int first = 0, double bw = 10) const { return int(std::trunc((bar - first) * bw)) + LeftW(); }
    // Counts pixels of exactly this colour; x1 and y1 are excluded.
    int CountIn(TColor c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += C.Pixel(x, y) == c;
        return n;
    }
};

} // namespace

TEST(ScaleFormat, DivisorAndFormat)
{
    TGS gs;
    gs.Digits = 2;
    struct Case {
        double Max;
        double Divisor;
        const char* Fmt;
    } cases[] = {
        {12.5, 1, "%2.2f"},          {99999, 1, "%5.2f"},           {123456, 1, "%7.2f"},
        {1234567, 1, "%7.2f"},       {123456789, 100, "%7.2f"},     {12345678901.0, 10000, "%7.2f"},
        {-1234567, 10, "%7.2f"},     {999999999999.0, 100000, "%7.2f"}, {1234567890123.0, 1, "%8.2f"},
        {0.4, 1, "%1.2f"},
    };
    // The divisor grows in powers of ten until the integer part, sign included, fits seven
    // characters: 123456789 / 100 leaves seven digits, and -1234567 needs 10 because of its minus
    // sign. With thirteen digits the divisor stays 1 and the format gets wider.
    for (const Case& c : cases) {
        double divisor = 0;
        QString fmt;
        gs.ScaleFormat(7, c.Max, divisor, fmt);
        EXPECT_EQ(divisor, c.Divisor) << c.Max;
        EXPECT_EQ(fmt, QString::fromLatin1(c.Fmt)) << c.Max;
    }
    gs.Digits = 1000000; // a server value out of reason keeps the format sane
    double divisor = 0;
    QString fmt;
    gs.ScaleFormat(7, 5, divisor, fmt);
    // The decimals are capped at 15.
    EXPECT_EQ(fmt, "%1.15f");
}

TEST(LineAttrs, Words)
{
    TGS gs;
    QImage img(4, 4, QImage::Format_RGB32);
    TCanvas c(img);
    struct Case {
        const char* Attrs;
        TPenStyle Style;
        int Width;
        TColor Colour;
    } cases[] = {
        {"", TPenStyle::Solid, 1, 0xFFFFFF},
        {"linedash", TPenStyle::Dash, 1, 0xFFFFFF},
        {"linedot", TPenStyle::Dot, 1, 0xFFFFFF},
        {"linedashdot", TPenStyle::DashDot, 1, 0xFFFFFF},
        {"linedashdotdot", TPenStyle::DashDotDot, 1, 0xFFFFFF},
        {"colorred,linethick3", TPenStyle::Solid, 3, 0x0000FF},
        {"linethick0,linethickx", TPenStyle::Solid, 1, 0xFFFFFF},
        {"colorstick", TPenStyle::Solid, 1, 0xFFFFFF},
        {"color00ff00,linethick9,linedot", TPenStyle::Dot, 9, 0x00FF00},
        {",colorred", TPenStyle::Solid, 1, 0xFFFFFF},
    };
    for (const Case& k : cases) {
        // Starts from values that are not the defaults, so each call has to set style, width and
        // brush itself even for an empty attribute text.
        c.PenWidth = 5;
        c.PenStyle = TPenStyle::Dot;
        c.SetBrushColor(1);
        gs.ApplyLineAttrs(c, QString::fromLatin1(k.Attrs));
        EXPECT_EQ(c.PenStyle, k.Style) << k.Attrs;
        EXPECT_EQ(c.PenWidth, k.Width) << k.Attrs;
        EXPECT_EQ(c.PenColor, k.Colour) << k.Attrs;
        EXPECT_TRUE(c.BrushClear);
    }
    // Only a colour word sets the font colour. The last case falls back to a white pen, yet the
    // font keeps the green of the case before.
    EXPECT_EQ(c.FontColor, 0x00FF00u);
}

TEST(InputSeries, SetSeriesAndPutValue)
{
    TGS gs;
    const double v[] = {1, 2, 3};
    Tbian* s = gs.SetSeries("Close", v, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Name, "close");
    // Names ignore case, and setting an existing series appends: 3 + 2 values make 5, the last
    // being v[1] = 2.
    EXPECT_EQ(gs.SetSeries("CLOSE", v, 2), s);
    EXPECT_EQ(s->Count, 5);
    EXPECT_EQ(s->Values[4], 2);
    EXPECT_EQ(gs.BarCount(), 5);
    // False replaces the last bar, true adds one; on a series that does not exist yet, even false
    // creates its first bar.
    EXPECT_EQ(gs.PutValue("close", false, 9), s);
    EXPECT_EQ(s->Values[4], 9);
    gs.PutValue("close", true, 7);
    EXPECT_EQ(s->Count, 6);
    Tbian* fresh = gs.PutValue("Vol", false, 4);
    EXPECT_EQ(fresh->Count, 1);
    EXPECT_TRUE(gs.LastError.isEmpty());

    std::vector<double> big(20000, 1.0);
    // Added to the 6 values already there, this makes 20005.
    gs.SetSeries("close", big.data(), 19999);
    EXPECT_EQ(gs.LastError, "数据长度大于 15000 溢出!");
    EXPECT_EQ(s->Count, 6);
    // Within the count limit but beyond the storage: refused whole.
    gs.LastError.clear();
    gs.SetSeries("close", big.data(), 19998);
    EXPECT_EQ(gs.LastError, "数据长度大于 15000 溢出!");
    EXPECT_EQ(s->Count, 6);
    // 6 + 19993 = 19999 is accepted, and then a single further value is refused without changing
    // the count.
    gs.SetSeries("close", big.data(), 19993);
    EXPECT_EQ(s->Count, 19999);
    gs.LastError.clear();
    gs.PutValue("close", true, 1);
    EXPECT_EQ(gs.LastError, "数据长度大于 15000 溢出!");
    EXPECT_EQ(s->Count, 19999);
}

TEST_F(PaintFixture, LayoutOutputsAndScaleFrame)
{
    // Stands for a plot above this one that ended at row 100; the expected top and bottom below
    // are shifted by that.
    Gs.PlotRect.setCoords(0, 100, 0, 100);
    Img.fill(Qt::black);
    Gs.Outputs = QStringList{"syline=close::colorred"};
    Gs.PaintWindow(C, -3, 10, -1, -1);
    EXPECT_EQ(Gs.PlotRect.left(), 55);
    EXPECT_EQ(Gs.PlotRect.top(), 100 + LineH);
    EXPECT_EQ(Gs.PlotRect.right(), 401);
    EXPECT_EQ(Gs.PlotRect.bottom(), 100 + 200 - LineH / 2 - 1);
    // The first bar -3 is pulled up to 0.
    EXPECT_EQ(Gs.PaintedLeftBar, 0);
    EXPECT_EQ(Gs.PaintedBarWidth, 10.f);
    // The maximum gets 0.2 percent of headroom, 17 * 1.002 = 17.034, while the minimum stays as it
    // is.
    EXPECT_FLOAT_EQ(Gs.RangeMax, float(17 * 1.002));
    EXPECT_FLOAT_EQ(Gs.RangeMin, 10.f);
    // The left scale frame (0, 0, 56, 200) in the line colour.
    EXPECT_EQ(C.Pixel(0, 1), kLine);
    EXPECT_EQ(C.Pixel(55, 1), kLine);
    EXPECT_EQ(C.Pixel(30, 199), kLine);
    EXPECT_EQ(C.Pixel(56, 1), 0u);
}

TEST_F(PaintFixture, GridTicksAndDottedLines)
{
    Gs.ShowRightScale = true;
    Paint({"syline=close::colorred"});
    const int plotH = 200 - TitleH() - BottomH();
    // Integer division keeps the lines at least 40 pixels apart. A plot 170 pixels high gets n = 4
    // and a step of 42.5, so its lines lie at 0, 42, 85, 127 and 170 below the title.
    const int n = plotH / 40;
    ASSERT_GT(n, 0);
    const double step = double(plotH) / n;
    for (int k = 0; k <= n; ++k) {
        const int y = int(k * step) + TitleH();
        EXPECT_EQ(CountIn(kLine, PlotRight() + 1, y, PlotRight() + 6, y + 1), 5) << k;
        // Dotted: part of the row, not all of it, in the plot's free right part.
        const int dots = CountIn(kLine, 200, y, PlotRight(), y + 1);
        EXPECT_GT(dots, 20) << k;
        EXPECT_LT(dots, PlotRight() - 200) << k;
    }
}

TEST_F(PaintFixture, LastCloseLineAndConstantLine)
{
    Gs.IsPriceWindow = true;
    // No candles, so the range comes from the closes alone, 10 to 17.034.
    Gs.DrawK = 0;
    Paint({"syline=close::colorred", "syline=12::coloryellow,"});
    const double max = 17 * 1.002, min = 10;
    const int y = Y(17, max, min);
    // The line at the last close, 17, runs on to the right edge, far beyond the last bar, and is
    // one pixel high.
    EXPECT_EQ(C.Pixel(300, y), 0xC0C0C0u);
    EXPECT_EQ(C.Pixel(PlotRight() - 1, y), 0xC0C0C0u);
    EXPECT_NE(C.Pixel(300, y + 1), 0xC0C0C0u);
    const int y12 = Y(12, max, min);
    EXPECT_EQ(C.Pixel(55, y12), 0x00FFFFu);
    EXPECT_EQ(C.Pixel(300, y12), 0x00FFFFu);
    // A constant adds nothing to the range: 50 lies far above the plot.
    Paint({"syline=close::colorred", "syline=50::coloryellow,"});
    EXPECT_FLOAT_EQ(Gs.RangeMax, float(max));
    EXPECT_EQ(CountIn(0x00FFFF, 56, 0, 400, 200), 0);
}

TEST_F(PaintFixture, CandleColoursAndHeadRecord)
{
    Gs.IsPriceWindow = true;
    Gs.ShowBar3d = false;
    Gs.ShowHighLow = false;
    Paint({"syline=close::colorred"});
    // Painting a price window puts the candle record at the head of Outputs. Feeding that list
    // back in shows that an existing record is not added again.
    ASSERT_EQ(Gs.Outputs.first(), "drawkline=high,low,open,close");
    Paint(Gs.Outputs);
    EXPECT_EQ(Gs.Outputs.size(), 2); // inserted once
    // Candles widen the range to highs and lows: bar 11 has 17 + 1 = 18, bar 0 has 9 - 1 = 8.
    const double max = 18 * 1.002, min = 8; // high of bar 11, low of bar 0
    // Bar 0 rises (9 -> 10): outlined in $5050FF, hollow.
    const int yo = Y(9, max, min), yc = Y(10, max, min);
    EXPECT_EQ(C.Pixel(X(0), (yo + yc) / 2), 0x5050FFu);
    EXPECT_EQ(C.Pixel(X(0) + 1, (yo + yc) / 2), 0u);
    // Bar 3 falls (12 -> 11): filled with $FFFF00.
    const int fo = Y(12, max, min), fc = Y(11, max, min);
    EXPECT_EQ(C.Pixel(X(3) + 1, (fo + fc) / 2), 0xFFFF00u);
    // Bar 1 has open = close: a rectangle one pixel high.
    const int y1 = Y(11, max, min);
    EXPECT_EQ(C.Pixel(X(1) + 1, y1), 0xFFFF00u);
    EXPECT_NE(C.Pixel(X(1) + 1, y1 + 1), 0xFFFF00u);

    Gs.ShowBar3d = true;
    Paint({"drawkline=high,low,open,close"});
    // Gradient bodies start with their colour in the left column.
    EXPECT_EQ(C.Pixel(X(0), (yo + yc) / 2), 0x0000FFu);
    EXPECT_EQ(C.Pixel(X(3), (fo + fc) / 2), 0xFFFF00u);
    EXPECT_NE(C.Pixel(X(3) + 7, (fo + fc) / 2), 0xFFFF00u);
    // Open = close: a flat line in the down colour.
    EXPECT_EQ(C.Pixel(X(1) + 1, y1), 0xFFFF00u);
}

TEST_F(PaintFixture, TinyWindowEndsEarly)
{
    Gs.ShowDateAxis = true;
    Gs.StkName = "XAUUSD";
    Img = QImage(300, 10, QImage::Format_RGB32);
    Img.fill(Qt::black);
    C.SetBrushColor(0);
    Gs.Outputs = QStringList{"syline=close::colorred"};
    // A marker value: it survives only if the painter returns before working out the range. Title
    // and date axis leave no plot height in 10 rows.
    Gs.RangeMax = 123;
    Gs.PaintWindow(C, 0, 10, -1, -1);
    EXPECT_EQ(Gs.RangeMax, 123.f);
    EXPECT_EQ(CountIn(0x0000FF, 0, 0, 300, 10), 0);
    EXPECT_GT(CountIn(0xFFFFFF, 57, 0, 300, 10), 0); // the title in inverted background
}

TEST_F(PaintFixture, RangeRules)
{
    // STICK followed by a further attribute lowers a positive minimum to 0.
    Paint({"syline=close::stick,colorred"});
    // The position of the word matters: as the last attribute, in the next paint, it leaves the
    // minimum at 10.
    EXPECT_EQ(Gs.RangeMin, -0.001f);
    Paint({"syline=close::colorred,stick"});
    EXPECT_EQ(Gs.RangeMin, 10.f);
    // Values between 0 and 0.0001: Max 0, Min -0.001.
    AddInput(Gs, "tiny", std::vector<double>(12, 0.00005));
    Paint({"syline=tiny::colorred"});
    EXPECT_EQ(Gs.RangeMax, 0.f);
    EXPECT_EQ(Gs.RangeMin, -0.001f);
    // A window of texts only takes its range from their prices.
    Paint({"drawtext=close,vol,'x'"});
    // The second argument is the price. Volumes run from 200 to 1500, so the top is 1500 * 1.002 =
    // 1503.
    EXPECT_FLOAT_EQ(Gs.RangeMax, float(1500 * 1.002));
    EXPECT_EQ(Gs.RangeMin, 200.f);
    // NoValue, NaN and infinities stay out of the range.
    std::vector<double> odd(12, 5.0);
    // Bars 2 to 5 hold the unusable values. What remains of this series is 5 and 7, so it sets the
    // minimum, and the closes used as stick ends set the maximum.
    odd[2] = NoValue;
    odd[3] = std::numeric_limits<double>::quiet_NaN();
    odd[4] = std::numeric_limits<double>::infinity();
    odd[5] = -std::numeric_limits<double>::infinity();
    odd[6] = 7;
    AddInput(Gs, "odd", odd);
    Paint({"syline=odd::colorred", "stickline=odd,close,colorred,colorgreen", "partline=odd,colorred,colorgreen"});
    EXPECT_FLOAT_EQ(Gs.RangeMax, float(17 * 1.002));
    EXPECT_EQ(Gs.RangeMin, 5.f);
    // Smoothing has to cope with the same gaps and still draw something.
    Gs.SmoothLines = true;
    Paint({"syline=odd::colorred", "ployline=close,odd"});
    EXPECT_GT(CountIn(0x0000FF, 56, 0, 400, 200), 0);
}

TEST_F(PaintFixture, MissingPriceSeriesIsLoggedNotShown)
{
    Paint({"syline=close::colorred", "drawicon=close,nosuch,1", "drawtext=close,nosuch,'a'"});
    // The unknown name ends up in LastError only, so repainting does not bring up a message each
    // time.
    EXPECT_TRUE(Errors.Shown.isEmpty());
    EXPECT_EQ(Gs.LastError, "变量名: nosuch 没有定义!");
}

TEST_F(PaintFixture, TitleValuesFollowTheTitle)
{
    Gs.StkName = "AB";
    Paint({"syline=close::colorred"});
    // "CLOSE:17.00" in the record's colour, right of the title, in the title row.
    EXPECT_GT(CountIn(0x0000FF, 60, 0, 400, LineH), 5);
    Gs.ShowTitle = false;
    Paint({"syline=close::colorred"});
    EXPECT_EQ(CountIn(0x0000FF, 60, 0, 400, 2), 0);
    EXPECT_EQ(CountIn(0xFFFFFF, 56, 0, 400, TitleH()), 0);
}

TEST_F(PaintFixture, HugeValuesUseTheDivisorBox)
{
    // Nine digits are too long for the scale labels, so a divisor is needed; ScaleFormat gives 100
    // for this value at width 7.
    AddInput(Gs, "big", std::vector<double>(12, 123456789.0));
    Paint({"syline=big::colorred"});
    // The box (1, H - LineH - 2, LeftW, H - 1) in red.
    EXPECT_EQ(C.Pixel(1, 200 - LineH - 2), 0x0000FFu);
    // The box's right and bottom limits are exclusive, so its last corner is one pixel inside
    // each: 55 - 1 and 199 - 1.
    EXPECT_EQ(C.Pixel(54, 198), 0x0000FFu);
}

TEST_F(PaintFixture, TitleValueFollowsTheCrossHair)
{
    // Returns a copy of the title row, since the next paint overwrites the image. With cy = -2, cx
    // is a bar number; otherwise it is a pixel column.
    auto paint = [&](bool cursor, int cx, int cy) {
        Gs.ShowCursor = cursor;
        Paint({"syline=close::colorred"}, 0, 10, cx, cy);
        return Img.copy(0, 0, 400, LineH);
    };
    const QImage last = paint(false, -1, -1);
    // The keyboard cross-hair beyond the last bar sits on the last bar.
    EXPECT_EQ(paint(true, 100, -2), last);
    // Bar 0 closes at 10 and the last bar at 17, so the title rows must differ.
    EXPECT_NE(paint(true, 0, -2), last);
    // A mouse cross-hair gives an x: bar 0 lies at 55..64.
    EXPECT_EQ(paint(true, 60, 50), paint(true, 0, -2));
    // A column left of the plot falls back to the last bar.
    EXPECT_EQ(paint(true, -1, 50), last);
}
