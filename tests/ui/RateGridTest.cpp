/*
 * Tests the quote board without a server: products are loaded into rows, ticks are passed to
 * ShowTick by hand, and DoFadeTimer is called directly in place of waiting for the timer. A tick
 * writes prices, direction and a fade count into its row, the fade passes count this down, and
 * GetCellColor derives the colours from it. Repaints are collected and reported through a queued
 * call, so tests that look at dataChanged deliver the posted events themselves. Data rows count
 * from 0, while DblClickCell and GetCellColor take grid rows with the title row as 0.
 */
#include "GridTestUtil.h"
#include "UQMRateGrid.h"
#include "USYSResources.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// The products lie before the grid because the grid works on a pointer to them and has to be
// destroyed first.
class RateGrid : public GridTest {
protected:
    // EURUSD tradable, XAUUSD closed, GBPUSD tradable on another state code.
    void Load(int SeqGroup = 0)
    {
        // The numbers are the sequence, the decimals and the state.
        AddProduct(Products, "EURUSD", 1, 5, 1);
        AddProduct(Products, "XAUUSD", 2, 2, 0);
        AddProduct(Products, "GBPUSD", 3, 5, 2);
        AddProduct(Products, "usdx", 4, 2, 1);
        // The group is set first, since SetProducts already picks the rows by it and selects the
        // first one.
        Grid.SeqGroup = SeqGroup;
        Grid.SetProducts(&Products);
    }
    // Asks for the colours of a data row, starting from black on white, so a result that keeps
    // these values was left alone by the grid.
    TCellStyle Style(int Col, int Row)
    {
        TCellStyle s { QColor(Qt::white), Grid.font(), QColor(Qt::black) };
        Grid.GetCellColor(Col, Row + 1, false, s);
        return s;
    }

    TProducts Products;
    TQMRateGrid Grid;
};

struct TTradeCall {
    QString Symbol;
    int Type;
};

} // namespace

TEST_F(RateGrid, BlockMembershipBySeq)
{
    struct Case {
        int Seq;
        bool OnTrading, OnReference;
    };
    // Each block spans 1000 sequence numbers: 0 to 999 for group 0, 1000 to 1999 for group 1. -1
    // needs care, as -1 / 1000 is 0 in C++ and would land in the first block.
    const Case cases[] = { { 0, true, false }, { 999, true, false }, { 1000, false, true }, { 1999, false, true },
        { 2000, false, false }, { -1, false, false } };
    for (const Case& c : cases) {
        TProducts list;
        AddProduct(list, "EURUSD", c.Seq);
        TQMRateGrid trading, reference;
        reference.SeqGroup = 1;
        trading.SetProducts(&list);
        reference.SetProducts(&list);
        EXPECT_EQ(trading.DataRowCount(), c.OnTrading ? 1 : 0) << c.Seq;
        EXPECT_EQ(reference.DataRowCount(), c.OnReference ? 1 : 0) << c.Seq;
    }
}

TEST_F(RateGrid, LoadShowsNamesAndChartIconsAndSelectsFirstRow)
{
    std::vector<QString> selected;
    Grid.OnSymbolSelected = [&](QObject*, const QString& s) { selected.push_back(s); };
    // Added before the others with sequence 5, yet it becomes row 0: rows follow the order of the
    // list and are not sorted by sequence.
    AddProduct(Products, "USDCNY", 5, 4, 1);
    Load();
    ASSERT_EQ(Grid.DataRowCount(), 5);
    EXPECT_EQ(Grid.GetDataCell(1, 1), "EURUSD名");
    EXPECT_EQ(Grid.GetDataCell(2, 1), ""); // no price before the first tick
    TBitmapPlace place;
    // EURUSD has a chart, so its last column shows the icon; two of the other products have none.
    EXPECT_NE(Grid.GridModel()->Bitmap(4, 1, place), nullptr);
    EXPECT_EQ(place, TBitmapPlace::Centered);
    EXPECT_FALSE(Grid.ChartIcon().isNull());
    EXPECT_EQ(Grid.GridModel()->Bitmap(4, 0, place), nullptr); // USDCNY, loaded first
    EXPECT_EQ(Grid.GridModel()->Bitmap(4, 4, place), nullptr); // usdx
    EXPECT_TRUE(Grid.FlickerActive());
    EXPECT_TRUE(Grid.FadeTimer().isActive());
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], "USDCNY");
    EXPECT_EQ(Grid.SelectedSymbol, "USDCNY");
    EXPECT_EQ(Grid.CurrentDataRow(), 0);

    // The handler is called again even though the symbol is the same, so its owner can refresh
    // after a reload.
    Grid.LoadProducts(); // a reload selects the first row again
    EXPECT_EQ(selected.size(), 2u);

    TQMRateGrid empty;
    // No product belongs to this group. An empty board selects nothing and must not call the
    // handler with an empty symbol.
    empty.SeqGroup = 7;
    empty.OnSymbolSelected = [&](QObject*, const QString& s) { selected.push_back(s); };
    empty.SetProducts(&Products);
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(empty.SelectedSymbol, "");
}

TEST_F(RateGrid, DoubleClickByColumnAndState)
{
    Load();
    struct Case {
        int Row, Col;
        bool NewChartAssigned;
        QString Trade; // "" none, else symbol:type
        QString Chart;
    };
    // The bid column trades with type 0, the ask column with type 1, any other with type 2. The
    // chart column opens a chart, but falls back to a trade of type 2 if no chart handler is
    // assigned. State 0 blocks trades only.
    const Case cases[] = {
        { 0, 2, true, "EURUSD:0", "" },
        { 0, 3, true, "EURUSD:1", "" },
        { 0, 1, true, "EURUSD:2", "" },
        { 0, 0, false, "EURUSD:2", "" },
        { 0, 4, true, "", "EURUSD" },
        { 0, 4, false, "EURUSD:2", "" },
        { 1, 2, true, "", "" },      // State 0
        { 1, 4, true, "", "XAUUSD" }, // the chart opens whatever the state
        { 2, 2, true, "GBPUSD:0", "" },
        { 3, 4, true, "", "" },       // usdx has no chart
        { 4, 2, true, "", "" },       // beyond the rows
    };
    for (const Case& c : cases) {
        QString trade, chart;
        // Assigned anew for each case, because the handlers write to locals of this pass.
        Grid.OnSymbolTrade = [&](QObject*, const QString& s, TTradeType t) { trade = s + ":" + QString::number(t); };
        Grid.OnSymbolNewChart = nullptr;
        if (c.NewChartAssigned)
            Grid.OnSymbolNewChart = [&](QObject*, const QString& s) { chart = s; };
        // One is added for the title row.
        Grid.DblClickCell(&Grid, c.Row + 1, c.Col);
        EXPECT_EQ(trade, c.Trade) << c.Row << "," << c.Col;
        EXPECT_EQ(chart, c.Chart) << c.Row << "," << c.Col;
    }
    // Cleared as it refers to locals of the loop; it also shows that a missing handler is skipped.
    Grid.OnSymbolTrade = nullptr;
    Grid.DblClickCell(&Grid, 1, 2); // unassigned: nothing
}

TEST_F(RateGrid, DoubleClickOnBlankRowOfEmptyBoardDoesNothing)
{
    bool raised = false;
    Grid.OnSymbolTrade = [&](QObject*, const QString&, TTradeType) { raised = true; };
    Grid.OnSymbolNewChart = [&](QObject*, const QString&) { raised = true; };
    // Nothing was loaded, so grid row 1 is blank and stands for no product; a click there must not
    // reach the rows.
    Grid.DblClickCell(&Grid, 1, 2);
    Grid.DblClickCell(&Grid, 1, 4);
    EXPECT_FALSE(raised);
}

TEST_F(RateGrid, TickWritesPricesWithProductDecimals)
{
    Load();
    // The symbol is found whatever its case, and 5 decimals come from the product.
    Grid.ShowTick(MakeTick("eurusd", 1.23456, 0, 1));
    EXPECT_EQ(Grid.GetDataCell(2, 0), "1.23456");
    EXPECT_EQ(Grid.GetDataCell(3, 0), ""); // a zero ask stays empty
    Grid.ShowTick(MakeTick("EURUSD", 0, 1.5, -1));
    // Once a bid has been shown, a zero bid is written out with the product's decimals.
    EXPECT_EQ(Grid.GetDataCell(2, 0), "0.00000");
    EXPECT_EQ(Grid.GetDataCell(3, 0), "1.50000");
    EXPECT_EQ(Grid.Rows()[0].Direction, -1);
    Grid.ShowTick(MakeTick("XAUUSD", 1234.5, 1235, 1));
    EXPECT_EQ(Grid.GetDataCell(2, 1), "1234.50");

    Grid.ShowTick(MakeTick("NOPE", 1, 1, 1)); // not on the board
    // -1 is the answer for an unknown symbol, which is why its tick is ignored.
    EXPECT_EQ(Grid.IndexOfSymbol("nope"), -1);
    EXPECT_EQ(Grid.IndexOfSymbol("gbpusd"), 2);
}

TEST_F(RateGrid, TickRepaintsOnlyArrowAndPriceCells)
{
    Load();
    // Delivers the repaints left over from loading, which would otherwise be counted below.
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    std::vector<std::pair<int, int>> cells;
    QObject::connect(Grid.GridModel(), &QAbstractItemModel::dataChanged, &Grid,
        [&](const QModelIndex& a, const QModelIndex& b) {
            for (int r = a.row(); r <= b.row(); ++r)
                for (int c = a.column(); c <= b.column(); ++c)
                    cells.emplace_back(c, r);
        });
    // 50 ticks arrive in one turn of the event loop; the cells they touch must be reported once
    // each, not 50 times, or a fast market would flood the view with repaints.
    for (int i = 0; i < 50; ++i)
        Grid.ShowTick(MakeTick("GBPUSD", 1.2 + i * 1e-5, 1.3, 1));
    EXPECT_TRUE(cells.empty()); // nothing before the event loop turns
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    // Sorted because the order of the reports does not matter, only the set of cells: arrow, bid
    // and ask of row 2.
    std::sort(cells.begin(), cells.end());
    const std::vector<std::pair<int, int>> want = { { 0, 2 }, { 2, 2 }, { 3, 2 } };
    EXPECT_EQ(cells, want);
}

TEST_F(RateGrid, FadeSequence)
{
    Load();
    const QColor up = ToQColor(Grid.FlickerUpColor());
    const QColor down = ToQColor(Grid.FlickerDownColor());
    Grid.ShowTick(MakeTick("EURUSD", 1.1, 1.2, 1));
    // The first entry is the count right after the tick, before any pass.
    std::vector<int> counts { Grid.Rows()[0].FadeCount };
    EXPECT_EQ(Style(2, 0).Brush, up);
    // During the flash the text takes the grid colour to stand out against the coloured
    // background.
    EXPECT_EQ(Style(3, 0).FontColor, Grid.GridColor());
    for (int pass = 0; pass < 3; ++pass) {
        Grid.DoFadeTimer();
        counts.push_back(Grid.Rows()[0].FadeCount);
    }
    // A pass takes off 500 while the flash lasts: 1200, 700, 200. At 200 it is over and the count
    // rests there, which keeps the price in the colour of the last move.
    EXPECT_EQ(counts, (std::vector<int> { 1200, 700, 200, 200 }));
    EXPECT_EQ(Style(2, 0).Brush, Style(1, 0).Brush); // the flash is over
    EXPECT_EQ(Style(2, 0).FontColor, up);             // the price keeps the colour of the rise

    Grid.ShowTick(MakeTick("EURUSD", 1.0, 1.1, -1)); // a later tick restarts it
    EXPECT_EQ(Grid.Rows()[0].FadeCount, 1200);
    EXPECT_EQ(Style(2, 0).Brush, down);

    // An unchanged tick flashes down only until the next pass.
    Grid.ShowTick(MakeTick("GBPUSD", 1.0, 1.1, 0));
    EXPECT_EQ(Style(3, 2).Brush, down);
    Grid.DoFadeTimer();
    // Without a move there is no colour to keep, so the count drops to 0 and not to 200.
    EXPECT_EQ(Grid.Rows()[2].FadeCount, 0);
    EXPECT_EQ(Style(3, 2).Brush, Style(1, 2).Brush);
}

TEST_F(RateGrid, FadeRepaintsWhenAFlashEnds)
{
    Load();
    Grid.ShowTick(MakeTick("GBPUSD", 1.0, 1.1, 0));
    // The tick's own repaint is delivered before the spy exists, leaving only what the fade pass
    // causes.
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    QSignalSpy spy(Grid.GridModel(), &QAbstractItemModel::dataChanged);
    Grid.DoFadeTimer();
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    EXPECT_EQ(spy.count(), 2); // bid and ask of that row
    spy.clear();
    // A pass over rows at rest must stay silent, since the timer keeps running for as long as the
    // board is shown.
    Grid.DoFadeTimer(); // nothing changes any more
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(RateGrid, RowFlickerAndInactiveRows)
{
    Load();
    Grid.ShowTick(MakeTick("EURUSD", 1.1, 1.2, -1));
    // An active row answers with its last direction, a row in a state other than 1 with 100, and
    // an index beyond the rows with 0. GBPUSD gets 100 too, although its state 2 can be traded.
    EXPECT_EQ(Grid.RowFlicker(0), -1);
    EXPECT_EQ(Grid.RowFlicker(1), 100); // State 0
    EXPECT_EQ(Grid.RowFlicker(2), 100); // State 2
    EXPECT_EQ(Grid.RowFlicker(9), 0);
    EXPECT_EQ(Style(1, 1).FontColor, TQMColGrid::SysInactiveCaptionColor());
    EXPECT_EQ(Style(1, 0).FontColor, QColor(Qt::black));
}

TEST_F(RateGrid, ColumnsTitlesAndLook)
{
    // Starts out empty; LoadTitles stores the default titles in it under numbered keys, and "?"
    // would come back for a key that was not stored.
    TSYSResources res;
    Grid.Resources = &res;
    Grid.LoadTitles();
    const char* titles[] = { "", "商品", "卖价", "买价", "图表" };
    const int widths[] = { 16, 90, 50, 50, 25 };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Grid.ColTitle(i), QString::fromUtf8(titles[i]));
        EXPECT_EQ(Grid.ColWidth(i), widths[i]);
        EXPECT_EQ(res.GetResource("TQMRateGrid", QString("TQMRateGrid_GridTitle(%1)").arg(i), "?"),
            QString::fromUtf8(titles[i]));
    }
    // The columns add up to 16 + 90 + 50 + 50 + 25 = 231, plus 2 for the frame.
    EXPECT_EQ(Grid.width(), 231 + 2);
    EXPECT_TRUE(Grid.IsFlickerCol(2) && Grid.IsFlickerCol(3) && !Grid.IsFlickerCol(1));
    // Dragging the header is the way a user would widen the column, and the limit has to hold
    // there too.
    Grid.horizontalHeader()->resizeSection(0, 40);
    EXPECT_EQ(Grid.ColWidth(0), 16); // its upper limit

    Grid.ApplyLook();
    EXPECT_EQ(Grid.DefaultRowHeight(), 30);
    EXPECT_EQ(Grid.SelectionColor(), QColor(162, 162, 255));
    EXPECT_EQ(Grid.Columns().Items(1).Font.pointSize(), 12);
}

TEST_F(RateGrid, ArrowPaintedInColourOfTheMove)
{
    Load();
    // Made tall enough to paint the first row; the width stays as the grid set it.
    Grid.resize(Grid.width(), 200);
    Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    // Picks the pixel in the middle of the arrow cell, which lies inside the arrow and so shows
    // its colour, not the background.
    auto centre = [&] {
        const QRect r = Grid.visualRect(Grid.GridModel()->index(0, 0));
        return Grid.viewport()->grab().toImage().pixelColor(r.center());
    };
    EXPECT_EQ(centre(), ToQColor(Grid.FlickerDownColor())); // never ticked: down
    Grid.ShowTick(MakeTick("EURUSD", 1.1, 1.2, 1));
    QCoreApplication::sendPostedEvents(Grid.GridModel(), QEvent::MetaCall);
    EXPECT_EQ(centre(), ToQColor(Grid.FlickerUpColor()));
}

TEST_F(RateGrid, ChartColumnStaysWholeWithTheScrollBar)
{
    // 20 rows of 30 pixels need 600, twice the height given below, so the vertical scroll bar must
    // appear.
    for (int i = 0; i < 20; ++i)
        AddProduct(Products, QStringLiteral("SYM%1").arg(i), i + 1);
    // Applied first, because it sets the row height that this test relies on.
    Grid.ApplyLook();
    Grid.SetProducts(&Products);
    Grid.resize(Grid.width(), 300);
    Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    ASSERT_TRUE(Grid.verticalScrollBar()->isVisible());
    const int chart = Grid.ColCount() - 1;
    // The scroll bar takes its width from the viewport. The right edge of the last column must
    // still lie inside, or the chart icons would be cut off.
    EXPECT_LE(Grid.columnViewportPosition(chart) + Grid.columnWidth(chart), Grid.viewport()->width());
}
