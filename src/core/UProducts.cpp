/*
 * Keeps the product list, finds products by symbol and turns each incoming tick into stored prices
 * and conversion factors. A tick enters through UpdateTick, which takes the list lock, finds the
 * product through the symbol index and lets ApplyTick round the prices and compute the rates. The
 * index is a sorted array of key and position, rebuilt on the next lookup after it was marked
 * dirty. Lookups check an index hit against the product's present symbol and fall back on a scan.
 * The free functions at the end work on a single product and use no list state.
 */
#include "UProducts.h"

#include "UPriceMath.h"
#include "USymbolKey.h"
#include "USysDebugLog.h"

#include <algorithm>
#include <cmath>

const TPropTable& TProductItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TProductItem::Symbol>("Symbol"),
        PropField<&TProductItem::sName>("sName"),
        PropField<&TProductItem::Seq>("Seq"),
        PropField<&TProductItem::Digit>("Digit"),
        PropField<&TProductItem::dUnit>("dUnit"),
        PropField<&TProductItem::Currency>("Currency"),
        PropField<&TProductItem::DesCurency>("DesCurency"),
        PropField<&TProductItem::CurrRefSymbol>("CurrRefSymbol"),
        PropField<&TProductItem::RefSymbol>("RefSymbol"),
        PropField<&TProductItem::itype>("itype"),
        PropField<&TProductItem::CurrImgIdx>("CurrImgIdx"),
        PropField<&TProductItem::DesImgIdx>("DesImgIdx"),
        PropField<&TProductItem::DAmount>("DAmount"),
        PropField<&TProductItem::DSymbol>("DSymbol"),
        PropField<&TProductItem::State>("State"),
        PropField<&TProductItem::bCanOpen>("bCanOpen"),
        PropField<&TProductItem::bCanClose>("bCanClose"),
        PropField<&TProductItem::Pips>("Pips"),
        PropField<&TProductItem::StopPips>("StopPips"),
        PropField<&TProductItem::LimitPips>("LimitPips"),
        PropField<&TProductItem::HangPips>("HangPips"),
        PropField<&TProductItem::Bid>("Bid"),
        PropField<&TProductItem::Ask>("Ask"),
        PropField<&TProductItem::Rate>("Rate"),
        PropField<&TProductItem::MRate>("MRate"),
        PropField<&TProductItem::CanTrade>("CanTrade"),
        PropField<&TProductItem::FMrgCal>("FMrgCal"),
        PropField<&TProductItem::FMarginInit>("FMarginInit"),
        PropField<&TProductItem::FMrgRate>("FMrgRate"),
        PropField<&TProductItem::FProfitCal>("FProfitCal"),
        PropField<&TProductItem::FPipValue>("FPipValue"),
        PropField<&TProductItem::PRMCAL>("PRMCAL"),
        PropField<&TProductItem::PrmSell>("PrmSell"),
        PropField<&TProductItem::PrmBuy>("PrmBuy"),
        PropField<&TProductItem::FCOMMCAL>("FCOMMCAL"),
        PropField<&TProductItem::Comm>("Comm"),
        PropField<&TProductItem::COMMCLOSE>("COMMCLOSE"),
        PropField<&TProductItem::reserved_1>("reserved_1"),
        PropField<&TProductItem::reserved_2>("reserved_2"),
        PropField<&TProductItem::reserved_3>("reserved_3"),
        PropField<&TProductItem::reserved_4>("reserved_4"),
        PropField<&TProductItem::reserved_5>("reserved_5"),
        PropField<&TProductItem::reserved_6>("reserved_6"),
    };
    return t;
}

TProducts::TProducts() : TQMCollection(TQMItemClass::Of<TProductItem>()) {}

TProductItem* TProducts::GetItem(int Index) const
{
    return static_cast<TProductItem*>(Items(Index));
}

// Only marks the index; the rebuild waits for the next lookup, so adding many products costs one
// rebuild.
void TProducts::Added(TQMCollectionItem*)
{
    FIndexDirty = true;
}

void TProducts::Update(TQMCollectionItem*)
{
    FIndexDirty = true;
}

// Rebuilds the index when it is marked dirty or when the item count differs from the count it was
// built for. The second test catches size changes that did not pass through Added or Update, and
// keeps indexed positions within the list.
void TProducts::EnsureIndex()
{
    if (!FIndexDirty && FIndexedCount == Count())
        return;
    FIndex.clear();
    FIndex.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TSymbolKey k = TSymbolKey::FromText(GetItem(i)->Symbol);
        // A symbol without a valid key stays out of the index; FirstMatch by text finds it with
        // its own scan.
        if (k.Valid())
            FIndex.emplace_back(k.Value(), i);
    }
    // Pairs sort by key, then by position, so among products with the same key the earliest in the
    // list comes first.
    std::sort(FIndex.begin(), FIndex.end());
    FIndexedCount = Count();
    FIndexDirty = false;
}

// Returns a half-open range, empty when the key is unknown. The pointers lead into FIndex and hold
// only until the next rebuild.
std::pair<const TProducts::TIndexEntry*, const TProducts::TIndexEntry*> TProducts::Matches(uint64_t Key)
{
    EnsureIndex();
    // Position -1 sorts before every real position, so the search lands on the first entry of the
    // key.
    auto lo = std::lower_bound(FIndex.begin(), FIndex.end(), TIndexEntry(Key, -1));
    auto hi = std::lower_bound(lo, FIndex.end(), TIndexEntry(Key + 1, -1)); // keys are 7-bit bytes: no wrap
    return { FIndex.data() + (lo - FIndex.begin()), FIndex.data() + (hi - FIndex.begin()) };
}

// Goes through the index when the text makes a valid key, otherwise compares the texts one by one.
TProductItem* TProducts::FirstMatch(const QString& Symbol)
{
    const TSymbolKey k = TSymbolKey::FromText(Symbol);
    if (k.Valid())
        return FirstMatch(k);
    for (int i = 0; i < Count(); ++i) {
        if (SameText(GetItem(i)->Symbol, Symbol))
            return GetItem(i);
    }
    return nullptr;
}

TProductItem* TProducts::FirstMatch(const TSymbolKey& Key)
{
    auto [b, e] = Matches(Key.Value());
    // The index can lag behind a symbol changed in place, so the hit counts only if the product
    // still has this key.
    if (b != e && TSymbolKey::FromText(GetItem(b->second)->Symbol) == Key)
        return GetItem(b->second);
    // A miss or a stale entry (a product filled or renamed after the index
    // was built): scan, comparing keys so nothing is allocated.
    for (int i = 0; i < Count(); ++i) {
        if (TSymbolKey::FromText(GetItem(i)->Symbol) == Key) {
            // Finding it by scan proves the index out of date, so the next lookup rebuilds it.
            FIndexDirty = true;
            return GetItem(i);
        }
    }
    return nullptr;
}

bool TProducts::FindBySymbol(const QString& Symbol, TProductItem*& Item)
{
    // The lock covers the search, including an index rebuild it may set off; it is released on
    // return, before the caller uses Item.
    TQMLocker lock(*this);
    Item = FirstMatch(Symbol);
    return Item != nullptr;
}

TProductItem* TProducts::ItemBySymbol(const QString& Symbol)
{
    TProductItem* p = nullptr;
    FindBySymbol(Symbol, p);
    return p;
}

QString TProducts::GetSymbolName(const QString& Symbol)
{
    TProductItem* p = ItemBySymbol(Symbol);
    // An unknown symbol is shown as itself.
    return p ? p->sName : Symbol;
}

double TProducts::AmountToLots(const QString& Symbol, int Amount)
{
    TProductItem* p = ItemBySymbol(Symbol);
    return p ? ProductAmountToLots(*p, Amount) : 0.0;
}

// Takes no lock of its own; UpdateTick calls it with the lock held. A field that gives no valid
// key is compared as text.
TProductItem* TProducts::FindByTickSymbol(const char (&Field)[8])
{
    const TSymbolKey k = TSymbolKey::FromField(Field);
    return k.Valid() ? FirstMatch(k) : FirstMatch(TickSymbolText(Field));
}

// Both conversion routines walk every product, so the last match decides,
// and stop at the first match of a kind they cannot price.
double TProducts::GetSymbolUSDPrice(const QString& Symbol)
{
    double result = 0;
    for (int i = 0; i < Count(); ++i) {
        const TProductItem* p = GetItem(i);
        if (!SameText(p->Symbol, Symbol))
            continue;
        if (p->itype == 1) {
            // Kind 1 takes the bid as it is, kind 2 the reciprocal of the ask: an ask of 125 gives
            // 0.008. With no matching product the result stays 0.
            result = p->Bid;
        } else if (p->itype == 2) {
            result = p->Ask == 0 ? 1.0 / 1.0 : 1.0 / p->Ask;
        } else {
            LogOnce(QString::asprintf("Error, GetSymbolUSDPrice symbol:%s itype:%d", qUtf8Printable(Symbol), p->itype));
            return 0;
        }
    }
    return result;
}

double TProducts::GetCrossSymbolMUSDPrice(const QString& Symbol)
{
    double result = 0;
    for (int i = 0; i < Count(); ++i) {
        const TProductItem* p = GetItem(i);
        if (!SameText(p->Symbol, Symbol))
            continue;
        if (p->itype != 1) {
            LogOnce(QString::asprintf("Error, GetCrossSymbolMUSDPrice symbol:%s itype:%d", qUtf8Printable(Symbol), p->itype));
            return 0;
        }
        // The middle of ask and bid to 4 decimals: 1.2001 and 1.2004 average 1.20025, which is
        // then rounded.
        result = RoundDecimals((p->Ask + p->Bid) / 2, 4);
    }
    return result;
}

void TProducts::UpdateTick(const TTickRec& Tick, bool& Changed)
{
    Changed = false; // prices only: no order of this list changes
    TQMLocker lock(*this);
    if (TProductItem* p = FindByTickSymbol(Tick.Symbol))
        ApplyTick(*p, Tick);
}

// A tick that cannot be priced (non-finite, digits out of range, an ask of 0
// where the product divides by it) leaves the product as it was.
void TProducts::ApplyTick(TProductItem& P, const TTickRec& Tick)
{
    double bid = 0, ask = 0;
    // Both prices are rounded into locals first, so a bad ask cannot leave a new bid beside an old
    // ask.
    if (!TryRoundDecimals(Tick.Bid, P.Digit, bid) || !TryRoundDecimals(Tick.Ask, P.Digit, ask)) {
        LogOnce(QString::asprintf("TProducts.UpdateTick symbol:%s digit:%d  bad price ignored", qUtf8Printable(P.Symbol), P.Digit));
        return;
    }
    const double oldBid = P.Bid, oldAsk = P.Ask;
    // The rates read the prices just stored (a product may refer to itself).
    P.Bid = bid;
    P.Ask = ask;
    // Starting from the present factors lets kinds that ComputeRates does not handle keep them.
    double rate = P.Rate, mrate = P.MRate;
    if (!ComputeRates(P, rate, mrate)) {
        P.Bid = oldBid;
        P.Ask = oldAsk;
        LogOnce(QString::asprintf("TProducts.UpdateTick symbol:%s itype:%d  rate not computable, tick ignored",
            qUtf8Printable(P.Symbol), P.itype));
        return;
    }
    P.Rate = rate;
    P.MRate = mrate;
}

// Works out both factors from the prices already stored in P. On false the outputs may be half
// written, so the caller passes locals and copies them only on success.
bool TProducts::ComputeRates(TProductItem& P, double& Rate, double& MRate)
{
    const double mid = (P.Ask + P.Bid) / 2;
    switch (P.itype) {
    case 1:
        Rate = 1.0;
        return TryRoundDecimals(mid, P.Digit, MRate);
    case 2:
        if (P.Ask == 0)
            return false;
        MRate = 1.0;
        // An ask of 150 gives 0.00666..., stored as 0.0067.
        return TryRoundDecimals(1.0 / P.Ask, 4, Rate);
    case 3:
        // The factors come from other products' prices at this moment. A later change in those
        // products reaches P only with its own next tick.
        return TryRoundDecimals(GetSymbolUSDPrice(P.RefSymbol), 4, Rate)
            && TryRoundDecimals(GetCrossSymbolMUSDPrice(P.CurrRefSymbol), P.Digit, MRate);
    case 4:
        Rate = 1.0;
        return TryRoundDecimals(mid, P.Digit, MRate);
    default:
        return true; // other kinds keep both factors
    }
}

// Ticks repeat, so the same complaint would flood the log. The whole line is the key: a different
// kind or digit count is logged again.
void TProducts::LogOnce(const QString& Line)
{
    if (FLogged.contains(Line))
        return;
    FLogged.insert(Line);
    DebugLog(Line);
}

double ProductAmountToLots(const TProductItem& Product, int Amount)
{
    // With DAmount 100000, an amount of 250000 is 2.5 lots; a DAmount of 0 gives 0 instead of a
    // division by zero.
    return Product.DAmount == 0 ? 0.0 : double(Amount) / double(Product.DAmount);
}

double GetProductPrice(const TProductItem& Product, bool UseBid)
{
    return UseBid ? Product.Bid : Product.Ask;
}

// Gives the nearest allowed stop or limit price for a position; IsMinimum tells whether the price
// must be at least or at most that bound. For a buy with Bid 1.2000, StopPips 50 and dUnit 0.0001,
// the stop may be at most 1.1950. A sell measures from the ask with the directions reversed.
double GetStopLimitBound(const TProductItem& Product, bool IsSell, bool IsStop, bool& IsMinimum)
{
    const double d = Product.dUnit;
    IsMinimum = IsSell == IsStop;
    if (IsSell)
        return IsStop ? Product.Ask + Product.StopPips * d : Product.Ask - Product.LimitPips * d;
    return IsStop ? Product.Bid - Product.StopPips * d : Product.Bid + Product.LimitPips * d;
}

// The same for the entry price of a pending order, but measured from the side it opens on: the bid
// for a sell, the ask for a buy. With Ask 1.2010, HangPips 30 and dUnit 0.0001, a buy stop needs
// at least 1.2040 and a buy limit at most 1.1980.
double GetPendingEntryBound(const TProductItem& Product, bool IsSell, bool IsEntryStop, bool& IsMinimum)
{
    const double h = Product.HangPips * Product.dUnit;
    IsMinimum = IsSell != IsEntryStop;
    if (IsSell)
        return IsEntryStop ? Product.Bid - h : Product.Bid + h;
    return IsEntryStop ? Product.Ask + h : Product.Ask - h;
}
