/*
 * Checks the order rules as plain function calls on products and bills filled by hand, with no
 * server, session or dialog involved. Most tests walk a table of cases in a loop and stream the
 * case's name or text into the expectation, so a failure tells which row broke. The price rules
 * compare requested prices with those a bill already carries and name the field they refuse. The
 * remaining tests cover the quantity list, the conversion of lots to units and the refreshing of a
 * bill copy from a list.
 */
#include "UCustBills.h"
#include "UOrderModifyRules.h"
#include "UProducts.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// 4 digits, Bid 1.1990 / Ask 1.2000, stop 30 and limit 20 pips.
void FillProduct(TProductItem& p)
{
    // Bid and Ask lie 10 pips apart, so a rule that measured from the wrong one of the two would
    // miss its bound by 10 pips and fail the on-bound cases.
    p.Symbol = QStringLiteral("EURUSD");
    p.Digit = 4;
    p.dUnit = 0.0001;
    p.Bid = 1.1990;
    p.Ask = 1.2000;
    p.StopPips = 30;
    p.LimitPips = 20;
}

// One request against one bill: the Present prices are those the bill already has, Stop and Limit
// those asked for, and 0 stands for no price. Expected is mfNone when the request passes.
struct TRuleCase {
    const char* Name;
    int Side; // 0 sell, 1 buy
    double PresentStop;
    double PresentLimit;
    double Stop;
    double Limit;
    TModifyField Expected;
};

} // namespace

// Cases come in pairs, one on the bound and one a single pip past it. Only a price that differs
// from the present one and is not 0 is checked: keeping a stop at 1.1985 passes although the bound
// is 1.1960, while moving it there from 1.1950 is refused. When both prices are wrong, the stop is
// reported.
TEST(OrderModifyRulesTest, PositionStopAndLimitAgainstTheMarketBounds)
{
    // Buy: stop at most Bid - 30 pips (1.1960), limit at least Bid + 20 pips
    // (1.2010). Sell: stop at least Ask + 30 pips (1.2030), limit at most
    // Ask - 20 pips (1.1980). A price exactly on a bound passes.
    const TRuleCase cases[] = {
        { "buy stop on bound", 1, 0, 0, 1.1960, 0, mfNone },
        { "buy stop too near", 1, 0, 0, 1.1961, 0, mfStop },
        { "buy limit on bound", 1, 0, 0, 0, 1.2010, mfNone },
        { "buy limit too near", 1, 0, 0, 0, 1.2009, mfLimit },
        { "sell stop on bound", 0, 0, 0, 1.2030, 0, mfNone },
        { "sell stop too near", 0, 0, 0, 1.2029, 0, mfStop },
        { "sell limit on bound", 0, 0, 0, 0, 1.1980, mfNone },
        { "sell limit too near", 0, 0, 0, 0, 1.1981, mfLimit },
        { "stop refused before limit", 1, 0, 0, 1.1990, 1.1990, mfStop },
        { "present stop not checked", 1, 1.1985, 0, 1.1985, 0, mfNone },
        { "present limit not checked", 0, 0, 1.1999, 0, 1.1999, mfNone },
        { "removal not checked", 1, 1.1950, 1.2050, 0, 0, mfNone },
        { "changed stop checked", 1, 1.1950, 0, 1.1985, 0, mfStop },
    };
    TProductItem p;
    FillProduct(p);
    for (const TRuleCase& c : cases) {
        TCustBillItem b;
        b.itype = c.Side;
        b.Stop = c.PresentStop;
        b.Limit = c.PresentLimit;
        EXPECT_EQ(ValidatePositionStopLimit(b, p, c.Stop, c.Limit), c.Expected) << c.Name;
    }
}

// The bounds hang on OpenPrice here, not on the quotes, which stay about 1000 pips lower. Measured
// from Bid, the accepted buy stop of 1.2970 would be refused.
TEST(OrderModifyRulesTest, PendingStopAndLimitAgainstTheEntryPrice)
{
    // Entry 1.3000, stop 20 and limit 30 pips: a buy's stop at most 1.2980
    // and limit at least 1.3030; a sell's stop at least 1.3020 and limit at
    // most 1.2970.
    const TRuleCase cases[] = {
        { "buy stop refused", 1, 0, 0, 1.2990, 0, mfStop },
        { "buy stop accepted", 1, 0, 0, 1.2970, 0, mfNone },
        { "buy stop on bound", 1, 0, 0, 1.2980, 0, mfNone },
        { "buy limit refused", 1, 0, 0, 0, 1.3029, mfLimit },
        { "buy limit on bound", 1, 0, 0, 0, 1.3030, mfNone },
        { "sell stop refused", 0, 0, 0, 1.3019, 0, mfStop },
        { "sell stop on bound", 0, 0, 0, 1.3020, 0, mfNone },
        { "sell limit refused", 0, 0, 0, 0, 1.2971, mfLimit },
        { "sell limit on bound", 0, 0, 0, 0, 1.2970, mfNone },
        { "limit removal not checked", 1, 0, 1.3050, 0, 0, mfNone },
        { "present stop not checked", 1, 1.2995, 0, 1.2995, 0, mfNone },
    };
    TProductItem p;
    FillProduct(p);
    // The distances are swapped against FillProduct, so using one for the other shows: a buy stop
    // on its bound of 1.2980 would fail with 30 pips, whose bound is 1.2970.
    p.StopPips = 20;
    p.LimitPips = 30;
    for (const TRuleCase& c : cases) {
        TCustBillItem b;
        b.itype = c.Side;
        b.OpenPrice = 1.3000;
        b.Stop = c.PresentStop;
        b.Limit = c.PresentLimit;
        EXPECT_EQ(ValidatePendingStopLimit(b, p, c.Stop, c.Limit), c.Expected) << c.Name;
    }
    TCustBillItem buy;
    buy.itype = 1;
    buy.OpenPrice = 1.3000;
    // The flag starts as the opposite of what the stop call must set, and that call leaves it
    // false for the limit call, which must set it to true. A function that did not write it would
    // fail.
    bool isMinimum = true;
    EXPECT_DOUBLE_EQ(PendingStopBound(buy, p, isMinimum), 1.2980);
    EXPECT_FALSE(isMinimum);
    EXPECT_DOUBLE_EQ(PendingLimitBound(buy, p, isMinimum), 1.3030);
    EXPECT_TRUE(isMinimum);
}

// Values above the remainder are left out, and a remainder that is not in the list is put in
// front. With 7 remaining and the list 1;2;5;10, the 10 drops out and 7.0 leads.
TEST(OrderModifyRulesTest, QuantityListOffersTheWholeRemainingQuantity)
{
    struct TQtyCase {
        const char* Name;
        QString Company;
        int Remaining;
        // Lots per unit: a factor of 0.1 turns 1, 2 and 3 units into the texts 0.1, 0.2 and 0.3.
        double Factor;
        QStringList Expected;
    };
    const TQtyCase cases[] = {
        { "default values up to a listed remainder", QString(), 3, 1.0, { "1.0", "2.0", "3.0" } },
        { "remainder that is no default value first", QString(), 12, 1.0,
            { "12", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10" } },
        { "company list", QStringLiteral("1;2;5;10"), 5, 1.0, { "1.0", "2.0", "5.0" } },
        { "company list without the remainder", QStringLiteral("1;2;5;10"), 7, 1.0, { "7.0", "1.0", "2.0", "5.0" } },
        { "scaled units", QString(), 3, 0.1, { "0.1", "0.2", "0.3" } },
    };
    for (const TQtyCase& c : cases) {
        QStringList items;
        FillOrderQtyList(c.Company, c.Remaining, c.Factor, items);
        EXPECT_EQ(items, c.Expected) << c.Name;
    }
}

// The lots are divided by the factor and rounded. A text that is no number, a zero factor and a
// quotient too large for an int (1e300 / 1e-300 overflows even a double) are refused.
TEST(OrderModifyRulesTest, LotsBecomeTheNearestWholeNumberOfUnits)
{
    struct TUnitCase {
        const char* Text;
        double Factor;
        bool Ok;
        int Units;
    };
    const TUnitCase cases[] = {
        { "2", 1.0, true, 2 },
        { "0.3", 0.1, true, 3 }, // 2.9999999999999996 truncated would be 2
        { "0.7", 0.1, true, 7 },
        { "abc", 1.0, false, 0 },
        { "2", 0.0, false, 0 },
        { "1e300", 1e-300, false, 0 },
    };
    for (const TUnitCase& c : cases) {
        // No case expects -1, so a successful call that forgot to write the result is noticed.
        // After a refusal the value is not looked at.
        int units = -1;
        EXPECT_EQ(LotsToUnits(QString::fromLatin1(c.Text), c.Factor, units), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(units, c.Units) << c.Text;
        }
    }
}

TEST(OrderModifyRulesTest, CopyComesFromTheListAndStaysWhenTheOrderIsGone)
{
    TCustBills list(false);
    TCustBillItem* b = list.AddBill(QStringLiteral("B1"));
    b->Symbol = QStringLiteral("EURUSD");
    b->Stop = 1.1;
    TCustBillItem copy;
    // The lookup ignores case: "b1" finds the bill added as "B1", and the copy takes over the
    // list's spelling.
    ASSERT_TRUE(RefreshBillCopy(&list, QStringLiteral("b1"), copy));
    EXPECT_EQ(copy.BillId, QStringLiteral("B1"));
    EXPECT_EQ(copy.Stop, 1.1);
    b->Stop = 1.2;
    ASSERT_TRUE(RefreshBillCopy(&list, QStringLiteral("B1"), copy));
    EXPECT_EQ(copy.Stop, 1.2);
    list.DeleteBill(QStringLiteral("B1"));
    // A failed refresh must leave the copy as it was, so its user can still show the order after
    // it has left the list.
    EXPECT_FALSE(RefreshBillCopy(&list, QStringLiteral("B1"), copy));
    EXPECT_EQ(copy.Stop, 1.2);
    EXPECT_FALSE(RefreshBillCopy(nullptr, QStringLiteral("B1"), copy));
}
