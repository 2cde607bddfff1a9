/*
 * Fills a simulated account up to given totals of products, open bills and pending bills. Entries
 * already there stay and count towards the totals, so a second call with the same numbers adds
 * nothing. Products are made first, because a bill takes its symbol and price from one of them.
 */
#include "USimFullAccount.h"

#include "USimAccount.h"

namespace {

constexpr double kDay = 46000.0;

// Pads the number to three digits, so 7 gives S007USD.
QString SymbolOf(int n)
{
    return QStringLiteral("S%1USD").arg(n, 3, 10, QLatin1Char('0'));
}

void AddProduct(TSimAccount& a, int n)
{
    auto* p = static_cast<TProductItem*>(a.Products.Add());
    p->Symbol = SymbolOf(n);
    p->DSymbol = p->Symbol;
    p->sName = p->Symbol;
    // Count already includes the product just added, so the numbering starts at 1 in an empty
    // list.
    p->Seq = a.Products.Count();
    p->Digit = 5;
    p->dUnit = 0.0001;
    p->Bid = 1.0 + n * 0.001;
    p->Ask = p->Bid + 0.0002;
    p->Rate = 1;
    p->MRate = 1;
    p->Pips = 2;
    p->StopPips = 10;
    p->LimitPips = 10;
    p->State = 1;
    p->bCanOpen = 1;
    p->bCanClose = 1;
    p->CanTrade = 1;
    p->DAmount = 100000;
    p->Currency = p->Symbol.left(4);
    p->DesCurency = QStringLiteral("USD");
    auto* cp = static_cast<TCompParamItem*>(a.CompParams.Add());
    cp->CompId = a.CompId;
    cp->Symbol = p->Symbol;
    cp->CanTrade = 1;
}

void AddBill(TSimAccount& a, TCustBills& list, const TProductItem& p, int n, bool pending)
{
    TCustBillItem* b = list.AddBill(a.NextBillId());
    b->CustId = a.CustId;
    b->CompId = a.CompId;
    b->Symbol = p.Symbol;
    // Sides alternate with n and sizes run from 1 to 5. For n = 7 the side is 1, Qty is 3, Amount
    // 300000 and usedMrg 3000.
    b->itype = n % 2;
    b->stype = pending ? QStringLiteral("EL") : QStringLiteral("MO");
    b->Qty = 1 + n % 5;
    b->UnitSize = 100000;
    b->Amount = b->Qty * b->UnitSize;
    b->dUnit = p.dUnit;
    // A pending bill waits 1% below the bid; an open one is opened at the bid.
    b->OpenPrice = pending ? p.Bid * 0.99 : p.Bid;
    b->usedMrg = b->Amount / 100.0;
    b->Leverage = 100;
    b->dtOpen = kDay - 1 + n * 1e-4;
    b->State = pending ? 2 : 1;
}

} // namespace

void TSimFullAccount::Fill(TSimAccount& account, int products, int openBills, int pendBills)
{
    const int first = account.Products.Count();
    for (int n = first; n < products; ++n)
        AddProduct(account, n);
    const int count = account.Products.Count();
    // Without products the n % count below would divide by zero.
    if (count == 0)
        return;
    for (int n = account.OpenBills.Count(); n < openBills; ++n)
        AddBill(account, account.OpenBills, *account.Products.GetItem(n % count), n, false);
    for (int n = account.PendBills.Count(); n < pendBills; ++n)
        AddBill(account, account.PendBills, *account.Products.GetItem(n % count), n, true);
}
