/*
 * Checks the binary update list against bytes assembled by hand, so that a mistake shared by
 * reader and writer cannot hide. The same two-record list is decoded, written back byte for byte
 * and cut short at several places. Loading reports whether the data ended cleanly and keeps the
 * records that were complete.
 */
#include "UUpdateItem.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Low byte first: 1234 is 0x4D2 and becomes D2 04 00 00. The unsigned cast keeps the shifts well
// defined for negative values.
QByteArray Le32(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}
// A length in bytes, not characters, then the bytes without a terminator; an empty string is four
// zero bytes.
QByteArray Str(const QByteArray& bytes) { return Le32(int32_t(bytes.size())) + bytes; }

// Written by hand from the list file's field order: CheckSum, DesPath,
// FileName, FileSize, NeedRestart, SourcePath, Version.
QByteArray GoldenList()
{
    // The first record takes 91 bytes and the second 36, 127 in all.
    return Str("0123456789abcdef0123456789ABCDEF") + Str("lang") + Str("English.lng") + Le32(1234) + Le32(1)
        + Str("client/lang") + Str("1.0.2")
        // "说明.txt" in GBK; every other field empty or zero
        + Str("") + Str("") + Str("\xCB\xB5\xC3\xF7.txt") + Le32(0) + Le32(0) + Str("") + Str("");
}

// The bytes are taken by value because QBuffer needs an array it can point to for as long as it is
// open.
bool Load(TUpdateItems& items, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return items.LoadFromStream(buf);
}

TEST(UpdateList, DecodesRecordsBackToBackInFileOrder)
{
    TUpdateItems items;
    ASSERT_TRUE(Load(items, GoldenList()));
    ASSERT_EQ(items.Count(), 2);
    const TUpdateItem& a = *items.Items(0);
    EXPECT_EQ(a.FCheckSum, QStringLiteral("0123456789abcdef0123456789ABCDEF"));
    EXPECT_EQ(a.FDesPath, QStringLiteral("lang"));
    EXPECT_EQ(a.FFileName, QStringLiteral("English.lng"));
    EXPECT_EQ(a.FFileSize, 1234);
    EXPECT_EQ(a.FNeedRestart, 1);
    EXPECT_EQ(a.FSourcePath, QStringLiteral("client/lang"));
    EXPECT_EQ(a.FVersion, QStringLiteral("1.0.2"));
    EXPECT_EQ(items.Items(1)->FFileName, QStringLiteral("说明.txt"));
    EXPECT_TRUE(items.Items(1)->FCheckSum.isEmpty());
}

TEST(UpdateList, WritesTheSameBytes)
{
    TUpdateItems items;
    ASSERT_TRUE(Load(items, GoldenList()));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    for (int i = 0; i < items.Count(); ++i)
        ASSERT_TRUE(items.Items(i)->WriteToStream(buf));
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(out.toHex(), GoldenList().toHex());
}

TEST(UpdateList, KeepsTheCompleteRecordsOfACutList)
{
    const QByteArray golden = GoldenList();
    struct TCase {
        qsizetype cut;
        int count;
        bool complete;
    } cases[] = {
        { 0, 0, true },
        { golden.size() - 1, 1, false },
        { golden.size() - 5, 1, false },
        { 3, 0, false },
    };
    // No bytes at all is a complete list of no records. Cuts at 126 and 122 fall in the second
    // record's last two length fields, so the first record survives; 3 bytes do not even hold one
    // length.
    for (const TCase& c : cases) {
        TUpdateItems items;
        EXPECT_EQ(Load(items, golden.left(c.cut)), c.complete) << c.cut;
        EXPECT_EQ(items.Count(), c.count) << c.cut;
    }
    // A length field far beyond the data fails the record, not the program.
    TUpdateItems items;
    // The second length claims 2147483647 bytes where one is left. The checksum already read does
    // not count as a record.
    EXPECT_FALSE(Load(items, Str("abc") + Le32(0x7FFFFFFF) + "x"));
    EXPECT_EQ(items.Count(), 0);
}

} // namespace
