#pragma once
// Display formats of report values; numbers always in the C locale's digits
// with ',' grouping and '.' decimals, whatever the desktop's locale is.

#include <QString>
#include <QVariant>

// "##,###,###,##0.00"; a negative amount shows as its absolute value in
// parentheses. Non-finite values show empty.
QString RptFormatMoney(double Value);
// Decimals by pip unit: 0.0001 -> 4, 0.01 -> 2, 0.1 -> 1, anything else 4.
int RptPriceDecimals(double Unit);
QString RptFormatPrice(double Price, double Unit);
// "卖" for 0, "买" otherwise.
QString RptFormatSide(int Side);
// "yyyy-MM-dd hh:mm:ss"; empty for an invalid or null value.
QString RptFormatDateTime(const QVariant& Value);
QString RptFormatDate(const QVariant& Value);
// Plain text of any value: integers as they are, floats shortest, date-times
// as RptFormatDateTime.
QString RptValueText(const QVariant& Value);
// Numeric value of a field or expression result; 0 for non-numbers.
double RptToNumber(const QVariant& Value);
