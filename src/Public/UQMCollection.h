#pragma once
// The keyed record lists: an owned item list that can be sorted by a property
// of its records, searched by a string key, moved to and from data sets, and
// told about ticks. Every record on the trading connection is such an item.

#include "URecord.h"
#include "USerializer.h"
#include "UTickRec.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <vector>

class TDataSet;
class TQMCollection;
class TQMCollectionItem;

// The binary record format over a received buffer, read in place.
class TBufferSerializer final : public TSerializer {
public:
    // Reads start at Buf; nothing outside the Len bytes is read.
    void SetBuffer(const char* Buf, qsizetype Len) { SetReadView(Buf, Len); }
    const char* Buffer() const { return FBuf; }
    qsizetype Length() const { return FLen; }
};

// The class of a list's items: how to make one, and which items belong.
struct TQMItemClass {
    TQMCollectionItem* (*Create)(TQMCollection* Collection) = nullptr;
    bool (*Accepts)(const TQMCollectionItem* Item) = nullptr;

    explicit operator bool() const { return Create != nullptr; }

    template <class T> static TQMItemClass Of()
    {
        return { [](TQMCollection* c) -> TQMCollectionItem* { return new T(c); },
            [](const TQMCollectionItem* i) { return dynamic_cast<const T*>(i) != nullptr; } };
    }
};

class TQMCollectionItem : public TRecord {
public:
    // Joins Collection (appended) when given.
    explicit TQMCollectionItem(TQMCollection* Collection = nullptr);
    // Leaves its list.
    ~TQMCollectionItem() override;
    TQMCollectionItem(const TQMCollectionItem&) = delete;
    TQMCollectionItem& operator=(const TQMCollectionItem&) = delete;

    TQMCollection* Collection() const { return FCollection; }
    int ID() const { return FID; }
    int GetIndex() const;
    QString GetNamePath() const;

    // Every published property into the same-named one of Dest; raises
    // EPropertyError when Dest lacks one.
    virtual void AssignTo(TRecord& Dest) const;
    virtual QString GetDisplayName() const { return ClassName(); }
    // Moves the item to another list; raises EPropertyError ("Invalid
    // property value") for an item that is not of that list's class.
    virtual void SetCollection(TQMCollection* Value);
    virtual void SetIndex(int Value);
    virtual void SetDisplayName(const QString& Value);
    virtual void AssignToExcept(TRecord& Dest, const QStringList& Excluded) const;
    virtual void AssignFromExcept(const TRecord* Source, const QStringList& Excluded);
    virtual bool ReadObjectFromBuf(const char* Buf, qsizetype Len, qsizetype& Used);
    virtual bool WriteObjectToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len);
    virtual bool LoadFromDataSet(TDataSet* DataSet);
    virtual bool SaveToDataSet(TDataSet* DataSet);
    virtual bool SaveToDataSetExcept(TDataSet* DataSet, const QStringList& Excluded);

private:
    friend class TQMCollection;
    TQMCollection* FCollection = nullptr;
    int FID = 0;
    TBufferSerializer FSerializer;
};

class TQMCollection {
public:
    explicit TQMCollection(TQMItemClass ItemClass = {});
    virtual ~TQMCollection();
    TQMCollection(const TQMCollection&) = delete;
    TQMCollection& operator=(const TQMCollection&) = delete;

    // The dynamic class name unless a list says otherwise.
    virtual QString ClassName() const;
    virtual QString GetNamePath() const { return ClassName(); }

    // Virtual operations (ORDER SLOTS: the domain lists override UpdateTick).
    // Raises what a copy raises, after ending the update.
    virtual void Assign(const TQMCollection& Source);
    virtual void Added(TQMCollectionItem* Item) { }
    virtual void Update(TQMCollectionItem* Item) { }
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void EndUpdate();
    virtual int Compare(const TQMCollectionItem* A, const TQMCollectionItem* B, const QString& PropName, bool Ascending);
    virtual bool ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst);
    virtual bool WriteToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len);
    virtual bool LoadFromDataSet(TDataSet* DataSet);
    virtual bool SaveToDataSet(TDataSet* DataSet);
    virtual bool SaveToDataSetExcept(TDataSet* DataSet, const QStringList& Excluded);
    virtual void SortBy(const QString& PropName);
    virtual void UpdateTick(const TTickRec& Tick, bool& Changed);

    // Most items one ReadFromBuf adds; a read that would add more fails.
    // A hostile payload of minimal records must not build millions of items.
    static constexpr int DefaultMaxReadItems = 100000;
    int MaxReadItems = DefaultMaxReadItems;

    // Replaces the items with Source's (the same objects, renumbered), leaving
    // Source empty; re-sorts when this list is sorted. Raises EPropertyError,
    // changing nothing, when an item is not of this list's class.
    void TakeItems(TQMCollection& Source);

    // Nullptr when the list has no item class.
    TQMCollectionItem* Add();
    TQMCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TQMCollectionItem* Items(int Index) const { return FItems.at(size_t(Index)); }

    // Unsorted: the last item whose text matches (Index 0 without a match).
    // Sorted: binary search, re-sorting first when PropName is not the sort
    // key; Index is the match or where Value would be inserted.
    bool Find(const QString& PropName, const QString& Value, TQMCollectionItem*& Item, int& Index);
    // Nullptr when the key exists and duplicates are off.
    TQMCollectionItem* AddKeyed(const QString& PropName, const QString& Value);

    void Lock();
    void Unlock();

    // The text comparison of keys: case-insensitive, used by Find, SortBy
    // and Compare alike.
    static int CompareText(const QString& A, const QString& B);

    const TQMItemClass& ItemClass() const { return FItemClass; }
    int UpdateCount() const { return FUpdateCount; }
    int NextId() const { return FNextId; }
    bool Duplicates() const { return FDuplicates; }
    void SetDuplicates(bool Value) { FDuplicates = Value; }
    bool ThreadSafe() const { return FThreadSafe; }
    void SetThreadSafe(bool Value) { FThreadSafe = Value; }
    bool Sorted() const { return FSorted; }
    const QString& SortKey() const { return FSortKey; }

protected:
    // Calls Update when no update is running (nullptr: every item changed).
    void Changed(TQMCollectionItem* Item);

private:
    friend class TQMCollectionItem;
    void InsertItem(TQMCollectionItem* Item, bool Check);
    void RemoveItem(TQMCollectionItem* Item);
    void QuickSort(int L, int R);
    void ResortIfSorted();
    int IndexOf(const TQMCollectionItem* Item) const;

    // Declared first, so it is destroyed after the items the destructor frees.
    QRecursiveMutex FLock;
    TQMItemClass FItemClass;
    std::vector<TQMCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextId = 0;
    bool FDuplicates = false;
    bool FThreadSafe = true;
    bool FSorted = false;
    QString FSortKey;
};

// Holds a list's lock for a scope (a no-op when the list is not thread-safe).
class TQMLocker final {
public:
    explicit TQMLocker(TQMCollection& List) : FList(List) { FList.Lock(); }
    ~TQMLocker() { FList.Unlock(); }
    TQMLocker(const TQMLocker&) = delete;
    TQMLocker& operator=(const TQMLocker&) = delete;

private:
    TQMCollection& FList;
};
