/*
 * Moves property values between two records, or between a record and a data set's current row,
 * matching them by name through the property tables. CopyRecordProps reads each value in the
 * source's kind and hands it to the SetFrom function for that kind, which converts it to whatever
 * the destination holds. The data set functions pair properties with fields instead and pass over
 * names that have no field. Exclusion lists must already be upper-cased, as UpperNames does.
 */
#include "URecordData.h"

#include "UDataSet.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

namespace {

bool IsExcluded(const QString& name, const QStringList& upper)
{
    if (upper.isEmpty())
        return false;
    // Only the property name is folded here, so an entry with lower-case letters in the list can
    // never match.
    const QString u = UpperNames({ name }).constFirst();
    return upper.contains(u);
}

// Conversions only matter when two classes disagree on a name's kind.
void SetFromInt(const TPropInfo& d, TRecord& rec, int64_t v)
{
    if (d.IsIntegral())
        d.SetInt(rec, v);
    else if (d.IsFloat())
        d.SetFloat(rec, double(v));
    else if (d.IsString())
        d.SetStr(rec, QString::number(v));
}

void SetFromFloat(const TPropInfo& d, TRecord& rec, double v)
{
    if (d.IsFloat())
        d.SetFloat(rec, v);
    else if (d.IsIntegral())
        d.SetInt(rec, (std::isfinite(v) && std::fabs(v) < 9.2e18) ? int64_t(std::nearbyint(v)) : 0);
    else if (d.IsString())
        d.SetStr(rec, QString::number(v, 'g', 15));
}

void SetFromString(const TPropInfo& d, TRecord& rec, const QString& v)
{
    if (d.IsString())
        d.SetStr(rec, v);
    else if (d.IsIntegral())
        d.SetInt(rec, v.trimmed().toLongLong());
    else if (d.IsFloat())
        d.SetFloat(rec, v.trimmed().toDouble());
}

} // namespace

QString DynamicClassName(const std::type_info& Type)
{
    // The demangled name is a malloc'd buffer owned by this function. It is copied into out before
    // being freed, and when demangling fails the raw type name is used.
    int status = 0;
    char* name = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && name ? name : Type.name());
    std::free(name);
    const qsizetype colon = out.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? out.mid(colon + 2) : out;
}

QStringList UpperNames(const QStringList& Names)
{
    QStringList out;
    out.reserve(Names.size());
    for (const QString& n : Names) {
        QString u = n;
        for (QChar& c : u)
            if (c.unicode() >= 'a' && c.unicode() <= 'z')
                c = QChar(c.unicode() - 32);
        out << u;
    }
    return out;
}

void CopyRecordProps(const TRecord& Source, TRecord& Dest, const QStringList& ExcludedUpper)
{
    const TPropTable& dt = Dest.Props();
    // Records of one class share their table: no lookup by name needed.
    const bool sameTable = &dt == &Source.Props();
    for (const TPropInfo& s : Source.Props()) {
        if (s.Kind == TTypeKind::Other || IsExcluded(s.Name, ExcludedUpper))
            continue;
        // Accessors take the record as an argument, so with a shared table the source's entry can
        // also write to Dest.
        const TPropInfo* d = sameTable ? &s : dt.Find(s.Name);
        // Properties are copied one by one, so those handled before this throw keep their new
        // values in Dest.
        if (!d)
            throw EPropertyError(QStringLiteral("Unknown property: '%1'").arg(s.Name));
        if (s.IsIntegral())
            SetFromInt(*d, Dest, s.GetInt(Source));
        else if (s.IsFloat())
            SetFromFloat(*d, Dest, s.GetFloat(Source));
        else
            SetFromString(*d, Dest, s.GetStr(Source));
    }
}

QString PropAsString(const TRecord& Rec, const QString& PropName)
{
    const TPropInfo* p = Rec.Props().Find(PropName);
    return (p && p->IsString()) ? p->GetStr(Rec) : QString();
}

bool LoadRecordFromDataSet(TRecord& Rec, TDataSet* DataSet)
{
    const TPropTable& t = Rec.Props();
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty() || t.IsEmpty())
        return false;
    for (const TPropInfo& p : t) {
        const TField* f = p.Kind == TTypeKind::Other ? nullptr : DataSet->FindField(p.Name);
        // A property without a field keeps the value it had, and the result is still true.
        if (!f)
            continue;
        switch (p.Kind) {
        case TTypeKind::Integer:
        case TTypeKind::Int64: p.SetInt(Rec, f->AsInteger()); break;
        case TTypeKind::Enumeration: p.SetInt(Rec, f->AsBoolean() ? 1 : 0); break;
        case TTypeKind::Float:
        case TTypeKind::DateTime: p.SetFloat(Rec, f->AsFloat()); break;
        case TTypeKind::String:
        case TTypeKind::WideString: p.SetStr(Rec, f->AsString()); break;
        case TTypeKind::Other: break;
        }
    }
    return true;
}

bool SaveRecordToDataSet(const TRecord& Rec, TDataSet* DataSet, const QStringList& ExcludedUpper)
{
    const TPropTable& t = Rec.Props();
    if (!DataSet || !DataSet->Active() || !DataSet->Editing() || t.IsEmpty())
        return false;
    for (const TPropInfo& p : t) {
        if (p.Kind == TTypeKind::Other || IsExcluded(p.Name, ExcludedUpper))
            continue;
        TField* f = DataSet->FindField(p.Name);
        // Absent and read-only fields are passed over without making the save fail.
        if (!f || f->ReadOnly())
            continue;
        switch (p.Kind) {
        case TTypeKind::Integer:
        case TTypeKind::Int64: f->SetAsInteger(p.GetInt(Rec)); break;
        case TTypeKind::Enumeration: f->SetAsBoolean(p.GetInt(Rec) != 0); break;
        case TTypeKind::Float:
        case TTypeKind::DateTime: f->SetAsFloat(p.GetFloat(Rec)); break;
        case TTypeKind::String:
        case TTypeKind::WideString: f->SetAsString(p.GetStr(Rec)); break;
        case TTypeKind::Other: break;
        }
    }
    return true;
}
