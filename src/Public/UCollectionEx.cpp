/*
 * Implements an owning list whose items add and remove themselves. An item's constructor,
 * destructor and SetCollection go through InsertItem and RemoveItem, which keep FItems and the
 * item's back-pointer in step, so deleting an item is enough to take it out. Changes are reported
 * through Changed, which calls the virtual Update while no BeginUpdate is open. Buffer, stream and
 * file transfer is handed to the serializer classes, and the data-set list writes its items as
 * appended records.
 */
#include "UCollectionEx.h"

#include "UDataSet.h"
#include "URecordData.h"
#include "USerializer.h"
#include "USysDebugLog.h"

#include <QFile>

#include <algorithm>
#include <mutex>

// ---- item -------------------------------------------------------------------

TCollectionItemEx::TCollectionItemEx(TCollectionEx* Collection)
{
    // Joining happens in the base constructor, so Update can run before the derived part of the
    // item exists; an override must not rely on derived members of a new item. The same holds in
    // the destructor, where the derived part is already gone.
    SetCollection(Collection);
}

TCollectionItemEx::~TCollectionItemEx()
{
    SetCollection(nullptr);
}

void TCollectionItemEx::SetCollection(TCollectionEx* Value)
{
    if (Value == FCollection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

int TCollectionItemEx::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TCollectionItemEx::SetIndex(int Value)
{
    const int cur = Index();
    if (cur < 0 || Value == cur)
        return;
    auto& items = FCollection->FItems;
    Value = std::clamp(Value, 0, int(items.size()) - 1);
    // Value is the final position, counted after the removal. Moving A to 2 in A B C D first
    // leaves B C D, then gives B C A D.
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    FCollection->Changed(nullptr);
}

void TCollectionItemEx::AssignTo(TRecord& Dest) const
{
    CopyRecordProps(*this, Dest);
}

void TCollectionItemEx::AssignFromExcept(const TRecord* Source, const QStringList& Excluded)
{
    if (Source)
        CopyRecordProps(*Source, *this, UpperNames(Excluded));
}

bool TCollectionItemEx::ReadObjectFromBuf(const char* Buf, qsizetype Len, qsizetype& Used)
{
    Used = 0;
    if (Len <= 0)
        return false;
    // Any exception from decoding becomes a false result, so ReadFromBuf can stop at a bad record.
    // Writing has no such catch, and its exceptions reach the caller.
    try {
        TSerializerObj s;
        return s.ReadObjectFromBuffer(*this, Buf, Len, Used);
    } catch (...) {
        DebugLog(QStringLiteral("TCollectionItemEx.ReadObjectFromBuf Failed"));
        return false;
    }
}

bool TCollectionItemEx::WriteObjectToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len) const
{
    TSerializerObj s;
    return s.WriteObjectToBuffer(*this, Buf, MaxLen, Len);
}

bool TCollectionItemEx::WriteToStream(QIODevice& Stream) const
{
    TSerializerObj s;
    return s.WriteObjectToStream(*this, Stream);
}

// ---- list -------------------------------------------------------------------

TCollectionEx::TCollectionEx(TCollectionItemClass ItemClass)
    : FItemClass(ItemClass)
{
}

QString TCollectionEx::ClassName() const
{
    return DynamicClassName(typeid(*this));
}

TCollectionEx::~TCollectionEx()
{
    // Items first: the lock must outlive them.
    FUpdateCount = 1;
    // With the count at 1, the BeginUpdate and EndUpdate inside Clear take it to 2 and back to 1,
    // so Update is not called during destruction.
    Clear();
}

TCollectionItemEx* TCollectionEx::Add()
{
    if (!FItemClass.Create)
        return nullptr;
    TCollectionItemEx* item = FItemClass.Create(this);
    if (item->Collection() != this) // a class that does not join by itself
        item->SetCollection(this);
    return item;
}

TCollectionItemEx* TCollectionEx::Insert(int Index)
{
    // The item is appended and then moved, so outside an update block Update can run twice for one
    // insert.
    TCollectionItemEx* item = Add();
    if (item)
        item->SetIndex(Index);
    return item;
}

void TCollectionEx::Delete(int Index)
{
    delete Items(Index);
}

void TCollectionEx::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // The item's destructor calls RemoveItem, which shortens FItems and so ends the loop. Going
    // from the back means that no other items have to be shifted.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

int TCollectionEx::IndexOf(const TCollectionItemEx* Item) const
{
    // The last item is the common case: removal while clearing.
    if (!FItems.empty() && FItems.back() == Item)
        return int(FItems.size()) - 1;
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TCollectionEx::EndUpdate()
{
    // Blocks nest: the outermost EndUpdate brings the count to 0 and reports, whether or not
    // anything changed. An unmatched BeginUpdate would silence Update for good.
    --FUpdateCount;
    Changed(nullptr);
}

void TCollectionEx::InsertItem(TCollectionItemEx* Item)
{
    FItems.push_back(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
    Changed(nullptr);
}

void TCollectionEx::RemoveItem(TCollectionItemEx* Item)
{
    const int i = IndexOf(Item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    Item->FCollection = nullptr;
    Changed(nullptr);
}

void TCollectionEx::Changed(TCollectionItemEx* Item)
{
    if (FUpdateCount == 0)
        Update(Item);
}

bool TCollectionEx::LoadFromFile()
{
    if (FFileName.isEmpty() || !QFile::exists(FFileName))
        return false;
    TSerializerCollection s;
    return s.LoadCollectionFromFile(*this, FFileName);
}

bool TCollectionEx::LoadFromStream(QIODevice& Stream)
{
    TSerializerCollection s;
    return s.LoadCollectionFromStream(*this, Stream);
}

bool TCollectionEx::SaveToFile()
{
    TSerializerCollection s;
    return s.SaveCollectionToFile(*this, FFileName);
}

void TCollectionEx::TakeItems(TCollectionEx& Source)
{
    if (&Source == this)
        return;
    std::lock_guard guard(FLock);
    std::lock_guard sourceGuard(Source.FLock);
    BeginUpdate();
    Clear();
    std::vector<TCollectionItemEx*> moved;
    // Source is emptied before its Changed runs, so its Update already sees an empty list.
    moved.swap(Source.FItems);
    Source.Changed(nullptr);
    FItems.reserve(moved.size());
    for (TCollectionItemEx* item : moved) {
        FItems.push_back(item);
        // The back-pointer must move too, because the item's destructor uses it to find the list
        // it leaves. IDs continue this list's own counter: with FNextID at 5, three items get 5, 6
        // and 7.
        item->FCollection = this;
        item->FID = FNextID++;
    }
    EndUpdate();
}

bool TCollectionEx::ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst, bool InsertAtFront)
{
    std::lock_guard guard(FLock);
    if (ClearFirst)
        Clear();
    qsizetype pos = 0;
    int added = 0;
    while (pos < Len) {
        // Counted before the item is made: at the default limit, record 100001 fails without being
        // added. On any failure the items added so far stay in the list, including one whose read
        // failed.
        if (++added > MaxReadItems)
            return false;
        // Each record goes to position 0, so with InsertAtFront records A, B, C end up as C, B, A
        // ahead of the older items.
        TCollectionItemEx* item = InsertAtFront ? Insert(0) : Add();
        qsizetype used = 0;
        // A record that consumes nothing would add items without end.
        if (!item || !item->ReadObjectFromBuf(Buf + pos, Len - pos, used) || used <= 0)
            return false;
        pos += used;
    }
    return true;
}

bool TCollectionEx::WriteToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len)
{
    std::lock_guard guard(FLock);
    Len = 0;
    for (TCollectionItemEx* item : FItems) {
        qsizetype n = 0;
        // Each record gets the space that is left. With 40-byte records and MaxLen 100, the third
        // is offered 20 bytes and fails, and Len stays at 80, the length of the whole records
        // written.
        if (!item->WriteObjectToBuf(Buf + Len, MaxLen - Len, n)) {
            DebugLog(QString::asprintf("%s  %s  Not enough buf  Count: %d  maxlen: %lld)", qPrintable(ClassName()),
                "WriteToBuf", Count(), static_cast<long long>(MaxLen)));
            return false;
        }
        Len += n;
    }
    return true;
}

// ---- data-set lists ------------------------------------------------------------

bool TCollectionDBItem::SaveToDataSet(const TRecord& Item, TDataSet* DataSet)
{
    return SaveRecordToDataSet(Item, DataSet);
}

bool TCollectionDBEx::SaveToDataSet(TDataSet* DataSet)
{
    std::lock_guard guard(ListLock());
    if (!DataSet)
        return false;
    for (int i = 0; i < Count(); ++i) {
        DataSet->Append();
        // The static function takes any TRecord, so the items need not derive from
        // TCollectionDBItem.
        if (!TCollectionDBItem::SaveToDataSet(*Items(i), DataSet))
            return false;
        DataSet->Post();
    }
    return true;
}
