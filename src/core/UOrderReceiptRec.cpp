/*
 * Converts an order receipt between its fixed 24-byte wire form and the struct, reading and
 * writing at the same offsets.
 */
#include "UOrderReceiptRec.h"

#include "UTextCodec.h"
#include "UTradeMessages.h"

#include <QtEndian>

#include <cstring>

namespace {
// The fields leave no gaps: 12 bytes of order number, 8 of price, 2 of status and 2 of error code
// end at byte 24.
constexpr int kOrderNoLen = 12;
constexpr int kPriceAt = 12;
constexpr int kStatusAt = 20;
constexpr int kErrorAt = 22;
} // namespace

bool TOrderReceiptRec::IsDone() const
{
    return Status == kReceiptDone;
}

bool TOrderReceiptRec::FromBytes(const QByteArray& Bytes, TOrderReceiptRec& Out)
{
    // A wrong size leaves Out untouched, and the check keeps the fixed offsets below inside the
    // buffer.
    if (Bytes.size() != Size)
        return false;
    const char* p = Bytes.constData();
    // The field need not hold a terminator: never read past its 12 bytes.
    const char* end = static_cast<const char*>(std::memchr(p, 0, kOrderNoLen));
    Out.OrderNo = DecodeAnsi(p, end ? end - p : kOrderNoLen);
    Out.Price = qFromLittleEndian<double>(p + kPriceAt);
    Out.Status = qFromLittleEndian<uint16_t>(p + kStatusAt);
    Out.ErrorCode = qFromLittleEndian<uint16_t>(p + kErrorAt);
    return true;
}

QByteArray TOrderReceiptRec::ToBytes() const
{
    QByteArray b(Size, '\0');
    // Keeping at most 11 bytes leaves a zero from the fill as terminator.
    const QByteArray no = EncodeAnsi(OrderNo).left(kOrderNoLen - 1);
    std::memcpy(b.data(), no.constData(), size_t(no.size()));
    qToLittleEndian<double>(Price, b.data() + kPriceAt);
    qToLittleEndian<uint16_t>(Status, b.data() + kStatusAt);
    qToLittleEndian<uint16_t>(ErrorCode, b.data() + kErrorAt);
    return b;
}
