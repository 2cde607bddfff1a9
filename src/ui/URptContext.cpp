/*
 * Reads a field at its source's cursor, or a variable by its lower-cased name.
 */
#include "URptContext.h"

QVariant TRptContext::Field(const QString& Source, const QString& Name) const
{
    const TRptDataSource* s = FSources.Find(Source);
    return s ? s->Value(s->FieldIndex(Name)) : QVariant();
}

QVariant TRptContext::Variable(const QString& Name) const
{
    return FVariables.value(Name.toLower());
}
