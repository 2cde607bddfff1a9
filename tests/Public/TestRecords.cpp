/*
 * Supplies the property tables for the test record classes: each StaticProps pairs member pointers
 * with the names under which those fields are published. A table is a function-local static, so it
 * is built once on the first call, and later calls return a reference to the same object. The
 * member pointers are template arguments, so renaming a field breaks the build here, while a
 * changed name string does not.
 */
#include "TestRecords.h"

const TPropTable& TUpdLikeItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TUpdLikeItem::FFileName>("FileName"),
        PropField<&TUpdLikeItem::FSourcePath>("SourcePath"),
        PropField<&TUpdLikeItem::FDesPath>("DesPath"),
        PropField<&TUpdLikeItem::FFileSize>("FileSize"),
        PropField<&TUpdLikeItem::FCheckSum>("CheckSum"),
        PropField<&TUpdLikeItem::FNeedRestart>("NeedRestart"),
        PropField<&TUpdLikeItem::FVersion>("Version"),
    };
    return t;
}

// Names chosen so the wire order is the declaration order.
const TPropTable& TAllKinds::StaticProps()
{
    // FSingle, FExt, FComp and FCurr are plain doubles in memory like FDouble, so only the
    // TFloatType given here tells their encodings apart.
    static const TPropTable t {
        PropField<&TAllKinds::FS8>("A01"),
        PropField<&TAllKinds::FU8>("A02"),
        PropField<&TAllKinds::FS16>("A03"),
        PropField<&TAllKinds::FU16>("A04"),
        PropField<&TAllKinds::FS32>("A05"),
        PropField<&TAllKinds::FU32>("A06"),
        PropField<&TAllKinds::FI64>("A07"),
        PropField<&TAllKinds::FBool>("A08"),
        PropFloat<&TAllKinds::FSingle>("A09", TFloatType::Single),
        PropField<&TAllKinds::FDouble>("A10"),
        PropFloat<&TAllKinds::FExt>("A11", TFloatType::Extended),
        PropFloat<&TAllKinds::FComp>("A12", TFloatType::Comp),
        PropFloat<&TAllKinds::FCurr>("A13", TFloatType::Currency),
        PropDateTime<&TAllKinds::FWhen>("A14"),
        PropField<&TAllKinds::FText>("A15"),
        PropWide<&TAllKinds::FWide>("A16"),
    };
    return t;
}

const TPropTable& TNoProps::StaticProps()
{
    static const TPropTable t {};
    return t;
}

const TPropTable& TPair::StaticProps()
{
    static const TPropTable t {
        PropField<&TPair::FName>("Name"),
        PropField<&TPair::FAmount>("Amount"),
    };
    return t;
}
