#pragma once
// The bars of one chart: loaded from the chart-history server over a link
// of its own, then kept current by the live ticks of the chart's symbol.

#include "UChartHistoryRequest.h"
#include "UTickRec.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>

class TIPClientBase;

// One bar. Bars from the history have Bid and Ask 0; a bar opened by a
// tick carries that tick's bid and ask.
struct TChartData final
{
    double Bid = 0;
    double Ask = 0;
    uint32_t Time = 0;
    double Open = 0;
    double Low = 0;
    double High = 0;
    double Close = 0;
    double Extra = 0;   // the bar's volume; 0 in bars a tick opened
};

class TChartDataContainer final : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype BarSize = 44;   // time, open, low, high, close, extra
    static constexpr int ConnectAttempts = 4;
    static constexpr int MaxBarAgeYears = 5;
    static constexpr int MaxSeriesBars = 1501;   // what a chart's series hold

    explicit TChartDataContainer(QObject* owner = nullptr);
    ~TChartDataContainer() override;

    void SetRequest(const TChartHistoryRequest& request);
    const TChartHistoryRequest& Request() const { return FRequest; }
    // Connects when needed and sends the request; false when no link came
    // up or the message could not go out.
    bool SendHistoryRequest();
    // True from a send until the answer to it arrived; ticks wait meanwhile.
    bool AwaitingReply() const { return FAwaitingReply; }

    void ClearBars() { FBars.clear(); }
    int Count() const { return int(FBars.size()); }
    // Null when out of range. Pointers stay valid until the bars change.
    const TChartData* GetBar(int index) const;
    const TChartData* LastBar() const;
    const QList<TChartData>& Bars() const { return FBars; }
    // The first bar a chart of Limit values shows: the newest ones are kept.
    int FirstShown(int limit = MaxSeriesBars) const { return limit <= 0 ? Count() : std::max(0, Count() - limit); }

    // Folds a live tick into the newest bar or opens a new one; A and B
    // are handed on to OnBarUpdate unchanged.
    void UpdateTick(const TTickRec& tick, double a, double b);
    bool SameBucket(uint32_t barTime, uint32_t tickTime) const;
    uint32_t BucketStart(uint32_t tickTime) const;

    // The receive handler of the history link.
    void ReceiveData(const QByteArray& data);
    // Reads an answer: false when it is shorter than the echo or the echo
    // is not Request's. Bars older than Cutoff or with a zero or
    // non-finite price are dropped; the rest come back sorted by time.
    static bool ParseReply(const QByteArray& data, const TChartHistoryRequest& request, uint32_t cutoff,
                           QList<TChartData>& bars);
    // Five calendar years before Now, as a bar time.
    static uint32_t CutoffFor(const QDateTime& now);

    QString Symbol;
    int ProxyType = 0;
    int ProxyPort = 0;
    int Port = 0;
    QString ProxyUser;
    QString Host;
    QString ProxyPassword;
    QString ProxyHost;
    double TradeDayStart = 0.25;   // 6:00, ends a daily bar
    double TradeDayEnd = 4.5 / 24; // stored, not used

    TIPClientBase* Client() const { return FClient; }
    // The local time the age limit of bars counts from; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

Q_SIGNALS:
    void OnDataLoaded(TChartDataContainer* sender);
    void OnBarUpdate(TChartDataContainer* sender, const TTickRec* tick, const TChartData& bar, bool newBar,
                     double a, double b);

private:
    bool Connect();

    QList<TChartData> FBars;
    TChartHistoryRequest FRequest;
    TIPClientBase* FClient;
    bool FAwaitingReply = false;
};
