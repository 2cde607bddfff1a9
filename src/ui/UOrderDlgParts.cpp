/*
 * Builds the widgets that order dialogs have in common and hands them back as plain pointers, in a
 * struct or through reference parameters. The widgets belong to their Qt parents, and no signals
 * are connected here, so the dialog wires the buttons and fills the fields itself. The remaining
 * functions turn product data into list entries, amounts, price steps and texts.
 */
#include "UOrderDlgParts.h"

#include "ToolsUtils.h"
#include "UDialogWidgets.h"
#include "UPriceSpinEdit.h"
#include "UProducts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

TOrderDlgHead BuildOrderDlgHead(QWidget* dlg, bool fixedProduct)
{
    TOrderDlgHead h;
    // Installs itself as the dialog's layout, so dlg must not have one yet.
    auto* top = new QVBoxLayout(dlg);
    auto* head = new QGridLayout;
    top->addLayout(head);
    head->addWidget(DlgLabel(dlg, "Label19", QStringLiteral("当前账号：")), 0, 0);
    h.Account = DlgLabel(dlg, "Label20", QString());
    head->addWidget(h.Account, 0, 1);
    head->addWidget(DlgLabel(dlg, "Label21", QStringLiteral("交易商品：")), 1, 0);
    h.Product = fixedProduct ? DlgReadOnlyCombo(dlg, "cmbPro") : DlgNamed(new QComboBox(dlg), "cmbPro");
    head->addWidget(h.Product, 1, 1);
    head->addWidget(DlgLabel(dlg, "Label22", QStringLiteral("类型：")), 2, 0);
    h.Type = DlgNamed(new QComboBox(dlg), "cmbType");
    head->addWidget(h.Type, 2, 1);
    h.TradeType = DlgLabel(dlg, "lblTradeType", QString());
    top->addWidget(h.TradeType);
    // The stack starts empty; the dialog adds its pages in the order it wants to index them.
    h.Pages = DlgNamed(new QStackedWidget(dlg), "PageControl1");
    top->addWidget(h.Pages);
    return h;
}

TPriceRow AddPriceRow(QWidget* page, QGridLayout* grid, int row, const QString& caption, const char* checkName,
    const char* editName, const char* hintName)
{
    TPriceRow r;
    r.Check = DlgNamed(new QCheckBox(caption, page), checkName);
    r.Edit = DlgNamed(new TPriceSpinEdit(page), editName);
    r.Hint = DlgReadOnlyEdit(page, hintName);
    grid->addWidget(r.Check, row, 0);
    grid->addWidget(r.Edit, row, 1);
    // The hint spans columns 2 and 3, which lines it up with the four-column rows of AddUpdateRows
    // on the same grid.
    grid->addWidget(r.Hint, row, 2, 1, 2);
    return r;
}

// Takes grid rows 0 and 1, so price rows on the same page have to start at row 2 or below.
TUpdateRows AddUpdateRows(QWidget* page, QGridLayout* grid, const QString& kindCaption, const QString& priceCaption)
{
    TUpdateRows r;
    grid->addWidget(DlgLabel(page, "Label8", kindCaption), 0, 0);
    r.Kind = DlgReadOnlyCombo(page, "cmbBS2");
    grid->addWidget(r.Kind, 0, 1);
    grid->addWidget(DlgLabel(page, "Label9", priceCaption), 0, 2);
    r.Price = DlgReadOnlyEdit(page, "edtCPrice2");
    grid->addWidget(r.Price, 0, 3);
    grid->addWidget(DlgLabel(page, "Label10", QStringLiteral("数量:")), 1, 0);
    r.Qty = DlgReadOnlyCombo(page, "cmbQty2");
    grid->addWidget(r.Qty, 1, 1);
    grid->addWidget(DlgLabel(page, "Label11", QStringLiteral("交易量：")), 1, 2);
    r.Amount = DlgReadOnlyEdit(page, "edtAmount2");
    grid->addWidget(r.Amount, 1, 3);
    return r;
}

// The page is only parented to dlg; the caller still has to add it to the page stack. The cancel
// button comes back through the reference for the caller to connect.
QWidget* BuildOrderWaitingPage(QWidget* dlg, QPushButton*& cancel)
{
    auto* page = DlgNamed(new QWidget(dlg), "tbsWaiting");
    auto* v = new QVBoxLayout(page);
    v->addWidget(DlgLabel(page, "Label24", QStringLiteral("请等待,订单正在处理...")));
    v->addWidget(DlgLabel(page, "Label25", QStringLiteral("请等待系统回应,可能需要等一会")));
    cancel = DlgButton(page, "RzButton4", QStringLiteral("取消操作"));
    v->addWidget(cancel);
    return page;
}

QWidget* BuildOrderResultPage(QWidget* dlg, const char* pageName, QLabel*& text, const char* labelName,
    QPushButton*& button, const char* buttonName)
{
    auto* page = DlgNamed(new QWidget(dlg), pageName);
    auto* v = new QVBoxLayout(page);
    // The text starts empty and is set by the dialog once the outcome is known.
    text = DlgLabel(page, labelName, QString());
    text->setWordWrap(true);
    button = DlgButton(page, buttonName, QStringLiteral("确定"));
    v->addWidget(text);
    v->addWidget(button);
    return page;
}

bool ConfirmLeaveWaiting(QWidget* dlg)
{
    return ConfirmBox(dlg, QStringLiteral("无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行"));
}

// A combo index is later good for looking up the symbol only while both lists run in step. Neither
// is cleared here, so they must hold equally many entries on entry. Null products leave both
// untouched.
void FillTradableProducts(TProducts* products, QComboBox* box, QStringList& symbols)
{
    if (!products)
        return;
    // Adding the first item to an empty combo selects it, which would otherwise signal a product
    // change in the middle of filling.
    const QSignalBlocker blocker(box);
    for (int i = 0; i < products->Count(); ++i) {
        const TProductItem* p = products->GetItem(i);
        if (p && p->State == 1) {
            symbols << p->Symbol;
            box->addItem(p->sName);
        }
    }
    // Undoes that automatic selection, so no product is chosen until the user or the dialog picks
    // one. The blocker is still active, so this sends no signal either.
    box->setCurrentIndex(-1);
}

TProductItem* FindOrderProduct(TProducts* products, const QString& symbol)
{
    TProductItem* p = nullptr;
    if (products && !symbol.isEmpty() && products->FindBySymbol(symbol, p))
        return p;
    return nullptr;
}

QString LotsAmountText(const QString& text, const TProductItem* product)
{
    bool ok = false;
    const double lots = ParseDisplayNumber(text, &ok);
    // Unreadable text counts as 0 lots and a missing product as a DAmount of 0, so both give "0".
    // Fractions of a unit are cut off: 1.25 lots at a DAmount of 10 is 12.5 and shows as 12.
    const double amount = std::trunc((ok ? lots : 0.0) * (product ? product->DAmount : 0));
    // Converting a double that is not finite or does not fit into qint64 is undefined, so the
    // range is tested before the cast.
    if (!std::isfinite(amount) || std::fabs(amount) > 1e15)
        return QStringLiteral("0");
    return QString::number(qint64(amount));
}

void ApplyPriceSteps(const TProductItem& product, std::initializer_list<TPriceSpinEdit*> edits)
{
    for (TPriceSpinEdit* e : edits) {
        e->SetDecimals(product.Digit);
        // One step is a hundred dUnit: with a dUnit of 0.0001 the arrows move the price by 0.01.
        e->SetIncrement(product.dUnit * 100);
    }
}

QString PipDistanceText(int pips, const TProductItem& product)
{
    // With a dUnit of 0.0001, 50 pips are a distance of 0.005, formatted with the product's
    // digits.
    return FormatPrice(pips * product.dUnit, product.Digit, true);
}

// Takes the field returned by the stop/limit validators, which report the stop first, so at most
// one edit is coloured per call. Colours set by an earlier refusal are not reset here, even for
// mfNone.
bool MarkRefusedField(TModifyField field, TPriceSpinEdit* stop, TPriceSpinEdit* limit, unsigned color)
{
    switch (field) {
    case mfNone:
        return true;
    case mfStop:
        stop->SetTextColor(color);
        return false;
    case mfLimit:
        limit->SetTextColor(color);
        return false;
    }
    // A value outside the listed cases counts as refused, with no edit marked.
    return false;
}
