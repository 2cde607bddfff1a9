/*
 * Checks packing and unpacking of message bodies: four little-endian bytes of plain length
 * followed by compressed data. The tests pack a body, expand it in place with the free function or
 * with an inflater whose state is reused, and compare it with the plain bytes. Bodies that cannot
 * be expanded are refused unchanged, and a packed body is free of the delimiter that would cut it
 * on the wire.
 */
#include "UFrameCodec.h"
#include "UFrameInflater.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

constexpr qsizetype Max = 64 * 1024 * 1024;

QByteArray RandomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}

// Incompressible data is stored verbatim, so a "SendOK" in it shows up in
// the packed body at every compression level.
QByteArray StoredDelimiterData(int occurrences)
{
    QByteArray b = RandomBytes(4096, 7);
    // The replacement has the same length, so the size stays 4096. Three occurrences start at 500,
    // 1500 and 2500.
    for (int i = 0; i < occurrences; ++i)
        b.replace(500 + i * 1000, 6, "SendOK");
    return b;
}

} // namespace

TEST(FrameCodec, PackThenUnpackGivesThePlainBytes)
{
    const QByteArray cases[] = {QByteArray("x"), QByteArray(45 * 3, 'q'), RandomBytes(100000, 1),
                                QByteArray(2 * 1024 * 1024, 'z')};
    TFrameInflater inflater; // one state for all, as on a connection
    for (const QByteArray& plain : cases) {
        QByteArray body;
        ASSERT_TRUE(PackFrameBody(plain, body));
        EXPECT_EQ(qFromLittleEndian<quint32>(body.constData()), quint32(plain.size()));
        // Both ways of expanding overwrite their argument, so the second needs its own copy.
        QByteArray copy = body;
        ASSERT_TRUE(UnpackFrameBody(body, Max));
        EXPECT_EQ(body, plain);
        ASSERT_TRUE(inflater.Expand(copy, Max));
        EXPECT_EQ(copy, plain);
    }
}

TEST(FrameCodec, MostCompressibleBodyStillExpands)
{
    // Deflate's best ratio: the length check must not refuse it.
    const QByteArray zeros(16 * 1024 * 1024, '\0');
    QByteArray body = PackFrameBodyWith(zeros, 9, Z_DEFAULT_STRATEGY);
    // The 16777216 zeros have to pack into fewer than 16777 bytes, or the body would not test an
    // extreme ratio.
    ASSERT_LT(body.size(), zeros.size() / 1000);
    TFrameInflater inflater;
    // The limit equals the plain size, so a body exactly at the limit is accepted.
    ASSERT_TRUE(inflater.Expand(body, zeros.size()));
    EXPECT_EQ(body, zeros);
}

TEST(FrameCodec, EmptyMessageStaysEmpty)
{
    QByteArray body("junk");
    ASSERT_TRUE(PackFrameBody(QByteArray(), body));
    EXPECT_TRUE(body.isEmpty());
}

TEST(FrameCodec, BadBodiesAreRefusedAndLeftAsTheyWere)
{
    QByteArray good;
    ASSERT_TRUE(PackFrameBody(QByteArray("hello, quotes"), good));
    QByteArray longer = good;
    qToLittleEndian<quint32>(20, longer.data()); // announces more than it holds
    QByteArray shorter = good;
    // The text is 13 bytes long, so a length of 20 claims too much and 5 too little.
    qToLittleEndian<quint32>(5, shorter.data());
    QByteArray corrupt = good;
    // Offset 6 lies behind the four length bytes, so the damage hits the compressed data.
    corrupt[6] = char(corrupt[6] ^ 0x55);
    QByteArray huge = good;
    qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data());
    const QByteArray cases[] = {QByteArray(), QByteArray("\r"), QByteArray("abc"), longer, shorter, corrupt, huge,
                                good.left(good.size() - 3)};
    TFrameInflater inflater;
    for (const QByteArray& bad : cases) {
        QByteArray body = bad;
        EXPECT_FALSE(UnpackFrameBody(body, Max)) << bad.toHex().constData();
        EXPECT_EQ(body, bad);
        EXPECT_FALSE(inflater.Expand(body, Max)) << bad.toHex().constData();
        EXPECT_EQ(body, bad);
    }
    QByteArray capped = good;
    // The body is sound, but its 13 plain bytes exceed the limit of 5.
    EXPECT_FALSE(UnpackFrameBody(capped, 5));
    EXPECT_FALSE(inflater.Expand(capped, 5));
    // A refused body leaves the shared state fit for the next one.
    EXPECT_TRUE(inflater.Expand(capped, Max));
    EXPECT_EQ(capped, "hello, quotes");
}

TEST(FrameCodec, PackedBodyNeverCarriesTheDelimiter)
{
    for (int occurrences : {1, 3}) {
        const QByteArray plain = StoredDelimiterData(occurrences);
        // The plain default packing would be cut by the receiver.
        ASSERT_TRUE(PackFrameBodyWith(plain, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY).contains("SendOK"));
        // Level 9 fails as well, so a stronger level alone would not remove the delimiter.
        ASSERT_TRUE(PackFrameBodyWith(plain, 9, Z_DEFAULT_STRATEGY).contains("SendOK"));
        QByteArray body;
        ASSERT_TRUE(PackFrameBody(plain, body));
        EXPECT_FALSE(body.contains("SendOK"));
        ASSERT_TRUE(UnpackFrameBody(body, Max));
        EXPECT_EQ(body, plain);
    }
}
