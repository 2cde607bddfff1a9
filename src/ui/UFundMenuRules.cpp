/*
 * Turns a customer and the distribution settings into a route and an address, without opening
 * anything. Both decisions pass MayFund first, which also rules out a null customer before its id
 * is read; a refusal is the default decision, frNone with an empty address.
 */
#include "UFundMenuRules.h"

#include "UCustomers.h"
#include "USoftDistribution.h"

#include <QUrl>

bool TFundMenuRules::MayFund(const TCustomerItem* customer)
{
    // Practice accounts have no money to move.
    return customer && customer->itype != 0 && customer->bCanFund != 0;
}

TFundMenuRules::TDecision TFundMenuRules::Pay(const TCustomerItem* customer, const TSoftDistribution& d)
{
    if (!MayFund(customer))
        return {};
    switch (d.CustPayType) {
    case 0:
        return { frFundPage, d.CustPayUrl };
    case 1:
        return { frOpenUrl, WithCustId(d.CustPayUrl, customer->CustId) };
    // Any value other than 0 and 1 goes to the system browser.
    default:
        return { frShell, WithCustId(d.CustPayUrl, customer->CustId) };
    }
}

// The tests run in order of precedence: "2" in TradeHost5 wins over whatever TradeHost4B holds,
// and a "0" in either field wins over a "1" in the other. With TradeHost4B "1" and TradeHost5 "0"
// the result is therefore the fund page. Values matching no test give frNone.
TFundMenuRules::TDecision TFundMenuRules::BankCustody(const TCustomerItem* customer, const TSoftDistribution& d)
{
    if (!MayFund(customer) || d.TradeHost5B.isEmpty())
        return {};
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");
    if (d.TradeHost5 == QLatin1String("2"))
        return { frShell, d.TradeHost5B };
    if (d.TradeHost4B == zero || d.TradeHost5 == zero)
        return { frFundPage, d.TradeHost5B };
    if (d.TradeHost4B == one || d.TradeHost5 == one)
        return { frOpenUrl, WithCustId(d.TradeHost5B, customer->CustId) };
    return {};
}

QString TFundMenuRules::WithCustId(const QString& url, const QString& custId)
{
    if (!url.contains(QLatin1String("%s")))
        return url;
    // Upper-casing comes before encoding: "ab&1" becomes "AB%261", so the ampersand cannot start a
    // new query parameter.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(custId.toUpper()));
    QString out = url;
    return out.replace(QLatin1String("%s"), id);
}

bool TFundMenuRules::IsWebAddress(const QString& url)
{
    // Strict parsing rejects malformed addresses that the default mode would try to repair.
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !u.host().isEmpty();
}
