/*
 * Tests collections whose items are records described by property tables: finding, comparing,
 * sorting, membership, and moving items to and from byte buffers and datasets. TBill has
 * properties of several kinds, TOther has none, and TBills is a typed list of TBill. Properties
 * are reached by name without regard to case. Once SortBy has set a key the list stays sorted on
 * it, and Find, AddKeyed and the bulk loads depend on that key. The tick tests at the end cover a
 * fixed 45-byte record.
 */
#include "TestRecords.h"
#include "UDataSet.h"
#include "UQMCollection.h"
#include "URecordData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

// Carries several kinds of property so that the tests can tell those that take part in comparing
// (short strings, floats, dates, integers) from those that do not (Note, Big, Flag).
class TBill : public TQMCollectionItem {
    VEL_RECORD(TBill)
public:
    using TQMCollectionItem::TQMCollectionItem;
    QString FBillId, FSymbol, FNote;
    double FPrice = 0, FOpened = 0;
    int32_t FLots = 0;
    int64_t FBig = 0;
    bool FFlag = false;
};

const TPropTable& TBill::StaticProps()
{
    static const TPropTable t {
        PropField<&TBill::FBillId>("BillId"),
        PropField<&TBill::FSymbol>("Symbol"),
        PropWide<&TBill::FNote>("Note"),
        PropField<&TBill::FPrice>("Price"),
        PropDateTime<&TBill::FOpened>("Opened"),
        PropField<&TBill::FLots>("Lots"),
        PropField<&TBill::FBig>("Big"),
        PropField<&TBill::FFlag>("Flag"),
    };
    return t;
}

// Has no properties, and so nothing to read or write. Also serves as the wrong class when a list
// must refuse foreign items.
class TOther final : public TQMCollectionItem {
    VEL_RECORD(TOther)
public:
    using TQMCollectionItem::TQMCollectionItem;
};

const TPropTable& TOther::StaticProps()
{
    static const TPropTable t {};
    return t;
}

class TBills final : public TQMCollection {
public:
    TBills() : TQMCollection(TQMItemClass::Of<TBill>()) { }
    // The cast is unchecked. It holds because the list creates its items as TBill and refuses
    // items of another class. The index must be in range.
    TBill* Bill(int i) const { return static_cast<TBill*>(Items(i)); }
    // Sets the fields after Add has placed the item, so the position does not reflect them. Use
    // SortBy afterwards, or AddKeyed, when order matters.
    TBill* AddBill(const QString& id, const QString& sym = {}, double price = 0, int lots = 0)
    {
        auto* b = static_cast<TBill*>(Add());
        b->FBillId = id;
        b->FSymbol = sym;
        b->FPrice = price;
        b->FLots = lots;
        return b;
    }
    QStringList Ids() const
    {
        QStringList l;
        for (int i = 0; i < Count(); ++i)
            l << Bill(i)->FBillId;
        return l;
    }
};

// Wire order of TBill: Big, BillId, Flag, Lots, Note, Opened, Price, Symbol.
QByteArray BillBytes(const char* id, const char* sym, double price)
{
    // Fields not set here keep their defaults, so records with ids and symbols of equal length
    // have equal size. Price is written before Symbol, which the cut-buffer test needs.
    TBill b;
    b.FBillId = id;
    b.FSymbol = sym;
    b.FPrice = price;
    TSerializer s;
    s.WriteObject(b);
    return s.Data();
}

} // namespace

TEST(QMFind, UnsortedReturnsTheLastMatch)
{
    TBills l;
    // GBPUSD stands at 1 and 4, so the index shows which end an unsorted search prefers.
    const char* syms[] = { "EURUSD", "GBPUSD", "USDJPY", "AUDUSD", "GBPUSD", "XAUUSD" };
    for (int i = 0; i < 6; ++i)
        l.AddBill(QString::number(i), syms[i]);
    TQMCollectionItem* item = nullptr;
    int index = -1;
    EXPECT_TRUE(l.Find("Symbol", "gbpusd", item, index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(item, l.Items(4));

    TQMCollectionItem* keep = l.Items(0);
    item = keep;
    EXPECT_FALSE(l.Find("Symbol", "NZDUSD", item, index));
    // An unsorted miss reports 0 as insert place, and AddKeyed below does put the new item at the
    // front.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(item, keep); // left as it was
    // A property that is not a string reads as empty text.
    EXPECT_TRUE(l.Find("Price", "", item, index));
    // All six prices read as "", so the search matches every item and returns the last.
    EXPECT_EQ(index, 5);

    TBill* added = static_cast<TBill*>(l.AddKeyed("Symbol", "NZDUSD"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetIndex(), 0);
    EXPECT_EQ(added->FSymbol, "NZDUSD");
}

TEST(QMFind, SortedBinarySearchGivesTheInsertPlace)
{
    TBills l;
    l.AddBill("C");
    l.AddBill("A");
    l.SortBy("BillId");
    EXPECT_EQ(l.Ids(), (QStringList { "A", "C" }));
    // On a sorted list a miss gives the place where the value would keep the order: between A and
    // C, "B" belongs at 1, "0" at 0, and "D" at 2, one past the last item. Matches ignore case.
    struct Case {
        const char* value;
        bool found;
        int index;
    } cases[] = { { "B", false, 1 }, { "0", false, 0 }, { "D", false, 2 }, { "c", true, 1 }, { "a", true, 0 } };
    for (const Case& c : cases) {
        TQMCollectionItem* item = nullptr;
        int index = -1;
        EXPECT_EQ(l.Find("BillId", c.value, item, index), c.found) << c.value;
        EXPECT_EQ(index, c.index) << c.value;
    }
    TBills empty;
    empty.SortBy("BillId");
    TQMCollectionItem* item = nullptr;
    int index = -1;
    EXPECT_FALSE(empty.Find("BillId", "x", item, index));
    EXPECT_EQ(index, 0);
}

TEST(QMFind, OtherKeyResortsFirst)
{
    TBills l;
    l.AddBill("1", "USDJPY");
    l.AddBill("2", "AUDUSD");
    l.AddBill("3", "EURUSD");
    l.SortBy("BillId");
    TQMCollectionItem* item = nullptr;
    int index = -1;
    // The list was sorted on BillId, so searching by Symbol first sorts it again: AUDUSD, EURUSD,
    // USDJPY, which puts EURUSD at 1. Indexes taken before such a call no longer fit.
    EXPECT_TRUE(l.Find("Symbol", "eurusd", item, index));
    EXPECT_EQ(l.SortKey(), "Symbol");
    EXPECT_EQ(l.Ids(), (QStringList { "2", "3", "1" }));
    EXPECT_EQ(index, 1);
    // Same key in other case: no re-sort needed.
    EXPECT_TRUE(l.Find("SYMBOL", "usdjpy", item, index));
    // The key keeps the spelling from the sort, not that of the latest search.
    EXPECT_EQ(l.SortKey(), "Symbol");
}

TEST(QMFind, AddKeyedKeepsSortedOrderAndRefusesDuplicates)
{
    TBills l;
    l.SortBy("BillId");
    // Each id goes to the place Find gives it, so no sort is needed afterwards.
    for (const char* id : { "M", "C", "X", "A" })
        ASSERT_NE(l.AddKeyed("BillId", id), nullptr);
    EXPECT_EQ(l.Ids(), (QStringList { "A", "C", "M", "X" }));
    // Equal to "C" apart from case, so nothing is added and the caller gets null, which it has to
    // check.
    EXPECT_EQ(l.AddKeyed("BillId", "c"), nullptr);
    EXPECT_EQ(l.Count(), 4);
    l.SetDuplicates(true);
    TQMCollectionItem* dup = l.AddKeyed("BillId", "C");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(l.Count(), 5);
    // "C" was found at 1 in A, C, M, X, and the duplicate takes that place.
    EXPECT_EQ(dup->GetIndex(), 1);
}

TEST(QMCompare, KindsAndTolerance)
{
    TBill a, b;
    TBills l;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // expect is the ascending result; the loop also checks that descending is its negation. The
    // tolerance grows with the values: at 1e12 a gap of 0.5 is equal and 2 is not. Near zero it is
    // absolute, so 1e-13 equals 0 while 1e-11 does not. Not-a-number equals itself and ranks above
    // numbers, which gives a sort a consistent order.
    struct Case {
        const char* prop;
        double pa, pb;
        int expect;
    } floats[] = {
        { "Price", 1.0, 1.0000000000001, 0 },
        { "Price", 1.0, 1.001, -1 },
        { "Price", 2.0, 1.0, 1 },
        { "Price", 0.0, 1e-13, 0 },
        { "Price", 1e-11, 0.0, 1 },
        { "Price", 1e12, 1e12 + 0.5, 0 },
        { "Price", 1e12, 1e12 + 2, -1 },
        { "Opened", 45000.0, 45000.5, -1 },
        { "Price", nan, nan, 0 },
        { "Price", nan, 1.0, 1 },
        { "Price", 1.0, nan, -1 },
    };
    for (const Case& c : floats) {
        // Both fields get the value, so one table serves the float and the date property.
        a.FPrice = a.FOpened = c.pa;
        b.FPrice = b.FOpened = c.pb;
        EXPECT_EQ(l.Compare(&a, &b, c.prop, true), c.expect) << c.prop << " " << c.pa << " " << c.pb;
        EXPECT_EQ(l.Compare(&a, &b, c.prop, false), -c.expect) << c.prop;
    }
    a.FLots = 2;
    b.FLots = 3;
    EXPECT_EQ(l.Compare(&a, &b, "lots", true), -1);
    // Case is ignored: by character code "abc" would come after "ABD".
    a.FSymbol = "abc";
    b.FSymbol = "ABD";
    EXPECT_EQ(l.Compare(&a, &b, "Symbol", true), -1);
    b.FSymbol = "ABC";
    EXPECT_EQ(l.Compare(&a, &b, "Symbol", true), 0);
    // Kinds that do not compare, and missing operands.
    a.FBig = 1;
    a.FFlag = true;
    a.FNote = "a";
    // The two items differ in Big, Flag and Note, yet the result is 0, as for an unknown name.
    // Sorting on such a key therefore has nothing to go by.
    for (const char* p : { "Big", "Flag", "Note", "Missing" })
        EXPECT_EQ(l.Compare(&a, &b, p, true), 0) << p;
    EXPECT_EQ(l.Compare(nullptr, &b, "Lots", true), 0);
    EXPECT_EQ(l.Compare(&a, nullptr, "Lots", true), 0);
}

TEST(QMSort, SortsAscendingByEveryComparableKind)
{
    // A fixed seed repeats the same data on each run. The small value ranges give many equal keys
    // among the 300 items.
    std::mt19937 rng(7);
    TBills l;
    for (int i = 0; i < 300; ++i)
        l.AddBill(QString::number(rng() % 50), QString("S%1").arg(rng() % 20), double(rng() % 40) / 4, int(rng() % 9) - 4);
    for (const char* key : { "Price", "Lots", "BillId", "Symbol" }) {
        l.SortBy(key);
        EXPECT_TRUE(l.Sorted());
        EXPECT_EQ(l.SortKey(), key);
        // Checking neighbours is enough to show the order. Equal ones are allowed, so this does
        // not test stability.
        for (int i = 1; i < l.Count(); ++i)
            ASSERT_LE(l.Compare(l.Items(i - 1), l.Items(i), key, true), 0) << key << " at " << i;
    }
}

TEST(QMSort, NotANumberDoesNotBreakTheSort)
{
    TBills l;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four numbers and four not-a-numbers, mixed. The numbers must come out in order at 0 to 3 and
    // the rest fill 4 to 7.
    for (double p : { 3.0, nan, 1.0, nan, nan, 2.0, -1.0, nan })
        l.AddBill("x", "", p);
    l.SortBy("Price");
    ASSERT_EQ(l.Count(), 8);
    EXPECT_EQ(l.Bill(0)->FPrice, -1.0);
    EXPECT_EQ(l.Bill(3)->FPrice, 3.0);
    for (int i = 4; i < 8; ++i)
        EXPECT_TRUE(std::isnan(l.Bill(i)->FPrice));
}

TEST(QMBuffer, ReadsRecordsInPlaceAndResorts)
{
    const QByteArray bytes = BillBytes("B", "x", 1) + BillBytes("A", "y", 2) + BillBytes("C", "z", 3);
    // An exact-size heap copy, so a read past the end would be caught.
    std::unique_ptr<char[]> buf(new char[size_t(bytes.size())]);
    std::memcpy(buf.get(), bytes.constData(), size_t(bytes.size()));
    TBills l;
    // No sort key is set yet, so the items stay in wire order. The last argument empties the list
    // before reading.
    ASSERT_TRUE(l.ReadFromBuf(buf.get(), bytes.size(), true));
    EXPECT_EQ(l.Ids(), (QStringList { "B", "A", "C" }));
    l.SortBy("BillId");
    // The same bytes now come out as A, B, C because the key from SortBy survives the read.
    ASSERT_TRUE(l.ReadFromBuf(buf.get(), bytes.size(), true));
    EXPECT_EQ(l.Ids(), (QStringList { "A", "B", "C" }));

    // The last string's length points past the end: the half-read item stays
    // and the list is still re-sorted.
    const QByteArray desc = BillBytes("C", "x", 3) + BillBytes("A", "y", 2) + BillBytes("B", "z", 1);
    // One byte short, which cuts off the "z" of the last record. Its BillId and Price lie earlier
    // and are still read.
    const qsizetype cut = desc.size() - 1;
    std::unique_ptr<char[]> shortBuf(new char[size_t(cut)]);
    std::memcpy(shortBuf.get(), desc.constData(), size_t(cut));
    l.SortBy("Price");
    EXPECT_FALSE(l.ReadFromBuf(shortBuf.get(), cut, true));
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.SortKey(), "Price");
    // Prices run 3, 2, 1 on the wire, so this order proves the sort ran after the failed read. A
    // false result does not mean the list is unchanged.
    EXPECT_EQ(l.Ids(), (QStringList { "B", "A", "C" }));
    EXPECT_EQ(l.Bill(0)->FPrice, 1.0); // read before the cut string
    EXPECT_EQ(l.Bill(0)->FSymbol, "");

    TBill one;
    qsizetype used = -1;
    // Ten bytes cannot hold a whole record. The count of used bytes must still not exceed what was
    // given.
    EXPECT_FALSE(one.ReadObjectFromBuf(shortBuf.get(), 10, used));
    EXPECT_LE(used, 10);
}

TEST(QMBuffer, ReadStopsAtTheItemCap)
{
    const QByteArray three = BillBytes("A", "", 0) + BillBytes("B", "", 0) + BillBytes("C", "", 0);
    TBills l;
    l.MaxReadItems = 3;
    EXPECT_TRUE(l.ReadFromBuf(three.constData(), three.size(), true));
    EXPECT_EQ(l.Count(), 3);
    // The third record exceeds the cap: the read fails but keeps the two already read.
    l.MaxReadItems = 2;
    EXPECT_FALSE(l.ReadFromBuf(three.constData(), three.size(), true));
    EXPECT_EQ(l.Count(), 2);
    // The cap counts one read, not the list.
    EXPECT_TRUE(l.ReadFromBuf(three.constData(), BillBytes("A", "", 0).size() * 2, false));
    EXPECT_EQ(l.Count(), 4);
}

TEST(QMList, TakeItemsMovesTheObjectsAndKeepsTheSortOrder)
{
    TBills live;
    live.AddBill("old");
    live.SortBy("BillId");
    TBills incoming;
    TBill* c = incoming.AddBill("C");
    incoming.AddBill("A");
    // Replaces what live held and takes the objects themselves, not copies, so pointers such as c
    // stay valid. The items are then sorted by live's key.
    live.TakeItems(incoming);
    EXPECT_EQ(incoming.Count(), 0);
    EXPECT_EQ(live.Ids(), (QStringList { "A", "C" }));
    EXPECT_EQ(live.Bill(1), c); // the same object, now the live list's
    EXPECT_EQ(c->Collection(), &live);
    // Ids must be distinct within the list that now holds the items.
    EXPECT_NE(live.Bill(0)->ID(), live.Bill(1)->ID());
    // An item removes itself from its list when deleted, so the list keeps no dangling pointer.
    delete c; // leaves the list that now owns it
    EXPECT_EQ(live.Ids(), (QStringList { "A" }));

    TQMCollection others(TQMItemClass::Of<TOther>());
    others.Add();
    // The class is checked before anything moves: after the throw both lists still have their one
    // item.
    EXPECT_THROW(live.TakeItems(others), EPropertyError);
    EXPECT_EQ(live.Count(), 1);
    EXPECT_EQ(others.Count(), 1);
}

TEST(QMBuffer, RecordWithoutPropertiesStops)
{
    TQMCollection l(TQMItemClass::Of<TOther>());
    // An item without properties takes no bytes, so a loop that went on would never reach the end
    // of the buffer. The read fails at the first item, which stays in the list.
    EXPECT_FALSE(l.ReadFromBuf("abc", 3, true));
    EXPECT_EQ(l.Count(), 1);
    TQMCollection observer; // no item class
    EXPECT_FALSE(observer.ReadFromBuf("abc", 3, true));
    // With zero bytes no item has to be created, so the missing class does no harm and the read
    // succeeds. Add has no class to create from and returns null.
    EXPECT_TRUE(observer.ReadFromBuf(nullptr, 0, true));
    EXPECT_EQ(observer.Add(), nullptr);
}

TEST(QMBuffer, WriteToBufStopsAtFirstThatDoesNotFit)
{
    TBills l;
    l.AddBill("A");
    l.AddBill("B");
    const qsizetype one = BillBytes("A", "", 0).size();
    char buf[512];
    qsizetype len = -1;
    // One byte too few for two records: the call fails, and len counts the one whole record that
    // did fit. With the exact size both are written.
    EXPECT_FALSE(l.WriteToBuf(buf, 2 * one - 1, len));
    EXPECT_EQ(len, one);
    ASSERT_TRUE(l.WriteToBuf(buf, 2 * one, len));
    EXPECT_EQ(QByteArray(buf, len), BillBytes("A", "", 0) + BillBytes("B", "", 0));
}

namespace {
// Records where each item stood as it was freed. The pairs show both the order of freeing and that
// an item is still in the list at that moment.
struct TFreeLog {
    std::vector<std::pair<int, int>> Entries; // (own index, list count) while freed
};
// A global because destructors take no arguments. Null switches logging off; while set it points
// to a local of the test, so it must be cleared before that goes.
TFreeLog* gFreeLog = nullptr;

class TTracked final : public TBill {
public:
    using TBill::TBill;
    ~TTracked() override
    {
        // Runs before the base destructors, so index and list are still intact here.
        if (gFreeLog && Collection())
            gFreeLog->Entries.push_back({ GetIndex(), Collection()->Count() });
    }
};
} // namespace

TEST(QMList, ClearFreesFromLastToFirst)
{
    TFreeLog log;
    gFreeLog = &log;
    {
        TQMCollection l(TQMItemClass::Of<TTracked>());
        for (int i = 0; i < 3; ++i)
            l.Add();
        l.Clear();
        EXPECT_EQ(l.Count(), 0);
        l.Add();
    } // the destructor frees the rest, lock last
    gFreeLog = nullptr;
    // The first three pairs come from Clear, last item first with the count shrinking. The fourth
    // is the item added later and freed by the list's destructor.
    const std::vector<std::pair<int, int>> expect { { 2, 3 }, { 1, 2 }, { 0, 1 }, { 0, 1 } };
    EXPECT_EQ(log.Entries, expect);
}

TEST(QMList, MembershipIndexesAndNames)
{
    TBills l;
    TBill* a = l.AddBill("a");
    TBill* b = l.AddBill("b");
    // Goes to the front but gets the next id, 2: ids follow creation, not position. "a" and "b"
    // move to indexes 1 and 2.
    TQMCollectionItem* c = l.Insert(0);
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(c->ID(), 2);
    EXPECT_EQ(l.NextId(), 3);
    EXPECT_EQ(c->GetIndex(), 0);
    // The number in brackets is the index, now 2, not the id, which is 1.
    EXPECT_EQ(b->GetNamePath(), "TBills[2]");
    EXPECT_EQ(TQMCollection().ClassName(), "TQMCollection");
    b->SetIndex(0);
    // The empty text in the middle is c, whose id was never set. Delete(1) below frees it, so c
    // must not be used after that.
    EXPECT_EQ(l.Ids(), (QStringList { "b", "", "a" }));
    l.Delete(1);
    EXPECT_EQ(l.Ids(), (QStringList { "b", "a" }));

    TBill loose;
    EXPECT_EQ(loose.GetIndex(), -1);
    EXPECT_EQ(loose.GetNamePath(), "TBill");
    TQMCollection others(TQMItemClass::Of<TOther>());
    try {
        // Refused by class, and the item stays in its old list, as checked after the catch.
        a->SetCollection(&others);
        ADD_FAILURE() << "accepted an item of another class";
    } catch (const EPropertyError& e) {
        EXPECT_STREQ(e.what(), "Invalid property value");
    }
    EXPECT_EQ(a->Collection(), &l);
    TBills second;
    // Joining a second list leaves the first one; an item is in one list at most.
    a->SetCollection(&second);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(second.Count(), 1);
    // With no list the item has no owner left, so the test deletes it itself.
    a->SetCollection(nullptr);
    EXPECT_EQ(second.Count(), 0);
    delete a;
}

TEST(QMList, AssignAndExceptCopies)
{
    TBills src;
    src.AddBill("1", "EURUSD", 1.25, 3);
    src.AddBill("2", "GBPUSD", 1.5, 4);
    TBills dst;
    dst.AddBill("old");
    // Drops "old" and copies the items of src, which keeps its own.
    dst.Assign(src);
    EXPECT_EQ(dst.Ids(), (QStringList { "1", "2" }));
    EXPECT_EQ(dst.Bill(1)->FPrice, 1.5);
    // Clearing first and copying then would leave an empty list here, so assigning a list to
    // itself must do nothing.
    dst.Assign(dst);
    EXPECT_EQ(dst.Count(), 2);

    TBill c;
    c.FLots = 9;
    // Copies the properties except those named, matching names without case: Lots keeps its 9 and
    // Symbol arrives.
    src.Bill(0)->AssignToExcept(c, { "lots" });
    EXPECT_EQ(c.FLots, 9);
    EXPECT_EQ(c.FSymbol, "EURUSD");
    TBill d;
    d.AssignFromExcept(src.Bill(1), { "SYMBOL" });
    EXPECT_EQ(d.FSymbol, "");
    EXPECT_EQ(d.FLots, 4);
}

TEST(QMList, BaseTickHookChangesNothing)
{
    TBills l;
    TTickRec t {};
    // Starts as true so that the check can tell a call that resets it from one that ignores it.
    bool changed = true;
    l.UpdateTick(t, changed);
    EXPECT_FALSE(changed);
}

namespace {

// Field names differ in case from the property names. Opened is read-only, Extra has no property
// behind it, and Big and Note have no field, so saving and loading must cope with gaps on both
// sides.
std::unique_ptr<TMemTable> BillTable()
{
    auto t = std::make_unique<TMemTable>();
    t->AddFieldDef("billid", TFieldType::String);
    t->AddFieldDef("SYMBOL", TFieldType::String);
    t->AddFieldDef("Price", TFieldType::Float);
    t->AddFieldDef("Lots", TFieldType::Integer);
    t->AddFieldDef("Flag", TFieldType::Boolean);
    t->AddFieldDef("Opened", TFieldType::DateTime, true);
    t->AddFieldDef("Extra", TFieldType::String);
    t->Open();
    return t;
}

} // namespace

TEST(QMDataSet, RoundTripByFieldName)
{
    TBills l;
    l.AddBill("2", "GBPUSD", 1.5, 4)->FFlag = true;
    l.AddBill("1", "EURUSD", 1.25, -3)->FOpened = 45000.5;
    auto t = BillTable();
    ASSERT_TRUE(l.SaveToDataSet(t.get()));
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->State(), TDataSetState::Browse);
    t->First();
    EXPECT_EQ(t->FindField("opened")->IsNull(), true); // read-only field left alone
    EXPECT_EQ(t->FindField("Flag")->AsBoolean(), true);

    TBills back;
    // Set before loading: the rows come as "2", "1" and must end up in key order.
    back.SortBy("BillId");
    ASSERT_TRUE(back.LoadFromDataSet(t.get()));
    EXPECT_EQ(back.Ids(), (QStringList { "1", "2" })); // re-sorted
    EXPECT_EQ(back.Bill(0)->FSymbol, "EURUSD");
    EXPECT_EQ(back.Bill(0)->FLots, -3);
    EXPECT_EQ(back.Bill(0)->FPrice, 1.25);
    EXPECT_TRUE(back.Bill(1)->FFlag);

    auto t2 = BillTable();
    // Excluded names match regardless of case. Their fields are not written and stay null, rather
    // than empty or zero.
    ASSERT_TRUE(l.SaveToDataSetExcept(t2.get(), { "symbol", "Lots" }));
    t2->First();
    EXPECT_TRUE(t2->FindField("Symbol")->IsNull());
    EXPECT_TRUE(t2->FindField("Lots")->IsNull());
    EXPECT_EQ(t2->FindField("BillId")->AsString(), "2");
}

TEST(QMDataSet, RefusedStatesWriteNothing)
{
    TBill b;
    b.FBillId = "x";
    auto t = BillTable();
    // A single item writes into a row the caller has opened, so browsing is refused and no row is
    // added. The list's save handles the rows itself.
    EXPECT_FALSE(b.SaveToDataSet(t.get())); // browse state
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_FALSE(b.SaveToDataSet(nullptr));
    EXPECT_FALSE(b.LoadFromDataSet(t.get())); // empty
    TMemTable closed;
    closed.AddFieldDef("BillId", TFieldType::String);
    EXPECT_FALSE(b.LoadFromDataSet(&closed));
    closed.Open();
    closed.Append();
    TOther none;
    EXPECT_FALSE(none.SaveToDataSet(&closed)); // no published properties
    // The table has one of TBill's properties as a field, and that is enough: the rest are
    // skipped. The caller still has to post the row.
    EXPECT_TRUE(b.SaveToDataSet(&closed));
    EXPECT_TRUE(closed.Post());
    EXPECT_EQ(closed.FindField("BILLID")->AsString(), "x");

    TBills l;
    EXPECT_FALSE(l.LoadFromDataSet(nullptr));
    TQMCollection others(TQMItemClass::Of<TOther>());
    // Fails on the first row because TOther has nothing to load, and leaves the item it had
    // created in the list.
    EXPECT_FALSE(others.LoadFromDataSet(&closed)); // item without properties fails
    EXPECT_EQ(others.Count(), 1);
}

TEST(TickRec, DecodesAndEncodesTheWireLayout)
{
    // 45 bytes: 8 for the symbol, four doubles of 8 for bid, ask, high and low, 4 for the time and
    // 1 for the direction. Numbers are little-endian, so 78563412 reads as 0x12345678, and ff is
    // -1 as a signed byte.
    const QByteArray wire = Hex("4555525553440000 000000000000f83f 0000000000000040 0000000000000440"
                                " 000000000000f03f 78563412 ff");
    ASSERT_EQ(wire.size(), 45);
    TTickRec t;
    // One byte short is refused.
    EXPECT_FALSE(DecodeTickRec(wire.constData(), 44, t));
    ASSERT_TRUE(DecodeTickRec(wire.constData(), wire.size(), t));
    EXPECT_EQ(TickSymbol(t), "EURUSD");
    // Unary plus hands the macro a copy of the value instead of a reference into the record.
    EXPECT_EQ(+t.Bid, 1.5);
    EXPECT_EQ(+t.Ask, 2.0);
    EXPECT_EQ(+t.High, 2.5);
    EXPECT_EQ(+t.Low, 1.0);
    EXPECT_EQ(+t.Time, 0x12345678u);
    EXPECT_EQ(t.Direction, -1);
    char out[45];
    EncodeTickRec(t, out);
    EXPECT_EQ(QByteArray(out, 45), wire);

    SetTickSymbol(t, "ABCDEFGHIJ");
    EXPECT_EQ(TickSymbol(t), "ABCDEFGH"); // all 8 without a NUL
    SetTickSymbol(t, "XAU");
    // The shorter symbol must blank the rest of the field, or "DEFGH" from the longer one would
    // remain behind it.
    EXPECT_EQ(QByteArray(t.Symbol, 8), QByteArray("XAU\0\0\0\0\0", 8));
}

// Hostile bytes: every length field random, buffers exactly sized so that a
// read past the end shows under the address sanitizer.
TEST(QMBuffer, RandomBytesStayInsideTheBuffer)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        const size_t n = rng() % 160;
        std::unique_ptr<char[]> buf(new char[n ? n : 1]);
        // About three in four bytes are below 8, so lengths are often small enough to be accepted
        // and the reader gets further in; the others take any value.
        for (size_t i = 0; i < n; ++i)
            buf[i] = char(rng() % 4 == 0 ? rng() % 256 : rng() % 8);
        TBills l;
        // The result is ignored, since random bytes may parse or fail. What counts is that neither
        // reader leaves the buffer.
        l.ReadFromBuf(buf.get(), qsizetype(n), true);
        TCollectionEx c(TCollectionItemClass::Of<TAllKinds>());
        c.ReadFromBuf(buf.get(), qsizetype(n), true, false);
    }
    SUCCEED();
}
