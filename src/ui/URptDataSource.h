#pragma once
// A report data source: a named snapshot of a data set's records, taken when
// the report is prepared, with a cursor that data bands move.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDataSet;

class TRptDataSource final {
public:
    TRptDataSource(const QString& Name, const QStringList& Fields, std::vector<QList<QVariant>> Rows);
    // Reads every record of DataSet; date-time fields become QDateTime.
    static std::unique_ptr<TRptDataSource> FromDataSet(const QString& Name, TDataSet& DataSet);

    const QString& Name() const { return FName; }
    const QStringList& FieldNames() const { return FFields; }
    int RecordCount() const { return int(FRows.size()); }
    int Cursor() const { return FCursor; }
    void SetCursor(int Row) { FCursor = Row; }
    // Case-insensitive; -1 when there is no such field.
    int FieldIndex(const QString& Name) const;
    QVariant Value(int Field) const;

private:
    QString FName;
    QStringList FFields;
    std::vector<QList<QVariant>> FRows;
    int FCursor = 0;
};

class TRptDataSources final {
public:
    void Clear() { FList.clear(); }
    void Add(std::unique_ptr<TRptDataSource> Source) { FList.push_back(std::move(Source)); }
    // Case-insensitive; nullptr when unknown.
    TRptDataSource* Find(const QString& Name) const;
    int Count() const { return int(FList.size()); }
    TRptDataSource* At(int Index) const { return FList.at(size_t(Index)).get(); }
    QStringList Names() const;

private:
    std::vector<std::unique_ptr<TRptDataSource>> FList;
};
