#pragma once
// The server's system parameters: named switches and numbers that steer the
// client's trading rules. A value counts only while its State is 1.

#include "UCollectionEx.h"

#include <QString>

#include <cstdint>

class TSYSParamItem final : public TCollectionDBItem {
    VEL_RECORD(TSYSParamItem)
public:
    using TCollectionDBItem::TCollectionDBItem;

    QString ParamId;
    QString ParamValue;
    int32_t State = 0;
};

class TSYSParams final : public TCollectionDBEx {
public:
    QString ClassName() const override { return QStringLiteral("TSYSParams"); }
    TSYSParams();

    // Hours; 0 until the first non-zero read of "ServerTimeZone".
    int32_t ServerTimeZone = 0;
    // Hours of this computer's standard zone (daylight saving not included).
    int32_t LocalTimeZone = 0;

    TSYSParamItem* GetItem(int Index) const;
    bool FindParam(const QString& ParamId, TSYSParamItem*& Item);
    bool GetBoolParam(const QString& ParamId, bool Default);
    int GetIntParam(const QString& ParamId, int Default);
    QString GetStrParam(const QString& ParamId, const QString& Default);

    int GetServerTimeZone();
    double LocalToServerTime(double Local);
    double ServerNow();

    // The negated standard bias in minutes, divided by 60 with truncation.
    static int32_t SystemTimeZoneHours();
    // The current local date and time as days since 1899-12-30.
    static double LocalNow();
};
