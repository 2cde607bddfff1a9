/*
 * Holds mails as records whose numbers start at zero and texts empty, in a list that hands them
 * out by position.
 */
#pragma once
// Broadcast messages pushed by the server, in arrival order.

#include "UCollectionEx.h"

#include <QString>

#include <cstdint>

class TMailItem final : public TCollectionDBItem {
    VEL_RECORD(TMailItem)
public:
    using TCollectionDBItem::TCollectionDBItem;

    int32_t FId = 0;
    double dt = 0; // date-time
    QString mailfrom;
    QString mailto;
    QString subject;
    QString content;
    double dtStart = 0; // date-time
    double dtEnd = 0; // date-time
    int32_t cType = 0;
    QString remark;
    int32_t itype = 0;
    int32_t sendok = 0;
    int32_t state = 0;
};

// The constructor passes TMailItem to the base as the item class, which is what GetItem's cast
// depends on.
class TMails final : public TCollectionDBEx {
public:
    QString ClassName() const override { return QStringLiteral("TMails"); }
    TMails();
    TMailItem* GetItem(int Index) const;
};
