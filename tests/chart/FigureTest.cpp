#include "GsFixture.h"
#include "UCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// The fixture bars in a 400 by 200 K-line window on black, 10 pixels a bar.
struct FigureFixture : ::testing::Test {
    TGS Gs;
    TGsErrors Errors;
    QImage Img{400, 200, QImage::Format_RGB32};
    TCanvas C{Img};

    void SetUp() override
    {
        Gs.Reporter = &Errors;
        Gs.IsTimeSharing = false;
        LoadBars(Gs);
    }
    void Paint(int first = 0, double bw = 10)
    {
        Img.fill(Qt::black);
        C.SetFont(QStringLiteral("Tahoma"), 9);
        C.SetBrushColor(0);
        Gs.PlotRect = QRect();
        Gs.PaintWindow(C, first, bw, -1, -1);
    }
    void PaintRecords(const QStringList& records, int first = 0, double bw = 10)
    {
        Gs.Outputs = records;
        Paint(first, bw);
    }
    // Colours found in the plot area, below the title row.
    std::set<TColor> PlotColours(int x0 = 56, int x1 = 400) const
    {
        std::set<TColor> out;
        for (int y = 20; y < 200; ++y)
            for (int x = x0; x < x1; ++x)
                out.insert(C.Pixel(x, y));
        return out;
    }
    int Count(TColor c, int x0, int x1, int y0 = 0, int y1 = 200) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += C.Pixel(x, y) == c;
        return n;
    }
    int X(int bar, int first = 0) const { return (bar - first) * 10 + 55; }
};

} // namespace

TEST_F(FigureFixture, EveryFigureOfAFormulaPaints)
{
    struct Case {
        const char* Formula;
        TColor Expected;
    } cases[] = {
        {"A:C,COLORRED", 0x0000FF},
        {"A:C,COLORGREEN,LINEDOT,LINETHICK2", 0x00FF00},
        {"PLOYLINE(C>O,C)", 0xFFFFFF},
        {"PARTLINE(C,COLORRED,COLORGREEN)", 0x00FF00},
        {"STICKLINE(C>O,O,C,COLORRED,COLORGREEN)", 0x0000FF},
        {"COLORSTICK(C-13,COLORRED,COLORGREEN)", 0x0000FF},
        {"VOLSTICK(V,O,C,COLORRED,COLORGREEN)", 0x00FF00},
        {"DRAWKLINE(H,L,O,C)", 0xFFFF00},
        {"DRAWICON(C>O,L,1)", 0x0000E6}, // the red of the arrow
        {"A:C,COLORRED;DRAWTEXT(C>O,H+1,'B')", 0x0000FF},
        {"TWR(C)", 0x0000FF},
        {"BTX(C)", 0x0221F7},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Gs.Compile(QString::fromLatin1(c.Formula))) << c.Formula << Gs.LastError.toStdString();
        Gs.ShowBar3d = false;
        Paint();
        EXPECT_TRUE(PlotColours().count(c.Expected)) << c.Formula;
        Gs.ShowBar3d = true;
        Gs.SmoothLines = true;
        Paint();
        EXPECT_GT(PlotColours().size(), 2u) << c.Formula;
        Gs.SmoothLines = false;
    }
    EXPECT_TRUE(Errors.Shown.isEmpty());
}

TEST_F(FigureFixture, IconsAndTextsOnlyWhereConditionIsOne)
{
    AddInput(Gs, "cond", {0, 2, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0});
    PaintRecords({"drawicon=cond,close,13"});
    EXPECT_EQ(Count(0x0000E6, 56, X(5)), 0);
    EXPECT_GT(Count(0x0000E6, X(5), X(5) + 16), 20);
    EXPECT_EQ(Count(0x0000E6, X(5) + 16, 400), 0);
    PaintRecords({"drawicon=cond,close,99"}); // no such picture: nothing
    EXPECT_EQ(PlotColours().count(0x0000E6), 0u);
    PaintRecords({"syline=close::colorred", "drawtext=cond,vol,'Hi'"});
    // The text takes the font colour left by the record before it; bar 5
    // holds the top volume, far above the close line.
    EXPECT_GT(Count(0x0000FF, X(5), X(5) + 20, 20, 40), 0);
    EXPECT_EQ(Count(0x0000FF, X(3), X(5), 20, 40), 0);
}

TEST_F(FigureFixture, PolylineBridgesFromAnEarlierBarAndIsWhite)
{
    AddInput(Gs, "cond", {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    PaintRecords({"ployline=cond,close::colorred"}, 5);
    // From bar 2 (left of the plot) to bar 7: the segment enters at the left edge.
    EXPECT_GT(Count(0xFFFFFF, 56, 60, 20), 0);
    EXPECT_EQ(Count(0x0000FF, 56, 400), 0);
    // Never true before the first visible bar: the line starts at its first bar.
    Gs.Inputs->Find("cond")->Values[2] = 0;
    Gs.Inputs->Find("cond")->Values[10] = 1;
    PaintRecords({"ployline=cond,close"}, 5);
    EXPECT_EQ(Count(0xFFFFFF, 56, X(7, 5), 20), 0);
    EXPECT_GT(Count(0xFFFFFF, X(7, 5), X(11, 5), 20), 0);
}

TEST_F(FigureFixture, TowerAndPatternBars)
{
    Gs.ShowBar3d = false;
    PaintRecords({"twr=close"}, 2);
    const std::set<TColor> bodies{0x0000FF, 0x00FF00};
    auto hasBody = [&](int x0) {
        for (TColor c : bodies)
            if (Count(c, x0, x0 + 8) > 0)
                return true;
        return false;
    };
    EXPECT_FALSE(hasBody(X(2, 2)));
    EXPECT_TRUE(hasBody(X(3, 2)));

    AddInput(Gs, "flat", std::vector<double>(12, 5.0));
    AddInput(Gs, "ref", std::vector<double>(12, 0.0));
    PaintRecords({"btx=flat", "syline=ref::colorblack"});
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(Count(0xFCFCFC, X(bar), X(bar) + 8) + Count(0x0221F7, X(bar), X(bar) + 8), 0) << bar;
    // All four equal: A, B, C and E are drawn, E last; D and F not.
    EXPECT_GT(Count(0xFCFCFC, X(4), X(4) + 8), 0);
    EXPECT_EQ(Count(0x03F163, 56, 400) + Count(0x00FFFF, 56, 400), 0);
}

TEST_F(FigureFixture, NarrowBarsAreDrawnPlainly)
{
    // Below one pixel per bar a volume bar is a one-pixel line to the base row.
    PaintRecords({"volstick=vol,open,close,colorred,colorgreen"}, 0, 0.5);
    EXPECT_GT(Count(0x00FF00, 55, 56, 20, 200), 10);
    EXPECT_EQ(Count(0x00FF00, 61, 400, 20, 200), 0);
    // CW below 2: zero sticks are lines even with the 3D look on.
    AddInput(Gs, "osc", {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1});
    PaintRecords({"colorstick=osc,colorred,colorgreen"}, 0, 2);
    EXPECT_GT(Count(0x0000FF, 55, 56), 0);
    EXPECT_GT(Count(0x00FF00, 57, 58), 0);
}

TEST_F(FigureFixture, HighestMarkerPointsAtTheFirstVisibleBar)
{
    TGS gs;
    AddInput(gs, "high", {30, 20, 21, 22});
    AddInput(gs, "low", {10, 11, 12, 13});
    AddInput(gs, "open", {15, 15, 15, 15});
    AddInput(gs, "close", {16, 14, 16, 14});
    gs.IsTimeSharing = false;
    gs.Outputs = QStringList{"drawkline=high,low,open,close"};
    Img.fill(Qt::black);
    C.SetBrushColor(0);
    gs.PaintWindow(C, 0, 10, -1, -1);
    // The marker runs from the wick top of bar 0 down and right by (15, 20),
    // then 45 pixels on to the right.
    int top = -1;
    for (int y = 0; y < 200 && top < 0; ++y)
        if (C.Pixel(55 + 4, y) == 0xFFFF00 || C.Pixel(55 + 4, y) == 0x5050FF)
            top = y;
    ASSERT_GE(top, 0);
    EXPECT_EQ(C.Pixel(55 + 4 + 50, top + 20), 0xFFFF00u);
    EXPECT_EQ(C.Pixel(55 + 4 + 60, top + 20), 0u);
}

TEST(SmoothLine, BlendsStraddlingPixelsAndClips)
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    TCanvas c(img);
    TGS::DrawSmoothLine(c, 0, 0, 4, 2, 0xC8C8C8);
    EXPECT_EQ(c.Pixel(0, 0), 0xC8C8C8u);
    EXPECT_EQ(c.Pixel(1, 0), 0x646464u); // half of 200 each
    EXPECT_EQ(c.Pixel(1, 1), 0x646464u);
    EXPECT_EQ(c.Pixel(2, 1), 0xC8C8C8u);
    EXPECT_EQ(c.Pixel(4, 2), 0xC8C8C8u); // both ends included
    // Steep and far: only the rows on the image are walked.
    TGS::DrawSmoothLine(c, 10, 0, 11, 2000000000, 0xFFFFFF);
    EXPECT_EQ(c.Pixel(10, 9), 0xFFFFFFu);
    TGS::DrawSmoothLine(c, 15, 2, 15, 6, 0x00FF00);
    EXPECT_EQ(c.Pixel(15, 5), 0x00FF00u);
    EXPECT_EQ(c.Pixel(15, 6), 0u);
}

TEST(BarBody, FlatAndGradientBodies)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    TCanvas c(img);
    TGS gs;
    c.SetBrushColor(0x00FF00);
    gs.ShowBar3d = false;
    gs.DrawBarBody(c, 2, 10, 6, 10, 0x00FF00); // flat: two rows above
    EXPECT_EQ(c.Pixel(2, 8), 0x00FF00u);
    EXPECT_EQ(c.Pixel(5, 9), 0x00FF00u);
    EXPECT_EQ(c.Pixel(2, 10), 0u);
    gs.ShowBar3d = true;
    gs.DrawBarBody(c, 10, 15, 14, 5, 0x0000FF);
    EXPECT_EQ(c.Pixel(10, 5), 0x0000FFu);
    EXPECT_EQ(c.Pixel(10, 14), 0x0000FFu);
    EXPECT_NE(c.Pixel(13, 10), 0x0000FFu); // darker to the right
    EXPECT_EQ(c.Pixel(12, 5), 0x0000FFu); // the line along row Bottom
    EXPECT_NE(c.Pixel(13, 5), 0x0000FFu);
    EXPECT_EQ(c.Pixel(12, 15), 0u);
}

TEST_F(FigureFixture, CloseDotsWithoutTheOtherPrices)
{
    TGS gs;
    AddInput(gs, "close", {10, 12, 11, 13});
    gs.IsTimeSharing = false;
    gs.IsPriceWindow = true;
    gs.Outputs = QStringList{"syline=close::colorblack"};
    Img.fill(Qt::black);
    C.SetBrushColor(0);
    gs.PaintWindow(C, 0, 10, -1, -1);
    EXPECT_FALSE(gs.Outputs.first().startsWith("drawkline")); // no candles to insert
    // Bar 1 rises: a red dot; bar 2 falls: a cyan one; bar 0 keeps the first pen.
    EXPECT_GT(Count(0x0000FF, X(1), X(1) + 8, 20), 10);
    EXPECT_GT(Count(0xFFFF00, X(2), X(2) + 8, 20), 10);
    EXPECT_GT(Count(0xFFFF00, X(0), X(0) + 8, 20), 10);
    EXPECT_EQ(Count(0xFFFF00, X(1), X(1) + 8, 20), 0);
    // One pixel a bar: no dots.
    Img.fill(Qt::black);
    gs.PaintWindow(C, 0, 1, -1, -1);
    EXPECT_EQ(Count(0xFFFF00, 55, 60, 20) + Count(0x0000FF, 55, 60, 20), 0);
}

TEST_F(FigureFixture, BarStyleDrawsTicksInsteadOfBodies)
{
    Gs.IsPriceWindow = true;
    Gs.ShowBar3d = false;
    Gs.ShowHighLow = false;
    const QStringList candles{"drawkline=high,low,open,close"};
    // Bar 10 falls (16 -> 14), away from the high and low markers: a filled cyan body as a candle.
    PaintRecords(candles);
    EXPECT_GT(Count(0xFFFF00, X(10) + 1, X(10) + 2, 20), 3);
    Gs.KStyle = 1;
    PaintRecords(candles);
    // As a bar: one row of the close tick on the left, the open tick on the right.
    EXPECT_EQ(Count(0xFFFF00, X(10) + 1, X(10) + 2, 20), 1);
    EXPECT_EQ(Count(0xFFFF00, X(10) + 6, X(10) + 7, 20), 1);
    EXPECT_GT(Count(0xFFFF00, X(10) + 4, X(10) + 5, 20), 3); // the wick
}
