#pragma once
// A small data-set interface: records of named, typed fields with a cursor
// and a browse/edit/insert state. Record lists move their records in and out
// of data sets by field name; TMemTable is the in-memory implementation.

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

enum class TDataSetState : uint8_t { Inactive, Browse, Edit, Insert };

enum class TFieldType : uint8_t { Integer, Int64, Boolean, Float, DateTime, String };

class TDataSet;

// One column of a data set, read and written at the data set's cursor.
// Setters refuse (false) unless the data set is editing or inserting.
class TField final {
public:
    TField(TDataSet* DataSet, int Index, const QString& Name, TFieldType Type, int Size, bool ReadOnly)
        : FDataSet(DataSet), FIndex(Index), FName(Name), FType(Type), FSize(Size), FReadOnly(ReadOnly)
    {
    }

    const QString& FieldName() const { return FName; }
    TFieldType DataType() const { return FType; }
    // Characters a string field holds (longer text is cut); 0: no limit.
    int Size() const { return FSize; }
    int Index() const { return FIndex; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }

    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    int64_t AsInteger() const;
    bool AsBoolean() const;
    double AsFloat() const;
    QString AsString() const;

    bool SetValue(const QVariant& Value);
    bool SetAsInteger(int64_t Value) { return SetValue(QVariant::fromValue<qlonglong>(Value)); }
    bool SetAsBoolean(bool Value) { return SetValue(Value); }
    bool SetAsFloat(double Value) { return SetValue(Value); }
    bool SetAsString(const QString& Value) { return SetValue(Value); }

private:
    TDataSet* FDataSet;
    int FIndex;
    QString FName;
    TFieldType FType;
    int FSize;
    bool FReadOnly;
};

class TDataSet {
public:
    virtual ~TDataSet() = default;

    virtual bool Active() const = 0;
    virtual TDataSetState State() const = 0;
    bool Editing() const { return State() == TDataSetState::Edit || State() == TDataSetState::Insert; }

    virtual bool IsEmpty() const = 0;
    virtual int RecordCount() const = 0;
    // 1-based position of the cursor; 0 when there is no current record.
    virtual int RecNo() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;

    // Append starts a new record at the end, Edit edits the current one;
    // Post stores it, Cancel drops it. Each returns false when refused.
    virtual bool Append() = 0;
    virtual bool Edit() = 0;
    virtual bool Post() = 0;
    virtual void Cancel() = 0;

    // Case-insensitive; nullptr when there is no such field.
    virtual TField* FindField(const QString& Name) = 0;
    virtual int FieldCount() const = 0;
    virtual TField* Fields(int Index) = 0;

protected:
    friend class TField;
    // Value of column Index in the current (or edited) record.
    virtual QVariant GetFieldValue(int Index) const = 0;
    virtual bool SetFieldValue(int Index, const QVariant& Value) = 0;
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::String;
    int Size = 0; // string fields: characters; 0: no limit
    bool ReadOnly = false;
};

// The columns a table is opened with, in order.
class TFieldDefs final {
public:
    void Clear() { FDefs.clear(); }
    // False for an empty or duplicate name (case-insensitive).
    bool Add(const QString& Name, TFieldType DataType, int Size = 0, bool ReadOnly = false);
    int Count() const { return int(FDefs.size()); }
    const TFieldDef& Items(int Index) const { return FDefs.at(Index); }
    int IndexOf(const QString& Name) const;

private:
    QList<TFieldDef> FDefs;
};

// An in-memory table: fields are defined before Open, records are rows of
// values kept in each field's own type.
class TMemTable final : public TDataSet {
public:
    TMemTable() = default;

    // Changes take effect at the next Open; the fields follow them while
    // the table is closed.
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    // Only while closed; false for a duplicate name (case-insensitive).
    bool AddFieldDef(const QString& Name, TFieldType Type, bool ReadOnly = false, int Size = 0);
    void ClearFieldDefs();

    bool Open();
    // Drops the records; the field definitions stay.
    void Close();
    bool Active() const override { return FState != TDataSetState::Inactive; }
    TDataSetState State() const override { return FState; }

    bool IsEmpty() const override { return FRows.isEmpty(); }
    int RecordCount() const override { return int(FRows.size()); }
    int RecNo() const override;
    bool SetRecNo(int Value);
    void First() override;
    void Last();
    void Next() override;
    void Prior();
    bool Eof() const override { return FEof; }
    bool Bof() const { return FBof; }

    bool Append() override;
    // A new record before the current one.
    bool Insert();
    bool Edit() override;
    bool Post() override;
    void Cancel() override;
    // Removes the current record; false in edit or insert state.
    bool Delete();
    void EmptyTable();

    TField* FindField(const QString& Name) override;
    int FieldCount() const override { return int(FFields.size()); }
    TField* Fields(int Index) override;

    // Stable sort of the records by the ';'-separated field names; the cursor
    // goes to the first record. Unknown names are ignored.
    void SortOn(const QString& FieldNames, bool Descending = false);

protected:
    QVariant GetFieldValue(int Index) const override;
    bool SetFieldValue(int Index, const QVariant& Value) override;

private:
    bool CheckBrowse();
    bool StartNew(int At);
    QList<QVariant> EmptyRow() const;
    void CreateFields();

    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    QList<QList<QVariant>> FRows;
    QList<QVariant> FEditRow;
    TDataSetState FState = TDataSetState::Inactive;
    int FCur = -1;
    int FInsertAt = -1;
    bool FEof = true;
    bool FBof = true;
};
