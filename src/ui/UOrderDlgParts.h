#pragma once
// Pieces the order dialogs share: the header grid, the stop/limit rows, the
// waiting and result pages, and the small product helpers behind them.

#include "UOrderModifyRules.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TPriceSpinEdit;
class TProductItem;
class TProducts;

// The account, product and type rows above the pages.
struct TOrderDlgHead final {
    QLabel* Account = nullptr;
    QComboBox* Product = nullptr;
    QComboBox* Type = nullptr;
    QLabel* TradeType = nullptr;
    QStackedWidget* Pages = nullptr;
};

// Lays out the head on dlg; a fixed product shows in a box the user cannot change.
TOrderDlgHead BuildOrderDlgHead(QWidget* dlg, bool fixedProduct);

// A checkbox, its price edit and a read-only hint in one row of a page grid.
struct TPriceRow final {
    QCheckBox* Check = nullptr;
    TPriceSpinEdit* Edit = nullptr;
    QLineEdit* Hint = nullptr;
};

TPriceRow AddPriceRow(QWidget* page, QGridLayout* grid, int row, const QString& caption, const char* checkName,
    const char* editName, const char* hintName);

// The side, price, quantity and amount rows atop a stop/limit page; all read-only.
struct TUpdateRows final {
    QComboBox* Kind = nullptr;
    QLineEdit* Price = nullptr;
    QComboBox* Qty = nullptr;
    QLineEdit* Amount = nullptr;
};

TUpdateRows AddUpdateRows(QWidget* page, QGridLayout* grid, const QString& kindCaption, const QString& priceCaption);

// The page shown while an order is with the server.
QWidget* BuildOrderWaitingPage(QWidget* dlg, QPushButton*& cancel);
// A page with a wrapped text and an OK button.
QWidget* BuildOrderResultPage(QWidget* dlg, const char* pageName, QLabel*& text, const char* labelName,
    QPushButton*& button, const char* buttonName);

// Asks before leaving the waiting page; the order goes on either way.
bool ConfirmLeaveWaiting(QWidget* dlg);

// Tradable products into box, their symbols into symbols in the same order.
void FillTradableProducts(TProducts* products, QComboBox* box, QStringList& symbols);

// The product of symbol; null when there is none.
TProductItem* FindOrderProduct(TProducts* products, const QString& symbol);

// The amount for the lots in text, "0" for a number that cannot be one.
QString LotsAmountText(const QString& text, const TProductItem* product);

// The product's digits and step on each price edit.
void ApplyPriceSteps(const TProductItem& product, std::initializer_list<TPriceSpinEdit*> edits);

// A distance of pips as a price of the product.
QString PipDistanceText(int pips, const TProductItem& product);

// Marks the edit a change was refused for; true when nothing was refused.
bool MarkRefusedField(TModifyField field, TPriceSpinEdit* stop, TPriceSpinEdit* limit, unsigned color);
