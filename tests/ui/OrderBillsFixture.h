#pragma once
#include "DialogFixture.h"
#include "UCustBills.h"

// The dialog fixture with the session's open and pending lists: a buy
// position B100 of 5 lots in EURUSD opened at 1.1900, and a pending buy
// limit P200 of 2 lots at 1.1900.
struct TOrderBillsFixture : TDialogFixture {
    TOrderBillsFixture()
    {
        Session.OpenBills = &OpenBills;
        Session.PendBills = &PendBills;
        Customer.DefaultQty = 1;
        TCustBillItem* b = OpenBills.AddBill(QStringLiteral("B100"));
        FillOrder(*b, 1, 5);
        b->stype = QStringLiteral("MO");
        b->OpenPrice = 1.1900;
        b->ClosePrice = 1.1990;
        b->MTMpl = 450;
        b->State = 1;
        TCustBillItem* p = PendBills.AddBill(QStringLiteral("P200"));
        FillOrder(*p, 1, 2);
        p->stype = QStringLiteral("EL");
        p->OpenPrice = 1.1900;
        p->State = 2;
    }

    void FillOrder(TCustBillItem& b, int side, int lots)
    {
        b.CustId = Customer.CustId;
        b.Symbol = QStringLiteral("EURUSD");
        b.itype = side;
        b.Qty = lots;
        b.UnitSize = 100000;
        b.Amount = lots * 100000;
        b.dUnit = 0.0001;
        b.Leverage = 100;
    }

    TCustBillItem& Position() { return *OpenBills.GetItem(0); }
    TCustBillItem& Pending() { return *PendBills.GetItem(0); }

    TCustBills OpenBills { false };
    TCustBills PendBills { true };
};
