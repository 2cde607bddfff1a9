#pragma once
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ILoginLink;
class TClientConfig;
class TClientTrading;
class TStatementView;
struct TStatementAccount;
class TCompanyItem;
class TCompParams;
class TCustBills;
class TCustHistorys;
class TCustomerItem;
class TMails;
class TProducts;
class TSoftDistribution;
class TSYSParams;
class TSYSResources;
class TTickContainer;

// Set by the program start from the "DEBUG" switch: server addresses come
// from "CntConfig.ini" and the login probes nothing.
inline bool DebugMode = false;
// The "Debug" value of the "Client" section of "CntConfig.ini": the text
// table is written back at exit.
inline bool DesignMode = false;
// The line an automatic probe of the account's own server found; later
// automatic logins of the same run take it without probing.
inline int RememberedLine = 0;

// The terminal's one data module: the distribution record, the settings, the
// trading session, the quote feed and every record list, wired to each other
// at creation and freed together at exit. Also the login and the account load.
class TAppDM final : public QObject {
public:
    enum TAccountType : uint8_t { atPractice = 0, atLive = 1 };

    using TMaxEvent = std::function<void(TAppDM* sender, int max)>;
    using TStepEvent = std::function<void(TAppDM* sender, int step)>;
    using TDoneEvent = std::function<void(TAppDM* sender)>;

    // AppDir: the program folder (empty: the running program's own).
    explicit TAppDM(const QString& appDir = QString(), QObject* owner = nullptr);
    ~TAppDM() override;

    // The start-up sequence. False when the distribution record does not
    // load (Error names the file); nothing else is created then.
    bool DataModuleCreate(QString* error = nullptr);
    // Writes the text table back in design mode, then frees everything.
    void DataModuleDestroy();

    // Owned, in declaration order; null before DataModuleCreate.
    std::unique_ptr<TSoftDistribution> Distribution;
    std::unique_ptr<TClientConfig> Config;
    std::unique_ptr<TClientTrading> Trading;
    std::unique_ptr<TCompParams> CompParams;
    std::unique_ptr<TProducts> Products;
    std::unique_ptr<TCompanyItem> RootCompany;
    std::unique_ptr<TCompanyItem> Company;
    std::unique_ptr<TCustomerItem> Customer;
    std::unique_ptr<TSYSParams> SysParams;
    std::unique_ptr<TCustBills> OpenBills;
    std::unique_ptr<TCustBills> PendBills;
    std::unique_ptr<TCustHistorys> Historys;
    std::unique_ptr<TMails> Mails;
    std::unique_ptr<TSYSResources> Resources;
    std::unique_ptr<TTickContainer> TickContainer;
    int PendBillUseMrg = 0;
    bool BatchCloseAll = false;

    // Timeouts; tests shorten them.
    int SessionReplyTimeout = 25000;
    int ProbeReplyTimeout = 1000;
    // Times of a running updater that is replaced at start-up.
    int UpdaterKillWaitMs = 5000;
    int UpdaterSettleMs = 500;
    // Tries of each account-load request.
    int LoadAttempts = 3;

    const QString& AppDir() const { return FAppDir; }

    // The quote feed at the trading host of the current login.
    void StartTickFeed(bool active);
    // Products, open positions, pending orders, in this order.
    void RegisterTickTargets();
    // One-way account refresh for the logged-in customer.
    bool RefreshAccount();
    // Trading day bounds handed to the charts (times of day).
    static double TradeDayEnd();
    static double TradeDayStart();

    bool Login(const QString& user, const QString& password, uint8_t accountType, int& lineNo, int& serverNo,
        QString& msg);
    bool LoadAccountData(QString& msg, const TMaxEvent& onSetMax = {}, const TDoneEvent& onDone = {},
        const TStepEvent& onProgress = {});
    bool PrepareRegistration(QString& msg);

    // Account statements over [FromDate, ToDate]: the preview, or the
    // designer in design mode, through the view the program installs.
    void ShowCustomerStatement(double fromDate, double toDate);
    void ShowActivityStatement(double fromDate, double toDate);
    void SetStatementView(TStatementView* view) { FStatementView = view; }

    // Replaces the network side of the login (not owned; null: the session).
    void SetLoginLink(ILoginLink* link) { FLoginLink = link; }

private:
    struct TServer {
        QString HostA, HostB;
        int TradePort = 0, TickPort = 0;
    };

    void CreateObjects();
    void WireObjects();
    void LoadSettings();
    void LoadLanguageTable();
    void InstallUpdater();

    ILoginLink& Link();
    TServer ServerOf(int serverNo) const;
    bool ProbeLine(const QString& host, int port);
    bool ProbeLinePair(const QString& hostA, const QString& hostB, int port, int& line);
    void ConnectServer(const QString& tradeHost, int tradePort, int tickPort, const QString& dataHost, int dataPort);
    bool ConnectServerNo(int serverNo, int line, int& errorCode);

    bool DebugLogin(int& lineNo, int& serverNo, QString& msg);
    int ChooseLine(int lineNo, uint8_t accountType);
    bool SearchServers(int& line);
    bool LoginServers(uint8_t accountType, int line, int& serverNo, int& errorCode);
    bool LiveFallback(int line, int& serverNo, int& errorCode);

    bool LoadStep(int step, QString& msg, const TStepEvent& onProgress, const std::function<bool(QString&)>& request);
    bool RunLoadSteps(QString& msg, const TStepEvent& onProgress);
    void DropUntradableProducts();
    void RecalcLoadedAccount();

    QString ErrorText(int code, const char* defaultUtf8, const QString& kind = QString()) const;

    TStatementAccount StatementAccount() const;

    QString FAppDir;
    ILoginLink* FLoginLink = nullptr;
    TStatementView* FStatementView = nullptr;
    std::unique_ptr<ILoginLink> FSessionLink;
};

// The program's data module; null until the program start sets it.
TAppDM* AppDM();
void SetAppDM(TAppDM* dm);
