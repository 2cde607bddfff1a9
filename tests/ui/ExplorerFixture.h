#pragma once
// A data module logged in (debug mode) to the simulated server in a
// temporary program folder, and the main window built on it.

#include "DialogFixture.h"
#include "UAppDM.h"
#include "UClientConfig.h"
#include "UCustBills.h"
#include "UExplorer.h"
#include "UExplorerActions.h"
#include "USimAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "USoftDistribution.h"
#include "UTickContainer.h"
#include "UTickRec.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ExplorerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TSimTradeTable::Install(Server, Account);
        const QHostAddress local(QStringLiteral("127.0.0.1"));
        // Port 0 lets the system pick a free port. WriteFolder reads the number back through
        // Server.Port, so listening has to come before LogIn.
        ASSERT_TRUE(Server.Listen(TSimServer::svTrade, 0, { local }));
        ASSERT_TRUE(Server.Listen(TSimServer::svQuote, 0, { local }));
        // Every request code the server sees, in order.
        for (auto it = Server.TradeHandlers.begin(); it != Server.TradeHandlers.end(); ++it) {
            const quint16 code = it.key();
            // A copy, taken before the entry is replaced: a reference to it.value() would make the
            // wrapper call itself without end.
            const TSimServer::TTradeHandler own = it.value();
            it.value() = [this, code, own](TSimLink& link, const TSimRequest& r) {
                // Noted before the handler runs, so a code is recorded even when its entry holds
                // no handler.
                Codes << code;
                if (own)
                    own(link, r);
            };
        }
        DebugMode = true;
    }

    void TearDown() override
    {
        CloseAll();
        Server.Stop();
        // The flag is not a member of the fixture, so without this reset it would carry over into
        // the next test of the process.
        DebugMode = false;
    }

    // Window and data module gone; the server keeps listening.
    void CloseAll()
    {
        // The window holds on to *DM, so it goes before DM. Charts points into the window's stub
        // and is cleared with it.
        Window.reset();
        Charts = nullptr;
        // DM is null when a test has already closed everything, as TearDown calls this once more.
        if (DM)
            DM->DataModuleDestroy();
        DM.reset();
        Codes.clear();
        Opened.clear();
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The server must
    // already listen, since both files carry its ports.
    void WriteFolder()
    {
        TSoftDistribution d;
        d.SoftName = QStringLiteral("Velquor Demo");
        d.TradeHost = d.TradeHostB = QStringLiteral("127.0.0.1");
        d.TradePort = Server.Port(TSimServer::svTrade);
        d.TickPort = Server.Port(TSimServer::svQuote);
        d.TradeHost5B = TradeHost5B;
        QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
        // The record is written into a buffer of the largest size; len receives the bytes used,
        // and the buffer is cut to that before it goes to the file.
        qsizetype len = 0;
        ASSERT_TRUE(d.WriteObjectToBuf(bytes.data(), bytes.size(), len));
        bytes.resize(len);
        QFile f(Dir.path() + QStringLiteral("/Distribution.dst"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Closed by its destructor on return, so the contents are on disk before LogIn creates the
        // data module.
        QFile ini(Dir.path() + QStringLiteral("/CntConfig.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The news host refuses at once: no test reaches the internet.
        ini.write(QStringLiteral("[SvrConfig]\nKVX_Host=127.0.0.1\nTrade_Port=%1\nTick_Port=%2\n"
                                 "TickCenter_Host=127.0.0.1\nTickCenter_Port=1\n[Client]\nNewsHost=127.0.0.1:1\n")
                      .arg(Server.Port(TSimServer::svTrade))
                      .arg(Server.Port(TSimServer::svQuote))
                      .toUtf8());
    }

    // Logged in and loaded; the test fails otherwise.
    bool LogIn()
    {
        WriteFolder();
        DM = std::make_unique<TAppDM>(Dir.path());
        // The waits are set between construction and DataModuleCreate, so they hold from the first
        // step of the login.
        DM->UpdaterKillWaitMs = 50;
        DM->UpdaterSettleMs = 0;
        DM->SessionReplyTimeout = 3000;
        QString msg;
        if (!DM->DataModuleCreate(&msg)) {
            ADD_FAILURE() << msg.toStdString();
            return false;
        }
        int line = 0, server = 0;
        // The || stops at the first failure: account data is requested only after a good login,
        // and msg holds the text of the step that failed.
        if (!DM->Login(Account.CustId, QStringLiteral("123456"), TAppDM::atPractice, line, server, msg)
            || !DM->LoadAccountData(msg)) {
            ADD_FAILURE() << msg.toStdString();
            return false;
        }
        return true;
    }

    TfrmExplorer& Open()
    {
        // Needs a DM from LogIn. The window receives ownership of the stub; Charts keeps a plain
        // pointer, taken before the move empties the local one.
        Window = std::make_unique<TfrmExplorer>(*DM, [this](QWidget* parent) {
            auto stub = std::make_unique<TChartPanelStub>(parent);
            Charts = stub.get();
            return std::unique_ptr<IChartPanel>(std::move(stub));
        });
        RecordOpeners(*Window);
        return *Window;
    }

    // No modal window in tests: the dialogs and openers write what they
    // were asked into Opened.
    void RecordOpeners(TfrmExplorer& w)
    {
        TExplorerActions::TOpeners& o = w.Actions->Openers;
        // Entries read "what:arg"; a market order for EURUSD with type 0 gives "market:EURUSD0".
        // The lambdas copy note because it is a local that is gone when this function returns.
        const auto note = [this](const QString& what, const QString& arg) { Opened << what + QLatin1Char(':') + arg; };
        o.MarketOrder = [note](const QString& s, TTradeType t) { note(QStringLiteral("market"), s + QString::number(t)); };
        o.PendingOrder = [note](const QString& s, TTradeType t) { note(QStringLiteral("pending"), s + QString::number(t)); };
        o.CloseOrder = [note](const QString& id) { note(QStringLiteral("close"), id); };
        o.StopLimit = [note](const QString& id) { note(QStringLiteral("stoplimit"), id); };
        o.PendView = [note](const QString& id) { note(QStringLiteral("pendview"), id); };
        o.AccountInfo = [note] { note(QStringLiteral("info"), QString()); };
        o.AccountPwd = [note] { note(QStringLiteral("pwd"), QString()); };
        o.About = [note] { note(QStringLiteral("about"), QString()); };
        o.Messages = [note] { note(QStringLiteral("messages"), QString()); };
        // Fills in the range 1 to 2 whatever the answer is, so a statement that follows is
        // recorded as "activity:1-2" or "customer:1-2".
        o.StatementRange = [this, note](double& from, double& to) {
            note(QStringLiteral("range"), QString());
            from = 1;
            to = 2;
            return RangeAnswer;
        };
        o.Statement = [note](bool activity, double from, double to) {
            note(activity ? QStringLiteral("activity") : QStringLiteral("customer"),
                QStringLiteral("%1-%2").arg(from).arg(to));
        };
        o.FundPage = [note](const QString& url) { note(QStringLiteral("fundpage"), url); };
        o.OpenUrl = [this, note](const QString& url) {
            note(QStringLiteral("openurl"), url);
            return OpenUrlAnswer;
        };
        o.ShellOpen = [note](const QUrl& url) { note(QStringLiteral("shell"), url.toString()); };
        o.StartProgram = [note](const QString& p) {
            note(QStringLiteral("start"), p);
            return true;
        };
        o.Confirm = [this, note](const QString& text) {
            note(QStringLiteral("confirm"), text);
            return ConfirmAnswer;
        };
        // Shares the word "info" with AccountInfo, whose entry is the bare "info:"; only the text
        // after the colon tells them apart.
        o.Inform = [note](const QString& text) { note(QStringLiteral("info"), text); };
    }

    // Logged in, window built and started.
    TfrmExplorer& Started()
    {
        EXPECT_TRUE(LogIn());
        TfrmExplorer& w = Open();
        // Called by hand instead of waiting for the window's own timer.
        w.Timer_IdleTimer();
        // Checks both ends: the client exists and the server has accepted its link. PushTick needs
        // that link to reach the window.
        EXPECT_TRUE(WaitFor([&] { return DM->TickContainer->Client() && QuoteLinks() > 0; }));
        return w;
    }

    int QuoteLinks() const { return int(Server.Links(TSimServer::svQuote).size()); }

    void PushTick(const QString& symbol, double bid, double ask)
    {
        TTickRec t {};
        SetTickSymbol(t, symbol);
        t.Bid = bid;
        t.Ask = ask;
        t.High = ask;
        t.Low = bid;
        t.Time = 1000;
        // EncodeTickRec writes into the caller's memory, so the buffer must have its full length
        // beforehand.
        QByteArray b(TickRecSize, '\0');
        EncodeTickRec(t, b.data());
        Server.PushQuote(401, b);
    }

    QTemporaryDir Dir;
    TSimServer Server;
    TSimAccount Account;
    QString TradeHost5B = QStringLiteral("127.0.0.1");
    QList<quint16> Codes;
    std::unique_ptr<TAppDM> DM;
    // Members are destroyed in reverse order, so Window goes before DM and both before Server, the
    // same order CloseAll keeps.
    std::unique_ptr<TfrmExplorer> Window;
    // Not owned; null before Open and valid only as long as Window lives.
    TChartPanelStub* Charts = nullptr;
    QStringList Opened;
    // The answers are read through this at the time of the call, so a test can change them after
    // Open.
    bool RangeAnswer = true;
    bool ConfirmAnswer = true;
    bool OpenUrlAnswer = true;
};
