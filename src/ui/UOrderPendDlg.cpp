/*
 * Lets the user change the stop and limit of a pending order or cancel it. PrepareOrder copies the
 * order into FBill by its id, SelectProduct finds the product from its symbol, and FillFromBill
 * spreads both over the controls. The two request buttons refresh FBill and then go through
 * RunRequest, which waits for the answer and closes the dialog on success. Default prices are
 * measured from the order's own entry price, not from the market. FBillId must be set before
 * RefreshBill, and FProductSymbol before Product is of use.
 */
#include "UOrderPendDlg.h"

#include "ToolsUtils.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UDialogWidgets.h"
#include "UOrderDlgParts.h"
#include "UOrderModifyRules.h"
#include "UOrderNewRules.h"
#include "UPriceSpinEdit.h"
#include "UProducts.h"
#include "USysDebugLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

// The controls must exist before they are filled, and the handlers are connected last so that the
// filling here does not run them. Both price edits stay read-only until a ticked check box opens
// them.
TfrmOrderPendDlg::TfrmOrderPendDlg(const TDialogContext& context, QWidget* owner)
    : TfrmBaseDlgEx(context, owner), FBill(std::make_unique<TCustBillItem>())
{
    setObjectName(QStringLiteral("frmOrderPendDlg"));
    BuildControls();
    FormCreate();
    FillProducts();
    edtStop2->SetReadOnly(true);
    edtLimit2->SetReadOnly(true);
    if (TCustomerItem* c = AppCustomer())
        Label20->setText(c->CustId);
    ConnectHandlers();
}

// Defined here because the header only forward-declares TCustBillItem, and unique_ptr needs the
// complete type to delete it.
TfrmOrderPendDlg::~TfrmOrderPendDlg() = default;

// ---- controls

void TfrmOrderPendDlg::BuildControls()
{
    const TOrderDlgHead head = BuildOrderDlgHead(this, true);
    Label20 = head.Account;
    cmbPro = head.Product;
    cmbType = head.Type;
    lblTradeType = head.TradeType;
    PageControl1 = head.Pages;
    PageControl1->addWidget(BuildUpdatePage());
}

QWidget* TfrmOrderPendDlg::BuildUpdatePage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsUpdate");
    auto* g = new QGridLayout(page);
    const TUpdateRows rows = AddUpdateRows(page, g, QStringLiteral("类型:"), QStringLiteral("委托价格："));
    cmbBS2 = rows.Kind;
    edtCPrice2 = rows.Price;
    cmbQty2 = rows.Qty;
    edtAmount2 = rows.Amount;
    const TPriceRow stop = AddPriceRow(page, g, 2, QStringLiteral("止损:"), "chbStop2", "edtStop2", "edtStopHint2");
    chbStop2 = stop.Check;
    edtStop2 = stop.Edit;
    edtStopHint2 = stop.Hint;
    const TPriceRow limit
        = AddPriceRow(page, g, 3, QStringLiteral("止盈:"), "chbLimit2", "edtLimit2", "edtLimitHint2");
    chbLimit2 = limit.Check;
    edtLimit2 = limit.Edit;
    edtLimitHint2 = limit.Hint;
    btnOk2 = DlgButton(page, "btnOk2", QStringLiteral("修改委托"));
    RzButton1 = DlgButton(page, "RzButton1", QStringLiteral("取消委托"));
    RzButton3 = DlgButton(page, "RzButton3", QStringLiteral("取消"));
    g->addWidget(btnOk2, 4, 1);
    g->addWidget(RzButton1, 4, 2);
    g->addWidget(RzButton3, 4, 3);
    return page;
}

void TfrmOrderPendDlg::ConnectHandlers()
{
    // Qt emits activated for a user's choice and clicked for a user's click, not when code sets
    // the index or the check state. Code that does so must update the label or call the handler
    // itself.
    connect(cmbType, &QComboBox::activated, this, &TfrmOrderPendDlg::cmbTypeChange);
    connect(cmbQty2, &QComboBox::currentTextChanged, this, &TfrmOrderPendDlg::cmbQty2Change);
    connect(chbStop2, &QCheckBox::clicked, this, &TfrmOrderPendDlg::chbStop2Click);
    connect(chbLimit2, &QCheckBox::clicked, this, &TfrmOrderPendDlg::chbLimit2Click);
    connect(btnOk2, &QPushButton::clicked, this, &TfrmOrderPendDlg::btnOk2Click);
    connect(RzButton1, &QPushButton::clicked, this, &TfrmOrderPendDlg::RzButton1Click);
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfrmOrderPendDlg::InitDialog()
{
    const QSignalBlocker typeBlocker(cmbType);
    cmbType->clear();
    cmbType->addItem(GetResource(QStringLiteral("PendingBill"), QStringLiteral("挂单")));
    const QSignalBlocker kindBlocker(cmbBS2);
    cmbBS2->clear();
    // FillFromBill computes an index into this list, so the order is fixed: sells at 0 and 1, buys
    // at 2 and 3, EL before ES in each pair.
    cmbBS2->addItems({ GetResource(QStringLiteral("SellEL"), QStringLiteral("卖出止盈")),
        GetResource(QStringLiteral("SellES"), QStringLiteral("卖出止损")),
        GetResource(QStringLiteral("BuyEL"), QStringLiteral("买入止盈")),
        GetResource(QStringLiteral("BuyES"), QStringLiteral("买入止损")) });
    cmbType->setCurrentIndex(0);
    cmbBS2->setCurrentIndex(0);
}

void TfrmOrderPendDlg::FillProducts()
{
    FillTradableProducts(AppProducts(), cmbPro, ProductSymbols);
}

// ---- entry operation

bool TfrmOrderPendDlg::PrepareOrder(const QString& billId)
{
    setWindowTitle(QStringLiteral("Pending Order # %1").arg(billId));
    // RefreshBill looks the order up by this id, so it is stored first.
    FBillId = billId;
    // An order the server has just removed is no fault: no window, a log line.
    if (!RefreshBill()) {
        DebugLog(QStringLiteral("TfrmOrderPendDlg: not Found Bill %1").arg(billId));
        return false;
    }
    FillFromBill();
    // Tested after FillFromBill, because SelectProduct sets the product symbol and leaves it
    // untouched when the order's symbol is not in the tradable list.
    if (cmbPro->currentIndex() < 0 || !Product()) {
        DebugLog(QStringLiteral("TfrmOrderPendDlg: order %1 has no tradable product %2").arg(billId, FBill->Symbol));
        return false;
    }
    lblTradeType->setText(cmbType->currentText());
    return true;
}

bool TfrmOrderPendDlg::ShowOrder(const QString& billId)
{
    return PrepareOrder(billId) && exec() == QDialog::Accepted;
}

// ---- the order and its product

bool TfrmOrderPendDlg::RefreshBill()
{
    TClientTrading* trading = AppTrading();
    return RefreshBillCopy(trading ? trading->PendBills : nullptr, FBillId, *FBill);
}

TProductItem* TfrmOrderPendDlg::Product() const
{
    return FindOrderProduct(AppProducts(), FProductSymbol);
}

void TfrmOrderPendDlg::SelectProduct(const QString& symbol)
{
    // One index serves both ProductSymbols and the combo box, so the two must stay parallel.
    const int index = IndexOfSymbol(ProductSymbols, symbol);
    if (index < 0 || index >= cmbPro->count())
        return;
    cmbPro->setCurrentIndex(index);
    // The symbol is kept rather than the item, so no product pointer is held between calls.
    FProductSymbol = ProductSymbols[index];
    const TProductItem* p = Product();
    if (!p)
        return;
    ApplyPriceSteps(*p, { edtStop2, edtLimit2 });
    const QString prefix = QStringLiteral("距离委托价格 ");
    edtStopHint2->setText(prefix + PipDistanceText(p->StopPips, *p));
    edtLimitHint2->setText(prefix + PipDistanceText(p->LimitPips, *p));
}

void TfrmOrderPendDlg::FillFromBill()
{
    const TCustBillItem& b = *FBill;
    SelectProduct(b.Symbol);
    const TProductItem* p = Product();
    const bool limitKind = b.stype.compare(QLatin1String("EL"), Qt::CaseInsensitive) == 0;
    // A buy of kind ES gives 2 + 1 = 3, the last entry of the list; a sell of kind EL gives 0. A
    // kind other than EL is shown as ES.
    cmbBS2->setCurrentIndex((b.itype == 1 ? 2 : 0) + (limitKind ? 0 : 1));
    const TCustomerItem* customer = AppCustomer();
    const double f = customer ? customer->GetUnitScale() : 1.0;
    const TCompanyItem* company = Context().Company;
    const int remaining = b.Qty - b.CloseQty;
    QStringList items;
    FillOrderQtyList(company ? company->QtyList : QString(), remaining, f, items);
    {
        // Keeps cmbQty2Change from computing an amount at each step of the filling; the amount
        // shown comes from the order itself.
        const QSignalBlocker blocker(cmbQty2);
        cmbQty2->clear();
        cmbQty2->addItems(items);
        cmbQty2->setCurrentIndex(IndexOfQty(items, f * remaining));
    }
    edtCPrice2->setText(FormatAmount(b.OpenPrice, p ? p->Digit : 0));
    edtAmount2->setText(QString::number(qint64(b.Amount) - b.CloseAmount));
    edtStop2->SetValue(b.Stop);
    edtLimit2->SetValue(b.Limit);
    // The handler is called directly to open or lock the edit. A price already in the edit keeps
    // it from filling in a default.
    chbStop2->setChecked(edtStop2->Value() != 0);
    chbStop2Click();
    chbLimit2->setChecked(edtLimit2->Value() != 0);
    chbLimit2Click();
    SetRanges();
}

void TfrmOrderPendDlg::SetRanges()
{
    const TProductItem* p = Product();
    if (!p)
        return;
    // With isMinimum the bound is the lowest price and UpperBound the highest; otherwise the range
    // runs from 0 to the bound. The second bound call rewrites the flag, so the stop's range must
    // be set before it.
    bool isMinimum = false;
    double b = PendingStopBound(*FBill, *p, isMinimum);
    edtStop2->SetRange(isMinimum ? b : 0, isMinimum ? UpperBound : b);
    b = PendingLimitBound(*FBill, *p, isMinimum);
    edtLimit2->SetRange(isMinimum ? b : 0, isMinimum ? UpperBound : b);
}

// ---- handlers

void TfrmOrderPendDlg::cmbTypeChange()
{
    PageControl1->setCurrentIndex(0);
    lblTradeType->setText(cmbType->currentText());
}

QString TfrmOrderPendDlg::AmountText() const
{
    return LotsAmountText(cmbQty2->currentText(), Product());
}

void TfrmOrderPendDlg::cmbQty2Change()
{
    edtAmount2->setText(AmountText());
}

void TfrmOrderPendDlg::chbStop2Click()
{
    const bool checked = chbStop2->isChecked();
    edtStop2->SetReadOnly(!checked);
    const TProductItem* p = Product();
    if (!checked || !p || edtStop2->Value() != 0)
        return;
    // StopPips 50 at Digit 4 is 0.0050, so an order at 1.3000 gets a default stop of 1.2950 for a
    // buy and 1.3050 for a sell.
    const double d = p->StopPips * DigitPip(p->Digit);
    edtStop2->SetValue(FBill->itype == 1 ? FBill->OpenPrice - d : FBill->OpenPrice + d);
}

void TfrmOrderPendDlg::chbLimit2Click()
{
    const bool checked = chbLimit2->isChecked();
    edtLimit2->SetReadOnly(!checked);
    const TProductItem* p = Product();
    if (!checked || !p || edtLimit2->Value() != 0)
        return;
    // The limit lies on the other side of the entry price from the stop: above it for a buy, below
    // it for a sell.
    const double d = p->LimitPips * DigitPip(p->Digit);
    edtLimit2->SetValue(FBill->itype == 1 ? FBill->OpenPrice + d : FBill->OpenPrice - d);
}

double TfrmOrderPendDlg::NewStop() const
{
    // Zero stands for no stop. Unticking leaves the price in the edit, so ticking again brings it
    // back.
    return chbStop2->isChecked() ? edtStop2->Value() : 0.0;
}

double TfrmOrderPendDlg::NewLimit() const
{
    return chbLimit2->isChecked() ? edtLimit2->Value() : 0.0;
}

bool TfrmOrderPendDlg::ValidateStopLimit()
{
    edtStop2->ResetTextColor();
    edtLimit2->ResetTextColor();
    const TProductItem* p = Product();
    if (!p)
        return false;
    return MarkRefusedField(ValidatePendingStopLimit(*FBill, *p, NewStop(), NewLimit()), edtStop2, edtLimit2,
        RefusedColor);
}

void TfrmOrderPendDlg::btnOk2Click()
{
    TClientTrading* trading = AppTrading();
    // The check needs the order's latest values, so the refresh comes first. Its result is not
    // tested: with the order gone from the list, the request is still made and its answer decides.
    RefreshBill();
    if (!trading || !ValidateStopLimit())
        return;
    // The change travels in a copy: a refused one leaves the dialog's copy
    // as the server has it.
    TCustBillItem changed;
    FBill->AssignTo(changed);
    changed.Stop = NewStop();
    changed.Limit = NewLimit();
    RunRequest([&](QString& msg) { return trading->ModifyOrder(changed, msg); });
}

void TfrmOrderPendDlg::RunRequest(const std::function<bool(QString&)>& request)
{
    QString msg;
    // The dialog may be destroyed while the request waits. The pointer then turns null, and no
    // member may be touched.
    QPointer<TfrmOrderPendDlg> self(this);
    bool ok = false;
    // No second request while this one waits.
    btnOk2->setEnabled(false);
    RzButton1->setEnabled(false);
    {
        // The inner scope ends the wait cursor before a message box can appear.
        const TWaitCursor cursor;
        ok = request(msg);
    }
    if (!self)
        return;
    btnOk2->setEnabled(true);
    RzButton1->setEnabled(true);
    if (ok)
        done(QDialog::Accepted);
    else
        ShowInfoBox(this, msg);
}

void TfrmOrderPendDlg::RzButton1Click()
{
    TClientTrading* trading = AppTrading();
    if (!trading)
        return;
    RefreshBill();
    RunRequest([&](QString& msg) { return trading->CancelPendingOrder(*FBill, msg); });
}
