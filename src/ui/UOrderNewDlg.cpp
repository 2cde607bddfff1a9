/*
 * Runs the dialog that places a new market or pending order, from the choice of a product to the
 * server's receipt. Its controls sit on five stacked pages, and product changes, ticks and side
 * changes end in RefreshBounds, which fits the price edits to the product's current prices.
 * Submitting builds a fresh FBill from the visible page, validates it, sends it and moves to the
 * waiting or the failed page. OrderReceipt ends that path and accepts a receipt only while the
 * waiting page is showing. The product is kept as a symbol and looked up on use, so no product
 * pointer is stored between calls.
 */
#include "UOrderNewDlg.h"

#include "ToolsUtils.h"
#include "UClientTrading.h"
#include "UColor.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UDialogWidgets.h"
#include "UOrderDlgParts.h"
#include "UOrderReceiptRec.h"
#include "UPriceMath.h"
#include "UPriceSpinEdit.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USysDebugLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Used when the company supplies no quantity list of its own. The values are units, so at a unit
// scale of 0.1 the entry 3 stands for 0.3 lots.
const QList<int> kDefaultQuantities = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90,
    100 };

// Changes a copy of the widget's palette and sets it back, because palette() gives read-only
// access; the other colour roles stay as they were.
void SetTextColor(QWidget* w, unsigned color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    w->setPalette(p);
}

// Nearest whole number of a quotient; false for a zero divisor or a result
// out of range.
bool NearestWhole(double value, double divisor, int& out)
{
    // An infinite divisor has to be refused as well: the quotient would be 0 and would pass for a
    // real quantity.
    if (divisor == 0 || !std::isfinite(divisor))
        return false;
    return TryRoundToInt(value / divisor, out);
}

} // namespace

// The order of the steps matters. BuildControls comes first because the later steps use the
// widgets, and ConnectHandlers comes last so that filling the boxes runs no handler on a
// half-built dialog.
TfrmOrderNewDlg::TfrmOrderNewDlg(const TDialogContext& context, QWidget* owner) : TfrmBaseDlgEx(context, owner)
{
    setObjectName(QStringLiteral("frmOrderNewDlg"));
    setWindowTitle(QStringLiteral("订单"));
    BuildControls();
    FormCreate();
    FillProducts();
    // The four stop and limit edits start locked, in step with their unticked check boxes; the
    // check box handlers unlock them.
    edtStop->SetReadOnly(true);
    edtStop2->SetReadOnly(true);
    edtLimit->SetReadOnly(true);
    edtLimit2->SetReadOnly(true);
    if (TCustomerItem* c = AppCustomer())
        Label20->setText(c->CustId);
    StartTickUpdates();
    FBill = std::make_unique<TCustBillItem>();
    FillQuantities();
    if (TCustomerItem* c = AppCustomer()) {
        FBill->Leverage = c->Leverage;
        FBill->CustId = c->CustId;
    }
    ConnectHandlers();
}

// Defaulted here and not in the header, where TCustBillItem is only declared: the unique_ptr needs
// the complete type to delete its object.
TfrmOrderNewDlg::~TfrmOrderNewDlg() = default;

// ---- controls

void TfrmOrderNewDlg::BuildControls()
{
    const TOrderDlgHead head = BuildOrderDlgHead(this, false);
    Label20 = head.Account;
    cmbPro = head.Product;
    cmbType = head.Type;
    lblTradeType = head.TradeType;
    PageControl1 = head.Pages;
    // The pages must be added in the order of TPage, since ShowPage uses the enum value directly
    // as the index in the stack.
    PageControl1->addWidget(BuildMarketPage());
    PageControl1->addWidget(BuildPendingPage());
    PageControl1->addWidget(BuildOrderWaitingPage(this, RzButton4));
    PageControl1->addWidget(BuildOrderResultPage(this, "tbsFailed", Label27, "Label27", RzButton6, "RzButton6"));
    PageControl1->addWidget(BuildOrderResultPage(this, "tbsOK", Label26, "Label26", RzButton5, "RzButton5"));
}

QWidget* TfrmOrderNewDlg::BuildMarketPage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsMO");
    auto* g = new QGridLayout(page);
    rbSell0 = DlgNamed(new QRadioButton(page), "rbSell0");
    rbBuy0 = DlgNamed(new QRadioButton(page), "rbBuy0");
    // Radio buttons with the same parent exclude each other, so this pair works independently of
    // the pair on the pending page. Checking one now, before the handlers are connected, makes
    // sure a side is chosen from the start.
    rbSell0->setChecked(true);
    lblSell0 = DlgLabel(page, "lblSell0", QString());
    lblBuy0 = DlgLabel(page, "lblBuy0", QString());
    SetTextColor(lblSell0, SellColor);
    SetTextColor(lblBuy0, BuyColor);
    g->addWidget(rbSell0, 0, 0);
    g->addWidget(lblSell0, 0, 1);
    g->addWidget(rbBuy0, 0, 2);
    g->addWidget(lblBuy0, 0, 3);
    g->addWidget(DlgLabel(page, "Label1", QStringLiteral("数量：")), 1, 0);
    cmbQty = DlgNamed(new QComboBox(page), "cmbQty");
    cmbQty->setEditable(true);
    g->addWidget(cmbQty, 1, 1);
    g->addWidget(DlgLabel(page, "Label2", QStringLiteral("交易量：")), 1, 2);
    edtAmount = DlgReadOnlyEdit(page, "edtAmount");
    g->addWidget(edtAmount, 1, 3);
    const TPriceRow stop = AddPriceRow(page, g, 2, QStringLiteral("止损"), "chbStop", "edtStop", "edtStopHint");
    chbStop = stop.Check;
    edtStop = stop.Edit;
    edtStopHint = stop.Hint;
    const TPriceRow limit
        = AddPriceRow(page, g, 3, QStringLiteral("止盈"), "chbLimit", "edtLimit", "edtLimitHint");
    chbLimit = limit.Check;
    edtLimit = limit.Edit;
    edtLimitHint = limit.Hint;
    btnOK = DlgButton(page, "btnOK", QStringLiteral("提交"));
    RzButton2 = DlgButton(page, "RzButton2", QStringLiteral("取消"));
    g->addWidget(btnOK, 4, 2);
    g->addWidget(RzButton2, 4, 3);
    return page;
}

QWidget* TfrmOrderNewDlg::BuildPendingPage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsPend");
    auto* g = new QGridLayout(page);
    rbSell = DlgNamed(new QRadioButton(page), "rbSell");
    rbBuy = DlgNamed(new QRadioButton(page), "rbBuy");
    rbSell->setChecked(true);
    lblSell = DlgLabel(page, "lblSell", QString());
    lblBuy = DlgLabel(page, "lblBuy", QString());
    SetTextColor(lblSell, SellColor);
    SetTextColor(lblBuy, BuyColor);
    g->addWidget(rbSell, 0, 0);
    g->addWidget(lblSell, 0, 1);
    g->addWidget(rbBuy, 0, 2);
    g->addWidget(lblBuy, 0, 3);
    g->addWidget(DlgLabel(page, "Label3", QStringLiteral("类别:")), 1, 0);
    cmbPendType = DlgNamed(new QComboBox(page), "cmbPendType");
    // The order of the items is fixed: index 0 is the limit entry and index 1 the stop entry, and
    // the code tests for 1 when it needs to know whether the entry is a stop.
    cmbPendType->addItems({ QStringLiteral("止盈"), QStringLiteral("止损") });
    cmbPendType->setCurrentIndex(0);
    g->addWidget(cmbPendType, 1, 1);
    g->addWidget(DlgLabel(page, "Label4", QStringLiteral("数量:")), 2, 0);
    cmbQty2 = DlgNamed(new QComboBox(page), "cmbQty2");
    cmbQty2->setEditable(true);
    g->addWidget(cmbQty2, 2, 1);
    g->addWidget(DlgLabel(page, "Label5", QStringLiteral("交易量：")), 2, 2);
    edtAmount2 = DlgReadOnlyEdit(page, "edtAmount2");
    g->addWidget(edtAmount2, 2, 3);
    g->addWidget(DlgLabel(page, "Label6", QStringLiteral("委托价格:")), 3, 0);
    edtStopLimit = DlgNamed(new TPriceSpinEdit(page), "edtStopLimit");
    edtStopLimitHint = DlgReadOnlyEdit(page, "edtStopLimitHint");
    g->addWidget(edtStopLimit, 3, 1);
    g->addWidget(edtStopLimitHint, 3, 2, 1, 2);
    const TPriceRow stop
        = AddPriceRow(page, g, 4, QStringLiteral("止损"), "chbStop2", "edtStop2", "edtStopHint2");
    chbStop2 = stop.Check;
    edtStop2 = stop.Edit;
    edtStopHint2 = stop.Hint;
    const TPriceRow limit
        = AddPriceRow(page, g, 5, QStringLiteral("止盈"), "chbLimit2", "edtLimit2", "edtLimitHint2");
    chbLimit2 = limit.Check;
    edtLimit2 = limit.Edit;
    edtLimitHint2 = limit.Hint;
    RzButton1 = DlgButton(page, "RzButton1", QStringLiteral("提交"));
    RzButton3 = DlgButton(page, "RzButton3", QStringLiteral("取消"));
    g->addWidget(RzButton1, 6, 2);
    g->addWidget(RzButton3, 6, 3);
    return page;
}

void TfrmOrderNewDlg::ConnectHandlers()
{
    // A combo box emits activated only for a choice by the user. Code that sets the index must
    // therefore do the follow-up work itself, as SelectProduct does by calling cmbProChange.
    connect(cmbPro, &QComboBox::activated, this, &TfrmOrderNewDlg::cmbProChange);
    connect(cmbType, &QComboBox::activated, this, &TfrmOrderNewDlg::cmbTypeChange);
    connect(cmbPendType, &QComboBox::activated, this, &TfrmOrderNewDlg::cmbPendTypeChange);
    // This signal also fires while the user types, so the traded amount follows a quantity that is
    // not in the list.
    connect(cmbQty, &QComboBox::currentTextChanged, this, &TfrmOrderNewDlg::cmbQtyChange);
    connect(cmbQty2, &QComboBox::currentTextChanged, this, &TfrmOrderNewDlg::cmbQty2Change);
    connect(chbStop, &QCheckBox::clicked, this, &TfrmOrderNewDlg::chbStopClick);
    connect(chbLimit, &QCheckBox::clicked, this, &TfrmOrderNewDlg::chbLimitClick);
    connect(chbStop2, &QCheckBox::clicked, this, &TfrmOrderNewDlg::chbStop2Click);
    connect(chbLimit2, &QCheckBox::clicked, this, &TfrmOrderNewDlg::chbLimit2Click);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOrderNewDlg::btnOKClick);
    connect(RzButton1, &QPushButton::clicked, this, &TfrmOrderNewDlg::btnOKClick);
    connect(RzButton2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(RzButton4, &QPushButton::clicked, this, &TfrmOrderNewDlg::RzButton4Click);
    connect(RzButton5, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(RzButton6, &QPushButton::clicked, this, &TfrmOrderNewDlg::RzButton6Click);
    // A button checked by code runs its handler as a click would.
    for (QRadioButton* b : { rbSell, rbBuy })
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbSellClick();
        });
    // A switch of side toggles both buttons, one off and one on. Reacting only to the one going on
    // runs the handler once per switch; checking a button that is already checked runs nothing.
    for (QRadioButton* b : { rbSell0, rbBuy0 })
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbSell0Click();
        });
    // The lambda captures the edit by value, so the two step handlers can serve several edits and
    // know which one was clicked.
    for (TPriceSpinEdit* e : { edtStop, edtLimit, edtStopLimit }) {
        connect(e, &TPriceSpinEdit::DownClick, this, [this, e] { edtStopDownClick(e); });
        connect(e, &TPriceSpinEdit::UpClick, this, [this, e] { edtStopUpClick(e); });
    }
}

void TfrmOrderNewDlg::InitDialog()
{
    // Cleared first so that a repeated call does not double the entries. Row 0 must stay the
    // market order and row 1 the pending order, as cmbTypeChange uses the row as the page number.
    cmbType->clear();
    cmbType->addItems({ GetResource(QStringLiteral("MarketBill"), QStringLiteral("市价订单")),
        GetResource(QStringLiteral("PendingBill"), QStringLiteral("挂单")) });
    const QString sell = GetResource(QStringLiteral("Sell"), QStringLiteral("卖出"));
    const QString buy = GetResource(QStringLiteral("Buy"), QStringLiteral("买入"));
    rbSell0->setText(sell);
    rbSell->setText(sell);
    rbBuy0->setText(buy);
    rbBuy->setText(buy);
}

void TfrmOrderNewDlg::FillProducts()
{
    // Fills the box and ProductSymbols side by side; a row of cmbPro is later used as an index
    // into ProductSymbols.
    FillTradableProducts(AppProducts(), cmbPro, ProductSymbols);
}

void TfrmOrderNewDlg::FillQuantities()
{
    TCustomerItem* customer = AppCustomer();
    // Factor from units to the lots shown in the boxes; without a customer the units are shown
    // unscaled.
    const double f = customer ? customer->GetUnitScale() : 1.0;
    QStringList items;
    const TCompanyItem* company = Context().Company;
    if (company && !company->QtyList.isEmpty())
        FillQtyListFromText(company->QtyList, QStringLiteral(";"), items, f, 0, false);
    else
        FillQtyList(kDefaultQuantities, items, f, 0);
    // The default is stored in units and has to be scaled like the list before it can be found: 3
    // units at a scale of 0.1 are looked up as about 0.3.
    const int index = IndexOfQty(items, (customer ? customer->DefaultQty : 0) * f);
    for (QComboBox* box : { cmbQty, cmbQty2 }) {
        // Filling the box changes its text, which would otherwise run the quantity handler.
        // ShowProduct writes the amounts once a product is selected.
        const QSignalBlocker blocker(box);
        box->addItems(items);
        box->setCurrentIndex(index);
    }
}

// ---- entry operations

void TfrmOrderNewDlg::PrepareMarket(const QString& symbol, TTradeType tradeType)
{
    if (TClientTrading* t = AppTrading())
        t->SetActiveOrderDialog(this);
    // The product is selected before the side, because the side's handler computes its price
    // ranges from the selected product.
    SelectProduct(symbol);
    cmbType->setCurrentIndex(0);
    (tradeType == ttSell ? rbSell0 : rbBuy0)->setChecked(true);
    ShowPage(pgMarket);
    ApplyDisablePendBill();
    lblTradeType->setText(cmbType->currentText());
}

void TfrmOrderNewDlg::PreparePending(const QString& symbol, TTradeType tradeType)
{
    if (TClientTrading* t = AppTrading())
        t->SetActiveOrderDialog(this);
    SelectProduct(symbol);
    // Setting the row by code does not switch the page; that is done at the end, once it is
    // settled whether pending orders are allowed.
    cmbType->setCurrentIndex(1);
    (tradeType == ttSell ? rbSell : rbBuy)->setChecked(true);
    ApplyDisablePendBill();
    lblTradeType->setText(cmbType->currentText());
    // ApplyDisablePendBill may have put the type back to market, so the page follows the box and
    // not the operation that was asked for.
    ShowPage(cmbType->currentIndex() == 1 ? pgPending : pgMarket);
}

bool TfrmOrderNewDlg::ShowMarket(const QString& symbol, TTradeType tradeType)
{
    PrepareMarket(symbol, tradeType);
    // Of the buttons connected in this dialog, the one on the success page alone ends the run with
    // Accepted; the cancel buttons end it with Rejected.
    return exec() == QDialog::Accepted;
}

bool TfrmOrderNewDlg::ShowPending(const QString& symbol, TTradeType tradeType)
{
    PreparePending(symbol, tradeType);
    return exec() == QDialog::Accepted;
}

// With DisablePendBill set, the type is forced to market and its box locked, so the user cannot
// switch to the pending page. Without parameters both types stay available.
void TfrmOrderNewDlg::ApplyDisablePendBill()
{
    TSYSParams* params = Context().SYSParams;
    if (!params || !params->GetBoolParam(QStringLiteral("DisablePendBill"), false))
        return;
    cmbType->setCurrentIndex(0);
    cmbType->setEnabled(false);
}

// ---- product and prices

TProductItem* TfrmOrderNewDlg::Product() const
{
    return FindOrderProduct(AppProducts(), FProductSymbol);
}

// Takes the first symbol that matches, ignoring case. An unknown symbol leaves the present
// selection and its prices untouched.
void TfrmOrderNewDlg::SelectProduct(const QString& symbol)
{
    int index = -1;
    for (int i = 0; i < ProductSymbols.size() && index < 0; ++i)
        if (ProductSymbols[i].compare(symbol, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 || index >= cmbPro->count())
        return;
    cmbPro->setCurrentIndex(index);
    cmbProChange();
}

void TfrmOrderNewDlg::cmbProChange()
{
    const int index = cmbPro->currentIndex();
    if (index < 0 || index >= ProductSymbols.size())
        return;
    // The symbol has to be stored before Product() is called, as the lookup goes by this field.
    FProductSymbol = ProductSymbols[index];
    if (Product())
        ShowProduct();
}

// A sell trades at the bid and a buy at the ask, so each side's label on both pages shows its own
// price, with the product's number of digits.
void TfrmOrderNewDlg::ShowPrices()
{
    const TProductItem* p = Product();
    if (!p)
        return;
    const QString bid = FormatPrice(p->Bid, p->Digit);
    const QString ask = FormatPrice(p->Ask, p->Digit);
    lblSell0->setText(bid);
    lblSell->setText(bid);
    lblBuy0->setText(ask);
    lblBuy->setText(ask);
}

QString TfrmOrderNewDlg::AmountText(const QComboBox* qty) const
{
    return LotsAmountText(qty->currentText(), Product());
}

void TfrmOrderNewDlg::ShowProduct()
{
    const TProductItem* p = Product();
    if (!p || cmbPro->currentIndex() < 0)
        return;
    ShowPrices();
    // The amounts are recomputed here because they depend on the product as well as on the
    // quantity, whose text does not change with the product.
    edtAmount->setText(AmountText(cmbQty));
    edtAmount2->setText(AmountText(cmbQty2));
    ApplyPriceSteps(*p, { edtStop, edtLimit, edtStopLimit, edtStop2, edtLimit2 });
    RefreshBounds();
}

// Turns a one-sided bound into a full range. A minimum of 1.2010 gives 1.2010 to UpperBound, a
// maximum of 1.1990 gives 0 to 1.1990; StepToRange relies on this form to find the bound again.
void TfrmOrderNewDlg::SetBoundRange(TPriceSpinEdit* edit, double bound, bool isMinimum)
{
    if (isMinimum)
        edit->SetRange(bound, UpperBound);
    else
        edit->SetRange(0, bound);
}

void TfrmOrderNewDlg::RefreshBounds()
{
    const TProductItem* p = Product();
    if (!p)
        return;
    auto hint = [p](int pips) { return PipDistanceText(pips, *p); };
    // Distances on the market page are measured from the current price, those of the pending stop
    // and limit from the entry price, and the texts say which.
    edtStopHint->setText(QStringLiteral("距离当前价格 ") + hint(p->StopPips));
    edtLimitHint->setText(QStringLiteral("距离当前价格 ") + hint(p->LimitPips));
    edtStopHint2->setText(QStringLiteral("距离委托价 ") + hint(p->StopPips));
    edtLimitHint2->setText(QStringLiteral("距离委托价 ") + hint(p->LimitPips));
    edtStopLimitHint->setText(QStringLiteral("距离当前价格 ") + hint(p->HangPips));
    // Ranges are rounded to the product's digits, as the checks compare them.
    bool isMinimum = false;
    // Every bound call sets isMinimum anew, so the range must be applied before the next bound is
    // asked for.
    double b = RoundDecimals(GetStopLimitBound(*p, rbSell0->isChecked(), true, isMinimum), p->Digit);
    SetBoundRange(edtStop, b, isMinimum);
    b = RoundDecimals(GetStopLimitBound(*p, rbSell0->isChecked(), false, isMinimum), p->Digit);
    SetBoundRange(edtLimit, b, isMinimum);
    b = RoundDecimals(
        GetPendingEntryBound(*p, rbSell->isChecked(), cmbPendType->currentIndex() == 1, isMinimum), p->Digit);
    SetBoundRange(edtStopLimit, b, isMinimum);
    // An entry price of 0 means none has been entered yet, so it starts at the nearest price
    // allowed. Any other value is kept, or each tick would overwrite what the user typed.
    if (edtStopLimit->Value() == 0)
        edtStopLimit->SetValue(b);
}

// The tick's content is not used: any tick makes the dialog read the selected product's current
// prices again. The amounts are left alone, as they do not follow the price.
void TfrmOrderNewDlg::DoTickUpdate(TTickUpdateObserver*, const TTickRec&)
{
    if (cmbPro->currentIndex() < 0 || !Product())
        return;
    ShowPrices();
    RefreshBounds();
}

// ---- handlers

void TfrmOrderNewDlg::rbSell0Click()
{
    // A stop or limit chosen for one side does not fit the other, so both are emptied before
    // RefreshBounds sets the ranges for the new side.
    for (TPriceSpinEdit* e : { edtStop, edtLimit }) {
        e->SetRange(0, 0);
        e->SetValue(0);
    }
    RefreshBounds();
}

// The default entry price, HangPips away from the market. With a bid of 1.2000 and a distance of
// 0.0010, a sell limit starts at 1.2010 and a sell stop at 1.1990. The caller must have checked
// that Product() is not null.
double TfrmOrderNewDlg::EntryDefault(bool sell, bool entryStop) const
{
    const TProductItem* p = Product();
    const double h = p->HangPips * DigitPip(p->Digit);
    if (sell)
        return entryStop ? p->Bid - h : p->Bid + h;
    return entryStop ? p->Ask + h : p->Ask - h;
}

void TfrmOrderNewDlg::SetPendingEntry(bool sell, bool entryStop)
{
    if (!Product())
        return;
    const double def = EntryDefault(sell, entryStop);
    const double v = edtStopLimit->Value();
    // A limit sits above the market for a sell and below it for a buy; a stop
    // the other way round.
    const bool defaultIsAbove = sell != entryStop;
    // Moves the price only when it is unset, on the wrong side of the market or too close to it.
    // With a sell limit default of 1.2010, 1.2005 is replaced and 1.2050 is kept.
    if (v == 0 || (defaultIsAbove ? v < def : v > def))
        edtStopLimit->SetValue(def);
}

void TfrmOrderNewDlg::rbSellClick()
{
    {
        const QSignalBlocker blocker(cmbPendType);
        // A change of side starts again as a limit entry. This comes before RefreshBounds, which
        // reads the row of this box to choose the bound.
        cmbPendType->setCurrentIndex(0);
    }
    SetPendingEntry(rbSell->isChecked(), false);
    RefreshBounds();
}

void TfrmOrderNewDlg::cmbPendTypeChange()
{
    SetPendingEntry(rbSell->isChecked(), cmbPendType->currentIndex() == 1);
    RefreshBounds();
}

void TfrmOrderNewDlg::cmbTypeChange()
{
    const int index = cmbType->currentIndex();
    if (index == 0 || index == 1)
        ShowPage(index);
    lblTradeType->setText(cmbType->currentText());
}

void TfrmOrderNewDlg::cmbQtyChange()
{
    edtAmount->setText(AmountText(cmbQty));
}

void TfrmOrderNewDlg::cmbQty2Change()
{
    edtAmount2->setText(AmountText(cmbQty2));
}

void TfrmOrderNewDlg::chbStopClick()
{
    const bool editable = chbStop->isChecked();
    edtStop->SetReadOnly(!editable);
    // An edit unlocked while empty starts at its allowed bound, since a value of 0 makes the step
    // handler call StepToRange. Unticking keeps the number in the edit, but BuildBill then sends
    // 0.
    if (editable && edtStop->Value() == 0)
        edtStopDownClick(edtStop);
}

void TfrmOrderNewDlg::chbLimitClick()
{
    const bool editable = chbLimit->isChecked();
    edtLimit->SetReadOnly(!editable);
    if (editable && edtLimit->Value() == 0)
        edtStopDownClick(edtLimit);
}

void TfrmOrderNewDlg::chbStop2Click()
{
    edtStop2->SetReadOnly(!chbStop2->isChecked());
}

void TfrmOrderNewDlg::chbLimit2Click()
{
    edtLimit2->SetReadOnly(!chbLimit2->isChecked());
}

// Sets the edit to its bound, whichever end that is: a minimum bound is the lower end, while a
// maximum bound has 0 below it and is the upper end. A range of 0 to 0 changes nothing.
void TfrmOrderNewDlg::StepToRange(TPriceSpinEdit* edit)
{
    if (edit->Minimum() != 0)
        edit->SetValue(edit->Minimum());
    else if (edit->Maximum() != 0)
        edit->SetValue(edit->Maximum());
}

void TfrmOrderNewDlg::edtStopDownClick(TPriceSpinEdit* edit)
{
    const double v = edit->Value();
    const double i = edit->Increment();
    // A value of 0 or of exactly one step counts as not filled in and jumps to the bound, so
    // stepping down does not turn a price into 0, which stands for no price.
    if (v != 0 && v != i)
        edit->SetValue(v - i);
    else
        StepToRange(edit);
}

void TfrmOrderNewDlg::edtStopUpClick(TPriceSpinEdit* edit)
{
    const double v = edit->Value();
    const double i = edit->Increment();
    if (v != 0 && v != i)
        edit->SetValue(v + i);
    else
        StepToRange(edit);
}

// ---- pages

int TfrmOrderNewDlg::CurrentPage() const
{
    return PageControl1->currentIndex();
}

void TfrmOrderNewDlg::ShowPage(int page, const QString& text)
{
    // An empty text leaves the label as it is; OrderReceipt depends on this, because it writes the
    // label before it shows the page.
    if (page == pgFailed && !text.isEmpty())
        Label27->setText(text);
    PageControl1->setCurrentIndex(page);
    // Nothing may close the window while the order is with the server.
    SetCloseEnabled(page != pgWaiting);
}

void TfrmOrderNewDlg::RzButton6Click()
{
    // Leads back to the page the failed order came from. BuildBill sets stype before it checks the
    // quantity, so this also works when the quantity was refused and nothing was sent.
    ShowPage(FBill && FBill->stype != QLatin1String("MO") ? pgPending : pgMarket);
}

void TfrmOrderNewDlg::RzButton4Click()
{
    if (ConfirmLeaveWaiting(this))
        done(QDialog::Rejected);
}

// ---- the order

bool TfrmOrderNewDlg::BuildBill()
{
    const TProductItem* p = Product();
    const TCustomerItem* customer = AppCustomer();
    if (!p || !customer)
        return false;
    // A fresh record each time: nothing of an earlier attempt is sent again.
    FBill = std::make_unique<TCustBillItem>();
    TCustBillItem& b = *FBill;
    // Any page other than pgMarket is read as the pending page, so this must run before ShowPage
    // moves on to the waiting page.
    const bool market = CurrentPage() == pgMarket;
    b.Symbol = p->Symbol;
    b.CustId = customer->CustId;
    if (market) {
        b.itype = rbSell0->isChecked() ? 0 : 1;
        b.stype = QStringLiteral("MO");
    } else {
        const bool sell = rbSell->isChecked();
        b.itype = sell ? 0 : 1;
        b.OpenPrice = edtStopLimit->Value();
        b.Price = GetProductPrice(*p, sell);
        const bool above = b.OpenPrice > b.Price;
        // The kind follows from the prices, not from cmbPendType. At a market price of 1.2000, a
        // sell at 1.2050 is EL and a sell at 1.1950 is ES; for a buy it is the reverse. A price
        // equal to the market makes a sell ES and a buy EL.
        b.stype = (sell ? above : !above) ? QStringLiteral("EL") : QStringLiteral("ES");
    }
    b.dUnit = p->dUnit;
    const double scale = customer->GetUnitScale();
    int unitSize = 0;
    int qty = 0;
    bool ok = false;
    const double lots = ParseDisplayNumber((market ? cmbQty : cmbQty2)->currentText(), &ok);
    // Nearest whole numbers: 0.3 lots at a scale of 0.1 is 3 units, not the 2
    // that truncating 2.9999999999999996 would give.
    const bool whole = ok && TryRoundToInt(scale * p->DAmount, unitSize) && NearestWhole(lots, scale, qty);
    // Multiplied in 64 bits, where two int factors cannot overflow, so the check below sees the
    // true product. A scale of 0.1 and a DAmount of 100000 give a unit size of 10000, and 3 units
    // make 30000.
    const qint64 amount = qint64(qty) * unitSize;
    if (!whole || amount > std::numeric_limits<int32_t>::max() || amount < std::numeric_limits<int32_t>::min()) {
        DebugLog(QStringLiteral("TfrmOrderNewDlg.BuildBill: no quantity in '%1'")
                     .arg((market ? cmbQty : cmbQty2)->currentText()));
        // Nothing is sent; the failed page's button leads back to the order.
        ShowPage(pgFailed, GetResource(QStringLiteral("30007"), QStringLiteral("无效的交易数量.")));
        return false;
    }
    b.UnitSize = unitSize;
    b.Leverage = customer->Leverage;
    b.Qty = qty;
    b.Amount = int32_t(amount);
    if (market) {
        // The opening price is that of the order's own side and the closing price that of the
        // opposite side, both taken at the moment of submission.
        b.OpenPrice = GetProductPrice(*p, b.itype == 0);
        b.ClosePrice = GetProductPrice(*p, b.itype == 1);
        // The check box decides, not the edit: unticked sends 0, even if a price is still shown.
        b.Stop = chbStop->isChecked() ? edtStop->Value() : 0;
        b.Limit = chbLimit->isChecked() ? edtLimit->Value() : 0;
    } else {
        b.Stop = chbStop2->isChecked() ? edtStop2->Value() : 0;
        b.Limit = chbLimit2->isChecked() ? edtLimit2->Value() : 0;
    }
    // A leverage of 0 from the server must not divide by zero.
    b.usedMrg = b.Leverage > 0 ? double(b.Amount) / b.Leverage * p->MRate : 0.0;
    b.State = market ? 1 : 2;
    return true;
}

bool TfrmOrderNewDlg::ValidateBill()
{
    // Marks of an earlier refusal are removed from all five edits first, so that only the price
    // refused now is coloured.
    for (TPriceSpinEdit* e : { edtStop, edtLimit, edtStop2, edtLimit2, edtStopLimit })
        e->ResetTextColor();
    const TProductItem* p = Product();
    if (!p || !FBill)
        return false;
    TPriceSpinEdit* refused = nullptr;
    // ValidateNewOrder names one refused field, and its edit is coloured. The page stays as it is,
    // so the user can correct the price and submit again.
    switch (ValidateNewOrder(*FBill, *p)) {
    case nfNone:
        return true;
    case nfStop:
        refused = edtStop;
        break;
    case nfLimit:
        refused = edtLimit;
        break;
    case nfStopLimit:
        refused = edtStopLimit;
        break;
    case nfStop2:
        refused = edtStop2;
        break;
    case nfLimit2:
        refused = edtLimit2;
        break;
    }
    refused->SetTextColor(RefusedColor);
    return false;
}

void TfrmOrderNewDlg::btnOKClick()
{
    SubmitOrder();
}

void TfrmOrderNewDlg::SubmitOrder()
{
    if (cmbPro->currentIndex() < 0 || !Product())
        return;
    // BuildBill must run first, since ValidateBill checks the record it has just made.
    if (!BuildBill() || !ValidateBill())
        return;
    TClientTrading* trading = AppTrading();
    QString msg;
    bool sent = false;
    if (trading) {
        // The send may wait for a connection; no second order meanwhile.
        btnOK->setEnabled(false);
        RzButton1->setEnabled(false);
        sent = trading->SendNewOrder(*FBill, msg);
        btnOK->setEnabled(true);
        RzButton1->setEnabled(true);
    }
    // Without a trading object, sent stays false and the order ends on the failed page like a
    // refused send.
    if (sent)
        ShowPage(pgWaiting);
    else
        ShowPage(pgFailed, msg);
}

// ---- the receipt

QString TfrmOrderNewDlg::PendingTypeName() const
{
    const bool sell = FBill->itype == 0;
    if (FBill->stype == QLatin1String("MO"))
        return sell ? QStringLiteral("Sell") : QStringLiteral("Buy");
    if (FBill->stype == QLatin1String("EL"))
        return sell ? QStringLiteral("SellEL") : QStringLiteral("BuyEL");
    return sell ? QStringLiteral("SellES") : QStringLiteral("BuyES");
}

QString TfrmOrderNewDlg::ReceiptText(const TOrderReceiptRec& receipt) const
{
    TProducts* products = AppProducts();
    const QString side = GetResource(PendingTypeName(), QString());
    const QString kind = FBill->stype == QLatin1String("MO") ? QStringLiteral("市价订单") : QStringLiteral("预约订单");
    // Without a product list the text is still built, with 0 lots and the bare symbol in place of
    // the name.
    const double lots = products ? products->AmountToLots(FBill->Symbol, FBill->Amount) : 0.0;
    const QString name = products ? products->GetSymbolName(FBill->Symbol) : FBill->Symbol;
    return TSYSResources::FormatText(QStringLiteral("%s #%s \n\n%s %s %s \n\n于价位: %s 成功"),
        { kind, receipt.OrderNo, side, FormatAmount(lots, 2, true), name,
            QLocale::c().toString(receipt.Price, 'g', 15) });
}

void TfrmOrderNewDlg::OrderReceipt(const TOrderReceiptRec& receipt)
{
    // Only the order this dialog is waiting for has a result to show; a late
    // receipt of an abandoned attempt is not the result of the current one.
    if (CurrentPage() != pgWaiting || !FBill) {
        DebugLog(QStringLiteral("TfrmOrderNewDlg: receipt %1 dropped, no order waiting").arg(receipt.OrderNo));
        return;
    }
    const TOrderReceiptRec r = receipt;
    // Any status other than 5001 is treated as a failure; an error code without a text of its own
    // gets the general message.
    if (r.Status != 5001) {
        Label27->setText(GetErrorText(kTradeErrorTexts, r.ErrorCode, QStringLiteral("交易发生未知错误.")));
        ShowPage(pgFailed);
        return;
    }
    Label26->setText(ReceiptText(r));
    ShowPage(pgOK);
}
