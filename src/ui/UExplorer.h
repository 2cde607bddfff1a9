#pragma once
// The terminal's main window: quote boards, order and account grids, news,
// the chart area and the status line; the start-up timer and the tick road.

#include "UChartPanel.h"
#include "UStatusLine.h"
#include "UTickRec.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QWidget;
class TAppDM;
class TClientTrading;
class TExplorerActions;
class TfrmBroadcastDlg;
class TQMAccountInfoGrid;
class TQMHistOrderGrid;
class TQMOrderGridS;
class TQMPendOrderGridS;
class TQMRateGrid;
class TQMRSSNewsGrid;
class TTickUpdateObserver;

class TfrmExplorer final : public QMainWindow {
    Q_OBJECT
public:
    // Dm must outlive the window; Charts builds the chart area (empty: a
    // stand-in without charts).
    explicit TfrmExplorer(TAppDM& dm, const TChartPanelFactory& charts = {}, QWidget* owner = nullptr);
    ~TfrmExplorer() override;

    // Start-up delay; tests shorten it.
    static constexpr int kIdleDelayMs = 2000;
    static constexpr int kFirstChartPeriod = 30;

    std::unique_ptr<TTickUpdateObserver> Observer;
    TQMRateGrid* RateGrid = nullptr;
    TQMRateGrid* RefRateGrid = nullptr;
    TQMOrderGridS* OrderGrid = nullptr;
    TQMPendOrderGridS* PendGrid = nullptr;
    TQMAccountInfoGrid* AccountGrid = nullptr;
    TQMHistOrderGrid* HistGrid = nullptr;
    std::unique_ptr<IChartPanel> ChartMng;
    TQMRSSNewsGrid* NewsGrid = nullptr;
    QString SelectedSymbol;
    QString SelectedBillId;
    TfrmBroadcastDlg* BroadcastDlg = nullptr;

    // Form components.
    QTabWidget* pgTicks = nullptr;
    QWidget* tbsTick = nullptr;
    QWidget* tbsTickRef = nullptr;
    QWidget* pnChart = nullptr;
    QTabWidget* pgBottom = nullptr;
    QWidget* tbsTrade = nullptr;
    QWidget* tbsPendTrade = nullptr;
    QWidget* tbsHist = nullptr;
    QWidget* tbsNews = nullptr;
    QWidget* tbsAccount = nullptr;
    QDateEdit* dtHistStartDate = nullptr;
    QDateEdit* dtHistEndDate = nullptr;
    QTimeEdit* dtHistStartTime = nullptr;
    QTimeEdit* dtHistEndTime = nullptr;
    QPushButton* AdvGlowButton1 = nullptr;
    QPushButton* sButton2 = nullptr;
    TStatusLine* lblCustInfo = nullptr;
    QTimer Timer_Idle;
    QMenu* pmRate = nullptr;
    QMenu* pmOrderGrid = nullptr;
    QAction* miPay2 = nullptr;
    QAction* actTrade_New = nullptr;
    QAction* actTradePend_New = nullptr;
    QAction* actTrade_Close = nullptr;
    QAction* actTrade_StopLimitDel = nullptr;
    QAction* actTrade_CloseALL = nullptr;

    TAppDM& DM() const { return FDM; }

    void FormCreate();
    void FormShow();
    void Timer_IdleTimer();
    void TickUpdate(TTickUpdateObserver* Sender, const TTickRec* Tick);
    void UpdateStatusLine();
    void CheckRefBoard();
    void CustomerChanged(TClientTrading* Sender);
    void ProductsChanged(TClientTrading* Sender);
    void OpenBillsChanged(TClientTrading* Sender);
    void PendBillsChanged(TClientTrading* Sender);
    void HistoryChanged(TClientTrading* Sender);
    void MailsChanged(TClientTrading* Sender);
    void WMTerminate();
    // The trading link's state, shown at the head of the status line.
    void LinkDropped();
    void LinkRestored();
    bool LinkDown() const { return FLinkDown; }
    static void AppException(const std::exception& E);
    static void AppException(const QString& Message);

    QString BuildCaption() const;
    // The status line's text for the data module's customer.
    QString StatusLineText() const;
    // Empty while the trading link is up.
    QString LinkNotice() const;
    bool RefBoardShown() const { return FRefTabShown; }
    // True once the start-up timer ran.
    bool Started() const { return FStarted; }

    // Handlers wired here, the dialogs they open come with the actions.
    void SymbolSelected(QObject* Sender, const QString& Symbol);
    void SymbolTrade(QObject* Sender, const QString& Symbol, int TradeType);
    void SymbolNewChart(QObject* Sender, const QString& Symbol);
    void BillCloseTrade(QObject* Sender, const QString& BillId);
    void BillSelected(QObject* Sender, const QString& BillId, const QString& sType);
    void BillStopLimit(QObject* Sender, const QString& BillId, int Atptype);
    void BillPendView(QObject* Sender, const QString& BillId);

    // Counts of the trade handlers reached.
    int TradeRequests = 0;
    // Menus, tool bars and action handlers.
    std::unique_ptr<TExplorerActions> Actions;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout(const TChartPanelFactory& charts);
    QWidget* BuildHistPage();
    void BuildActions();
    void CreateBoards();
    void CreateOrderGrids();
    void CreateNewsAndCharts();
    void WireSession();
    void ApplyRights();
    void OpenFirstChart();

    TAppDM& FDM;
    bool FRefTabShown = true;
    bool FStarted = false;
    bool FShownOnce = false;
    bool FObserverRegistered = false;
    bool FLinkDown = false;
};
