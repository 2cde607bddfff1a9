#include "UDataSet.h"

#include <cmath>

namespace {

int64_t ToInt(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = std::nearbyint(v.toDouble());
        // No conversion of a value that has no 64-bit integer.
        return (d >= -9.2e18 && d <= 9.2e18) ? int64_t(d) : 0;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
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
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

// Values are stored in the field's own type, so reads need no guessing.
QVariant Coerce(TFieldType t, const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (t) {
    case TFieldType::Integer:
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
    return FDataSet->SetFieldValue(FIndex, Coerce(FType, Value));
}
