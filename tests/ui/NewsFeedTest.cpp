/*
 * Checks TRssClient in two steps: ParseFeed on byte arrays alone, then GetFeed against a local
 * TNewsTestServer. Both steps hold to the same rule, that a failure reports an error and leaves
 * the items of the last good feed in place, while a valid feed without items does replace them.
 * The server lives in the test's own thread, so GetFeed has to keep events running while it waits
 * for an answer.
 */
#include "NewsTestServer.h"
#include "URssClient.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

TEST(RssFeed, ParsesItemsInFeedOrder)
{
    QList<TRssItem> items;
    QString error;
    ASSERT_TRUE(TRssClient::ParseFeed(NewsFixtureFeed(), items, error)) << error.toStdString();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Title, QStringLiteral("DJ Gold steadies"));
    // The first description comes as CDATA and the second with escaped brackets; both must end as
    // the same kind of plain markup.
    EXPECT_EQ(items[0].Description, QStringLiteral("<p>Gold <b>up</b></p>"));
    EXPECT_EQ(items[0].PubDate, QStringLiteral("March 5,2014 09:30:00"));
    EXPECT_EQ(items[0].Link, QStringLiteral("http://x/1"));
    EXPECT_EQ(items[1].Title, QStringLiteral("美元走强"));
    EXPECT_EQ(items[1].Description, QStringLiteral("<p>正文</p>"));
}

TEST(RssFeed, BrokenDocumentLeavesItemsAlone)
{
    QList<TRssItem> items { TRssItem { QStringLiteral("old"), {}, {}, {} } };
    QString error;
    // In turn: an item that is never closed, text without any markup, and an entity that is not
    // declared.
    const QByteArray cases[] = {
        "<rss><channel><item><title>x</title></channel></rss>",
        "not xml at all",
        "<rss><channel><item><title>&undefined;</title></item></channel></rss>",
    };
    for (const QByteArray& c : cases) {
        EXPECT_FALSE(TRssClient::ParseFeed(c, items, error)) << c.constData();
        EXPECT_FALSE(error.isEmpty());
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].Title, QStringLiteral("old"));
    }
}

TEST(RssFeed, EmptyChannelIsAnEmptyFeed)
{
    // Starts with one item, so an empty list afterwards proves that the parse cleared it.
    QList<TRssItem> items { TRssItem {} };
    QString error;
    EXPECT_TRUE(TRssClient::ParseFeed("<rss><channel><title>t</title></channel></rss>", items, error));
    EXPECT_TRUE(items.isEmpty());
}

class RssFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server.SetAnswer("/rss.xml", 200, NewsFixtureFeed());
        Rss.TimeoutMs = 2000;
    }
    TNewsTestServer Server;
    TRssClient Rss;
};

TEST_F(RssFetch, FetchesAndParsesFromLocalServer)
{
    ASSERT_TRUE(Rss.GetFeed(Server.Url("/rss.xml"))) << Rss.LastError().toStdString();
    EXPECT_EQ(Rss.Items().size(), 2);
    EXPECT_TRUE(Rss.Idle());
}

TEST_F(RssFetch, FailuresKeepTheLastItems)
{
    // The good fetch comes first so that the failures below have two items to lose. The tight
    // limits are set after it and cannot affect it.
    ASSERT_TRUE(Rss.GetFeed(Server.Url("/rss.xml")));
    Server.SetAnswer("/broken.xml", 200, "<rss><item>");
    // 5000 bytes against the limit of 1000 set below, so the size is refused before the content
    // matters.
    Server.SetAnswer("/big.xml", 200, QByteArray(5000, 'x'));
    Rss.MaxFeedBytes = 1000;
    Rss.TimeoutMs = 100;
    const struct {
        QString Url;
        const char* Why;
    } cases[] = {
        { Server.Url("/missing.xml"), "404" },
        { Server.Url("/broken.xml"), "feed not readable" },
        { Server.Url("/big.xml"), "response too large" },
        { Server.Url("/stall"), "timed out" },
        { QStringLiteral("file:///etc/hostname"), "not a web address" },
        { QStringLiteral("ftp://127.0.0.1/rss.xml"), "not a web address" },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Rss.GetFeed(c.Url)) << c.Why;
        EXPECT_EQ(Rss.Items().size(), 2) << c.Why;
        // For the 404 row the text is just a label in the failure messages; its error wording is
        // not compared.
        if (QByteArray(c.Why) != "404") {
            EXPECT_TRUE(Rss.LastError().contains(QLatin1String(c.Why))) << Rss.LastError().toStdString();
        }
    }
}

TEST_F(RssFetch, DisconnectDropsARunningTransfer)
{
    Rss.TimeoutMs = 60000;
    // The timer fires inside GetFeed's own wait, 50 ms into a transfer that would otherwise last
    // up to a minute. Idle must still be false there, or Disconnect would have nothing to drop.
    QTimer::singleShot(50, [this] {
        EXPECT_FALSE(Rss.Idle());
        Rss.Disconnect();
    });
    EXPECT_FALSE(Rss.GetFeed(Server.Url("/stall")));
    EXPECT_TRUE(Rss.Idle());
    // Only Abandon is for good.
    EXPECT_TRUE(Rss.GetFeed(Server.Url("/rss.xml")));
    Rss.Abandon();
    // The address answers well and worked two lines earlier, so the refusal comes from Abandon
    // alone. The two items stay readable.
    EXPECT_FALSE(Rss.GetFeed(Server.Url("/rss.xml")));
    EXPECT_EQ(Rss.Items().size(), 2);
}
