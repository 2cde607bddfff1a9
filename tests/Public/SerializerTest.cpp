/*
 * Pins the binary record format byte for byte. Write and Read wrap a fresh TSerializerObj, and the
 * expected bytes are written out by hand, so an error made alike in writing and reading still
 * shows. Properties are stored in name order without names or tags: integers are little-endian,
 * and strings carry a 4-byte length in front. The later tests bend those bytes to check bad
 * lengths, truncation, value limits and the buffer and stream variants.
 */
#include "TestRecords.h"
#include "USerializer.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QByteArray Write(const TRecord& r)
{
    TSerializerObj s;
    s.WriteObject(r);
    return s.Data();
}

// The result tells whether the whole record could be read; used receives the number of bytes
// consumed.
bool Read(TRecord& r, const QByteArray& bytes, qsizetype& used)
{
    TSerializerObj s;
    return s.ReadObjectFromBuffer(r, bytes.constData(), bytes.size(), used);
}

// The bytes of TAllKinds with the values of FillAll, written by hand.
const QByteArray kAllKinds = Hex("fe c8 fdff cdab fcffffff efbeadde fbffffffffffffff 01000000"
                                 " 0000c03f 000000000000f83f 000000000000 00c0 ff3f"
                                 " 0200000000000000 3a30000000000000 0000000010f9e540"
                                 " 00000000 02000000 6800 e900");

// The values are chosen so that width, sign and byte order show in kAllKinds: 0xABCD appears as cd
// ab, and -3 in 16 bits as fd ff.
void FillAll(TAllKinds& a)
{
    a.FS8 = -2;
    a.FU8 = 200;
    a.FS16 = -3;
    a.FU16 = 0xABCD;
    a.FS32 = -4;
    a.FU32 = 0xDEADBEEF;
    a.FI64 = -5;
    a.FBool = true;
    a.FSingle = 1.5;
    a.FDouble = 1.5;
    a.FExt = 1.5;
    a.FComp = 2.5;       // ties to even: 2
    a.FCurr = 1.23456;   // 12345.6 -> 12346
    a.FWhen = 45000.5;
    a.FText = "";
    // The wide string's length counts 16-bit units, not bytes: "hé" is stored as 2 followed by
    // four bytes, 68 00 e9 00.
    a.FWide = QString::fromUtf8("hé");
}

} // namespace

TEST(BinaryFormat, UpdateListEntryGoldenBytes)
{
    TUpdLikeItem u;
    u.FCheckSum = "abc";
    u.FDesPath = "";
    u.FFileName = "a.exe";
    // 258 is 0x0102, so the stored bytes 02 01 00 00 reveal a wrong byte order, which a value such
    // as 0 would hide.
    u.FFileSize = 258;
    // A flag takes four bytes here, 01 00 00 00, although it is a bool in memory.
    u.FNeedRestart = true;
    u.FSourcePath = "/s";
    u.FVersion = -1;
    // CheckSum, DesPath, FileName, FileSize, NeedRestart, SourcePath, Version
    const QByteArray golden = Hex("03000000 616263 00000000 05000000 612e657865 02010000 01000000"
                                  " 02000000 2f73 ffffffff");
    EXPECT_EQ(Write(u).toHex(' '), golden.toHex(' '));

    TUpdLikeItem back;
    qsizetype used = 0;
    // Reads the hand-written bytes rather than the output of Write, so the two directions are
    // checked independently.
    ASSERT_TRUE(Read(back, golden, used));
    EXPECT_EQ(used, golden.size());
    EXPECT_EQ(back.FCheckSum, "abc");
    EXPECT_EQ(back.FFileName, "a.exe");
    EXPECT_EQ(back.FFileSize, 258);
    EXPECT_TRUE(back.FNeedRestart);
    EXPECT_EQ(back.FSourcePath, "/s");
    EXPECT_EQ(back.FVersion, -1);
}

TEST(BinaryFormat, EightBitStringsAreGbk)
{
    TPair p;
    p.FAmount = 7;
    p.FName = QString::fromUtf8("保存");
    // The length 4 counts encoded bytes, not the two characters. Amount precedes Name because of
    // the name order.
    const QByteArray golden = Hex("07000000 04000000 b1a3b4e6");
    EXPECT_EQ(Write(p), golden);
    TPair back;
    qsizetype used = 0;
    ASSERT_TRUE(Read(back, golden, used));
    EXPECT_EQ(back.FName, p.FName);
}

TEST(BinaryFormat, EveryEncodingWidth)
{
    TAllKinds a;
    FillAll(a);
    EXPECT_EQ(Write(a).toHex(' '), kAllKinds.toHex(' '));

    TAllKinds b;
    qsizetype used = 0;
    ASSERT_TRUE(Read(b, kAllKinds, used));
    EXPECT_EQ(used, kAllKinds.size());
    EXPECT_EQ(b.FS8, -2);
    EXPECT_EQ(b.FU8, 200);
    EXPECT_EQ(b.FS16, -3);
    EXPECT_EQ(b.FU16, 0xABCD);
    EXPECT_EQ(b.FS32, -4);
    EXPECT_EQ(b.FU32, 0xDEADBEEFu);
    EXPECT_EQ(b.FI64, -5);
    EXPECT_TRUE(b.FBool);
    EXPECT_EQ(b.FSingle, 1.5);
    EXPECT_EQ(b.FDouble, 1.5);
    EXPECT_EQ(b.FExt, 1.5);
    // FComp was set to 2.5, but the format holds a whole number there, so 2 comes back. FCurr
    // likewise returns with four decimals, as 12346 / 10000.
    EXPECT_EQ(b.FComp, 2.0);
    EXPECT_DOUBLE_EQ(b.FCurr, 1.2346);
    EXPECT_EQ(b.FWhen, 45000.5);
    EXPECT_EQ(b.FText, "");
    EXPECT_EQ(b.FWide, QString::fromUtf8("hé"));
}

namespace {

// Every 64-bit integer type the compiler knows, whatever its name.
class TWide64 final : public TRecord {
    VEL_RECORD(TWide64)
public:
    qint64 FLongLong = 0;
    quint64 FULongLong = 0;
    // long and long long are distinct C++ types even when both have 64 bits, so each needs its own
    // mapping to Int64. The expected bytes assume an 8-byte long, as on 64-bit Linux.
    long FLong = 0;
    unsigned long FULong = 0;
};

const TPropTable& TWide64::StaticProps()
{
    static const TPropTable t {
        PropField<&TWide64::FLongLong>("B1"),
        PropField<&TWide64::FULongLong>("B2"),
        PropField<&TWide64::FLong>("B3"),
        PropField<&TWide64::FULong>("B4"),
    };
    return t;
}

} // namespace

TEST(BinaryFormat, SixtyFourBitIntegersTakeEightBytesWhateverTheirTypeName)
{
    TWide64 w;
    // In two's complement this is 0xFFFFFFFEDCBA9877, stored from the low end as 77 98 ba dc fe ff
    // ff ff.
    w.FLongLong = -0x123456789LL;
    w.FULongLong = 0xFEDCBA9876543210ULL;
    w.FLong = 0x100000000L;
    w.FULong = 1;
    const QByteArray golden = Hex("7798badcfeffffff 1032547698badcfe 0000000001000000 0100000000000000");
    EXPECT_EQ(Write(w).toHex(' '), golden.toHex(' '));
    for (const TPropInfo& p : w.Props())
        EXPECT_EQ(p.Kind, TTypeKind::Int64) << p.Name.toStdString();

    TWide64 back;
    qsizetype used = 0;
    ASSERT_TRUE(Read(back, golden, used));
    EXPECT_EQ(used, 32);
    EXPECT_EQ(back.FLongLong, -0x123456789LL);
    EXPECT_EQ(back.FULongLong, 0xFEDCBA9876543210ULL);
    EXPECT_EQ(back.FLong, 0x100000000L);
    EXPECT_EQ(back.FULong, 1u);
}

TEST(BinaryFormat, EnumerationKeepsOnlyTheLowByte)
{
    QByteArray bytes = kAllKinds;
    // Offset 22 is where the flag starts: the integers before it take 1 + 1 + 2 + 2 + 4 + 4 + 8
    // bytes.
    bytes[22] = 0x01; // A08 = 0x00000101: low byte 1
    bytes[23] = 0x01;
    TAllKinds b;
    qsizetype used = 0;
    ASSERT_TRUE(Read(b, bytes, used));
    EXPECT_TRUE(b.FBool);
    bytes[22] = 0x00; // 0x00000100: low byte 0
    ASSERT_TRUE(Read(b, bytes, used));
    // b was true after the first read, so this also shows that the second read overwrites the
    // member.
    EXPECT_FALSE(b.FBool);
}

TEST(BinaryFormat, ExtendedConversionRoundTrips)
{
    // 1e-310 and 4.9e-324 are subnormal as doubles but normal in the 80-bit form with its wider
    // exponent, so they must be normalised on the way out and denormalised on the way back.
    const double cases[] = { 0.0, -0.0, 1.0, -2.75, 1e-310, 4.9e-324, 1e300, -1.7976931348623157e308,
        std::numeric_limits<double>::infinity() };
    for (double v : cases) {
        unsigned char ext[10];
        DoubleToExtended(v, ext);
        const double back = ExtendedToDouble(ext);
        EXPECT_EQ(back, v) << v;
        // 0.0 == -0.0 holds, so only the sign bit can tell a lost minus.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
    }
    unsigned char ext[10];
    // NaN is kept out of the loop because it never compares equal to itself.
    DoubleToExtended(std::numeric_limits<double>::quiet_NaN(), ext);
    EXPECT_TRUE(std::isnan(ExtendedToDouble(ext)));
    // A value that only the 80-bit form holds (2^-16400) reads as zero.
    const unsigned char tiny[10] = { 0, 0, 0, 0, 0, 0, 0, 0x80, 0x0F, 0x00 };
    // The smallest positive double is about 2^-1074, so this far smaller value underflows.
    EXPECT_EQ(ExtendedToDouble(tiny), 0.0);
}

TEST(BinaryFormat, CompAndCurrencyOutOfRangeStoreTheIndefiniteInteger)
{
    TAllKinds a;
    a.FComp = std::numeric_limits<double>::quiet_NaN();
    a.FCurr = 1e300;
    const QByteArray bytes = Write(a);
    const QByteArray indefinite = Hex("0000000000000080");
    // The fields up to FExt take 48 bytes, all of fixed width, so FComp starts at 48 and FCurr at
    // 56 whatever the values are.
    EXPECT_EQ(bytes.mid(48, 8), indefinite);
    EXPECT_EQ(bytes.mid(56, 8), indefinite);
}

TEST(BinaryFormat, StringLengthEdgeCases)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        // Compared only when ok is true; the -1 in the failing cases is a filler.
        qsizetype used;
    };
    // TPair reads Amount, then the Name string.
    const Case cases[] = {
        { "length -1 reads empty", Hex("01000000 ffffffff"), true, 8 },
        { "length 0", Hex("01000000 00000000"), true, 8 },
        { "most negative length", Hex("01000000 00000080"), true, 8 },
        { "length past the end", Hex("01000000 05000000 61626364"), false, -1 },
        { "length above buffer size", Hex("01000000 ffffff7f 61"), false, -1 },
        { "length cut", Hex("01000000 0500"), false, -1 },
        { "nothing after amount", Hex("01000000"), false, -1 },
    };
    for (const Case& c : cases) {
        TPair p;
        // A non-empty start value makes sure that a zero or negative length really clears the
        // string. In these cases 8 bytes are used: four for Amount and four for the length.
        p.FName = "old";
        qsizetype used = 0;
        EXPECT_EQ(Read(p, c.bytes, used), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(used, c.used) << c.name;
            EXPECT_EQ(p.FName, "") << c.name;
        }
    }
}

TEST(BinaryFormat, WideStringLengthDoesNotWrap)
{
    // 2n for n = 0x40000000 is 2^31: in 32 bits it would turn negative.
    for (const char* len : { "00000040", "ffffff7f", "01000080" }) {
        QByteArray bytes = kAllKinds;
        // The last eight bytes are the wide string's count and its four bytes of text, so this
        // replaces the count alone.
        bytes.replace(bytes.size() - 8, 4, Hex(len));
        TAllKinds b;
        qsizetype used = 0;
        const bool ok = Read(b, bytes, used);
        // This is 0x80000001, a negative count. Doubled in 32 bits it would wrap to 2 and pass for
        // a short string, so the sign has to be tested before the byte size is computed.
        if (QByteArray(len) == "01000080") {
            EXPECT_TRUE(ok); // negative count: empty string
            EXPECT_EQ(b.FWide, "");
        } else {
            EXPECT_FALSE(ok) << len;
        }
    }
}

TEST(BinaryFormat, StringErrorTexts)
{
    TSerializer s;
    s.SetData(Hex("64000000 616263"));
    QString v;
    try {
        s.ReadString("x", v, -1);
        // Without this line the test would pass if ReadString raised nothing.
        ADD_FAILURE() << "no error";
    } catch (const ESerializerError& e) {
        // The length 0x64 is 100, while only three bytes follow. The text is compared exactly,
        // with its single quotation mark.
        EXPECT_EQ(e.Message(), "Stream read error: Invalid string length \"100");
    }
    s.SetData(Hex("03000000 616263"));
    // The last argument caps the length: 3 is refused under a cap of 2 and accepted below under a
    // cap of 3.
    EXPECT_THROW(s.ReadString("x", v, 2), ESerializerError);
    // The data is set anew so that reading starts again at the length.
    s.SetData(Hex("03000000 616263"));
    s.ReadString("x", v, 3);
    EXPECT_EQ(v, "abc");
}

TEST(BinaryFormat, EveryTruncationFails)
{
    // Tries each proper prefix, from 0 to 83 of the 84 bytes. The record ends in string text, so
    // losing the final byte alone must fail as well.
    for (qsizetype cut = 0; cut < kAllKinds.size(); ++cut) {
        const QByteArray part = kAllKinds.left(cut);
        TAllKinds b;
        qsizetype used = 0;
        TSerializerObj s;
        EXPECT_FALSE(s.ReadObjectFromBuffer(b, part.constData(), part.size(), used)) << cut;
        EXPECT_LE(used, cut);
    }
}

TEST(BinaryFormat, WriteToBufferHonoursMaxLen)
{
    TPair p;
    p.FName = "abc";
    char buf[16] = {};
    qsizetype len = -1;
    TSerializerObj s;
    // The record needs 4 + 4 + 3 = 11 bytes, so 10 is one too few and 11 fits exactly. The same
    // serializer must still work after the refusal.
    EXPECT_FALSE(s.WriteObjectToBuffer(p, buf, 10, len));
    EXPECT_TRUE(s.WriteObjectToBuffer(p, buf, 11, len));
    EXPECT_EQ(len, 11);
    EXPECT_EQ(QByteArray(buf, 11), Hex("00000000 03000000 616263"));
}

TEST(BinaryFormat, WriteToStreamAppendsAtPosition)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // Leaves the stream at position 2; the record must go there and keep these bytes.
    b.write("xy");
    TPair p;
    p.FAmount = 2;
    TSerializerObj s;
    ASSERT_TRUE(s.WriteObjectToStream(p, b));
    EXPECT_EQ(b.data(), QByteArray("xy") + Hex("02000000 00000000"));
    // After the stream write the serializer's own buffer is expected to be empty.
    EXPECT_TRUE(s.Data().isEmpty());
}
