/*
 * Declares the record of a closed order and the collection that holds such records. Values start
 * at zero or empty, GetItem gives typed access to one record, and the static BuildFieldDefs
 * describes the matching table columns without needing a collection.
 */
#pragma once
// Closed orders, kept in the order in which they arrived.

#include "UQMCollection.h"

#include <QString>

#include <cstdint>

#include "UDataSet.h"

// A member added here becomes reachable by name only after it is entered in StaticProps in the
// .cpp.
class TCustHistoryItem final : public TQMCollectionItem {
    VEL_RECORD(TCustHistoryItem)
public:
    using TQMCollectionItem::TQMCollectionItem;

    int32_t FID = 0;
    QString OPENBILLID;
    QString CLOSEBILLID;
    QString CUSTID;
    QString SYMBOL;
    int32_t ITYPE = 0;
    int32_t QTY = 0;
    double DUNIT = 0;
    int32_t UNITSIZE = 0;
    int32_t AMOUNT = 0;
    double OPENPRICE = 0;
    double OPENDT = 0; // date-time
    double CLOSEPRICE = 0;
    double CLOSEDT = 0; // date-time
    double Stop = 0;
    double Limit = 0;
    int32_t PIPS = 0;
    double MTMPL = 0;
    double Comm = 0;
    double Prms = 0;
    double Netpl = 0;
    int32_t LEVERAGE = 0;
    int32_t STATE = 0;
    int32_t reserved_1 = 0;
    int32_t reserved_2 = 0;
    QString reserved_3;
    QString reserved_4;
    double reserved_5 = 0;
    double reserved_6 = 0;
    int32_t CommSett = 0;
    QString Checksum;
    QString CustName;
    QString CompId;
};

class TCustHistorys final : public TQMCollection {
public:
    QString ClassName() const override { return QStringLiteral("TCustHistorys"); }
    TCustHistorys();

    // The result points to the collection's own item, so edits through it are seen by its other
    // users.
    TCustHistoryItem* GetItem(int Index) const;
    static void BuildFieldDefs(TFieldDefs& FieldDefs);
};
