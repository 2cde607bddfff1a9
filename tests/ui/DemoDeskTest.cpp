// The main window against the demo's simulated desk and web site: a closed
// order shows in the day's history search, and the news tab fills from the
// local feed in either language.
#include "ExplorerFixture.h"
#include "ReceiptCollector.h"
#include "UClientTrading.h"
#include "UCustHistorys.h"
#include "UMarketGetThread.h"
#include "UOrderReceiptRec.h"
#include "UOrderReceiptSink.h"
#include "UQMHistOrderGrid.h"
#include "UQMRSSNewsGrid.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USimDeskAccount.h"
#include "USimWebSite.h"

#include <QPushButton>
#include <QTimer>

#include <vector>

namespace {

// Adds a simulated web site to the explorer fixture and fills the simulated desk account. The site
// listens before the window is opened, because OpenDemo writes its port into the settings.
class DemoDeskTest : public ExplorerFixture {
protected:
    void SetUp() override
    {
        ExplorerFixture::SetUp();
        TSimDeskAccount::Fill(Account);
        Account.AccountType = 1;
        Account.SetServerTimeZone(TSYSParams::SystemTimeZoneHours());
        ASSERT_TRUE(Web.Listen(0));
    }
    QString NewsHost() const { return QStringLiteral("127.0.0.1:%1").arg(Web.Port()); }
    // Logged in, with the news host of the demo's CntConfig.ini.
    TfrmExplorer& OpenDemo()
    {
        // EXPECT is used here because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(LogIn());
        QFile ini(Dir.path() + QStringLiteral("/CntConfig.ini"));
        EXPECT_TRUE(ini.open(QIODevice::ReadWrite));
        QByteArray text = ini.readAll();
        text.replace("NewsHost=127.0.0.1:1", "NewsHost=" + NewsHost().toLatin1());
        // Drops the old text and moves the file position back to the start, so the write begins at
        // byte 0.
        ini.resize(0);
        ini.write(text);
        ini.close();
        return Open();
    }

    TSimWebSite Web;
};

} // namespace

TEST_F(DemoDeskTest, ClosedOrderShowsInTheDaysHistorySearch)
{
    TfrmExplorer& w = OpenDemo();
    TReceiptCollector receipts;
    // The collector takes the place of the order dialog and receives the receipts.
    DM->Trading->SetActiveOrderDialog(&receipts);
    TCustBillItem order;
    order.CustId = DM->Customer->CustId;
    order.Symbol = "EURJPY";
    order.itype = 1;
    order.stype = "MO";
    order.Qty = 2;
    QString msg;
    ASSERT_TRUE(DM->Trading->SendNewOrder(order, msg));
    ASSERT_TRUE(WaitFor([&] { return receipts.Items.size() == 1; }));
    TCustBillItem closing;
    // The closing order points to the open one by number, which is known only from the first
    // receipt.
    closing.RefBillId = receipts.Items[0].OrderNo;
    closing.stype = "CT";
    ASSERT_TRUE(DM->Trading->SendCloseOrder(closing, msg));
    // The search must wait for the second receipt, as the trade is not closed before it.
    ASSERT_TRUE(WaitFor([&] { return receipts.Items.size() == 2; }));

    // The search as the window presets it: today, 00:00:00 to 23:59:59.
    DM->Historys->Clear();
    // Puts the real query in place of the fixture's opener, so the click reaches the server.
    w.Actions->Openers.HistoryQuery = TExplorerActions::DefaultOpeners(w, *DM).HistoryQuery;
    w.AdvGlowButton1->click();
    // No wait is needed: the query has finished when click() returns.
    ASSERT_EQ(DM->Historys->Count(), 1);
    EXPECT_EQ(DM->Historys->GetItem(0)->OPENBILLID, receipts.Items[0].OrderNo);
    EXPECT_DOUBLE_EQ(DM->Historys->GetItem(0)->CLOSEPRICE, receipts.Items[1].Price);
    EXPECT_EQ(w.HistGrid->DataRowCount(), 1);
}

TEST_F(DemoDeskTest, NewsTabFillsFromTheLocalFeedInEitherLanguage)
{
    TfrmExplorer& w = OpenDemo();
    // The test accepts either start language: the window's grid covers that one and the second
    // grid covers the other.
    const int language = DM->Resources->GetLanguage();
    EXPECT_EQ(w.NewsGrid->FeedUrl(), TQMRSSNewsGrid::FeedUrlFor(language, NewsHost()));
    w.NewsGrid->Start(true);
    ASSERT_TRUE(WaitFor([&] { return w.NewsGrid->DataRowCount() == 5; }));

    // The other language's address is served too.
    TQMRSSNewsGrid other;
    other.SetFeedUrl(TQMRSSNewsGrid::FeedUrlFor(language == 1 ? 2 : 1, NewsHost()));
    other.Start(true);
    ASSERT_TRUE(WaitFor([&] { return other.DataRowCount() == 5; }));
    // Language 1 is the Chinese one; the references keep the expectations apart from the start
    // language.
    TQMRSSNewsGrid& chinese = language == 1 ? *w.NewsGrid : other;
    TQMRSSNewsGrid& english = language == 1 ? other : *w.NewsGrid;
    EXPECT_EQ(chinese.GetDataCell(1, 1), QString::fromUtf8("黄金守住两千美元关口"));
    EXPECT_EQ(english.GetDataCell(1, 1), QStringLiteral("Gold holds the 2,000 dollar mark"));
    // Dated minutes back from the server's present, to the minute.
    const QDateTime now = QDateTime::currentDateTimeUtc().toOffsetFromUtc(Web.TimeZone * 3600);
    const QString shown = english.GetDataCell(0, 4);
    const auto minutesBack = [&](int m) { return now.addSecs(-60 * m).toString(QStringLiteral("yyyy.MM.dd hh:mm")); };
    // The minute may change between building the feed and taking now: an item dated 07:00 from a
    // feed built at 12:00:59 is 301 minutes back when now is 12:01.
    EXPECT_TRUE(shown == minutesBack(300) || shown == minutesBack(301)) << shown.toStdString();
    // One request for each grid; a repeated fetch may add more.
    EXPECT_GE(Web.Requests, 2);
}
