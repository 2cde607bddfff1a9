/*
 * Declares plain records whose numbers start at zero and whose strings start empty, plus two typed
 * collections for the movement and summary records. The members are public, and the table returned
 * by a record's StaticProps gives them their text names, so a member left out of that table cannot
 * be found through it. BuildFieldDefs is static because a column layout needs no collection
 * instance.
 */
#pragma once
// Fund movements and fund summaries returned by the fund queries, and the
// query record.

#include "UCollectionEx.h"

#include <QString>

#include <cstdint>

#include "UDataSet.h"

class TCustFund_Query final : public TCollectionDBItem {
    VEL_RECORD(TCustFund_Query)
public:
    using TCollectionDBItem::TCollectionDBItem;

    QString CustId;
    QString CompId;
    int32_t CustiType = 0;
    QString stype;
    int32_t SubCust = 0;
    double dtStart = 0; // date-time
    double dtEnd = 0; // date-time
    int32_t ProState = 0;
};

// VEL_RECORD brings in the StaticProps declaration that the .cpp defines. A new member also needs
// an entry there, and one in TCustFunds::BuildFieldDefs if it is to become a column.
class TCustFundItem final : public TCollectionDBItem {
    VEL_RECORD(TCustFundItem)
public:
    using TCollectionDBItem::TCollectionDBItem;

    int32_t FID = 0;
    QString CUSTID;
    QString BILLID;
    QString SYMBOL;
    int32_t ITYPE = 0;
    int32_t QTY = 0;
    double OPENPRICE = 0;
    double CLOSEPRICE = 0;
    double DTOPEN = 0; // date-time
    double DTCLOSE = 0; // date-time
    QString STYPE;
    QString FUNDTYPE;
    QString BILLTYPE;
    QString DES;
    double BEFAMOUNT = 0;
    double AMOUNT = 0;
    double LASTAMOUNT = 0;
    double DTLOG = 0; // date-time
    int32_t AUTODO = 0;
    int32_t ACTIVE = 0;
    QString CustName;
    QString CompId;
};

class TCustFundSummItem final : public TCollectionDBItem {
    VEL_RECORD(TCustFundSummItem)
public:
    using TCollectionDBItem::TCollectionDBItem;

    int32_t iCustId = 0;
    QString CustId;
    QString compid;
    QString CompName;
    QString custname;
    QString Sale;
    double dtStart = 0; // date-time
    double dtEnd = 0; // date-time
    double Balance_Start = 0;
    double Amount_DP = 0;
    double Amount_WH = 0;
    double Amount_PL = 0;
    double Amount_CF = 0;
    double Amount_PF = 0;
    double Amount_FC = 0;
    double Amount_AD = 0;
    double Amount_DV = 0;
    double Balance_End = 0;
    double Balance = 0;
    double Equity = 0;
    double usedMrg = 0;
    double MTMpl = 0;
    int32_t HBillQty = 0;
    // An integer, unlike the Amount_ members above, so a fractional value assigned to it loses its
    // fraction.
    int32_t HBillAmount = 0;
    double HBillNum = 0;
};

class TCustFunds final : public TCollectionDBEx {
public:
    QString ClassName() const override { return QStringLiteral("TCustFunds"); }
    TCustFunds();
    // Returns a pointer to the item, not a copy, so a change made through it alters the record in
    // the collection.
    TCustFundItem* GetItem(int Index) const;
    static void BuildFieldDefs(TFieldDefs& FieldDefs);
};

class TCustFundSumms final : public TCollectionDBEx {
public:
    QString ClassName() const override { return QStringLiteral("TCustFundSumms"); }
    TCustFundSumms();
    TCustFundSummItem* GetItem(int Index) const;
    static void BuildFieldDefs(TFieldDefs& FieldDefs);
};

// Display name of a fund kind code ("DP", "WH", ...); empty when unknown.
QString FundKindName(const QString& Code);
