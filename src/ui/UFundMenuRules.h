#pragma once
// Which way the two fund menu items go: the embedded fund window, the
// address opener, the system browser, or nowhere.

#include <QString>

class TCustomerItem;
class TSoftDistribution;

class TFundMenuRules final {
public:
    enum TRoute { frNone, frFundPage, frOpenUrl, frShell };
    struct TDecision {
        TRoute Route = frNone;
        QString Url;
    };

    // "银商转账".
    static TDecision Pay(const TCustomerItem* customer, const TSoftDistribution& distribution);
    // "农行托管".
    static TDecision BankCustody(const TCustomerItem* customer, const TSoftDistribution& distribution);
    // Every "%s" replaced by the upper-cased customer id, percent-encoded so
    // it cannot change the address around it.
    static QString WithCustId(const QString& url, const QString& custId);
    // An absolute http or https address with a host.
    static bool IsWebAddress(const QString& url);

private:
    static bool MayFund(const TCustomerItem* customer);
};
