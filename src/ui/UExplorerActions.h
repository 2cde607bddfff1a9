#pragma once
// What the user does in the main window: the handlers of its actions, menu
// items and buttons, the order dialogs its grids and boards ask for, the
// history search, the fund menus, the tool programs and the exit question.
// The window owns one; every dialog and opener is a member tests replace.

#include "UTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class IChartTools;
class QAction;
class TAppDM;
class TCustBills;
class TfrmExplorer;
class TRptStatementView;

class TExplorerActions final : public QObject {
    Q_OBJECT
public:
    // Window and data module must outlive the object.
    TExplorerActions(TfrmExplorer& window, TAppDM& dm);
    ~TExplorerActions() override;

    // The dialogs and openers; the defaults run the real ones.
    struct TOpeners {
        std::function<void(const QString& symbol, TTradeType type)> MarketOrder;
        std::function<void(const QString& symbol, TTradeType type)> PendingOrder;
        std::function<void(const QString& billId)> CloseOrder;
        std::function<void(const QString& billId)> StopLimit;
        std::function<void(const QString& billId)> PendView;
        std::function<void()> AccountInfo;
        std::function<void()> AccountPwd;
        std::function<void()> About;
        std::function<void()> Messages;
        // The statement range; true on OK.
        std::function<bool(double& fromDate, double& toDate)> StatementRange;
        // Activity: false for the customer statement, true for the activity one.
        std::function<void(bool activity, double fromDate, double toDate)> Statement;
        std::function<bool(double fromDate, double toDate)> HistoryQuery;
        std::function<void(const QString& url)> FundPage;
        // The address opener that puts "http://" in front where missing;
        // false when it refused the address.
        std::function<bool(const QString& url)> OpenUrl;
        // The system browser, for an address already checked.
        std::function<void(const QUrl& url)> ShellOpen;
        std::function<bool(const QString& program)> StartProgram;
        std::function<bool(const QString& text)> Confirm;
        // An information box over the window.
        std::function<void(const QString& text)> Inform;
    } Openers;
    // The real dialogs and openers of a window.
    static TOpeners DefaultOpeners(TfrmExplorer& window, TAppDM& dm);

    // The tool programs: keys of this section in "CntConfig.ini".
    static inline const QString kToolsSection = QStringLiteral("Tools");
    static inline const QString kCalculatorKey = QStringLiteral("Calculator");
    static inline const QString kNotepadKey = QStringLiteral("Notepad");
    QString CalculatorProgram;
    QString NotepadProgram;

    // Grid, board and chart events.
    void SymbolTrade(const QString& symbol, int tradeType);
    void SymbolNewChart(const QString& symbol);
    void BillCloseTrade(const QString& billId);
    void BillStopLimit(const QString& billId);
    void BillPendView(const QString& billId);

    // Which position "平仓" works on; empty for none.
    static QString CloseTarget(const QString& selected, TCustBills* open);
    // Which order "修改或删除订单" works on, and whether it is a pending one.
    struct TModifyTarget {
        QString BillId;
        bool Pending = false;
    };
    static TModifyTarget ModifyTarget(const QString& selected, TCustBills* open, TCustBills* pend);
    // The history range of the date and time fields, as date-times.
    void HistoryRange(double& fromDate, double& toDate) const;
    // The exit question's text.
    QString ExitQuestion() const;
    // What the user is told of a fund address that is not opened.
    static QString RefusedAddressText(const QString& url);

    // Handlers.
    void actAccountInfoExecute();
    void actTrade_NewExecute();
    void actTradePend_NewExecute();
    void actTrade_CloseExecute();
    void actTrade_StopLimitDelExecute();
    void actTrade_CloseALLExecute();
    void actAccountPwdExecute();
    void actAccountRefreshExecute();
    void actAccountRpt1Execute();
    void actAccountRpt2Execute();
    void actSysMessagesExecute();
    void actSysAboutExecute();
    void actSysExitExecute();
    void actChartExecute();
    void AdvGlowButton1Click();
    void miPayClick();
    void miPay2Click();
    void miCalcClick();
    void miNotepadClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadToolPrograms();
    void WireList1();
    void WireCharts();
    void WireMenus();
    void KeepArrowsOnChart();
    void Connect(const char* name, void (TExplorerActions::*handler)());
    QAction* Action(const char* name) const;
    IChartTools* Charts() const;
    // Frame commands run only while a chart is active.
    void OnActiveChart(const std::function<void(IChartTools&)>& command) const;
    void RunStatement(bool activity);
    void Route(int route, const QString& url);
    void StartTool(const QString& program);
    bool ProductTradable(const QString& symbol) const;

    TfrmExplorer& FWindow;
    TAppDM& FDM;
    std::unique_ptr<TRptStatementView> FStatementView;
};
