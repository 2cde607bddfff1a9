#pragma once
// The logged-in customer's account: the server's data plus the figures the
// terminal computes from the open and pending orders.

#include "UQMCollection.h"
#include "UTickRec.h"

#include <QString>

#include <cstdint>

class TCustBills;
#include "UDataSet.h"

class TCustomerItem final : public TQMCollectionItem {
    VEL_RECORD(TCustomerItem)
public:
    explicit TCustomerItem(TQMCollection* Collection = nullptr);

    int32_t iCustId = 0;
    QString CustId;
    QString password;
    int32_t itype = 0;
    QString CompId;
    QString Sale;
    QString FirstName;
    QString LastName;
    QString IDCard;
    QString BankName;
    QString BankCode;
    QString Tel;
    QString Fax;
    QString Email;
    QString Mobile;
    QString Area;
    QString Address;
    int32_t State = 0;
    int32_t bCanFund = 0;
    int32_t bCanTrade = 0;
    int32_t bOnline = 0;
    double CommScale = 0;
    double MnmtScale = 0;
    double dtOpen = 0; // date-time
    double dtLogin = 0; // date-time
    double dtLogout = 0; // date-time
    QString IPLogin;
    QString Currency;
    int32_t UnitSize = 0;
    int32_t Leverage = 0;
    int32_t DefaultQty = 0;
    double Balance = 0;
    double Equity = 0;
    int32_t Qty = 0;
    int32_t Amount = 0;
    double usedMrg = 0;
    double usedMrgScale = 0;
    double usblMrg = 0;
    double usblMrgScale = 0;
    double MC = 0;
    double MinMC = 0;
    double Comm = 0;
    double Mnmt = 0;
    double Prms = 0;
    double MTMpl = 0;
    double Netpl = 0;
    int32_t OpenTrades = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    QString reserved_3;
    QString reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    QString Checksum;

    // Not published: set by the data module; not owned.
    TCustBills* OpenBills = nullptr;
    TCustBills* PendingBills = nullptr;
    bool IncludePendingMargin = false;
    // True while the last recomputation ran to its end.
    bool Recalculated = false;

    virtual double MarginLevel() const;
    double GetUnitScale() const;
    void RecalcAccount(bool IncludePending);
    void RecalcOnTick(const TTickRec& Tick, bool IncludePending);
};

// Only the column layout of the statements' customer table.
class TCustomers final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TCustomers"); }
    TCustomers();
    static void BuildFieldDefs(TFieldDefs& FieldDefs);
};
