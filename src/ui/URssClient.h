#pragma once
// The feed client of the news list: fetches an RSS document over HTTP on the
// calling thread (a nested event loop with a time-out) and keeps its items.
// Only the thread that calls GetFeed may read the items; Disconnect and
// Abandon may be called from any thread.

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

class QByteArray;
class QNetworkReply;

struct TRssItem {
    QString Title;
    QString Description;
    QString PubDate;
    QString Link;
};

class TRssClient final {
public:
    TRssClient() = default;
    TRssClient(const TRssClient&) = delete;
    TRssClient& operator=(const TRssClient&) = delete;

    // Whole request, connect to last byte.
    int TimeoutMs = 15000;
    // A larger response is dropped unread.
    qint64 MaxFeedBytes = 4 * 1024 * 1024;

    // Replaces the items with the feed at Url. On any failure the items stay
    // as they were and LastError() says why.
    bool GetFeed(const QString& Url);
    const QList<TRssItem>& Items() const { return FItems; }
    QString LastError() const { return FLastError; }

    // True when no transfer is running.
    bool Idle() const;
    // Drops the running transfer, if any.
    void Disconnect();
    // Drops the running transfer and makes every later GetFeed fail at once.
    void Abandon();

    // False for a document that is not well-formed XML.
    static bool ParseFeed(const QByteArray& Data, QList<TRssItem>& Items, QString& Error);

private:
    bool Download(const QString& Url, QByteArray& Body);
    void SetReply(QNetworkReply* Reply);

    QList<TRssItem> FItems;
    QString FLastError;
    mutable QMutex FLock; // guards FReply and FAbandoned
    QPointer<QNetworkReply> FReply;
    bool FAbandoned = false;
};
