/*
 * Binds the fields of a per-company symbol row to property names and answers, by a linear scan
 * over the collected rows, whether a company may trade a symbol. The collection is constructed
 * with the row's item class, which is what lets GetItem cast without a check.
 */
#include "UCompParams.h"

#include "USymbolKey.h"

const TPropTable& TCompParamItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TCompParamItem::CompId>("CompId"),
        PropField<&TCompParamItem::Symbol>("Symbol"),
        PropField<&TCompParamItem::CanTrade>("CanTrade"),
        PropField<&TCompParamItem::PRMCAL>("PRMCAL"),
        PropField<&TCompParamItem::PrmSell>("PrmSell"),
        PropField<&TCompParamItem::PrmBuy>("PrmBuy"),
        PropField<&TCompParamItem::FCOMMCAL>("FCOMMCAL"),
        PropField<&TCompParamItem::Comm>("Comm"),
        PropField<&TCompParamItem::COMMCLOSE>("COMMCLOSE"),
        PropField<&TCompParamItem::reserved_1>("reserved_1"),
        PropField<&TCompParamItem::reserved_2>("reserved_2"),
        PropField<&TCompParamItem::reserved_3>("reserved_3"),
        PropField<&TCompParamItem::reserved_4>("reserved_4"),
        PropField<&TCompParamItem::reserved_5>("reserved_5"),
        PropField<&TCompParamItem::reserved_6>("reserved_6"),
    };
    return t;
}

TCompParams::TCompParams() : TQMCollection(TQMItemClass::Of<TCompParamItem>()) {}

TCompParamItem* TCompParams::GetItem(int Index) const
{
    return static_cast<TCompParamItem*>(Items(Index));
}

// The scan ends at the first match: rows with CanTrade 0 and then 1 for the same pair give false.
// A matching value other than 1, such as 2, also refuses.
bool TCompParams::CanTrade(const QString& CompId, const QString& Symbol) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCompParamItem* p = GetItem(i);
        if (SameText(p->CompId, CompId) && SameText(p->Symbol, Symbol))
            return p->CanTrade == 1;
    }
    return true;
}
