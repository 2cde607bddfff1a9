#pragma once
#include "UBaseDlgEx.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QStackedWidget;
class TCustBillItem;
class TPriceSpinEdit;
class TProductItem;

// Works on one open position: closes all or part of it (one-way order, the
// result arrives as a receipt on its own page) or changes its stop and limit
// (a request waited for inside the button handler). It works on its own copy
// of the position, refreshed by BillId while the position is still listed.
class TfrmOrderSellDlg final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    enum TPage { pgClose = 0, pgUpdate = 1, pgWaiting = 2, pgFailed = 3, pgOK = 4 };

    TfrmOrderSellDlg(const TDialogContext& context, QWidget* owner);
    ~TfrmOrderSellDlg() override;

    // Entry operations: false without a window when the position is not
    // listed (or its product is not tradable); otherwise the modal run, true
    // after a successful close or change.
    bool ShowClose(const QString& billId);
    bool ShowStopLimit(const QString& billId);
    // Their set-up without the modal run; false as above.
    bool PrepareClose(const QString& billId);
    bool PrepareStopLimit(const QString& billId);

    void OrderReceipt(const TOrderReceiptRec& receipt) override;

    // The dialog's copy of the position and the last closing order.
    const TCustBillItem& Bill() const { return *FBill; }
    const TCustBillItem& CloseBill() const { return *FCloseBill; }
    // The position's product, looked up again on every use; null when none.
    TProductItem* Product() const;
    int CurrentPage() const;

    void SubmitClose();
    void SubmitModify();

    static constexpr unsigned RefusedColor = 255;
    static constexpr unsigned SellColor = 178506;
    static constexpr unsigned BuyColor = 3071;
    static constexpr double UpperBound = 1000000;

protected:
    void InitDialog() override;
    void DoTickUpdate(TTickUpdateObserver* sender, const TTickRec& tick) override;

private:
    void BuildControls();
    QWidget* BuildClosePage();
    QWidget* BuildUpdatePage();
    void ConnectHandlers();
    void FillProducts();

    bool FindPosition(const QString& billId);
    bool RefreshBill();
    void SelectProduct(const QString& symbol);
    void ShowPage(int page, const QString& text = QString());
    void FillFromBill();
    void FillQuantities();
    void ShowClosePrice();
    void RefreshBounds();
    void SetBoundRange(TPriceSpinEdit* edit, bool isStop);
    bool BuildCloseBill();
    bool ValidateStopLimit(double stop, double limit);
    QString AmountText(const QComboBox* qty) const;
    QString ReceiptText(const TOrderReceiptRec& receipt) const;

    void cmbTypeChange();
    void cmbQtyChange();
    void cmbQty2Change();
    void chbStop2Click();
    void chbLimit2Click();
    void btnOKClick();
    void btnOk2Click();
    void RzButton6Click();
    void RzButton4Click();

public:
    QStringList ProductSymbols;

    // Controls by their design names.
    QLabel* Label20 = nullptr;
    QComboBox* cmbPro = nullptr;
    QComboBox* cmbType = nullptr;
    QLabel* lblTradeType = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QLineEdit* sEdit2 = nullptr;
    QComboBox* cmbBS = nullptr;
    QLineEdit* RzEdit2 = nullptr;
    QLineEdit* edtCPrice = nullptr;
    QLineEdit* sEdit1 = nullptr;
    QComboBox* cmbQty = nullptr;
    QLineEdit* edtAmount = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* RzButton2 = nullptr;
    QComboBox* cmbBS2 = nullptr;
    QLineEdit* edtCPrice2 = nullptr;
    QComboBox* cmbQty2 = nullptr;
    QLineEdit* edtAmount2 = nullptr;
    QCheckBox* chbStop2 = nullptr;
    TPriceSpinEdit* edtStop2 = nullptr;
    QLineEdit* edtStopHint2 = nullptr;
    QCheckBox* chbLimit2 = nullptr;
    TPriceSpinEdit* edtLimit2 = nullptr;
    QLineEdit* edtLimitHint2 = nullptr;
    QPushButton* btnOk2 = nullptr;
    QPushButton* RzButton3 = nullptr;
    QPushButton* RzButton4 = nullptr;
    QLabel* Label26 = nullptr;
    QPushButton* RzButton5 = nullptr;
    QLabel* Label27 = nullptr;
    QPushButton* RzButton6 = nullptr;

private:
    std::unique_ptr<TCustBillItem> FBill;
    std::unique_ptr<TCustBillItem> FCloseBill;
    QString FBillId;
    QString FProductSymbol;
};
