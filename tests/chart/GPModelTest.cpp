// The chart control's model: layout, visible range, zoom, window count,
// periods, data feeding and the indicator list.
#include "GPFixture.h"

#include <gtest/gtest.h>

namespace {

// Takes just the entries of the windows now shown; WindowHeights holds more entries than that.
std::vector<int> Heights(const TGP& gp)
{
    return {gp.WindowHeights.begin(), gp.WindowHeights.begin() + gp.TechWindows()};
}

// Whole bars that fit between the left edge and the right scale, less 50 pixels kept free. With a
// margin of 55, a chart 800 wide at scale 5 gives 695 / 5 = 139 bars. The tests add this to
// LeftBar to get the position just after the newest bar in view.
int Visible(const TGP& gp, int width)
{
    return int(std::trunc(double(width - TGP::kScaleMargin - 50) / gp.Scale()));
}

} // namespace

TEST(GPModel, ConstructionDefaults)
{
    TGPHost h(600, 400);
    TGP& gp = *h;
    EXPECT_EQ(gp.Scale(), 5);
    EXPECT_EQ(gp.TechWindows(), 3);
    EXPECT_EQ(gp.StkLabel(), "000001");
    EXPECT_EQ(gp.FormatStr(), "%7.2f");
    EXPECT_EQ(gp.InfoStr(), QString::fromUtf8("分笔"));
    EXPECT_EQ(gp.ZhouQi(), TWeekStyle::wsDay);
    EXPECT_EQ(gp.PrevClose(), TGP::kNoPrice);
    ASSERT_EQ(gp.TabNames.size(), 13);
    EXPECT_EQ(gp.TabNames[0], QString::fromUtf8("指标"));
    EXPECT_EQ(gp.TabNames[12], "PSY");
    EXPECT_TRUE(gp.Windows[0]->IsPriceWindow);
    EXPECT_FALSE(gp.Windows[1]->IsPriceWindow);
    // The K-line view and the time-sharing view have a current window of their own, and both start
    // on the price window.
    EXPECT_TRUE(gp.Flags(gp.Windows[0]).IsCurrent);
    EXPECT_TRUE(gp.Flags(gp.FsPrice).IsCurrent);
    for (int i = 0; i < TGP::kKWindows; ++i) {
        EXPECT_FALSE(gp.Windows[size_t(i)]->IsTimeSharing);
        // Three windows are shown at the start, so only index 2, the lowest of them, carries the
        // date axis.
        EXPECT_EQ(gp.Windows[size_t(i)]->ShowDateAxis, i == 2) << i;
        EXPECT_TRUE(gp.Windows[size_t(i)]->ShowRightScale);
        EXPECT_FALSE(gp.Windows[size_t(i)]->ShowLeftScale);
    }
    EXPECT_TRUE(gp.FsVolume->ShowDateAxis);
    EXPECT_FALSE(gp.FsVolume->ShowTitle);
    EXPECT_EQ(gp.FsPrice->Period, uint8_t(TWeekStyle::wsNone));
    // Indicator windows read the price window's bars.
    TGPBars bars(20);
    LoadBars(gp, bars);
    // Window 5 is not among the three shown, yet it sees the 20 bars as well.
    EXPECT_EQ(gp.Windows[5]->BarCount(), 20);
    EXPECT_FALSE(gp.InfoWindow()->isVisible());
}

TEST(GPModel, LayoutTable)
{
    // One row per layout: the chart height, whether the tab strip is on, the window count, then
    // the expected K-line heights and time-sharing price height.
    struct Case {
        int height;
        bool tab;
        int windows;
        std::vector<int> heights;
        int fsPrice;
    };
    // With n windows the height is cut into n + 1 truncated shares; the first window takes two and
    // the last takes what is left. For 900 and ten windows a share is 900 / 11 = 81, so the first
    // gets 162, eight get 81 and the last gets 900 - 810 = 90. The time-sharing price window gets
    // two thirds of the full height, tab strip included: 418 * 2 / 3 = 278. With one window it
    // gets all of it.
    const Case cases[] = {
        {400, false, 3, {200, 100, 100}, 266},
        {401, false, 3, {200, 100, 101}, 267},
        {418, true, 3, {200, 100, 100}, 278},
        {300, false, 2, {200, 100}, 200},
        {300, false, 1, {300}, 300},
        {318, true, 1, {300}, 318},
        {900, false, 10, {162, 81, 81, 81, 81, 81, 81, 81, 81, 90}, 600},
        {900, false, 4, {360, 180, 180, 180}, 600},
    };
    for (const Case& c : cases) {
        TGPHost h(500, c.height);
        TGP& gp = *h;
        if (c.tab)
            gp.SetShowTab(true);
        // A chart starts with three windows, so asking for three at once would be no change; those
        // rows go through four first.
        gp.SetTechWindows(c.windows == 3 ? 4 : 3); // force a fresh layout
        gp.SetTechWindows(c.windows);
        EXPECT_EQ(Heights(gp), c.heights) << c.height << " tab " << c.tab << " n " << c.windows;
        EXPECT_EQ(gp.FsPriceHeight, c.fsPrice) << c.height;
        EXPECT_EQ(gp.LayoutHeight, c.height - (c.tab ? 18 : 0));
    }
}

TEST(GPModel, OneWindowKeepsVolumeHeight)
{
    TGPHost h(500, 300);
    TGP& gp = *h;
    const int volume = gp.FsVolumeHeight;
    EXPECT_EQ(volume, 100);
    // With a single window the price part takes the full 300, while the volume height keeps its
    // 100 from the split 200 + 100. The two then no longer add up to the chart height.
    gp.SetTechWindows(1);
    EXPECT_EQ(gp.FsPriceHeight, 300);
    EXPECT_EQ(gp.FsVolumeHeight, volume);
}

TEST(GPModel, ResizeScalesHeightsAndTabBarTakesItsStrip)
{
    TGPHost h(500, 400);
    TGP& gp = *h;
    EXPECT_EQ(Heights(gp), (std::vector<int>{200, 100, 100}));
    h.Resize(500, 800);
    EXPECT_EQ(Heights(gp), (std::vector<int>{400, 200, 200}));
    // 801 / 800: every height truncates, the one pixel goes to the last window.
    h.Resize(500, 801);
    EXPECT_EQ(Heights(gp), (std::vector<int>{400, 200, 201}));
    gp.SetShowTab(true);
    int sum = 0;
    for (int v : Heights(gp))
        sum += v;
    // Whatever the rounding did, the heights must fill the layout height exactly: 801 less the
    // strip of 18 is 783.
    EXPECT_EQ(sum, 801 - 18);
    EXPECT_EQ(gp.LayoutHeight, 783);
    gp.SetShowTab(false);
    EXPECT_EQ(gp.LayoutHeight, 801);
}

TEST(GPModel, ResizeKeepsTheNewestBarInPlace)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(1500));
    // At scale 5 a width of 800 shows 139 bars, so the left bar is 1361.
    EXPECT_EQ(gp.LeftBar() + Visible(gp, 800), 1500);
    // Both wider and narrower sizes are tried: 1200 shows 219 bars and moves the left bar to 1281,
    // while 333 shows 45 and moves it to 1455.
    for (int w : {1200, 640, 1600, 333}) {
        h.Resize(w, 400);
        EXPECT_EQ(gp.LeftBar() + Visible(gp, w), 1500) << w;
    }
    // Scrolled back: the bar at the old full plot width comes to the new
    // newest-visible place.
    h.Resize(800, 400);
    gp.SetLeftBar(500);
    h.Resize(1000, 400);
    // The old plot held (800 - 55) / 5 = 149 bars, counted without the 50 free pixels, which leads
    // to bar 649. The new width shows 179, so the left bar becomes 649 - 179 = 470.
    EXPECT_EQ(gp.LeftBar(), 500 + (800 - 55) / 5 - Visible(gp, 1000));
}

TEST(GPModel, NarrowChartHalvesScale)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(300));
    // At width 800 this scale still shows 34 bars, so the halving below comes from the resize and
    // not from the setter.
    gp.SetScale(20);
    EXPECT_EQ(gp.Scale(), 20);
    h.Resize(170, 400); // (170 - 105) / 20 = 3 bars
    EXPECT_EQ(gp.Scale(), 10);
    gp.Redraw(); // 6 bars fit now: no second halving
    EXPECT_EQ(gp.Scale(), 10);
}

TEST(GPModel, ZoomLimitsAndScaleSetter)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(1500));
    gp.ZoomIn();
    EXPECT_EQ(gp.Scale(), 10);
    // Zooming in is refused once six bars at the present scale would not fit inside the width: 6 *
    // 134 = 804.
    gp.SetScale(134); // 6 x 134 >= 800
    gp.ZoomIn();
    EXPECT_EQ(gp.Scale(), 134);
    gp.SetScale(2);
    gp.ZoomOut();
    // Zooming out halves 2 to 1, and 1 is the floor: the next call leaves it alone.
    EXPECT_EQ(gp.Scale(), 1);
    gp.ZoomOut();
    EXPECT_EQ(gp.Scale(), 1);
    gp.SetScale(1); // the setter refuses what zooming out reaches
    gp.SetScale(0);
    EXPECT_EQ(gp.Scale(), 1);
    gp.SetScale(4);
    // In the time-sharing view the zoom calls leave the K-line scale as it was.
    gp.SetShowFs(true);
    gp.ZoomIn();
    gp.ZoomOut();
    EXPECT_EQ(gp.Scale(), 4);
    // The newest bar stays in view across a zoom.
    gp.SetShowFs(false);
    gp.ZoomIn();
    // Scale 8 shows 695 / 8 = 86 whole bars, so the left bar moves to 1414.
    EXPECT_EQ(gp.LeftBar() + Visible(gp, 800), 1500);
}

TEST(GPModel, LeftBarSetterBounds)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(1500));
    const int newest = gp.LeftBar();
    // Values outside 0 to 1499 are ignored rather than clamped. 1500 equals the bar count and so
    // is one past the last index.
    gp.SetLeftBar(-1);
    gp.SetLeftBar(1500);
    EXPECT_EQ(gp.LeftBar(), newest);
    gp.SetLeftBar(100);
    EXPECT_EQ(gp.LeftBar(), 100);
}

TEST(GPModel, WindowCountSetter)
{
    TGPHost h(600, 440);
    TGP& gp = *h;
    // Counts outside 1 to 10 are dropped and the old count stays.
    gp.SetTechWindows(11);
    EXPECT_EQ(gp.TechWindows(), 3);
    gp.SetTechWindows(0);
    EXPECT_EQ(gp.TechWindows(), 3);
    gp.SetTechWindows(10);
    EXPECT_EQ(gp.TechWindows(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(gp.Windows[size_t(i)]->ShowDateAxis, i == 9) << i;
    // The active window is recorded twice, as an index and as the IsCurrent flag, so a test that
    // moves it by hand must change both and clear the old flag.
    gp.ActiveWindow = 8;
    gp.Flags(gp.Windows[0]).IsCurrent = false;
    gp.Flags(gp.Windows[8]).IsCurrent = true;
    gp.SetTechWindows(4);
    // Window 8 is hidden when the count falls to four, so the last window still shown, index 3,
    // takes over as active and gains the date axis.
    EXPECT_EQ(gp.ActiveWindow, 3);
    EXPECT_TRUE(gp.Flags(gp.Windows[3]).IsCurrent);
    EXPECT_FALSE(gp.Flags(gp.Windows[8]).IsCurrent);
    EXPECT_TRUE(gp.Windows[3]->ShowDateAxis);
    EXPECT_FALSE(gp.Windows[9]->ShowDateAxis);
    gp.SetShowBottom(false);
    EXPECT_FALSE(gp.Windows[3]->ShowDateAxis);
    EXPECT_FALSE(gp.FsVolume->ShowDateAxis);
}

TEST(GPModel, PeriodAndSettersReachAllWindows)
{
    TGPHost h(600, 400);
    TGP& gp = *h;
    gp.SetZhouQi(TWeekStyle::wsH4);
    EXPECT_EQ(gp.Week(), QString::fromUtf8("4小时"));
    EXPECT_EQ(gp.ZhouQi(), TWeekStyle::wsH4);
    gp.SetKStyle(ksAmericia);
    gp.SetLineColor(0x123456);
    gp.SetHigh(true);
    gp.SetPrevClose(1.5);
    // The sample covers a shown window, a hidden one and both time-sharing windows, since a setter
    // must reach those out of view too.
    for (TGS* w : {gp.Windows[0], gp.Windows[9], gp.FsPrice, gp.FsVolume}) {
        EXPECT_EQ(w->Period, uint8_t(TWeekStyle::wsH4));
        EXPECT_EQ(w->KStyle, 1);
        EXPECT_EQ(w->LineColor, 0x123456u);
        EXPECT_TRUE(w->SmoothLines);
        EXPECT_EQ(w->PrevClose, 1.5);
    }
    EXPECT_TRUE(gp.High());
    const TWeekStyle all[] = {TWeekStyle::wsMin1, TWeekStyle::wsMonth, TWeekStyle::wsFenBi, TWeekStyle::wsNone};
    const char* names[] = {"1分钟", "月线", "分笔线", ""};
    // A month counts as 30 days: 30 * 24 * 60 = 43200. The tick period and the empty period have
    // no length and give 0.
    const int minutes[] = {1, 43200, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(WeekStyleName(all[i]), QString::fromUtf8(names[i]));
        EXPECT_EQ(WeekStyleMinutes(all[i]), minutes[i]);
    }
    gp.SetShowCursor(true);
    gp.CrossX = 100;
    gp.CrossY = 50;
    // Switching the cross hair off also forgets its position; -1 in both coordinates means there
    // is none. Hidden windows lose the flag as well.
    gp.SetShowCursor(false);
    EXPECT_EQ(gp.CrossX, -1);
    EXPECT_EQ(gp.CrossY, -1);
    EXPECT_FALSE(gp.Windows[4]->ShowCursor);
}

TEST(GPModel, CompletedTickReturnsToNewestBar)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    LoadBars(gp, TGPBars(1500));
    gp.SetLeftBar(200);
    // The first flag opens a new bar for the series and the second marks the tick as complete.
    // These five values leave it incomplete, so the view stays at bar 200.
    for (const char* s : {"date", "time", "open", "high", "low"})
        gp.PutValue(QString::fromLatin1(s), true, false, 101);
    EXPECT_EQ(gp.LeftBar(), 200);
    gp.PutValue(QStringLiteral("close"), true, true, 101);
    EXPECT_EQ(gp.Windows[0]->BarCount(), 1501);
    // Completing the tick gives up the scrolled-back position: 1501 bars less the 139 visible put
    // the left bar at 1362.
    EXPECT_EQ(gp.LeftBar() + Visible(gp, 800), 1501);
    // A tick inside the bar replaces the newest value.
    gp.PutValue(QStringLiteral("close"), false, true, 102);
    const Tbian* close = gp.Windows[0]->FindSeriesExact(QStringLiteral("close"));
    EXPECT_EQ(close->Count, 1501);
    EXPECT_EQ(close->Values[1500], 102);
}

TEST(GPModel, TimeSharingViewFeedsWithoutRedraw)
{
    TGPHost h(800, 400);
    TGP& gp = *h;
    TIndicators lib;
    AddInd(lib, "DIFF", false, "D:CLOSE-OPEN;");
    gp.SetIndicators(&lib);
    LoadBars(gp, TGPBars(100));
    // The library lists "DIFF"; the name is matched without regard to case.
    gp.AddIndicator("diff", true);
    gp.SetShowFs(true);
    // A copy is taken because Bitmap() gives access to the back buffer that later drawing changes.
    const QImage before = gp.Bitmap().copy();
    gp.PutValue(QStringLiteral("date"), true, false, 20110101);
    gp.PutValue(QStringLiteral("time"), true, false, 930);
    gp.PutValue(QStringLiteral("open"), true, false, 90);
    gp.PutValue(QStringLiteral("high"), true, false, 200);
    gp.PutValue(QStringLiteral("low"), true, false, 80);
    gp.PutValue(QStringLiteral("close"), true, true, 190);
    // The windows ran on the new bar, but nothing was drawn.
    const Tbian* d = gp.Windows[1]->FindSeries(QStringLiteral("D"));
    ASSERT_NE(d, nullptr);
    // The new bar has index 100 and its close less its open is 190 - 90 = 100, which shows that
    // the formula ran again on the fed values.
    EXPECT_EQ(d->Values[100], 100);
    EXPECT_EQ(gp.Bitmap(), before);
    gp.Redraw();
    EXPECT_NE(gp.Bitmap(), before);
}

TEST(GPModel, ResetClearsAndMakesWindowOneActive)
{
    TGPHost h(600, 400);
    TGP& gp = *h;
    // With one window shown, index 1 is not in view, yet Reset makes it the active one all the
    // same.
    gp.SetTechWindows(1);
    LoadBars(gp, TGPBars(50));
    gp.SetStkName("EURUSD");
    gp.Trades.push_back({930, 1.5f, 10, 0, 1});
    gp.DynaInfoData[3] = 7;
    gp.SetPrevClose(1.2);
    gp.Reset();
    EXPECT_EQ(gp.ActiveWindow, 1);
    EXPECT_TRUE(gp.Flags(gp.Windows[1]).IsCurrent);
    EXPECT_FALSE(gp.Flags(gp.Windows[0]).IsCurrent);
    EXPECT_EQ(gp.Windows[0]->BarCount(), 0);
    EXPECT_TRUE(gp.StkName().isEmpty());
    // The label becomes empty; it does not go back to the "000001" of a new chart.
    EXPECT_TRUE(gp.StkLabel().isEmpty());
    EXPECT_TRUE(gp.Trades.empty());
    EXPECT_EQ(gp.DynaInfoData[3], 0);
    EXPECT_EQ(gp.PrevClose(), TGP::kNoPrice);
    EXPECT_EQ(gp.LeftBar(), 0);
}

TEST(GPModel, QuanStyleRunsWindowsAndLeavesTimeSharing)
{
    TGPHost h(600, 400);
    TGP& gp = *h;
    // Switched on first, so that leaving the view can be seen after the style is set.
    gp.SetShowFs(true);
    gp.SetQuanStyle(qsBack);
    EXPECT_EQ(gp.QuanStyle(), qsBack);
    EXPECT_FALSE(gp.ShowFs());
}

// ---- indicator list ----

class GPIndicators : public ::testing::Test {
protected:
    // The flag after the name marks an overlay: MA and EMA are drawn in the price window, while
    // DIFF, RANGE and MID take a window of their own.
    void SetUp() override
    {
        AddInd(Lib, "MA", true, "MA5:MA(CLOSE,5);");
        AddInd(Lib, "EMA", true, "E9:EMA(CLOSE,9);");
        AddInd(Lib, "DIFF", false, "D:CLOSE-OPEN;");
        AddInd(Lib, "RANGE", false, "R:HIGH-LOW;");
        AddInd(Lib, "MID", false, "M:(HIGH+LOW)/2;");
        Host.Gp->SetIndicators(&Lib);
        LoadBars(*Host, TGPBars(60));
    }
    // Declared before Host so that it is destroyed after it: the chart keeps a pointer to this
    // library.
    TIndicators Lib;
    TGPHost Host{700, 500};
};

TEST_F(GPIndicators, OverlaysCompileIntoThePriceWindow)
{
    TGP& gp = *Host;
    // With false the name is only listed; RebuildIndicators then compiles the whole list at once.
    gp.AddIndicator("ma", false);
    gp.AddIndicator("diff", false);
    gp.AddIndicator("ema", false);
    gp.RebuildIndicators();
    EXPECT_EQ(gp.IndicatorNames, (QStringList{"MA", "DIFF", "EMA"}));
    // The price window plus one for DIFF. The two overlays add none, although DIFF stands between
    // them in the list.
    EXPECT_EQ(gp.TechWindows(), 2);
    EXPECT_NE(gp.Windows[0]->FindSeriesExact("ma5"), nullptr);
    EXPECT_NE(gp.Windows[0]->FindSeriesExact("e9"), nullptr);
    EXPECT_EQ(gp.Windows[0]->FindSeriesExact("d"), nullptr);
    const Tbian* d = gp.Windows[1]->FindSeries("D");
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->Values[10], gp.Windows[0]->FindSeriesExact("close")->Values[10]
                                   - gp.Windows[0]->FindSeriesExact("open")->Values[10], 1e-9);
    // Without overlays the price window's program is cleared.
    gp.IndicatorNames = QStringList{"DIFF"};
    gp.RebuildIndicators();
    EXPECT_TRUE(gp.Windows[0]->Program.isEmpty());
    EXPECT_EQ(gp.Windows[0]->FindSeriesExact("ma5"), nullptr);
}

TEST_F(GPIndicators, AddIndicatorRules)
{
    TGP& gp = *Host;
    gp.SetTechWindows(1);
    gp.AddIndicator("diff", true);
    gp.AddIndicator("DIFF", true); // already listed in another case
    EXPECT_EQ(gp.IndicatorNames, QStringList{"DIFF"});
    EXPECT_EQ(gp.TechWindows(), 2);
    gp.AddIndicator("unknown", true); // listed, but makes no window
    EXPECT_EQ(gp.TechWindows(), 2);
    gp.AddIndicator("range", true);
    gp.AddIndicator("mid", true); // three windows shown: one more
    EXPECT_EQ(gp.TechWindows(), 4);
    // EMA is an overlay and would need no window, but the limit goes by the number of windows
    // shown, so it is refused and not even listed.
    gp.AddIndicator("ema", true); // four shown: refused
    EXPECT_FALSE(gp.IndicatorNames.contains("EMA"));
}

TEST_F(GPIndicators, AtMostNineIndicatorWindows)
{
    TGP& gp = *Host;
    gp.SetTechWindows(1);
    for (int i = 0; i < 12; ++i)
        AddInd(Lib, QStringLiteral("X%1").arg(i), false, QStringLiteral("V:CLOSE*%1;").arg(i + 1));
    // Adding with false lists all twelve; the limit of four windows met by adding with true does
    // not come in here.
    for (int i = 0; i < 12; ++i)
        gp.AddIndicator(QStringLiteral("x%1").arg(i), false);
    ASSERT_EQ(gp.IndicatorNames.size(), 12);
    gp.RebuildIndicators();
    EXPECT_EQ(gp.TechWindows(), 10);
    const double close = gp.Windows[0]->FindSeriesExact("close")->Values[5];
    // Window 9 holds the ninth entry, X8, whose formula is CLOSE*9. The last three names stay
    // listed without a window.
    EXPECT_NEAR(gp.Windows[9]->FindSeries("V")->Values[5], close * 9, 1e-9);
    gp.Redraw();
}

TEST_F(GPIndicators, BrokenFormulaLeavesAnEmptyWindow)
{
    TGP& gp = *Host;
    gp.AddIndicator("diff", true);
    ASSERT_NE(gp.Windows[1]->FindSeries("D"), nullptr);
    // The missing bracket is put into the library entry after a good compile, so the rebuild must
    // also drop the series and program left from before.
    Lib.FindByName("DIFF")->SProgram = "D:(CLOSE-OPEN;";
    gp.RebuildIndicators();
    EXPECT_EQ(gp.Windows[1]->FindSeries("D"), nullptr);
    EXPECT_TRUE(gp.Windows[1]->Program.isEmpty());
}

TEST_F(GPIndicators, SecondLibraryIsIgnored)
{
    TIndicators other;
    Host->SetIndicators(&other);
    EXPECT_EQ(Host->Library(), &Lib);
}

TEST_F(GPIndicators, IndicatorWindowsGetTheProductDigits)
{
    TGP& gp = *Host;
    gp.AddIndicator("diff", true);
    // Digits is a plain field, so the windows get the new value during the redraw, hidden ones
    // included.
    gp.Digits = 5;
    gp.Redraw();
    for (TGS* w : gp.Windows)
        EXPECT_EQ(w->Digits, 5);
}
