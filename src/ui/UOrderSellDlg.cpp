/*
 * Closes an open position at the market or changes its stop and limit, in one window with several
 * pages. FindPosition copies the position into FBill, fills the pages and registers the dialog for
 * receipts; ticks then refresh the copy, the closing price, the profit and the bounds. A close is
 * built in FCloseBill and sent, and the dialog stays on the waiting page until OrderReceipt shows
 * success or failure. A change of stop and limit gets its answer inside SubmitModify instead. The
 * current page is thus also the state that decides whether a receipt is accepted.
 */
#include "UOrderSellDlg.h"

#include "ToolsUtils.h"
#include "UClientTrading.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UDialogWidgets.h"
#include "UOrderDlgParts.h"
#include "UOrderModifyRules.h"
#include "UOrderNewRules.h"
#include "UOrderReceiptRec.h"
#include "UPriceMath.h"
#include "UPriceSpinEdit.h"
#include "UProducts.h"
#include "USYSResources.h"
#include "USysDebugLog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

QString GeneralNumber(double v)
{
    // The C locale writes a decimal point whatever the user's settings, and the 'g' format drops
    // trailing zeros: 1.3050 becomes 1.305.
    return QLocale::c().toString(v, 'g', 15);
}

} // namespace

// Handlers are connected last so that filling the lists here does not run them. Ticks are started
// before a position is chosen, so DoTickUpdate has to check for a product first.
TfrmOrderSellDlg::TfrmOrderSellDlg(const TDialogContext& context, QWidget* owner)
    : TfrmBaseDlgEx(context, owner), FBill(std::make_unique<TCustBillItem>()),
      FCloseBill(std::make_unique<TCustBillItem>())
{
    setObjectName(QStringLiteral("frmOrderSellDlg"));
    BuildControls();
    FormCreate();
    FillProducts();
    edtStop2->SetReadOnly(true);
    edtLimit2->SetReadOnly(true);
    if (TCustomerItem* c = AppCustomer())
        Label20->setText(c->CustId);
    StartTickUpdates();
    ConnectHandlers();
}

TfrmOrderSellDlg::~TfrmOrderSellDlg() = default;

// ---- controls

void TfrmOrderSellDlg::BuildControls()
{
    const TOrderDlgHead head = BuildOrderDlgHead(this, true);
    Label20 = head.Account;
    cmbPro = head.Product;
    cmbType = head.Type;
    lblTradeType = head.TradeType;
    PageControl1 = head.Pages;
    // ShowPage uses the pg constants as indexes of this stack, so the pages must be added in the
    // order of those constants.
    PageControl1->addWidget(BuildClosePage());
    PageControl1->addWidget(BuildUpdatePage());
    PageControl1->addWidget(BuildOrderWaitingPage(this, RzButton4));
    PageControl1->addWidget(BuildOrderResultPage(this, "tbsFailed", Label27, "Label27", RzButton6, "RzButton6"));
    PageControl1->addWidget(BuildOrderResultPage(this, "tbsOK", Label26, "Label26", RzButton5, "RzButton5"));
}

QWidget* TfrmOrderSellDlg::BuildClosePage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsClose");
    auto* g = new QGridLayout(page);
    g->addWidget(DlgLabel(page, "Label1", QStringLiteral("订单号:")), 0, 0);
    sEdit2 = DlgReadOnlyEdit(page, "sEdit2");
    g->addWidget(sEdit2, 0, 1);
    g->addWidget(DlgLabel(page, "Label2", QStringLiteral("订单类型:")), 0, 2);
    cmbBS = DlgReadOnlyCombo(page, "cmbBS");
    g->addWidget(cmbBS, 0, 3);
    g->addWidget(DlgLabel(page, "Label3", QStringLiteral("开仓价格：")), 1, 0);
    RzEdit2 = DlgReadOnlyEdit(page, "RzEdit2");
    g->addWidget(RzEdit2, 1, 1);
    g->addWidget(DlgLabel(page, "Label4", QStringLiteral("当前价格：")), 1, 2);
    edtCPrice = DlgReadOnlyEdit(page, "edtCPrice");
    g->addWidget(edtCPrice, 1, 3);
    g->addWidget(DlgLabel(page, "Label5", QStringLiteral("浮动盈亏:")), 2, 0);
    sEdit1 = DlgReadOnlyEdit(page, "sEdit1");
    g->addWidget(sEdit1, 2, 1);
    g->addWidget(DlgLabel(page, "Label6", QStringLiteral("数量：")), 3, 0);
    cmbQty = DlgNamed(new QComboBox(page), "cmbQty");
    // The quantity can be typed as well as picked, so BuildCloseBill has to parse and check the
    // text.
    cmbQty->setEditable(true);
    g->addWidget(cmbQty, 3, 1);
    g->addWidget(DlgLabel(page, "Label7", QStringLiteral("交易量：")), 3, 2);
    edtAmount = DlgReadOnlyEdit(page, "edtAmount");
    g->addWidget(edtAmount, 3, 3);
    btnOK = DlgButton(page, "btnOK", QStringLiteral("提交"));
    RzButton2 = DlgButton(page, "RzButton2", QStringLiteral("取消"));
    g->addWidget(btnOK, 4, 2);
    g->addWidget(RzButton2, 4, 3);
    return page;
}

QWidget* TfrmOrderSellDlg::BuildUpdatePage()
{
    auto* page = DlgNamed(new QWidget(this), "tbsUpdate");
    auto* g = new QGridLayout(page);
    const TUpdateRows rows = AddUpdateRows(page, g, QStringLiteral("订单类型:"), QStringLiteral("当前价格："));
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
    btnOk2 = DlgButton(page, "btnOk2", QStringLiteral("提交"));
    RzButton3 = DlgButton(page, "RzButton3", QStringLiteral("取消"));
    g->addWidget(btnOk2, 4, 2);
    g->addWidget(RzButton3, 4, 3);
    return page;
}

void TfrmOrderSellDlg::ConnectHandlers()
{
    // Runs for a user's choice but not for an index set in code, so PrepareClose and
    // PrepareStopLimit set the page and the label themselves.
    connect(cmbType, &QComboBox::activated, this, &TfrmOrderSellDlg::cmbTypeChange);
    connect(cmbQty, &QComboBox::currentTextChanged, this, &TfrmOrderSellDlg::cmbQtyChange);
    connect(cmbBS, &QComboBox::currentIndexChanged, this, &TfrmOrderSellDlg::cmbQtyChange);
    connect(cmbBS2, &QComboBox::currentIndexChanged, this, &TfrmOrderSellDlg::cmbQtyChange);
    connect(cmbQty2, &QComboBox::currentTextChanged, this, &TfrmOrderSellDlg::cmbQty2Change);
    connect(chbStop2, &QCheckBox::clicked, this, &TfrmOrderSellDlg::chbStop2Click);
    connect(chbLimit2, &QCheckBox::clicked, this, &TfrmOrderSellDlg::chbLimit2Click);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOrderSellDlg::btnOKClick);
    connect(btnOk2, &QPushButton::clicked, this, &TfrmOrderSellDlg::btnOk2Click);
    connect(RzButton2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(RzButton3, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(RzButton4, &QPushButton::clicked, this, &TfrmOrderSellDlg::RzButton4Click);
    connect(RzButton5, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(RzButton6, &QPushButton::clicked, this, &TfrmOrderSellDlg::RzButton6Click);
}

void TfrmOrderSellDlg::InitDialog()
{
    const QSignalBlocker blocker(cmbType);
    cmbType->clear();
    // The index of an entry is also its page number in cmbTypeChange, so the close must come first
    // and stop and limit second.
    cmbType->addItems({ GetResource(QStringLiteral("MarketClose"), QStringLiteral("市价平仓")),
        GetResource(QStringLiteral("StopLimit"), QStringLiteral("止损止盈")) });
    const QStringList sides = { GetResource(QStringLiteral("Sell"), QStringLiteral("卖出")),
        GetResource(QStringLiteral("Buy"), QStringLiteral("买入")) };
    for (QComboBox* box : { cmbBS, cmbBS2 }) {
        const QSignalBlocker b(box);
        box->clear();
        box->addItems(sides);
        box->setCurrentIndex(0);
    }
    cmbType->setCurrentIndex(0);
}

void TfrmOrderSellDlg::FillProducts()
{
    FillTradableProducts(AppProducts(), cmbPro, ProductSymbols);
}

// ---- entry operations

bool TfrmOrderSellDlg::FindPosition(const QString& billId)
{
    setWindowTitle(QStringLiteral("Order # %1").arg(billId));
    // Stored for RefreshBill, which the ticks and both submits call later without an id.
    FBillId = billId;
    TClientTrading* trading = AppTrading();
    // A missing trading object is passed on as a null list. That must count as not found, since
    // trading is used without a check further down.
    if (!RefreshBillCopy(trading ? trading->OpenBills : nullptr, billId, *FBill)) {
        DebugLog(QStringLiteral("TfrmOrderSellDlg: no open position %1").arg(billId));
        return false;
    }
    FillFromBill();
    // Without its product the dialog has no prices, digits or bounds.
    if (cmbPro->currentIndex() < 0 || !Product()) {
        DebugLog(QStringLiteral("TfrmOrderSellDlg: position %1 has no tradable product %2")
                     .arg(billId, FBill->Symbol));
        return false;
    }
    // Registered only for a position that is there, so a refused opening
    // leaves no registration behind.
    trading->SetActiveOrderDialog(this);
    return true;
}

bool TfrmOrderSellDlg::PrepareClose(const QString& billId)
{
    if (!FindPosition(billId))
        return false;
    ShowPage(pgClose);
    cmbType->setCurrentIndex(0);
    lblTradeType->setText(cmbType->currentText());
    return true;
}

bool TfrmOrderSellDlg::PrepareStopLimit(const QString& billId)
{
    if (!FindPosition(billId))
        return false;
    cmbType->setCurrentIndex(1);
    lblTradeType->setText(cmbType->currentText());
    ShowPage(pgUpdate);
    return true;
}

bool TfrmOrderSellDlg::ShowClose(const QString& billId)
{
    return PrepareClose(billId) && exec() == QDialog::Accepted;
}

// False covers a refused opening, a cancelled dialog and an unchanged stop and limit alike, so the
// caller cannot tell them apart.
bool TfrmOrderSellDlg::ShowStopLimit(const QString& billId)
{
    return PrepareStopLimit(billId) && exec() == QDialog::Accepted;
}

// ---- the position and its product

bool TfrmOrderSellDlg::RefreshBill()
{
    TClientTrading* trading = AppTrading();
    // A position gone from the list keeps its last values here.
    return RefreshBillCopy(trading ? trading->OpenBills : nullptr, FBillId, *FBill);
}

TProductItem* TfrmOrderSellDlg::Product() const
{
    return FindOrderProduct(AppProducts(), FProductSymbol);
}

void TfrmOrderSellDlg::SelectProduct(const QString& symbol)
{
    const int index = IndexOfSymbol(ProductSymbols, symbol);
    if (index < 0 || index >= cmbPro->count())
        return;
    {
        const QSignalBlocker blocker(cmbPro);
        cmbPro->setCurrentIndex(index);
    }
    FProductSymbol = ProductSymbols[index];
    const TProductItem* p = Product();
    if (!p)
        return;
    ApplyPriceSteps(*p, { edtStop2, edtLimit2 });
    const QString prefix = QStringLiteral("距离当前价格 ");
    edtStopHint2->setText(prefix + PipDistanceText(p->StopPips, *p));
    edtLimitHint2->setText(prefix + PipDistanceText(p->LimitPips, *p));
}

// Gives both quantity boxes the same list and preselects the part still open: with Qty 10,
// CloseQty 4 and a scale of 0.1 that is 0.6. Signals are blocked so that the amounts are not
// recomputed while the lists are filled.
void TfrmOrderSellDlg::FillQuantities()
{
    const TCustomerItem* customer = AppCustomer();
    const double f = customer ? customer->GetUnitScale() : 1.0;
    const TCompanyItem* company = Context().Company;
    const int remaining = FBill->Qty - FBill->CloseQty;
    QStringList items;
    FillOrderQtyList(company ? company->QtyList : QString(), remaining, f, items);
    const int index = IndexOfQty(items, f * remaining);
    for (QComboBox* box : { cmbQty, cmbQty2 }) {
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(index);
    }
}

void TfrmOrderSellDlg::FillFromBill()
{
    const TCustBillItem& b = *FBill;
    // The product comes first, because the digits, the price steps and the bounds used below
    // depend on it.
    SelectProduct(b.Symbol);
    const TProductItem* p = Product();
    const int digit = p ? p->Digit : 0;
    for (QComboBox* box : { cmbBS, cmbBS2 }) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(b.itype == 1 ? 1 : 0);
    }
    FillQuantities();
    // The position's own closing price is a fallback; ShowClosePrice overwrites both edits when
    // the product is found.
    const QString price = FormatAmount(b.ClosePrice, digit);
    edtCPrice->setText(price);
    edtCPrice2->setText(price);
    const QString amount = QString::number(qint64(b.Amount) - b.CloseAmount);
    edtAmount->setText(amount);
    edtAmount2->setText(amount);
    RzEdit2->setText(FormatAmount(b.OpenPrice, digit));
    sEdit1->setText(FormatPrice(b.MTMpl, 2));
    sEdit2->setText(b.BillId);
    edtStop2->SetValue(b.Stop);
    edtLimit2->SetValue(b.Limit);
    // A stored price ticks its box. Since setChecked emits no clicked signal, the handler is
    // called to open or lock the edit.
    chbStop2->setChecked(edtStop2->Value() != 0);
    chbStop2Click();
    chbLimit2->setChecked(edtLimit2->Value() != 0);
    chbLimit2Click();
    ShowClosePrice();
    RefreshBounds();
}

void TfrmOrderSellDlg::ShowClosePrice()
{
    const TProductItem* p = Product();
    if (!p)
        return;
    // A buy position closes at the bid, a sell position at the ask.
    const bool buy = FBill->itype == 1;
    const QString text = FormatAmount(GetProductPrice(*p, buy), p->Digit);
    for (QLineEdit* e : { edtCPrice, edtCPrice2 }) {
        e->setText(text);
        // The colour is that of the closing side: closing a buy position is a sell.
        DlgSetEditColor(e, buy ? SellColor : BuyColor);
    }
}

// Needs a selected product: RefreshBounds checks for one before the call, and the pointer is used
// here without a further check. A minimum bound gives the range from the bound to UpperBound, a
// maximum one from 0 to the bound.
void TfrmOrderSellDlg::SetBoundRange(TPriceSpinEdit* edit, bool isStop)
{
    const TProductItem* p = Product();
    bool isMinimum = false;
    // Rounded as the checks round them, so the range shows what passes.
    const double b
        = RoundDecimals(GetStopLimitBound(*p, FBill->itype == 0, isStop, isMinimum), p->Digit);
    if (isMinimum)
        edit->SetRange(b, UpperBound);
    else
        edit->SetRange(0, b);
}

// Repeated on ticks, because the bounds of a new stop or limit follow the market.
void TfrmOrderSellDlg::RefreshBounds()
{
    if (!Product())
        return;
    // An edit whose price the position already has keeps its range.
    if (FBill->Stop == 0)
        SetBoundRange(edtStop2, true);
    if (FBill->Limit == 0)
        SetBoundRange(edtLimit2, false);
}

// The tick's own data is not read; it is just the moment to read the position and the product
// again. The copy is refreshed first, since the profit, the closing side and the choice of bounds
// come from it.
void TfrmOrderSellDlg::DoTickUpdate(TTickUpdateObserver*, const TTickRec&)
{
    if (cmbPro->currentIndex() < 0 || !Product())
        return;
    RefreshBill();
    ShowClosePrice();
    sEdit1->setText(FormatPrice(FBill->MTMpl, 2));
    RefreshBounds();
}

// ---- handlers

void TfrmOrderSellDlg::cmbTypeChange()
{
    const int index = cmbType->currentIndex();
    if (index == pgClose || index == pgUpdate)
        ShowPage(index);
    lblTradeType->setText(cmbType->currentText());
}

QString TfrmOrderSellDlg::AmountText(const QComboBox* qty) const
{
    return LotsAmountText(qty->currentText(), Product());
}

void TfrmOrderSellDlg::cmbQtyChange()
{
    edtAmount->setText(AmountText(cmbQty));
}

void TfrmOrderSellDlg::cmbQty2Change()
{
    edtAmount2->setText(AmountText(cmbQty2));
}

void TfrmOrderSellDlg::chbStop2Click()
{
    const bool checked = chbStop2->isChecked();
    edtStop2->SetReadOnly(!checked);
    const TProductItem* p = Product();
    if (!checked || !p || edtStop2->Value() != 0)
        return;
    // The default is measured from the price at which the position would close. With StopPips 30,
    // Digit 4 and a bid of 1.3000, a buy gets 1.3000 - 0.0030 = 1.2970; a sell is measured upwards
    // from the ask.
    const double d = p->StopPips * DigitPip(p->Digit);
    edtStop2->SetValue(FBill->itype == 1 ? p->Bid - d : p->Ask + d);
}

void TfrmOrderSellDlg::chbLimit2Click()
{
    const bool checked = chbLimit2->isChecked();
    edtLimit2->SetReadOnly(!checked);
    const TProductItem* p = Product();
    if (!checked || !p || edtLimit2->Value() != 0)
        return;
    // The signs are the reverse of the stop's: the limit lies above the bid for a buy and below
    // the ask for a sell.
    const double d = p->LimitPips * DigitPip(p->Digit);
    edtLimit2->SetValue(FBill->itype == 1 ? p->Bid + d : p->Ask - d);
}

void TfrmOrderSellDlg::btnOKClick()
{
    SubmitClose();
}

void TfrmOrderSellDlg::btnOk2Click()
{
    SubmitModify();
}

// ---- pages

int TfrmOrderSellDlg::CurrentPage() const
{
    return PageControl1->currentIndex();
}

// The text is used for the failed page alone. An empty one leaves Label27 as it is, so
// OrderReceipt can set the label itself before it shows that page.
void TfrmOrderSellDlg::ShowPage(int page, const QString& text)
{
    if (page == pgFailed && !text.isEmpty())
        Label27->setText(text);
    PageControl1->setCurrentIndex(page);
    // Nothing may close the window while the order is with the server.
    SetCloseEnabled(page != pgWaiting);
}

void TfrmOrderSellDlg::RzButton6Click()
{
    // The quantity typed before is still in its box, so the user can correct it and submit again.
    ShowPage(pgClose);
}

void TfrmOrderSellDlg::RzButton4Click()
{
    // Leaving ends the window only; this handler requests no cancellation of the order already
    // sent.
    if (ConfirmLeaveWaiting(this))
        done(QDialog::Rejected);
}

// ---- closing

bool TfrmOrderSellDlg::BuildCloseBill()
{
    // Turns the quantity text into a close order in FCloseBill. On a bad quantity FCloseBill keeps
    // its previous content and the caller must not send it. Without a customer the scale is 0
    // here, not the 1.0 that FillQuantities uses for display.
    const TCustomerItem* customer = AppCustomer();
    const double f = customer ? customer->GetUnitScale() : 0.0;
    int qty = 0;
    const bool whole = LotsToUnits(cmbQty->currentText(), f, qty) && qty > 0;
    // Multiplied in 64 bits and then held against the 32-bit range of Amount: 30000 units of
    // 100000 make 3000000000, which is above 2147483647 and is refused instead of wrapping.
    const qint64 amount = qint64(qty) * FBill->UnitSize;
    if (!whole || amount > std::numeric_limits<int32_t>::max() || amount < std::numeric_limits<int32_t>::min()) {
        DebugLog(QStringLiteral("TfrmOrderSellDlg: no quantity to close in '%1'").arg(cmbQty->currentText()));
        // Nothing is sent; the failed page's button leads back to the close.
        ShowPage(pgFailed, GetResource(QStringLiteral("30007"), QStringLiteral("无效的交易数量.")));
        return false;
    }
    TCustBillItem& c = *FCloseBill;
    // The position is copied first, then the fields that differ in a new order are overwritten: no
    // id of its own, the opposite side, the quantity to close and nothing closed yet. RefBillId
    // names the position, so a buy is closed by a sell that refers to it.
    FBill->AssignTo(c);
    c.FId = 0;
    c.BillId.clear();
    c.stype = QStringLiteral("CT");
    c.reserved_1 = 0;
    c.itype = FBill->itype == 0 ? 1 : 0;
    c.Qty = qty;
    c.CloseQty = 0;
    c.Amount = int32_t(amount);
    c.CloseAmount = 0;
    c.RefBillId = FBill->BillId;
    return true;
}

void TfrmOrderSellDlg::SubmitClose()
{
    // Comes before BuildCloseBill, which takes the side, the unit size and the id from this copy.
    RefreshBill();
    if (!BuildCloseBill())
        return;
    TClientTrading* trading = AppTrading();
    QString msg;
    bool sent = false;
    if (trading) {
        // The dialog may be gone when the send returns; then not even the button may be touched.
        QPointer<TfrmOrderSellDlg> self(this);
        // The send may wait for a connection; no second order meanwhile.
        btnOK->setEnabled(false);
        sent = trading->SendCloseOrder(*FCloseBill, msg);
        if (!self)
            return;
        btnOK->setEnabled(true);
    }
    // A successful send is not yet a finished close: the result comes later through OrderReceipt,
    // which accepts it on the waiting page alone.
    if (sent)
        ShowPage(pgWaiting);
    else
        ShowPage(pgFailed, msg);
}

// Puts the opening and the closing into one text. The closed lots are read from FCloseBill, so it
// must still hold the order that was sent. Without a product list the lots show as 0 and the
// symbol stands in for the name.
QString TfrmOrderSellDlg::ReceiptText(const TOrderReceiptRec& receipt) const
{
    TProducts* products = AppProducts();
    const TCustBillItem& b = *FBill;
    auto lots = [&](int amount) {
        return FormatAmount(products ? products->AmountToLots(b.Symbol, amount) : 0.0, 2, true);
    };
    const QString side = GetResource(b.itype == 0 ? QStringLiteral("Sell") : QStringLiteral("Buy"), QString());
    const QString name = products ? products->GetSymbolName(b.Symbol) : b.Symbol;
    // The eight placeholders are filled by position, so a changed text must keep the sequence:
    // title, order number, side, lots, name, opening price, closed lots, closing price.
    return TSYSResources::FormatText(QStringLiteral("%s #%s \n\n%s %s %s 于价位: %s 成功\n\n平仓 %s 于价位 %s"),
        { QStringLiteral("市价订单"), receipt.OrderNo, side, lots(b.Amount), name, GeneralNumber(b.OpenPrice),
            lots(FCloseBill->Amount), GeneralNumber(receipt.Price) });
}

void TfrmOrderSellDlg::OrderReceipt(const TOrderReceiptRec& receipt)
{
    // Only a close that is with the server has a result to show; a receipt
    // on any other page belongs to no order of this dialog.
    if (CurrentPage() != pgWaiting) {
        DebugLog(QStringLiteral("TfrmOrderSellDlg: receipt %1 dropped, no close waiting").arg(receipt.OrderNo));
        return;
    }
    const TOrderReceiptRec r = receipt;
    if (!r.IsDone()) {
        // Set here because ShowPage is then called without a text. An error code that has no entry
        // gets the general message.
        Label27->setText(GetErrorText(kTradeErrorTexts, r.ErrorCode, QStringLiteral("交易发生未知错误.")));
        ShowPage(pgFailed);
        return;
    }
    // The closed position may have left the list by now. FBill then keeps its last values, and the
    // result text is built from those.
    RefreshBill();
    Label26->setText(ReceiptText(r));
    ShowPage(pgOK);
}

// ---- stop and limit

bool TfrmOrderSellDlg::ValidateStopLimit(double stop, double limit)
{
    // Removes the colour of an earlier refusal, so a corrected price does not stay marked.
    edtStop2->ResetTextColor();
    edtLimit2->ResetTextColor();
    const TProductItem* p = Product();
    if (!p)
        return false;
    return MarkRefusedField(ValidatePositionStopLimit(*FBill, *p, stop, limit), edtStop2, edtLimit2, RefusedColor);
}

void TfrmOrderSellDlg::SubmitModify()
{
    RefreshBill();
    const TProductItem* p = Product();
    if (!p)
        return;
    // An unticked box counts as 0, so unticking and submitting asks for the stop or limit to be
    // removed.
    const double stop = chbStop2->isChecked() ? edtStop2->Value() : 0.0;
    const double limit = chbLimit2->isChecked() ? edtLimit2->Value() : 0.0;
    // Compared before the bounds are checked: unchanged prices end the dialog as rejected without
    // a request, even when the market has moved so that they would no longer pass.
    if (SamePrice(stop, FBill->Stop, p->Digit) && SamePrice(limit, FBill->Limit, p->Digit)) {
        done(QDialog::Rejected);
        return;
    }
    if (!ValidateStopLimit(stop, limit))
        return;
    TClientTrading* trading = AppTrading();
    if (!trading)
        return;
    // The new prices go into a copy, so a refused request leaves FBill with the prices the
    // position really has.
    TCustBillItem changed;
    FBill->AssignTo(changed);
    changed.Stop = stop;
    changed.Limit = limit;
    QString msg;
    // Guards the wait for the answer: if the dialog is destroyed meanwhile, the code after the
    // request must not use its members.
    QPointer<TfrmOrderSellDlg> self(this);
    bool ok = false;
    btnOk2->setEnabled(false);
    {
        const TWaitCursor cursor;
        ok = trading->ModifyOrder(changed, msg);
    }
    if (!self)
        return;
    btnOk2->setEnabled(true);
    if (ok)
        done(QDialog::Accepted);
    else
        ShowInfoBox(this, msg);
}
