/*
 * Fetches a feed with a blocking HTTP GET and turns its item elements into TRssItem records.
 * GetFeed runs Download, which waits in a nested event loop, and hands the bytes to ParseFeed,
 * which replaces the kept items only once the whole document has parsed. FReply and FAbandoned are
 * the state shared with other threads: Download publishes the running reply under FLock, so
 * Disconnect and Abandon can queue an abort onto it, and withdraws it before the reply is freed.
 */
#include "URssClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Only web addresses: the feed address comes from a setting.
bool IsWebUrl(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && !Url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

void ReadItem(QXmlStreamReader& Xml, TRssItem& Item)
{
    // readElementText consumes each child up to its end tag, so the loop steps from sibling to
    // sibling and stops at the item's own end tag or at a parse error. A repeated child overwrites
    // the earlier value.
    while (Xml.readNextStartElement()) {
        // Local names only: RSS 1.0 puts its items in a default namespace.
        const QString name = Xml.name().toString();
        // Descriptions may hold markup as child elements; keep all their text.
        const QString text = Xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (name == u"title")
            Item.Title = text;
        else if (name == u"description")
            Item.Description = text;
        else if (name == u"pubDate")
            Item.PubDate = text;
        else if (name == u"link")
            Item.Link = text;
    }
}

} // namespace

bool TRssClient::ParseFeed(const QByteArray& Data, QList<TRssItem>& Items, QString& Error)
{
    QList<TRssItem> found;
    QXmlStreamReader xml(Data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"item") {
            TRssItem item;
            ReadItem(xml, item);
            found.append(std::move(item));
        }
    }
    // An error inside an item also ends ReadItem early and leaves a half-filled entry in found;
    // returning here drops it with the rest.
    if (xml.hasError()) {
        Error = QStringLiteral("feed not readable: line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    Items = std::move(found);
    return true;
}

bool TRssClient::Idle() const
{
    QMutexLocker l(&FLock);
    return FReply.isNull();
}

void TRssClient::Disconnect()
{
    QMutexLocker l(&FLock);
    // The reply lives on the fetching thread: abort it there. The pointer is
    // cleared under this lock before the reply is freed, so the call cannot
    // reach a freed object.
    if (QNetworkReply* r = FReply.data())
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
}

void TRssClient::Abandon()
{
    QMutexLocker l(&FLock);
    FAbandoned = true;
    if (QNetworkReply* r = FReply.data())
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
}

void TRssClient::SetReply(QNetworkReply* Reply)
{
    QMutexLocker l(&FLock);
    FReply = Reply;
}

bool TRssClient::Download(const QString& Url, QByteArray& Body)
{
    const QUrl url(Url);
    if (!IsWebUrl(url)) {
        FLastError = QStringLiteral("not a web address: ") + Url;
        return false;
    }
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    {
        QMutexLocker l(&FLock);
        // Abandon sets the flag under the same lock: either it is seen here, or the reply is
        // already published and Abandon aborts it.
        if (FAbandoned) {
            FLastError = QStringLiteral("closed");
            return false;
        }
        FReply = reply.get();
    }
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() makes the reply emit finished, which quits the loop; the flag tells this apart from
    // a network error.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64 Total) {
        if (Received > MaxFeedBytes || Total > MaxFeedBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(TimeoutMs);
    // A reply already finished has emitted its signal and would not quit the loop.
    if (!reply->isFinished())
        loop.exec();
    SetReply(nullptr);
    if (timedOut || tooLarge || reply->error() != QNetworkReply::NoError) {
        FLastError = timedOut ? QStringLiteral("timed out")
            : tooLarge       ? QStringLiteral("response too large")
                             : reply->errorString();
        return false;
    }
    Body = reply->readAll();
    return true;
}

bool TRssClient::GetFeed(const QString& Url)
{
    FLastError.clear();
    QByteArray body;
    if (!Download(Url, body))
        return false;
    return ParseFeed(body, FItems, FLastError);
}
