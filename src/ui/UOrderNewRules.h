#pragma once
// The price checks of a new order against its product's bounds.

class TCustBillItem;
class TProductItem;

// The entry that refused an order; nfNone when it may be sent.
enum TNewOrderField { nfNone, nfStop, nfLimit, nfStopLimit, nfStop2, nfLimit2 };

// A market order ("MO") is checked on its stop and limit against the market
// bounds; a pending order on its entry price and on the stop and limit
// distances from it. Bounds are rounded to the product's digits first, so a
// price exactly on a bound passes.
TNewOrderField ValidateNewOrder(const TCustBillItem& bill, const TProductItem& product);

// 10 to the power of minus Digit; Digit is kept within 0..15.
double DigitPip(int digit);
