/*
 * Draws into small images with the canvas, the gradient filler and the icon loader, then reads
 * pixels back to pin down edges, clipping and colours. The canvas tests share one black 60 by 48
 * image through CanvasFixture and draw in stages, so a later check may depend on what an earlier
 * call left there. The random line test and the text test instead fill a pair of images, one by
 * the canvas and one by a reference (WalkLine or QPainter), and want them equal. TColor keeps red
 * in its low byte and QRgb keeps blue there, so 0x0000FF on the canvas equals qRgb(255, 0, 0) in
 * an image.
 */
#include "UCanvas.h"
#include "UChartIcons.h"
#include "UGradientFill.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct CanvasFixture : ::testing::Test {
    QImage Img{60, 48, QImage::Format_RGB32};
    // Built from Img, so it has to stay declared below it: members are constructed in the order of
    // declaration.
    TCanvas C{Img};
    void SetUp() override { Img.fill(Qt::black); }
    // Counts over a half-open box: column x1 and row y1 are left out, as with the canvas's own
    // rectangles.
    int CountIn(TColor c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += C.Pixel(x, y) == c;
        return n;
    }
    int CountColour(TColor c) const
    {
        int n = 0;
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                n += C.Pixel(x, y) == c;
        return n;
    }
};

} // namespace

TEST_F(CanvasFixture, LineStopsOnePixelShortOfItsEnd)
{
    C.PenColor = 0x0000FF;
    C.MoveTo(2, 5);
    C.LineTo(10, 5);
    EXPECT_EQ(C.Pixel(2, 5), 0x0000FFu);
    EXPECT_EQ(C.Pixel(9, 5), 0x0000FFu);
    EXPECT_EQ(C.Pixel(10, 5), 0u);
    // Columns 2 to 9 make 8 pixels; painting the end as well would make 9.
    EXPECT_EQ(CountColour(0x0000FF), 8);
    // The pen stays at the end point: the next line starts there.
    C.LineTo(10, 8);
    // The second line paints rows 5 to 7 of column 10, so the pixel the first line left black is
    // now filled by the next line's start.
    EXPECT_EQ(C.Pixel(10, 5), 0x0000FFu);
    EXPECT_EQ(C.Pixel(10, 8), 0u);
}

TEST_F(CanvasFixture, RectangleExcludesRightAndBottomEdge)
{
    C.PenColor = 0x00FF00;
    C.SetBrushColor(0xFF0000);
    // Covers columns 2 to 6 and rows 3 to 8. The pen takes the outermost ring, which leaves
    // columns 3 to 5 and rows 4 to 7 for the brush.
    C.Rectangle(2, 3, 7, 9);
    EXPECT_EQ(C.Pixel(2, 3), 0x00FF00u);
    EXPECT_EQ(C.Pixel(6, 8), 0x00FF00u);
    EXPECT_EQ(C.Pixel(7, 5), 0u);
    EXPECT_EQ(C.Pixel(4, 9), 0u);
    EXPECT_EQ(C.Pixel(4, 5), 0xFF0000u);
    C.BrushClear = true;
    C.Rectangle(20, 3, 25, 9);
    EXPECT_EQ(C.Pixel(22, 5), 0u);
    C.FillRect(30, 20, 30, 25); // empty
    // The 12 pixels are the inside of the first rectangle, so neither the hollow rectangle nor the
    // fill of zero width may have added brush colour.
    EXPECT_EQ(CountColour(0xFF0000), 3 * 4);
}

TEST_F(CanvasFixture, FarAndHugeCoordinatesAreClipped)
{
    C.PenColor = 0xFFFFFF;
    C.MoveTo(5, 5);
    C.LineTo(5, 2000000000);
    // The line runs off the bottom, so the visible part reaches the last row; the excluded end
    // point is far outside.
    for (int y = 5; y < Img.height(); ++y)
        ASSERT_EQ(C.Pixel(5, y), 0xFFFFFFu) << y;
    C.PenWidth = 3;
    C.MoveTo(-2000000000, -2000000000);
    // The two ends lie 4000000000 apart on each axis, more than a 32-bit int can hold, so a plain
    // int difference would overflow. The wide pen takes the same extremes through its own case.
    C.LineTo(2000000000, 2000000000);
    C.SetBrushColor(0x00FF00);
    C.Rectangle(-kCanvasFar, 10, kCanvasFar, kCanvasFar);
    C.StretchDraw(-1000000, 0, 1000000, 3, QImage(2, 2, QImage::Format_RGB32));
    C.TextOut(-kCanvasFar, 5, QStringLiteral("x"));
    // Lies inside the huge rectangle, whose top border is near row 10, and clear of the stretched
    // picture in rows 0 to 2. It shows that the brush still fills the visible part of a shape with
    // far corners.
    EXPECT_EQ(C.Pixel(20, 20), 0x00FF00u);
}

TEST_F(CanvasFixture, TextCellFilledOnlyWithSolidBrush)
{
    C.SetFont(QStringLiteral("Tahoma"), 8);
    C.FontColor = 0xFFFFFF;
    C.SetBrushColor(0x0000FF);
    const int w = C.TextWidth(QStringLiteral("中文")), h = C.TextHeight(QStringLiteral("中文"));
    ASSERT_GT(w, 8); // a CJK face answers for the Chinese text
    C.TextOut(1, 1, QStringLiteral("中文"));
    EXPECT_EQ(C.Pixel(1, 1), 0x0000FFu);
    // The cell starts at (1, 1) and is w by h, so (w, h) is its last pixel and column w + 1 is the
    // first one outside.
    EXPECT_EQ(C.Pixel(w, h), 0x0000FFu);
    EXPECT_EQ(C.Pixel(w + 1, 1), 0u);
    EXPECT_GT(CountColour(0xFFFFFF), 0);
    C.BrushClear = true;
    // Starts below the first cell, which ends at row h, so the black corner checked next can't be
    // confused with the earlier fill.
    C.TextOut(1, h + 4, QStringLiteral("中"));
    EXPECT_EQ(C.Pixel(1, h + 4), 0u);
}

TEST_F(CanvasFixture, DrawKeepsBottomLeftColourTransparentAndStretchKeepsOrder)
{
    QImage pic(3, 2, QImage::Format_RGB32);
    pic.fill(qRgb(10, 20, 30));
    // The bottom left pixel (0, 1) keeps the fill colour, which makes that colour the transparent
    // one; the red pixel differs from it and must be drawn, at (4 + 2, 4 + 0).
    pic.setPixel(2, 0, qRgb(255, 0, 0));
    C.Draw(4, 4, pic);
    EXPECT_EQ(C.Pixel(6, 4), 0x0000FFu);
    EXPECT_EQ(CountColour(0x0000FF), 1);
    // Corners in either order; columns keep their left-to-right order.
    QImage strip(2, 1, QImage::Format_RGB32);
    strip.setPixel(0, 0, qRgb(0, 255, 0));
    strip.setPixel(1, 0, qRgb(0, 0, 255));
    // The bottom comes before the top here, and the area is still columns 10 to 13 and rows 10 to
    // 19. Two source columns spread over four: 10 and 11 are green, 12 and 13 blue.
    C.StretchDraw(10, 20, 14, 10, strip);
    EXPECT_EQ(C.Pixel(10, 10), 0x00FF00u);
    EXPECT_EQ(C.Pixel(11, 19), 0x00FF00u);
    EXPECT_EQ(C.Pixel(13, 15), 0xFF0000u);
    EXPECT_EQ(C.Pixel(14, 15), 0u);
    EXPECT_EQ(C.Pixel(12, 20), 0u);
}

TEST_F(CanvasFixture, EllipseAndArc)
{
    C.PenColor = 0x00FF00;
    C.SetBrushColor(0x0000FF);
    // The box spans pixels 0 to 10, so (5, 5) is the middle, the corner stays outside the curve
    // and column 11 is already excluded.
    C.Ellipse(0, 0, 11, 11);
    EXPECT_EQ(C.Pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(C.Pixel(0, 0), 0u);
    EXPECT_EQ(C.Pixel(11, 5), 0u);
    // The upper half of a circle: from the right radial to the left one.
    C.Arc(20, 0, 41, 21, 41, 10, 20, 10);
    // Rows 8 to 12, where the arc's two ends lie, are left out of both counts, so rounding at the
    // ends can't decide the result.
    EXPECT_GT(CountIn(0x00FF00, 20, 0, 41, 8), 10);
    EXPECT_EQ(CountIn(0x00FF00, 20, 13, 41, 21), 0);
}

TEST(GradientFill, Styles)
{
    // 4 by 2 from black to (200, 100, 40): channel = round_even(t x value).
    struct Case {
        int Style, X, Y;
        // The expected share of the second colour at (X, Y). For style 1 at x = 3 it is 3 / 4,
        // giving (150, 75, 30). For style 5 at (1, 1) it is the mean of 1 / 4 and 1 / 2, so 0.375;
        // styles 6 to 8 reach the same value with one or both axes counted from the far edge.
        double T;
    } cases[] = {
        {0, 3, 1, 0},        {1, 0, 0, 0},         {1, 3, 1, 0.75},       {2, 0, 0, 1},
        {2, 3, 0, 0.25},     {3, 2, 0, 0},         {3, 2, 1, 0.5},        {4, 1, 0, 1},
        {4, 1, 1, 0.5},      {5, 1, 1, 0.375},     {6, 1, 0, 0.375},      {7, 2, 1, 0.375},
        {8, 2, 0, 0.375},    {5, 0, 0, 0},         {8, 3, 1, 0},
    };
    const TColor to = RGBColor(200, 100, 40);
    for (const Case& c : cases) {
        QImage img(4, 2, QImage::Format_RGB32);
        // White matches none of the expected colours, whose channels stay within (200, 100, 40),
        // so a pixel the fill skipped is noticed.
        img.fill(Qt::white);
        GradientFill(&img, 0, to, c.Style);
        const QRgb p = img.pixel(c.X, c.Y);
        // The expected colour comes from GradientColor too, so this checks the share for each
        // position; the rounding is checked on its own after the loop.
        EXPECT_EQ(FromQColor(QColor(p)), GradientColor(0, to, c.T)) << "style " << c.Style << " at " << c.X << ',' << c.Y;
    }
    // The exact values are 0.5, 1.5 and 2.5; rounding halves up would give 1, 2 and 3.
    EXPECT_EQ(GradientColor(0, RGBColor(1, 3, 5), 0.5), RGBColor(0, 2, 2)); // halves go to the even neighbour
}

TEST(GradientFill, CentreAndNothingCases)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    GradientFill(&img, RGBColor(0, 0, 0), RGBColor(255, 255, 255), 9);
    // The edges carry Color2 and the centre runs towards Color1.
    const TColor black = 0, white = RGBColor(255, 255, 255);
    EXPECT_EQ(FromQColor(QColor(img.pixel(0, 4))), white);
    EXPECT_EQ(FromQColor(QColor(img.pixel(4, 0))), white);
    EXPECT_EQ(FromQColor(QColor(img.pixel(7, 7))), white);
    // The expected shares fit 1 - d / 4, with d the distance in pixels to the nearest edge. (4, 4)
    // is 3 from the right edge, which gives 0.25, and (2, 4) is 2 from the left, which gives 0.5.
    EXPECT_EQ(FromQColor(QColor(img.pixel(4, 4))), GradientColor(black, white, 0.25));
    EXPECT_EQ(FromQColor(QColor(img.pixel(2, 4))), GradientColor(black, white, 0.5));

    QImage keep(3, 3, QImage::Format_RGB32);
    keep.fill(Qt::blue);
    // Style 10 is past the last one tested above and must leave the image as it was.
    GradientFill(&keep, 0, 0xFFFFFF, 10);
    EXPECT_EQ(keep.pixel(1, 1), QColor(Qt::blue).rgb());
    // The null pointer and the two images without pixels have nothing to compare: the test passes
    // when the calls return.
    GradientFill(nullptr, 0, 0xFFFFFF, 1);
    QImage empty;
    GradientFill(&empty, 0, 0xFFFFFF, 9);
    QImage flat(5, 0, QImage::Format_RGB32);
    GradientFill(&flat, 0, 0xFFFFFF, 9);
}

TEST(ChartIcons, TwentyOneIconsWithTransparentCorner)
{
    for (int n = 1; n <= 21; ++n) {
        const QImage icon = LoadChartIcon(QStringLiteral("IC%1").arg(n));
        ASSERT_EQ(icon.size(), QSize(16, 16)) << n;
        // The bottom left pixel gives the transparent colour, the same corner that Draw goes by.
        const QRgb key = icon.pixel(0, 15);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += icon.pixel(x, y) != key;
        EXPECT_GT(drawn, 20) << n;
    }
    EXPECT_TRUE(LoadChartIcon(QStringLiteral("IC22")).isNull());
    EXPECT_TRUE(LoadChartIcon(QStringLiteral("IC")).isNull());
    // A leading zero is refused, so names have to match exactly and not merely hold a number in
    // range.
    EXPECT_TRUE(LoadChartIcon(QStringLiteral("IC01")).isNull());
    EXPECT_TRUE(LoadChartIcon(QStringLiteral("ICx")).isNull());
}

namespace {

// The line drawer as a plain walk, pixel by pixel: clipped to the image
// and two pixels around it, Bresenham's steps, the dash pattern counted per
// pixel, the end point left out unless clipping moved it.
void WalkLine(QImage& img, int x1, int y1, int x2, int y2, TPenStyle style, QRgb colour)
{
    if (x1 == x2 && y1 == y2)
        return;
    double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
    // Moves the ends in place. The limits reach two pixels past the image: -2 on the low side, and
    // width + 1 on the high side, where width - 1 is the last column.
    if (!TCanvas::ClipSegment(cx1, cy1, cx2, cy2, -2, -2, img.width() + 1, img.height() + 1))
        return;
    const bool endKept = cx2 == x2 && cy2 == y2;
    // The walk and the dash count start at the clipped point, not at the original one, so the
    // canvas has to clip to the same limits for its dashes to line up.
    int x = int(std::lround(cx1)), y = int(std::lround(cy1));
    const int ex = int(std::lround(cx2)), ey = int(std::lround(cy2));
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (4, 2), dx = 4,
    // dy = -2 and err starts at 2; the walk visits (0, 0), (1, 1), (2, 1), (3, 2) and stops at (4,
    // 2) without painting it.
    const int dx = std::abs(ex - x), dy = -std::abs(ey - y);
    const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    std::vector<int> pattern;
    switch (style) {
    case TPenStyle::Dash: pattern = {18, 6}; break;
    case TPenStyle::Dot: pattern = {3, 3}; break;
    case TPenStyle::DashDot: pattern = {9, 6, 3, 6}; break;
    case TPenStyle::DashDotDot: pattern = {9, 3, 3, 3, 3, 3}; break;
    case TPenStyle::Solid: break;
    }
    int period = 0;
    for (int len : pattern)
        period += len;
    int err = dx + dy;
    for (int step = 0;; ++step) {
        const bool atEnd = x == ex && y == ey;
        if (atEnd && endKept)
            break;
        bool on = true;
        // Lengths alternate between drawn and blank, beginning with drawn, so an even k means ink.
        // For Dash at step 20, pos drops from 20 to 2 and k becomes 1, a gap. pos starts below the
        // period, so k stays inside the pattern.
        if (period > 0) {
            int pos = step % period, k = 0;
            while (pos >= pattern[size_t(k)])
                pos -= pattern[size_t(k++)];
            on = k % 2 == 0;
        }
        if (on && x >= 0 && y >= 0 && x < img.width() && y < img.height())
            img.setPixel(x, y, colour);
        if (atEnd)
            break;
        // Taken once before either update, because both tests must see the same error; when both
        // hold, the step is diagonal and still counts as one in the dash pattern.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

// Spans for straight lines, a walk without branches on the image: the same
// pixels as the plain walk, for every pen, slope and clipping.
TEST(CanvasLines, SamePixelsAsAWalkPixelByPixel)
{
    // A fixed seed repeats the same cases from run to run with the same standard library. One more
    // draw anywhere in the loop would shift all the cases after it.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-40, 100), pick(0, 9);
    const TPenStyle styles[] = {TPenStyle::Solid, TPenStyle::Dash, TPenStyle::Dot, TPenStyle::DashDot,
                                TPenStyle::DashDotDot};
    for (int n = 0; n < 4000; ++n) {
        QImage got(60, 48, QImage::Format_RGB32), want(60, 48, QImage::Format_RGB32);
        got.fill(Qt::black);
        want.fill(Qt::black);
        int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        // About 30 percent become horizontal and 30 percent of the rest vertical, so roughly half
        // of the cases take the straight path.
        if (pick(rng) < 3) // straight ones often
            y2 = y1;
        else if (pick(rng) < 3)
            x2 = x1;
        const TPenStyle style = styles[n % 5];
        TCanvas c(got);
        c.PenColor = 0x00FFFF;
        c.PenStyle = style;
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
        WalkLine(want, x1, y1, x2, y2, style, qRgb(255, 255, 0));
        ASSERT_EQ(got, want) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") style " << int(style);
    }
}

// Texts are drawn from their ink after the first time: pixel for pixel
// what the painter draws, first and later, partly off the image or not.
TEST(CanvasText, InkMatchesThePainter)
{
    const QString texts[] = {QStringLiteral("12345.6789"), QStringLiteral("中文 (日线.后复权)"), QStringLiteral("×10万"),
                             QStringLiteral("MACD:-0.0012"), QStringLiteral("2008.03.10"), QStringLiteral(" ")};
    const QPoint at[] = {{1, 1}, {-7, 3}, {40, 30}, {5, -6}, {58, 47}};
    // The first pass at the first place is the first drawing of a text in that size; the other
    // places and the second passes come later and should meet the stored ink.
    for (int points : {7, 8, 9, 12})
        for (const QString& text : texts)
            for (const QPoint& p : at)
                for (int pass = 0; pass < 2; ++pass) {
                    QImage got(64, 48, QImage::Format_RGB32), want(64, 48, QImage::Format_RGB32);
                    got.fill(qRgb(10, 20, 30));
                    want.fill(qRgb(10, 20, 30));
                    // A new canvas for each pass, so whatever is reused between passes has to live
                    // outside the canvas.
                    TCanvas c(got);
                    c.SetFont(QStringLiteral("Tahoma"), points);
                    c.FontColor = 0x2080FF;
                    c.BrushClear = true;
                    c.TextOut(p.x(), p.y(), text);
                    QPainter painter(&want);
                    painter.setFont(c.Font());
                    painter.setPen(QColor(0xFF, 0x80, 0x20));
                    // drawText takes the baseline while TextOut takes the top of the cell, hence
                    // the added ascent. The metrics are asked for this image so that both sides
                    // use its resolution.
                    painter.drawText(QPoint(p.x(), p.y() + QFontMetrics(c.Font(), &want).ascent()), text);
                    painter.end();
                    ASSERT_EQ(got, want) << text.toStdString() << " at " << points << " points, " << p.x() << ","
                                         << p.y() << " pass " << pass;
                    // The width is the advance, not the extent of the ink: the single space draws
                    // nothing and still has a width.
                    EXPECT_EQ(c.TextWidth(text), QFontMetrics(c.Font(), &want).horizontalAdvance(text));
                }
}
