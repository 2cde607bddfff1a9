#pragma once
// Rules shared by the close/modify and pending-order dialogs: the checks of
// a changed stop and limit, their ranges, the dialog's copy of an order and
// the quantity list of an order.

#include <QList>
#include <QString>
#include <QStringList>

class TCustBillItem;
class TCustBills;
class TProductItem;

// The entry that refused a change; mfNone when it may be sent.
enum TModifyField { mfNone, mfStop, mfLimit };

// Equal once both are rounded to the product's digits, as the edits show them.
bool SamePrice(double a, double b, int digit);

// An open position's new stop and limit against the market bounds of its
// product. A value equal to the position's own or 0 is not checked.
TModifyField ValidatePositionStopLimit(const TCustBillItem& bill, const TProductItem& product, double stop,
    double limit);

// A pending order's bounds, measured from its entry price and rounded to
// the product's digits: the stop's and the limit's, with whether each is a
// minimum (true) or a maximum.
double PendingStopBound(const TCustBillItem& bill, const TProductItem& product, bool& isMinimum);
double PendingLimitBound(const TCustBillItem& bill, const TProductItem& product, bool& isMinimum);

// A pending order's new stop and limit against those bounds; a value equal
// to the order's own or 0 is not checked.
TModifyField ValidatePendingStopLimit(const TCustBillItem& bill, const TProductItem& product, double stop,
    double limit);

// Copies the order with that id from the list into Copy under the list's
// lock; false, with Copy untouched, when the list no longer holds it.
bool RefreshBillCopy(TCustBills* list, const QString& billId, TCustBillItem& copy);

// The quantities offered for an order with `remaining` units left: the
// company's list (when not empty) or the default values, up to the
// remaining quantity, which is always offered; shown as factor x units.
void FillOrderQtyList(const QString& companyList, int remaining, double factor, QStringList& items);

// The whole number of units nearest to lots / factor; false for no number,
// a zero factor or a result out of range.
bool LotsToUnits(const QString& lotsText, double factor, int& units);

// Position of the first symbol equal to Symbol, ignoring case; -1 for none.
int IndexOfSymbol(const QStringList& symbols, const QString& symbol);

// The default quantities of the order dialogs, in units.
const QList<int>& DefaultQuantities();
