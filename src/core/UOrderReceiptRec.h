#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

// Result of an order, sent by the server outside the record format:
// 24 bytes, little-endian, packed.
struct TOrderReceiptRec {
    static constexpr int Size = 24;

    QString OrderNo; // 12 bytes on the wire, NUL-terminated within the field
    double Price = 0;
    uint16_t Status = 0;    // 5001 = done
    uint16_t ErrorCode = 0; // text key when not done

    bool IsDone() const;

    // False unless Bytes is exactly Size long.
    static bool FromBytes(const QByteArray& Bytes, TOrderReceiptRec& Out);
    QByteArray ToBytes() const;
};
