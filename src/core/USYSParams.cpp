/*
 * Looks up server parameters by name, falling back on the caller's default, and converts local
 * time to server time using one of them. The typed getters share FindParam, and the time routines
 * work in whole-hour zone offsets.
 */
#include "USYSParams.h"

#include "USymbolKey.h"

#include <QDateTime>
#include <QTimeZone>

const TPropTable& TSYSParamItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TSYSParamItem::ParamId>("ParamId"),
        PropField<&TSYSParamItem::ParamValue>("ParamValue"),
        PropField<&TSYSParamItem::State>("State"),
    };
    return t;
}

TSYSParams::TSYSParams()
    : TCollectionDBEx(TCollectionItemClass::Of<TSYSParamItem>())
    , LocalTimeZone(SystemTimeZoneHours())
{
}

TSYSParamItem* TSYSParams::GetItem(int Index) const
{
    return static_cast<TSYSParamItem*>(Items(Index));
}

// Compares without a symbol index and stops at the first match; Item is null when nothing matches.
bool TSYSParams::FindParam(const QString& ParamId, TSYSParamItem*& Item)
{
    Lock();
    Item = nullptr;
    for (int i = 0; i < Count() && !Item; ++i) {
        if (SameText(GetItem(i)->ParamId, ParamId))
            Item = GetItem(i);
    }
    Unlock();
    return Item != nullptr;
}

bool TSYSParams::GetBoolParam(const QString& ParamId, bool Default)
{
    TSYSParamItem* p = nullptr;
    // In an active parameter only the exact text "1" means true; other text means false, not
    // Default.
    if (FindParam(ParamId, p) && p->State == 1)
        return p->ParamValue == QLatin1String("1");
    return Default;
}

int TSYSParams::GetIntParam(const QString& ParamId, int Default)
{
    TSYSParamItem* p = nullptr;
    if (!FindParam(ParamId, p) || p->State != 1)
        return Default;
    bool ok = false;
    const int v = p->ParamValue.toInt(&ok);
    // Text that is not a whole number, or does not fit an int, gives Default.
    return ok ? v : Default;
}

QString TSYSParams::GetStrParam(const QString& ParamId, const QString& Default)
{
    TSYSParamItem* p = nullptr;
    if (FindParam(ParamId, p) && p->State == 1)
        return p->ParamValue;
    return Default;
}

int TSYSParams::GetServerTimeZone()
{
    // Zero doubles as "not read yet", so a zone of 0 is looked up on each call, while a non-zero
    // answer, the default -5 included, is kept.
    if (ServerTimeZone == 0)
        ServerTimeZone = GetIntParam(QStringLiteral("ServerTimeZone"), -5);
    return ServerTimeZone;
}

double TSYSParams::LocalToServerTime(double Local)
{
    const int diff = GetServerTimeZone() - LocalTimeZone;
    // With server zone -5 and local zone 8 the difference is -13 hours: 100.5, noon, becomes 2399
    // / 24, which is 23:00 on day 99.
    return (Local * 24 + diff) / 24;
}

double TSYSParams::ServerNow()
{
    return LocalToServerTime(LocalNow());
}

int32_t TSYSParams::SystemTimeZoneHours()
{
    const int seconds = QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc());
    // Whole hours only: an offset of 19800 seconds, five and a half hours, gives 5.
    return int32_t(seconds / 60 / 60);
}

double TSYSParams::LocalNow()
{
    // One clock reading supplies both date and time, so they cannot disagree around midnight.
    // 1900-01-01 06:00 gives 2.25.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return double(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}
