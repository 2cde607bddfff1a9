#pragma once
// Hand-built history answers and ticks for the chart data tests.
#include "UChartHistoryRequest.h"
#include "UTickRec.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>

// A wall date and time as a bar time (seconds since 1970, no zone).
inline quint32 WallTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return quint32(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch());
}

inline void PutLE(QByteArray& out, double v)
{
    char b[8];
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, b);
    out.append(b, 8);
}

// One 44-byte bar: time, open, low, high, close, extra.
inline QByteArray BarBytes(quint32 time, double open, double low, double high, double close, double extra = 0)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(time, out.data());
    for (double v : {open, low, high, close, extra})
        PutLE(out, v);
    return out;
}

inline TChartHistoryRequest MakeRequest(const QString& code, int period, int digits = 5, int zone = 8)
{
    TChartHistoryRequest r;
    r.SetSymbolCode(code);
    r.SetPeriod(period);
    r.SetDigits(digits);
    r.SetTimeZone(zone);
    return r;
}

inline TTickRec MakeTick(const QString& symbol, quint32 time, double bid, double ask = 0)
{
    TTickRec t{};
    SetTickSymbol(t, symbol);
    t.Time = time;
    t.Bid = bid;
    t.Ask = ask == 0 ? bid + 0.0002 : ask;
    return t;
}
