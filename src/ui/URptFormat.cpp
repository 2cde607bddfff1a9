/*
 * Turns numbers, dates and variants into report text, keeping no state between calls. Non-finite
 * numbers and invalid dates become an empty string, whereas RptToNumber maps what it cannot
 * convert to 0 so that a calculation can go on. RptFormatPrice takes its number of decimals from
 * RptPriceDecimals.
 */
#include "URptFormat.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

QString RptFormatMoney(double Value)
{
    if (!std::isfinite(Value))
        return {};
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // the C locale omits grouping by default
    QString s = c.toString(std::fabs(Value), 'f', 2);
    // The test looks at the rounded text, so -0.004 gives 0.00 without parentheses, while -1234.5
    // gives (1,234.50).
    if (s == QLatin1String("0.00") || Value >= 0)
        return s;
    return QLatin1Char('(') + s + QLatin1Char(')');
}

int RptPriceDecimals(double Unit)
{
    // The tolerance is relative to the unit, because 0.01 and the like have no exact binary form.
    auto near = [Unit](double u) { return std::fabs(Unit - u) < u * 1e-6; };
    if (near(0.0001))
        return 4;
    if (near(0.01))
        return 2;
    if (near(0.1))
        return 1;
    return 4;
}

QString RptFormatPrice(double Price, double Unit)
{
    if (!std::isfinite(Price))
        return {};
    return QString::number(Price, 'f', RptPriceDecimals(Unit));
}

QString RptFormatSide(int Side)
{
    return Side == 0 ? QStringLiteral("卖") : QStringLiteral("买");
}

QString RptFormatDateTime(const QVariant& Value)
{
    const QDateTime dt = Value.toDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

QString RptFormatDate(const QVariant& Value)
{
    const QDateTime dt = Value.toDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString RptValueText(const QVariant& Value)
{
    switch (Value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = Value.toDouble();
        // Fifteen significant digits drop binary noise: 0.1 + 0.2 shows as 0.3.
        return std::isfinite(d) ? QString::number(d, 'g', 15) : QString();
    }
    case QMetaType::QDateTime:
    // A plain date converts to midnight, so it shows with 00:00:00.
    case QMetaType::QDate: return RptFormatDateTime(Value);
    default: return Value.toString();
    }
}

double RptToNumber(const QVariant& Value)
{
    bool ok = false;
    const double d = Value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}
