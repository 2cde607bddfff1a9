#pragma once
// Per-company symbol parameters: whether a company's customers may trade a
// symbol; the rest is carried as received.

#include "UQMCollection.h"

#include <QString>

#include <cstdint>

class TCompParamItem final : public TQMCollectionItem {
    VEL_RECORD(TCompParamItem)
public:
    using TQMCollectionItem::TQMCollectionItem;

    QString CompId;
    QString Symbol;
    int32_t CanTrade = 0;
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

class TCompParams final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TCompParams"); }
    TCompParams();

    TCompParamItem* GetItem(int Index) const;
    // The first row of that company and symbol decides; no row allows.
    bool CanTrade(const QString& CompId, const QString& Symbol) const;
};
