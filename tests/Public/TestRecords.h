#pragma once
// Small record classes used only by the tests.

#include "UCollectionEx.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The updater's list entry, by its published names.
class TUpdLikeItem final : public TCollectionItemEx {
    VEL_RECORD(TUpdLikeItem)
public:
    using TCollectionItemEx::TCollectionItemEx;
    QString FFileName, FSourcePath, FDesPath, FCheckSum;
    int32_t FFileSize = 0;
    bool FNeedRestart = false;
    int32_t FVersion = 0;
};

// One property of every encoded width.
class TAllKinds final : public TCollectionItemEx {
    VEL_RECORD(TAllKinds)
public:
    using TCollectionItemEx::TCollectionItemEx;
    int8_t FS8 = 0;
    uint8_t FU8 = 0;
    int16_t FS16 = 0;
    uint16_t FU16 = 0;
    int32_t FS32 = 0;
    uint32_t FU32 = 0;
    int64_t FI64 = 0;
    bool FBool = false;
    double FSingle = 0, FDouble = 0, FExt = 0, FComp = 0, FCurr = 0, FWhen = 0;
    QString FText, FWide;
};

// A record with no published properties consumes no bytes.
class TNoProps final : public TCollectionItemEx {
    VEL_RECORD(TNoProps)
public:
    using TCollectionItemEx::TCollectionItemEx;
};

// Name and amount: 4 + n + 4 bytes.
class TPair final : public TCollectionItemEx {
    VEL_RECORD(TPair)
public:
    using TCollectionItemEx::TCollectionItemEx;
    QString FName;
    int32_t FAmount = 0;
};

inline QByteArray Hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}
