/*
 * Copies a data set into rows of variants and serves single values from the row under the cursor.
 * FromDataSet reads the set once; after that FieldIndex and Value work on the copy alone, so later
 * changes to the data set do not reach the report.
 */
#include "URptDataSource.h"

#include "ToolsUtils.h"
#include "UDataSet.h"

TRptDataSource::TRptDataSource(const QString& Name, const QStringList& Fields, std::vector<QList<QVariant>> Rows)
    : FName(Name), FFields(Fields), FRows(std::move(Rows))
{
}

std::unique_ptr<TRptDataSource> TRptDataSource::FromDataSet(const QString& Name, TDataSet& DataSet)
{
    QStringList fields;
    std::vector<TFieldType> types;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        fields << DataSet.Fields(i)->FieldName();
        types.push_back(DataSet.Fields(i)->DataType());
    }
    std::vector<QList<QVariant>> rows;
    // A closed data set still gives its field names, with no rows.
    if (DataSet.Active()) {
        rows.reserve(size_t(DataSet.RecordCount()));
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            QList<QVariant> row;
            row.reserve(fields.size());
            for (int i = 0; i < int(types.size()); ++i) {
                const QVariant v = DataSet.Fields(i)->Value();
                // A date-time arrives as a number and is converted once here; a null stays null
                // instead of turning into a date.
                if (types[size_t(i)] == TFieldType::DateTime && !v.isNull())
                    row << QVariant(DateTimeToQDateTime(v.toDouble()));
                else
                    row << v;
            }
            rows.push_back(std::move(row));
        }
        // Reading moves the data set's position, which is left on the first record and not where
        // it stood before.
        DataSet.First();
    }
    return std::make_unique<TRptDataSource>(Name, fields, std::move(rows));
}

int TRptDataSource::FieldIndex(const QString& Name) const
{
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TRptDataSource::Value(int Field) const
{
    // An empty source ends here even with the initial cursor of 0, so its fields read as null.
    if (FCursor < 0 || FCursor >= int(FRows.size()))
        return {};
    const QList<QVariant>& row = FRows[size_t(FCursor)];
    return Field >= 0 && Field < row.size() ? row[Field] : QVariant();
}

TRptDataSource* TRptDataSources::Find(const QString& Name) const
{
    // If two sources share a name, the one added first is found.
    for (const auto& s : FList)
        if (s->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

QStringList TRptDataSources::Names() const
{
    QStringList r;
    for (const auto& s : FList)
        r << s->Name();
    return r;
}
