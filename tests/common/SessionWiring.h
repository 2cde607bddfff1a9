#pragma once
// The lists a trading session reads into, pointed at by the session as the
// terminal's data module does. Test fixtures hold them as a base.
#include "UClientConfig.h"
#include "UClientTrading.h"
#include "UCompParams.h"
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UMails.h"
#include "UProducts.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "UTickContainer.h"

struct TSessionLists {
    TClientConfig Config;
    TCompParams CompParams;
    TProducts Products;
    TCompanyItem Company;
    TCustomerItem Customer;
    TSYSParams Params;
    TSYSResources Resources;
    TTickContainer Ticks;
    TCustBills OpenBills { false };
    TCustBills PendBills { true };
    TCustHistorys Historys;
    TMails Mails;

    void WireSession(TClientTrading& session)
    {
        session.Config = &Config;
        session.CompParams = &CompParams;
        session.Products = &Products;
        session.Company = &Company;
        session.Customer = &Customer;
        session.SYSParams = &Params;
        session.Resources = &Resources;
        session.TickContainer = &Ticks;
        session.OpenBills = &OpenBills;
        session.PendBills = &PendBills;
        session.Historys = &Historys;
        session.Mails = &Mails;
        Customer.OpenBills = &OpenBills;
        Customer.PendingBills = &PendBills;
    }
};
