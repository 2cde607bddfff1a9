/*
 * Runs TCollectionEx lists and their items through reading, writing, taking over, copying and
 * deletion. Bytes come in by file, stream or buffer and become TPair records: a 4-byte
 * little-endian amount, a 4-byte name length, then the name. A record cut short stays in the list
 * half read when it came from a buffer, but is dropped when it came from a file or stream. The
 * fixture gives each test its own folder and debug log, and lets go of the log before the folder
 * is removed.
 */
#include "TestRecords.h"
#include "URecordData.h"
#include "USerializer.h"
#include "USysDebugLog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The constructor fixes TPair as the item class, which is what lets Item cast without a check.
class TPairs final : public TCollectionEx {
public:
    TPairs() : TCollectionEx(TCollectionItemClass::Of<TPair>()) { }
    TPair* Item(int i) const { return static_cast<TPair*>(Items(i)); }
};

void AddPair(TCollectionEx& l, const char* name, int amount)
{
    auto* p = static_cast<TPair*>(l.Add());
    p->FName = name;
    p->FAmount = amount;
}

// Three records; the third's name is cut after two of its three bytes.
const QByteArray kThreeCut = Hex("01000000 01000000 61  02000000 02000000 6262  03000000 03000000 6363");

class CollectionEx : public ::testing::Test {
protected:
    void SetUp() override { SetDebugLogFileName(FDir.filePath("debug.log")); }
    void TearDown() override { SetDebugLogFileName(QString()); }

    // Gives an empty list when there is no log. Skipping empty parts drops the piece after the
    // last CR LF, so the list's size is the number of lines.
    QStringList LogLines() const
    {
        QFile f(FDir.filePath("debug.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    QTemporaryDir FDir;
};

} // namespace

// The first two records are whole at 9 and 10 bytes; the third has 10 of its 11. Loading returns
// false yet keeps the whole records, so false does not mean an empty list.
TEST_F(CollectionEx, ThirdRecordCutFromFileAndStream)
{
    const QString file = FDir.filePath("three.dat");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kThreeCut);
    }
    TPairs fromFile;
    fromFile.SetFileName(file);
    EXPECT_FALSE(fromFile.LoadFromFile());
    ASSERT_EQ(fromFile.Count(), 2);
    EXPECT_EQ(fromFile.Item(1)->FName, "bb");

    QBuffer b;
    b.setData(kThreeCut);
    b.open(QIODevice::ReadOnly);
    b.seek(5); // read from the stream's start whatever its position
    TPairs fromStream;
    EXPECT_FALSE(fromStream.LoadFromStream(b));
    EXPECT_EQ(fromStream.Count(), 2);
}

TEST_F(CollectionEx, ThirdRecordCutFromBufferKeepsTheHalfReadItem)
{
    TPairs l;
    EXPECT_FALSE(l.ReadFromBuf(kThreeCut.constData(), kThreeCut.size(), true, false));
    ASSERT_EQ(l.Count(), 3);
    // The amount precedes the name in the bytes, so it is already set when the name runs out.
    EXPECT_EQ(l.Item(2)->FAmount, 3);
    EXPECT_EQ(l.Item(0)->FName, "a");
}

// The third argument empties the list first; the fourth puts new items at the front.
TEST_F(CollectionEx, ReadFromBufClearsOrAppendsOrPrepends)
{
    const QByteArray two = Hex("01000000 01000000 61 02000000 01000000 62");
    TPairs l;
    AddPair(l, "old", 9);
    ASSERT_TRUE(l.ReadFromBuf(two.constData(), two.size(), false, false));
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Item(0)->FName, "old");
    // The list holds old, a, b. First a goes in front, then b in front of that, giving b, a, old,
    // a, b.
    ASSERT_TRUE(l.ReadFromBuf(two.constData(), two.size(), false, true));
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(l.Item(0)->FName, "b"); // each record goes to the front
    EXPECT_EQ(l.Item(1)->FName, "a");
    ASSERT_TRUE(l.ReadFromBuf(two.constData(), two.size(), true, false));
    EXPECT_EQ(l.Count(), 2);
    ASSERT_TRUE(l.ReadFromBuf(nullptr, 0, true, false));
    EXPECT_EQ(l.Count(), 0);
}

// Reaching the cap with records left is a failure, but the items read so far stay. A cap equal to
// the number of records, 3 at the end, succeeds.
TEST_F(CollectionEx, ReadsStopAtTheItemCap)
{
    const QByteArray three = Hex("01000000 01000000 61 02000000 01000000 62 03000000 01000000 63");
    TPairs l;
    l.MaxReadItems = 2;
    EXPECT_FALSE(l.ReadFromBuf(three.constData(), three.size(), true, false));
    EXPECT_EQ(l.Count(), 2);
    QBuffer b;
    b.setData(three);
    b.open(QIODevice::ReadOnly);
    TPairs m;
    m.MaxReadItems = 2;
    EXPECT_FALSE(m.LoadFromStream(b));
    EXPECT_EQ(m.Count(), 2);
    m.MaxReadItems = 3;
    m.Clear();
    EXPECT_TRUE(m.LoadFromStream(b));
    EXPECT_EQ(m.Count(), 3);
}

// The items of live are replaced, not added to, and the objects themselves move over: b keeps its
// address but now reports live as its collection.
TEST_F(CollectionEx, TakeItemsMovesTheObjects)
{
    TPairs live;
    AddPair(live, "old", 1);
    TPairs incoming;
    AddPair(incoming, "a", 2);
    AddPair(incoming, "b", 3);
    TPair* b = incoming.Item(1);
    live.TakeItems(incoming);
    EXPECT_EQ(incoming.Count(), 0);
    ASSERT_EQ(live.Count(), 2);
    EXPECT_EQ(live.Item(0)->FName, "a");
    EXPECT_EQ(live.Item(1), b);
    EXPECT_EQ(b->Collection(), &live);
    EXPECT_NE(live.Item(0)->ID(), b->ID());
    // A deleted item takes itself out of its list, so live drops to one item and will not free b
    // again.
    delete b;
    EXPECT_EQ(live.Count(), 1);
}

// A record without properties takes no bytes, so reading would never get nearer to the end of the
// three bytes. Both loads stop with false; the buffer load keeps the one item it added, the stream
// load keeps none.
TEST_F(CollectionEx, RecordWithoutPropertiesStopsReading)
{
    TCollectionEx l(TCollectionItemClass::Of<TNoProps>());
    const QByteArray bytes("abc");
    EXPECT_FALSE(l.ReadFromBuf(bytes.constData(), bytes.size(), true, false));
    EXPECT_EQ(l.Count(), 1);
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    TCollectionEx m(TCollectionItemClass::Of<TNoProps>());
    EXPECT_FALSE(m.LoadFromStream(b));
    EXPECT_EQ(m.Count(), 0);
}

TEST_F(CollectionEx, WriteToBufStopsAtTheFirstRecordThatDoesNotFit)
{
    TPairs l;
    AddPair(l, "a", 1);
    AddPair(l, "bb", 2);
    AddPair(l, "ccc", 3);
    char buf[64];
    qsizetype len = -1;
    // 9 + 10 bytes fit, the third needs 11 more.
    EXPECT_FALSE(l.WriteToBuf(buf, 25, len));
    EXPECT_EQ(len, 19);
    EXPECT_EQ(QByteArray(buf, 19), kThreeCut.left(19));
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(";TPairs  WriteToBuf  Not enough buf  Count: 3  maxlen: 25)")) << lines[0].toStdString();

    EXPECT_TRUE(l.WriteToBuf(buf, 30, len));
    EXPECT_EQ(len, 30);
    TPairs empty;
    EXPECT_TRUE(empty.WriteToBuf(buf, 0, len));
    EXPECT_EQ(len, 0);
}

TEST_F(CollectionEx, FileRoundTripAppends)
{
    TPairs l;
    AddPair(l, "x", 1);
    AddPair(l, "保存", 2);
    l.SetFileName(FDir.filePath("pairs.dat"));
    ASSERT_TRUE(l.SaveToFile());
    QFile f(l.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The length field counts encoded bytes, not characters: the two characters take four GBK
    // bytes, hence 04000000.
    EXPECT_EQ(f.readAll(), Hex("01000000 01000000 78 02000000 04000000 b1a3b4e6"));

    TPairs back;
    back.SetFileName(l.FileName());
    ASSERT_TRUE(back.LoadFromFile());
    // Loading adds to the list: two records twice make four, and item 3 is the second record of
    // the second load.
    ASSERT_TRUE(back.LoadFromFile());
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.Item(3)->FName, QString::fromUtf8("保存"));

    TPairs missing;
    missing.SetFileName(FDir.filePath("none.dat"));
    EXPECT_FALSE(missing.LoadFromFile());
    missing.SetFileName(FDir.filePath("no/such/dir/x.dat"));
    EXPECT_THROW(missing.SaveToFile(), ESerializerError);
}

TEST_F(CollectionEx, IdsIndexesAndOwnership)
{
    TPairs l;
    AddPair(l, "a", 0);
    AddPair(l, "b", 0);
    // IDs follow the order of creation, not position: c is the third item made, so it has ID 2 at
    // index 0.
    TPair* c = static_cast<TPair*>(l.Insert(0));
    EXPECT_EQ(c->ID(), 2);
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(l.Item(1)->FName, "a");
    l.Delete(1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Item(1)->FName, "b");
    TPairs other;
    c->SetCollection(&other);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(c->Index(), 0);
    delete c;
    EXPECT_EQ(other.Count(), 0);
    TPair loose;
    EXPECT_EQ(loose.Index(), -1);
    // The log names a list by its own class unless it says otherwise.
    EXPECT_EQ(TCollectionDBEx(TCollectionItemClass::Of<TPair>()).ClassName(), "TCollectionDBEx");
    EXPECT_EQ(l.ClassName(), "TPairs");
}

namespace {
// Locks its list while it is freed, as an item guarding shared state does.
class TLockingItem final : public TCollectionItemEx {
    VEL_RECORD(TLockingItem)
public:
    using TCollectionItemEx::TCollectionItemEx;
    ~TLockingItem() override
    {
        if (Collection()) {
            Collection()->Lock();
            Collection()->Unlock();
        }
    }
};
const TPropTable& TLockingItem::StaticProps()
{
    static const TPropTable t {};
    return t;
}
} // namespace

// Deleting the list frees both items, and each locks the list from its destructor if Collection()
// is still set, so the lock has to be destroyed after the items. Nothing is compared; getting past
// the delete is the result.
TEST_F(CollectionEx, LockOutlivesTheItems)
{
    auto* l = new TCollectionEx(TCollectionItemClass::Of<TLockingItem>());
    l->Add();
    l->Add();
    l->Lock();
    l->Lock(); // re-entrant
    l->Unlock();
    l->Unlock();
    delete l;
    SUCCEED();
}

TEST_F(CollectionEx, AssignCopiesByNameAndSkipsExcluded)
{
    TUpdLikeItem a, b;
    a.FFileName = "f";
    a.FFileSize = 5;
    a.FNeedRestart = true;
    a.AssignTo(b);
    EXPECT_EQ(b.FFileName, "f");
    EXPECT_EQ(b.FFileSize, 5);
    EXPECT_TRUE(b.FNeedRestart);

    TUpdLikeItem c;
    c.FFileSize = 1;
    // Excluded names match in any letter case, so "filesize" keeps FFileSize at 1 while FFileName
    // is copied.
    c.AssignFromExcept(&a, { "filesize", "Version" });
    EXPECT_EQ(c.FFileSize, 1);
    EXPECT_EQ(c.FFileName, "f");
    c.AssignFromExcept(nullptr, {});
    EXPECT_EQ(c.FFileName, "f");

    TPair p;
    EXPECT_THROW(a.AssignTo(p), EPropertyError);
}

TEST_F(CollectionEx, ItemBufferOperations)
{
    TPair p;
    qsizetype used = 9;
    EXPECT_FALSE(p.ReadObjectFromBuf("x", 0, used));
    // Four amount bytes, four length bytes and one name byte make 9; the trailing ff is not part
    // of the record and stays unread.
    const QByteArray one = Hex("05000000 01000000 7a ff");
    ASSERT_TRUE(p.ReadObjectFromBuf(one.constData(), one.size(), used));
    EXPECT_EQ(used, 9);
    EXPECT_EQ(p.FName, "z");
    char buf[16];
    qsizetype len = 0;
    EXPECT_FALSE(p.WriteObjectToBuf(buf, 8, len));
    ASSERT_TRUE(p.WriteObjectToBuf(buf, 16, len));
    EXPECT_EQ(QByteArray(buf, len), one.left(9));
}
