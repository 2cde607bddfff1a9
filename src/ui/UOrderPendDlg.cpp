#include "UOrderPendDlg.h"

#include "ToolsUtils.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UDialogWidgets.h"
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

TfrmOrderPendDlg::~TfrmOrderPendDlg() = default;

// ---- controls

void TfrmOrderPendDlg::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    top->addLayout(head);
    head->addWidget(DlgLabel(this, "Label19", QStringLiteral("当前账号：")), 0, 0);
    Label20 = DlgLabel(this, "Label20", QString());
    head->addWidget(Label20, 0, 1);
    head->addWidget(DlgLabel(this, "Label21", QStringLiteral("交易商品：")), 1, 0);
    cmbPro = DlgReadOnlyCombo(this, "cmbPro");
    head->addWidget(cmbPro, 1, 1);
    head->addWidget(DlgLabel(this, "Label22", QStringLiteral("类型：")), 2, 0);
    cmbType = DlgNamed(new QComboBox(this), "cmbType");
    head->addWidget(cmbType, 2, 1);
    lblTradeType = DlgLabel(this, "lblTradeType", QString());
    top->addWidget(lblTradeType);
    PageControl1 = DlgNamed(new QStackedWidget(this), "PageControl1");
    top->addWidget(PageControl1);
    PageControl1->addWidget(BuildUpdatePage());
}

QWidget* TfrmOrderPendDlg::BuildUpdatePage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsUpdate");
    auto* g = new QGridLayout(page);
    g->addWidget(DlgLabel(page, "Label8", QStringLiteral("类型:")), 0, 0);
    cmbBS2 = DlgReadOnlyCombo(page, "cmbBS2");
    g->addWidget(cmbBS2, 0, 1);
    g->addWidget(DlgLabel(page, "Label9", QStringLiteral("委托价格：")), 0, 2);
    edtCPrice2 = DlgReadOnlyEdit(page, "edtCPrice2");
    g->addWidget(edtCPrice2, 0, 3);
    g->addWidget(DlgLabel(page, "Label10", QStringLiteral("数量:")), 1, 0);
    cmbQty2 = DlgReadOnlyCombo(page, "cmbQty2");
    g->addWidget(cmbQty2, 1, 1);
    g->addWidget(DlgLabel(page, "Label11", QStringLiteral("交易量：")), 1, 2);
    edtAmount2 = DlgReadOnlyEdit(page, "edtAmount2");
    g->addWidget(edtAmount2, 1, 3);
    chbStop2 = DlgNamed(new QCheckBox(QStringLiteral("止损:"), page), "chbStop2");
    edtStop2 = DlgNamed(new TPriceSpinEdit(page), "edtStop2");
    edtStopHint2 = DlgReadOnlyEdit(page, "edtStopHint2");
    g->addWidget(chbStop2, 2, 0);
    g->addWidget(edtStop2, 2, 1);
    g->addWidget(edtStopHint2, 2, 2, 1, 2);
    chbLimit2 = DlgNamed(new QCheckBox(QStringLiteral("止盈:"), page), "chbLimit2");
    edtLimit2 = DlgNamed(new TPriceSpinEdit(page), "edtLimit2");
    edtLimitHint2 = DlgReadOnlyEdit(page, "edtLimitHint2");
    g->addWidget(chbLimit2, 3, 0);
    g->addWidget(edtLimit2, 3, 1);
    g->addWidget(edtLimitHint2, 3, 2, 1, 2);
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
    cmbBS2->addItems({ GetResource(QStringLiteral("SellEL"), QStringLiteral("卖出止盈")),
        GetResource(QStringLiteral("SellES"), QStringLiteral("卖出止损")),
        GetResource(QStringLiteral("BuyEL"), QStringLiteral("买入止盈")),
        GetResource(QStringLiteral("BuyES"), QStringLiteral("买入止损")) });
    cmbType->setCurrentIndex(0);
    cmbBS2->setCurrentIndex(0);
}

void TfrmOrderPendDlg::FillProducts()
{
    TProducts* products = AppProducts();
    if (!products)
        return;
    const QSignalBlocker blocker(cmbPro);
    for (int i = 0; i < products->Count(); ++i) {
        const TProductItem* p = products->GetItem(i);
        if (p && p->State == 1) {
            ProductSymbols << p->Symbol;
            cmbPro->addItem(p->sName);
        }
    }
    cmbPro->setCurrentIndex(-1);
}

// ---- entry operation

bool TfrmOrderPendDlg::PrepareOrder(const QString& billId)
{
    setWindowTitle(QStringLiteral("Pending Order # %1").arg(billId));
    FBillId = billId;
    // An order the server has just removed is no fault: no window, a log line.
    if (!RefreshBill()) {
        DebugLog(QStringLiteral("TfrmOrderPendDlg: not Found Bill %1").arg(billId));
        return false;
    }
    FillFromBill();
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
    TProducts* products = AppProducts();
    TProductItem* p = nullptr;
    if (products && !FProductSymbol.isEmpty() && products->FindBySymbol(FProductSymbol, p))
        return p;
    return nullptr;
}

void TfrmOrderPendDlg::SelectProduct(const QString& symbol)
{
    const int index = IndexOfSymbol(ProductSymbols, symbol);
    if (index < 0 || index >= cmbPro->count())
        return;
    cmbPro->setCurrentIndex(index);
    FProductSymbol = ProductSymbols[index];
    const TProductItem* p = Product();
    if (!p)
        return;
    for (TPriceSpinEdit* e : { edtStop2, edtLimit2 }) {
        e->SetDecimals(p->Digit);
        e->SetIncrement(p->dUnit * 100);
    }
    const QString prefix = QStringLiteral("距离委托价格 ");
    edtStopHint2->setText(prefix + FormatPrice(p->StopPips * p->dUnit, p->Digit, true));
    edtLimitHint2->setText(prefix + FormatPrice(p->LimitPips * p->dUnit, p->Digit, true));
}

void TfrmOrderPendDlg::FillFromBill()
{
    const TCustBillItem& b = *FBill;
    SelectProduct(b.Symbol);
    const TProductItem* p = Product();
    const bool limitKind = b.stype.compare(QLatin1String("EL"), Qt::CaseInsensitive) == 0;
    cmbBS2->setCurrentIndex((b.itype == 1 ? 2 : 0) + (limitKind ? 0 : 1));
    const TCustomerItem* customer = AppCustomer();
    const double f = customer ? customer->GetUnitScale() : 1.0;
    const TCompanyItem* company = Context().Company;
    const int remaining = b.Qty - b.CloseQty;
    QStringList items;
    FillOrderQtyList(company ? company->QtyList : QString(), remaining, f, items);
    {
        const QSignalBlocker blocker(cmbQty2);
        cmbQty2->clear();
        cmbQty2->addItems(items);
        cmbQty2->setCurrentIndex(IndexOfQty(items, f * remaining));
    }
    edtCPrice2->setText(FormatAmount(b.OpenPrice, p ? p->Digit : 0));
    edtAmount2->setText(QString::number(qint64(b.Amount) - b.CloseAmount));
    edtStop2->SetValue(b.Stop);
    edtLimit2->SetValue(b.Limit);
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
    const TProductItem* p = Product();
    bool ok = false;
    const double lots = ParseDisplayNumber(cmbQty2->currentText(), &ok);
    const double amount = std::trunc((ok ? lots : 0.0) * (p ? p->DAmount : 0));
    if (!std::isfinite(amount) || std::fabs(amount) > 1e15)
        return QStringLiteral("0");
    return QString::number(qint64(amount));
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
    const double d = p->LimitPips * DigitPip(p->Digit);
    edtLimit2->SetValue(FBill->itype == 1 ? FBill->OpenPrice + d : FBill->OpenPrice - d);
}

double TfrmOrderPendDlg::NewStop() const
{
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
    switch (ValidatePendingStopLimit(*FBill, *p, NewStop(), NewLimit())) {
    case mfNone:
        return true;
    case mfStop:
        edtStop2->SetTextColor(RefusedColor);
        return false;
    case mfLimit:
        edtLimit2->SetTextColor(RefusedColor);
        return false;
    }
    return false;
}

void TfrmOrderPendDlg::btnOk2Click()
{
    TClientTrading* trading = AppTrading();
    RefreshBill();
    if (!trading || !ValidateStopLimit())
        return;
    // The change travels in a copy: a refused one leaves the dialog's copy
    // as the server has it.
    TCustBillItem changed;
    FBill->AssignTo(changed);
    changed.Stop = NewStop();
    changed.Limit = NewLimit();
    QString msg;
    QPointer<TfrmOrderPendDlg> self(this);
    bool ok = false;
    // No second request while this one waits.
    btnOk2->setEnabled(false);
    RzButton1->setEnabled(false);
    {
        const TWaitCursor cursor;
        ok = trading->ModifyOrder(changed, msg);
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
    QString msg;
    QPointer<TfrmOrderPendDlg> self(this);
    bool ok = false;
    btnOk2->setEnabled(false);
    RzButton1->setEnabled(false);
    {
        const TWaitCursor cursor;
        ok = trading->CancelPendingOrder(*FBill, msg);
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
