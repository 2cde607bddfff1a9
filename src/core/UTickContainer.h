#pragma once
// The quote feed: one entry per symbol with its last ticks, the quote
// server's connection, and the observers every tick is handed to in
// registration order.

#include "UCollectionEx.h"
#include "UTickRec.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <utility>
#include <vector>

class TIPClientX;
class TQMCollection;

class TSymbolTicks final : public TCollectionItemEx {
    VEL_RECORD(TSymbolTicks)
public:
    using TCollectionItemEx::TCollectionItemEx;

    double dUnit = 0;
    int32_t Pips = 0;
    QString Symbol;
    int32_t MaxTicks = 0; // 0: unlimited
    QString DSymbol;

    void AddTick(const TTickRec& Tick);
    bool GetLastTick(TTickRec& Tick) const;
    void ClearTicks();
    int TickCount() const;
    // The stored ticks, oldest first.
    QList<TTickRec> Ticks() const;

private:
    void Normalize();

    // A ring once full: no allocation per tick.
    std::vector<TTickRec> FTicks;
    size_t FStart = 0; // position of the oldest tick
    mutable QRecursiveMutex FLock;
};

class TTickContainer : public TCollectionEx {
public:
    QString ClassName() const override { return QStringLiteral("TTickContainer"); }
    TTickContainer();
    ~TTickContainer() override;

    int32_t Port = 0;
    int32_t MaxTicks = 30;
    QString Host;
    int32_t ProxyType = 0;
    int32_t ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    QString ProxyHost;

    bool Active() const { return FActive; }
    // True: connects to Host:Port (failures are retried, see RetryInterval);
    // false: stops delivery and closes the link.
    void SetActive(bool Value);

    // The quote server's connection, owned.
    TIPClientX* Client() const { return FClient; }
    // While active and never connected, a connect is tried this often (ms);
    // once a link was made the client's own keep-alive restores it.
    int RetryInterval = 5000;

    TSymbolTicks* AddSymbol(const QString& Symbol, const QString& DSymbol, int Pips, double dUnit);
    bool FindSymbol(const QString& Symbol, TSymbolTicks*& Entry);
    bool GetLastTick(const QString& Symbol, TTickRec& Tick);
    TSymbolTicks* GetItem(int Index) const;

    void AddObserver(TQMCollection* Observer);
    void RemoveObserver(TQMCollection* Observer);
    int ObserverCount() const;

    // A message from the quote server: command 401 carries whole ticks.
    void ReceiveQuote(int Command, const char* Data, int Len);

protected:
    virtual void DoUpdateTick(const TTickRec& Tick, const QString& DSymbol);

private:
    using TIndexEntry = std::pair<uint64_t, int>;

    void Connect();
    void RetryTick();
    void ProcessTick(const TTickRec& Tick);
    TSymbolTicks* EntryOfTick(const TTickRec& Tick);
    TSymbolTicks* FirstEntry(const QString& Symbol);
    void EnsureIndex();
    bool IsObserver(TQMCollection* Observer) const;
    void LogOnce(const QString& Key, const QString& Line);

    bool FActive = false;
    TIPClientX* FClient = nullptr;
    QTimer FRetryTimer;
    QList<TQMCollection*> FObservers;
    mutable QRecursiveMutex FObserverLock;
    std::vector<TIndexEntry> FIndex;
    int FIndexedCount = -1;
    QSet<QString> FLogged;
};
