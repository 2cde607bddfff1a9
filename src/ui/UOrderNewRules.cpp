/*
 * Decides whether the prices of a new order may be sent and names the first entry that fails.
 * ValidateNewOrder picks the market or the pending check by order type; both take a bound together
 * with its direction, round it and compare through WithinBound. Nothing is stored between calls.
 */
#include "UOrderNewRules.h"

#include "UCustBills.h"
#include "UPriceMath.h"
#include "UProducts.h"

#include <algorithm>
#include <cmath>

namespace {

bool WithinBound(double value, double bound, bool isMinimum)
{
    return isMinimum ? value >= bound : value <= bound;
}

TNewOrderField CheckMarket(const TCustBillItem& bill, const TProductItem& product)
{
    const bool sell = bill.itype == 0;
    bool isMinimum = false;
    // A zero stop or limit counts as not set and is skipped. The stop is tested first, so when
    // both fail the result is nfStop.
    if (bill.Stop != 0) {
        const double b = RoundDecimals(GetStopLimitBound(product, sell, true, isMinimum), product.Digit);
        if (!WithinBound(bill.Stop, b, isMinimum))
            return nfStop;
    }
    if (bill.Limit != 0) {
        const double b = RoundDecimals(GetStopLimitBound(product, sell, false, isMinimum), product.Digit);
        if (!WithinBound(bill.Limit, b, isMinimum))
            return nfLimit;
    }
    return nfNone;
}

TNewOrderField CheckPending(const TCustBillItem& bill, const TProductItem& product)
{
    const bool sell = bill.itype == 0;
    const int digit = product.Digit;
    bool isMinimum = false;
    const double entry = RoundDecimals(
        GetPendingEntryBound(product, sell, bill.stype == QLatin1String("ES"), isMinimum), digit);
    // Unlike a stop or limit, an entry price of 0 is refused.
    if (bill.OpenPrice == 0 || !WithinBound(bill.OpenPrice, entry, isMinimum))
        return nfStopLimit;
    const double p = DigitPip(digit);
    if (bill.Stop != 0) {
        // With StopPips 50, Digit 4 and a sell entry at 1.3000, a stop below 1.3050 is refused.
        const double stopPips = product.StopPips * p;
        const bool refused = sell ? bill.Stop < RoundDecimals(bill.OpenPrice + stopPips, digit)
                                  : bill.Stop > RoundDecimals(bill.OpenPrice - stopPips, digit);
        if (refused)
            return nfStop2;
    }
    if (bill.Limit != 0) {
        const double limitPips = product.LimitPips * p;
        const bool passes = sell ? bill.Limit <= RoundDecimals(bill.OpenPrice - limitPips, digit)
                                 : bill.Limit >= RoundDecimals(bill.OpenPrice + limitPips, digit);
        if (!passes)
            return nfLimit2;
    }
    return nfNone;
}

} // namespace

double DigitPip(int digit)
{
    return std::pow(10.0, -std::clamp(digit, 0, 15));
}

TNewOrderField ValidateNewOrder(const TCustBillItem& bill, const TProductItem& product)
{
    // The comparison is exact, and a type other than "MO" takes the pending path.
    return bill.stype == QLatin1String("MO") ? CheckMarket(bill, product) : CheckPending(bill, product);
}
