/*
 * Describes a company in two independent ways: a property table that ties record members to names,
 * and a list of table columns with types and sizes. The column list is shorter than the property
 * table, so a member can be part of the record without having a column. The two are kept by hand
 * and share nothing but the spelling of their names, so a renamed field has to be changed in both
 * places.
 */
#include "UCompanys.h"

#include "UDataSet.h"

const TPropTable& TCompanyItem::StaticProps()
{
    // The static local is built on the first call and shared by later ones. Entries made with
    // PropDateTime are stored as plain doubles like the amounts, so the choice of helper here is
    // the one thing that marks them as date-times.
    static const TPropTable t {
        PropField<&TCompanyItem::CompId>("CompId"),
        PropField<&TCompanyItem::PCompID>("PCompID"),
        PropField<&TCompanyItem::Password>("Password"),
        PropField<&TCompanyItem::Grade>("Grade"),
        PropField<&TCompanyItem::CName>("CName"),
        PropField<&TCompanyItem::ShortName>("ShortName"),
        PropField<&TCompanyItem::HomePage>("HomePage"),
        PropField<&TCompanyItem::Email>("Email"),
        PropField<&TCompanyItem::Address>("Address"),
        PropField<&TCompanyItem::PostCode>("PostCode"),
        PropField<&TCompanyItem::Fax>("Fax"),
        PropField<&TCompanyItem::Tel>("Tel"),
        PropField<&TCompanyItem::Linker>("Linker"),
        PropField<&TCompanyItem::Mobile>("Mobile"),
        PropField<&TCompanyItem::Comm>("Comm"),
        PropField<&TCompanyItem::Mnmt>("Mnmt"),
        PropField<&TCompanyItem::PCustIdPrefix>("PCustIdPrefix"),
        PropField<&TCompanyItem::POrderIdPrefix>("POrderIdPrefix"),
        PropField<&TCompanyItem::CustIdPrefix>("CustIdPrefix"),
        PropField<&TCompanyItem::OrderIdPrefix>("OrderIdPrefix"),
        PropField<&TCompanyItem::QtyList>("QtyList"),
        PropField<&TCompanyItem::state>("state"),
        PropField<&TCompanyItem::Online>("Online"),
        PropDateTime<&TCompanyItem::dtOpen>("dtOpen"),
        PropDateTime<&TCompanyItem::dtLogin>("dtLogin"),
        PropDateTime<&TCompanyItem::dtLogout>("dtLogout"),
        PropField<&TCompanyItem::IPLogin>("IPLogin"),
        PropField<&TCompanyItem::CType>("CType"),
        PropField<&TCompanyItem::AccountId>("AccountId"),
        PropField<&TCompanyItem::MrgLimit>("MrgLimit"),
        PropField<&TCompanyItem::MrgLimitRate>("MrgLimitRate"),
        PropField<&TCompanyItem::MRGRATE>("MRGRATE"),
        PropField<&TCompanyItem::COMMRATE>("COMMRATE"),
        PropField<&TCompanyItem::MTMPLRATE>("MTMPLRATE"),
        PropField<&TCompanyItem::TAXRATE>("TAXRATE"),
        PropField<&TCompanyItem::reserved_1>("reserved_1"),
        PropField<&TCompanyItem::reserved_2>("reserved_2"),
        PropField<&TCompanyItem::reserved_3>("reserved_3"),
        PropField<&TCompanyItem::reserved_4>("reserved_4"),
        PropField<&TCompanyItem::reserved_5>("reserved_5"),
        PropField<&TCompanyItem::reserved_6>("reserved_6"),
        PropField<&TCompanyItem::CheckSum>("CheckSum"),
    };
    return t;
}

TCompanyItem::TCompanyItem(TQMCollection* Collection) : TQMCollectionItem(Collection) {}

// Hands the item class to the base collection, so that the records it creates are TCompanyItem
// objects.
TCompanys::TCompanys() : TQMCollection(TQMItemClass::Of<TCompanyItem>()) {}

void TCompanys::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    // Clearing first makes the call repeatable: a second call on the same definitions yields the
    // same columns instead of appending duplicates.
    FieldDefs.Clear();
    // The number after a String type is the column's size; numeric columns take none. Text members
    // of the record are unbounded QStrings, so the limit exists just in this layout.
    FieldDefs.Add("CompId", TFieldType::String, 20);
    FieldDefs.Add("PCompID", TFieldType::String, 20);
    FieldDefs.Add("Password", TFieldType::String, 50);
    FieldDefs.Add("Grade", TFieldType::Integer);
    FieldDefs.Add("CName", TFieldType::String, 100);
    FieldDefs.Add("ShortName", TFieldType::String, 100);
    FieldDefs.Add("HomePage", TFieldType::String, 100);
    FieldDefs.Add("Email", TFieldType::String, 100);
    FieldDefs.Add("Address", TFieldType::String, 100);
    FieldDefs.Add("PostCode", TFieldType::String, 10);
    FieldDefs.Add("Fax", TFieldType::String, 50);
    FieldDefs.Add("Tel", TFieldType::String, 20);
    FieldDefs.Add("Linker", TFieldType::String, 20);
    FieldDefs.Add("Mobile", TFieldType::String, 50);
    FieldDefs.Add("Comm", TFieldType::Float);
    FieldDefs.Add("Mnmt", TFieldType::Float);
    FieldDefs.Add("PCustIdPrefix", TFieldType::String, 2);
    FieldDefs.Add("POrderIdPrefix", TFieldType::String, 2);
    FieldDefs.Add("CustIdPrefix", TFieldType::String, 2);
    FieldDefs.Add("OrderIdPrefix", TFieldType::String, 2);
    // The layout ends here: login times, margin limits, rates and the reserved members are in the
    // property table but have no column.
    FieldDefs.Add("state", TFieldType::Integer);
}
