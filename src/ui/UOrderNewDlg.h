/*
 * Declares the dialog for a new order, which is set up by an entry operation, submitted once its
 * record passes validation and finished by a receipt. The record being sent and the chosen symbol
 * are its private state, while the controls are public members created in the constructor. A
 * caller uses ShowMarket or ShowPending for a modal run, or a Prepare method followed by
 * SubmitOrder to drive the steps itself.
 */
#pragma once
#include "UBaseDlgEx.h"
#include "UOrderNewRules.h"
#include "UTypes.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TCustBillItem;
class TPriceSpinEdit;
class TProductItem;

// Places a market or pending order for the logged-in customer, then waits on
// its own page for the server's receipt.
class TfrmOrderNewDlg : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    // The values are positions in PageControl1, and the first two are also the rows of cmbType, so
    // they cannot be renumbered alone.
    enum TPage { pgMarket = 0, pgPending = 1, pgWaiting = 2, pgFailed = 3, pgOK = 4 };

    TfrmOrderNewDlg(const TDialogContext& context, QWidget* owner);
    ~TfrmOrderNewDlg() override;

    // Entry operations: set up, run modally, true after a successful order.
    bool ShowMarket(const QString& symbol, TTradeType tradeType);
    bool ShowPending(const QString& symbol, TTradeType tradeType);
    // The set-up of the entry operations without the modal run.
    void PrepareMarket(const QString& symbol, TTradeType tradeType);
    // Ends on the market page instead when the DisablePendBill parameter is set.
    void PreparePending(const QString& symbol, TTradeType tradeType);

    // Shows the result of the order on the waiting page; a receipt that arrives on any other page
    // is logged and dropped.
    void OrderReceipt(const TOrderReceiptRec& receipt) override;

    // The order of the last submission; null before the first.
    const TCustBillItem* Bill() const { return FBill.get(); }
    // The selected product, looked up again on every use.
    TProductItem* Product() const;
    int CurrentPage() const;
    // Sends the order of the visible page. It returns nothing: CurrentPage() tells the outcome,
    // and an unchanged page means that a price was refused or no product was selected.
    void SubmitOrder();

    static constexpr unsigned RefusedColor = 255;
    static constexpr unsigned SellColor = 178506;
    static constexpr unsigned BuyColor = 3071;
    // Upper end of a price range whose bound is a minimum, where the product itself sets no upper
    // limit.
    static constexpr double UpperBound = 1000000;

protected:
    void InitDialog() override;
    void DoTickUpdate(TTickUpdateObserver* sender, const TTickRec& tick) override;
    // Runs after a product has been selected and found; an override should call this version,
    // which sets prices, amounts, steps and ranges.
    virtual void ShowProduct();

private:
    void BuildControls();
    QWidget* BuildMarketPage();
    QWidget* BuildPendingPage();
    void ConnectHandlers();
    void FillProducts();
    void FillQuantities();

    void SelectProduct(const QString& symbol);
    // The text is used for pgFailed only and ignored when empty. The window cannot be closed while
    // pgWaiting is shown.
    void ShowPage(int page, const QString& text = QString());
    void ShowPrices();
    void RefreshBounds();
    void SetBoundRange(TPriceSpinEdit* edit, double bound, bool isMinimum);
    bool BuildBill();
    // Needs a record from BuildBill; returns false without one.
    bool ValidateBill();
    void ApplyDisablePendBill();

    void cmbProChange();
    void cmbTypeChange();
    void cmbQtyChange();
    void cmbQty2Change();
    void chbStopClick();
    void chbLimitClick();
    void chbStop2Click();
    void chbLimit2Click();
    void btnOKClick();
    void RzButton6Click();
    void RzButton4Click();
    void rbSellClick();
    void rbSell0Click();
    void cmbPendTypeChange();
    void edtStopDownClick(TPriceSpinEdit* edit);
    void edtStopUpClick(TPriceSpinEdit* edit);
    void StepToRange(TPriceSpinEdit* edit);

    QString AmountText(const QComboBox* qty) const;
    double EntryDefault(bool sell, bool entryStop) const;
    void SetPendingEntry(bool sell, bool entryStop);
    QString PendingTypeName() const;
    QString ReceiptText(const TOrderReceiptRec& receipt) const;

public:
    // Symbols in the same order as the rows of cmbPro, so both must be filled together.
    QStringList ProductSymbols;

    // Controls by their design names.
    QLabel* Label20 = nullptr;
    QComboBox* cmbPro = nullptr;
    QComboBox* cmbType = nullptr;
    QLabel* lblTradeType = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QRadioButton* rbSell0 = nullptr;
    QRadioButton* rbBuy0 = nullptr;
    QLabel* lblSell0 = nullptr;
    QLabel* lblBuy0 = nullptr;
    QComboBox* cmbQty = nullptr;
    QLineEdit* edtAmount = nullptr;
    QCheckBox* chbStop = nullptr;
    TPriceSpinEdit* edtStop = nullptr;
    QLineEdit* edtStopHint = nullptr;
    QCheckBox* chbLimit = nullptr;
    TPriceSpinEdit* edtLimit = nullptr;
    QLineEdit* edtLimitHint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* RzButton2 = nullptr;
    QRadioButton* rbSell = nullptr;
    QRadioButton* rbBuy = nullptr;
    QLabel* lblSell = nullptr;
    QLabel* lblBuy = nullptr;
    QComboBox* cmbPendType = nullptr;
    QComboBox* cmbQty2 = nullptr;
    QLineEdit* edtAmount2 = nullptr;
    // Entry price of a pending order; 0 means not yet chosen and is replaced by the bound at the
    // next refresh.
    TPriceSpinEdit* edtStopLimit = nullptr;
    QLineEdit* edtStopLimitHint = nullptr;
    QCheckBox* chbStop2 = nullptr;
    TPriceSpinEdit* edtStop2 = nullptr;
    QLineEdit* edtStopHint2 = nullptr;
    QCheckBox* chbLimit2 = nullptr;
    TPriceSpinEdit* edtLimit2 = nullptr;
    QLineEdit* edtLimitHint2 = nullptr;
    QPushButton* RzButton1 = nullptr;
    QPushButton* RzButton3 = nullptr;
    QPushButton* RzButton4 = nullptr;
    QLabel* Label26 = nullptr;
    QPushButton* RzButton5 = nullptr;
    QLabel* Label27 = nullptr;
    QPushButton* RzButton6 = nullptr;

private:
    // Owned by the dialog and replaced at each submission, so a pointer obtained from Bill() is
    // valid only until the next one.
    std::unique_ptr<TCustBillItem> FBill;
    // Key of the selected product; it changes only in cmbProChange.
    QString FProductSymbol;
    bool FPendTypeDetached = false;
};
