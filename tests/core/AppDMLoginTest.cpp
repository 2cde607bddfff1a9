// The line and server choice of the login, with the network replaced by a
// script: which hosts answer a probe (and how fast) and what the login on
// each trading host returns.
#include "AppDMTestUtil.h"
#include "UClientConfig.h"
#include "UCustomers.h"
#include "ULoginLink.h"
#include "USYSResources.h"
#include "UTradeMessages.h"

#include <QHash>
#include <QStringList>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Plays the network for TAppDM::Login: answers come from the two hash tables, and each call is
// recorded in order, so a test can compare the exact sequence of probes and logins. The tables
// must be filled before Login is called.
class TScriptedLink final : public ILoginLink {
public:
    explicit TScriptedLink(TAppDM& dm) : FDM(dm) { }

    // Probe answers by host in milliseconds; a host not listed does not answer.
    QHash<QString, int> ProbeMs;
    // Login error code by trading host; a host not listed accepts (0).
    QHash<QString, int> LoginError;

    QStringList Probes;
    QStringList Logins; // "host:port" of each login

    // The host is recorded before the outcome is known, so silent hosts show up in Probes too. On
    // failure elapsedMs is left untouched.
    bool ProbeHost(const QString& host, int port, quint32& elapsedMs) override
    {
        Probes << host;
        // Port 0 counts as no answer even for a listed host, so a server whose port was never set
        // cannot win a probe.
        if (!ProbeMs.contains(host) || port == 0)
            return false;
        elapsedMs = quint32(ProbeMs.value(host));
        return true;
    }
    bool Connect(bool) override { return true; }
    // Takes the target from the configuration at the moment of the call, not from an argument.
    // Logins therefore shows which host and port had been written there before each attempt,
    // including attempts that are refused.
    bool CustomerLogin(TCustomerItem& customer, int& errorCode) override
    {
        const QString host = FDM.Config->KVX_Host;
        Logins << QStringLiteral("%1:%2").arg(host).arg(FDM.Config->Trade_Port);
        // A host without an entry yields 0, which is success, so a table row needs to list only
        // the hosts that refuse.
        errorCode = LoginError.value(host, 0);
        if (errorCode == 0)
            customer.bOnline = 1;
        return errorCode == 0;
    }

private:
    TAppDM& FDM;
};

// Five servers: hosts "aN"/"bN", trading port 100 + N, tick port 200 + N.
void FiveServers(TSoftDistribution& d)
{
    // The numbering lets a test work back from a port to its server: tick port 203 can only be
    // server 3. The names for server 5 are longer because that server is passed over when its host
    // has fewer than 5 characters.
    d.TradeHost = "a1", d.TradeHostB = "b1", d.TradePort = 101, d.TickPort = 201;
    d.TradeHost2 = "a2", d.TradeHost2B = "b2", d.TradePort2 = 102, d.TickPort2 = 202;
    d.TradeHost3 = "a3", d.TradeHost3B = "b3", d.TradePort3 = 103, d.TickPort3 = 203;
    d.TradeHost4 = "a4", d.TradeHost4B = "b4", d.TradePort4 = 104, d.TickPort4 = 204;
    d.TradeHost5 = "host5", d.TradeHost5B = "hostB5", d.TradePort5 = 105, d.TickPort5 = 205;
    d.DataHost = "histA", d.DataHost2 = "histB", d.DataPort = 300;
}

using TSetup = std::function<void(TSoftDistribution&)>;

// One row of the login table: the distribution and scripted answers going in, then the expected
// results. Line and Server are compared only when Ok is true, and ErrorCode only when it is false.
struct TCase {
    const char* Name;
    TSetup Setup;
    std::initializer_list<std::pair<const char*, int>> Answers; // host, ms
    std::initializer_list<std::pair<const char*, int>> Errors;  // host, login error
    uint8_t AccountType;
    // Line passed to Login: 0 asks for an automatic choice, while 1 or 2 asks for the A or B host.
    int LineIn;
    // Value of RememberedLine before the login; 0 means that no line is known yet.
    int Remembered;
    bool Ok;
    int Line;
    int Server;
    // Expected hosts in exact call order. A host appears again when a later search asks it again,
    // as in { "a1", "a1", "b1" } for a failed user line followed by the automatic probe.
    QStringList Probes;
    QStringList Logins;
    int ErrorCode; // of the message on failure
    int RememberedAfter;
};

const TCase kCases[] = {
    { "identical hosts are line 1 unprobed",
        [](TSoftDistribution& d) { FiveServers(d); d.TradeHostB = d.TradeHost; }, {}, {}, TAppDM::atPractice, 0, 0,
        true, 1, 1, {}, { "a1:101" }, 0, 1 },
    { "a tie goes to B", FiveServers, { { "a1", 7 }, { "b1", 7 } }, {}, TAppDM::atPractice, 0, 0, true, 2, 1,
        { "a1", "b1" }, { "b1:101" }, 0, 2 },
    { "strictly faster A is line 1", FiveServers, { { "a1", 3 }, { "b1", 4 } }, {}, TAppDM::atPractice, 0, 0, true,
        1, 1, { "a1", "b1" }, { "a1:101" }, 0, 1 },
    { "only B answers", FiveServers, { { "b1", 9 } }, {}, TAppDM::atPractice, 0, 0, true, 2, 1, { "a1", "b1" },
        { "b1:101" }, 0, 2 },
    { "remembered line is reused without probing", FiveServers, { { "a1", 1 } }, {}, TAppDM::atPractice, 0, 2, true,
        2, 1, {}, { "b1:101" }, 0, 2 },
    { "practice never tries servers 2 to 5", FiveServers, { { "a1", 1 } }, { { "a1", 20003 } },
        TAppDM::atPractice, 0, 0, false, 0, 0, { "a1", "b1" }, { "a1:101" }, 20003, 1 },
    { "live probes and logs in on server 2", FiveServers, { { "b2", 1 } }, {}, TAppDM::atLive, 0, 0, true, 2, 2,
        { "a2", "b2" }, { "b2:102" }, 0, 2 },
    { "wrong password on server 2 does not fall back", FiveServers, { { "a2", 1 } }, { { "a2", 20005 } },
        TAppDM::atLive, 0, 0, false, 0, 0, { "a2", "b2" }, { "a2:102" }, 20005, 1 },
    { "unknown account falls back to server 3", FiveServers, { { "a2", 1 } }, { { "a2", 20003 } }, TAppDM::atLive,
        0, 0, true, 1, 3, { "a2", "b2" }, { "a2:102", "a3:103" }, 0, 1 },
    { "network error falls back through 3 and 4 to 5", FiveServers, { { "a2", 1 } },
        { { "a2", 10002 }, { "a3", 20003 }, { "a4", 10002 } }, TAppDM::atLive, 0, 0, true, 1, 5, { "a2", "b2" },
        { "a2:102", "a3:103", "a4:104", "host5:105" }, 0, 1 },
    { "fallback stops at an error of another kind", FiveServers, { { "a2", 1 } },
        { { "a2", 20003 }, { "a3", 20005 } }, TAppDM::atLive, 0, 0, false, 0, 0, { "a2", "b2" },
        { "a2:102", "a3:103" }, 20005, 1 },
    { "server 5 needs a host of at least 5 characters",
        [](TSoftDistribution& d) { FiveServers(d); d.TradeHost5 = "h555"; }, { { "a2", 1 } },
        { { "a2", 20003 }, { "a3", 20003 }, { "a4", 20003 } }, TAppDM::atLive, 0, 0, false, 0, 0, { "a2", "b2" },
        { "a2:102", "a3:103", "a4:104" }, 20003, 1 },
    { "unset server 3 is passed over",
        [](TSoftDistribution& d) { FiveServers(d); d.TradeHost3.clear(); }, { { "a2", 1 } },
        { { "a2", 20003 } }, TAppDM::atLive, 0, 0, true, 1, 4, { "a2", "b2" }, { "a2:102", "a4:104" }, 0, 1 },
    { "live without server 2 logs in on server 1 unprobed",
        [](TSoftDistribution& d) { FiveServers(d); d.TradeHost2.clear(); }, { { "a1", 1 } }, {}, TAppDM::atLive, 1,
        0, true, 1, 1, {}, { "a1:101" }, 0, 0 },
    { "user line is probed on server 1 and kept", FiveServers, { { "b1", 1 } }, {}, TAppDM::atPractice, 2, 0, true,
        2, 1, { "b1" }, { "b1:101" }, 0, 0 },
    { "failed user line turns automatic", FiveServers, { { "b1", 2 } }, {}, TAppDM::atPractice, 1, 0,
        true, 2, 1, { "a1", "a1", "b1" }, { "b1:101" }, 0, 2 },
    { "search finds a later server's line", FiveServers, { { "a3", 1 } }, {}, TAppDM::atPractice,
        0, 0, true, 1, 1, { "a1", "b1", "a1", "b1", "a2", "b2", "a3", "b3" }, { "a1:101" }, 0, 0 },
    { "only server 1 and no answer: B host and the login's own error",
        [](TSoftDistribution& d) {
            // Sets nothing for servers 2 to 5, so the search after the automatic probe covers just
            // a1 and b1 again. The login is then tried on b1 although neither host answered.
            d.TradeHost = "a1", d.TradeHostB = "b1", d.TradePort = 101, d.TickPort = 201;
        },
        {}, { { "b1", 20005 } }, TAppDM::atPractice, 0, 0, false, 0, 0, { "a1", "b1", "a1", "b1" }, { "b1:101" },
        20005, 0 },
    { "three full rounds without an answer fail unconnected", FiveServers, {}, {}, TAppDM::atPractice, 0, 0, false,
        0, 0, {}, {}, ErrNetwork, 0 },
    { "another account type connects nothing", FiveServers, { { "a1", 1 } }, {}, 2, 1, 0, false, 0, 0, {}, {}, 0,
        0 },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase;
// failures then show the row's name instead of its raw bytes.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AppDMLoginTest : public AppDMFixture, public ::testing::WithParamInterface<TCase> { };

// Expected probes when no host ever answers: 2 from the automatic probe, then 3 rounds of 10
// hosts, 32 in all.
QStringList FullSearchProbes()
{
    QStringList all { "a1", "b1" }; // the automatic probe of server 1
    for (int round = 0; round < 3; ++round)
        all << "a1" << "b1" << "a2" << "b2" << "a3" << "b3" << "a4" << "b4" << "host5" << "hostB5";
    return all;
}

TEST_P(AppDMLoginTest, ChoosesLineAndServer)
{
    const TCase& c = GetParam();
    // The distribution has to be on disk before CreateDM, so that the module starts with this
    // row's servers.
    WriteDistribution(AppDir(), c.Setup);
    TAppDM& dm = CreateDM();
    TScriptedLink link(dm);
    for (const auto& [host, ms] : c.Answers)
        link.ProbeMs.insert(QString::fromLatin1(host), ms);
    for (const auto& [host, code] : c.Errors)
        link.LoginError.insert(QString::fromLatin1(host), code);
    dm.SetLoginLink(&link);
    RememberedLine = c.Remembered;

    // Login both reads and writes line: it carries the request in and the chosen line out. Server
    // starts at -1, a value no row expects, so a success that leaves it unset fails the
    // comparison.
    int line = c.LineIn, server = -1;
    QString msg;
    const bool ok = dm.Login("C1001", "secret", c.AccountType, line, server, msg);

    EXPECT_EQ(ok, c.Ok);
    QStringList probes = c.Probes;
    // This row leaves its Probes empty and gets the long list here. It is found by the start of
    // its name, so renaming the row means changing this text as well.
    if (std::string(c.Name).rfind("three full rounds", 0) == 0)
        probes = FullSearchProbes();
    EXPECT_EQ(link.Probes, probes);
    EXPECT_EQ(link.Logins, c.Logins);
    // Also checked after a failed login: a line found by the automatic probe stays remembered even
    // when the password is then refused.
    EXPECT_EQ(RememberedLine, c.RememberedAfter);
    if (ok) {
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(server, c.Server);
        EXPECT_EQ(dm.Customer->bOnline, 1);
        // Ties the tick port to the server that accepted the login, not the one probed: after
        // falling back from server 2 to 3 it must be 203.
        EXPECT_EQ(dm.Config->Tick_Port, 200 + c.Server);
        EXPECT_EQ(dm.Config->TickCenter_Host, c.Line == 1 ? "histA" : "histB");
        EXPECT_TRUE(msg.isEmpty());
    } else {
        // The expected message is looked up by error number in the module's own resources, with
        // this text passed along as the fallback for that kind of error.
        const QString fallback = c.ErrorCode == ErrNetwork
            ? QString::fromUtf8("网络连接无效或操作超时网络连接无效或操作超时")
            : QString::fromUtf8("帐号或密码错误，登录失败.");
        EXPECT_EQ(msg, dm.Resources->GetResourceByNo(QString(), c.ErrorCode, fallback));
        EXPECT_FALSE(msg.isEmpty());
    }
    EXPECT_EQ(dm.Customer->CustId, "C1001");
    EXPECT_EQ(dm.Customer->itype, c.AccountType);
}

// GoogleTest allows only letters, digits and underscores in these names, so "a tie goes to B"
// becomes "a_tie_goes_to_B". Row names must still differ after the replacement.
INSTANTIATE_TEST_SUITE_P(Table, AppDMLoginTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.Name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

class AppDMLoginModeTest : public AppDMFixture { };

TEST_F(AppDMLoginModeTest, DebugModeProbesNothingAndUsesTheDebugAddresses)
{
    WriteDistribution(AppDir(), FiveServers);
    // The host and port here differ from those in the distribution, so the recorded login shows
    // which source was used.
    WriteTextFile(AppDir() + "/CntConfig.ini", "[SvrConfig]\nKVX_Host=dbghost\nTrade_Port=555\n");
    DebugMode = true;
    TAppDM& dm = CreateDM();
    TScriptedLink link(dm);
    dm.SetLoginLink(&link);
    int line = 2, server = 0;
    QString msg;
    EXPECT_TRUE(dm.Login("C1001", "secret", TAppDM::atLive, line, server, msg));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(server, 1);
    EXPECT_TRUE(link.Probes.isEmpty());
    EXPECT_EQ(link.Logins, QStringList { "dbghost:555" });

    link.LoginError.insert("dbghost", 20005);
    EXPECT_FALSE(dm.Login("C1001", "bad", TAppDM::atLive, line, server, msg));
    EXPECT_EQ(link.Logins.size(), 2); // no fallback in this mode
    EXPECT_FALSE(msg.isEmpty());
}

TEST_F(AppDMLoginModeTest, SecondAutomaticLoginReusesTheFoundLine)
{
    WriteDistribution(AppDir(), FiveServers);
    TAppDM& dm = CreateDM();
    TScriptedLink link(dm);
    link.ProbeMs = { { "a1", 9 }, { "b1", 2 } };
    dm.SetLoginLink(&link);
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(dm.Login("C1001", "secret", TAppDM::atPractice, line, server, msg));
    line = 0;
    ASSERT_TRUE(dm.Login("C1001", "secret", TAppDM::atPractice, line, server, msg));
    EXPECT_EQ(line, 2);
    // Still just the two probes of the first login; the second added none.
    EXPECT_EQ(link.Probes, (QStringList { "a1", "b1" }));
}

TEST_F(AppDMLoginModeTest, PasswordLeavesOnlyAsItsHash)
{
    WriteDistribution(AppDir(), FiveServers);
    TAppDM& dm = CreateDM();
    TScriptedLink link(dm);
    link.ProbeMs = { { "a1", 1 } };
    dm.SetLoginLink(&link);
    int line = 0, server = 0;
    QString msg;
    ASSERT_TRUE(dm.Login("C1001", "secret", TAppDM::atPractice, line, server, msg));
    // The plain password has 6 characters, so a length of 16 already shows that something else was
    // stored.
    EXPECT_EQ(dm.Customer->password.size(), 16);
    EXPECT_NE(dm.Customer->password, "secret");
}

} // namespace
