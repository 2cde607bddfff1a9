#pragma once
// A small data-set interface: records of named, typed fields with a cursor
// and a browse/edit/insert state. Record lists move their records in and out
// of data sets by field name; TMemTable is the in-memory implementation.

#include <QString>
#include <QVariant>

#include <cstdint>

enum class TDataSetState : uint8_t { Inactive, Browse, Edit, Insert };

enum class TFieldType : uint8_t { Integer, Int64, Boolean, Float, DateTime, String };

class TDataSet;

// One column of a data set, read and written at the data set's cursor.
// Setters refuse (false) unless the data set is editing or inserting.
class TField final {
public:
    TField(TDataSet* DataSet, int Index, const QString& Name, TFieldType Type, bool ReadOnly)
        : FDataSet(DataSet), FIndex(Index), FName(Name), FType(Type), FReadOnly(ReadOnly)
    {
    }

    const QString& FieldName() const { return FName; }
    TFieldType DataType() const { return FType; }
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
