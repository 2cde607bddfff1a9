/*
 * Drives an in-memory table through its states: fields are defined while it is closed, Open moves
 * it to browsing, and Append, Insert or Edit open a row for writing until Post or Cancel. Table,
 * AppendRow and Names build a table, fill it and read one column back in cursor order. The later
 * tests save a collection of TPair items into such a table, one row for each item.
 */
#include "TestRecords.h"
#include "UDataSet.h"

#include <gtest/gtest.h>

namespace {

// Returns an open, empty table. The expectations inside also pin that field names collide
// regardless of case and that definitions are refused once the table is open.
std::unique_ptr<TMemTable> Table()
{
    auto t = std::make_unique<TMemTable>();
    EXPECT_TRUE(t->AddFieldDef("Name", TFieldType::String));
    EXPECT_TRUE(t->AddFieldDef("Amount", TFieldType::Integer));
    EXPECT_TRUE(t->AddFieldDef("Price", TFieldType::Float));
    EXPECT_FALSE(t->AddFieldDef("name", TFieldType::Integer)); // duplicate
    EXPECT_TRUE(t->Open());
    EXPECT_FALSE(t->AddFieldDef("Late", TFieldType::Integer)); // only while closed
    return t;
}

// A failed ASSERT here leaves just this helper, not the calling test, which goes on with the rows
// it has.
void AppendRow(TMemTable& t, const char* name, int amount, double price)
{
    ASSERT_TRUE(t.Append());
    t.FindField("Name")->SetAsString(name);
    t.FindField("Amount")->SetAsInteger(amount);
    t.FindField("Price")->SetAsFloat(price);
    ASSERT_TRUE(t.Post());
}

// Moves the table's cursor: after the walk it rests on the last row at Eof, so a test that cares
// about position must set it again.
QStringList Names(TMemTable& t)
{
    QStringList l;
    for (t.First(); !t.Eof(); t.Next())
        l << t.FindField("Name")->AsString();
    return l;
}

class TPairsDB final : public TCollectionDBEx {
public:
    TPairsDB() : TCollectionDBEx(TCollectionItemClass::Of<TPair>()) { }
};

} // namespace

TEST(MemTable, BrowseEditInsertAndCursor)
{
    TMemTable closed;
    EXPECT_FALSE(closed.Open()); // no fields
    EXPECT_FALSE(closed.Append());

    auto t = Table();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(t->Eof());
    // Zero stands for no current row; row numbers start at 1.
    EXPECT_EQ(t->RecNo(), 0);
    AppendRow(*t, "b", 2, 2.5);
    AppendRow(*t, "a", 1, 1.5);
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(Names(*t), (QStringList { "b", "a" }));

    // Browse state refuses writes.
    t->First();
    EXPECT_FALSE(t->FindField("Name")->SetAsString("x"));
    EXPECT_EQ(t->FindField("name")->AsString(), "b");
    EXPECT_EQ(t->FindField("nope"), nullptr);

    ASSERT_TRUE(t->Edit());
    EXPECT_EQ(t->State(), TDataSetState::Edit);
    // Goes into the pending row alone, so Cancel brings back the 2 that AppendRow stored.
    t->FindField("Amount")->SetAsString("17");
    t->Cancel();
    EXPECT_EQ(t->FindField("Amount")->AsInteger(), 2);
    ASSERT_TRUE(t->Edit());
    // 16.6 is rounded to 17 on the way into the Integer field, which is why AsString gives "17"
    // below and not "16.6".
    t->FindField("Amount")->SetAsFloat(16.6); // stored in the field's type
    t->Next();                                // leaving the record posts it
    EXPECT_EQ(t->State(), TDataSetState::Browse);
    t->First();
    EXPECT_EQ(t->FindField("Amount")->AsInteger(), 17);
    EXPECT_EQ(t->FindField("Amount")->AsString(), "17");

    t->Next();
    // The cursor is on "a", row 2, and the new row goes in front of it. While pending it has no
    // number, so RecNo is 0; Post gives it place 2 and pushes "a" to 3.
    ASSERT_TRUE(t->Insert());
    EXPECT_EQ(t->RecNo(), 0);
    t->FindField("Name")->SetAsString("mid");
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(Names(*t), (QStringList { "b", "mid", "a" }));
    ASSERT_TRUE(t->SetRecNo(2));
    ASSERT_TRUE(t->Delete());
    EXPECT_EQ(Names(*t), (QStringList { "b", "a" }));
    // Two rows are left after the delete, so row 3 is refused.
    EXPECT_FALSE(t->SetRecNo(3));
    t->Close();
    EXPECT_FALSE(t->Active());
    // The field object outlives Close and reads as null instead of showing the last row.
    EXPECT_TRUE(t->FindField("Name")->IsNull());
}

TEST(MemTable, ConversionsBetweenFieldTypes)
{
    TMemTable t;
    t.AddFieldDef("I", TFieldType::Integer);
    t.AddFieldDef("B", TFieldType::Boolean);
    t.AddFieldDef("F", TFieldType::Float);
    t.AddFieldDef("S", TFieldType::String);
    t.Open();
    t.Append();
    EXPECT_TRUE(t.FindField("I")->SetAsFloat(2.5)); // halves to even
    EXPECT_TRUE(t.FindField("B")->SetAsInteger(5));
    EXPECT_TRUE(t.FindField("F")->SetAsString("1.25"));
    EXPECT_TRUE(t.FindField("S")->SetAsFloat(0.1));
    t.Post();
    EXPECT_EQ(t.FindField("I")->AsInteger(), 2);
    EXPECT_TRUE(t.FindField("B")->AsBoolean());
    EXPECT_EQ(t.FindField("B")->AsString(), "True");
    EXPECT_EQ(t.FindField("F")->AsFloat(), 1.25);
    EXPECT_EQ(t.FindField("S")->AsString(), "0.1");
    t.Edit();
    // Neither value fits its field, and both end up as zero: the 2 and 1.25 from the first Post
    // are overwritten, not kept.
    t.FindField("I")->SetAsFloat(1e300); // no integer for it
    t.FindField("F")->SetAsString("abc");
    t.Post();
    EXPECT_EQ(t.FindField("I")->AsInteger(), 0);
    EXPECT_EQ(t.FindField("F")->AsFloat(), 0.0);
}

TEST(MemTable, SortOnFields)
{
    auto t = Table();
    AppendRow(*t, "c", 2, 1);
    AppendRow(*t, "a", 1, 9);
    AppendRow(*t, "b", 2, 0.5);
    AppendRow(*t, "d", 1, 9);
    // Semicolons separate the keys, the first weighing most. "a" and "d" tie on 1 and 9 and keep
    // their append order; "b" at 0.5 comes before "c" at 1 within amount 2.
    t->SortOn("Amount;Price");
    EXPECT_EQ(Names(*t), (QStringList { "a", "d", "b", "c" })); // stable for equal keys
    t->SortOn("Name", true);
    EXPECT_EQ(Names(*t), (QStringList { "d", "c", "b", "a" }));
    // Left there by the walk in Names, which makes the reset to row 1 after the next sort visible.
    EXPECT_EQ(t->RecNo(), 4);
    // A sort on an unknown field still puts the cursor on the first row.
    t->SortOn("Unknown");
    EXPECT_EQ(t->RecNo(), 1);
}

TEST(MemTable, ReadOnlyFieldsAreNotWritten)
{
    auto t = std::make_unique<TMemTable>();
    // The third argument makes the field read-only, which refuses writes even in a freshly
    // appended row until SetReadOnly lifts it.
    t->AddFieldDef("Name", TFieldType::String, true);
    t->Open();
    t->Append();
    EXPECT_FALSE(t->FindField("Name")->SetAsString("x"));
    t->FindField("Name")->SetReadOnly(false);
    EXPECT_TRUE(t->FindField("Name")->SetAsString("x"));
}

TEST(CollectionDB, SavesEveryItemAndStopsAtTheFirstFailure)
{
    TPairsDB l;
    for (int i = 0; i < 3; ++i) {
        auto* p = static_cast<TPair*>(l.Add());
        p->FName = QString("n%1").arg(i);
        p->FAmount = i * 10;
    }
    auto t = Table();
    ASSERT_TRUE(l.SaveToDataSet(t.get()));
    EXPECT_EQ(Names(*t), (QStringList { "n0", "n1", "n2" }));
    t->Last();
    EXPECT_EQ(t->FindField("Amount")->AsInteger(), 20);
    // Nothing wrote Price, so it stays null rather than zero.
    EXPECT_TRUE(t->FindField("Price")->IsNull());

    EXPECT_FALSE(l.SaveToDataSet(nullptr));
    TMemTable closed;
    closed.AddFieldDef("Name", TFieldType::String);
    // Defined but never opened, so there is nowhere to append.
    EXPECT_FALSE(l.SaveToDataSet(&closed));

    TPair p;
    // Saving a single item writes into the current row and expects the caller to have opened it by
    // Append, Insert or Edit. The collection's save above does that itself.
    EXPECT_FALSE(TCollectionDBItem::SaveToDataSet(p, t.get())); // browse state
    EXPECT_EQ(t->RecordCount(), 3);
}

TEST(MemTable, OpensWithItsFieldDefinitions)
{
    TMemTable t;
    TFieldDefs& defs = t.FieldDefs();
    defs.Clear();
    EXPECT_TRUE(defs.Add("CustId", TFieldType::String, 4));
    EXPECT_TRUE(defs.Add("dtOpen", TFieldType::DateTime));
    EXPECT_FALSE(defs.Add("CUSTID", TFieldType::Integer));
    ASSERT_TRUE(t.Open());
    ASSERT_EQ(t.FieldCount(), 2);
    TField* id = t.FindField("custid");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Size(), 4);
    EXPECT_EQ(t.Fields(1)->DataType(), TFieldType::DateTime);
    t.Append();
    id->SetAsString("ABCDEFG"); // a sized string field holds Size characters
    t.Post();
    EXPECT_EQ(id->AsString(), "ABCD");
    t.Close();
    // Reopening drops the rows but keeps the field objects, so a TField pointer held across Close
    // stays usable while the definitions are unchanged.
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.FindField("CustId"), id); // same definitions, same field
    EXPECT_TRUE(t.IsEmpty());
}
