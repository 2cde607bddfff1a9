#pragma once
// Orders: one list holds the open positions (State 1), another the pending
// orders (State 2), both sorted by BillId. The open list recomputes the
// floating result of its orders on every tick of their symbol.

#include "UQMCollection.h"
#include "UTickRec.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TProducts;
class TProductItem;
#include "UDataSet.h"

class TCustBillItem final : public TQMCollectionItem {
    VEL_RECORD(TCustBillItem)
public:
    using TQMCollectionItem::TQMCollectionItem;

    // Numbers first: the tick and account paths read them together.
    int32_t FId = 0;
    int32_t itype = 0;
    int32_t Qty = 0;
    int32_t CloseQty = 0;
    double dUnit = 0;
    int32_t UnitSize = 0;
    int32_t Amount = 0;
    int32_t CloseAmount = 0;
    double OpenPrice = 0;
    double Stop = 0;
    double Limit = 0;
    double ClosePrice = 0;
    int32_t pips = 0;
    double Comm = 0;
    double Prms = 0;
    double MTMpl = 0;
    int32_t Leverage = 0;
    double usedMrg = 0;
    double Price = 0;
    double dtOpen = 0; // date-time
    int32_t StopMPips = 0;
    double ReOpenDt = 0; // date-time
    double validDt = 0; // date-time
    int32_t State = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    double reserved_5 = 0;
    double reserved_6 = 0;
    QString BillId;
    QString CustId;
    QString Symbol;
    QString stype;
    QString AlertAlias;
    QString AlertEmail;
    QString RefBillId;
    QString reserved_3;
    QString reserved_4;
    QString Checksum;
    QString CustName;
    QString CompId;
};

// Query record of the order and history requests.
class TCustBill_Query final : public TQMCollectionItem {
    VEL_RECORD(TCustBill_Query)
public:
    using TQMCollectionItem::TQMCollectionItem;

    QString CustId;
    QString CompId;
    int32_t CustiType = 0;
    int32_t BillState = 0;
    QString Symbol;
    int32_t subCust = 0;
    double dtStart = 0; // date-time
    double dtEnd = 0; // date-time
};

// Account sums over one customer's orders.
struct TBillSums {
    int64_t Qty = 0;    // open quantity: Qty - CloseQty
    int64_t Amount = 0; // open amount: Amount - CloseAmount
    double usedMrg = 0;
    double Comm = 0;
    double Prms = 0;
    double MTMpl = 0;
    int Count = 0;
};

class TCustBills final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TCustBills"); }
    explicit TCustBills(bool PendingKind);

    // The product list whose prices the orders follow; not owned.
    TProducts* Products = nullptr;
    // Whether the last tick or merge touched an order of this list.
    bool BillsChanged = false;
    // False: open positions (State 1); true: pending orders (State 2).
    const bool PendingKind;

    TCustBillItem* GetItem(int Index) const;
    bool LocateBill(const QString& BillId, TCustBillItem*& Item, int& Index);
    bool FindBill(const QString& BillId, TCustBillItem*& Item);
    bool IndexOfBill(const QString& BillId, int& Index);
    TCustBillItem* AddBill(const QString& BillId);
    bool DeleteBill(const QString& BillId);
    void Merge(const TCustBills& Source);
    void RecalcBill(TCustBillItem* Item);
    void UpdateTick(const TTickRec& Tick, bool& Changed) override;

    // Positions of the orders of one customer (ASCII case-insensitive), in
    // list order; valid until the list changes. Call under Lock.
    const std::vector<int>& BillsOf(const QString& CustId);
    // The sums over those orders. Summed once after the list changes, then
    // kept by difference as ticks move the orders' figures, so a tick costs
    // the orders of its symbol, not the whole list. Call under Lock.
    TBillSums SumsOf(const QString& CustId);
    // Code that writes order figures in place (not through a merge, a read
    // or a tick) calls it before the next SumsOf.
    void InvalidateSums() { FSumsValid = false; }
    // Positions of the orders whose symbol is the tick's (the 8-byte field up
    // to its first NUL, ASCII case-insensitive), in list order. Call under Lock.
    void BillsOfTick(const TTickRec& Tick, std::vector<int>& Positions);

    bool ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst) override;
    void SortBy(const QString& PropName) override;

    static void BuildFieldDefs(TFieldDefs& FieldDefs);

protected:
    void Added(TQMCollectionItem* Item) override;
    void Update(TQMCollectionItem* Item) override;

private:
    using TIndexEntry = std::pair<uint64_t, int>; // symbol key, position

    bool KeyedByBillId() const;
    void Touch() { ++FGeneration; }
    void EnsureSymbolIndex();
    bool RecalcWith(TCustBillItem& Item, const TProductItem& Product);
    bool RecalcAt(TCustBillItem& Item, double Bid, double Ask, double Rate);
    bool TickOrders(const TTickRec& Tick, const TProductItem& Product);
    bool TickOrder(int Position, double Bid, double Ask, double Rate);
    bool SumsCurrent() const;
    void LogOnce(const QString& Line);

    uint64_t FGeneration = 1;
    // Orders with a packed symbol key, sorted by key; the key is read from
    // the order's text only when the list changed.
    std::vector<TIndexEntry> FSymbolIndex;
    uint64_t FSymbolIndexGen = 0;
    int FSymbolIndexCount = -1;
    std::vector<int> FTickBills; // reused by every tick
    std::vector<int> FCustBills;
    QString FCustId;
    uint64_t FCustGen = 0;
    int FCustCount = -1;
    // The customer's sums and which positions they cover.
    TBillSums FSums;
    std::vector<uint8_t> FSumMember;
    QString FSumCustId;
    uint64_t FSumGen = 0;
    int FSumCount = -1;
    bool FSumsValid = false;
    // Differences applied since the last full sum; past a bound the sums
    // are taken again so rounding cannot pile up.
    int FSumDeltas = 0;
    QSet<QString> FLogged;
};
