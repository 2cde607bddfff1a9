/*
 * Feeds ticks, lookups and parameter rows into in-memory lists and compares the results with
 * worked-out numbers. The product tests add items through AddProduct, push a quote with Tick and
 * read the result from the item pointers they kept, so the list must not move its items when it
 * grows. The parameter and trade-permission tests fill their lists the same way and then ask the
 * typed getters. Many prices are binary fractions such as 1.25, which lets EXPECT_EQ compare
 * doubles exactly.
 */
#include "DomainTestUtil.h"
#include "UCompParams.h"
#include "UProducts.h"
#include "USYSParams.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Add returns a general item, so the cast relies on TProducts creating TProductItem objects. Digit
// is the number of decimals a tick is rounded to; dUnit is the size of one pip.
TProductItem* AddProduct(TProducts& List, const QString& Symbol, int IType, int Digit = 4)
{
    auto* p = static_cast<TProductItem*>(List.Add());
    p->Symbol = Symbol;
    p->itype = IType;
    p->Digit = Digit;
    p->dUnit = 0.0001;
    return p;
}

void Tick(TProducts& List, const QByteArray& Symbol, double Bid, double Ask)
{
    // Starts as true so that the check below proves UpdateTick wrote false, and did not just leave
    // the argument alone.
    bool changed = true;
    List.UpdateTick(MakeTick(Symbol, Bid, Ask), changed);
    EXPECT_FALSE(changed);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// Kind 1 takes 1 and the middle price, (1.25 + 1.5) / 2 = 1.375, and kind 4 gives the same. Kind 2
// takes the inverse of the ask to four decimals, 1 / 7.8 = 0.1282, and 1. Kind 3 ignores its own
// prices: Rate is the bid of REF, 1.5, and MRate the middle of CREF, (1.25 + 1.75) / 2 = 1.5.
TEST(ProductTick, RatesByKind)
{
    struct {
        int IType;
        double Bid, Ask;
        double Rate, MRate;
    } cases[] = {
        { 1, 1.25, 1.5, 1.0, 1.375 },
        { 2, 7.7, 7.8, 0.1282, 1.0 },
        { 3, 1.25, 1.5, 1.5, 1.5 }, // from the reference products below
        { 4, 1.25, 1.5, 1.0, 1.375 },
        { 5, 1.25, 1.5, 7.0, 8.0 }, // unknown kinds keep both factors
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.IType);
        TProducts list;
        TProductItem* p = AddProduct(list, "XXXYYY", c.IType);
        p->RefSymbol = "REF";
        p->CurrRefSymbol = "CREF";
        // 7 and 8 match no computed result, so a factor that was left untouched can be told from
        // one that was written.
        p->Rate = 7;
        p->MRate = 8;
        AddProduct(list, "REF", 1)->Bid = 1.5;
        TProductItem* cref = AddProduct(list, "CREF", 1);
        cref->Bid = 1.25;
        cref->Ask = 1.75;
        Tick(list, "XXXYYY", c.Bid, c.Ask);
        EXPECT_EQ(p->Bid, c.Bid);
        EXPECT_EQ(p->Ask, c.Ask);
        EXPECT_EQ(p->Rate, c.Rate);
        EXPECT_EQ(p->MRate, c.MRate);
    }
}

TEST(ProductTick, PricesRoundHalfToEven)
{
    TProducts list;
    TProductItem* p = AddProduct(list, "EURUSD", 1, 2);
    // The bid goes down to the even 112 and the ask up to the even 138. Rounding halves upward
    // would give 1.13 for the bid.
    Tick(list, "EURUSD", 1.125, 1.375); // 112.5 and 137.5 are exact halves
    EXPECT_EQ(p->Bid, 1.12);
    EXPECT_EQ(p->Ask, 1.38);
    EXPECT_EQ(p->MRate, 1.25);
}

TEST(ProductTick, CrossReferences)
{
    TLogCapture log;
    TProducts list;
    TProductItem* viaZeroAsk = AddProduct(list, "A", 3);
    viaZeroAsk->RefSymbol = "USDZ";
    AddProduct(list, "USDZ", 2)->Ask = 0; // 1 / 1 when the reference ask is 0
    TProductItem* missing = AddProduct(list, "B", 3);
    missing->RefSymbol = "NONE";
    missing->CurrRefSymbol = "NONE";
    // Starting from 5 shows that a missing reference writes 0 into both factors instead of keeping
    // the old ones.
    missing->Rate = missing->MRate = 5;
    // A kind 4 product cannot act as a reference although it exists. Both factors become 0, and
    // each of the two lookups logs its own error.
    TProductItem* wrongKind = AddProduct(list, "C", 3);
    wrongKind->RefSymbol = "K4";
    wrongKind->CurrRefSymbol = "K4";
    AddProduct(list, "K4", 4);

    Tick(list, "A", 1.25, 1.5);
    EXPECT_EQ(viaZeroAsk->Rate, 1.0);
    Tick(list, "B", 1.25, 1.5);
    EXPECT_EQ(missing->Rate, 0.0);
    EXPECT_EQ(missing->MRate, 0.0);
    Tick(list, "C", 1.25, 1.5);
    Tick(list, "C", 1.5, 1.75);
    EXPECT_EQ(wrongKind->Rate, 0.0);
    EXPECT_EQ(wrongKind->MRate, 0.0);
    // Written once for the symbol, not on every tick.
    EXPECT_EQ(log.CountContaining("Error, GetSymbolUSDPrice symbol:K4 itype:4"), 1);
    EXPECT_EQ(log.CountContaining("Error, GetCrossSymbolMUSDPrice symbol:K4 itype:4"), 1);
}

// A tick that cannot be priced is dropped as a whole: neither prices nor factors may be half
// updated. With kind 2 and two digits an ask of 0.001 rounds to 0.00, which cannot be divided by.
// Digits of 400 need a scale of 10^400, beyond the range of a double, and -400 makes the scale
// vanish to 0.
TEST(ProductTick, UnpriceableTicksChangeNothing)
{
    struct {
        const char* What;
        int IType, Digit;
        double Bid, Ask;
    } cases[] = {
        { "NaN bid", 1, 4, NaN, 1.5 },
        { "infinite ask", 1, 4, 1.25, Inf },
        { "ask 0 divided by", 2, 4, 1.25, 0.0 },
        { "ask rounding to 0", 2, 2, 1.25, 0.001 },
        { "digits overflow", 1, 400, 1.25, 1.5 },
        { "digits far negative", 1, -400, 1.25, 1.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TLogCapture log;
        TProducts list;
        TProductItem* p = AddProduct(list, "EURUSD", c.IType, c.Digit);
        p->Bid = 1.0;
        p->Ask = 2.0;
        p->Rate = 3.0;
        p->MRate = 4.0;
        Tick(list, "EURUSD", c.Bid, c.Ask);
        // The same tick again must not add a second log line; the size check below expects one for
        // both.
        Tick(list, "EURUSD", c.Bid, c.Ask);
        EXPECT_EQ(p->Bid, 1.0);
        EXPECT_EQ(p->Ask, 2.0);
        EXPECT_EQ(p->Rate, 3.0);
        EXPECT_EQ(p->MRate, 4.0);
        EXPECT_EQ(log.Lines().size(), 1);
    }
}

TEST(ProductTick, SymbolMatching)
{
    TProducts list;
    TProductItem* first = AddProduct(list, "EURUSD", 1);
    TProductItem* second = AddProduct(list, "eurusd", 1);
    // Eight characters next to a seven-character prefix of the same text: the whole symbol has to
    // match, not just its start.
    TProductItem* eight = AddProduct(list, "ABCDEFGH", 1);
    AddProduct(list, "ABCDEFG", 1);
    Tick(list, "EurUsd", 1.25, 1.5);
    EXPECT_EQ(first->Bid, 1.25);
    EXPECT_EQ(second->Bid, 0.0); // the first match only
    Tick(list, "ABCDEFGH", 2.5, 2.75);
    EXPECT_EQ(eight->Bid, 2.5);
    // An unknown symbol is no error; the helper still expects changed to come back false.
    Tick(list, "NOSUCH", 1.0, 1.0);

    // A reload (or a rename in place) is seen by the next tick.
    first->Symbol = "GBPUSD";
    // The symbol lookup is indexed, so code that renames an item in place must call this. Without
    // the rename the first item would still win; with it the tick goes to the second. Clear
    // followed by Add needs no such call.
    list.InvalidateIndex();
    Tick(list, "EURUSD", 1.5, 1.75);
    EXPECT_EQ(second->Bid, 1.5);
    list.Clear();
    TProductItem* again = AddProduct(list, "EURUSD", 1);
    Tick(list, "EURUSD", 1.75, 2.0);
    EXPECT_EQ(again->Bid, 1.75);
}

TEST(Products, LookupsAndLots)
{
    TProducts list;
    TProductItem* p = AddProduct(list, "XAUUSD", 1);
    p->sName = QString::fromUtf8("黄金");
    p->DAmount = 100;
    TProductItem* found = nullptr;
    EXPECT_TRUE(list.FindBySymbol("xauusd", found));
    EXPECT_EQ(found, p);
    // A failed search also resets the output pointer, which still held the item found before.
    EXPECT_FALSE(list.FindBySymbol("XAGUSD", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(list.GetSymbolName("XAUUSD"), QString::fromUtf8("黄金"));
    EXPECT_EQ(list.GetSymbolName("XAGUSD"), "XAGUSD");
    // 250 / 100 = 2.5 lots. An unknown symbol or a DAmount of 0 gives 0 lots rather than a
    // division by zero.
    EXPECT_EQ(list.AmountToLots("XAUUSD", 250), 2.5);
    EXPECT_EQ(list.AmountToLots("XAGUSD", 250), 0.0);
    p->DAmount = 0;
    EXPECT_EQ(ProductAmountToLots(*p, 250), 0.0);
    p->Bid = 1.25;
    p->Ask = 1.5;
    EXPECT_EQ(GetProductPrice(*p, true), 1.25);
    EXPECT_EQ(GetProductPrice(*p, false), 1.5);
}

// The distances are 4 * 0.0625 = 0.25 for a stop, 0.125 for a limit and 0.5 for a pending entry.
// Stops and limits of a sell start from the ask, 1.5 + 0.25 = 1.75, and those of a buy from the
// bid, 1.25 - 0.25 = 1.0. Entries use the other side: 1.25 - 0.5 = 0.75 for the first sell row and
// 1.5 + 0.5 = 2.0 for the first buy row.
TEST(Products, PriceBounds)
{
    TProductItem p;
    p.Bid = 1.25;
    p.Ask = 1.5;
    p.dUnit = 0.0625; // binary-exact, so bounds compare exactly
    p.StopPips = 4;
    p.LimitPips = 2;
    p.HangPips = 8;
    struct {
        bool Sell, Flag;
        double StopLimit;
        bool StopLimitMin;
        double Entry;
        bool EntryMin;
    } cases[] = {
        { true, true, 1.75, true, 0.75, false },
        { true, false, 1.375, false, 1.75, true },
        { false, true, 1.0, false, 2.0, true },
        { false, false, 1.375, true, 1.0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sell " << c.Sell << " stop " << c.Flag);
        // Preset to the opposite of the expected answer, so a function that forgets to set it
        // fails.
        bool isMin = !c.StopLimitMin;
        EXPECT_EQ(GetStopLimitBound(p, c.Sell, c.Flag, isMin), c.StopLimit);
        EXPECT_EQ(isMin, c.StopLimitMin);
        isMin = !c.EntryMin;
        EXPECT_EQ(GetPendingEntryBound(p, c.Sell, c.Flag, isMin), c.Entry);
        EXPECT_EQ(isMin, c.EntryMin);
    }
    TProductItem q;
    q.Ask = 1.2;
    q.StopPips = 30;
    q.dUnit = 0.0001;
    bool isMin = false;
    // 1.2 + 30 * 0.0001 has no exact binary form, hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(GetStopLimitBound(q, true, true, isMin), 1.203);
    EXPECT_TRUE(isMin);
}

namespace {

// State 1 makes a row count; the getters treat a row with State 0 as if it were absent.
void AddParam(TSYSParams& List, const QString& Id, const QString& Value, int State = 1)
{
    auto* p = static_cast<TSYSParamItem*>(List.Add());
    p->ParamId = Id;
    p->ParamValue = Value;
    p->State = State;
}

} // namespace

// Only the exact text 1 is true: "true", "01" and " 1" are false even though the default passed is
// true. The default is returned for a missing or switched-off row and, for integers, for text that
// is not a number.
TEST(SYSParams, TypedGetters)
{
    TSYSParams list;
    AddParam(list, "one", "1");
    AddParam(list, "True", "true");
    AddParam(list, "Zero1", "01");
    AddParam(list, "Spaced", " 1");
    AddParam(list, "Off", "1", 0);
    AddParam(list, "Num", "12");
    AddParam(list, "Bad", "x1");
    AddParam(list, "one", "0"); // a later duplicate: the first counts
    EXPECT_TRUE(list.GetBoolParam("ONE", false));
    EXPECT_FALSE(list.GetBoolParam("true", true));
    EXPECT_FALSE(list.GetBoolParam("zero1", true));
    EXPECT_FALSE(list.GetBoolParam("spaced", true));
    EXPECT_TRUE(list.GetBoolParam("off", true));
    EXPECT_FALSE(list.GetBoolParam("missing", false));
    EXPECT_EQ(list.GetIntParam("num", 70), 12);
    EXPECT_EQ(list.GetIntParam("bad", 70), 70);
    EXPECT_EQ(list.GetIntParam("off", 70), 70);
    EXPECT_EQ(list.GetStrParam("num", "d"), "12");
    EXPECT_EQ(list.GetStrParam("off", "d"), "d");
}

TEST(SYSParams, ServerTimeZone)
{
    TSYSParams none;
    // With no row the answer is -5, and that answer is kept, so the row added next is not looked
    // at.
    EXPECT_EQ(none.GetServerTimeZone(), -5);
    AddParam(none, "ServerTimeZone", "3");
    EXPECT_EQ(none.GetServerTimeZone(), -5); // fixed at the first non-zero read

    TSYSParams zero;
    AddParam(zero, "ServerTimeZone", "0");
    EXPECT_EQ(zero.GetServerTimeZone(), 0);
    static_cast<TSYSParamItem*>(zero.Items(0))->ParamValue = "2";
    EXPECT_EQ(zero.GetServerTimeZone(), 2); // 0 is read again

    TSYSParams p;
    p.LocalTimeZone = 8;
    AddParam(p, "ServerTimeZone", "-5");
    // The shift is server minus local zone, -5 - 8 = -13 hours, as a fraction of a day. 45000.75
    // is 18:00, so the result is 05:00 on the same day.
    EXPECT_DOUBLE_EQ(p.LocalToServerTime(45000.75), 45000.75 - 13.0 / 24);
}

// Trading is allowed unless a row forbids it. CompId and Symbol must both match, ignoring case,
// and the first matching row decides, so the later duplicate with 1 does not lift the ban.
TEST(CompParams, CanTrade)
{
    TCompParams list;
    EXPECT_TRUE(list.CanTrade("C1", "EURUSD"));
    auto* row = static_cast<TCompParamItem*>(list.Add());
    row->CompId = "C1";
    row->Symbol = "EURUSD";
    row->CanTrade = 0;
    auto* later = static_cast<TCompParamItem*>(list.Add());
    later->CompId = "c1";
    later->Symbol = "eurusd";
    later->CanTrade = 1;
    EXPECT_FALSE(list.CanTrade("c1", "EurUsd"));
    EXPECT_TRUE(list.CanTrade("C2", "EURUSD"));
    EXPECT_TRUE(list.CanTrade("C1", "GBPUSD"));
}
