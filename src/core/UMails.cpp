/*
 * Registers the fields of a mail record by name and gives the mail list typed access by position.
 */
#include "UMails.h"

const TPropTable& TMailItem::StaticProps()
{
    // Built once, on the first call. The three doubles go in through PropDateTime because they
    // hold date-times.
    static const TPropTable t {
        PropField<&TMailItem::FId>("FId"),
        PropDateTime<&TMailItem::dt>("dt"),
        PropField<&TMailItem::mailfrom>("mailfrom"),
        PropField<&TMailItem::mailto>("mailto"),
        PropField<&TMailItem::subject>("subject"),
        PropField<&TMailItem::content>("content"),
        PropDateTime<&TMailItem::dtStart>("dtStart"),
        PropDateTime<&TMailItem::dtEnd>("dtEnd"),
        PropField<&TMailItem::cType>("cType"),
        PropField<&TMailItem::remark>("remark"),
        PropField<&TMailItem::itype>("itype"),
        PropField<&TMailItem::sendok>("sendok"),
        PropField<&TMailItem::state>("state"),
    };
    return t;
}

TMails::TMails() : TCollectionDBEx(TCollectionItemClass::Of<TMailItem>()) {}

TMailItem* TMails::GetItem(int Index) const
{
    // The cast is unchecked; it relies on the constructor naming TMailItem as the item class.
    return static_cast<TMailItem*>(Items(Index));
}
