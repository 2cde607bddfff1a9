#pragma once
// Quote pushes of the simulated server: command 401 with one 45-byte tick
// per symbol, a seeded random walk, pushed to every quote link on a timer.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

class TProducts;
class TSimLink;
class TSimServer;

struct TSimSymbol {
    QByteArray Symbol;
    double Bid = 0;
    double Spread = 0; // ask - bid
    int Digits = 5;
};

class TSimTickFeed final : public QObject {
public:
    static constexpr quint16 QuoteCommand = 401;

    // Registers the 401 handler (a client asking gets the current quotes)
    // and sends the current quotes to every new quote link.
    explicit TSimTickFeed(TSimServer& Server, QObject* Parent = nullptr);

    QList<TSimSymbol> Symbols = DefaultSymbols();
    int IntervalMs = 250;
    // Largest step of the walk, in units of the last digit.
    int MaxStep = 3;

    void SetSymbolsFrom(const TProducts& Products);
    // SetSymbolsFrom, and from now on Products takes every quote the feed
    // sends, so the desk deals at the prices it streams.
    void Follow(TProducts& Products);
    void Seed(quint32 Value) { FRandom.seed(Value); }
    void Start() { FTimer.start(IntervalMs); }
    void Stop() { FTimer.stop(); }

    // The current quotes of every symbol, back to back.
    QByteArray Snapshot() const;
    // One step of the walk for every symbol, then its quotes.
    QByteArray Step();
    int Pushes() const { return FPushes; }

    static QList<TSimSymbol> DefaultSymbols();
    // A quote-port message: the 5-byte header with the command, then Ticks.
    static QByteArray QuoteMessage(const QByteArray& Ticks);

private:
    void PushStep();

    void Apply(const QByteArray& Ticks);

    TSimServer& FServer;
    TProducts* FFollowed = nullptr;
    QTimer FTimer;
    QRandomGenerator FRandom { 20261218u };
    int FPushes = 0;
};
