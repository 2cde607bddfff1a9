/*
 * Gives closed-order records their property names and the statements their history columns.
 * TCustHistorys passes TCustHistoryItem to its base class and casts items back to that type on
 * access. The column list is a narrower view of the record with one extra column, so a change to
 * the record does not reach the statements until BuildFieldDefs is changed too.
 */
#include "UCustHistorys.h"

#include "UDataSet.h"

const TPropTable& TCustHistoryItem::StaticProps()
{
    // Built once, on the first call, and shared by all records of this type. OPENDT and CLOSEDT
    // are doubles like the prices beside them; PropDateTime is what marks them as date-times.
    static const TPropTable t {
        PropField<&TCustHistoryItem::FID>("FID"),
        PropField<&TCustHistoryItem::OPENBILLID>("OPENBILLID"),
        PropField<&TCustHistoryItem::CLOSEBILLID>("CLOSEBILLID"),
        PropField<&TCustHistoryItem::CUSTID>("CUSTID"),
        PropField<&TCustHistoryItem::SYMBOL>("SYMBOL"),
        PropField<&TCustHistoryItem::ITYPE>("ITYPE"),
        PropField<&TCustHistoryItem::QTY>("QTY"),
        PropField<&TCustHistoryItem::DUNIT>("DUNIT"),
        PropField<&TCustHistoryItem::UNITSIZE>("UNITSIZE"),
        PropField<&TCustHistoryItem::AMOUNT>("AMOUNT"),
        PropField<&TCustHistoryItem::OPENPRICE>("OPENPRICE"),
        PropDateTime<&TCustHistoryItem::OPENDT>("OPENDT"),
        PropField<&TCustHistoryItem::CLOSEPRICE>("CLOSEPRICE"),
        PropDateTime<&TCustHistoryItem::CLOSEDT>("CLOSEDT"),
        PropField<&TCustHistoryItem::Stop>("Stop"),
        PropField<&TCustHistoryItem::Limit>("Limit"),
        PropField<&TCustHistoryItem::PIPS>("PIPS"),
        PropField<&TCustHistoryItem::MTMPL>("MTMPL"),
        PropField<&TCustHistoryItem::Comm>("Comm"),
        PropField<&TCustHistoryItem::Prms>("Prms"),
        PropField<&TCustHistoryItem::Netpl>("Netpl"),
        PropField<&TCustHistoryItem::LEVERAGE>("LEVERAGE"),
        PropField<&TCustHistoryItem::STATE>("STATE"),
        PropField<&TCustHistoryItem::reserved_1>("reserved_1"),
        PropField<&TCustHistoryItem::reserved_2>("reserved_2"),
        PropField<&TCustHistoryItem::reserved_3>("reserved_3"),
        PropField<&TCustHistoryItem::reserved_4>("reserved_4"),
        PropField<&TCustHistoryItem::reserved_5>("reserved_5"),
        PropField<&TCustHistoryItem::reserved_6>("reserved_6"),
        PropField<&TCustHistoryItem::CommSett>("CommSett"),
        PropField<&TCustHistoryItem::Checksum>("Checksum"),
        PropField<&TCustHistoryItem::CustName>("CustName"),
        PropField<&TCustHistoryItem::CompId>("CompId"),
    };
    return t;
}

// The item class given here is what makes the cast in GetItem valid.
TCustHistorys::TCustHistorys() : TQMCollection(TQMItemClass::Of<TCustHistoryItem>()) {}

TCustHistoryItem* TCustHistorys::GetItem(int Index) const
{
    // No run-time check is made, so an item of another class would be read with the wrong layout.
    return static_cast<TCustHistoryItem*>(Items(Index));
}

// Columns of the statements' history table; names match properties
// case-insensitively, "TradeNum" is filled by the statements.
void TCustHistorys::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    // Drops earlier entries, so that a list used before does not end up with columns of another
    // table or with each name twice. The reserved members, CommSett, Checksum, CustName and CompId
    // are left out of the columns.
    FieldDefs.Clear();
    FieldDefs.Add("FId", TFieldType::Integer);
    FieldDefs.Add("OPENBILLID", TFieldType::String, 20);
    FieldDefs.Add("CLOSEBILLID", TFieldType::String, 20);
    FieldDefs.Add("CustId", TFieldType::String, 20);
    FieldDefs.Add("Symbol", TFieldType::String, 20);
    FieldDefs.Add("itype", TFieldType::Integer);
    FieldDefs.Add("Qty", TFieldType::Integer);
    FieldDefs.Add("dUnit", TFieldType::Float);
    FieldDefs.Add("UnitSize", TFieldType::Integer);
    // Integer, to agree with the int32_t member; the Amount column of the fund movements is a
    // Float, so the two layouts cannot be exchanged.
    FieldDefs.Add("Amount", TFieldType::Integer);
    FieldDefs.Add("OpenPrice", TFieldType::Float);
    FieldDefs.Add("OPENDT", TFieldType::DateTime);
    FieldDefs.Add("CLOSEPRICE", TFieldType::Float);
    FieldDefs.Add("CLOSEDT", TFieldType::DateTime);
    FieldDefs.Add("Stop", TFieldType::Float);
    FieldDefs.Add("Limit", TFieldType::Float);
    FieldDefs.Add("pips", TFieldType::Integer);
    FieldDefs.Add("MTMpl", TFieldType::Float);
    FieldDefs.Add("Comm", TFieldType::Float);
    FieldDefs.Add("Prms", TFieldType::Float);
    FieldDefs.Add("Netpl", TFieldType::Float);
    FieldDefs.Add("LEVERAGE", TFieldType::Integer);
    FieldDefs.Add("STATE", TFieldType::Integer);
    // TCustHistoryItem has no property of this name, so a copy that goes by property names leaves
    // this column unset.
    FieldDefs.Add("TradeNum", TFieldType::Float);
}
