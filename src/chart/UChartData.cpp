/*
 * Keeps the price bars of one chart. A request goes out over the container's own link, the binary
 * answer replaces the whole bar list, and live ticks then extend it. FAwaitingReply joins the two
 * paths: setting or sending a request raises it, an accepted answer lowers it, and ticks are
 * ignored while it is up. The request has to be set before it is sent, because answers are matched
 * against the stored one and ticks are bucketed by its period.
 */
#include "UChartData.h"

#include "UChartPeriods.h"
#include "UIPClientBase.h"
#include "USysDebugLog.h"

#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

double LoadDouble(const char* p)
{
    // Converting as an integer puts the bytes in host order first; memcpy then moves the bits
    // without breaking the aliasing rules. p needs no alignment.
    const uint64_t bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The caller guarantees BarSize readable bytes at p. Low comes before high in the data, and Bid
// and Ask keep their zero defaults.
TChartData DecodeBar(const char* p)
{
    TChartData bar;
    bar.Time = qFromLittleEndian<quint32>(p);
    bar.Open = LoadDouble(p + 4);
    bar.Low = LoadDouble(p + 12);
    bar.High = LoadDouble(p + 20);
    bar.Close = LoadDouble(p + 28);
    bar.Extra = LoadDouble(p + 36);
    return bar;
}

// Zero counts as no price; negative values pass.
bool PriceUsable(double v)
{
    return v != 0 && std::isfinite(v);
}

bool BarUsable(const TChartData& bar, uint32_t cutoff)
{
    return bar.Time >= cutoff && PriceUsable(bar.Open) && PriceUsable(bar.Close) && PriceUsable(bar.Low) &&
           PriceUsable(bar.High);
}

} // namespace

TChartDataContainer::TChartDataContainer(QObject* owner) : QObject(owner), FClient(new TIPClientBase(this))
{
    FClient->Compressed = true;
    FClient->AutoReconnect = true;
    connect(FClient, &TIPClientBase::OnRecvData, this,
            [this](TIPClientBase*, const QString&, const QByteArray& data, int) { ReceiveData(data); });
}

TChartDataContainer::~TChartDataContainer()
{
    // Done in the body, while the members that ReceiveData uses still exist; the QObject base
    // would delete its children only after they are gone.
    delete FClient;
}

void TChartDataContainer::SetRequest(const TChartHistoryRequest& request)
{
    FRequest = request;
    // The bars still belong to the previous request.
    FAwaitingReply = true;
}

// Returns at once when the link is up. The settings are copied again before each attempt, so a
// change made during the wait reaches the next one.
bool TChartDataContainer::Connect()
{
    QPointer<TChartDataContainer> self(this);
    for (int i = 0; i < ConnectAttempts && !FClient->IsConnected(); ++i) {
        FClient->RemoteHost = Host;
        FClient->RemotePort = Port;
        // A kind that does not fit is passed on as unknown, which the client
        // refuses, rather than wrapped into "no proxy".
        FClient->FirewallType = ProxyType >= 0 && ProxyType <= 255 ? quint8(ProxyType) : quint8(255);
        FClient->FirewallHost = ProxyHost;
        FClient->FirewallPort = ProxyPort;
        FClient->FirewallUser = ProxyUser;
        FClient->FirewallPassword = ProxyPassword;
        FClient->SetConnected(true);
        // The connect waits on a nested loop: the chart may be gone.
        if (!self)
            return false;
    }
    return FClient->IsConnected();
}

bool TChartDataContainer::SendHistoryRequest()
{
    // Raised before the wait in Connect, so ticks arriving there are already held back. It stays
    // up when no link comes up.
    FAwaitingReply = true;
    QPointer<TChartDataContainer> self(this);
    if (!Connect()) {
        // Host and Port are members, so they may be read only if the container outlived the wait.
        if (self)
            DebugLog(QStringLiteral("chart history: no link to ") + Host + QLatin1Char(':') + QString::number(Port));
        return false;
    }
    FClient->Send(FRequest.Message());
    return true;
}

const TChartData* TChartDataContainer::GetBar(int index) const
{
    return index >= 0 && index < FBars.size() ? &FBars.at(index) : nullptr;
}

const TChartData* TChartDataContainer::LastBar() const
{
    return FBars.isEmpty() ? nullptr : &FBars.last();
}

bool TChartDataContainer::SameBucket(uint32_t barTime, uint32_t tickTime) const
{
    return ChartSameBucket(FRequest.Period(), barTime, tickTime, TimeOfDaySecs(TradeDayStart));
}

uint32_t TChartDataContainer::BucketStart(uint32_t tickTime) const
{
    return ChartBucketStart(FRequest.Period(), tickTime);
}

// Touches only the newest bar or appends one. With High 1.5 and Low 1.2, a bid of 1.6 in the same
// bucket makes High and Close 1.6 and leaves Low alone.
void TChartDataContainer::UpdateTick(const TTickRec& tick, double a, double b)
{
    if (FAwaitingReply || FBars.isEmpty() || !std::isfinite(tick.Bid))
        return;
    if (TickSymbol(tick).compare(Symbol, Qt::CaseInsensitive) != 0)
        return;
    TChartData& last = FBars.last();
    if (SameBucket(last.Time, tick.Time)) {
        last.Bid = tick.Bid;
        last.Ask = tick.Ask;
        if (tick.Bid > last.High)
            last.High = tick.Bid;
        // A Low of 0 means not set yet, so the next bid replaces it.
        if (last.Low == 0 || tick.Bid < last.Low)
            last.Low = tick.Bid;
        last.Close = tick.Bid;
        // Listeners get a copy, because a slot that clears or reloads the bars would leave a
        // reference into the list dangling.
        const TChartData bar = last;
        Q_EMIT OnBarUpdate(this, &tick, bar, false, a, b);
        return;
    }
    // A late tick would put a bar out of time order.
    if (tick.Time < last.Time)
        return;
    TChartData bar;
    bar.Bid = tick.Bid;
    bar.Ask = tick.Ask;
    bar.Open = bar.High = bar.Low = bar.Close = tick.Bid;
    bar.Time = BucketStart(tick.Time);
    FBars.append(bar);
    Q_EMIT OnBarUpdate(this, &tick, bar, true, a, b);
}

uint32_t TChartDataContainer::CutoffFor(const QDateTime& now)
{
    // Bar times are wall times with no zone, so compare wall times.
    const QDateTime limit = now.addYears(-MaxBarAgeYears);
    // Counts days from the date itself, so no zone offset enters: a limit of 1970-01-02 01:00
    // gives 86400 + 3600 = 90000.
    const qint64 secs = QDate(1970, 1, 1).daysTo(limit.date()) * SecondsPerDay + limit.time().msecsSinceStartOfDay() / 1000;
    return uint32_t(std::clamp<qint64>(secs, 0, std::numeric_limits<uint32_t>::max()));
}

bool TChartDataContainer::ParseReply(const QByteArray& data, const TChartHistoryRequest& request, uint32_t cutoff,
                                     QList<TChartData>& bars)
{
    TChartHistoryRequest echo;
    // Checked before bars is touched, so a refused answer leaves the caller's list as it was.
    if (!echo.Assign(data) || !echo.SameQuery(request))
        return false;
    bars.clear();
    // The division drops an incomplete bar at the end: 100 bytes after the echo give 2 bars, and
    // 12 bytes are ignored.
    const qsizetype count = (data.size() - TChartHistoryRequest::Size) / BarSize;
    bars.reserve(count);
    const char* p = data.constData() + TChartHistoryRequest::Size;
    for (qsizetype i = 0; i < count; ++i, p += BarSize) {
        const TChartData bar = DecodeBar(p);
        if (BarUsable(bar, cutoff))
            bars.append(bar);
    }
    // UpdateTick relies on the last bar being the newest. Bars with equal times all stay, in the
    // order received.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const TChartData& x, const TChartData& y) { return x.Time < y.Time; });
    return true;
}

void TChartDataContainer::ReceiveData(const QByteArray& data)
{
    try {
        // Parsing into a local list keeps the old bars and the waiting flag intact when the answer
        // is refused or an exception is thrown.
        QList<TChartData> bars;
        if (!ParseReply(data, FRequest, CutoffFor(Now()), bars))
            return;
        FBars = std::move(bars);
        FAwaitingReply = false;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("chart history: reply dropped: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // Raised after the flag is down and outside the try block, so listeners see the new bars and
    // their exceptions are not taken for a bad reply.
    Q_EMIT OnDataLoaded(this);
}
