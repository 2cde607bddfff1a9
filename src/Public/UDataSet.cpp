/*
 * Implements a table held in memory and the fields that read and write it. A TField holds no
 * value: it passes its index to the data set and converts the result, so one field object serves
 * whichever row is current. TMemTable keeps posted rows in FRows and the record being edited in
 * FEditRow; Edit, Append and Insert fill that buffer, Post writes it back and Cancel drops it.
 * Moving the cursor or sorting goes through CheckBrowse, which posts a pending record first. Field
 * definitions can change while the table is closed.
 */
#include "UDataSet.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t ToInt(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4. The limits lie just inside the 64-bit range, and NaN fails both comparisons and
        // gives 0.
        const double d = std::nearbyint(v.toDouble());
        // No conversion of a value that has no 64-bit integer.
        return (d >= -9.2e18 && d <= 9.2e18) ? int64_t(d) : 0;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole text must be an integer: " 12 " gives 12, but "12.5" gives 0, not 12.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return v.toLongLong();
}

double ToFloat(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok); // C locale
        return ok ? d : 0.0;
    }
    return v.toDouble();
}

// Of texts, "True" in any case counts as true; "1" and "yes" are false. Doubles are tested as they
// are, because converting 0.4 to an integer first would turn it into false.
bool ToBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

QString ToText(const QVariant& v)
{
    switch (v.typeId()) {
    // Fifteen significant digits keep the binary tail out of the text: 0.1 shows as "0.1", where
    // 17 digits would give 0.10000000000000001.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

// Values are stored in the field's own type, so reads need no guessing.
QVariant Coerce(TFieldType t, const QVariant& v)
{
    // An empty value stays empty instead of becoming 0 or False, so sorting can still tell it from
    // a real zero.
    if (v.isNull())
        return {};
    switch (t) {
    case TFieldType::Integer:
    // Both integer types are stored as 64-bit values; an Integer field does not cut its value to
    // 32 bits.
    case TFieldType::Int64: return QVariant::fromValue<qlonglong>(ToInt(v));
    case TFieldType::Boolean: return ToBool(v);
    case TFieldType::Float:
    case TFieldType::DateTime: return ToFloat(v);
    case TFieldType::String: return ToText(v);
    }
    return v;
}

} // namespace

QVariant TField::Value() const
{
    return FDataSet->GetFieldValue(FIndex);
}

int64_t TField::AsInteger() const
{
    return ToInt(Value());
}

bool TField::AsBoolean() const
{
    return ToBool(Value());
}

double TField::AsFloat() const
{
    return ToFloat(Value());
}

QString TField::AsString() const
{
    return ToText(Value());
}

bool TField::SetValue(const QVariant& Value)
{
    if (FReadOnly || !FDataSet->Editing())
        return false;
    QVariant v = Coerce(FType, Value);
    // Text that is too long is cut, not refused: with size 3, "abcd" is stored as "abc". A size of
    // 0 means no limit.
    if (FType == TFieldType::String && FSize > 0 && v.toString().size() > FSize)
        v = v.toString().left(FSize);
    return FDataSet->SetFieldValue(FIndex, v);
}

bool TFieldDefs::Add(const QString& Name, TFieldType DataType, int Size, bool ReadOnly)
{
    // Names are unique regardless of case, so the lookups that ignore case can stop at the first
    // match.
    if (Name.isEmpty() || IndexOf(Name) >= 0)
        return false;
    FDefs.append({ Name, DataType, Size, ReadOnly });
    return true;
}

int TFieldDefs::IndexOf(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (FDefs[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- TMemTable ----------------------------------------------------------------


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

bool TMemTable::AddFieldDef(const QString& Name, TFieldType Type, bool ReadOnly, int Size)
{
    // Rows hold one value per definition, by position, so the definitions must not change while
    // the table is open.
    if (Active() || !FFieldDefs.Add(Name, Type, Size, ReadOnly))
        return false;
    // The count has changed, so every TField is made anew; field pointers taken before this call
    // are no longer valid.
    CreateFields();
    return true;
}

void TMemTable::ClearFieldDefs()
{
    if (Active())
        return;
    FFieldDefs.Clear();
    FFields.clear();
}

void TMemTable::CreateFields()
{
    // Fields already made from the same definitions stay, so pointers to
    // them stay valid across Close and Open.
    bool same = int(FFields.size()) == FFieldDefs.Count();
    for (int i = 0; same && i < FFieldDefs.Count(); ++i) {
        const TFieldDef& d = FFieldDefs.Items(i);
        const TField& f = *FFields[size_t(i)];
        same = f.FieldName() == d.Name && f.DataType() == d.DataType && f.Size() == d.Size;
    }
    if (same)
        return;
    FFields.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        const TFieldDef& d = FFieldDefs.Items(i);
        FFields.push_back(std::make_unique<TField>(this, i, d.Name, d.DataType, d.Size, d.ReadOnly));
    }
}

bool TMemTable::Open()
{
    if (Active())
        return true;
    CreateFields();
    if (FFields.empty())
        return false;
    // The state must be set before First, which does nothing on an inactive table.
    FState = TDataSetState::Browse;
    First();
    return true;
}

void TMemTable::Close()
{
    // Closing discards the rows and any pending edit. The field objects stay, so their pointers
    // can be used again after Open.
    FRows.clear();
    FEditRow.clear();
    FState = TDataSetState::Inactive;
    FCur = -1;
    FEof = FBof = true;
}

int TMemTable::RecNo() const
{
    // Record numbers start at 1; 0 stands for a new record not yet posted or for no current row.
    if (FState == TDataSetState::Insert || FCur < 0)
        return 0;
    return FCur + 1;
}

bool TMemTable::SetRecNo(int Value)
{
    // CheckBrowse comes first because posting a new record raises the record count that Value is
    // tested against. A pending edit is therefore posted even when Value turns out to be out of
    // range.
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
    // On the last row the cursor stays and FEof is raised instead. With 3 rows, First gives index
    // 0, two calls reach index 2, and the third sets FEof, so a loop that runs until Eof visits
    // all three.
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
    // The parentheses matter: they make one null value per field, where braces would make a list
    // with a single element.
    return QList<QVariant>(qsizetype(FFields.size()));
}

bool TMemTable::StartNew(int At)
{
    if (!CheckBrowse())
        return false;
    // The new record lives in FEditRow until Post; FRows and FCur are untouched, so Cancel returns
    // to the row that was current.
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
    // From browse state, Post places the new row ahead of the current one; a table without a
    // current row uses position 0.
    return StartNew(FCur < 0 ? 0 : FCur);
}

bool TMemTable::Edit()
{
    // A record already being edited or inserted keeps its pending values; they are not reloaded
    // from the row.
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
        FInsertAt = std::clamp(FInsertAt, 0, RecordCount());
        FRows.insert(FInsertAt, FEditRow);
        FCur = FInsertAt;
    } else if (FState == TDataSetState::Edit) {
        // FCur still names the row being edited, because moves post first and Delete refuses to
        // run outside browse state.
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
    // After a deletion the cursor is on the row that followed. Deleting the last of 3 rows moves
    // it from 2 to 1, and deleting a sole row leaves -1, meaning no current row.
    if (FCur >= RecordCount())
        FCur = RecordCount() - 1;
    FEof = FRows.isEmpty();
    return true;
}

void TMemTable::EmptyTable()
{
    if (!Active())
        return;
    // Cancel must come first: otherwise First would post the pending record, putting a new row
    // into the emptied table or writing to an index that no longer exists.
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
    // Names that match no field are skipped. With no key left the rows keep their order, but the
    // cursor still goes to the first row.
    for (const QString& n : FieldNames.split(u';', Qt::SkipEmptyParts))
        if (const TField* f = FindField(n.trimmed()))
            keys.push_back(f);
    std::stable_sort(FRows.begin(), FRows.end(), [&](const QList<QVariant>& a, const QList<QVariant>& b) {
        for (const TField* f : keys) {
            const int c = CompareValues(a[f->Index()], b[f->Index()], f->DataType());
            // The first key that differs decides. Descending turns the comparison round instead of
            // reversing the result, so equal rows keep their earlier order either way, and empty
            // values come last.
            if (c != 0)
                return Descending ? c > 0 : c < 0;
        }
        return false;
    });
    // Rows have moved under the cursor, so the old index would point to some other record.
    First();
}

QVariant TMemTable::GetFieldValue(int Index) const
{
    if (Index < 0 || Index >= FieldCount())
        return {};
    // During an edit, reads come from the buffer, so a field shows the value just set, before
    // Post.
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
    // Stores the value as given. Type conversion, the size cut and the read-only test happen in
    // TField::SetValue, and a direct call bypasses them.
    FEditRow[Index] = Value;
    return true;
}
