/*
 * Owns the program's long-lived objects and takes them from start-up through login and account
 * load to shutdown. Creation loads the distribution record first, then builds the objects, links
 * them by raw pointers and fills the settings. A login picks a line, writes the chosen server's
 * addresses into the shared settings and signs in through a replaceable network link. The account
 * load then fills the same record lists in a fixed order of requests, since later ones use values
 * fetched by earlier ones. Failures come back as false, mostly with a text for the user.
 */
#include "UAppDM.h"

#include "UStatements.h"

#include "ToolsUtils.h"
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UIPClientTrading.h"
#include "ULoginLink.h"
#include "UMails.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USoftDistribution.h"
#include "USysDebugLog.h"
#include "UTickContainer.h"
#include "UTradeMessages.h"
#include "UUpdaterInstall.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

const char* const kLoginFailedText = "帐号或密码错误，登录失败.";
const char* const kNetworkText = "网络连接无效或操作超时网络连接无效或操作超时";
const char* const kUnknownText = "未知的错误.";

constexpr int kServerCount = 5;
constexpr int kSearchRounds = 3;
// Eight requests report steps 1 to 8; LoadAccountData reports 9 itself once they have all
// succeeded, so progress reaches the announced maximum only on success.
constexpr int kLoadSteps = 9;

TAppDM* GAppDM = nullptr;

bool IsSet(const QString& host)
{
    return !host.isEmpty();
}

// Decides whether LiveFallback may go on to another server. A failure with any other code ends the
// login at once and is the one shown to the user.
bool IsFallbackError(int code)
{
    return code == 20003 || code == ErrNetwork;
}

// The language file must be a plain file name in the program folder: the
// setting comes from a file a person can edit.
bool IsBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The login's network side on the data module's own session.
class TSessionLoginLink final : public ILoginLink {
public:
    explicit TSessionLoginLink(TAppDM& dm) : FDM(dm) { }

    bool ProbeHost(const QString& host, int port, quint32& elapsedMs) override
    {
        // A temporary connection does the probing, so the session in FDM.Trading is left as it is.
        // It goes through the same proxy settings from Config, and ProbeReplyTimeout is read
        // afresh for each probe.
        TIPClientTrading probe;
        probe.ReplyTimeout = FDM.ProbeReplyTimeout;
        probe.Compressed = true;
        probe.AutoReconnect = false;
        const TClientConfig& c = *FDM.Config;
        probe.FirewallType = quint8(c.ProxyIs);
        probe.FirewallHost = c.ProxyHost;
        probe.FirewallPort = c.ProxyPort;
        probe.FirewallUser = c.ProxyUser;
        probe.FirewallPassword = c.ProxyPassword;
        return probe.ProbeHost(host, port, elapsedMs);
    }

    bool Connect(bool reconnect) override
    {
        // A reconnect takes the old session down first, so that the connect below starts anew
        // after ConnectServer has changed the addresses. Without the flag a session that is
        // already up is not dropped here.
        if (reconnect)
            FDM.Trading->SetConnected(false);
        FDM.Trading->SetConnected(true);
        return FDM.Trading->IsConnected();
    }

    bool CustomerLogin(TCustomerItem& customer, int& errorCode) override
    {
        return FDM.Trading->CustomerLogin(customer, errorCode);
    }

private:
    TAppDM& FDM;
};

} // namespace

TAppDM* AppDM()
{
    return GAppDM;
}

// The pointer is only borrowed: the caller keeps ownership, and the module's destructor clears it
// if it is still the registered one.
void SetAppDM(TAppDM* dm)
{
    GAppDM = dm;
}

TAppDM::TAppDM(const QString& appDir, QObject* owner)
    : QObject(owner)
    , FAppDir(appDir.isEmpty() ? GetAppDir() : StripTrailingBackslash(appDir))
{
}

// Works after an explicit DataModuleDestroy too: the second pass finds null pointers, and
// resetting those does nothing.
TAppDM::~TAppDM()
{
    DataModuleDestroy();
    if (GAppDM == this)
        GAppDM = nullptr;
}

// ---- start-up and shut-down

bool TAppDM::DataModuleCreate(QString* error)
{
    // The record must be loaded first because LoadSettings copies its addresses. After a failed
    // load Distribution itself is set, but Customer and Trading are still null, which the null
    // tests in the public methods catch.
    Distribution = std::make_unique<TSoftDistribution>();
    if (!Distribution->LoadFromFile(FAppDir + QStringLiteral("/Distribution.dst"), error))
        return false;
    InstallUpdater();
    CreateObjects();
    WireObjects();
    LoadSettings();
    return true;
}

void TAppDM::InstallUpdater()
{
    TUpdaterInstall install(FAppDir);
    install.KillWaitMs = UpdaterKillWaitMs;
    install.SettleMs = UpdaterSettleMs;
    install.Run(); // a failure leaves the old updater; the terminal starts anyway
}

// Only builds the objects. WireObjects hands out their raw pointers, so every one of them must
// exist before it runs.
void TAppDM::CreateObjects()
{
    Config = std::make_unique<TClientConfig>(FAppDir);
    Resources = std::make_unique<TSYSResources>();
    Customer = std::make_unique<TCustomerItem>();
    SysParams = std::make_unique<TSYSParams>();
    RootCompany = std::make_unique<TCompanyItem>();
    Company = std::make_unique<TCompanyItem>();
    CompParams = std::make_unique<TCompParams>();
    Products = std::make_unique<TProducts>();
    OpenBills = std::make_unique<TCustBills>(false);
    PendBills = std::make_unique<TCustBills>(true);
    Historys = std::make_unique<TCustHistorys>();
    Mails = std::make_unique<TMails>();
    TickContainer = std::make_unique<TTickContainer>();
    Trading = std::make_unique<TClientTrading>();
}

void TAppDM::WireObjects()
{
    // These are borrowed pointers, set once. From here on the objects must be refilled in place,
    // as the load requests do with *Products or *OpenBills; replacing one would leave the others
    // pointing at freed memory.
    OpenBills->Products = Products.get();
    PendBills->Products = Products.get();
    Customer->OpenBills = OpenBills.get();
    Customer->PendingBills = PendBills.get();
    TClientTrading& t = *Trading;
    t.Config = Config.get();
    t.CompParams = CompParams.get();
    t.Products = Products.get();
    t.Company = Company.get();
    t.Customer = Customer.get();
    t.SYSParams = SysParams.get();
    t.Resources = Resources.get();
    t.TickContainer = TickContainer.get();
    t.OpenBills = OpenBills.get();
    t.PendBills = PendBills.get();
    t.Historys = Historys.get();
    t.Mails = Mails.get();
    // Copied once, so a changed SessionReplyTimeout has to be set before DataModuleCreate to take
    // effect here.
    t.ReplyTimeout = SessionReplyTimeout;
}

void TAppDM::LoadSettings()
{
    // The settings are read first so that, outside debug mode, the distribution's addresses
    // overwrite whatever was loaded. In debug mode the loaded addresses stand.
    Config->Load(DebugMode);
    if (!DebugMode) {
        // Server 1 on its A line until the login picks the real addresses.
        Config->KVX_Host = Distribution->TradeHost;
        Config->Trade_Port = Distribution->TradePort;
        Config->Tick_Port = Distribution->TickPort;
        Config->TickCenter_Host = Distribution->DataHost;
        Config->TickCenter_Port = Distribution->DataPort;
    }
    LoadLanguageTable();
    DesignMode = Config->ReadDesignMode();
}

void TAppDM::LoadLanguageTable()
{
    const QString name = Config->SYSResourceFile;
    if (!IsBareFileName(name)) {
        DebugLog(QStringLiteral("TAppDM: language file name refused: ") + name);
        return;
    }
    // The name is set even when the file does not exist, because DataModuleDestroy saves to it in
    // design mode. A refused name never gets this far.
    Resources->SetFileName(FAppDir + QLatin1Char('/') + name);
    if (QFile::exists(Resources->FileName()))
        Resources->LoadFromFile();
}

// The text table is saved while Resources still exists. The tick container goes first of all,
// since it was given raw pointers to the product and bill lists as observers.
void TAppDM::DataModuleDestroy()
{
    if (DesignMode && Resources && !Resources->FileName().isEmpty())
        Resources->SaveToFile();
    // The session goes before the lists it fills; no logout is sent.
    TickContainer.reset();
    Distribution.reset();
    Trading.reset();
    Config.reset();
    Customer.reset();
    SysParams.reset();
    RootCompany.reset();
    Company.reset();
    Products.reset();
    CompParams.reset();
    OpenBills.reset();
    PendBills.reset();
    Resources.reset();
    Mails.reset();
    Historys.reset();
    FSessionLink.reset();
}

// ---- feed and account

void TAppDM::StartTickFeed(bool active)
{
    if (!TickContainer)
        return;
    // Address and proxy are copied at each activation, so the feed must be started after the login
    // has put the chosen host into Config. Switching off leaves them untouched.
    if (active && Config) {
        TickContainer->Host = Config->KVX_Host;
        TickContainer->Port = Config->Tick_Port;
        TickContainer->ProxyType = Config->ProxyIs;
        TickContainer->ProxyHost = Config->ProxyHost;
        TickContainer->ProxyPort = Config->ProxyPort;
        TickContainer->ProxyUser = Config->ProxyUser;
        TickContainer->ProxyPassword = Config->ProxyPassword;
    }
    TickContainer->SetActive(active);
}

void TAppDM::RegisterTickTargets()
{
    if (!TickContainer)
        return;
    TickContainer->AddObserver(Products.get());
    TickContainer->AddObserver(OpenBills.get());
    TickContainer->AddObserver(PendBills.get());
}

bool TAppDM::RefreshAccount()
{
    if (!Customer || !Trading)
        return false;
    return Trading->RequestAccountRefresh(Customer->CustId);
}

double TAppDM::TradeDayEnd()
{
    // 04:30 as a fraction of a day: 270 / 1440 = 0.1875. It is smaller than TradeDayStart's 0.25
    // (06:00), so a caller cannot expect start < end within one date.
    return (4 * 60 + 30) / (24.0 * 60);
}

double TAppDM::TradeDayStart()
{
    return 6 / 24.0;
}

QString TAppDM::ErrorText(int code, const char* defaultUtf8, const QString& kind) const
{
    // Before creation there is no Resources, and the built-in text is returned as it is; Login
    // relies on this when called too early.
    const QString text = QString::fromUtf8(defaultUtf8);
    return Resources ? Resources->GetErrorText(kind, code, text) : text;
}

// ---- lines and servers

ILoginLink& TAppDM::Link()
{
    // An installed link takes precedence on every call. The session's own link is made on first
    // need and then reused.
    if (FLoginLink)
        return *FLoginLink;
    if (!FSessionLink)
        FSessionLink = std::make_unique<TSessionLoginLink>(*this);
    return *FSessionLink;
}

TAppDM::TServer TAppDM::ServerOf(int serverNo) const
{
    const TSoftDistribution& d = *Distribution;
    // Both lines of a server share its ports. A number outside 1 to 5 gives empty hosts and zero
    // ports rather than an error.
    switch (serverNo) {
    case 1: return { d.TradeHost, d.TradeHostB, d.TradePort, d.TickPort };
    case 2: return { d.TradeHost2, d.TradeHost2B, d.TradePort2, d.TickPort2 };
    case 3: return { d.TradeHost3, d.TradeHost3B, d.TradePort3, d.TickPort3 };
    case 4: return { d.TradeHost4, d.TradeHost4B, d.TradePort4, d.TickPort4 };
    case 5: return { d.TradeHost5, d.TradeHost5B, d.TradePort5, d.TickPort5 };
    default: return {};
    }
}

bool TAppDM::ProbeLine(const QString& host, int port)
{
    quint32 elapsed = 0;
    return Link().ProbeHost(host, port, elapsed);
}

bool TAppDM::ProbeLinePair(const QString& hostA, const QString& hostB, int port, int& line)
{
    line = 0;
    if (hostA == hostB) {
        line = 1;
        return true;
    }
    quint32 msA = 0, msB = 0;
    const bool a = Link().ProbeHost(hostA, port, msA);
    const bool b = Link().ProbeHost(hostB, port, msB);
    if (a && b)
        line = msA < msB ? 1 : 2; // a tie goes to B
    else if (a)
        line = 1;
    else if (b)
        line = 2;
    return line != 0;
}

void TAppDM::ConnectServer(const QString& tradeHost, int tradePort, int tickPort, const QString& dataHost,
    int dataPort)
{
    // All five values must be in Config before the connect. They also stay there afterwards, which
    // is how StartTickFeed finds the trading host of the current login.
    Config->KVX_Host = tradeHost;
    Config->Trade_Port = tradePort;
    Config->Tick_Port = tickPort;
    Config->TickCenter_Host = dataHost;
    Config->TickCenter_Port = dataPort;
    // A failed connect shows in the login that follows, which tries again.
    Link().Connect(true);
}

bool TAppDM::ConnectServerNo(int serverNo, int line, int& errorCode)
{
    const TServer s = ServerOf(serverNo);
    const TSoftDistribution& d = *Distribution;
    ConnectServer(line == 1 ? s.HostA : s.HostB, s.TradePort, s.TickPort, line == 1 ? d.DataHost : d.DataHost2,
        d.DataPort);
    errorCode = 0;
    return Link().CustomerLogin(*Customer, errorCode);
}

// ---- login

bool TAppDM::Login(const QString& user, const QString& password, uint8_t accountType, int& lineNo, int& serverNo,
    QString& msg)
{
    if (!Distribution || !Customer) {
        msg = ErrorText(0, kLoginFailedText, kLoginErrorTexts);
        return false;
    }
    // The credentials go into the shared Customer before any connection is made, because both
    // login paths pass that object to CustomerLogin.
    Customer->CustId = user;
    Customer->password = PasswordHash16(password);
    Customer->itype = accountType;
    if (DebugMode)
        return DebugLogin(lineNo, serverNo, msg);
    int line = ChooseLine(lineNo, accountType);
    if (line == 0 && !SearchServers(line)) {
        msg = ErrorText(ErrNetwork, kNetworkText);
        return false;
    }
    int errorCode = 0;
    if (!LoginServers(accountType, line, serverNo, errorCode)) {
        msg = ErrorText(errorCode, kLoginFailedText, kLoginErrorTexts);
        return false;
    }
    Customer->bOnline = 1;
    lineNo = line;
    return true;
}

bool TAppDM::DebugLogin(int& lineNo, int& serverNo, QString& msg)
{
    Link().Connect(true);
    int errorCode = 0;
    if (!Link().CustomerLogin(*Customer, errorCode)) {
        msg = ErrorText(errorCode, kLoginFailedText, kLoginErrorTexts);
        return false;
    }
    Customer->bOnline = 1;
    lineNo = 0;
    serverNo = 1;
    return true;
}

// Tries the requested line, then the remembered one, then a probe of both lines, and returns 0 if
// none of these gives a line. Practice accounts are probed on server 1, live ones on server 2.
int TAppDM::ChooseLine(int lineNo, uint8_t accountType)
{
    const TServer s1 = ServerOf(1), s2 = ServerOf(2);
    const bool practice = accountType == atPractice;
    const bool liveWith2 = accountType == atLive && IsSet(s2.HostA);
    if (lineNo != 0) {
        // Starts as true so that an account with no server to probe, such as a live one without a
        // server 2 host, keeps the requested line unprobed.
        bool answered = true;
        if (practice)
            answered = ProbeLine(lineNo == 1 ? s1.HostA : s1.HostB, s1.TradePort);
        else if (liveWith2)
            answered = ProbeLine(lineNo == 1 ? s2.HostA : s2.HostB, s2.TradePort);
        if (answered)
            return lineNo;
        // The chosen line is down: choose automatically.
    }
    if (RememberedLine != 0)
        return RememberedLine;
    int line = 0;
    bool found = false;
    if (practice)
        found = ProbeLinePair(s1.HostA, s1.HostB, s1.TradePort, line);
    else if (liveWith2)
        found = ProbeLinePair(s2.HostA, s2.HostB, s2.TradePort, line);
    // Only a successful pair probe is remembered. A line found by SearchServers is not, so the
    // next automatic login probes again.
    if (found)
        RememberedLine = line;
    return line;
}

// False only when every round probed all five servers without an answer;
// a round that stops at an unset server ends the search with line 0.
bool TAppDM::SearchServers(int& line)
{
    line = 0;
    for (int round = 0; round < kSearchRounds; ++round) {
        // Only the line number is passed back, not which server answered: LoginServers still
        // starts at the account's own server. At worst this makes 3 x 5 x 2 = 30 probes.
        for (int n = 1; n <= kServerCount; ++n) {
            const TServer s = ServerOf(n);
            if (n > 1 && !IsSet(s.HostA))
                return true;
            if (ProbeLinePair(s.HostA, s.HostB, s.TradePort, line))
                return true;
        }
    }
    return false;
}

bool TAppDM::LoginServers(uint8_t accountType, int line, int& serverNo, int& errorCode)
{
    errorCode = 0;
    // Blanks are trimmed here, so a host made only of spaces counts as unset and the live account
    // goes to server 1, without fallback.
    const bool liveWith2 = accountType == atLive && !TrimBlanks(ServerOf(2).HostA).isEmpty();
    if (accountType == atPractice || (accountType == atLive && !liveWith2)) {
        if (!ConnectServerNo(1, line, errorCode))
            return false;
        serverNo = 1;
        return true;
    }
    // errorCode is still 0 here, so Login looks up code 0 with the login-failed text as default.
    if (!liveWith2)
        return false; // no such account type: nothing is connected
    if (ConnectServerNo(2, line, errorCode)) {
        serverNo = 2;
        return true;
    }
    return LiveFallback(line, serverNo, errorCode);
}

bool TAppDM::LiveFallback(int line, int& serverNo, int& errorCode)
{
    for (int n = 3; n <= kServerCount; ++n) {
        // errorCode enters with server 2's failure and is replaced by each attempt. If server 2
        // gives 20003 and server 3 some other code, the loop stops before server 4 and that last
        // code is reported. A skipped server leaves the code unchanged.
        if (!IsFallbackError(errorCode))
            return false;
        const QString host = ServerOf(n).HostA;
        // Server 5 needs a host of at least five characters; a shorter one is skipped like an
        // empty one.
        const bool usable = n == 5 ? host.length() > 4 : IsSet(host);
        if (!usable)
            continue;
        if (ConnectServerNo(n, line, errorCode)) {
            serverNo = n;
            return true;
        }
    }
    return false;
}

// ---- account load

bool TAppDM::LoadStep(int step, QString& msg, const TStepEvent& onProgress,
    const std::function<bool(QString&)>& request)
{
    // Progress is reported before each try, so a listener can see the same step several times. The
    // text is cleared each time to keep an earlier try's message out of the result. With
    // LoadAttempts at 0 the request is never sent and the step fails.
    for (int attempt = 0; attempt < LoadAttempts; ++attempt) {
        if (onProgress)
            onProgress(this, step);
        msg.clear();
        if (request(msg))
            return true;
    }
    // Some requests write no text; the person still gets one.
    if (msg.isEmpty())
        msg = ErrorText(ErrUnknown, kUnknownText);
    DebugLogFmt("TAppDM: account load step %d failed: %s", step, msg);
    return false;
}

bool TAppDM::RunLoadSteps(QString& msg, const TStepEvent& onProgress)
{
    TClientTrading& t = *Trading;
    const auto step = [&](int n, const std::function<bool(QString&)>& request) {
        return LoadStep(n, msg, onProgress, request);
    };
    // The && chain stops at the first step that fails for good. The order matters: step 1 sets
    // PendBillUseMrg for step 3, and step 3 supplies the CompId that steps 4 and 6 ask for. Steps
    // 7 and 8 give no text, so LoadStep supplies the general one.
    return step(1, [&](QString& m) {
        if (!t.GetSysParams(*SysParams, m))
            return false;
        PendBillUseMrg = SysParams->GetIntParam(QStringLiteral("PendBillUseMrg"), 0);
        BatchCloseAll = SysParams->GetBoolParam(QStringLiteral("BatchCloseAll"), false);
        return true;
    }) && step(2, [&](QString& m) { return t.GetCompany(QStringLiteral("root"), *RootCompany, m); }) &&
        step(3, [&](QString& m) {
            if (!t.GetCustomer(Customer->CustId, *Customer, m))
                return false;
            Customer->IncludePendingMargin = PendBillUseMrg == 1;
            return true;
        }) &&
        step(4, [&](QString& m) { return t.GetCompany(Customer->CompId, *Company, m); }) &&
        step(5, [&](QString& m) { return t.GetProducts(*Products, m); }) &&
        step(6, [&](QString& m) { return t.GetCompParams(Customer->CompId, *CompParams, m); }) &&
        step(7, [&](QString&) { return t.QueryBillsByState(Customer->CustId, 1, *OpenBills); }) &&
        step(8, [&](QString&) { return t.QueryBillsByState(Customer->CustId, 2, *PendBills); });
}

void TAppDM::DropUntradableProducts()
{
    TQMLocker lock(*Products);
    // Runs backwards because a deletion shifts the later items down: after removing index 2,
    // indexes 1 and 0 still name the items not yet checked. It needs the customer, products and
    // company parameters, so it can run only after the load steps.
    for (int i = Products->Count() - 1; i >= 0; --i)
        if (!CompParams->CanTrade(Customer->CompId, Products->GetItem(i)->Symbol))
            Products->Delete(i);
}

// The customer came at step 3, its orders only at steps 7 and 8: without this
// the figures stay those of an account without orders until a tick moves one.
void TAppDM::RecalcLoadedAccount()
{
    if (!Customer || !Trading)
        return;
    // The figures are recalculated before the signal, so its receivers read finished values.
    Customer->RecalcAccount(false);
    Q_EMIT Trading->OnCustomerChange(Trading.get());
}

bool TAppDM::LoadAccountData(QString& msg, const TMaxEvent& onSetMax, const TDoneEvent& onDone,
    const TStepEvent& onProgress)
{
    if (!Trading) {
        msg = ErrorText(ErrUnknown, kUnknownText);
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    if (onSetMax)
        onSetMax(this, kLoadSteps);
    // On failure onDone is not called, and whatever the earlier steps loaded stays in the lists.
    if (!RunLoadSteps(msg, onProgress))
        return false;
    // The last step is reported before the product list is trimmed and the account recalculated;
    // only onDone tells the caller that the data is ready.
    if (onProgress)
        onProgress(this, kLoadSteps);
    DropUntradableProducts();
    RecalcLoadedAccount();
    if (onDone)
        onDone(this);
    DebugLogFmt("0000000   %d", int(clock.elapsed()));
    return true;
}

bool TAppDM::PrepareRegistration(QString& msg)
{
    if (!Distribution || !Trading) {
        msg = ErrorText(ErrNetwork, kNetworkText);
        return false;
    }
    // Registration uses server 1 only, on whichever line answers. Debug mode skips this and keeps
    // the addresses in Config.
    if (!DebugMode) {
        const TServer s1 = ServerOf(1);
        int line = 0;
        if (!ProbeLinePair(s1.HostA, s1.HostB, s1.TradePort, line)) {
            msg = ErrorText(ErrNetwork, kNetworkText);
            return false;
        }
        // The old session is dropped here because Connect(false) below does not do it; otherwise a
        // link to the previous server could still be up when the addresses change.
        Trading->SetConnected(false);
        Config->KVX_Host = line == 1 ? s1.HostA : s1.HostB;
        Config->Trade_Port = s1.TradePort;
        Config->Tick_Port = s1.TickPort;
        Config->TickCenter_Host = line == 1 ? Distribution->DataHost : Distribution->DataHost2;
        Config->TickCenter_Port = Distribution->DataPort;
    }
    // The registration form sends its request next: a link that is not up
    // is reported now rather than as a silent success.
    if (!Link().Connect(false)) {
        msg = ErrorText(ErrNetwork, kNetworkText);
        return false;
    }
    return true;
}

// Hands out borrowed pointers only, so the result must not be kept beyond DataModuleDestroy.
TStatementAccount TAppDM::StatementAccount() const
{
    TStatementAccount a;
    a.RootCompany = RootCompany.get();
    a.Customer = Customer.get();
    a.OpenBills = OpenBills.get();
    a.PendBills = PendBills.get();
    a.Products = Products.get();
    return a;
}

void TAppDM::ShowCustomerStatement(double fromDate, double toDate)
{
    // Without a session or an installed view the call does nothing and reports nothing.
    if (!Trading || !FStatementView)
        return;
    TSessionStatementQueries<TClientTrading> queries(*Trading);
    TStatementBuilder(queries, StatementAccount()).ShowCustomerStatement(fromDate, toDate, *FStatementView, DesignMode);
}

void TAppDM::ShowActivityStatement(double fromDate, double toDate)
{
    if (!Trading || !FStatementView)
        return;
    // The query adapter is a named local so that it outlives the builder, which exists only for
    // the next statement.
    TSessionStatementQueries<TClientTrading> queries(*Trading);
    TStatementBuilder(queries, StatementAccount()).ShowActivityStatement(fromDate, toDate, *FStatementView, DesignMode);
}
