#pragma once
#include "UBaseDlgEx.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TCustBillItem;
class TPriceSpinEdit;
class TProductItem;

// Shows one pending entry order and changes its stop and limit or cancels
// it; both requests are waited for inside the button handler. It works on
// its own copy of the order, refreshed by BillId while the order is listed,
// follows no ticks and never registers for receipts.
class TfrmOrderPendDlg final : public TfrmBaseDlgEx {
    Q_OBJECT
public:
    TfrmOrderPendDlg(const TDialogContext& context, QWidget* owner);
    ~TfrmOrderPendDlg() override;

    // Entry operation: false without a window when the order is not listed
    // (or its product is not tradable); otherwise the modal run, true after
    // a successful change or cancellation.
    bool ShowOrder(const QString& billId);
    // Its set-up without the modal run; false as above.
    bool PrepareOrder(const QString& billId);

    const TCustBillItem& Bill() const { return *FBill; }
    // The order's product, looked up again on every use; null when none.
    TProductItem* Product() const;

    static constexpr unsigned RefusedColor = 255;
    static constexpr double UpperBound = 10000000;

protected:
    void InitDialog() override;

private:
    void BuildControls();
    QWidget* BuildUpdatePage();
    void ConnectHandlers();
    void FillProducts();

    bool RefreshBill();
    void SelectProduct(const QString& symbol);
    void FillFromBill();
    void SetRanges();
    double NewStop() const;
    double NewLimit() const;
    bool ValidateStopLimit();
    QString AmountText() const;

    void cmbTypeChange();
    void cmbQty2Change();
    void chbStop2Click();
    void chbLimit2Click();
    void btnOk2Click();
    void RzButton1Click();
    // Sends one request with both buttons off; closes accepted when it
    // succeeds, shows the server's message otherwise.
    void RunRequest(const std::function<bool(QString&)>& request);

public:
    QStringList ProductSymbols;

    // Controls by their design names.
    QLabel* Label20 = nullptr;
    QComboBox* cmbPro = nullptr;
    QComboBox* cmbType = nullptr;
    QLabel* lblTradeType = nullptr;
    QStackedWidget* PageControl1 = nullptr;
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
    QPushButton* RzButton1 = nullptr;
    QPushButton* RzButton3 = nullptr;

private:
    std::unique_ptr<TCustBillItem> FBill;
    QString FBillId;
    QString FProductSymbol;
};
