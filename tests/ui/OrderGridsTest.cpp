/*
 * Fills order lists by hand, hangs them on the open, pending and history grids, and compares cell
 * texts, titles, widths and events. Each grid needs its Products before its list, because a row's
 * name and decimals come from the product and an unknown symbol leaves the row blank. The open
 * grid gets the most attention: a tick marks figures as due, and they are written with the next
 * frame or when a cell is read. Data rows count from 0 without the title row, while double-clicks
 * use grid rows, which are one higher.
 */
#include "GridTestUtil.h"
#include "UCustBills.h"
#include "UCustHistorys.h"
#include "UQMHistOrderGrid.h"
#include "UQMOrderGridS.h"
#include "UQMPendOrderGridS.h"
#include "USYSResources.h"

#include <QDate>
#include <QTest>
#include <QTime>

#include <vector>

namespace {

// Has 30 seconds on purpose: the grids show 14:07, so seconds are cut and not rounded up.
const double kOpenTime = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 30));

class OrderGrids : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // Prices show with as many decimals as the last number says: 1.10000 for EURUSD, 1234.5
        // for XAUUSD.
        AddProduct(Products, "EURUSD", 1, 5);
        AddProduct(Products, "XAUUSD", 2, 1);
    }
    // An itype of 1 reads as a buy and 0 as a sell. The returned item stays in the list, and tests
    // go on changing it there.
    TCustBillItem* AddBill(TCustBills& List, const QString& Id, const QString& Symbol, int itype = 1)
    {
        TCustBillItem* b = List.AddBill(Id);
        b->Symbol = Symbol;
        b->itype = itype;
        b->Amount = 100000;
        b->dtOpen = kOpenTime;
        return b;
    }

    // The lists are members while the grids are locals of the tests, so a grid is gone before the
    // lists it points to.
    TProducts Products;
    TCustBills Open { false };
    TCustBills Pending { true };
};

} // namespace

TEST_F(OrderGrids, OpenPositionRows)
{
    TCustBillItem* a = AddBill(Open, "B001", "EURUSD", 0);
    // An open price of zero is still written, as 0.00000, while a zero close price, stop or limit
    // leaves its cell empty.
    a->OpenPrice = 0;
    a->ClosePrice = 1.23456;
    a->usedMrg = 1234.5;
    a->MTMpl = -12.345;
    a->Comm = 0;
    a->Prms = 3;
    TCustBillItem* b = AddBill(Open, "B002", "XAUUSD");
    b->Amount = 15000;
    // The closed part is taken off before the lots are worked out: 15000 - 10000 = 5000, and 5000
    // / 100000 = 0.05. The first order has nothing closed and shows 1.0.
    b->CloseAmount = 10000;
    b->OpenPrice = 1234.5;
    b->Stop = 1200;
    // The row is still counted although its cells stay blank, so row numbers keep matching the
    // list.
    AddBill(Open, "B003", "NOSUCH");
    TQMOrderGridS g;
    g.Products = &Products;
    g.SetBills(&Open);
    ASSERT_EQ(g.DataRowCount(), 3);

    const QStringList row0 = { "B001", "EURUSD名", "卖出", "1.0", "0.00000", "1.23456", "", "", "1,234.50", "-12.35",
        "0.00", "3.00", "2024.03.05 14:07" };
    const QStringList row1 = { "B002", "XAUUSD名", "买入", "0.05", "1234.5", "", "1200.0", "", "0.00", "0.00", "0.00",
        "0.00", "2024.03.05 14:07" };
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(g.GetDataCell(c, 0), row0[c]) << c;
        EXPECT_EQ(g.GetDataCell(c, 1), row1[c]) << c;
        EXPECT_EQ(g.GetDataCell(c, 2), "") << c; // product unknown: blank row
    }
    EXPECT_EQ(g.RowFlicker(0), 0); // the last column holds a time
}

TEST_F(OrderGrids, OpenPositionLayoutAndTitles)
{
    TQMOrderGridS g;
    TSYSResources res;
    g.Resources = &res;
    // Stored under an empty class name, yet the grid finds it: the buy text at the end reads
    // "Long" in place of the built-in word.
    res.SetResource("", "Buy", true, "Long");
    g.LoadTitles();
    EXPECT_EQ(g.ResClassId, "TQMOrderGridS");
    EXPECT_EQ(g.SumColWidths(), 790);
    EXPECT_EQ(g.width(), 790);
    EXPECT_EQ(g.ColTitle(6), "止损");
    // The fallback "?" does not come back, so the grid's own titles have been entered in the
    // resources under its class name.
    EXPECT_EQ(res.GetResource("TQMOrderGridS", "TQMOrderGridS_GridTitle(12)", "?"), "时间");
    EXPECT_EQ(g.GetCellAlignment(1, 1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(g.GetCellAlignment(2, 0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    g.Products = &Products;
    AddBill(Open, "B001", "EURUSD");
    g.SetBills(&Open);
    EXPECT_EQ(g.GetDataCell(2, 0), "Long");
}

TEST_F(OrderGrids, LoadSelectsFirstPosition)
{
    std::vector<QString> seen;
    TQMOrderGridS g;
    g.Products = &Products;
    // Set before the list, because loading itself reports the selection.
    g.OnBillSelected = [&](QObject*, const QString& id, const QString& st) { seen.push_back(id + "/" + st); };
    g.SetBills(&Open); // empty: nothing
    EXPECT_TRUE(seen.empty());
    AddBill(Open, "B002", "EURUSD")->stype = "MO";
    AddBill(Open, "B001", "EURUSD")->stype = "MO";
    g.LoadBills();
    // Two orders but one event: a load reports its first row and not each row it adds.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "B001/MO"); // the list is sorted by BillId
    EXPECT_EQ(g.CurrentDataRow(), 0);
}

TEST_F(OrderGrids, OpenPositionDoubleClicks)
{
    AddBill(Open, "B001", "EURUSD");
    TQMOrderGridS g;
    g.Products = &Products;
    g.SetBills(&Open);
    struct Case {
        int Row, Col;
        bool Assigned;
        QString Want;
    };
    // Column 6 asks for the stop, 7 for the limit, and the other columns tried here ask to close.
    // Nothing may happen without handlers, nor in row 1, which lies past the single order.
    const Case cases[] = { { 0, 6, true, "stop:B001" }, { 0, 7, true, "limit:B001" }, { 0, 0, true, "close:B001" },
        { 0, 12, true, "close:B001" }, { 0, 6, false, "" }, { 0, 3, false, "" }, { 1, 3, true, "" } };
    for (const Case& c : cases) {
        QString got;
        // Handlers are cleared for each case, since those of the former case refer to a text that
        // no longer exists.
        g.OnBillStopLimit = nullptr;
        g.OnBillCloseTradeEvent = nullptr;
        if (c.Assigned) {
            g.OnBillStopLimit = [&](QObject*, const QString& id, TTradePendType t) {
                got = (t == tpStop ? "stop:" : "limit:") + id;
            };
            g.OnBillCloseTradeEvent = [&](QObject*, const QString& id) { got = "close:" + id; };
        }
        // One is added for the title row.
        g.DblClickCell(&g, c.Row + 1, c.Col);
        EXPECT_EQ(got, c.Want) << c.Row << "," << c.Col;
    }
}

TEST_F(OrderGrids, TickRefreshesOnlyItsColumnsOfItsSymbol)
{
    TCustBillItem* a = AddBill(Open, "B001", "EURUSD");
    TCustBillItem* b = AddBill(Open, "B002", "XAUUSD");
    TQMOrderGridS g;
    g.Products = &Products;
    g.SetBills(&Open);
    // A foreign text in the open price column. A tick that rewrote the whole row would wipe it
    // out.
    g.SetDataCell(4, 0, "mark");
    a->ClosePrice = 1.1;
    a->usedMrg = 2000;
    a->MTMpl = 15;
    a->Stop = 1.0;
    // Changed in the order but not ticked, so the cell must keep its old 0.00 at the end.
    b->MTMpl = 99;
    // The lower-case symbol must still find the EURUSD order.
    g.ShowTick(MakeTick("eurusd", 1.1, 1.2, 1));
    EXPECT_EQ(g.GetDataCell(4, 0), "mark");
    EXPECT_EQ(g.GetDataCell(5, 0), "1.10000");
    EXPECT_EQ(g.GetDataCell(6, 0), ""); // stop is not a tick column
    EXPECT_EQ(g.GetDataCell(8, 0), "2,000.00");
    EXPECT_EQ(g.GetDataCell(9, 0), "15.00");
    EXPECT_EQ(g.GetDataCell(9, 1), "0.00"); // other symbol
}

TEST_F(OrderGrids, TickAfterTheListChangedStaysInsideLoadedRows)
{
    AddBill(Open, "B002", "EURUSD");
    TQMOrderGridS g;
    g.Products = &Products;
    g.SetBills(&Open);
    // A push adds orders before the grid is rebuilt; B001 sorts first.
    AddBill(Open, "B001", "EURUSD")->MTMpl = 7;
    AddBill(Open, "B003", "EURUSD")->MTMpl = 8;
    g.ShowTick(MakeTick("EURUSD", 1.1, 1.2, 1));
    // A tick neither adds nor moves rows. B001 now stands first in the list while row 0 still
    // shows B002, so a row cannot be matched to its order by position alone.
    EXPECT_EQ(g.DataRowCount(), 1);
    EXPECT_EQ(g.GetDataCell(0, 0), "B002");
    EXPECT_EQ(g.GetDataCell(9, 0), "0.00"); // B001's figures never land on B002's row
    // The rebuild brings rows and list together again: B001 takes row 0 with its 7.00.
    g.LoadBills();
    EXPECT_EQ(g.DataRowCount(), 3);
    EXPECT_EQ(g.GetDataCell(9, 0), "7.00");
}

TEST_F(OrderGrids, TickFiguresWrittenOncePerFrameWhereShownOrRead)
{
    // 60 orders; EURUSD's are rows 0 and 50, and the grid shows a few rows.
    for (int i = 0; i < 60; ++i)
        AddBill(Open, QString::asprintf("B%03d", i), i % 50 == 0 ? "EURUSD" : "XAUUSD");
    TQMOrderGridS g;
    g.Products = &Products;
    g.SetBills(&Open);
    // Keeps the grid low enough that row 50 lies outside the visible part.
    g.resize(800, 150);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Gets the first painting out of the way, so the log below starts with nothing outstanding.
    RunFrame();
    TPaintLog paints(g.viewport());
    TCustBillItem *top = nullptr, *below = nullptr;
    ASSERT_TRUE(Open.FindBill("B000", top) && Open.FindBill("B050", below));
    for (int i = 1; i <= 20; ++i) {
        top->MTMpl = below->MTMpl = i;
        g.ShowTick(MakeTick("EURUSD", 1.1, 1.2, 1));
        // Delivers posted events without ending the frame. If a tick repainted by such an event,
        // it would be counted here.
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(paints.Paints, 0);
    RunFrame();
    // The row on screen got the last figures with the frame; the one below
    // the fold is written only when read.
    EXPECT_EQ(paints.Paints, 1);
    // The model's text is what is stored now, while GetDataCell first writes figures that are due.
    // Row 50 must therefore be read through the model before GetDataCell, or the 0.00 could no
    // longer be seen.
    EXPECT_EQ(g.GridModel()->Text(TQMOrderGridS::colProfit, 0), "20.00");
    EXPECT_EQ(g.GridModel()->Text(TQMOrderGridS::colProfit, 50), "0.00");
    EXPECT_EQ(g.GetDataCell(TQMOrderGridS::colProfit, 50), "20.00");
    EXPECT_EQ(g.GetDataCell(TQMOrderGridS::colProfit, 1), "0.00"); // another symbol
    // A tick that leaves the texts as they read repaints nothing.
    paints.Clear();
    // The figures are still 20, so the texts come out equal and there is nothing to draw.
    g.ShowTick(MakeTick("EURUSD", 1.1, 1.2, 1));
    RunFrame();
    EXPECT_EQ(paints.Paints, 0);
}

TEST_F(OrderGrids, PendingOrderRows)
{
    struct Case {
        int itype;
        QString stype, Kind;
    };
    // The side comes from itype and the kind from stype, which must match in case: "es" gives no
    // kind, and neither does "MO".
    const Case cases[] = { { 1, "ES", "买入止损" }, { 1, "EL", "买入止盈" }, { 0, "ES", "卖出止损" },
        { 0, "EL", "卖出止盈" }, { 1, "MO", "" }, { 0, "es", "" } };
    TQMPendOrderGridS g;
    g.Products = &Products;
    int n = 0;
    for (const Case& c : cases) {
        // P0 to P5 sort in the order of the table, so row r can be compared with case r.
        TCustBillItem* b = AddBill(Pending, QString("P%1").arg(n++), "EURUSD", c.itype);
        b->stype = c.stype;
        b->OpenPrice = 1.2;
        b->Limit = 1.3;
        // Margin and close price are filled although the row must not show them; columns 5 and 8
        // are expected empty.
        b->usedMrg = 50;
        b->ClosePrice = 1.25;
    }
    std::vector<QString> selected;
    g.OnBillSelected = [&](QObject*, const QString& id, const QString&) { selected.push_back(id); };
    g.SetBills(&Pending);
    EXPECT_TRUE(selected.empty()); // no selection after a load
    ASSERT_EQ(g.DataRowCount(), 6);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(g.GetDataCell(2, r), cases[r].Kind) << r;
    const QStringList row0 = { "P0", "EURUSD名", "买入止损", "1.0", "1.20000", "", "", "1.30000", "", "", "", "",
        "2024.03.05 14:07" };
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(g.GetDataCell(c, 0), row0[c]) << c;
    EXPECT_EQ(g.SumColWidths() + 2, g.width());
    // The pending grid is 2 wider than its columns, unlike the open grid, whose width equals their
    // sum.
    EXPECT_EQ(g.width(), 792);
    EXPECT_EQ(g.ResClassId, "TQMPendOrderGridS");

    QString viewed;
    g.OnBillPendViewEvent = [&](QObject*, const QString& id) { viewed = id; };
    // Grid row 2 is data row 1, hence P1. Grid row 7 further down would be data row 6, past the
    // last one, 5.
    g.DblClickCell(&g, 2, 9);
    EXPECT_EQ(viewed, "P1");
    viewed.clear();
    g.DblClickCell(&g, 7, 0); // beyond the orders
    EXPECT_EQ(viewed, "");
    // Moving to a row is what reports a selection here; loading did not, so the list holds this
    // one entry.
    g.DataRowChanged(5);
    EXPECT_EQ(selected, std::vector<QString> { "P5" });
}

TEST_F(OrderGrids, HistoryRows)
{
    TCustHistorys list;
    auto add = [&](const QString& id, double pl) {
        // The list hands its new item back as the base type, so it is cast before the fields are
        // filled.
        auto* h = static_cast<TCustHistoryItem*>(list.Add());
        h->OPENBILLID = id;
        h->SYMBOL = "XAUUSD";
        h->AMOUNT = 250000000;
        h->OPENDT = kOpenTime;
        // Half a day with no date part, which shows as 12:00 without a date.
        h->CLOSEDT = 0.5; // a time alone
        h->OPENPRICE = 1234.5;
        h->CLOSEPRICE = 1234.5;
        h->MTMPL = pl;
        return h;
    };
    // A result of exactly zero counts as a gain: it gets the up arrow and no flicker, while -0.01
    // gets the down arrow and -1. H3 has a gain but no known product, so it has no arrow at all.
    add("H1", 0);
    add("H2", -0.01)->ITYPE = 1;
    add("H3", 5)->SYMBOL = "NOSUCH";
    TQMHistOrderGrid g;
    g.Products = &Products;
    g.SetHistorys(&list);
    ASSERT_EQ(g.DataRowCount(), 3);
    // 250000000 / 100000 gives 2500 lots, shown with a separator. The side was never set and reads
    // as a sell.
    const QStringList row0 = { "H1", "XAUUSD名", "卖出", "2,500.0", "2024.03.05 14:07", "1,234.5", "", "", "12:00",
        "1,234.5", "0.00", "", "" };
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(g.GetDataCell(c, 0), row0[c]) << c;
    EXPECT_EQ(g.GetDataCell(2, 1), "买入");
    EXPECT_EQ(g.GetDataCell(10, 1), "-0.01");
    TBitmapPlace place;
    EXPECT_EQ(g.GridModel()->Bitmap(0, 0, place), &g.ArrowUp());
    EXPECT_EQ(place, TBitmapPlace::BeforeText);
    EXPECT_EQ(g.GridModel()->Bitmap(0, 1, place), &g.ArrowDown());
    EXPECT_EQ(g.GridModel()->Bitmap(0, 2, place), nullptr);
    EXPECT_EQ(g.GetDataCell(0, 2), "");
    EXPECT_EQ(g.RowFlicker(0), 0);
    EXPECT_EQ(g.RowFlicker(1), -1);
    EXPECT_EQ(g.width(), 833);

    // Taking the list away must empty the grid at once, with cells reading as blank and not as the
    // old texts.
    g.SetHistorys(nullptr);
    EXPECT_EQ(g.DataRowCount(), 0);
    EXPECT_EQ(g.GetDataCell(0, 0), "");
}

TEST_F(OrderGrids, SamePriceReadsWithSeparatorsOnlyInHistory)
{
    TCustBillItem* b = AddBill(Open, "B001", "XAUUSD");
    // The same number and the same product go into both grids, so a difference in the text can
    // come only from the grid.
    b->OpenPrice = 1234.5;
    TQMOrderGridS open;
    open.Products = &Products;
    open.SetBills(&Open);
    TCustHistorys list;
    auto* h = static_cast<TCustHistoryItem*>(list.Add());
    h->SYMBOL = "XAUUSD";
    h->CLOSEPRICE = 1234.5;
    TQMHistOrderGrid hist;
    hist.Products = &Products;
    hist.SetHistorys(&list);
    EXPECT_EQ(open.GetDataCell(4, 0), "1234.5");
    EXPECT_EQ(hist.GetDataCell(9, 0), "1,234.5");
}
