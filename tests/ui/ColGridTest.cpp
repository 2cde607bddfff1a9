/*
 * Tests the base class of the data grids: its row counts and cell access, the calls it passes to
 * derived grids, colours, titles, column widths and how it repaints. Two ways of counting rows
 * meet here: the grid's own rows start with the title as row 0, while data rows start at 0 below
 * it. Cell changes are written to the model at once, but reported later and together, and reach
 * the screen with the frame pacer's next frame. A probe grid records the hooks, and helpers from
 * the test utilities run frames and log paints.
 */
#include "GridTestUtil.h"
#include "UQMColGrid.h"
#include "USYSResources.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Records what the base hands to its derived grids.
class TProbeGrid final : public TQMColGrid {
public:
    // The name given here becomes the class id under which titles are looked up. Three columns are
    // enough for a marked, an unmarked and a last one.
    TProbeGrid() : TQMColGrid(nullptr, QStringLiteral("TProbeGrid")) { SetDataColCount(3); }

    // Gives the same state for every row, set by the test through the field.
    int16_t RowFlicker(int) override { return Flicker; }
    void DataCellDblClick(int Row, int Col) override { Clicks.emplace_back(Row, Col); }
    void DataRowChanged(int Row) override { Rows.push_back(Row); }

    int16_t Flicker = 0;
    std::vector<std::pair<int, int>> Clicks;
    std::vector<int> Rows;
};

// Starts from white and black, so a colour the grid does not touch comes back unchanged. ARow
// counts the title, so 1 is the first data row.
TCellStyle StyleOf(TQMColGrid& g, int ACol, int ARow)
{
    TCellStyle s { QColor(Qt::white), g.font(), QColor(Qt::black) };
    g.GetCellColor(ACol, ARow, false, s);
    return s;
}

} // namespace

TEST(ColGrid, EmptyGridShowsOneBlankRow)
{
    TProbeGrid g;
    EXPECT_EQ(g.DataRowCount(), 0);
    // An empty grid still has the title and one blank row, so 2 rows; the model leaves out the
    // title and has 1. Three data rows then make 4.
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.GridModel()->rowCount(), 1);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_TRUE(g.ReadOnly());
    EXPECT_FALSE(g.GridModel()->flags(g.GridModel()->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(g.ResClassId, "TProbeGrid");

    g.SetDataRowCount(3);
    g.SetDataCell(1, 2, "x");
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.GetDataCell(1, 2), "x");
    // The arguments are column, then row. With three data rows the last is 2, so row 3 is outside.
    g.SetDataCell(1, 3, "beyond"); // outside: ignored
    EXPECT_EQ(g.GetDataCell(1, 3), "");

    g.ClearData();
    EXPECT_EQ(g.DataRowCount(), 0);
    EXPECT_EQ(g.RowCount(), 2);
    // The row that comes back after ClearData must be blank, without text from before.
    g.SetDataRowCount(1);
    EXPECT_EQ(g.GetDataCell(1, 0), "");
}

TEST(ColGrid, DoubleClickReachesDataCellsOnly)
{
    struct Case {
        int ARow, ACol;
        bool Reaches;
    };
    // Title row clicks are held back. Row 5 gets through although the grid is empty, so a derived
    // grid must check the row it is given against its own data.
    const Case cases[] = { { 0, 0, false }, { 0, 2, false }, { 1, 0, true }, { 1, 2, true }, { 5, 1, true } };
    for (const Case& c : cases) {
        TProbeGrid g;
        g.DblClickCell(&g, c.ARow, c.ACol);
        ASSERT_EQ(g.Clicks.size(), c.Reaches ? 1u : 0u) << c.ARow << "," << c.ACol;
        // The title row is taken off: grid row 5 arrives as data row 4.
        if (c.Reaches)
            EXPECT_EQ(g.Clicks[0], std::make_pair(c.ARow - 1, c.ACol));
    }
}

TEST(ColGrid, MouseDoubleClickOnBlankRowOfEmptyGrid)
{
    TProbeGrid g;
    g.resize(300, 120);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // The rectangle is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the grid.
    const QRect r = g.visualRect(g.GridModel()->index(0, 1));
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(g.Clicks.size(), 1u);
    // The blank row is reported as data row 0 even though there are no data rows, so a handler
    // cannot take the row as proof of data.
    EXPECT_EQ(g.Clicks[0], std::make_pair(0, 1));
}

TEST(ColGrid, RowChangeOnlyForDataRows)
{
    TProbeGrid g;
    g.setCurrentIndex(g.GridModel()->index(0, 0));
    EXPECT_TRUE(g.Rows.empty()); // the blank row of an empty grid

    g.SetDataRowCount(2);
    g.setCurrentIndex(g.GridModel()->index(1, 0));
    ASSERT_EQ(g.Rows.size(), 1u);
    EXPECT_EQ(g.Rows[0], 1);

    // Selecting from code moves the current row without calling DataRowChanged, unlike
    // setCurrentIndex above.
    g.SelectDataRow(0); // silent
    EXPECT_EQ(g.Rows.size(), 1u);
    EXPECT_EQ(g.CurrentDataRow(), 0);
}

TEST(ColGrid, FlickerColoursOnlyWhenActiveOnMarkedColumns)
{
    TProbeGrid g;
    g.SetDataRowCount(1);
    g.SetFlickerCol(1, true);
    // The column is marked and the row has a state, but flicker as a whole is still off, so the
    // text keeps its colour.
    g.Flicker = 1;
    EXPECT_EQ(StyleOf(g, 1, 1).FontColor, QColor(Qt::black)); // not active

    g.SetFlickerActive(true);
    EXPECT_EQ(StyleOf(g, 1, 1).FontColor, ToQColor(g.FlickerUpColor()));
    EXPECT_EQ(StyleOf(g, 0, 1).FontColor, QColor(Qt::black)); // unmarked column
    EXPECT_EQ(StyleOf(g, 1, 0).FontColor, QColor(Qt::black)); // title row
    g.Flicker = -1;
    EXPECT_EQ(StyleOf(g, 1, 1).FontColor, ToQColor(255));
    g.Flicker = 100;
    EXPECT_EQ(StyleOf(g, 1, 1).FontColor, TQMColGrid::SysInactiveCaptionColor());
    // A state with no colour of its own leaves the text as it was.
    g.Flicker = 7;
    EXPECT_EQ(StyleOf(g, 1, 1).FontColor, QColor(Qt::black));
}

TEST(ColGrid, BandsAlternateFromFirstDataRow)
{
    TProbeGrid g;
    g.ApplyLook();
    g.SetDataRowCount(3);
    // Bands are counted from the first data row, so grid rows 1 and 3 have the window colour and
    // row 2 the tinted one.
    EXPECT_EQ(StyleOf(g, 0, 1).Brush, TQMColGrid::SysWindowColor());
    EXPECT_EQ(StyleOf(g, 0, 2).Brush, QColor(238, 242, 245));
    EXPECT_EQ(StyleOf(g, 0, 3).Brush, TQMColGrid::SysWindowColor());
    EXPECT_EQ(g.FlickerUpColor(), 181u);
    EXPECT_EQ(g.FlickerDownColor(), 32768u);
    EXPECT_EQ(g.DefaultRowHeight(), 21);
    EXPECT_EQ(g.TitleRowHeight(), 18);
    EXPECT_EQ(g.Columns().Items(0).Font.pointSize(), 11);
}

TEST(ColGrid, TitleLookupAddsMissingKey)
{
    TProbeGrid g;
    // Without a table the default text is returned as it is.
    EXPECT_EQ(g.GetTitle(g.TitleKey(1), "Default"), "Default"); // no table yet
    TSYSResources res;
    g.Resources = &res;
    EXPECT_EQ(g.TitleKey(2), "TProbeGrid_GridTitle(2)");
    // The key is missing, so the default is returned and also stored. The next lookup passes
    // another default and still gets the stored text.
    EXPECT_EQ(g.GetTitle(g.TitleKey(2), "Two"), "Two");
    EXPECT_EQ(res.GetResource("TProbeGrid", "TProbeGrid_GridTitle(2)", "other"), "Two");
    res.SetResource("", "Sell", true, "S");
    EXPECT_EQ(g.GetWord("Sell", "卖出"), "S");
}

TEST(ColGrid, RepaintsAreReportedOncePerTurn)
{
    TProbeGrid g;
    g.SetDataRowCount(3);
    QSignalSpy spy(g.GridModel(), &QAbstractItemModel::dataChanged);
    // Asks for 20 repaints of two cells without returning to the event loop. They must be gathered
    // into one flush with one signal per cell.
    for (int i = 0; i < 10; ++i) {
        g.SetDataCell(1, 1, QString::number(i));
        g.RepaintCell(1, 1);
        g.RepaintCell(2, 1);
    }
    EXPECT_EQ(spy.count(), 0);
    // Delivers the model's queued call by hand, which stands for the end of the event loop turn.
    QCoreApplication::sendPostedEvents(g.GridModel(), QEvent::MetaCall);
    EXPECT_EQ(spy.count(), 2); // two distinct cells, each once
    EXPECT_EQ(g.GridModel()->FlushCount(), 1);
}

TEST(ColGrid, FontSizeAndStylesReachEveryColumn)
{
    TProbeGrid g;
    g.SetFontSize(14);
    g.SetFontStyles(fsBold | fsItalic);
    for (int c = 0; c < g.ColCount(); ++c) {
        EXPECT_EQ(g.Columns().Items(c).Font.pointSize(), 14);
        EXPECT_TRUE(g.Columns().Items(c).Font.bold());
        EXPECT_TRUE(g.Columns().Items(c).Font.italic());
    }
}

TEST(ColGrid, GridLinesInTheLookColour)
{
    TProbeGrid g;
    g.LookDark();
    // The bands are turned on after the look has set its colours, so an empty cell can be told
    // from the line below it.
    g.SetBandsActive(true);
    g.SetDataRowCount(3);
    g.resize(300, 150);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    const QRect r = g.visualRect(g.GridModel()->index(0, 1));
    const QImage img = g.viewport()->grab().toImage();
    // The cell's rectangle leaves out the grid line, so the line is the pixel row just under its
    // bottom edge. The cell has no text that could cover the centre.
    EXPECT_EQ(img.pixelColor(r.center().x(), r.bottom() + 1), QColor(27, 27, 27));
    EXPECT_EQ(img.pixelColor(r.center()), QColor(9, 9, 9)); // first band
}

TEST(ColGrid, ColumnsFollowTheViewportScrollBarIncluded)
{
    // Each case varies one way in which the room for the columns changes. A scroll bar that
    // appears when rows are added narrows the viewport though the grid keeps its size, so
    // following resizes alone would not be enough.
    struct TCase {
        const char* Name;
        int Rows;
        bool RowsAfterShow; // the scroll bar appears without a resize
        bool Border;
        int Width;
    };
    const TCase cases[] = {
        {"no scroll bar", 2, false, true, 300},
        {"scroll bar", 40, false, true, 300},
        {"scroll bar after show", 40, true, true, 300},
        {"scroll bar, no border, wider", 40, false, false, 450},
        {"scroll bar, narrower", 40, true, true, 200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProbeGrid g;
        g.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        g.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int widths[] = {60, 80, 100};
        for (int i = 0; i < 3; ++i)
            g.SetColWidth(i, widths[i]);
        // Makes the grid as wide as its columns, 60 + 80 + 100 = 240, before the sizes are saved
        // as the basis for later scaling.
        g.resize(g.SumColWidths(), 160);
        g.SaveColSizes();
        g.SetBorderSingle(c.Border);
        if (!c.RowsAfterShow)
            g.SetDataRowCount(c.Rows);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.resize(c.Width, 160);
        if (c.RowsAfterShow)
            g.SetDataRowCount(c.Rows);
        // Lets pending layout work finish, so the scroll bar and the columns have settled before
        // they are measured.
        QApplication::processEvents();
        // At a height of 160 two rows fit and 40 do not. This makes sure the case really has the
        // scroll bar it is named for.
        EXPECT_EQ(g.verticalScrollBar()->isVisible(), c.Rows > 5);
        const int last = g.ColCount() - 1;
        // The last column ends at the viewport's edge: whole, and no gap.
        EXPECT_EQ(g.columnViewportPosition(last) + g.columnWidth(last), g.viewport()->width());
        // The widths were 60 and 100, so the last column must still be the wider one after
        // scaling. Filling the gap must not upset that order.
        EXPECT_GT(g.columnWidth(last), g.columnWidth(0));
    }
}

TEST(ColGrid, ChangesReachTheScreenOncePerFrameOnlyWhereShown)
{
    TProbeGrid g;
    g.SetDataRowCount(100);
    g.resize(300, 150);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Lets the paints caused by showing the window pass before the log starts, so they are not
    // counted.
    RunFrame();
    TPaintLog paints(g.viewport());
    // A burst of changes, one event-loop turn each: row 0 is on screen,
    // row 90 is not.
    for (int i = 0; i < 20; ++i) {
        g.SetDataCell(1, 0, QString::number(i));
        g.RepaintCell(1, 0);
        g.SetDataCell(1, 90, QString::number(i));
        g.RepaintCell(1, 90);
        // Ends one event loop turn for each change, so the model reports 20 times. The pacer must
        // still hold the painting back.
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(paints.Paints, 0); // nothing before the frame
    // Runs the frame now instead of waiting for it; the posted events then carry out the paint.
    TFramePacer::Instance().Flush();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints.Paints, 1);
    // Only the visible cell is repainted. Row 90 was changed just as often, but must not enlarge
    // the region.
    EXPECT_EQ(paints.Region.boundingRect(), g.visualRect(g.GridModel()->index(0, 1)));
    paints.Clear();
    RunFrame();
    EXPECT_EQ(paints.Paints, 0); // nothing left over
}

TEST(ColGrid, CellTextLaidOutOncePerChangeAndShrunkToItsRoom)
{
    TProbeGrid g;
    g.ApplyLook();
    g.SetDataRowCount(1);
    // The margins take 4 pixels, so the ten digits in column 0 do not fit at full size while the
    // single digit in column 1 does.
    g.SetColWidth(0, 60); // 56 pixels of room inside the margins
    g.SetDataCell(0, 0, "1234567890");
    g.SetDataCell(1, 0, "1");
    g.resize(300, 100);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Painting is what lays out the text, so the grab makes sure both layouts exist before they
    // are read.
    g.viewport()->grab();
    // The pointers are kept through the changes below, so they show whether the same layout was
    // marked invalid or reused.
    const TCellLayout* wide = g.GridModel()->Layout(0, 0);
    const TCellLayout* narrow = g.GridModel()->Layout(1, 0);
    ASSERT_TRUE(wide->Valid && narrow->Valid);
    // A text the column would cut is drawn smaller, never below 6 points.
    EXPECT_LT(wide->Font.pointSizeF(), wide->Source.pointSizeF());
    EXPECT_GE(wide->Font.pointSizeF(), 6.0);
    EXPECT_LE(wide->Text.size().width(), 58.0); // about its room: sizes do not scale exactly
    EXPECT_EQ(narrow->Font.pointSizeF(), narrow->Source.pointSizeF());
    // A new text is laid out again at the next paint; the others keep theirs.
    g.SetDataCell(1, 0, "2");
    // The change marks only its own cell's layout as invalid; the work is left to the next paint.
    EXPECT_FALSE(narrow->Valid);
    EXPECT_TRUE(wide->Valid);
    g.viewport()->grab();
    EXPECT_TRUE(narrow->Valid);
    EXPECT_EQ(narrow->Text.text(), "2");
    // So is one whose room changed.
    g.SetColWidth(0, 400);
    g.viewport()->grab();
    EXPECT_EQ(wide->Font.pointSizeF(), wide->Source.pointSizeF());
}
