/*
 * Checks that buffers survive being compressed and expanded in place, and that bad input is
 * refused without being changed. A compressed buffer is a 4-byte little-endian plain length
 * followed by a zlib stream. Body builds such buffers with zlib directly and can announce a wrong
 * length, so the refusals are tested independently of CompressStreamInPlace.
 */
#include "ToolsUtils.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The buffer starts at zlib's worst-case size; compress2 then sets len to the bytes really
// written, and the resize cuts off the rest.
QByteArray Body(quint32 announced, const QByteArray& plain)
{
    uLongf len = compressBound(uLong(plain.size()));
    QByteArray z(qsizetype(len), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(plain.constData()),
        uLong(plain.size()), Z_DEFAULT_COMPRESSION);
    z.resize(qsizetype(len));
    QByteArray head(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(announced, head.data());
    return head + z;
}

QByteArray Sample()
{
    QByteArray b;
    for (int i = 0; i < 3000; ++i)
        b.append(char(i * 7 % 251));
    return b;
}

} // namespace

TEST(Compression, RoundTripsAndWritesTheLengthField)
{
    for (const QByteArray& plain : { QByteArray("x"), QByteArray(8187, 'a'), Sample() }) {
        QByteArray buf = plain;
        const double ratio = CompressStreamInPlace(buf);
        // Four length bytes and the two-byte zlib header are the least there can be, which also
        // makes reading buf[4] valid.
        ASSERT_GE(buf.size(), 6);
        EXPECT_EQ(qFromLittleEndian<quint32>(buf.constData()), quint32(plain.size()));
        EXPECT_EQ(quint8(buf[4]), 0x78) << "zlib header";
        EXPECT_DOUBLE_EQ(ratio, double(buf.size()) / double(plain.size()));
        EXPECT_EQ(buf, Body(quint32(plain.size()), plain)) << "default level, same bytes as zlib";
        DecompressStreamInPlace(buf);
        EXPECT_EQ(buf, plain);
    }
}

// An empty buffer gets no length field, and -1 stands in for the ratio. The result is not a body
// that can be expanded: the refusal cases include an empty buffer.
TEST(Compression, EmptyBufferStaysEmpty)
{
    QByteArray buf;
    EXPECT_EQ(CompressStreamInPlace(buf), -1);
    EXPECT_TRUE(buf.isEmpty());
}

TEST(Compression, EmptyPlainWithLengthZeroExpandsToNothing)
{
    QByteArray buf = Body(0, QByteArray());
    DecompressStreamInPlace(buf);
    EXPECT_TRUE(buf.isEmpty());
}

TEST(Compression, RefusalsThrowAndLeaveTheBufferAsItWas)
{
    const QByteArray plain = Sample();
    const QByteArray good = Body(quint32(plain.size()), plain);
    // Offset 10 lies past the length field and the zlib header, so the damage falls in the
    // compressed data.
    QByteArray corrupt = good;
    corrupt[10] = char(corrupt[10] ^ 0x55);
    corrupt[11] = char(corrupt[11] ^ 0x55);
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        { "empty", QByteArray() },
        { "three bytes", QByteArray("\x01\0\0", 3) },
        { "length only", QByteArray("\x05\0\0\0", 4) },
        { "announces more", Body(quint32(plain.size() + 1), plain) },
        { "announces less", Body(quint32(plain.size() - 1), plain) },
        { "announces zero", Body(0, plain) },
        { "above the limit", Body(quint32(kMaxPlainLength + 1), plain) },
        { "huge length", Body(0xFFFFFFFFu, plain) },
        { "truncated stream", good.left(good.size() - 6) },
        { "corrupt stream", corrupt },
        { "not zlib", QByteArray("\x03\0\0\0abc", 7) },
    };
    for (const auto& c : cases) {
        // Both calls share one buffer, so it is compared after each: the throwing form and the one
        // returning false must each leave it unchanged.
        QByteArray buf = c.body;
        EXPECT_THROW(DecompressStreamInPlace(buf), EDecompressError) << c.name;
        EXPECT_EQ(buf, c.body) << c.name;
        EXPECT_FALSE(TryDecompress(buf)) << c.name;
        EXPECT_EQ(buf, c.body) << c.name;
    }
}

TEST(Compression, TryDecompressExpandsAGoodBody)
{
    QByteArray buf = Body(5, "hello");
    EXPECT_TRUE(TryDecompress(buf));
    EXPECT_EQ(buf, QByteArray("hello"));
}

// The limit is inclusive; one byte more is among the refusals above.
TEST(Compression, LimitItselfIsAccepted)
{
    const QByteArray plain(kMaxPlainLength, 'z');
    QByteArray buf = plain;
    CompressStreamInPlace(buf, Z_BEST_SPEED);
    EXPECT_TRUE(TryDecompress(buf));
    EXPECT_EQ(buf.size(), kMaxPlainLength);
}
