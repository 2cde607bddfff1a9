/*
 * Keeps a list of orders and the figures derived from them as records are merged in and prices
 * tick. A tick is matched to a product, then to the orders of its symbol, whose close price, pips
 * and floating result are rewritten in place. Cached positions by symbol and by customer, and the
 * customer's sums, are tied to a generation counter, so a change to the list's membership, order
 * or key texts must advance it. Figures changed outside the tick path must drop the sums instead.
 */
#include "UCustBills.h"

#include "UDataSet.h"
#include "UPriceMath.h"
#include "UProducts.h"
#include "USymbolKey.h"
#include "USysDebugLog.h"

#include <algorithm>
#include <cmath>

const TPropTable& TCustBillItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TCustBillItem::FId>("FId"),
        PropField<&TCustBillItem::BillId>("BillId"),
        PropField<&TCustBillItem::CustId>("CustId"),
        PropField<&TCustBillItem::Symbol>("Symbol"),
        PropField<&TCustBillItem::itype>("itype"),
        PropField<&TCustBillItem::stype>("stype"),
        PropField<&TCustBillItem::Qty>("Qty"),
        PropField<&TCustBillItem::CloseQty>("CloseQty"),
        PropField<&TCustBillItem::dUnit>("dUnit"),
        PropField<&TCustBillItem::UnitSize>("UnitSize"),
        PropField<&TCustBillItem::Amount>("Amount"),
        PropField<&TCustBillItem::CloseAmount>("CloseAmount"),
        PropField<&TCustBillItem::OpenPrice>("OpenPrice"),
        PropField<&TCustBillItem::Stop>("Stop"),
        PropField<&TCustBillItem::Limit>("Limit"),
        PropField<&TCustBillItem::ClosePrice>("ClosePrice"),
        PropField<&TCustBillItem::pips>("pips"),
        PropField<&TCustBillItem::Comm>("Comm"),
        PropField<&TCustBillItem::Prms>("Prms"),
        PropField<&TCustBillItem::MTMpl>("MTMpl"),
        PropField<&TCustBillItem::Leverage>("Leverage"),
        PropField<&TCustBillItem::usedMrg>("usedMrg"),
        PropField<&TCustBillItem::Price>("Price"),
        PropDateTime<&TCustBillItem::dtOpen>("dtOpen"),
        PropField<&TCustBillItem::StopMPips>("StopMPips"),
        PropField<&TCustBillItem::AlertAlias>("AlertAlias"),
        PropField<&TCustBillItem::AlertEmail>("AlertEmail"),
        PropDateTime<&TCustBillItem::ReOpenDt>("ReOpenDt"),
        PropDateTime<&TCustBillItem::validDt>("validDt"),
        PropField<&TCustBillItem::RefBillId>("RefBillId"),
        PropField<&TCustBillItem::State>("State"),
        PropField<&TCustBillItem::reserved_1>("reserved_1"),
        PropField<&TCustBillItem::reserved_2>("reserved_2"),
        PropField<&TCustBillItem::reserved_3>("reserved_3"),
        PropField<&TCustBillItem::reserved_4>("reserved_4"),
        PropField<&TCustBillItem::reserved_5>("reserved_5"),
        PropField<&TCustBillItem::reserved_6>("reserved_6"),
        PropField<&TCustBillItem::Checksum>("Checksum"),
        PropField<&TCustBillItem::CustName>("CustName"),
        PropField<&TCustBillItem::CompId>("CompId"),
    };
    return t;
}

const TPropTable& TCustBill_Query::StaticProps()
{
    static const TPropTable t {
        PropField<&TCustBill_Query::CustId>("CustId"),
        PropField<&TCustBill_Query::CompId>("CompId"),
        PropField<&TCustBill_Query::CustiType>("CustiType"),
        PropField<&TCustBill_Query::BillState>("BillState"),
        PropField<&TCustBill_Query::Symbol>("Symbol"),
        PropField<&TCustBill_Query::subCust>("subCust"),
        PropDateTime<&TCustBill_Query::dtStart>("dtStart"),
        PropDateTime<&TCustBill_Query::dtEnd>("dtEnd"),
    };
    return t;
}

namespace {

// Sorting, lookup and insertion share this one key name, so KeyedByBillId recognises the order
// that the constructor sets up.
const QString KBillId = QStringLiteral("BillId");

// How many orders ahead TickOrders prefetches. It affects speed, not results.
constexpr size_t kPrefetchAhead = 4;

} // namespace

TCustBills::TCustBills(bool PendingKind) : TQMCollection(TQMItemClass::Of<TCustBillItem>()), PendingKind(PendingKind)
{
    // Starting in BillId order puts LocateBill and AddBill on their keyed paths from the first
    // record.
    SortBy(KBillId);
}

TCustBillItem* TCustBills::GetItem(int Index) const
{
    return static_cast<TCustBillItem*>(Items(Index));
}

// A new record shifts positions, so cached position lists must not be used again.
void TCustBills::Added(TQMCollectionItem*)
{
    Touch();
}

// A changed record may carry another symbol or customer, which would leave it under the wrong key
// in the caches.
void TCustBills::Update(TQMCollectionItem*)
{
    Touch();
}

bool TCustBills::ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst)
{
    const bool ok = TQMCollection::ReadFromBuf(Buf, Len, ClearFirst);
    Touch(); // the records were filled after they were added
    return ok;
}

// Re-sorting moves orders without changing their number, so the count comparison in the caches
// would miss it; the new generation is what invalidates them.
void TCustBills::SortBy(const QString& PropName)
{
    TQMCollection::SortBy(PropName);
    Touch();
}

bool TCustBills::KeyedByBillId() const
{
    return Sorted() && SameText(SortKey(), KBillId);
}

// Uses the keyed search while the list is sorted by BillId and a linear scan in any other order.
// The scan leaves Item and Index untouched on a miss, so callers preset them to null and -1 and
// rely on the return value.
bool TCustBills::LocateBill(const QString& BillId, TCustBillItem*& Item, int& Index)
{
    TQMLocker lock(*this);
    if (KeyedByBillId()) {
        TQMCollectionItem* found = nullptr;
        const bool ok = Find(KBillId, BillId, found, Index);
        Item = ok ? static_cast<TCustBillItem*>(found) : nullptr;
        return ok;
    }
    for (int i = 0; i < Count(); ++i) {
        if (SameText(GetItem(i)->BillId, BillId)) {
            Item = GetItem(i);
            Index = i;
            return true;
        }
    }
    return false;
}

bool TCustBills::FindBill(const QString& BillId, TCustBillItem*& Item)
{
    int index = -1;
    return LocateBill(BillId, Item, index);
}

bool TCustBills::IndexOfBill(const QString& BillId, int& Index)
{
    TCustBillItem* item = nullptr;
    return LocateBill(BillId, item, Index);
}

// Inserts at the keyed place when the list is sorted by BillId. In another order the record is
// added without its BillId, and Merge supplies it when it copies the source record.
TCustBillItem* TCustBills::AddBill(const QString& BillId)
{
    Touch();
    if (KeyedByBillId())
        return static_cast<TCustBillItem*>(AddKeyed(KBillId, BillId));
    return static_cast<TCustBillItem*>(Add());
}

// Returns true even when the order is not listed, so Merge can call it for records that were never
// here.
bool TCustBills::DeleteBill(const QString& BillId)
{
    int index = -1;
    if (IndexOfBill(BillId, index)) {
        TQMLocker lock(*this);
        Delete(index);
        // Orders behind the deleted one have moved up by one position.
        Touch();
    }
    return true;
}

// Treats Source as a set of changes: orders it does not mention stay as they are. A record with
// State 2 merged into the open list removes that BillId there, while the same record merged into
// the pending list is added or updated.
void TCustBills::Merge(const TCustBills& Source)
{
    const int ownState = PendingKind ? 2 : 1;
    for (int i = 0; i < Source.Count(); ++i) {
        const TCustBillItem* s = Source.GetItem(i);
        if (s->State != ownState) {
            DeleteBill(s->BillId); // closed, filled or cancelled: leaves this list
            continue;
        }
        TCustBillItem* item = nullptr;
        if (!FindBill(s->BillId, item))
            item = AddBill(s->BillId);
        if (!item)
            continue;
        s->AssignTo(*item);
        // The copy has overwritten the locally computed figures with those of the source record,
        // so they are computed again at the current prices.
        RecalcBill(item);
    }
    // Symbols and customers were filled in after the records were added, so caches built in
    // between would hold outdated keys.
    Touch();
}

// Does nothing for a null order, without a product list, or for an unknown symbol; the figures
// then stay as received.
void TCustBills::RecalcBill(TCustBillItem* Item)
{
    TProductItem* product = nullptr;
    if (!Item || !Products || !Products->FindBySymbol(Item->Symbol, product))
        return;
    RecalcWith(*Item, *product);
    // This result did not pass through TickOrder's difference, so the kept sums no longer match
    // the orders.
    FSumsValid = false;
    BillsChanged = true;
}

// Close price, pips and floating result of one order at the product's
// prices. A result that is not finite (bad server data) keeps the previous
// figures; a pip unit that gives no whole pip count keeps the previous pips.
bool TCustBills::RecalcWith(TCustBillItem& Item, const TProductItem& Product)
{
    return RecalcAt(Item, Product.Bid, Product.Ask, Product.Rate);
}

bool TCustBills::RecalcAt(TCustBillItem& Item, double Bid, double Ask, double Rate)
{
    const double close = Item.itype == 1 ? Bid : Ask; // GetProductPrice
    const double diff = Item.itype == 0 ? Item.OpenPrice - close : close - Item.OpenPrice;
    // Widened before subtracting, so that extreme 32-bit amounts cannot overflow.
    const double open = double(int64_t(Item.Amount) - int64_t(Item.CloseAmount));
    const double mtm = open * Rate * diff;
    if (!std::isfinite(mtm)) [[unlikely]] {
        LogOnce(QString::asprintf("TCustBills.RecalcBill symbol:%s  price or rate not finite, order kept",
            qUtf8Printable(Item.Symbol)));
        return false;
    }
    // TryRoundToInt, inline: this runs for every order of every tick.
    const double pips = Item.dUnit == 0 ? NAN : std::nearbyint(diff / Item.dUnit);
    // NaN fails both comparisons, so a zero dUnit ends in the else branch. The range check must
    // precede the cast, because converting an out-of-range double to int32_t is undefined.
    if (pips >= double(INT32_MIN) && pips <= double(INT32_MAX)) [[likely]] {
        Item.pips = int32_t(pips);
    } else {
        LogOnce(QString::asprintf("TCustBills.RecalcBill symbol:%s  bad pip unit, pips kept", qUtf8Printable(Item.Symbol)));
    }
    // Written even when the pips were kept, since price and result do not depend on the pip unit.
    Item.ClosePrice = close;
    Item.MTMpl = mtm;
    return true;
}

void TCustBills::EnsureSymbolIndex()
{
    // The count is compared as well as the generation, so a change of length is noticed even if
    // nothing called Touch.
    if (FSymbolIndexGen == FGeneration && FSymbolIndexCount == Count())
        return;
    FSymbolIndex.clear();
    FSymbolIndex.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TSymbolKey k = TSymbolKey::FromText(GetItem(i)->Symbol);
        // Orders whose symbol gives no valid key are left out; BillsOfTick reaches such symbols by
        // comparing text.
        if (k.Valid())
            FSymbolIndex.emplace_back(k.Value(), i);
    }
    // Pairs sort by key and then by position, which keeps the orders of one symbol in list order.
    std::sort(FSymbolIndex.begin(), FSymbolIndex.end());
    FSymbolIndexGen = FGeneration;
    FSymbolIndexCount = Count();
}

void TCustBills::BillsOfTick(const TTickRec& Tick, std::vector<int>& Positions)
{
    Positions.clear();
    const TSymbolKey key = TSymbolKey::FromField(Tick.Symbol);
    if (!key.Valid()) {
        const QString symbol = TickSymbolText(Tick.Symbol);
        for (int i = 0; i < Count(); ++i) {
            if (SameText(GetItem(i)->Symbol, symbol))
                Positions.push_back(i);
        }
        return;
    }
    EnsureSymbolIndex();
    // Position -1 sorts before every real position, so the search lands on the key's first entry.
    // For entries (7,0), (7,3), (9,1) and key 7 it starts at (7,0), and the loop yields positions
    // 0 and 3.
    auto it = std::lower_bound(FSymbolIndex.begin(), FSymbolIndex.end(), TIndexEntry(key.Value(), -1));
    for (; it != FSymbolIndex.end() && it->first == key.Value(); ++it)
        Positions.push_back(it->second);
}

// One order at the tick's prices. The customer's floating sum follows by
// the difference the order made.
bool TCustBills::TickOrder(int Position, double Bid, double Ask, double Rate)
{
    TCustBillItem& item = *GetItem(Position);
    if (PendingKind) {
        // The price at which the entry would be reached.
        item.ClosePrice = item.itype == 0 ? Bid : Ask;
        // Pending orders get a price but no floating result, so the sums need no adjustment.
        return true;
    }
    const double before = item.MTMpl;
    if (!RecalcAt(item, Bid, Ask, Rate))
        return false;
    // Position is a valid index into FSumMember only while the sums match the current list;
    // TickOrders makes sure of that before its loop. Orders of other customers have 0 here and
    // leave the sums alone.
    if (FSumsValid && FSumMember[size_t(Position)]) {
        // A result going from 100 to 120 adds 20. The other sums stay put, because a tick does not
        // alter the fields they are built from.
        FSums.MTMpl += item.MTMpl - before;
        ++FSumDeltas;
    }
    return true;
}

bool TCustBills::TickOrders(const TTickRec& Tick, const TProductItem& Product)
{
    // A list changed since the sums were taken is summed again on demand.
    if (FSumsValid && !SumsCurrent())
        FSumsValid = false;
    // The member vector keeps its capacity between ticks, which spares an allocation on most of
    // them.
    BillsOfTick(Tick, FTickBills);
    const double bid = Product.Bid, ask = Product.Ask, rate = Product.Rate;
    bool touched = false;
    const size_t n = FTickBills.size();
    for (size_t k = 0; k < n; ++k) {
        // The orders lie apart in memory: fetch a later one's figures while
        // this one is computed.
        if (k + kPrefetchAhead < n) {
            const TCustBillItem* ahead = GetItem(FTickBills[k + kPrefetchAhead]);
            __builtin_prefetch(&ahead->itype);
            __builtin_prefetch(&ahead->MTMpl);
        }
        // The call stands on the right of |=, which does not short-circuit, so later orders are
        // still computed after one has reported a change.
        touched |= TickOrder(FTickBills[k], bid, ask, rate);
    }
    return touched;
}

void TCustBills::UpdateTick(const TTickRec& Tick, bool& Changed)
{
    // Both flags are reset before the early returns, so a tick without a known product reports no
    // change.
    Changed = false;
    BillsChanged = false;
    if (!Products)
        return;
    const TProductItem* product = nullptr;
    {
        // The inner scope releases the product lock before this list's own lock is taken, so this
        // method does not hold both at once.
        TQMLocker productLock(*Products);
        product = Products->FindByTickSymbol(Tick.Symbol);
    }
    if (!product)
        return;
    TQMLocker lock(*this);
    Changed = TickOrders(Tick, *product);
    BillsChanged = Changed;
}

// Remembers one customer at a time: alternating between two ids rebuilds the list on each call and
// overwrites the vector an earlier reference points to. The cached id is compared exactly, so a
// different letter case merely causes a rebuild with the same result.
const std::vector<int>& TCustBills::BillsOf(const QString& CustId)
{
    if (FCustGen == FGeneration && FCustCount == Count() && FCustId == CustId)
        return FCustBills;
    FCustBills.clear();
    for (int i = 0; i < Count(); ++i) {
        if (SameText(GetItem(i)->CustId, CustId))
            FCustBills.push_back(i);
    }
    FCustId = CustId;
    FCustGen = FGeneration;
    FCustCount = Count();
    return FCustBills;
}

// Tells whether the list is unchanged since the summing; FSumsValid separately tells whether the
// figures were altered outside the tick path. SumsOf needs both.
bool TCustBills::SumsCurrent() const
{
    return FSumGen == FGeneration && FSumCount == Count();
}

namespace {

// Past this many order differences the sums are taken again from the
// orders; the rounding of a million differences stays far below a cent.
constexpr int kMaxSumDeltas = 1 << 20;

} // namespace

TBillSums TCustBills::SumsOf(const QString& CustId)
{
    if (FSumsValid && SumsCurrent() && FSumCustId == CustId && FSumDeltas < kMaxSumDeltas)
        return FSums;
    FSums = TBillSums();
    // One flag per list position, so TickOrder can test membership without comparing customer ids.
    FSumMember.assign(size_t(Count()), 0);
    for (int i : BillsOf(CustId)) {
        const TCustBillItem& b = *GetItem(i);
        // The first operand is widened, so the subtraction runs in 64 bits; Qty 5 with CloseQty 2
        // adds 3.
        FSums.Qty += int64_t(b.Qty) - b.CloseQty;
        FSums.Amount += int64_t(b.Amount) - b.CloseAmount;
        FSums.usedMrg += b.usedMrg;
        FSums.Comm += b.Comm;
        FSums.Prms += b.Prms;
        FSums.MTMpl += b.MTMpl;
        ++FSums.Count;
        FSumMember[size_t(i)] = 1;
    }
    FSumCustId = CustId;
    FSumGen = FGeneration;
    FSumCount = Count();
    FSumDeltas = 0;
    // Set for a customer without orders too, whose zero sums are then reused like any others.
    FSumsValid = true;
    return FSums;
}

// The whole text is the key, so a message repeats if it contains changing figures. The callers put
// in just the symbol, which keeps a bad price from writing a line on every tick.
void TCustBills::LogOnce(const QString& Line)
{
    if (FLogged.contains(Line))
        return;
    FLogged.insert(Line);
    DebugLog(Line);
}

// Columns of the statements' order table; records copy in by equal names.
void TCustBills::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    FieldDefs.Clear();
    FieldDefs.Add("FId", TFieldType::Integer);
    FieldDefs.Add("BillId", TFieldType::String, 20);
    FieldDefs.Add("CustId", TFieldType::String, 20);
    FieldDefs.Add("Symbol", TFieldType::String, 20);
    FieldDefs.Add("itype", TFieldType::Integer);
    FieldDefs.Add("stype", TFieldType::String, 4);
    FieldDefs.Add("Qty", TFieldType::Integer);
    FieldDefs.Add("CloseQty", TFieldType::Integer);
    FieldDefs.Add("dUnit", TFieldType::Float);
    FieldDefs.Add("UnitSize", TFieldType::Integer);
    FieldDefs.Add("Amount", TFieldType::Integer);
    FieldDefs.Add("CloseAmount", TFieldType::Integer);
    FieldDefs.Add("OpenPrice", TFieldType::Float);
    FieldDefs.Add("Stop", TFieldType::Float);
    FieldDefs.Add("ClosePrice", TFieldType::Float);
    FieldDefs.Add("pips", TFieldType::Integer);
    FieldDefs.Add("Comm", TFieldType::Float);
    FieldDefs.Add("Prms", TFieldType::Float);
    FieldDefs.Add("MTMpl", TFieldType::Float);
    FieldDefs.Add("Leverage", TFieldType::Integer);
    FieldDefs.Add("usedMrg", TFieldType::Float);
    FieldDefs.Add("Price", TFieldType::Float);
    FieldDefs.Add("dtOpen", TFieldType::DateTime);
    FieldDefs.Add("StopMPips", TFieldType::Integer);
    FieldDefs.Add("AlertAlias", TFieldType::String, 50);
    FieldDefs.Add("AlertEmail", TFieldType::String, 100);
    FieldDefs.Add("ReOpenDt", TFieldType::DateTime);
    FieldDefs.Add("validDt", TFieldType::DateTime);
    FieldDefs.Add("RefBillId", TFieldType::String, 20);
    FieldDefs.Add("State", TFieldType::Integer);
    // TCustBillItem has no property of this name, so copying a record by equal names does not fill
    // this column.
    FieldDefs.Add("TradeNum", TFieldType::Float);
}
