/*
 * Checks two fixed-size trade records against bytes written by hand: a 24-byte order receipt, read
 * and written back, and a 41-byte password change, which is only written. The receipt tests alter
 * single bytes of one good sample, while the password tests concentrate on cutting an over-long id
 * to its field.
 */
#include "UChangePasswordRec.h"
#include "UOrderReceiptRec.h"

#include <gtest/gtest.h>

// Hand-written bytes: order "B123", price 1.5, status 5001, error 0.
const QByteArray kReceiptDone = QByteArray("B123", 4) + QByteArray(8, '\0')
    + QByteArray("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8) + QByteArray("\x89\x13\x00\x00", 4);

TEST(OrderReceiptRec, ReadsTheFixedLayout)
{
    TOrderReceiptRec r;
    ASSERT_TRUE(TOrderReceiptRec::FromBytes(kReceiptDone, r));
    EXPECT_EQ(r.OrderNo, "B123");
    EXPECT_DOUBLE_EQ(r.Price, 1.5);
    EXPECT_EQ(r.Status, 5001);
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.ToBytes(), kReceiptDone);

    // The status is little-endian at offset 20: 89 13 is 5001, and a first byte of 01 makes it
    // 0x1301, or 4865. The error code follows at offset 22, where 38 75 is 0x7538, or 30008.
    QByteArray failed = kReceiptDone;
    failed[20] = 0x01; // status 4865
    failed[22] = char(0x38);
    failed[23] = char(0x75); // error 30008
    ASSERT_TRUE(TOrderReceiptRec::FromBytes(failed, r));
    EXPECT_FALSE(r.IsDone());
    EXPECT_EQ(r.ErrorCode, 30008);
}

TEST(OrderReceiptRec, RefusesOtherLengthsAndUnterminatedNumbers)
{
    TOrderReceiptRec r;
    EXPECT_FALSE(TOrderReceiptRec::FromBytes(kReceiptDone.left(23), r));
    EXPECT_FALSE(TOrderReceiptRec::FromBytes(kReceiptDone + '\0', r));

    // A number that fills all twelve bytes leaves no room for a terminator and is still accepted
    // in full.
    QByteArray full = kReceiptDone;
    full.replace(0, 12, "ABCDEFGHIJKL");
    ASSERT_TRUE(TOrderReceiptRec::FromBytes(full, r));
    EXPECT_EQ(r.OrderNo, "ABCDEFGHIJKL");
}

TEST(ChangePasswordRec, PadsAndTerminatesItsFields)
{
    TChangePasswordRec rec;
    rec.CustId = "C1001";
    rec.Kind = 0;
    rec.PasswordHash = "0123456789ABCDEF";
    // The parts are 20 bytes of id, one of kind, 16 of hash and four zero bytes, 41 in all.
    const QByteArray expected = QByteArray("C1001", 5) + QByteArray(15, '\0') + QByteArray(1, '\0')
        + QByteArray("0123456789ABCDEF", 16) + QByteArray(4, '\0');
    EXPECT_EQ(rec.ToBytes(), expected);

    rec.CustId = QString(30, 'x'); // cut to 19, terminator kept
    rec.Kind = 7;
    const QByteArray b = rec.ToBytes();
    ASSERT_EQ(b.size(), 41);
    EXPECT_EQ(b.left(19), QByteArray(19, 'x'));
    EXPECT_EQ(b[19], '\0');
    EXPECT_EQ(b[20], char(7));
}

TEST(ChangePasswordRec, CutsTheIdBetweenCharacters)
{
    // 王 is CD F5 in GBK; after 18 single bytes only one byte is left for it.
    struct Case {
        const char* name;
        QString id;
        QByteArray field; // the 20 bytes of the id field
    } cases[] = {
        { "double-byte at the end", QString(18, 'a') + QString::fromUtf8("王"),
            QByteArray(18, 'a') + QByteArray(2, '\0') },
        { "double-byte fits", QString(17, 'a') + QString::fromUtf8("王"),
            QByteArray(17, 'a') + "\xcd\xf5" + QByteArray(1, '\0') },
        { "all double-byte", QString::fromUtf8("王").repeated(10),
            QByteArray("\xcd\xf5").repeated(9) + QByteArray(2, '\0') },
    };
    for (const Case& c : cases) {
        TChangePasswordRec rec;
        rec.CustId = c.id;
        rec.PasswordHash = "0123456789abcdef";
        const QByteArray b = rec.ToBytes();
        ASSERT_EQ(b.size(), 41) << c.name;
        EXPECT_EQ(b.left(20), c.field) << c.name;
        // The hash must start at offset 21 however the id was cut, and its lower-case letters stay
        // as given.
        EXPECT_EQ(b.mid(21, 16), QByteArray("0123456789abcdef")) << c.name;
    }
}
