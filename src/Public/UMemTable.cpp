/*
 * Keeps rows of variants in memory behind a field list and a cursor, with one row at a time being
 * edited. Fields are defined while the table is closed, and Open then starts browsing. Edit,
 * Append and Insert fill FEditRow, a separate buffer that field reads and writes use until Post
 * stores it in FRows or Cancel drops it. Moving the cursor and sorting go through CheckBrowse,
 * which posts a pending edit first.
 */
#include "UMemTable.h"

#include <algorithm>

namespace {

int CompareValues(const QVariant& a, const QVariant& b, TFieldType t)
{
    // Empty values sort first.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    switch (t) {
    case TFieldType::Integer:
    case TFieldType::Int64:
    case TFieldType::Boolean: {
        // Comparing instead of subtracting avoids overflow for values far apart.
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Float:
    case TFieldType::DateTime: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::String: return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
    return 0;
}

} // namespace

bool TMemTable::AddFieldDef(const QString& Name, TFieldType Type, bool ReadOnly)
{
    // FindField ignores case, so "Price" and "PRICE" cannot both be defined. Rows are sized from
    // the field list, which is why it is fixed while the table is open.
    if (Active() || Name.isEmpty() || FindField(Name))
        return false;
    // The field count before the push becomes the new field's index, which is also its column in
    // every row.
    FFields.push_back(std::make_unique<TField>(this, int(FFields.size()), Name, Type, ReadOnly));
    return true;
}

void TMemTable::ClearFieldDefs()
{
    if (!Active())
        FFields.clear();
}

bool TMemTable::Open()
{
    if (Active())
        return true;
    if (FFields.empty())
        return false;
    // The state must be set before First, which does nothing while the table is inactive.
    FState = TDataSetState::Browse;
    First();
    return true;
}

void TMemTable::Close()
{
    FRows.clear();
    FEditRow.clear();
    FState = TDataSetState::Inactive;
    FCur = -1;
    FEof = FBof = true;
}

int TMemTable::RecNo() const
{
    if (FState == TDataSetState::Insert || FCur < 0)
        return 0;
    return FCur + 1;
}

bool TMemTable::SetRecNo(int Value)
{
    // CheckBrowse runs first, so a row it posts already counts in the range check. Value is
    // 1-based: 1 selects FCur 0.
    if (!CheckBrowse() || Value < 1 || Value > RecordCount())
        return false;
    FCur = Value - 1;
    FEof = FBof = false;
    return true;
}

// Moving posts a pending edit, as leaving a record does.
bool TMemTable::CheckBrowse()
{
    if (!Active())
        return false;
    return !Editing() || Post();
}

void TMemTable::First()
{
    if (!CheckBrowse())
        return;
    FCur = FRows.isEmpty() ? -1 : 0;
    FEof = FRows.isEmpty();
    FBof = true;
}

void TMemTable::Last()
{
    if (!CheckBrowse())
        return;
    FCur = int(FRows.size()) - 1;
    FEof = true;
    FBof = FRows.isEmpty();
}

void TMemTable::Next()
{
    if (!CheckBrowse())
        return;
    FBof = false;
    // On the last row the cursor stays put and only FEof is set: with 3 rows, FCur remains 2.
    if (FCur + 1 < RecordCount())
        ++FCur;
    else
        FEof = true;
}

void TMemTable::Prior()
{
    if (!CheckBrowse())
        return;
    FEof = false;
    if (FCur > 0)
        --FCur;
    else
        FBof = true;
}

QList<QVariant> TMemTable::EmptyRow() const
{
    return QList<QVariant>(qsizetype(FFields.size()));
}

bool TMemTable::StartNew(int At)
{
    if (!CheckBrowse())
        return false;
    FEditRow = EmptyRow();
    FInsertAt = At;
    FState = TDataSetState::Insert;
    return true;
}

bool TMemTable::Append()
{
    return StartNew(RecordCount());
}

bool TMemTable::Insert()
{
    return StartNew(FCur < 0 ? 0 : FCur);
}

bool TMemTable::Edit()
{
    if (Editing())
        return true;
    if (!Active() || FCur < 0)
        return false;
    FEditRow = FRows[FCur];
    FState = TDataSetState::Edit;
    return true;
}

bool TMemTable::Post()
{
    if (FState == TDataSetState::Insert) {
        // The clamp keeps the insert position between 0 and the row count, the range that insert
        // accepts.
        FInsertAt = std::clamp(FInsertAt, 0, RecordCount());
        FRows.insert(FInsertAt, FEditRow);
        FCur = FInsertAt;
    } else if (FState == TDataSetState::Edit) {
        FRows[FCur] = FEditRow;
    } else {
        return false;
    }
    FEditRow.clear();
    FState = TDataSetState::Browse;
    FEof = FBof = false;
    return true;
}

void TMemTable::Cancel()
{
    if (!Editing())
        return;
    FEditRow.clear();
    FState = TDataSetState::Browse;
}

bool TMemTable::Delete()
{
    if (FState != TDataSetState::Browse || FCur < 0)
        return false;
    FRows.removeAt(FCur);
    // The following row moves into the deleted one's place, so FCur usually stays. Deleting the
    // last of 3 rows moves it from 2 to 1, and deleting the only row gives -1.
    if (FCur >= RecordCount())
        FCur = RecordCount() - 1;
    FEof = FRows.isEmpty();
    return true;
}

void TMemTable::EmptyTable()
{
    if (!Active())
        return;
    // Cancel must come first, or First would post the pending row into the table just emptied.
    Cancel();
    FRows.clear();
    First();
}

TField* TMemTable::FindField(const QString& Name)
{
    for (auto& f : FFields)
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField* TMemTable::Fields(int Index)
{
    return Index >= 0 && Index < FieldCount() ? FFields[size_t(Index)].get() : nullptr;
}

void TMemTable::SortOn(const QString& FieldNames, bool Descending)
{
    if (!CheckBrowse())
        return;
    std::vector<const TField*> keys;
    // Names are separated by semicolons, and unknown ones are dropped. Without any key left, all
    // rows compare equal and the stable sort keeps their order.
    for (const QString& n : FieldNames.split(u';', Qt::SkipEmptyParts))
        if (const TField* f = FindField(n.trimmed()))
            keys.push_back(f);
    std::stable_sort(FRows.begin(), FRows.end(), [&](const QList<QVariant>& a, const QList<QVariant>& b) {
        for (const TField* f : keys) {
            const int c = CompareValues(a[f->Index()], b[f->Index()], f->DataType());
            // The first key that differs decides. Descending reverses the whole comparison, so
            // empty values then come last.
            if (c != 0)
                return Descending ? c > 0 : c < 0;
        }
        return false;
    });
    First();
}

QVariant TMemTable::GetFieldValue(int Index) const
{
    if (Index < 0 || Index >= FieldCount())
        return {};
    // During an edit the buffer is read, so callers see values that are not posted yet.
    if (Editing())
        return FEditRow[Index];
    if (FCur < 0 || FCur >= RecordCount())
        return {};
    return FRows[FCur][Index];
}

bool TMemTable::SetFieldValue(int Index, const QVariant& Value)
{
    if (!Editing() || Index < 0 || Index >= FieldCount())
        return false;
    FEditRow[Index] = Value;
    return true;
}
