#pragma once
// The locked record-list base: a list that creates, owns and frees items of
// one class, with buffer, stream and file load and save in the binary record
// format.

#include "URecord.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;
class TCollectionEx;
class TCollectionItemEx;
class TDataSet;

// The class of a list's items: how to make one.
struct TCollectionItemClass {
    TCollectionItemEx* (*Create)(TCollectionEx* Collection) = nullptr;

    template <class T> static TCollectionItemClass Of()
    {
        return { [](TCollectionEx* c) -> TCollectionItemEx* { return new T(c); } };
    }
};

class TCollectionItemEx : public TRecord {
public:
    // Joins Collection (appended) when given.
    explicit TCollectionItemEx(TCollectionEx* Collection = nullptr);
    // Leaves its list.
    ~TCollectionItemEx() override;
    TCollectionItemEx(const TCollectionItemEx&) = delete;
    TCollectionItemEx& operator=(const TCollectionItemEx&) = delete;

    TCollectionEx* Collection() const { return FCollection; }
    void SetCollection(TCollectionEx* Value);
    int ID() const { return FID; }
    int Index() const;
    void SetIndex(int Value);

    // Every published property into the same-named one of Dest; raises
    // EPropertyError when Dest lacks one.
    virtual void AssignTo(TRecord& Dest) const;
    virtual void AssignFromExcept(const TRecord* Source, const QStringList& Excluded);
    virtual bool ReadObjectFromBuf(const char* Buf, qsizetype Len, qsizetype& Used);
    virtual bool WriteObjectToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len) const;
    virtual bool WriteToStream(QIODevice& Stream) const;

private:
    friend class TCollectionEx;
    TCollectionEx* FCollection = nullptr;
    int FID = 0;
};

class TCollectionEx {
public:
    explicit TCollectionEx(TCollectionItemClass ItemClass);
    virtual ~TCollectionEx();
    TCollectionEx(const TCollectionEx&) = delete;
    TCollectionEx& operator=(const TCollectionEx&) = delete;

    // Class name of the list, as the debug log shows it.
    // The dynamic class name unless a list says otherwise.
    virtual QString ClassName() const;

    // Most items one buffer or stream read adds; a read that would add more
    // fails. A hostile payload of minimal records must not build millions.
    static constexpr int DefaultMaxReadItems = 100000;
    int MaxReadItems = DefaultMaxReadItems;

    // Replaces the items with those of Source, a list of the same class (the
    // same objects, renumbered), leaving Source empty.
    void TakeItems(TCollectionEx& Source);

    // Nullptr when the list was made without an item class.
    TCollectionItemEx* Add();
    TCollectionItemEx* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TCollectionItemEx* Items(int Index) const { return FItems.at(size_t(Index)); }
    int IndexOf(const TCollectionItemEx* Item) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Change hook; runs when UpdateCount is 0 (nullptr: all items changed).
    virtual void Update(TCollectionItemEx* Item) { }

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }

    // Records are appended to the items present; nothing when FileName names
    // no existing file. May raise ESerializerError for an unreadable file.
    virtual bool LoadFromFile();
    virtual bool LoadFromStream(QIODevice& Stream);
    // Raises ESerializerError when the file cannot be written.
    virtual bool SaveToFile();
    virtual bool ReadFromBuf(const char* Buf, qsizetype Len, bool ClearFirst, bool InsertAtFront);
    virtual bool WriteToBuf(char* Buf, qsizetype MaxLen, qsizetype& Len);

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

protected:
    QRecursiveMutex& ListLock() { return FLock; }

private:
    friend class TCollectionItemEx;
    void InsertItem(TCollectionItemEx* Item);
    void RemoveItem(TCollectionItemEx* Item);
    void Changed(TCollectionItemEx* Item);

    // Declared first, so it is destroyed after the items the destructor frees.
    QRecursiveMutex FLock;
    TCollectionItemClass FItemClass;
    std::vector<TCollectionItemEx*> FItems;
    QString FFileName;
    int FNextID = 0;
    int FUpdateCount = 0;
};

class TCollectionDBItem : public TCollectionItemEx {
public:
    using TCollectionItemEx::TCollectionItemEx;

    // Any record into the record DataSet is editing or inserting.
    static bool SaveToDataSet(const TRecord& Item, TDataSet* DataSet);
};

class TCollectionDBEx : public TCollectionEx {
public:
    using TCollectionEx::TCollectionEx;

    // Per item: Append, save, Post; false at the first item that fails (its
    // appended record is left unposted).
    virtual bool SaveToDataSet(TDataSet* DataSet);
};
