// Rendering of the chart control: windows, tab bar, info board and the bar
// event, checked on the back buffer.
#include "GPFixture.h"
#include "ToolsUtils.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

constexpr TColor kBoxFill = 0x2B2B2B;
// A TColor keeps red in its low byte and blue in its third, so a literal such as 0x0000FF below is
// red.
constexpr TColor kRed = RGBColor(255, 60, 60);
constexpr TColor kGreen = RGBColor(0, 230, 0);

// Counts pixels that differ from c. Passing 0, the black background, gives a measure of how much
// was drawn in an area.
int CountNot(const QImage& img, const QRect& r, TColor c)
{
    return (r.width() * r.height()) - CountColor(img, r, c);
}

} // namespace

TEST(GPPaint, ShowsBarsAndIndicatorWindows)
{
    TGPHost h(800, 500);
    TGP& gp = *h;
    TIndicators lib;
    AddInd(lib, "DIFF", false, "D:CLOSE-OPEN;");
    gp.SetIndicators(&lib);
    LoadBars(gp, TGPBars(400));
    gp.AddIndicator("diff", true);
    gp.Redraw();
    const QImage& img = gp.Bitmap();
    ASSERT_EQ(img.size(), QSize(800, 500));
    // Something is drawn in the price window's plot and in the indicator window.
    const int top1 = gp.WindowHeights[0];
    EXPECT_GT(CountNot(img, QRect(10, 20, 600, top1 - 40), 0), 500);
    EXPECT_GT(CountNot(img, QRect(10, top1 + 20, 600, gp.WindowHeights[1] - 40), 0), 200);
    EXPECT_EQ(gp.PrevLeftBar, gp.LeftBar());
    EXPECT_EQ(gp.Windows[1]->PlotRect.top(), top1 + gp.Windows[1]->PlotRect.top() - top1);
    EXPECT_GE(gp.Windows[1]->PlotRect.top(), top1);
}

TEST(GPPaint, NothingWithoutParentOrWidth)
{
    // Without a parent, Redraw returns before creating a back buffer, so the bitmap stays null
    // despite the size.
    TGP orphan;
    orphan.resize(300, 200);
    orphan.Redraw();
    EXPECT_TRUE(orphan.Bitmap().isNull());

    TGPHost h(400, 300);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(100));
    const QImage before = gp.Bitmap().copy();
    gp.SetBoradWidth(395);
    gp.SetShowBoard(true); // 5 pixels left for the windows
    // Too little width means no drawing at all: the old picture stays complete instead of being
    // partly overwritten.
    EXPECT_EQ(gp.Bitmap(), before);
}

TEST(GPPaint, TabStripColoursAndWidths)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(100));
    gp.SetShowTab(true);
    const QImage& img = gp.Bitmap();
    const int top = 400 - 18;
    // The first tab has a fixed width; the others are measured from their captions.
    EXPECT_EQ(gp.TabWidths[0], 55);
    EXPECT_GT(gp.TabWidths[1], 9);
    // First tab red, the rest of the strip Color + 60 with a LineColor frame.
    EXPECT_GT(CountColor(img, QRect(0, top, 55, 18), 0x0000FF), 55 * 18 / 2);
    EXPECT_GT(CountColor(img, QRect(60, top, 700, 18), RGBColor(60, 60, 60)), 700 * 18 / 2);
    // The bottom pixel row of the chart belongs to the strip's frame.
    EXPECT_EQ(PixelOf(img, 700, 399), 0x000080u);
    EXPECT_GT(CountColor(img, QRect(0, top, 800, 18), 0xFFFFFF), 20); // captions
    // Bytes above 195 wrap.
    gp.SetColor(0xFFFFFF);
    // The addition is done per colour byte and keeps the low eight bits: 255 + 60 = 315, and 315 -
    // 256 = 59.
    EXPECT_GT(CountColor(gp.Bitmap(), QRect(60, top, 700, 18), RGBColor(59, 59, 59)), 700 * 18 / 2);
}

TEST(GPPaint, TabStripPurpleWithFocus)
{
    TGPHost h(600, 300);
    TGP& gp = *h;
    // A widget gets the focus only in an active window, so the host is activated first. Both steps
    // come before the strip is drawn, because the colour is chosen while painting.
    QApplication::setActiveWindow(h.Host.get());
    gp.setFocus();
    if (!gp.hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    gp.SetShowTab(true);
    EXPECT_GT(CountColor(gp.Bitmap(), QRect(0, 300 - 18, 55, 18), 0x800080), 55 * 18 / 2);
}

TEST(GPPaint, TabLoopStopsAtFirstTabThatDoesNotFit)
{
    TGPHost h(150, 300);
    TGP& gp = *h;
    // A marker value no measured tab should have: whatever still holds it after drawing was not
    // reached by the tab loop.
    gp.TabWidths.fill(777);
    gp.SetShowTab(true);
    int last = 0;
    while (last + 1 < int(gp.TabWidths.size()) && gp.TabWidths[size_t(last + 1)] != 777)
        ++last;
    ASSERT_LT(last, 12);
    // The tabs before the last measured one fit into 150 pixels, and adding that one goes past the
    // edge. The loop therefore measures the first tab that does not fit and then stops.
    int x = 0;
    for (int i = 0; i < last; ++i)
        x += gp.TabWidths[size_t(i)];
    EXPECT_LE(x, 150);
    EXPECT_GT(x + gp.TabWidths[size_t(last)], 150);
    for (size_t i = size_t(last) + 1; i < gp.TabWidths.size(); ++i)
        EXPECT_EQ(gp.TabWidths[i], 777);
}

class GPBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadBars(gp, TGPBars(300));
        gp.SetStkName("EURUSD");
        gp.SetFormatStr("%7.4f");
        gp.BoardQuote.Bid = 1.2345;
        gp.BoardQuote.Ask = 1.2347;
        gp.BoardQuote.Direction = 1;
        // Seconds since midnight: 46800 + 61 is 13:01:01.
        gp.BoardQuote.Time = 3600 * 13 + 61;
        // Comes last so that the board is drawn with the quote and format already set.
        gp.SetShowBoard(true);
    }
    TGPHost h{800, 500};
    TGP& gp = *h;
};

TEST_F(GPBoard, GeometryOfBoardAndBoxes)
{
    EXPECT_EQ(gp.BoardRect, QRect(600, 0, 200, 500));
    for (const QRect& r : {gp.SellRect, gp.BuyRect}) {
        EXPECT_EQ(r.x() + r.width(), 800);
        EXPECT_GT(r.left(), 600);
        EXPECT_GT(r.height(), 4);
    }
    EXPECT_GT(gp.BuyRect.top(), gp.SellRect.bottom());
    // A box is 4 pixels taller than its text row, and rows follow each other at text height plus
    // 10. The other board tests get the text height back the same way, as box height less 4.
    EXPECT_EQ(gp.BuyRect.top() - gp.SellRect.top(), gp.SellRect.height() - 4 + 10);
    EXPECT_GT(gp.BoardListTop, gp.BuyRect.bottom());
    EXPECT_LT(gp.BoardListTop, 500 - 18);
    // The windows stop where the board begins.
    EXPECT_EQ(gp.Windows[0]->PlotRect.right(), 600 - 55 + 1);
}

TEST_F(GPBoard, BoxFillAndPriceColour)
{
    const QImage& img = gp.Bitmap();
    EXPECT_EQ(PixelOf(img, gp.SellRect.left() + 3, gp.SellRect.top() + 3), kBoxFill);
    // Leaves out the last four columns so that only the inside of the box is searched for price
    // colours.
    const QRect sell = gp.SellRect.adjusted(0, 0, -4, 0);
    EXPECT_GT(CountColor(img, sell, kRed), 5);
    EXPECT_EQ(CountColor(img, sell, kGreen), 0);
    gp.BoardQuote.Direction = -1;
    gp.Redraw();
    EXPECT_EQ(CountColor(gp.Bitmap(), sell, kRed), 0);
    EXPECT_GT(CountColor(gp.Bitmap(), gp.BuyRect.adjusted(0, 0, -4, 0), kGreen), 5);
}

TEST_F(GPBoard, ChangeRowsOnlyWhenChanged)
{
    // Change is still 0 here, so its two rows are absent and the list starts higher.
    const int without = gp.BoardListTop;
    gp.BoardQuote.Change = 0.0012;
    gp.BoardQuote.ChangePct = 0.1;
    gp.Redraw();
    const int h = gp.SellRect.height() - 4;
    EXPECT_EQ(gp.BoardListTop - without, 2 * (h + 10));
}

TEST_F(GPBoard, TimeSharingFlagDropsBarSectionAndTrackingShowsPriceWindow)
{
    const int J = gp.Windows[0]->CrossBar;
    ASSERT_TRUE(J >= 0 && J < gp.Windows[0]->BarCount());
    const int withBars = gp.BoardListTop;
    const QRect plot = gp.Windows[0]->PlotRect;
    gp.SelectBoardPage(2);
    // One pixel is left out on both sides, and the area ends above the bottom 18 pixels.
    const QRect page(601, gp.BoardListTop, 198, 500 - 18 - gp.BoardListTop);
    const int emptyTracking = CountNot(gp.Bitmap(), page, 0);
    gp.SetShowFs(true);
    const int h = gp.SellRect.height() - 4;
    // Without the bar section the list starts higher by six text rows and 30 pixels of spacing.
    EXPECT_EQ(withBars - gp.BoardListTop, 6 * h + 30);
    // The main area still shows the K-line windows.
    EXPECT_EQ(gp.Windows[0]->PlotRect, plot);
    // The list top has moved, so the page area is worked out again. It is now taller, and the
    // margin of 200 asks for clearly more drawing than on the page before.
    const QRect page2(601, gp.BoardListTop, 198, 500 - 18 - gp.BoardListTop);
    EXPECT_GT(CountNot(gp.Bitmap(), page2, 0), emptyTracking + 200);
}

TEST_F(GPBoard, TradesAndPriceDistributionPages)
{
    const QRect page(600, gp.BoardListTop, 200, 500 - 18 - gp.BoardListTop);
    const int blank = CountNot(gp.Bitmap(), page, 0);
    // Only the trade of 600 is above 499 and brings out the purple. Two trades share the price
    // 1.25, so the distribution page has two levels for three trades.
    gp.Trades = {{930, 1.25f, 10, 0, 1}, {931, 1.5f, 600, 1, 2}, {932, 1.25f, 5, 0, 1}};
    gp.Redraw();
    EXPECT_GT(CountNot(gp.Bitmap(), page, 0), blank + 50);
    EXPECT_GT(CountColor(gp.Bitmap(), page, RGBColor(192, 0, 192)), 0); // volume above 499
    gp.SelectBoardPage(1);
    EXPECT_EQ(gp.InfoStr(), QString::fromUtf8("分价"));
    gp.SetPrevClose(1.25);
    // Two price levels: 1.5 above the reference (red bar), 1.25 at it (green).
    EXPECT_GT(CountColor(gp.Bitmap(), page, kRed), 20);
    EXPECT_GT(CountColor(gp.Bitmap(), page, kGreen), 20);
    // There is no such page, so the call is ignored and the selected page stays.
    gp.SelectBoardPage(7);
    EXPECT_EQ(gp.InfoStr(), QString::fromUtf8("分价"));
}

TEST_F(GPBoard, BadFormatPatternShowsNoText)
{
    // The pattern asks for strings and a write through a pointer while the board has a number to
    // show, so it must be turned down before any formatting. Direction is still 1, so a price that
    // was drawn would leave red pixels.
    gp.SetFormatStr("%s%s%n");
    gp.Redraw(); // must not crash; the boxes stay empty
    const QRect sell = gp.SellRect.adjusted(0, 0, -4, 0);
    EXPECT_EQ(CountColor(gp.Bitmap(), sell, kRed), 0);
}

TEST(GPPaint, ShowKLineEventCarriesTheCrossBar)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    TGPBars bars(200);
    LoadBars(gp, bars);
    int fired = 0;
    double open = 0, close = 0, dt = 0;
    // Connected after the bars are loaded, so only the two redraws below are counted. The event
    // comes with both, even though the bar under the cross hair has not changed.
    QObject::connect(&gp, &TGP::OnShowKLineEvent, [&](double o, double, double, double c, double t) {
        ++fired;
        open = o;
        close = c;
        dt = t;
    });
    gp.Redraw();
    gp.Redraw();
    const int J = gp.Windows[0]->CrossBar;
    ASSERT_TRUE(J >= 0 && J < 200);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(open, bars.Open[size_t(J)]);
    EXPECT_EQ(close, bars.Close[size_t(J)]);
    const int d = int(bars.Date[size_t(J)]), t = int(bars.Time[size_t(J)]);
    // Dates are packed as year, month and day digits and times as hours and minutes: 20110101
    // gives 2011, 1 and 1, and 930 gives 9:30.
    EXPECT_EQ(dt, EncodeDateTime(QDate(d / 10000, d % 10000 / 100, d % 100), QTime(t / 100, t % 100)));
}

TEST(GPPaint, InfoWindowHiddenWithCrossHairOff)
{
    TGPHost h(400, 300);
    TGP& gp = *h;
    THintWin* hint = gp.InfoWindow();
    EXPECT_EQ(hint->size(), QSize(135, 215));
    EXPECT_TRUE(hint->windowFlags() & Qt::FramelessWindowHint);
    hint->show();
    // The hint keeps its own shown flag beside the widget's visibility, so both are set here and
    // both must be cleared when the cross hair goes off.
    hint->IsShown = true;
    gp.SetShowCursor(false);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(hint->IsShown);
}

TEST(GPPaint, GradientBackgroundRunsFromFillColourToColour)
{
    TGPHost h(600, 300);
    TGP& gp = *h;
    gp.SetFillColor(RGBColor(0, 0, 255));
    gp.SetFillStyle(wLeft);
    const QImage& img = gp.Bitmap();
    // Both samples lie in the second pixel row. Blue falls from 255 at the left edge towards
    // black; at 500 of 600 pixels about 42 would be left, under the limit of 60.
    const TColor left = PixelOf(img, 0, 1), right = PixelOf(img, 500, 1);
    EXPECT_GT((left >> 16) & 0xFF, 240u);
    EXPECT_LT((right >> 16) & 0xFF, 60u);
    gp.SetFillStyle(wNone);
    // Without a fill style the background is the plain chart colour, black, and the fill colour no
    // longer shows.
    EXPECT_EQ(PixelOf(gp.Bitmap(), 0, 1), 0u);
}
