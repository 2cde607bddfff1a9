// The login window against the simulated server: the data module's own
// login and account load, run modally as the program start runs it.
#include "LoginFixture.h"
#include "UClientTrading.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace
{

// Uses the fixture's window with its own login and load calls, so Script stays untouched and the
// results are read from Account and the data module.
class LoginXServerTest : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        TSimTradeTable::Install(Server, Account);
        // Port 0 lets the system pick a free port. The distribution record can only be written
        // after both Listen calls, once the real port numbers are known.
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0));
        ASSERT_TRUE(Server.Listen(TSimServer::svQuote, 0));
        const int trade = Server.Port(TSimServer::svTrade), tick = Server.Port(TSimServer::svQuote);
        WriteDistribution([&](TSoftDistribution& d) {
            d.TradeHost = "127.0.0.1", d.TradeHostB = "127.0.0.2", d.TradePort = trade, d.TickPort = tick;
            d.TradeHost2.clear(), d.TradeHostName2.clear();
            d.DataHost = "127.0.0.1", d.DataHost2 = "127.0.0.2", d.DataPort = 1;
        });
        CreateDM().Trading->ReplyTimeout = 2000;
    }
    void TearDown() override
    {
        // The window and the data module go while the server still runs, so neither outlives the
        // other end of its connection.
        LoginFixture::TearDown();
        Server.Stop();
    }

    // Types user and password and presses the login button once the modal
    // run has started; Execute's result comes back.
    bool RunLogin(const QString& password)
    {
        TfrmLoginX& w = CreateWindow({}, true);
        w.findChild<QComboBox*>(QStringLiteral("cmbUser"))->setEditText(Account.CustId);
        w.findChild<QLineEdit*>(QStringLiteral("edtPwd"))->setText(password);
        auto* button = w.findChild<QPushButton*>(QStringLiteral("BitBtn4"));
        // Execute blocks in its own event loop, so the click is queued beforehand and delivered
        // once that loop runs.
        QTimer::singleShot(0, button, [button] { button->click(); });
        // A refused login leaves the window open: close it after the message.
        QTimer closer;
        // Polled every 5 ms inside the modal loop. Any entry in Prompt.Infos closes the window, so
        // the list has to be empty when RunLogin is called; a successful login adds none and ends
        // Execute by itself.
        QObject::connect(&closer, &QTimer::timeout, &w, [&] {
            if (!Prompt.Infos.isEmpty()) w.Image2Click();
        });
        closer.start(5);
        return w.Execute();
    }

    TSimServer Server;
    TSimAccount Account;
};

TEST_F(LoginXServerTest, LogsInLoadsTheAccountAndRemembersTheUser)
{
    ASSERT_TRUE(RunLogin(QStringLiteral("123456"))) << Prompt.Infos.join('|').toStdString();
    EXPECT_TRUE(Prompt.Infos.isEmpty());
    EXPECT_EQ(Account.Logins, 1);
    EXPECT_EQ(FDM->Customer->CompId, Account.CompId);
    EXPECT_GT(FDM->Products->Count(), 0);
    EXPECT_TRUE(FWindow->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->isHidden());
    // A new data module has to read the settings back from the folder, so the checks below see
    // what was saved and not what was still in memory.
    FWindow.reset();
    FDM.reset();
    CreateDM();
    EXPECT_EQ(FDM->Config->LastUser, Account.CustId);
    EXPECT_EQ(FDM->Config->LastServer, 1);
    // Either line may be the one that was used, so both numbers pass.
    EXPECT_TRUE(FDM->Config->LastNet == 1 || FDM->Config->LastNet == 2);
}

TEST_F(LoginXServerTest, WrongPasswordIsReportedAndTheWindowStaysForAnotherTry)
{
    EXPECT_FALSE(RunLogin(QStringLiteral("wrong")));
    ASSERT_EQ(Prompt.Infos.size(), 1);
    // The expected text comes from the same resource table, with the Chinese text as its default.
    EXPECT_EQ(Prompt.Infos[0],
        FDM->Resources->GetResourceByNo(QString(), 20005, QString::fromUtf8("帐号或密码错误，登录失败.")));
    EXPECT_TRUE(FWindow->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->isEnabled());
}

} // namespace
