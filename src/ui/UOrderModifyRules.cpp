#include "UOrderModifyRules.h"

#include "ToolsUtils.h"
#include "UCustBills.h"
#include "UOrderNewRules.h"
#include "UPriceMath.h"
#include "UProducts.h"

#include <cmath>

namespace {

bool WithinBound(double value, double bound, bool isMinimum)
{
    return isMinimum ? value >= bound : value <= bound;
}

// Whether a new value must pass its bound: a value the order already has
// and a removal (0) never do.
bool NeedsCheck(double value, double present, int digit)
{
    return value != 0 && !SamePrice(value, present, digit);
}

} // namespace

bool SamePrice(double a, double b, int digit)
{
    return RoundDecimals(a, digit) == RoundDecimals(b, digit);
}

TModifyField ValidatePositionStopLimit(const TCustBillItem& bill, const TProductItem& product, double stop,
    double limit)
{
    const bool sell = bill.itype == 0;
    const int digit = product.Digit;
    bool isMinimum = false;
    if (NeedsCheck(stop, bill.Stop, digit)) {
        const double b = RoundDecimals(GetStopLimitBound(product, sell, true, isMinimum), digit);
        if (!WithinBound(stop, b, isMinimum))
            return mfStop;
    }
    if (NeedsCheck(limit, bill.Limit, digit)) {
        // Rounded like the stop's, so a limit exactly on its bound passes.
        const double b = RoundDecimals(GetStopLimitBound(product, sell, false, isMinimum), digit);
        if (!WithinBound(limit, b, isMinimum))
            return mfLimit;
    }
    return mfNone;
}

double PendingStopBound(const TCustBillItem& bill, const TProductItem& product, bool& isMinimum)
{
    const double d = product.StopPips * DigitPip(product.Digit);
    isMinimum = bill.itype == 0;
    return RoundDecimals(isMinimum ? bill.OpenPrice + d : bill.OpenPrice - d, product.Digit);
}

double PendingLimitBound(const TCustBillItem& bill, const TProductItem& product, bool& isMinimum)
{
    const double d = product.LimitPips * DigitPip(product.Digit);
    isMinimum = bill.itype != 0;
    return RoundDecimals(isMinimum ? bill.OpenPrice + d : bill.OpenPrice - d, product.Digit);
}

TModifyField ValidatePendingStopLimit(const TCustBillItem& bill, const TProductItem& product, double stop,
    double limit)
{
    const int digit = product.Digit;
    bool isMinimum = false;
    if (NeedsCheck(stop, bill.Stop, digit)) {
        const double b = PendingStopBound(bill, product, isMinimum);
        if (!WithinBound(stop, b, isMinimum))
            return mfStop;
    }
    if (NeedsCheck(limit, bill.Limit, digit)) {
        const double b = PendingLimitBound(bill, product, isMinimum);
        if (!WithinBound(limit, b, isMinimum))
            return mfLimit;
    }
    return mfNone;
}

bool RefreshBillCopy(TCustBills* list, const QString& billId, TCustBillItem& copy)
{
    if (!list || billId.isEmpty())
        return false;
    // Pushes replace and delete the list's records: copy under the lock and
    // keep no reference.
    TQMLocker lock(*list);
    TCustBillItem* found = nullptr;
    if (!list->FindBill(billId, found) || !found)
        return false;
    found->AssignTo(copy);
    return true;
}

int IndexOfSymbol(const QStringList& symbols, const QString& symbol)
{
    for (int i = 0; i < symbols.size(); ++i)
        if (symbols[i].compare(symbol, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QList<int>& DefaultQuantities()
{
    static const QList<int> values = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90,
        100 };
    return values;
}

void FillOrderQtyList(const QString& companyList, int remaining, double factor, QStringList& items)
{
    if (!companyList.isEmpty()) {
        FillQtyListFromText(companyList, QStringLiteral(";"), items, factor, remaining, false);
        return;
    }
    QList<int> values = DefaultQuantities();
    // The whole remaining quantity is offered first when it is no default
    // value, so it can be the default choice.
    if (remaining > 0 && !values.contains(remaining))
        values.prepend(remaining);
    FillQtyList(values, items, factor, remaining);
}

bool LotsToUnits(const QString& lotsText, double factor, int& units)
{
    bool ok = false;
    const double lots = ParseDisplayNumber(lotsText, &ok);
    if (!ok || factor == 0 || !std::isfinite(factor) || !std::isfinite(lots))
        return false;
    // Nearest, not truncated: 0.3 lots at a factor of 0.1 is 3 units, where
    // truncating 2.9999999999999996 would give 2.
    return TryRoundToInt(lots / factor, units);
}
