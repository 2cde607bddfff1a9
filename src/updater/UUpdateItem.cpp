#include "UUpdateItem.h"

const TPropTable& TUpdateItem::StaticProps()
{
    // Declaration order; the table sorts them into the list file's order.
    static const TPropTable t {
        PropField<&TUpdateItem::FFileName>("FileName"),
        PropField<&TUpdateItem::FSourcePath>("SourcePath"),
        PropField<&TUpdateItem::FDesPath>("DesPath"),
        PropField<&TUpdateItem::FFileSize>("FileSize"),
        PropField<&TUpdateItem::FCheckSum>("CheckSum"),
        PropField<&TUpdateItem::FNeedRestart>("NeedRestart"),
        PropField<&TUpdateItem::FVersion>("Version"),
    };
    return t;
}
