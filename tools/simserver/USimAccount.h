#pragma once
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UMails.h"
#include "UProducts.h"
#include "USYSParams.h"

#include <QString>

// The one small account the simulated server deals for: a company under the
// root company, one customer, two products, open and pending orders, closed
// orders, fund movements and mails, all consistent with each other.
// Orders are stamped in server time, UTC plus ServerTimeZone hours.
class TSimAccount final {
public:
    TSimAccount();

    QString CustId = QStringLiteral("C1001");
    QString CompId = QStringLiteral("D01");
    // The login password is "123456"; this is its hash as the terminal sends it.
    // Logins are checked against it and a password change replaces it; the
    // customer record carries it too, as the terminal's password check needs.
    QString PasswordHash;
    // The customer's account type (0 practice, 1 live); -1 takes the type the
    // login names.
    int AccountType = -1;
    // Hours east of UTC; also the system parameter "ServerTimeZone".
    int ServerTimeZone = 8;

    TCustomerItem Customer;
    TCompanyItem Company;
    TCompanyItem Root;
    TProducts Products;
    TSYSParams Params;
    TCompParams CompParams;
    TCustBills OpenBills { false };
    TCustBills PendBills { true };
    TCustHistorys History;
    TCustFunds Funds;
    TCustFundSumms FundSumms;
    TMails Mails;

    // Counters the tests read.
    int Logins = 0;
    int Relogins = 0;

    // Sets ServerTimeZone and the system parameter of the same name.
    void SetServerTimeZone(int Hours);
    // The current server time as a date-time (days since 1899-12-30).
    double ServerNow() const;

    // Next order number, "B" + a running number.
    QString NextBillId();
    // Account name of the next registered practice customer.
    QString NextCustId();

private:
    void FillCompanies();
    void FillCustomer();
    void FillProducts();
    void FillOrders();
    void FillHistory();
    void FillFunds();
    void FillMails();

    int FNextBill = 2001;
    int FNextCust = 9001;
};
