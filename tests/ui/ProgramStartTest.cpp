// The launch switches and the start sequence: no switch ends at once, a
// failed login creates no window, a debug start logs in, streams quotes and
// runs until the server's quit.
#include "ExplorerFixture.h"
#include "UAppTitle.h"

#include "UProgramStart.h"
#include "UQMOrderGridS.h"
#include "UQMRateGrid.h"
#include "UTextCodec.h"
#include "UTradeMessages.h"

#include <QApplication>
#include <QImage>

TEST(ProgramStartTest, SwitchTable)
{
    struct TCase {
        QStringList Args;
        bool Debug, Launch;
    };
    const TCase cases[] = {
        { { "velquor" }, false, false },
        { { "velquor", "-KVXUM" }, false, true },
        { { "velquor", "/kvxum" }, false, true },
        { { "velquor", "\\KvXuM" }, false, true },
        { { "velquor", "KVXUM" }, false, false },
        { { "velquor", "-KVXUMX" }, false, false },
        { { "velquor", "--KVXUM" }, false, false },
        { { "velquor", "-DEBUG" }, true, false },
        { { "velquor", "DEBUG" }, false, false },
        { { "velquor", "x", "/debug", "-kvxum" }, true, true },
        // The program's own name is not an argument.
        { { "-DEBUG" }, false, false },
        { { "velquor", "-" }, false, false },
    };
    for (const TCase& c : cases) {
        // Names the argument list in a failure, as the three checks below share their lines for
        // all cases.
        SCOPED_TRACE(c.Args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(TProgramStart::HasSwitch(c.Args, TProgramStart::kDebugSwitch), c.Debug);
        EXPECT_EQ(TProgramStart::HasSwitch(c.Args, TProgramStart::kLaunchSwitch), c.Launch);
        // Either switch alone is enough to run.
        EXPECT_EQ(TProgramStart::MayRun(c.Args), c.Debug || c.Launch);
    }
}

TEST(ProgramStartTest, WithoutSwitchEndsAtOnceSilently)
{
    QTemporaryDir dir;
    TRecordingPrompt prompt;
    // Set by the login callback, so it proves whether the start got as far as asking for a login.
    bool loginRan = false;
    // The empty function in place of the window factory can be passed because the start ends
    // before it would be called.
    const int code = TProgramStart::Run(*qApp, { QStringLiteral("velquor") },
        [&](TAppDM&) { return loginRan = true; }, {}, dir.path());
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(loginRan);
    EXPECT_TRUE(prompt.Infos.isEmpty());
    EXPECT_FALSE(DebugMode);
    // The title is set even on this path, before the switches decide.
    EXPECT_EQ(ApplicationTitle(), TProgramStart::kTitle);
    // Not Qt's display name, which would be appended to every caption.
    EXPECT_EQ(qApp->applicationDisplayName(), QCoreApplication::applicationName());
}

TEST(ProgramStartTest, MissingDistributionIsShownAndEnds)
{
    // An empty folder: the switch lets the start pass, but nothing it needs can be loaded from
    // here.
    QTemporaryDir dir;
    TRecordingPrompt prompt;
    bool loginRan = false;
    const int code = TProgramStart::Run(*qApp, { QStringLiteral("velquor"), QStringLiteral("-KVXUM") },
        [&](TAppDM&) { return loginRan = true; }, {}, dir.path());
    // Unlike a missing switch, this is an error: a code other than 0 and exactly one message,
    // still before any login.
    EXPECT_NE(code, 0);
    EXPECT_FALSE(loginRan);
    EXPECT_EQ(prompt.Infos.size(), 1);
}

using ProgramStartServerTest = ExplorerFixture;

TEST_F(ProgramStartServerTest, FailedLoginCreatesNoWindow)
{
    // Fills the folder so that the start reaches the login, which then refuses.
    WriteFolder();
    bool made = false;
    const int code = TProgramStart::Run(*qApp, { QStringLiteral("velquor"), QStringLiteral("-DEBUG") },
        [](TAppDM&) { return false; },
        [&](TAppDM&) {
            made = true;
            return std::unique_ptr<QWidget>();
        },
        Dir.path());
    // A refused or cancelled login is an ordinary end and not an error, so the code is 0.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(made);
    // The data module exists only while Run is running and must be gone after each way out.
    EXPECT_EQ(AppDM(), nullptr);
}

TEST_F(ProgramStartServerTest, RefusesToStartWithoutTheCodePage)
{
    WriteFolder();
    TRecordingPrompt prompt;
    bool loginRan = false;
    // An unknown name makes the conversion unavailable, so the start must stop before the login
    // exchanges any text.
    SetAnsiCodePageName("x-no-such-code-page");
    const int code = TProgramStart::Run(*qApp, { QStringLiteral("velquor"), QStringLiteral("-DEBUG") },
        [&](TAppDM&) { return loginRan = true; }, {}, Dir.path());
    // Restored before the first check: the name outlives this test, and a failed ASSERT would
    // return and leave it broken for the tests after it.
    SetAnsiCodePageName(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(loginRan);
    EXPECT_EQ(AppDM(), nullptr);
    ASSERT_EQ(prompt.Infos.size(), 1);
    // The message has to name the code page and the library that lacks it, as the user can act on
    // nothing else.
    EXPECT_TRUE(prompt.Infos[0].contains(QStringLiteral("x-no-such-code-page"))) << prompt.Infos[0].toStdString();
    EXPECT_TRUE(prompt.Infos[0].contains(QStringLiteral("ICU")));
}

TEST_F(ProgramStartServerTest, DebugStartLogsInStreamsQuotesAndEndsOnServerQuit)
{
    WriteFolder();
    TfrmExplorer* window = nullptr;
    TTickContainer* feed = nullptr;
    // Filled in while the window lives and checked after Run, when the window can no longer be
    // asked.
    bool sawQuotes = false, sawOrders = false, sawChart = false;
    // Stands in for the login window. The data module is already reachable through AppDM here, and
    // account data is loaded only after a successful login; if either step fails, the start ends
    // without a window.
    const auto login = [&](TAppDM& dm) {
        EXPECT_TRUE(DebugMode);
        EXPECT_EQ(AppDM(), &dm);
        int line = 0, server = 0;
        QString msg;
        return dm.Login(Account.CustId, QStringLiteral("123456"), TAppDM::atPractice, line, server, msg)
            && dm.LoadAccountData(msg);
    };
    const auto makeMain = [&](TAppDM& dm) -> std::unique_ptr<QWidget> {
        // The chart panel is replaced by a stub that counts ticks. Its plain pointer is taken
        // before ownership moves on to the window.
        auto w = std::make_unique<TfrmExplorer>(dm, [this](QWidget* parent) {
            auto stub = std::make_unique<TChartPanelStub>(parent);
            Charts = stub.get();
            return std::unique_ptr<IChartPanel>(std::move(stub));
        });
        // A short interval, so that the work done when idle comes well within the time limit of
        // the guard.
        w->Timer_Idle.setInterval(10);
        // Borrowed pointer: the window itself is handed over to Run, and the probe uses it only
        // while Run's event loop turns.
        window = w.get();
        feed = dm.TickContainer.get();
        return w;
    };
    // Once the window streams, one quote, a look, then the server's quit.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The window has to be started and linked to the quote server first, or a pushed quote
        // would have no receiver.
        if (!window || !window->Started() || Server.Links(TSimServer::svQuote).isEmpty())
            return;
        // The quote is pushed again on each pass until the chart has counted one, so the test does
        // not depend on how fast the first one travels.
        if (Charts->Ticks == 0) {
            PushTick(QStringLiteral("EURUSD"), 1.2, 1.2002);
            return;
        }
        // Stopped first, so that the look and the quit happen once.
        probe.stop();
        sawQuotes = window->RateGrid->Rows().size() == 2;
        sawOrders = window->OrderGrid->DataRowCount() > 0;
        sawChart = Charts->OpenedSymbol == QStringLiteral("EURUSD");
        // With the variable set, the window is also saved as a picture; the result of the test
        // does not depend on it.
        const QString shot = qEnvironmentVariable("VEL_SCREENSHOT");
        if (!shot.isEmpty()) {
            window->resize(1400, 900);
            window->grab().save(shot);
        }
        // The regular end: the server's message must make the event loop quit with code 0.
        Server.PushTrade(MsgTerminate, QByteArray());
    });
    probe.start(5);
    QTimer guard;
    guard.setSingleShot(true);
    // Ends a start that hangs. The code 7 differs from the expected 0, so the test fails after 5
    // seconds instead of blocking.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(5000);
    const int code = TProgramStart::Run(*qApp, { QStringLiteral("velquor"), QStringLiteral("-DEBUG") }, login,
        makeMain, Dir.path());
    guard.stop();
    probe.stop();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sawQuotes);
    EXPECT_TRUE(sawOrders);
    EXPECT_TRUE(sawChart);
    EXPECT_EQ(AppDM(), nullptr);
    // The stub was handed over to the window, so the fixture must not keep its plain pointer
    // beyond Run.
    Charts = nullptr;
    (void)feed;
}
