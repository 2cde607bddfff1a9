#pragma once
// Traded and reference symbols with their live prices and conversion factors.

#include "UQMCollection.h"
#include "UTickRec.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TSymbolKey;

class TProductItem final : public TQMCollectionItem {
    VEL_RECORD(TProductItem)
public:
    using TQMCollectionItem::TQMCollectionItem;

    QString Symbol;
    QString sName;
    int32_t Seq = 0;
    int32_t Digit = 0;
    double dUnit = 0;
    QString Currency;
    QString DesCurency;
    QString CurrRefSymbol;
    QString RefSymbol;
    int32_t itype = 0;
    int32_t CurrImgIdx = 0;
    int32_t DesImgIdx = 0;
    int32_t DAmount = 0;
    QString DSymbol;
    int32_t State = 0;
    int32_t bCanOpen = 0;
    int32_t bCanClose = 0;
    int32_t Pips = 0;
    int32_t StopPips = 0;
    int32_t LimitPips = 0;
    int32_t HangPips = 0;
    double Bid = 0;
    double Ask = 0;
    double Rate = 0;
    double MRate = 0;
    int32_t CanTrade = 0;
    int32_t FMrgCal = 0;
    double FMarginInit = 0;
    double FMrgRate = 0;
    int32_t FProfitCal = 0;
    double FPipValue = 0;
    int32_t PRMCAL = 0;
    double PrmSell = 0;
    double PrmBuy = 0;
    int32_t FCOMMCAL = 0;
    double Comm = 0;
    double COMMCLOSE = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    QString reserved_3;
    QString reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
};

// The product list; a tick observer that keeps Bid, Ask, Rate and MRate
// current. Never sorted: lookups by symbol are first-match scans, served by a
// symbol index that is rebuilt whenever the list changed.
class TProducts final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TProducts"); }
    TProducts();

    TProductItem* GetItem(int Index) const;
    bool FindBySymbol(const QString& Symbol, TProductItem*& Item);
    TProductItem* ItemBySymbol(const QString& Symbol);
    QString GetSymbolName(const QString& Symbol);
    double AmountToLots(const QString& Symbol, int Amount);
    double GetSymbolUSDPrice(const QString& Symbol);
    double GetCrossSymbolMUSDPrice(const QString& Symbol);

    // The first product whose symbol equals a tick's symbol field.
    TProductItem* FindByTickSymbol(const char (&Field)[8]);

    void UpdateTick(const TTickRec& Tick, bool& Changed) override;

    // Drops the symbol index; list changes do it by themselves, code that
    // renames a product in place calls it.
    void InvalidateIndex() { FIndexDirty = true; }

protected:
    void Added(TQMCollectionItem* Item) override;
    void Update(TQMCollectionItem* Item) override;

private:
    using TIndexEntry = std::pair<uint64_t, int>; // key, position

    void EnsureIndex();
    // Positions of the products with that key, first match first.
    std::pair<const TIndexEntry*, const TIndexEntry*> Matches(uint64_t Key);
    TProductItem* FirstMatch(const QString& Symbol);
    TProductItem* FirstMatch(const TSymbolKey& Key);
    void ApplyTick(TProductItem& P, const TTickRec& Tick);
    bool ComputeRates(TProductItem& P, double& Rate, double& MRate);
    void LogOnce(const QString& Line);

    std::vector<TIndexEntry> FIndex;
    int FIndexedCount = -1;
    bool FIndexDirty = true;
    QSet<QString> FLogged;
};

// Price routines of one product (order dialogs, grids, reports).
double ProductAmountToLots(const TProductItem& Product, int Amount);
double GetProductPrice(const TProductItem& Product, bool UseBid);
double GetStopLimitBound(const TProductItem& Product, bool IsSell, bool IsStop, bool& IsMinimum);
double GetPendingEntryBound(const TProductItem& Product, bool IsSell, bool IsEntryStop, bool& IsMinimum);
