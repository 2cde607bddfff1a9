#pragma once
// The chart-history port of the simulated server: code 100 is answered with
// the 148-byte request echoed and a run of generated 44-byte bars ending at
// the current bar of the requested period.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class TProducts;
class TSimServer;

class TSimChartHistory final
{
public:
    static constexpr qint32 HistoryCode = 100;
    static constexpr qsizetype RequestSize = 148;
    static constexpr qsizetype BarSize = 44;

    // Registers the handler of the history port; the object must outlive
    // the server's links.
    void Install(TSimServer& server);

    // The answer to one history message; empty when it is not one.
    QByteArray Answer(const QByteArray& message) const;
    // BarCount bars of Period minutes for Symbol, oldest first, the newest
    // at the bar that holds Now and closing at the symbol's price.
    QByteArray Bars(const QString& symbol, int period, int digits) const;

    int BarCount = 300;
    // The newest close by data code (upper case); others end at 1.
    QHash<QString, double> Prices{{QStringLiteral("EURUSD"), 1.08}, {QStringLiteral("XAUUSD"), 2350.0}};
    // Every product's data code ends at its bid, so charts meet the ticks.
    void SetPricesFrom(const TProducts& products);
    // Wall time the newest bar is dated by; invalid means the current time.
    QDateTime Now;
    QList<QByteArray> Requests;   // every history message received, as sent
};
