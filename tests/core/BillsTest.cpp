/*
 * Checks the profit and margin arithmetic of order lists and of a customer's account, with no
 * server or data module. Prices are kept in a product list; a recalculation or a tick carries them
 * into the close price, pips and profit of the orders, and the customer then sums its orders into
 * equity and margin. The objects refer to each other by plain pointers, which have to be set
 * first. A tick merely names the symbol, so the product's price is changed before the tick is
 * sent, and the customer is recalculated after it. Exact comparisons rely on prices such as 1.5 or
 * 0.0625, which a double holds without rounding.
 */
#include "DomainTestUtil.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USymbolKey.h"
#include "UTextCodec.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The list owns the product, and the returned pointer lets a test move its price later. With a
// Rate of 1.0 the profit is simply the price difference times the amount.
TProductItem* AddProduct(TProducts& List, const QString& Symbol, double Bid, double Ask, double Rate = 1.0)
{
    auto* p = static_cast<TProductItem*>(List.Add());
    p->Symbol = Symbol;
    p->itype = 1;
    p->Digit = 4;
    p->Bid = Bid;
    p->Ask = Ask;
    p->Rate = Rate;
    return p;
}

// AddBill() files the order by its number, so the position in the list need not be the order of
// the calls. State 1 is an open order and State 2 a pending one; Side 1 is a buy and 0 a sell.
TCustBillItem* AddOrder(TCustBills& List, const QString& BillId, const QString& Symbol, int Side, int State = 1)
{
    TCustBillItem* b = List.AddBill(BillId);
    b->Symbol = Symbol;
    b->itype = Side;
    b->State = State;
    b->CustId = "C1";
    b->Amount = 100000;
    b->dUnit = 0.0001;
    return b;
}

// The numbers are returned in list order, so comparing them checks the sorting along with the
// contents.
QStringList BillIds(const TCustBills& List)
{
    QStringList l;
    for (int i = 0; i < List.Count(); ++i)
        l << List.GetItem(i)->BillId;
    return l;
}

} // namespace

TEST(CustBills, RecalcBill)
{
    // The first row gives (1.5 - 1.0) / 0.0625 = 8 pips and 0.5 * 100000 = 50000. The sell gives
    // (1.0 - 1.75) / 0.0625 = -12 pips. Halves go to the even neighbour, so 2.5 becomes 2 and 3.5
    // becomes 4. In the last row 60000 is still open, which gives 30000, while the pips don't
    // depend on the amount.
    struct {
        const char* What;
        int Side;
        double Open, Bid, Ask, Unit;
        int CloseAmount;
        double Close;
        int Pips;
        double MTMpl;
    } cases[] = {
        { "buy closes at the bid", 1, 1.0, 1.5, 1.75, 0.0625, 0, 1.5, 8, 50000 },
        { "sell closes at the ask", 0, 1.0, 1.5, 1.75, 0.0625, 0, 1.75, -12, -75000 },
        { "2.5 pips round to 2", 1, 1.0, 1.625, 2.0, 0.25, 0, 1.625, 2, 62500 },
        { "3.5 pips round to 4", 1, 1.0, 1.875, 2.0, 0.25, 0, 1.875, 4, 87500 },
        { "partly closed uses the open amount", 1, 1.0, 1.5, 1.75, 0.0625, 40000, 1.5, 8, 30000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TProducts products;
        AddProduct(products, "EURUSD", c.Bid, c.Ask);
        TCustBills open(false);
        open.Products = &products;
        // The order spells the symbol in lower case and the product in upper case, so each row
        // also checks that the product is found regardless of case.
        TCustBillItem* b = AddOrder(open, "B1", "eurusd", c.Side);
        b->OpenPrice = c.Open;
        b->dUnit = c.Unit;
        b->CloseAmount = c.CloseAmount;
        open.RecalcBill(b);
        EXPECT_EQ(b->ClosePrice, c.Close);
        EXPECT_EQ(b->pips, c.Pips);
        EXPECT_EQ(b->MTMpl, c.MTMpl);
        EXPECT_TRUE(open.BillsChanged);
    }

    // The worked example: 50 pips and 500 on a buy of 100000.
    TProducts products;
    AddProduct(products, "EURUSD", 1.2050, 1.2052);
    TCustBills open(false);
    open.Products = &products;
    TCustBillItem* b = AddOrder(open, "B1", "EURUSD", 1);
    b->OpenPrice = 1.2;
    open.RecalcBill(b);
    EXPECT_EQ(b->ClosePrice, 1.2050);
    EXPECT_EQ(b->pips, 50);
    // 1.2 and 1.2050 have no exact binary form, so the money is compared with a tolerance. The
    // pips are rounded to a whole number and can be compared exactly.
    EXPECT_NEAR(b->MTMpl, 500, 1e-6);
}

TEST(CustBills, RecalcKeepsFiguresOnBadData)
{
    TLogCapture log;
    TProducts products;
    TProductItem* p = AddProduct(products, "EURUSD", 1.5, 1.75);
    TCustBills open(false);
    open.Products = &products;
    TCustBillItem* b = AddOrder(open, "B1", "EURUSD", 1);
    b->OpenPrice = 1.0;
    // 77 is a value the prices here can't produce, so finding it later proves that the pips were
    // left alone.
    b->pips = 77;
    b->dUnit = 0; // no pip count: the pips stay, the rest follows the price
    open.RecalcBill(b);
    open.RecalcBill(b);
    EXPECT_EQ(b->pips, 77);
    EXPECT_EQ(b->MTMpl, 50000);
    // 0.5 / 1e-300 is about 5e299, which no 32-bit integer can hold, so the old pip count has to
    // stay.
    b->dUnit = 1e-300; // a pip count past the 32-bit range
    open.RecalcBill(b);
    EXPECT_EQ(b->pips, 77);
    // A NaN rate would turn the profit into NaN and spread into the account sums, so the last good
    // profit is kept.
    p->Rate = std::numeric_limits<double>::quiet_NaN();
    open.RecalcBill(b);
    EXPECT_EQ(b->MTMpl, 50000);
    // Four recalculations met bad data but two lines were written. Without this limit a faulty
    // product would add a line on every tick.
    EXPECT_EQ(log.Lines().size(), 2); // one line per fault and symbol

    // An order whose symbol has no product has no price to follow. Its figures stay as they are
    // and the list isn't marked as changed.
    TCustBillItem* orphan = AddOrder(open, "B2", "NOSUCH", 1);
    orphan->ClosePrice = 9;
    open.BillsChanged = false;
    open.RecalcBill(orphan);
    EXPECT_EQ(orphan->ClosePrice, 9);
    EXPECT_FALSE(open.BillsChanged);
}

TEST(CustBills, Merge)
{
    TProducts products;
    AddProduct(products, "EURUSD", 1.5, 1.75);
    TCustBills open(false);
    open.Products = &products;
    AddOrder(open, "B9", "EURUSD", 1)->Qty = 9;
    AddOrder(open, "B5", "EURUSD", 1)->Qty = 5;
    TCustBillItem* untouched = AddOrder(open, "B2", "EURUSD", 1);
    untouched->Qty = 2;
    ASSERT_EQ(BillIds(open), (QStringList { "B2", "B5", "B9" }));

    TCustBills src(false);
    // An empty sort key leaves the rows in the order they were added, so the merge can't count on
    // sorted input.
    src.SortBy(""); // the server's order, not sorted
    struct {
        // The rows cover the four outcomes of a merge into the open list: B7 is pending and
        // skipped, b5 replaces B5 despite the different case, B9 has a closing state and is
        // removed, and B1 is new.
        const char* Id;
        int State, Qty;
    } pushed[] = { { "B7", 2, 7 }, { "b5", 1, 50 }, { "B9", 3, 0 }, { "B1", 1, 1 } };
    for (const auto& s : pushed) {
        auto* item = static_cast<TCustBillItem*>(src.Add());
        item->BillId = s.Id;
        item->State = s.State;
        item->Qty = s.Qty;
        item->Symbol = "EURUSD";
        item->itype = 1;
        item->Amount = 1000;
        item->dUnit = 0.0625;
        item->OpenPrice = 1.0;
    }
    // Adding orders may have touched the flag, so it is cleared to make sure that the merge is
    // what sets it.
    open.BillsChanged = false;
    open.Merge(src);
    EXPECT_EQ(BillIds(open), (QStringList { "B1", "B2", "b5" })); // B9 left (State 3), B7 is not ours
    EXPECT_TRUE(open.BillsChanged);
    TCustBillItem* b5 = nullptr;
    ASSERT_TRUE(open.FindBill("B5", b5));
    EXPECT_EQ(b5->Qty, 50);
    EXPECT_EQ(b5->ClosePrice, 1.5); // recomputed after the merge
    // The pushed row carries no profit of its own. The value is (1.5 - 1.0) * 1000 = 500, taken
    // from the product's bid.
    EXPECT_EQ(b5->MTMpl, 500);
    // The pointer was taken before the merge and is still used here: an order the update doesn't
    // mention keeps both its object and its figures.
    EXPECT_EQ(untouched->Qty, 2);

    TCustBills pending(true);
    pending.Products = &products;
    // The same update goes to both lists and each picks its share. The pending list takes the row
    // with State 2 and ignores the others.
    pending.Merge(src);
    EXPECT_EQ(BillIds(pending), (QStringList { "B7" }));
}

TEST(CustBills, MergeIntoEmptyKeepsOrder)
{
    TCustBills src(false);
    for (const char* id : { "Z3", "A1", "m2", "B0" }) {
        auto* item = static_cast<TCustBillItem*>(src.Add());
        item->BillId = id;
        item->State = 1;
    }
    TCustBills open(false);
    open.Merge(src);
    // The order ignores case: "m2" comes before "Z3", whereas a plain comparison of character
    // codes would put the capital Z first.
    EXPECT_EQ(BillIds(open), (QStringList { "A1", "B0", "m2", "Z3" }));
}

TEST(CustBills, LookupsAndDelete)
{
    TCustBills open(false);
    AddOrder(open, "B3", "EURUSD", 1);
    AddOrder(open, "B1", "GBPUSD", 1);
    TCustBillItem* item = nullptr;
    int index = -1;
    EXPECT_TRUE(open.LocateBill("b3", item, index));
    // The list is sorted by number, so B3 is at index 1 behind B1 although it was added first.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(open.FindBill("B2", item));
    EXPECT_TRUE(open.DeleteBill("B2")); // unknown: still True
    EXPECT_EQ(open.Count(), 2);
    EXPECT_TRUE(open.DeleteBill("B1"));
    EXPECT_EQ(BillIds(open), (QStringList { "B3" }));

    // Searched by another key, the list is no longer keyed by BillId:
    // lookups scan and new orders are appended with an empty number.
    TQMCollectionItem* any = nullptr;
    // Searching by another key also re-sorts the list by that key. Code that holds an index from
    // before such a search must look it up again.
    open.Find("Symbol", "EURUSD", any, index);
    EXPECT_EQ(open.SortKey(), "Symbol");
    EXPECT_TRUE(open.FindBill("B3", item));
    EXPECT_EQ(open.AddBill("B0")->BillId, "");
}

TEST(CustBills, Ticks)
{
    TProducts products;
    TProductItem* eur = AddProduct(products, "EURUSD", 1.5, 1.75);
    AddProduct(products, "GBPUSD", 2.0, 2.25);
    AddProduct(products, "USDJPY", 100.0, 100.5);
    TCustBills open(false), pending(true);
    open.Products = pending.Products = &products;
    TCustBillItem* buy = AddOrder(open, "B1", "eurusd", 1);
    buy->OpenPrice = 1.0;
    buy->dUnit = 0.0625;
    TCustBillItem* other = AddOrder(open, "B2", "USDJPY", 1);
    TCustBillItem* pendSell = AddOrder(pending, "P1", "GBPUSD", 0, 2);
    TCustBillItem* pendBuy = AddOrder(pending, "P2", "GBPUSD", 1, 2);

    // Both flags start as true, so a false after a tick must have been written by UpdateTick().
    bool openChanged = true, pendChanged = true;
    auto tick = [&](const QByteArray& sym) {
        // The tick carries zero prices. The close prices checked below therefore come from the
        // products, which must be up to date before the lists see the tick.
        const TTickRec t = MakeTick(sym, 0, 0);
        open.UpdateTick(t, openChanged);
        pending.UpdateTick(t, pendChanged);
    };

    tick("EURUSD");
    EXPECT_TRUE(openChanged);
    EXPECT_TRUE(open.BillsChanged);
    EXPECT_FALSE(pendChanged);
    EXPECT_EQ(buy->ClosePrice, 1.5);
    EXPECT_EQ(buy->pips, 8);
    EXPECT_EQ(other->ClosePrice, 0); // another symbol

    tick("GBPUSD"); // only pending orders: their entry-side price
    // The EURUSD tick had set this flag. Each tick sets it anew, so it describes the latest tick
    // and doesn't add up over several.
    EXPECT_FALSE(open.BillsChanged);
    EXPECT_TRUE(pending.BillsChanged);
    // A pending order is shown the price at which it would be entered: the bid for a sell and the
    // ask for a buy. This is the reverse of an open order, which is shown the price at which it
    // would be closed.
    EXPECT_EQ(pendSell->ClosePrice, 2.0);
    EXPECT_EQ(pendBuy->ClosePrice, 2.25);

    tick("XAUUSD"); // not a product
    EXPECT_FALSE(open.BillsChanged || pending.BillsChanged || openChanged || pendChanged);

    // A merged order is seen by the next tick.
    TCustBills src(false);
    auto* s = static_cast<TCustBillItem*>(src.Add());
    s->BillId = "B0";
    s->State = 1;
    s->Symbol = "EURUSD";
    s->itype = 0;
    s->Amount = 10;
    s->dUnit = 0.0625;
    s->OpenPrice = 2.0;
    // The lists have already handled EURUSD ticks by now, so anything they remember about which
    // orders belong to a symbol has to be renewed by the merge.
    open.Merge(src);
    eur->Ask = 1.875;
    tick("EURUSD");
    TCustBillItem* b0 = nullptr;
    ASSERT_TRUE(open.FindBill("B0", b0));
    EXPECT_EQ(b0->ClosePrice, 1.875);
    // The open sell closes at the new ask: (2.0 - 1.875) / 0.0625 = 2 pips.
    EXPECT_EQ(b0->pips, 2);

    // Without a product list a tick has no price source, so it must pass without touching an order
    // and report no change.
    open.Products = nullptr;
    tick("EURUSD");
    EXPECT_FALSE(openChanged);
}

namespace {

// The customer points at the two lists inside the same object, so the fixture must not be copied
// or moved: the pointers would still lead to the old lists.
struct TAccountFixture {
    TCustBills Open { false };
    TCustBills Pending { true };
    TCustomerItem Customer;

    TAccountFixture()
    {
        // The customer's number is in lower case while some orders below use "C1", so the matching
        // of orders to the customer is checked without regard to case.
        Customer.CustId = "c1";
        Customer.OpenBills = &Open;
        Customer.PendingBills = &Pending;
        Customer.Balance = 10000;
    }
    TCustBillItem* Order(TCustBills& List, const QString& Id, const QString& Cust)
    {
        TCustBillItem* b = List.AddBill(Id);
        b->CustId = Cust;
        return b;
    }
};

} // namespace

TEST(CustomerAccount, WorkedExample)
{
    TAccountFixture f;
    TCustBillItem* b = f.Order(f.Open, "B1", "C1");
    b->MTMpl = -250;
    b->Comm = -10;
    b->usedMrg = 1000;
    b->Qty = 3;
    b->CloseQty = 1;
    b->Amount = 300000;
    b->CloseAmount = 100000;
    // An order of another customer in the same list. Its large profit would be obvious in the
    // equity if it were counted.
    f.Order(f.Open, "B2", "OTHER")->MTMpl = 99999; // another customer's order
    // Both fields are given values other than zero, so the zeros expected at the end must have
    // been written by RecalcAccount().
    f.Customer.MinMC = 5;
    f.Customer.Mnmt = 6;
    f.Customer.RecalcAccount(false);
    const TCustomerItem& c = f.Customer;
    EXPECT_TRUE(c.Recalculated);
    // Net profit is -250 - 10 = -260, which takes the balance of 10000 to an equity of 9740 and
    // leaves 8740 usable. The margin in use is 1000 / 9740 = 10.27 percent, the rest is 89.73, and
    // the level is 9740 / 1000 = 974 percent.
    EXPECT_EQ(c.Netpl, -260);
    EXPECT_EQ(c.Equity, 9740);
    EXPECT_EQ(c.usblMrg, 8740);
    EXPECT_EQ(c.usedMrgScale, 10.27);
    EXPECT_EQ(c.usblMrgScale, 89.73);
    EXPECT_EQ(c.MarginLevel(), 974);
    // What was already closed is taken off: 3 - 1 = 2 for the quantity and 300000 - 100000 for the
    // amount. OpenTrades counts orders, so a partly closed one is still one trade.
    EXPECT_EQ(c.Qty, 2);
    EXPECT_EQ(c.Amount, 200000);
    EXPECT_EQ(c.OpenTrades, 1);
    EXPECT_EQ(c.MinMC, 0);
    EXPECT_EQ(c.Mnmt, 0);
}

TEST(CustomerAccount, PendingMarginAndEdges)
{
    TAccountFixture f;
    f.Order(f.Open, "B1", "c1")->usedMrg = 1000;
    f.Order(f.Pending, "P1", "c1")->usedMrg = 500;
    f.Customer.RecalcAccount(false);
    EXPECT_EQ(f.Customer.usedMrg, 1000);
    EXPECT_EQ(f.Customer.OpenTrades, 1);
    // The argument counts pending orders for this one call. IncludePendingMargin, set below, has
    // the same effect on calls that pass false.
    f.Customer.RecalcAccount(true);
    EXPECT_EQ(f.Customer.usedMrg, 1500);
    EXPECT_EQ(f.Customer.OpenTrades, 2);
    f.Customer.IncludePendingMargin = true;
    f.Customer.RecalcAccount(false);
    EXPECT_EQ(f.Customer.usedMrg, 1500);

    // An order added later is counted (the per-customer cache follows).
    f.Order(f.Open, "B0", "C1")->usedMrg = 100;
    f.Customer.RecalcAccount(false);
    // 1000 and 100 from the open orders plus 500 from the pending one, which is still included
    // through the flag set above.
    EXPECT_EQ(f.Customer.usedMrg, 1600);

    // With no money and no orders both equity and used margin are zero. The percentages would then
    // divide by zero, so fixed values are expected: 0 in use, 100 usable and a level of 0.
    f.Customer.Balance = 0;
    f.Customer.MC = 0;
    f.Open.Clear();
    f.Pending.Clear();
    f.Customer.RecalcAccount(false);
    EXPECT_EQ(f.Customer.Equity, 0);
    EXPECT_EQ(f.Customer.usedMrgScale, 0);
    EXPECT_EQ(f.Customer.usblMrgScale, 100);
    EXPECT_EQ(f.Customer.MarginLevel(), 0);

    // A customer without order lists can be recalculated without harm, but nothing is computed and
    // Recalculated stays false.
    TCustomerItem lone;
    lone.RecalcAccount(false);
    EXPECT_FALSE(lone.Recalculated);
    lone.UnitSize = 100000;
    // The scale is the unit size divided by 100000, so 10000 gives 0.1.
    EXPECT_EQ(lone.GetUnitScale(), 1.0);
    lone.UnitSize = 10000;
    EXPECT_EQ(lone.GetUnitScale(), 0.1);
}

TEST(CustomerAccount, RecalcOnTickOnlyWhenAnOrderChanged)
{
    TAccountFixture f;
    f.Order(f.Open, "B1", "c1")->MTMpl = 10;
    const TTickRec t = MakeTick("EURUSD", 1, 1);
    f.Customer.RecalcOnTick(t, false);
    EXPECT_FALSE(f.Customer.Recalculated);
    // The equity is still 0 and not the balance of 10000, because no recalculation has run yet.
    EXPECT_EQ(f.Customer.Equity, 0);
    // A change in the pending list alone is enough to trigger the recalculation. The result is the
    // balance plus the profit of 10 on the open order.
    f.Pending.BillsChanged = true;
    f.Customer.RecalcOnTick(t, false);
    EXPECT_TRUE(f.Customer.Recalculated);
    EXPECT_EQ(f.Customer.Equity, 10010);
}

TEST(CustomerAccount, FollowsTicksOfEverySymbol)
{
    TAccountFixture f;
    TProducts products;
    const char* symbols[] = { "EURUSD", "GBPUSD", "USDJPY", "黄金" }; // the last has no packed key
    for (const char* s : symbols)
        AddProduct(products, QString::fromUtf8(s), 1.0, 1.25);
    f.Open.Products = f.Pending.Products = &products;
    // Twelve orders over four symbols give three orders per symbol, each with its own amount and
    // commission, so an order that is missed or counted twice shows up in the equity.
    for (int i = 0; i < 12; ++i) {
        TCustBillItem* b = f.Order(f.Open, QString::asprintf("B%02d", i), "c1");
        b->Symbol = QString::fromUtf8(symbols[i % 4]);
        b->itype = i % 2;
        b->Amount = 1000 * (i + 1);
        b->OpenPrice = 1.0;
        b->dUnit = 0.0625;
        b->Comm = -i;
    }
    // A full calculation comes first, so the ticks below start from sums that already exist.
    f.Customer.RecalcAccount(false);
    for (int step = 0; step < 40; ++step) {
        TProductItem* p = products.GetItem(step % 4);
        // Bid and ask both move, so buys and sells alike get a new close price and each tick has
        // to report a change.
        p->Bid += 0.0625;
        p->Ask += 0.125;
        const QByteArray sym = EncodeAnsi(p->Symbol);
        bool changed = false;
        const TTickRec t = MakeTick(sym, 0, 0);
        f.Open.UpdateTick(t, changed);
        ASSERT_TRUE(changed) << step;
        f.Customer.RecalcOnTick(t, false);
        // The expected equity is added up again from all orders at each step, independent of any
        // sums the list carries along from tick to tick.
        double expected = f.Customer.Balance;
        for (int i = 0; i < f.Open.Count(); ++i)
            expected += f.Open.GetItem(i)->MTMpl + f.Open.GetItem(i)->Comm;
        ASSERT_NEAR(f.Customer.Equity, expected, 1e-6) << step;
    }
    // A figure written in place is seen once the sums are invalidated.
    f.Open.GetItem(0)->usedMrg = 700;
    // Writing to a field of an order directly goes unnoticed by the list, so whoever does it has
    // to call this before the next recalculation.
    f.Open.InvalidateSums();
    f.Customer.RecalcAccount(false);
    EXPECT_EQ(f.Customer.usedMrg, 700);
}

TEST(CustomerAccount, SumsFollowTicksOnlyForTheCustomersOrders)
{
    TAccountFixture f;
    TProducts products;
    TProductItem* eur = AddProduct(products, "EURUSD", 1.0, 1.25);
    f.Open.Products = f.Pending.Products = &products;
    auto order = [&](const QString& id, const QString& cust, int side) {
        TCustBillItem* b = f.Order(f.Open, id, cust);
        b->Symbol = "EURUSD";
        b->itype = side;
        b->Amount = 1000;
        b->OpenPrice = 1.0;
        b->dUnit = 0.0625;
        return b;
    };
    order("B1", "c1", 1);
    order("B2", "OTHER", 1); // same symbol, another customer
    order("B3", "C1", 0);
    f.Customer.RecalcAccount(false);
    // Adds up the profits of the customer's orders and leaves out commissions. This is why the
    // checks further down subtract 3 once an order with a commission has been added.
    auto expected = [&] {
        double e = f.Customer.Balance;
        for (int i = 0; i < f.Open.Count(); ++i)
            if (SameText(f.Open.GetItem(i)->CustId, "c1"))
                e += f.Open.GetItem(i)->MTMpl;
        return e;
    };
    // The order of the steps matters: first the product's price, then the orders, then the
    // customer, since each stage reads the results of the one before.
    auto tick = [&](double step) {
        eur->Bid += step;
        eur->Ask += step;
        bool changed = false;
        const TTickRec t = MakeTick("EURUSD", 0, 0);
        f.Open.UpdateTick(t, changed);
        ASSERT_TRUE(changed);
        f.Customer.RecalcOnTick(t, false);
    };
    for (int i = 0; i < 5; ++i) {
        tick(0.125);
        // Exact equality is possible because the price steps, amounts and profits here are all
        // held by a double without rounding.
        ASSERT_EQ(f.Customer.Equity, expected()) << i;
    }
    // A merged order, a removed one and a figure written in place after an
    // add are all counted from the next tick on.
    TCustBills src(false);
    auto* s = static_cast<TCustBillItem*>(src.Add());
    s->BillId = "B4";
    s->CustId = "c1";
    s->State = 1;
    s->Symbol = "EURUSD";
    s->itype = 1;
    s->Amount = 500;
    s->OpenPrice = 2.0;
    s->dUnit = 0.0625;
    f.Open.Merge(src);
    tick(0.25);
    EXPECT_EQ(f.Customer.Equity, expected());
    // B1, B3 and the merged B4 belong to the customer; B2 doesn't count.
    EXPECT_EQ(f.Customer.OpenTrades, 3);
    // The removed order had already contributed to the sums, so its profit has to be taken out
    // before the next tick is added.
    f.Open.DeleteBill("B1");
    tick(-0.125);
    EXPECT_EQ(f.Customer.Equity, expected());
    // The commission is written after AddBill() has already filed the order, yet it must be
    // counted, so the sums can't be fixed at the moment of adding.
    order("B0", "c1", 0)->Comm = -3;
    tick(0.125);
    EXPECT_EQ(f.Customer.Equity, expected() - 3);
    EXPECT_EQ(f.Customer.OpenTrades, 3);
    // Long runs stay on the exact sum.
    for (int i = 0; i < 10000; ++i)
        tick(i % 2 ? 0.0625 : -0.0625);
    // The 10000 steps go down and up by the same amount and end at the starting price. Any error
    // that builds up in a running sum would be left over here as a difference.
    EXPECT_NEAR(f.Customer.Equity, expected() - 3, 1e-9);
}
