// The chart control's answers to mouse, wheel and keys, and the drawing
// tools, on an 800 by 600 control with 200 bars.
#include "GPFixture.h"
#include "TAddStr.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

struct GPInput : ::testing::Test {
    TGPHost H{800, 600};
    // Bound to the chart inside H, so H has to be declared first.
    TGP& Gp = *H;

    void SetUp() override
    {
        LoadBars(Gp, TGPBars(200));
        Gp.Redraw();
        H.Host->activateWindow();
        // Key handling depends on an active window and a focused chart. A fatal failure in SetUp
        // also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(H.Host.get()));
        Gp.setFocus();
        ASSERT_TRUE(Gp.hasFocus());
    }
    void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(&Gp, b, {}, QPoint(x, y));
    }
    void Move(int x, int y) { QTest::mouseMove(&Gp, QPoint(x, y)); }
    void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(&Gp, b, {}, QPoint(x, y));
    }
    void Wheel(int delta)
    {
        // The delta is the vertical angle, 120 for one standard notch. The event is sent
        // synchronously, so a signal can be counted right after the call.
        QWheelEvent e(QPointF(100, 100), QPointF(Gp.mapToGlobal(QPoint(100, 100))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Gp, &e);
    }
};

} // namespace

TEST_F(GPInput, HitTestTable)
{
    // Three windows of 300, 150 and 150 rows; the price window has only a
    // right scale of 55 pixels; the tab strip is the bottom 18 rows.
    ASSERT_EQ(Gp.WindowHeights[0], 300);
    struct Case {
        bool board;
        int techWindows, x, y;
        TWeiStyle style;
        int window; // -1: none
    };
    // The board is 200 wide, so its edge lies at 800 - 200 = 600 and can be grabbed from 599 or
    // 600; the window boundary works likewise at 299 and 300. The scale starts at 745 without the
    // board and at 545 with it, which is why 760 and 560 hit nothing. At row 590 the tabs answer
    // at x = 100 but not at x = 30.
    const Case cases[] = {
        {false, 3, 100, 100, TWeiStyle::wsGS1, 0},  {false, 3, 100, 350, TWeiStyle::wsGS2, 1},
        {false, 3, 30, 590, TWeiStyle::wsGS3, 2},   {false, 3, 100, 590, TWeiStyle::wsTab, -1},
        {false, 3, 100, 299, TWeiStyle::wsKSize, -1}, {false, 3, 100, 300, TWeiStyle::wsKSize, -1},
        {false, 3, 100, 0, TWeiStyle::wsNone, -1},  {false, 3, 760, 100, TWeiStyle::wsNone, -1},
        {true, 3, 700, 100, TWeiStyle::wsInfo, -1}, {true, 3, 600, 100, TWeiStyle::wsBSize, -1},
        {true, 3, 599, 100, TWeiStyle::wsBSize, -1}, {true, 3, 700, 590, TWeiStyle::wsBTab, -1},
        {true, 3, 500, 100, TWeiStyle::wsGS1, 0},   {true, 3, 560, 100, TWeiStyle::wsNone, -1},
        // One window takes every point, the board's too.
        {true, 1, 700, 100, TWeiStyle::wsGS1, 0},   {true, 1, 599, 100, TWeiStyle::wsGS1, 0},
        {false, 1, 100, 590, TWeiStyle::wsTab, 0},
    };
    for (const Case& c : cases) {
        Gp.SetShowBoard(c.board);
        Gp.SetTechWindows(c.techWindows);
        // The heights are set again after the window count changes, so that the rows in the table
        // stay valid.
        if (c.techWindows == 3)
            Gp.WindowHeights = {300, 150, 150};
        // HitTest returns the style and also updates HotWindow and the cursor, so it must run
        // before HotWindow is compared.
        EXPECT_EQ(Gp.HitTest(c.x, c.y), c.style) << c.x << "," << c.y << " board " << c.board;
        EXPECT_EQ(Gp.HotWindow, c.window < 0 ? nullptr : Gp.Windows[size_t(c.window)]) << c.x << "," << c.y;
    }
    Gp.SetShowBoard(false);
    Gp.SetTechWindows(3);
    Gp.WindowHeights = {300, 150, 150};
    Gp.HitTest(100, 300);
    EXPECT_EQ(Gp.cursor().shape(), Qt::SplitVCursor);
    Gp.HitTest(100, 100);
    EXPECT_EQ(Gp.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GPInput, DragLimitsOfBoardEdgeAndWindowBoundary)
{
    Gp.SetShowBoard(true);
    // The new width is 800 - x. Moving to 700 would give 100 and moving to 100 would give 700,
    // above the limit of 640; both are ignored and the last valid width stays. Moving to 500 gives
    // 300.
    Press(599, 100);
    ASSERT_EQ(Gp.WeiStyle(), TWeiStyle::wsBSize);
    Move(700, 100); // 100 from the right: too narrow
    EXPECT_EQ(Gp.BoradWidth(), 200);
    Move(100, 100); // beyond four fifths
    EXPECT_EQ(Gp.BoradWidth(), 200);
    Move(500, 100);
    EXPECT_EQ(Gp.BoradWidth(), 300);
    Release(500, 100);
    EXPECT_EQ(Gp.DragX, -1);

    Gp.SetShowBoard(false);
    // The boundary shares out the 450 rows of the first two windows: at 400 the lower one keeps
    // 50, at 429 it keeps 21. A move to 430 would leave 20 and is refused, so the heights stay as
    // they were.
    Press(100, 300);
    ASSERT_EQ(Gp.WeiStyle(), TWeiStyle::wsKSize);
    Move(100, 400);
    EXPECT_EQ(Gp.WindowHeights[0], 400);
    EXPECT_EQ(Gp.WindowHeights[1], 50);
    Move(100, 430); // would leave 20 rows below
    EXPECT_EQ(Gp.WindowHeights[0], 400);
    EXPECT_EQ(Gp.WindowHeights[1], 50);
    Move(100, 429);
    EXPECT_EQ(Gp.WindowHeights[1], 21);
    Release(100, 429);
}

TEST_F(GPInput, DraggingScrollsOneBarPerPixel)
{
    const int newest = Gp.LeftBar();
    // Leaves enough older bars for the ten-bar step below to be measured without running into bar
    // 0.
    ASSERT_GT(newest, 40);
    Press(300, 100);
    Move(310, 100);
    EXPECT_EQ(Gp.LeftBar(), newest - 10);
    Move(200, 100); // toward newer bars, kept at the newest
    EXPECT_EQ(Gp.LeftBar(), newest);
    // The move asks for far more bars than exist to the left, so the position stops at bar 0.
    Move(700, 100);
    EXPECT_EQ(Gp.LeftBar(), 0);
    Release(700, 100);
    Move(100, 100); // no button: no scrolling
    EXPECT_EQ(Gp.LeftBar(), 0);
}

TEST_F(GPInput, KeyTable)
{
    QSignalSpy keys(&Gp, &TGP::OnKeyDown);
    QSignalSpy dates(&Gp, &TGP::OnGPDate);
    // The zoom moves through fixed steps: Up takes 5 to 10, two Downs take 10 to 2, and another
    // gives 1. A key that the chart uses is not passed on, so OnKeyDown stays silent until Down
    // has no effect.
    Gp.SetScale(5);
    QTest::keyClick(&Gp, Qt::Key_Up);
    EXPECT_EQ(Gp.Scale(), 10);
    QTest::keyClick(&Gp, Qt::Key_Down);
    QTest::keyClick(&Gp, Qt::Key_Down);
    EXPECT_EQ(Gp.Scale(), 2);
    QTest::keyClick(&Gp, Qt::Key_Down);
    EXPECT_EQ(Gp.Scale(), 1);
    EXPECT_EQ(keys.count(), 0);
    QTest::keyClick(&Gp, Qt::Key_Down); // nothing to zoom out: goes on
    EXPECT_EQ(keys.count(), 1);
    Gp.SetScale(5);

    // Enter with the cross-hair off goes on too.
    QTest::keyClick(&Gp, Qt::Key_Return);
    EXPECT_EQ(keys.count(), 2);
    EXPECT_EQ(dates.count(), 0);

    // First Left: the second-newest bar; Enter gives its date and the close before.
    QTest::keyClick(&Gp, Qt::Key_Left);
    EXPECT_TRUE(Gp.ShowCursor());
    EXPECT_EQ(Gp.CrossY, -2);
    // The newest of the 200 bars has index 199, so the second-newest is 198.
    EXPECT_EQ(Gp.Windows[0]->CrossBar, 198);
    QTest::keyClick(&Gp, Qt::Key_Return);
    ASSERT_EQ(dates.count(), 1);
    // The bars are computed without any random part, so a second instance equals the loaded one.
    const TGPBars bars(200);
    EXPECT_EQ(dates[0][0].toInt(), int(bars.Date[198]));
    EXPECT_FLOAT_EQ(dates[0][1].toFloat(), float(bars.Close[197]));
    EXPECT_EQ(keys.count(), 2);

    // Off again, first Right: one right of LeftBar.
    Gp.SetShowCursor(false);
    QTest::keyClick(&Gp, Qt::Key_Right);
    EXPECT_EQ(Gp.Windows[0]->CrossBar, Gp.LeftBar() + 1);

    // Left at the left edge scrolls; at bar 0 it stays.
    Gp.SetLeftBar(0);
    // Puts the cross-hair by hand on the leftmost bar, with the CrossY value that the arrow keys
    // leave behind.
    Gp.CrossX = 1;
    Gp.CrossY = -2;
    Gp.Redraw();
    QTest::keyClick(&Gp, Qt::Key_Left);
    EXPECT_EQ(Gp.Windows[0]->CrossBar, 0);
    QTest::keyClick(&Gp, Qt::Key_Left);
    EXPECT_EQ(Gp.Windows[0]->CrossBar, 0);
    // The signal also carries the close of the bar before, which bar 0 does not have, so the count
    // stays at 1.
    QTest::keyClick(&Gp, Qt::Key_Return); // first bar: no date
    EXPECT_EQ(dates.count(), 1);

    QTest::keyClick(&Gp, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(Gp.TechWindows(), 2);
    QTest::keyClick(&Gp, Qt::Key_F5);
    EXPECT_TRUE(Gp.ShowFs());
    // Of the keys from here back to the digit, only Alt and this Up are passed on. With the two
    // counted earlier, the Down at scale 1 and the first Return, that makes four.
    const int scale = Gp.Scale();
    QTest::keyClick(&Gp, Qt::Key_Up); // time-sharing view: no zoom
    EXPECT_EQ(Gp.Scale(), scale);
    // The Alt key itself went on too.
    EXPECT_EQ(keys.count(), 4);
    EXPECT_EQ(keys.last()[0].toInt(), int(Qt::Key_Up));
}

TEST_F(GPInput, EveryKeyReachesTheChart)
{
    QSignalSpy keys(&Gp, &TGP::OnKeyDown);
    int fired = 0;
    auto* act = new QAction(H.Host.get());
    // The host owns a Ctrl+S shortcut that would normally take the key before the focused widget
    // sees it. The chart has to claim the key first, so the action must not fire.
    act->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    H.Host->addAction(act);
    QObject::connect(act, &QAction::triggered, [&] { ++fired; });
    QTest::keyClick(&Gp, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&Gp, Qt::Key_Tab);
    QTest::keyClick(&Gp, Qt::Key_Escape);
    EXPECT_EQ(fired, 0);
    // Control, S, Tab and Escape all arrive.
    ASSERT_EQ(keys.count(), 4);
    EXPECT_EQ(keys[1][0].toInt(), int(Qt::Key_S));
    EXPECT_EQ(keys[2][0].toInt(), int(Qt::Key_Tab));
    // Tab arrives as an ordinary key and does not move the focus away.
    EXPECT_TRUE(Gp.hasFocus());
}

TEST_F(GPInput, WheelNotchesAndDoubleClick)
{
    QSignalSpy up(&Gp, &TGP::ONMouseWheelUp), down(&Gp, &TGP::ONMouseWheelDown), dbl(&Gp, &TGP::ONGPDBClick);
    Wheel(120);
    Wheel(-120);
    // A delta of 240 either way emits neither signal, so the counts below stay at one each.
    Wheel(240);
    Wheel(-240);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(down.count(), 1);
    QTest::mouseDClick(&Gp, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(Gp.ShowCursor());
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl[0][0].value<TWeiStyle>(), TWeiStyle::wsGS1);
    // This point is in the second window: the signal is sent again, but the cross-hair stays as it
    // was.
    QTest::mouseDClick(&Gp, Qt::LeftButton, {}, QPoint(100, 350));
    EXPECT_TRUE(Gp.ShowCursor()); // only the price window toggles it
    EXPECT_EQ(dbl.count(), 2);
}

TEST_F(GPInput, BoardBoxesTradeOnlyWithTheLeftButton)
{
    Gp.SetShowBoard(true);
    Gp.Redraw();
    // With an empty rectangle the centre used below would not lie on a box.
    ASSERT_FALSE(Gp.SellRect.isEmpty());
    QSignalSpy trades(&Gp, &TGP::OnTradeEvent);
    Press(Gp.SellRect.center().x(), Gp.SellRect.center().y(), Qt::RightButton);
    Release(Gp.SellRect.center().x(), Gp.SellRect.center().y(), Qt::RightButton);
    EXPECT_EQ(trades.count(), 0);
    // Trades are sent on the press, so no release is needed. The second argument is true for the
    // sell box and false for the buy box.
    Press(Gp.SellRect.center().x(), Gp.SellRect.center().y());
    Press(Gp.BuyRect.center().x(), Gp.BuyRect.center().y());
    ASSERT_EQ(trades.count(), 2);
    EXPECT_EQ(trades[0][0].toString(), Gp.StkLabel());
    EXPECT_TRUE(trades[0][1].toBool());
    EXPECT_FALSE(trades[1][1].toBool());
}

TEST_F(GPInput, TrendLineGestureStoresBarsAndPrices)
{
    constexpr TColor kMagenta = 0xFF00FF;
    const int left = Gp.LeftBar();
    // The press sets the first point, moving drags the second one with a live preview, and the
    // release stores the object and ends the tool.
    Gp.BeginDrawTool(2, kMagenta);
    Press(200, 100);
    EXPECT_EQ(Gp.DrawCount, 1);
    Move(300, 200);
    // The preview: the line through both points.
    EXPECT_EQ(PixelOf(Gp.Bitmap(), 250, 150), kMagenta);
    Release(300, 200);
    EXPECT_FALSE(Gp.DrawingInProgress);
    TGS& w = *Gp.Windows[0];
    ASSERT_EQ(w.Drawings.size(), 1u);
    const XXLine& o = *w.Drawings[0];
    EXPECT_EQ(o.Tool, 2);
    EXPECT_EQ(o.Color, int32_t(kMagenta));
    EXPECT_EQ(o.PenWidth, 1);
    EXPECT_TRUE(o.Name.isEmpty());
    // At 5 pixels a bar, x = 200 is 40 bars and x = 300 is 60 bars right of the left bar. Bars are
    // stored instead of pixels, so the line can follow scrolling and zooming.
    EXPECT_EQ(o.Bar1, 200 / 5 + left);
    EXPECT_EQ(o.Bar2, 300 / 5 + left);
    EXPECT_EQ(o.Bar3, left); // never placed: (0, 0)
    const QRect& r = w.PlotRect;
    // The price step of one pixel row. RangeMax lies on the top row, so a point's price is
    // RangeMax less its rows below the top times this step.
    const double u = (double(w.RangeMax) - w.RangeMin) / (r.bottom() - r.top());
    EXPECT_FLOAT_EQ(o.Price1, float(w.RangeMax - (100 - r.top()) * u));
    EXPECT_FLOAT_EQ(o.Price2, float(w.RangeMax - (200 - r.top()) * u));
    // The stored object is painted by the window.
    EXPECT_GT(CountColor(Gp.Bitmap(), QRect(0, 0, 740, 300), kMagenta), 100);
    Gp.DeleteDrawings();
    EXPECT_TRUE(w.Drawings.empty());
    EXPECT_EQ(CountColor(Gp.Bitmap(), QRect(0, 0, 740, 300), kMagenta), 0);
}

TEST_F(GPInput, GestureOutsideThePriceWindowKeepsTheToolArmed)
{
    Gp.BeginDrawTool(2, 0);
    // A colour of 0 selects the chart's current line colour.
    EXPECT_EQ(Gp.DrawColor, Gp.LineColor());
    Press(100, 350);
    Release(100, 350);
    EXPECT_TRUE(Gp.DrawingInProgress);
    EXPECT_TRUE(Gp.Windows[1]->Drawings.empty());
    // A click in the price window stores a degenerate line.
    Press(100, 100);
    // There is no move between press and release, so both ends fall on the same bar.
    Release(100, 100);
    ASSERT_EQ(Gp.Windows[0]->Drawings.size(), 1u);
    EXPECT_EQ(Gp.Windows[0]->Drawings[0]->Bar1, Gp.Windows[0]->Drawings[0]->Bar2);
}

TEST_F(GPInput, TextToolTakesTheDialogOrKeepsThePreviousText)
{
    bool accept = true;
    // Stands in for showing the dialog: it fills in the fields and returns whether the user
    // accepted. The flag is captured by reference, so changing it later turns the next run into a
    // cancel.
    Gp.RunTextDialog = [&](TAddStr& dlg) {
        dlg.Memo1->setPlainText(QStringLiteral("支撑"));
        dlg.Edit1->setValue(14);
        return accept;
    };
    Gp.BeginDrawTool(24, 0xC0C0C0);
    Press(200, 100);
    Release(200, 100);
    ASSERT_EQ(Gp.Windows[0]->Drawings.size(), 1u);
    EXPECT_EQ(Gp.Windows[0]->Drawings[0]->Text, QStringLiteral("支撑"));
    EXPECT_EQ(Gp.Windows[0]->Drawings[0]->FontSize, 14);
    // A cancelled dialog does not drop the object: it is stored with the text held in DrawText,
    // and the text typed into the dialog is ignored.
    Gp.DrawText = QStringLiteral("old");
    accept = false;
    Gp.BeginDrawTool(24, 0x00FF00);
    Press(220, 120);
    Release(220, 120);
    ASSERT_EQ(Gp.Windows[0]->Drawings.size(), 2u);
    EXPECT_EQ(Gp.Windows[0]->Drawings[1]->Text, QStringLiteral("old"));
    EXPECT_EQ(Gp.Windows[0]->Drawings[1]->Color, 0x00FF00);
}
