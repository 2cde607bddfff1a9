/*
 * Checks ValidateNewOrder, which names the first field of a new order that breaks the minimum
 * distances, and DigitPip, which turns a digit count into a pip size. A table runs through both
 * sides and the three kinds, mostly in pairs: a price exactly on its bound must pass, one pip
 * nearer must be refused. The remaining tests change the product of the fixture in place and
 * validate the same bill again, so they show that the bounds are worked out from the product on
 * each call.
 */
#include "DialogFixture.h"
#include "UCustBills.h"
#include "UOrderNewRules.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. A price of 0 means "not set" for Stop and Limit and skips their check,
// while for a pending kind an Open of 0 is itself refused.
struct TRuleCase {
    const char* Name;
    int Side; // 0 sell, 1 buy
    const char* Kind;
    double Open;
    double Stop;
    double Limit;
    TNewOrderField Expected;
};

// Bid 1.1990, Ask 1.2000, stop 30, limit 20 and hang 10 pips of 0.0001.
const TRuleCase kCases[] = {
    // Market: a sell's stop at or above Ask + 30 pips, its limit at or below Ask - 20.
    { "sell stop on bound", 0, "MO", 0, 1.2030, 0, nfNone },
    { "sell stop inside", 0, "MO", 0, 1.2029, 0, nfStop },
    { "sell stop 1.2020", 0, "MO", 0, 1.2020, 0, nfStop },
    { "sell stop 1.2040", 0, "MO", 0, 1.2040, 0, nfNone },
    { "sell limit on bound", 0, "MO", 0, 0, 1.1980, nfNone },
    { "sell limit inside", 0, "MO", 0, 0, 1.1981, nfLimit },
    { "sell stop checked first", 0, "MO", 0, 1.2000, 1.2000, nfStop },
    // A buy's stop at or below Bid - 30 pips, its limit at or above Bid + 20.
    { "buy stop on bound", 1, "MO", 0, 1.1960, 0, nfNone },
    { "buy stop inside", 1, "MO", 0, 1.1961, 0, nfStop },
    { "buy limit on bound", 1, "MO", 0, 0, 1.2010, nfNone },
    { "buy limit inside", 1, "MO", 0, 0, 1.2009, nfLimit },
    { "market without stop and limit", 1, "MO", 0, 0, 0, nfNone },
    // Pending entry prices: 10 pips away from the side's price.
    { "sell limit entry on bound", 0, "EL", 1.2000, 0, 0, nfNone },
    { "sell limit entry too near", 0, "EL", 1.1999, 0, 0, nfStopLimit },
    { "sell stop entry on bound", 0, "ES", 1.1980, 0, 0, nfNone },
    { "sell stop entry too near", 0, "ES", 1.1981, 0, 0, nfStopLimit },
    { "buy limit entry on bound", 1, "EL", 1.1990, 0, 0, nfNone },
    { "buy limit entry too near", 1, "EL", 1.1991, 0, 0, nfStopLimit },
    { "buy stop entry on bound", 1, "ES", 1.2010, 0, 0, nfNone },
    { "buy stop entry too near", 1, "ES", 1.2009, 0, 0, nfStopLimit },
    { "entry price 0", 1, "ES", 0, 0, 0, nfStopLimit },
    // Pending stop and limit: their pips away from the entry price.
    { "pending buy stop on bound", 1, "EL", 1.1990, 1.1960, 0, nfNone },
    { "pending buy stop too near", 1, "EL", 1.1990, 1.1961, 0, nfStop2 },
    { "pending sell stop on bound", 0, "EL", 1.2000, 1.2030, 0, nfNone },
    { "pending sell stop too near", 0, "EL", 1.2000, 1.2029, 0, nfStop2 },
    { "pending buy limit on bound", 1, "EL", 1.1990, 0, 1.2010, nfNone },
    { "pending buy limit too near", 1, "EL", 1.1990, 0, 1.2009, nfLimit2 },
    { "pending sell limit on bound", 0, "EL", 1.2000, 0, 1.1980, nfNone },
    { "pending sell limit too near", 0, "EL", 1.2000, 0, 1.1981, nfLimit2 },
    { "pending stop checked before limit", 1, "ES", 1.2010, 1.2000, 1.2010, nfStop2 },
};

} // namespace

TEST(OrderNewRules, EveryBoundOfBothSidesAndEveryKind)
{
    TDialogFixture f;
    // A fresh bill for each row keeps prices of the previous row out of the next one; the name is
    // printed because the loop hides which row failed.
    for (const TRuleCase& c : kCases) {
        TCustBillItem bill;
        bill.itype = c.Side;
        bill.stype = QLatin1String(c.Kind);
        bill.OpenPrice = c.Open;
        bill.Stop = c.Stop;
        bill.Limit = c.Limit;
        EXPECT_EQ(ValidateNewOrder(bill, f.EurUsd()), c.Expected) << c.Name;
    }
}

TEST(OrderNewRules, LimitOfASellMarketOrderFollowsLimitPips)
{
    TDialogFixture f;
    TCustBillItem bill;
    bill.itype = 0;
    bill.stype = QStringLiteral("MO");
    bill.Limit = 1.2000;
    // The bound is Ask - 20 pips = 1.1980, so 1.2000 lies too high.
    EXPECT_EQ(ValidateNewOrder(bill, f.EurUsd()), nfLimit);
    // With 0 pips the bound moves up to the Ask itself, 1.2000, and the same limit now lies
    // exactly on it.
    f.EurUsd().LimitPips = 0;
    EXPECT_EQ(ValidateNewOrder(bill, f.EurUsd()), nfNone);
}

TEST(OrderNewRules, HugeDigitsStayFinite)
{
    EXPECT_DOUBLE_EQ(DigitPip(4), 0.0001);
    // A negative digit count gives a whole unit, not 10 to the third power.
    EXPECT_DOUBLE_EQ(DigitPip(-3), 1.0);
    // 10^-400 is below the smallest double and would become 0, which would turn each distance into
    // nothing.
    EXPECT_GT(DigitPip(400), 0.0);
}

TEST(OrderNewRules, ExactMinimumPassesAlthoughTheSumLandsAboveIt)
{
    // 1.3 + 11 x 0.0001 is 1.3011000000000001 in binary.
    TDialogFixture f;
    f.EurUsd().Ask = 1.3;
    f.EurUsd().StopPips = 11;
    TCustBillItem bill;
    bill.itype = 0;
    bill.stype = QStringLiteral("MO");
    // A plain comparison would refuse this stop, since 1.3011 is less than the computed sum; the
    // rule needs a small tolerance.
    bill.Stop = 1.3011;
    EXPECT_EQ(ValidateNewOrder(bill, f.EurUsd()), nfNone);
    // One pip lower is still refused, so the tolerance must stay well below a pip.
    bill.Stop = 1.3010;
    EXPECT_EQ(ValidateNewOrder(bill, f.EurUsd()), nfStop);
}
