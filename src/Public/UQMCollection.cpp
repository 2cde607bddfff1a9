/*
 * Implements an owning list of records and the items that link themselves into it. An item joins
 * through InsertItem and leaves through RemoveItem, so deleting an item also takes it off its
 * list. Changes reach the virtual Update through Changed, which stays silent while BeginUpdate and
 * EndUpdate bracket a larger operation. FSortKey and FSorted decide whether Find scans or searches
 * by halves, and bulk loads restore the order at their end. Buffer and data set transfers loop
 * over the items and leave each record's content to the item's own methods.
 */
#include "UQMCollection.h"

#include "UDataSet.h"
#include "URecordData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int Sign(int v)
{
    // QString::compare promises only a sign, so the result is reduced to -1, 0 or 1.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Floats equal within a relative 1e-12 (absolute near zero). NaN sorts
// after every number and equals itself, so sorting always terminates.
int CompareFloats(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    // The tolerance scales with the smaller magnitude but does not drop below 1e-12. Around 1000
    // it is 1e-9, so 1000 and 1000.0000000005 count as equal.
    const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    if (std::fabs(a - b) <= tol)
        return 0;
    return a < b ? -1 : 1;
}

} // namespace

// ---- item -------------------------------------------------------------------

TQMCollectionItem::TQMCollectionItem(TQMCollection* Collection)
{
    // The class check needs the finished object; the factory made it of the
    // list's class anyway.
    if (Collection)
        Collection->InsertItem(this, false);
}

TQMCollectionItem::~TQMCollectionItem()
{
    if (FCollection)
        FCollection->RemoveItem(this);
}

void TQMCollectionItem::SetCollection(TQMCollection* Value)
{
    if (Value == FCollection)
        return;
    // The check comes before the item leaves its old list, so a refused move changes nothing. A
    // null Value skips it and just detaches the item, which no list then owns.
    if (Value && !(Value->FItemClass && Value->FItemClass.Accepts(this)))
        throw EPropertyError(QStringLiteral("Invalid property value"));
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this, false);
}

int TQMCollectionItem::GetIndex() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TQMCollectionItem::SetIndex(int Value)
{
    const int cur = GetIndex();
    if (cur < 0 || Value == cur)
        return;
    auto& items = FCollection->FItems;
    // Value is the index the item has afterwards. Moving A from 0 to 2 in A B C D first leaves B C
    // D, then gives B C A D. The clamp uses the size before the erase, so the highest value lands
    // at the end.
    Value = std::clamp(Value, 0, int(items.size()) - 1);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    FCollection->Changed(nullptr);
}

QString TQMCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    // The third item of a list whose path is Orders gives Orders[2].
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(GetIndex());
}

void TQMCollectionItem::SetDisplayName(const QString&)
{
    // The base class does not store the name, it only reports the item as changed.
    if (FCollection)
        FCollection->Changed(this);
}

void TQMCollectionItem::AssignTo(TRecord& Dest) const
{
    CopyRecordProps(*this, Dest);
}

void TQMCollectionItem::AssignToExcept(TRecord& Dest, const QStringList& Excluded) const
{
    CopyRecordProps(*this, Dest, UpperNames(Excluded));
}

void TQMCollectionItem::AssignFromExcept(const TRecord* Source, const QStringList& Excluded)
{
    if (!Source)
        return;
    // Through the source's own copy when it is one of ours, as it may differ.
    if (auto* item = dynamic_cast<const TQMCollectionItem*>(Source))
        item->AssignToExcept(*this, Excluded);
    else
        CopyRecordProps(*Source, *this, UpperNames(Excluded));
}

bool TQMCollectionItem::ReadObjectFromBuf(const char* Buf, qsizetype Len, qsizetype& Used)
{
    FSerializer.SetBuffer(Buf, Len);
    Used = 0;
    try {
        FSerializer.ReadObject(*this);
    } catch (...) {
        // Any exception becomes a false result, with Used telling how far reading got.
        Used = FSerializer.Position();
        return false;
    }
    Used = FSerializer.Position();
    return true;
}

bool TQMCollectionItem::WriteObjectToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len)
{
    return FSerializer.WriteObjectToBuffer(*this, Buf, MaxLen, Len);
}

bool TQMCollectionItem::LoadFromDataSet(TDataSet* DataSet)
{
    return LoadRecordFromDataSet(*this, DataSet);
}

bool TQMCollectionItem::SaveToDataSet(TDataSet* DataSet)
{
    return SaveRecordToDataSet(*this, DataSet);
}

bool TQMCollectionItem::SaveToDataSetExcept(TDataSet* DataSet, const QStringList& Excluded)
{
    return SaveRecordToDataSet(*this, DataSet, UpperNames(Excluded));
}

// ---- list -------------------------------------------------------------------

TQMCollection::TQMCollection(TQMItemClass ItemClass)
    : FItemClass(ItemClass)
{
}

QString TQMCollection::ClassName() const
{
    return DynamicClassName(typeid(*this));
}

TQMCollection::~TQMCollection()
{
    // Items first: the lock must outlive them.
    FUpdateCount = 1;
    // Clear raises the update count from 1 to 2 and brings it back to 1, so Update is not called
    // during destruction.
    Clear();
}

void TQMCollection::InsertItem(TQMCollectionItem* Item, bool Check)
{
    if (Check && !(FItemClass && FItemClass.Accepts(Item)))
        throw EPropertyError(QStringLiteral("Invalid property value"));
    FItems.push_back(Item);
    Item->FCollection = this;
    // Numbers only count up and are not given back on removal, so an item that joins again gets a
    // new one.
    Item->FID = FNextId++;
    // When the item's constructor calls this, its derived part does not exist yet, so overrides of
    // Added and Update must not rely on it.
    Added(Item);
    Changed(Item);
}

void TQMCollection::RemoveItem(TQMCollectionItem* Item)
{
    // Clear deletes from the back, so testing the last item first spares it a search per item.
    if (!FItems.empty() && FItems.back() == Item) {
        FItems.pop_back();
    } else {
        const auto it = std::find(FItems.begin(), FItems.end(), Item);
        if (it != FItems.end())
            FItems.erase(it);
    }
    // The link is cut before Changed, so an Update override sees the item without a list and with
    // index -1.
    Item->FCollection = nullptr;
    Changed(Item);
}

int TQMCollection::IndexOf(const TQMCollectionItem* Item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TQMCollection::Changed(TQMCollectionItem* Item)
{
    if (FUpdateCount == 0)
        Update(Item);
}

void TQMCollection::EndUpdate()
{
    // Updates nest: going from 2 to 1 stays silent, and only reaching 0 calls Update, with nullptr
    // for the whole list.
    --FUpdateCount;
    Changed(nullptr);
}

TQMCollectionItem* TQMCollection::Add()
{
    if (!FItemClass)
        return nullptr;
    TQMCollectionItem* item = FItemClass.Create(this);
    if (item->Collection() != this) // a class that does not join by itself
        item->SetCollection(this);
    return item;
}

TQMCollectionItem* TQMCollection::Insert(int Index)
{
    TQMCollectionItem* item = Add();
    if (item)
        item->SetIndex(Index);
    return item;
}

void TQMCollection::Delete(int Index)
{
    // The item's destructor takes it off the list. An index out of range raises std::out_of_range
    // from Items.
    delete Items(Index);
}

void TQMCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each delete shrinks FItems through RemoveItem, which is what ends the loop.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

void TQMCollection::Lock()
{
    // The lock is recursive, so a method holding it can call SortBy, which locks again.
    // FThreadSafe must not change between Lock and its Unlock, or the two no longer pair up.
    if (FThreadSafe)
        FLock.lock();
}

void TQMCollection::Unlock()
{
    if (FThreadSafe)
        FLock.unlock();
}

int TQMCollection::CompareText(const QString& A, const QString& B)
{
    return Sign(QString::compare(A, B, Qt::CaseInsensitive));
}

void TQMCollection::Assign(const TQMCollection& Source)
{
    // Clearing first would destroy the source when a list is assigned to itself.
    if (&Source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TQMCollectionItem* src : Source.FItems)
            if (TQMCollectionItem* dst = Add())
                src->AssignTo(*dst);
    } catch (...) {
        // Without this the update count would stay raised and Update would not be called again.
        // Items copied before the failure remain.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TQMCollection::Compare(const TQMCollectionItem* A, const TQMCollectionItem* B, const QString& PropName, bool Ascending)
{
    if (!A || !B)
        return 0;
    // Swapping the operands turns the order round for a descending comparison.
    if (!Ascending)
        std::swap(A, B);
    const TPropInfo* pa = A->Props().Find(PropName);
    const TPropInfo* pb = B->Props().Find(PropName);
    // A property that is missing or differs in kind makes the items equal.
    if (!pa || !pb || pa->Kind != pb->Kind)
        return 0;
    switch (pa->Kind) {
    case TTypeKind::Integer: {
        const int64_t a = pa->GetInt(*A), b = pb->GetInt(*B);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case TTypeKind::Float:
    case TTypeKind::DateTime: return CompareFloats(pa->GetFloat(*A), pb->GetFloat(*B));
    case TTypeKind::String: return CompareText(pa->GetStr(*A), pb->GetStr(*B));
    default: return 0;
    }
}

// Middle element as pivot, scanning from both ends; recurse left, loop right.
// The bounds on the scans only matter for a comparison that is not
// consistent; they never change a consistent sort.
void TQMCollection::QuickSort(int L, int R)
{
    int I;
    do {
        I = L;
        int J = R;
        // The pivot is held by pointer because the swaps may move it. With 3 1 2 the pivot is 1:
        // the first pass swaps to 1 3 2, and the loop then sorts 3 2 on the right. Equal items may
        // change their relative order.
        TQMCollectionItem* P = FItems[size_t((L + R) / 2)];
        do {
            while (I <= R && Compare(FItems[size_t(I)], P, FSortKey, true) < 0)
                ++I;
            while (J >= L && Compare(FItems[size_t(J)], P, FSortKey, true) > 0)
                --J;
            if (I <= J) {
                std::swap(FItems[size_t(I)], FItems[size_t(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            QuickSort(L, J);
        L = I;
    } while (I < R);
}

void TQMCollection::SortBy(const QString& PropName)
{
    // QuickSort takes the property name from FSortKey, so it must be set first.
    FSortKey = PropName;
    TQMLocker lock(*this);
    if (FItems.size() > 1)
        QuickSort(0, Count() - 1);
    FSorted = true;
}

void TQMCollection::ResortIfSorted()
{
    if (FSorted && !FSortKey.isEmpty())
        SortBy(FSortKey);
}

bool TQMCollection::Find(const QString& PropName, const QString& Value, TQMCollectionItem*& Item, int& Index)
{
    if (!FSorted) {
        Index = 0;
        bool found = false;
        // The scan does not stop at a match, so the last one wins. Without a match Item is left as
        // the caller passed it.
        for (int i = 0; i < Count(); ++i) {
            if (CompareText(PropAsString(*FItems[size_t(i)], PropName), Value) == 0) {
                Item = FItems[size_t(i)];
                Index = i;
                found = true;
            }
        }
        return found;
    }
    if (CompareText(FSortKey, PropName) != 0)
        SortBy(PropName);
    int L = 0, H = Count() - 1;
    bool found = false;
    while (L <= H) {
        // Looking for D in A C E, C is too small and L becomes 2, then E is too large and H
        // becomes 1. The loop ends with Index 2, the place between C and E.
        const int C = (L + H) / 2;
        const int cmp = CompareText(PropAsString(*FItems[size_t(C)], PropName), Value);
        if (cmp < 0) {
            L = C + 1;
        } else if (cmp == 0) {
            Item = FItems[size_t(C)];
            L = C;
            found = true;
            break;
        } else {
            H = C - 1;
        }
    }
    Index = L;
    return found;
}

TQMCollectionItem* TQMCollection::AddKeyed(const QString& PropName, const QString& Value)
{
    TQMCollectionItem* found = nullptr;
    int index = 0;
    // Find must run even when duplicates are allowed, because it supplies the insert position. In
    // an unsorted list without a match that is 0, so the new item goes to the front.
    if (Find(PropName, Value, found, index) && !FDuplicates)
        return nullptr;
    TQMCollectionItem* item = Insert(index);
    if (!item)
        return nullptr;
    // Only a string property receives the key; with any other kind the item is still added and
    // returned.
    if (const TPropInfo* p = item->Props().Find(PropName); p && p->IsString())
        p->SetStr(*item, Value);
    return item;
}

void TQMCollection::TakeItems(TQMCollection& Source)
{
    if (&Source == this)
        return;
    TQMLocker lock(*this);
    TQMLocker sourceLock(Source);
    // All items are checked before anything changes, so a refusal leaves both lists as they were.
    for (TQMCollectionItem* item : Source.FItems)
        if (!(FItemClass && FItemClass.Accepts(item)))
            throw EPropertyError(QStringLiteral("Invalid property value"));
    BeginUpdate();
    Clear();
    std::vector<TQMCollectionItem*> moved;
    // Swapping the pointers out empties Source without destroying the items, so its Update already
    // sees an empty list.
    moved.swap(Source.FItems);
    Source.Changed(nullptr);
    FItems.reserve(moved.size());
    for (TQMCollectionItem* item : moved) {
        FItems.push_back(item);
        item->FCollection = this;
        item->FID = FNextId++;
        Added(item);
    }
    // Sorting before EndUpdate lets Update see the final order.
    ResortIfSorted();
    EndUpdate();
}

bool TQMCollection::ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst)
{
    TQMLocker lock(*this);
    if (ClearFirst)
        Clear();
    bool ok = true;
    qsizetype pos = 0;
    int added = 0;
    while (pos < Len) {
        // The limit is tested before Add: with MaxReadItems 2, a third record fails and the two
        // items already read stay.
        if (++added > MaxReadItems) {
            ok = false;
            break;
        }
        TQMCollectionItem* item = Add();
        qsizetype used = 0;
        // A record that consumes nothing would add items without end.
        if (!item || !item->ReadObjectFromBuf(Buf + pos, Len - pos, used) || used <= 0) {
            ok = false;
            break;
        }
        pos += used;
    }
    // Add appends at the end, so a sorted list must be put back in order, after a failed read as
    // well.
    ResortIfSorted();
    return ok;
}

bool TQMCollection::WriteToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len)
{
    TQMLocker lock(*this);
    Len = 0;
    for (TQMCollectionItem* item : FItems) {
        qsizetype n = 0;
        // Records are packed back to back, as ReadFromBuf expects: after one of 10 bytes the next
        // starts at Buf + 10. On failure Len covers only the complete records before it.
        if (!item->WriteObjectToBuf(Buf + Len, MaxLen - Len, n))
            return false;
        Len += n;
    }
    return true;
}

bool TQMCollection::LoadFromDataSet(TDataSet* DataSet)
{
    // The list is emptied even when the data set turns out to be missing or closed.
    Clear();
    if (!DataSet || !DataSet->Active())
        return false;
    TQMLocker lock(*this);
    bool ok = true;
    DataSet->First();
    while (!DataSet->Eof()) {
        TQMCollectionItem* item = Add();
        if (!item || !item->LoadFromDataSet(DataSet)) {
            ok = false;
            break;
        }
        // Next is what finally sets Eof, so the loop depends on it and leaves the data set's
        // cursor at the end.
        DataSet->Next();
    }
    ResortIfSorted();
    return ok;
}

bool TQMCollection::SaveToDataSet(TDataSet* DataSet)
{
    TQMLocker lock(*this);
    if (!DataSet)
        return false;
    for (TQMCollectionItem* item : FItems) {
        DataSet->Append();
        // A failure returns before Post, so earlier rows stay posted while this one is still
        // pending.
        if (!item->SaveToDataSet(DataSet))
            return false;
        DataSet->Post();
    }
    return true;
}

bool TQMCollection::SaveToDataSetExcept(TDataSet* DataSet, const QStringList& Excluded)
{
    TQMLocker lock(*this);
    if (!DataSet)
        return false;
    for (TQMCollectionItem* item : FItems) {
        DataSet->Append();
        // Excluded is passed on as given, since the item's method converts the names itself.
        if (!item->SaveToDataSetExcept(DataSet, Excluded))
            return false;
        DataSet->Post();
    }
    return true;
}

void TQMCollection::UpdateTick(const TTickRec&, bool& Changed)
{
    // The base list ignores the tick and always overwrites the flag, so callers need not
    // initialise it.
    Changed = false;
}
