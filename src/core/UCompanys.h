/*
 * Declares a company record whose numbers start at zero, and a collection class that offers a
 * static column layout for it. A member added to the record must also be entered in the property
 * table in the source file, or it stays unknown to code that works by property name.
 */
#pragma once
// A company record: the root company and the customer's company.

#include "UQMCollection.h"

#include <QString>

#include <cstdint>

#include "UDataSet.h"

class TCompanyItem final : public TQMCollectionItem {
    VEL_RECORD(TCompanyItem)
public:
    // The null default lets a record stand alone, outside a collection.
    explicit TCompanyItem(TQMCollection* Collection = nullptr);

    QString CompId;
    QString PCompID;
    QString Password;
    int32_t Grade = 0;
    QString CName;
    QString ShortName;
    QString HomePage;
    QString Email;
    QString Address;
    QString PostCode;
    QString Fax;
    QString Tel;
    QString Linker;
    QString Mobile;
    double Comm = 0;
    double Mnmt = 0;
    QString PCustIdPrefix;
    QString POrderIdPrefix;
    QString CustIdPrefix;
    QString OrderIdPrefix;
    QString QtyList;
    int32_t state = 0;
    int32_t Online = 0;
    // Held as a double; its date-time meaning comes from the PropDateTime entry in the property
    // table.
    double dtOpen = 0; // date-time
    double dtLogin = 0; // date-time
    double dtLogout = 0; // date-time
    QString IPLogin;
    int32_t CType = 0;
    QString AccountId;
    double MrgLimit = 0;
    double MrgLimitRate = 0;
    double MRGRATE = 0;
    double COMMRATE = 0;
    double MTMPLRATE = 0;
    double TAXRATE = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    QString reserved_3;
    QString reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    QString CheckSum;
};

// Only the column layout of the statements' company table.
class TCompanys final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TCompanys"); }
    TCompanys();
    static void BuildFieldDefs(TFieldDefs& FieldDefs);
};
