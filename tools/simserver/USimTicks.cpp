/*
 * Keeps a list of symbols with moving prices and sends them as quote messages. A timer runs
 * PushStep, which moves the bids, encodes them and pushes the result, while a new quote link or an
 * asking client gets a snapshot of the prices as they stand. A followed product list takes in a
 * step's records before they are pushed. The feed holds the server and that list without owning
 * them, so both must outlive its use of them.
 */
#include "USimTicks.h"

#include "UPriceMath.h"
#include "UProducts.h"
#include "USimLink.h"
#include "USimServer.h"
#include "UTickRec.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QByteArray TickOf(const TSimSymbol& s, int8_t Direction)
{
    TTickRec t {};
    std::memset(t.Symbol, 0, sizeof t.Symbol);
    // A name longer than 8 bytes is cut, and a shorter one leaves zeros behind it.
    std::memcpy(t.Symbol, s.Symbol.constData(), size_t(std::min<qsizetype>(8, s.Symbol.size())));
    t.Bid = s.Bid;
    t.Ask = RoundDecimals(s.Bid + s.Spread, s.Digits);
    t.High = t.Ask;
    t.Low = t.Bid;
    t.Time = quint32(QDateTime::currentSecsSinceEpoch());
    t.Direction = Direction;
    QByteArray out(int(TickRecSize), '\0');
    EncodeTickRec(t, out.data());
    return out;
}

} // namespace

TSimTickFeed::TSimTickFeed(TSimServer& Server, QObject* Parent) : QObject(Parent), FServer(Server)
{
    FServer.QuoteHandlers.insert(QuoteCommand,
        [this](TSimLink& link, quint16, const QByteArray&) { link.SendMessage(QuoteMessage(Snapshot())); });
    connect(&FServer, &TSimServer::LinkOpened, this, [this](TSimServer::TService service, TSimLink* link) {
        if (service == TSimServer::svQuote && link)
            link->SendMessage(QuoteMessage(Snapshot()));
    });
    connect(&FTimer, &QTimer::timeout, this, &TSimTickFeed::PushStep);
}

QList<TSimSymbol> TSimTickFeed::DefaultSymbols()
{
    return {
        { "EURUSD", 1.10000, 0.00020, 5 },
        { "USDJPY", 150.000, 0.030, 3 },
        { "GBPUSD", 1.27000, 0.00030, 5 },
        { "XAUUSD", 2000.00, 0.50, 2 },
    };
}

void TSimTickFeed::SetSymbolsFrom(const TProducts& Products)
{
    Symbols.clear();
    for (int i = 0; i < Products.Count(); ++i) {
        const TProductItem* p = Products.GetItem(i);
        const int digits = std::clamp(p->Digit, 0, 8);
        // Without an ask above the bid, the spread is two steps of the last digit, 0.002 at 3
        // digits.
        const double spread = p->Ask > p->Bid ? p->Ask - p->Bid : std::pow(10.0, -digits) * 2;
        Symbols.append({ p->Symbol.toLatin1(), p->Bid > 0 ? p->Bid : 1.0, spread, digits });
    }
}

void TSimTickFeed::Follow(TProducts& Products)
{
    SetSymbolsFrom(Products);
    FFollowed = &Products;
    // The snapshot goes in at once, so the products hold the feed's rounded prices before the
    // first step. FFollowed must be set by then, because Apply does nothing without it.
    Apply(Snapshot());
}

void TSimTickFeed::Apply(const QByteArray& Ticks)
{
    if (!FFollowed)
        return;
    // An incomplete record at the end is ignored, and a record that fails to decode is skipped.
    for (qsizetype at = 0; at + TickRecSize <= Ticks.size(); at += TickRecSize) {
        TTickRec t {};
        bool changed = false;
        if (DecodeTickRec(Ticks.constData() + at, TickRecSize, t))
            FFollowed->UpdateTick(t, changed);
    }
}

QByteArray TSimTickFeed::QuoteMessage(const QByteArray& Ticks)
{
    QByteArray msg(5, '\0');
    // Low byte first: 401 is 0x0191, so the message starts with 91 01 and three zero bytes.
    msg[0] = char(QuoteCommand & 0xFF);
    msg[1] = char(QuoteCommand >> 8);
    return msg + Ticks;
}

QByteArray TSimTickFeed::Snapshot() const
{
    QByteArray out;
    for (const TSimSymbol& s : Symbols)
        out += TickOf(s, 0);
    return out;
}

QByteArray TSimTickFeed::Step()
{
    QByteArray out;
    for (TSimSymbol& s : Symbols) {
        // With MaxStep 3 the draw is 0 to 6, shifted to -3 to 3. A step of 2 moves EURUSD from
        // 1.10000 to 1.10002.
        const int step = int(FRandom.bounded(2 * MaxStep + 1)) - MaxStep;
        const double unit = std::pow(10.0, -s.Digits);
        const double next = RoundDecimals(s.Bid + step * unit, s.Digits);
        if (next > unit) // the walk never reaches zero
            s.Bid = next;
        out += TickOf(s, int8_t(step > 0 ? 1 : step < 0 ? -1 : 0));
    }
    Apply(out);
    return out;
}

void TSimTickFeed::PushStep()
{
    FServer.PushQuote(QuoteCommand, Step());
    ++FPushes;
}
