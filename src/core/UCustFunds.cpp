/*
 * Describes the fund data twice: as property tables that tie text names to record members, and as
 * column lists for in-memory tables. Each StaticProps table is built once and returned by
 * reference, while each BuildFieldDefs refills a list that the caller passes in. The two
 * descriptions are linked by name alone, so an added or renamed member has to be carried through
 * both by hand. The collections hand their item class to the base constructor, and the casts in
 * GetItem rely on that choice.
 */
#include "UCustFunds.h"

#include "UDataSet.h"
#include "USymbolKey.h"

const TPropTable& TCustFund_Query::StaticProps()
{
    // A function-local static is built on the first call and kept until the program ends, so the
    // returned reference stays valid and later calls build nothing. The two dates go through
    // PropDateTime because the members are plain doubles, whose C++ type cannot tell a date from
    // an amount.
    static const TPropTable t {
        PropField<&TCustFund_Query::CustId>("CustId"),
        PropField<&TCustFund_Query::CompId>("CompId"),
        PropField<&TCustFund_Query::CustiType>("CustiType"),
        PropField<&TCustFund_Query::stype>("stype"),
        PropField<&TCustFund_Query::SubCust>("SubCust"),
        PropDateTime<&TCustFund_Query::dtStart>("dtStart"),
        PropDateTime<&TCustFund_Query::dtEnd>("dtEnd"),
        PropField<&TCustFund_Query::ProState>("ProState"),
    };
    return t;
}

const TPropTable& TCustFundItem::StaticProps()
{
    // These names repeat the members' capitals, while BuildFieldDefs spells some of them
    // differently, such as DTOPEN here and dtOpen there. Matching a column to a property therefore
    // has to ignore case.
    static const TPropTable t {
        PropField<&TCustFundItem::FID>("FID"),
        PropField<&TCustFundItem::CUSTID>("CUSTID"),
        PropField<&TCustFundItem::BILLID>("BILLID"),
        PropField<&TCustFundItem::SYMBOL>("SYMBOL"),
        PropField<&TCustFundItem::ITYPE>("ITYPE"),
        PropField<&TCustFundItem::QTY>("QTY"),
        PropField<&TCustFundItem::OPENPRICE>("OPENPRICE"),
        PropField<&TCustFundItem::CLOSEPRICE>("CLOSEPRICE"),
        PropDateTime<&TCustFundItem::DTOPEN>("DTOPEN"),
        PropDateTime<&TCustFundItem::DTCLOSE>("DTCLOSE"),
        PropField<&TCustFundItem::STYPE>("STYPE"),
        PropField<&TCustFundItem::FUNDTYPE>("FUNDTYPE"),
        PropField<&TCustFundItem::BILLTYPE>("BILLTYPE"),
        PropField<&TCustFundItem::DES>("DES"),
        PropField<&TCustFundItem::BEFAMOUNT>("BEFAMOUNT"),
        PropField<&TCustFundItem::AMOUNT>("AMOUNT"),
        PropField<&TCustFundItem::LASTAMOUNT>("LASTAMOUNT"),
        PropDateTime<&TCustFundItem::DTLOG>("DTLOG"),
        PropField<&TCustFundItem::AUTODO>("AUTODO"),
        PropField<&TCustFundItem::ACTIVE>("ACTIVE"),
        PropField<&TCustFundItem::CustName>("CustName"),
        PropField<&TCustFundItem::CompId>("CompId"),
    };
    return t;
}

const TPropTable& TCustFundSummItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TCustFundSummItem::iCustId>("iCustId"),
        PropField<&TCustFundSummItem::CustId>("CustId"),
        PropField<&TCustFundSummItem::compid>("compid"),
        PropField<&TCustFundSummItem::CompName>("CompName"),
        PropField<&TCustFundSummItem::custname>("custname"),
        PropField<&TCustFundSummItem::Sale>("Sale"),
        PropDateTime<&TCustFundSummItem::dtStart>("dtStart"),
        PropDateTime<&TCustFundSummItem::dtEnd>("dtEnd"),
        PropField<&TCustFundSummItem::Balance_Start>("Balance_Start"),
        PropField<&TCustFundSummItem::Amount_DP>("Amount_DP"),
        PropField<&TCustFundSummItem::Amount_WH>("Amount_WH"),
        PropField<&TCustFundSummItem::Amount_PL>("Amount_PL"),
        PropField<&TCustFundSummItem::Amount_CF>("Amount_CF"),
        PropField<&TCustFundSummItem::Amount_PF>("Amount_PF"),
        PropField<&TCustFundSummItem::Amount_FC>("Amount_FC"),
        PropField<&TCustFundSummItem::Amount_AD>("Amount_AD"),
        PropField<&TCustFundSummItem::Amount_DV>("Amount_DV"),
        PropField<&TCustFundSummItem::Balance_End>("Balance_End"),
        PropField<&TCustFundSummItem::Balance>("Balance"),
        PropField<&TCustFundSummItem::Equity>("Equity"),
        PropField<&TCustFundSummItem::usedMrg>("usedMrg"),
        PropField<&TCustFundSummItem::MTMpl>("MTMpl"),
        PropField<&TCustFundSummItem::HBillQty>("HBillQty"),
        PropField<&TCustFundSummItem::HBillAmount>("HBillAmount"),
        PropField<&TCustFundSummItem::HBillNum>("HBillNum"),
    };
    return t;
}

TCustFunds::TCustFunds()
    : TCollectionDBEx(TCollectionItemClass::Of<TCustFundItem>())
{
}

TCustFundItem* TCustFunds::GetItem(int Index) const
{
    // The cast is unchecked. It is valid only while the item really is a TCustFundItem, the class
    // named in the constructor, so the two must be changed together.
    return static_cast<TCustFundItem*>(Items(Index));
}

void TCustFunds::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    // Clearing first makes a repeated call give the same twenty columns instead of appending a
    // second set. CustName and CompId are properties of the item but get no column.
    FieldDefs.Clear();
    FieldDefs.Add("FId", TFieldType::Integer);
    FieldDefs.Add("CustId", TFieldType::String, 20);
    FieldDefs.Add("BillId", TFieldType::String, 20);
    FieldDefs.Add("Symbol", TFieldType::String, 10);
    FieldDefs.Add("itype", TFieldType::Integer);
    FieldDefs.Add("Qty", TFieldType::Integer);
    FieldDefs.Add("OpenPrice", TFieldType::Float);
    FieldDefs.Add("ClosePrice", TFieldType::Float);
    FieldDefs.Add("dtOpen", TFieldType::DateTime);
    FieldDefs.Add("dtClose", TFieldType::DateTime);
    FieldDefs.Add("stype", TFieldType::String, 10);
    FieldDefs.Add("Fundtype", TFieldType::String, 10);
    FieldDefs.Add("BillType", TFieldType::String, 10);
    FieldDefs.Add("des", TFieldType::String, 20);
    FieldDefs.Add("BefAmount", TFieldType::Float);
    FieldDefs.Add("Amount", TFieldType::Float);
    FieldDefs.Add("LastAmount", TFieldType::Float);
    FieldDefs.Add("dtLog", TFieldType::DateTime);
    FieldDefs.Add("autodo", TFieldType::Integer);
    FieldDefs.Add("Active", TFieldType::Integer);
}

TCustFundSumms::TCustFundSumms()
    : TCollectionDBEx(TCollectionItemClass::Of<TCustFundSummItem>())
{
}

TCustFundSummItem* TCustFundSumms::GetItem(int Index) const
{
    // Unchecked in the same way: it depends on the constructor naming TCustFundSummItem.
    return static_cast<TCustFundSummItem*>(Items(Index));
}

void TCustFundSumms::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    // Starts from an empty list, whatever the caller passed in. Sale, HBillQty, HBillAmount and
    // HBillNum are properties without a column, so a table built from this list has no place for
    // them.
    FieldDefs.Clear();
    FieldDefs.Add("iCustId", TFieldType::Integer);
    FieldDefs.Add("CustId", TFieldType::String, 20);
    FieldDefs.Add("compid", TFieldType::String, 20);
    FieldDefs.Add("CompName", TFieldType::String, 100);
    FieldDefs.Add("custname", TFieldType::String, 100);
    FieldDefs.Add("dtStart", TFieldType::DateTime);
    FieldDefs.Add("dtEnd", TFieldType::DateTime);
    FieldDefs.Add("Balance_Start", TFieldType::Float);
    // The suffixes from DP to DV are the same eight codes that FundKindName translates. A new kind
    // with its own total needs a member, a property and a column, plus a row in that function.
    FieldDefs.Add("Amount_DP", TFieldType::Float);
    FieldDefs.Add("Amount_WH", TFieldType::Float);
    FieldDefs.Add("Amount_PL", TFieldType::Float);
    FieldDefs.Add("Amount_CF", TFieldType::Float);
    FieldDefs.Add("Amount_PF", TFieldType::Float);
    FieldDefs.Add("Amount_FC", TFieldType::Float);
    FieldDefs.Add("Amount_AD", TFieldType::Float);
    FieldDefs.Add("Amount_DV", TFieldType::Float);
    FieldDefs.Add("Balance_End", TFieldType::Float);
    FieldDefs.Add("Balance", TFieldType::Float);
    FieldDefs.Add("Equity", TFieldType::Float);
    FieldDefs.Add("usedMrg", TFieldType::Float);
    FieldDefs.Add("MTMpl", TFieldType::Float);
}

QString FundKindName(const QString& Code)
{
    static const struct {
        const char* Code;
        // The names hold Chinese text in UTF-8, so they are converted with fromUtf8; fromLatin1
        // would turn each byte into a separate character. The codes are plain ASCII, where
        // fromLatin1 is enough.
        const char* Name;
    } kinds[] = {
        { "DP", "存款" }, { "WH", "取款" }, { "PL", "盈亏" }, { "PF", "仓息" },
        { "CF", "加工费" }, { "FC", "财务费用" }, { "AD", "调整" }, { "DV", "红利" },
    };
    for (const auto& k : kinds) {
        // The comparison ignores case, so "wh" finds the WH row and gives 取款. No two rows share a
        // code, so their order does not affect the result.
        if (SameText(Code, QString::fromLatin1(k.Code)))
            return QString::fromUtf8(k.Name);
    }
    // A null QString, for which isEmpty() is true. A caller that wants to show something for an
    // unknown code has to fall back to the code itself.
    return QString();
}
