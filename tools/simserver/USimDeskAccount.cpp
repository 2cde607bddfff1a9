/*
 * Replaces the product list and the company permissions of a simulated account with a fixed table
 * of products. A table row becomes a product, and a row numbered below 1000 also gets a permission
 * entry under the account's CompId, which must therefore be set before Fill is called. The rest of
 * the account, such as its bills, is left alone.
 */
#include "USimDeskAccount.h"

#include "UPriceMath.h"
#include "USimAccount.h"

namespace {

// Conversion kinds of the product list: quoted in USD, USD first, a cross
// reckoned through its reference pairs, a metal quoted in USD.
enum TKind { kQuotedInUsd = 1, kUsdFirst = 2, kCross = 3, kMetal = 4 };

// One row of the fixed table. The ask is not stored but reckoned from Bid and Spread; Kind is 0
// for the reference quotes, which have no conversion kind.
struct TDeskProduct {
    const char* Symbol;
    const char* Name; // UTF-8
    int Digit;
    // The unit can be coarser than the last digit: EURUSD has 5 decimals but a unit of 0.0001, ten
    // steps of its last digit.
    double Unit;
    double Bid;
    double Spread;
    int Kind;
    const char* RefSymbol;     // gives the profit factor of a cross
    const char* CurrRefSymbol; // gives the margin factor of a cross
    int LotAmount;
    int Seq;
};

// The board number is Seq div 1000: 0 trading, 1 reference.
const TDeskProduct kDesk[] = {
    { "EURUSD", "欧元/美元", 5, 0.0001, 1.10000, 0.00020, kQuotedInUsd, "", "", 100000, 1 },
    { "GBPUSD", "英镑/美元", 5, 0.0001, 1.27000, 0.00030, kQuotedInUsd, "", "", 100000, 2 },
    { "USDJPY", "美元/日元", 3, 0.01, 150.000, 0.030, kUsdFirst, "", "", 100000, 3 },
    { "USDCHF", "美元/瑞郎", 5, 0.0001, 0.88000, 0.00030, kUsdFirst, "", "", 100000, 4 },
    { "AUDUSD", "澳元/美元", 5, 0.0001, 0.66000, 0.00020, kQuotedInUsd, "", "", 100000, 5 },
    { "USDCAD", "美元/加元", 5, 0.0001, 1.36000, 0.00030, kUsdFirst, "", "", 100000, 6 },
    { "NZDUSD", "纽元/美元", 5, 0.0001, 0.61000, 0.00030, kQuotedInUsd, "", "", 100000, 7 },
    { "EURJPY", "欧元/日元", 3, 0.01, 165.000, 0.040, kCross, "USDJPY", "EURUSD", 100000, 8 },
    { "EURGBP", "欧元/英镑", 5, 0.0001, 0.86600, 0.00030, kCross, "GBPUSD", "EURUSD", 100000, 9 },
    { "GBPJPY", "英镑/日元", 3, 0.01, 190.500, 0.060, kCross, "USDJPY", "GBPUSD", 100000, 10 },
    { "EURCHF", "欧元/瑞郎", 5, 0.0001, 0.96800, 0.00040, kCross, "USDCHF", "EURUSD", 100000, 11 },
    { "XAUUSD", "黄金", 2, 0.1, 2000.00, 0.50, kMetal, "", "", 100, 12 },
    { "XAGUSD", "白银", 3, 0.01, 23.500, 0.030, kMetal, "", "", 5000, 13 },
    { "USDX", "美元指数", 2, 0.01, 104.00, 0.02, 0, "", "", 100000, 1001 },
    { "USDCNY", "美元/人民币", 4, 0.0001, 7.1800, 0.0020, 0, "", "", 100000, 1002 },
    { "EURCNY", "欧元/人民币", 4, 0.0001, 7.9000, 0.0030, 0, "", "", 100000, 1003 },
};

QString Text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

void TSimDeskAccount::Fill(TSimAccount& a)
{
    // Both lists are emptied first, so a repeated call does not double the products.
    a.Products.Clear();
    a.CompParams.Clear();
    for (const TDeskProduct& d : kDesk) {
        auto* p = static_cast<TProductItem*>(a.Products.Add());
        const bool tradable = d.Seq < 1000;
        p->Symbol = Text(d.Symbol);
        p->DSymbol = p->Symbol;
        p->sName = Text(d.Name);
        p->Seq = d.Seq;
        p->Digit = d.Digit;
        p->dUnit = d.Unit;
        p->Bid = d.Bid;
        // Rounding removes the binary residue of the sum: 1.10000 + 0.00020 becomes 1.10020 at 5
        // digits.
        p->Ask = RoundDecimals(d.Bid + d.Spread, d.Digit);
        p->itype = d.Kind;
        p->RefSymbol = Text(d.RefSymbol);
        p->CurrRefSymbol = Text(d.CurrRefSymbol);
        // Neutral factors: multiplying by 1 leaves profit and margin in the quoted amount.
        p->Rate = 1;
        p->MRate = 1;
        p->Pips = 2;
        p->StopPips = 10;
        p->LimitPips = 10;
        p->HangPips = 10;
        p->State = tradable ? 1 : 0;
        p->bCanOpen = tradable ? 1 : 0;
        p->bCanClose = tradable ? 1 : 0;
        p->CanTrade = tradable ? 1 : 0;
        p->DAmount = d.LotAmount;
        // The first three letters and the rest: EURUSD gives EUR and USD, while USDX gives USD and
        // X.
        p->Currency = p->Symbol.left(3);
        p->DesCurency = p->Symbol.mid(3);
        // A reference quote gets no permission entry, in line with its zero flags above.
        if (!tradable)
            continue;
        auto* cp = static_cast<TCompParamItem*>(a.CompParams.Add());
        cp->CompId = a.CompId;
        cp->Symbol = p->Symbol;
        cp->CanTrade = 1;
    }
}
