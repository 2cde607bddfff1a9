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
class TSimAccount final {
public:
    TSimAccount();

    QString CustId = QStringLiteral("C1001");
    QString CompId = QStringLiteral("D01");
    // The login password is "123456"; this is its hash as the terminal sends it.
    QString PasswordHash;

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
