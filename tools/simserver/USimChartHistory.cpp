/*
 * Answers chart-history messages with made-up bars. The handler given to the server records the
 * message, and Answer reads symbol, period and digits out of the request and puts the request
 * itself in front of the bars. Bars are made backwards from the symbol's price, so the newest
 * close meets that price and an older bar closes where the next one opens.
 */
#include "USimChartHistory.h"

#include "UProducts.h"
#include "USimLink.h"
#include "USimServer.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr qsizetype SymbolOffset = 68;
constexpr qsizetype SymbolBytes = 12;
constexpr qsizetype PeriodOffset = 80;
constexpr qsizetype DigitsOffset = 84;

void PutDouble(char* p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, p);
}

double Round(double v, int digits)
{
    const double f = std::pow(10.0, digits);
    return std::nearbyint(v * f) / f;
}

// Counts the date and clock fields as they read, with no time zone conversion, so a bar at 10:00
// local time is dated 10:00.
qint64 WallSeconds(const QDateTime& t)
{
    return QDate(1970, 1, 1).daysTo(t.date()) * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

} // namespace

void TSimChartHistory::Install(TSimServer& server)
{
    server.HistoryHandler = [this](TSimLink& link, const QByteArray& message) {
        Requests.append(message);
        const QByteArray answer = Answer(message);
        if (!answer.isEmpty())
            link.SendMessage(answer);
    };
}

void TSimChartHistory::SetPricesFrom(const TProducts& products)
{
    for (int i = 0; i < products.Count(); ++i) {
        const TProductItem* p = products.GetItem(i);
        // A product without a usable bid keeps the price already in the table, or the default of
        // 1.
        if (p->Bid > 0 && std::isfinite(p->Bid))
            Prices.insert(p->DSymbol.toUpper(), p->Bid);
    }
}

QByteArray TSimChartHistory::Answer(const QByteArray& message) const
{
    if (message.size() < 4 + RequestSize || qFromLittleEndian<qint32>(message.constData()) != HistoryCode)
        return {};
    const QByteArray request = message.mid(4, RequestSize);
    const char* sym = request.constData() + SymbolOffset;
    // strnlen stops at 12 bytes, because a name that fills the field has no terminating zero.
    const QString symbol = QString::fromLatin1(sym, qsizetype(strnlen(sym, SymbolBytes)));
    const int period = qFromLittleEndian<qint32>(request.constData() + PeriodOffset);
    const int digits = qFromLittleEndian<qint32>(request.constData() + DigitsOffset);
    return request + Bars(symbol, period, digits);
}

QByteArray TSimChartHistory::Bars(const QString& symbol, int period, int digits) const
{
    // An unusable period gives no bars, and Answer then returns the echoed request alone.
    if (period <= 0 || period > 43200 || BarCount <= 0)
        return {};
    digits = std::clamp(digits, 0, 10);
    const qint64 step = qint64(period) * 60;
    const qint64 now = WallSeconds(Now.isValid() ? Now : QDateTime::currentDateTime());
    // Steps back to the start of the current bar, then to the oldest. With period 5 (step 300),
    // now 1000 and BarCount 3, the newest bar starts at 900 and the first at 300.
    const qint64 first = now - now % step - step * (BarCount - 1);
    // The same symbol always walks the same way.
    QRandomGenerator random(quint32(qHash(symbol.toUpper())));
    const double unit = std::pow(10.0, -digits);
    double price = Prices.value(symbol.toUpper(), 1.0);
    QByteArray out(BarSize * BarCount, '\0');
    // Walks back from the newest bar.
    for (int i = BarCount - 1; i >= 0; --i) {
        char* p = out.data() + i * BarSize;
        const double close = Round(price, digits);
        // The open lies up to 20 units either side of the close; the lower limit of one unit keeps
        // prices above zero.
        const double open = Round(std::max(unit, close + unit * (random.bounded(41) - 20)), digits);
        const double high = std::max(open, close) + unit * random.bounded(10);
        const double low = std::max(unit, std::min(open, close) - unit * random.bounded(10));
        qToLittleEndian<quint32>(quint32(std::max<qint64>(0, first + step * i)), p);
        PutDouble(p + 4, open);
        PutDouble(p + 12, Round(low, digits));
        PutDouble(p + 20, Round(high, digits));
        PutDouble(p + 28, close);
        PutDouble(p + 36, double(random.bounded(1000)));
        price = open;
    }
    return out;
}
