#pragma once
// The market news list: time and title of each item of the operator's RSS
// feed, fetched by a worker thread at start and about every 15 minutes; a
// double-click opens the item's description in the detail window.

#include "UQMColGrid.h"
#include "URssClient.h"

#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class TFormNewsDetail;
class TMarketGetThread;

class TQMRSSNewsGrid final : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMRSSNewsGrid(QWidget* Owner = nullptr);
    // Stops and frees the thread before the feed client goes.
    ~TQMRSSNewsGrid() override;

    std::unique_ptr<TRssClient> Rss;
    std::unique_ptr<TMarketGetThread> Thread;
    QPointer<TFormNewsDetail> Detail; // created on first use, a child of the grid
    QPixmap NewsIcon;
    QStringList Descriptions;

    // Read by the worker thread, so kept under a lock.
    QString FeedUrl() const;
    void SetFeedUrl(const QString& Url);

    // True runs the thread (once); False drops a running transfer.
    void Start(bool Active);

    // Worker thread: fetches into Rss; every failure is logged and dropped.
    void FetchFeed();
    // Worker thread: posts a copy of Rss's items to FillFromFeed.
    void PostFeed();
    // GUI thread: rebuilds the rows from the items.
    void FillFromFeed(const QList<TRssItem>& Items);

    void ShowItem(int Row);
    void DblClickCell(QObject* Sender, int ARow, int ACol) override;

    // The item's publication date as Unix seconds of its wall time; none
    // when the text gives no time of day or no real date.
    static std::optional<qint64> ParsePubDate(const QString& Text);
    // The time column's text; empty for an unreadable date.
    static QString FormatPubDate(const QString& Text);
    // Drops everything up to a "DJ" that starts within the first four characters.
    static QString StripDJ(const QString& Title);
    // Head := the text before the first Sep, S := the text after it, both
    // trimmed; without Sep, Head is empty and S only trimmed.
    static QString SplitFirst(QString& S, const QString& Sep);
    // The feed address for the text table's language on Host.
    static QString FeedUrlFor(int Language, const QString& Host);
    // The news server: "NewsHost" of the "Client" section of ConfigFile
    // (a host name, with a port if needed), else the built-in one.
    static QString NewsHost(const QString& ConfigFile);
    static inline const QString kDefaultNewsHost = QStringLiteral("news.velquor.com");

    static constexpr int kFeedTimeoutMs = 15000;

private:
    mutable QMutex FUrlLock;
    QString FFeedUrl;
    bool FStarted = false;
};
