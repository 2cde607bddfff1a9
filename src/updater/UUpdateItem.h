#pragma once
#include "UCollectionEx.h"

#include <cstdint>

// One file of the update list. The record's field order on the server's list
// file comes from these property names.
class TUpdateItem final : public TCollectionItemEx {
    VEL_RECORD(TUpdateItem)
public:
    using TCollectionItemEx::TCollectionItemEx;

    QString FFileName;   // the same on the server and locally
    QString FSourcePath; // folder on the FTP server
    QString FDesPath;    // folder below the program folder; empty: the folder itself
    int32_t FFileSize = 0;
    QString FCheckSum;   // MD5, 32 hex digits, either case
    int32_t FNeedRestart = 0;
    QString FVersion;
};

class TUpdateItems final : public TCollectionEx {
public:
    TUpdateItems()
        : TCollectionEx(TCollectionItemClass::Of<TUpdateItem>())
    {
    }
    QString ClassName() const override { return QStringLiteral("TUpdateItems"); }
    TUpdateItem* Items(int Index) const { return static_cast<TUpdateItem*>(TCollectionEx::Items(Index)); }
};
