/*
 * Turns messages of the quote connection into tick records, keeps the latest of them per symbol
 * and hands each stored tick to the observers. The path runs from OnRecvDataX through
 * ReceiveQuote, ProcessTick and EntryOfTick to AddTick, and then to DoUpdateTick. Ticks of symbols
 * that AddSymbol never entered are dropped. ProcessTick holds the collection's lock for the whole
 * step, while each entry's ring and the observer list have locks of their own. SetActive opens and
 * closes the link and gates delivery.
 */
#include "UTickContainer.h"

#include "UIPClientX.h"
#include "UQMCollection.h"
#include "USymbolKey.h"
#include "USysDebugLog.h"

#include <QVarLengthArray>

#include <algorithm>
#include <exception>

const TPropTable& TSymbolTicks::StaticProps()
{
    static const TPropTable t {};
    return t;
}

namespace {

// A message is cut by the size of the struct in memory, so a change to TTickRec also changes which
// message lengths are accepted.
constexpr int KTickSize = int(sizeof(TTickRec));
constexpr int KQuoteCommand = 401;

} // namespace

void TSymbolTicks::Normalize()
{
    // Moves the oldest tick to index 0, so appending and erasing at the front follow time order:
    // [d, b, c] with FStart 1 becomes [b, c, d].
    std::rotate(FTicks.begin(), FTicks.begin() + std::ptrdiff_t(FStart), FTicks.end());
    FStart = 0;
}

void TSymbolTicks::AddTick(const TTickRec& Tick)
{
    QMutexLocker lock(&FLock);
    if (MaxTicks <= 0) {
        // The ring may still be turned from a time when a limit applied; appending to it as it
        // stands would break the order.
        if (FStart != 0)
            Normalize();
        FTicks.push_back(Tick);
        return;
    }
    const size_t max = size_t(MaxTicks);
    if (FTicks.size() > max) { // the limit was lowered: drop the oldest
        Normalize();
        // With 5 ticks and a limit lowered to 3, the first 2 go, which are the oldest only because
        // Normalize ran before.
        FTicks.erase(FTicks.begin(), FTicks.end() - std::ptrdiff_t(max));
    }
    if (FTicks.size() < max) {
        // A start other than 0 here means that the ring was full under a smaller limit. It is
        // straightened before it grows.
        if (FStart != 0)
            Normalize();
        FTicks.reserve(max);
        FTicks.push_back(Tick);
        return;
    }
    FTicks[FStart] = Tick; // full: the newest takes the oldest's place
    // With max 3 and FStart 2, the new tick lands in slot 2 and FStart wraps to 0, now the oldest.
    FStart = (FStart + 1) % max;
}

bool TSymbolTicks::GetLastTick(TTickRec& Tick) const
{
    QMutexLocker lock(&FLock);
    // Besides reporting that there is no tick, this keeps the modulo below from dividing by zero.
    if (FTicks.empty())
        return false;
    // The newest tick sits just before the oldest, going round: with 3 ticks and FStart 1 it is (1
    // + 3 - 1) % 3 = 0.
    Tick = FTicks[(FStart + FTicks.size() - 1) % FTicks.size()];
    return true;
}

void TSymbolTicks::ClearTicks()
{
    QMutexLocker lock(&FLock);
    FTicks.clear();
    FStart = 0;
}

int TSymbolTicks::TickCount() const
{
    QMutexLocker lock(&FLock);
    return int(FTicks.size());
}

QList<TTickRec> TSymbolTicks::Ticks() const
{
    QMutexLocker lock(&FLock);
    QList<TTickRec> out;
    out.reserve(qsizetype(FTicks.size()));
    for (size_t i = 0; i < FTicks.size(); ++i)
        out.append(FTicks[(FStart + i) % FTicks.size()]);
    return out;
}

TTickContainer::TTickContainer()
    : TCollectionEx(TCollectionItemClass::Of<TSymbolTicks>()), FClient(new TIPClientX())
{
    FClient->Compressed = true;
    FClient->AutoReconnect = true;
    // FClient is also the context object, so the connection ends when the client is deleted.
    QObject::connect(FClient, &TIPClientX::OnRecvDataX, FClient,
        [this](TIPClientX*, const QString&, const QByteArray& Payload, quint16 Command, int) {
            ReceiveQuote(Command, Payload.constData(), int(Payload.size()));
        });
    FRetryTimer.setSingleShot(false);
    QObject::connect(&FRetryTimer, &QTimer::timeout, [this] { RetryTick(); });
}

TTickContainer::~TTickContainer()
{
    SetActive(false);
    Lock();
    delete FClient;
    FClient = nullptr;
    Unlock();
}

void TTickContainer::SetActive(bool Value)
{
    // Set before the link is touched, so that ProcessTick and DoUpdateTick already see the new
    // state while it opens or closes.
    FActive = Value;
    if (!Value) {
        FRetryTimer.stop();
        if (FClient)
            FClient->SetConnected(false);
        return;
    }
    // An open link is kept as it is: changed host or proxy settings are not applied to it.
    if (FClient->IsConnected())
        return;
    FClient->RemoteHost = Host;
    FClient->RemotePort = Port;
    FClient->FirewallType = quint8(ProxyType);
    FClient->FirewallHost = ProxyHost;
    FClient->FirewallPort = ProxyPort;
    FClient->FirewallUser = ProxyUser;
    FClient->FirewallPassword = ProxyPassword;
    Connect();
    // The client's keep-alive only restores a link that once was up: keep
    // trying until the first connect succeeds, so the feed is not left dead.
    FRetryTimer.start(RetryInterval);
}

void TTickContainer::Connect()
{
    // A throwing connect must not leave SetActive early, or the retry timer after it would never
    // start.
    try {
        FClient->SetConnected(true);
    } catch (...) {
        DebugLog(QStringLiteral("TTickContainer.SetActive connect failed"));
    }
}

void TTickContainer::RetryTick()
{
    if (!FActive || !FClient || FClient->WasConnected()) {
        FRetryTimer.stop();
        return;
    }
    if (!FClient->IsConnected())
        Connect();
}

TSymbolTicks* TTickContainer::GetItem(int Index) const
{
    return static_cast<TSymbolTicks*>(Items(Index));
}

void TTickContainer::EnsureIndex()
{
    // Entries are only ever appended, so the count tells whether the index
    // is current.
    if (FIndexedCount == Count())
        return;
    FIndex.clear();
    for (int i = 0; i < Count(); ++i) {
        const TSymbolKey k = TSymbolKey::FromText(GetItem(i)->Symbol);
        // Symbols without a key stay out of the index; EntryOfTick finds them through FirstEntry.
        if (k.Valid())
            FIndex.emplace_back(k.Value(), i);
    }
    // Pairs sort by key and then by position, so of two entries with the same key the earlier
    // comes first, as in FirstEntry.
    std::sort(FIndex.begin(), FIndex.end());
    FIndexedCount = Count();
}

TSymbolTicks* TTickContainer::FirstEntry(const QString& Symbol)
{
    for (int i = 0; i < Count(); ++i) {
        if (SameText(GetItem(i)->Symbol, Symbol))
            return GetItem(i);
    }
    return nullptr;
}

TSymbolTicks* TTickContainer::EntryOfTick(const TTickRec& Tick)
{
    const TSymbolKey k = TSymbolKey::FromField(Tick.Symbol);
    if (!k.Valid())
        return FirstEntry(TickSymbolText(Tick.Symbol));
    EnsureIndex();
    // Position -1 is below every real one, so the search stops at the first entry with this key.
    auto it = std::lower_bound(FIndex.begin(), FIndex.end(), TIndexEntry(k.Value(), -1));
    if (it == FIndex.end() || it->first != k.Value())
        return nullptr;
    TSymbolTicks* e = GetItem(it->second);
    // Symbol is a public field and may change without changing the count. The key is therefore
    // compared again, and a stale hit falls back to the scan.
    return TSymbolKey::FromText(e->Symbol) == k ? e : FirstEntry(TickSymbolText(Tick.Symbol));
}

// A symbol already present returns its entry unchanged; the other arguments count only for a new
// one.
TSymbolTicks* TTickContainer::AddSymbol(const QString& Symbol, const QString& DSymbol, int Pips, double dUnit)
{
    Lock();
    TSymbolTicks* e = FirstEntry(Symbol);
    if (!e) {
        e = static_cast<TSymbolTicks*>(Add());
        e->Symbol = Symbol;
        e->DSymbol = DSymbol;
        e->Pips = Pips;
        e->dUnit = dUnit;
        e->MaxTicks = 30;
    }
    Unlock();
    return e;
}

bool TTickContainer::FindSymbol(const QString& Symbol, TSymbolTicks*& Entry)
{
    Lock();
    Entry = FirstEntry(Symbol);
    Unlock();
    return Entry != nullptr;
}

bool TTickContainer::GetLastTick(const QString& Symbol, TTickRec& Tick)
{
    TSymbolTicks* e = nullptr;
    return FindSymbol(Symbol, e) && e->GetLastTick(Tick);
}

void TTickContainer::AddObserver(TQMCollection* Observer)
{
    QMutexLocker lock(&FObserverLock);
    // Duplicates are refused so that an observer gets each tick once.
    if (Observer && !FObservers.contains(Observer))
        FObservers.append(Observer);
}

void TTickContainer::RemoveObserver(TQMCollection* Observer)
{
    QMutexLocker lock(&FObserverLock);
    FObservers.removeOne(Observer);
}

int TTickContainer::ObserverCount() const
{
    QMutexLocker lock(&FObserverLock);
    return int(FObservers.size());
}

// Takes no lock itself: DoUpdateTick calls it with FObserverLock held.
bool TTickContainer::IsObserver(TQMCollection* Observer) const
{
    return FObservers.contains(Observer);
}

void TTickContainer::ReceiveQuote(int Command, const char* Data, int Len)
{
    if (Command != KQuoteCommand || Len <= 0 || !Data)
        return;
    // A length that is not a multiple of the record size drops the whole message, not just the odd
    // tail.
    if (Len % KTickSize != 0) {
        DebugLog(QStringLiteral("TTickContainer.OnIPClientRecvDataX  Failed"));
        return;
    }
    for (int off = 0; off < Len; off += KTickSize) {
        TTickRec tick;
        DecodeTickRec(Data + off, KTickSize, tick);
        ProcessTick(tick);
    }
}

void TTickContainer::ProcessTick(const TTickRec& Tick)
{
    // A tick with a zero bid is neither stored nor delivered.
    if (Tick.Bid == 0)
        return;
    Lock();
    if (FActive) {
        if (TSymbolTicks* e = EntryOfTick(Tick)) {
            // Stored before delivery, so an observer that asks GetLastTick gets this very tick.
            e->AddTick(Tick);
            DoUpdateTick(Tick, e->DSymbol);
        }
    }
    Unlock();
}

// Observers may register or leave while a tick is delivered (a dialog that
// closes inside a handler): walk a snapshot and skip those that left.
void TTickContainer::DoUpdateTick(const TTickRec& Tick, const QString& DSymbol)
{
    // The mutex is recursive, so a handler on this thread can add or remove observers; other
    // threads wait until the delivery ends.
    QMutexLocker lock(&FObserverLock);
    QVarLengthArray<TQMCollection*, 16> snapshot(FObservers.begin(), FObservers.end());
    for (TQMCollection* o : snapshot) {
        // A handler may call SetActive(false); the observers after it then no longer get this
        // tick.
        if (!FActive)
            break;
        if (!o || !IsObserver(o))
            continue;
        bool changed = false;
        // One failing observer must not keep the tick from the others.
        try {
            o->UpdateTick(Tick, changed);
        } catch (...) {
            // Once per observer and symbol, not on every tick.
            const QString name = o->ClassName();
            LogOnce(name + QLatin1Char('|') + TickSymbolText(Tick.Symbol),
                QStringLiteral("!!! Except TTickContainer.DoUpdateTick  ") + name);
        }
    }
}

void TTickContainer::LogOnce(const QString& Key, const QString& Line)
{
    if (FLogged.contains(Key))
        return;
    FLogged.insert(Key);
    DebugLog(Line);
}
