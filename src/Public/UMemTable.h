#pragma once
#include "UDataSet.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// An in-memory table: fields are defined before Open, records are rows of
// values kept in each field's own type.
class TMemTable final : public TDataSet {
public:
    TMemTable() = default;

    // Only while closed; false for a duplicate name (case-insensitive).
    bool AddFieldDef(const QString& Name, TFieldType Type, bool ReadOnly = false);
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

    std::vector<std::unique_ptr<TField>> FFields;
    QList<QList<QVariant>> FRows;
    QList<QVariant> FEditRow;
    TDataSetState FState = TDataSetState::Inactive;
    int FCur = -1;
    int FInsertAt = -1;
    bool FEof = true;
    bool FBof = true;
};
