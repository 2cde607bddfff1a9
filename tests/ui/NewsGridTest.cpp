/*
 * Tests the news grid from the outside in: its defaults, the rows built from parsed items, the
 * detail window opened by a double-click, and the worker thread that fetches the feed. The first
 * tests hand items straight to FillFromFeed and need no thread. The thread tests point the grid at
 * a local server, call Start and then wait in an event loop, because results reach the grid as
 * posted events. Addresses and timings are set before Start, and several tests destroy the grid in
 * the middle of its work to check that it ends by itself.
 */
#include "NewsTestServer.h"
#include "UFormNewsDetail.h"
#include "UMarketGetThread.h"
#include "UNewsViewer.h"
#include "UQMRSSNewsGrid.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Waits in short event loops of 2 ms instead of sleeping, since the server's sockets and the
// worker's posted results are served by this very thread. The condition is read once more at the
// end, so a success at the last moment still counts and a time-out returns false.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < TimeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return Done();
}

// True when a resource came with content.
bool Loaded(const QVariant& V)
{
    // The document may hand an image back decoded or as raw bytes, so each form has its own test
    // for being empty.
    if (V.typeId() == QMetaType::QImage)
        return !V.value<QImage>().isNull();
    if (V.typeId() == QMetaType::QPixmap)
        return !V.value<QPixmap>().isNull();
    if (V.typeId() == QMetaType::QByteArray)
        return !V.toByteArray().isEmpty();
    return V.isValid() && !V.toString().isEmpty();
}

QList<TRssItem> FixtureItems()
{
    QList<TRssItem> items;
    QString error;
    // The result is not checked here; a failed parse would show as a wrong row count in the tests
    // that use the items.
    TRssClient::ParseFeed(NewsFixtureFeed(), items, error);
    return items;
}

} // namespace

TEST(NewsGrid, ColumnsAndDefaults)
{
    TQMRSSNewsGrid g;
    EXPECT_EQ(g.DataColCount(), 2);
    EXPECT_EQ(g.ColTitle(0), QStringLiteral("时间"));
    EXPECT_EQ(g.ColTitle(1), QStringLiteral("标题"));
    EXPECT_EQ(g.ColWidth(0), 100);
    EXPECT_EQ(g.ColWidth(1), 400);
    // The columns take 100 + 400 = 500, and the grid is 2 wider than they are.
    EXPECT_EQ(g.width(), 502);
    EXPECT_EQ(g.Rss->TimeoutMs, 15000);
    // Building a grid must not start the worker; that is left to Start.
    EXPECT_FALSE(g.Thread->isRunning());
    EXPECT_TRUE(g.Thread->FirstPass);
}

TEST(NewsGrid, FillFromFeedBuildsRows)
{
    TQMRSSNewsGrid g;
    g.FillFromFeed(FixtureItems());
    ASSERT_EQ(g.DataRowCount(), 2);
    EXPECT_EQ(g.GetDataCell(0, 0), QStringLiteral("2014.03.05 09:30"));
    // "DJ Gold steadies" loses its first two letters but keeps the blank after them. Cells are
    // addressed by column first, then by row.
    EXPECT_EQ(g.GetDataCell(1, 0), QStringLiteral(" Gold steadies"));
    EXPECT_EQ(g.GetDataCell(0, 1), QStringLiteral("2014.03.05 17:45"));
    EXPECT_EQ(g.GetDataCell(1, 1), QStringLiteral("美元走强"));
    ASSERT_EQ(g.Descriptions.size(), 2);
    EXPECT_EQ(g.Descriptions[1], QStringLiteral("<p>正文</p>"));
    TBitmapPlace place;
    // Compares addresses: the model hands out the grid's own icon, not a copy.
    EXPECT_EQ(g.GridModel()->Bitmap(0, 0, place), &g.NewsIcon);
    EXPECT_EQ(place, TBitmapPlace::BeforeText);

    // A later empty feed empties the list.
    g.FillFromFeed({});
    EXPECT_EQ(g.DataRowCount(), 0);
    EXPECT_TRUE(g.GetDataCell(1, 0).isEmpty());
    EXPECT_TRUE(g.Descriptions.isEmpty());
}

TEST(NewsGrid, DoubleClickOnEmptyListOpensNothing)
{
    TQMRSSNewsGrid g;
    // Grid rows count the title row, so FixedRows() would be the first data row, which an empty
    // list does not have.
    g.DblClickCell(&g, g.FixedRows(), 0);
    g.DblClickCell(&g, 0, 0); // the title row
    EXPECT_TRUE(g.Detail.isNull());
}

TEST(NewsGrid, DetailWindowIsReused)
{
    TQMRSSNewsGrid g;
    g.FillFromFeed(FixtureItems());
    g.DblClickCell(&g, g.FixedRows() + 0, 1);
    ASSERT_FALSE(g.Detail.isNull());
    TFormNewsDetail* first = g.Detail;
    // The window handle used below exists because the window has been shown.
    EXPECT_TRUE(first->isVisible());
    // The system menu and its close button, and no minimise or maximise.
    const Qt::WindowFlags flags = first->windowHandle()->flags();
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("市场新闻"));
    // The label puts two blanks between time and title. Here there are three, as the title still
    // carries the blank left behind by "DJ"; the second item below shows the plain two.
    EXPECT_EQ(first->Label1->text(), QStringLiteral("2014.03.05 09:30   Gold steadies"));
    EXPECT_EQ(first->Viewer->toPlainText(), QStringLiteral("Gold up"));

    // A double-click in the text closes it; the next item reuses it.
    QTest::mouseDClick(first->Viewer->viewport(), Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    g.DblClickCell(&g, g.FixedRows() + 1, 0);
    // Closing must hide the window and not delete it, or the pointer kept in Detail would no
    // longer match.
    EXPECT_EQ(g.Detail.data(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Label1->text(), QStringLiteral("2014.03.05 17:45  美元走强"));
    EXPECT_EQ(first->Viewer->toPlainText(), QStringLiteral("正文"));

    // Closing by the window's own means must leave it just as reusable as the double-click did.
    first->close();
    EXPECT_FALSE(first->isVisible());
    g.ShowItem(0);
    EXPECT_EQ(g.Detail.data(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST(NewsGrid, DetailLoadsNoResources)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    // A real picture is needed: with a missing file the empty result further down would prove
    // nothing.
    QImage(4, 4, QImage::Format_RGB32).save(png);
    const QUrl url = QUrl::fromLocalFile(png);
    const QString html = QStringLiteral("<p>x<img src=\"%1\"><a href=\"%1\">link</a></p>").arg(url.toString());

    QTextBrowser plain; // shows that the fixture would load
    plain.setHtml(html);
    ASSERT_TRUE(Loaded(plain.document()->resource(QTextDocument::ImageResource, url)));

    TFormNewsDetail d;
    d.ShowNews(QStringLiteral("d"), QStringLiteral("t"), html);
    // The same address that loaded in the plain browser must come back empty here. Links are
    // switched off as well, so a click in the text leads nowhere.
    EXPECT_FALSE(Loaded(d.Viewer->document()->resource(QTextDocument::ImageResource, url)));
    EXPECT_FALSE(d.Viewer->openLinks());
    EXPECT_FALSE(d.Viewer->openExternalLinks());
}

// Server is declared before Grid, so the grid and its thread are destroyed first and the worker
// never outlives the server it talks to. The grid is held by pointer because some tests end it
// early.
class NewsThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server.SetAnswer("/rss.xml", 200, NewsFixtureFeed());
        Grid = std::make_unique<TQMRSSNewsGrid>();
        // Short passes and few of them between fetches bring a refetch within milliseconds, well
        // inside the 3 seconds WaitFor allows.
        Grid->Thread->PassMs = 2;
        Grid->Thread->PassesPerFetch = 3;
        Grid->Rss->TimeoutMs = 2000;
    }
    TNewsTestServer Server;
    std::unique_ptr<TQMRSSNewsGrid> Grid;
};

TEST_F(NewsThread, NewsAppearFromLocalFeedAndAreRefetched)
{
    Grid->SetFeedUrl(Server.Url("/rss.xml"));
    Grid->Start(true);
    ASSERT_TRUE(WaitFor([&] { return Grid->DataRowCount() == 2; }));
    EXPECT_EQ(Grid->GetDataCell(1, 1), QStringLiteral("美元走强"));
    EXPECT_TRUE(WaitFor([&] { return !Grid->Thread->FirstPass; }));

    // The next fetch replaces the rows.
    Server.SetAnswer("/rss.xml", 200,
        "<rss><channel><item><title>Only</title><pubDate>May 1,2015 8:05</pubDate></item></channel></rss>");
    // Two rows shrinking to one shows that the new feed replaces the old rows and is not added to
    // them.
    ASSERT_TRUE(WaitFor([&] { return Grid->DataRowCount() == 1; }));
    EXPECT_EQ(Grid->GetDataCell(0, 0), QStringLiteral("2015.05.01 08:05"));
    EXPECT_GE(Server.Requests(), 2);
}

TEST_F(NewsThread, FailedFetchesKeepTheLoopRunning)
{
    const char* const paths[] = { "/missing.xml", "/stall" };
    Grid->Rss->TimeoutMs = 20;
    for (const char* p : paths) {
        // Builds a new grid for this path, and by that destroys the former one with its thread. It
        // also puts the time-out back to 2000, so the short one has to be set again.
        SetUp();
        Grid->Rss->TimeoutMs = 20;
        Grid->SetFeedUrl(Server.Url(p));
        Grid->Start(true);
        // The server is shared by both rounds, so requests are counted from here. Three more of
        // them show that a failed fetch does not end the loop.
        const int before = Server.Requests();
        EXPECT_TRUE(WaitFor([&] { return Server.Requests() >= before + 3; })) << p;
        EXPECT_TRUE(Grid->Thread->isRunning()) << p;
        EXPECT_EQ(Grid->DataRowCount(), 0) << p;
    }
}

TEST_F(NewsThread, NoAddressFetchesNothing)
{
    Grid->Start(true);
    ASSERT_TRUE(WaitFor([&] { return !Grid->Thread->FirstPass; }));
    // Let the thread run some more passes.
    QEventLoop loop;
    // 30 ms leave room for about fifteen passes of 2 ms, several times the three passes between
    // fetches.
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Server.Requests(), 0);
    EXPECT_EQ(Grid->DataRowCount(), 0);
}

TEST_F(NewsThread, ShutdownDuringStalledFetchEndsPromptly)
{
    Grid->Rss->TimeoutMs = 60000;
    Grid->SetFeedUrl(Server.Url("/stall"));
    Grid->Start(true);
    // The grid may go only once the request has arrived; before that there would be no stalled
    // transfer to drop.
    ASSERT_TRUE(WaitFor([&] { return Server.Requests() == 1; }));
    QElapsedTimer t;
    t.start();
    Grid.reset();
    // Far below the feed's time-out: the stalled transfer was dropped.
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(NewsThread, ShutdownWithAPostedResultPending)
{
    // The worker posts and never waits, so ending without serving the
    // event loop cannot block; the posted result is dropped with the grid.
    Grid->SetFeedUrl(Server.Url("/rss.xml"));
    Grid->Start(true);
    ASSERT_TRUE(WaitFor([&] { return Grid->DataRowCount() == 2; }));
    Grid->Thread->PassesPerFetch = 0;
    Grid.reset();
    // Runs events after the grid is gone. A result still addressed to it would be delivered here.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
    SUCCEED();
}

TEST_F(NewsThread, StopDropsOnlyTheRunningTransfer)
{
    Grid->Rss->TimeoutMs = 60000;
    Grid->SetFeedUrl(Server.Url("/stall"));
    Grid->Start(true);
    // Both conditions are needed: the server has the request and the client is still waiting for
    // its answer.
    ASSERT_TRUE(WaitFor([&] { return Server.Requests() == 1 && !Grid->Rss->Idle(); }));
    Grid->Start(true); // already running: nothing changes
    Grid->Start(false);
    // The loop goes on and asks again after the interval.
    EXPECT_TRUE(WaitFor([&] { return Server.Requests() >= 2; }));
    EXPECT_TRUE(Grid->Thread->isRunning());
}
