#pragma once
// Copying records by property name, and moving them to and from data sets.
// Both record-list families share these rules.

#include "URecord.h"

#include <QStringList>

#include <stdexcept>
#include <typeinfo>

class TDataSet;

// Raised when a copy meets a destination without a property of a copied name.
class EPropertyError final : public std::runtime_error {
public:
    explicit EPropertyError(const QString& msg) : std::runtime_error(msg.toStdString()) { }
};

// The name of an object's dynamic class, without namespaces: "TUpdateItems".
QString DynamicClassName(const std::type_info& Type);

// Excluded names compare after ASCII upper-casing.
QStringList UpperNames(const QStringList& Names);

// Every published property of Source into the same-named one of Dest, in name
// order, skipping names in Excluded (upper-cased); raises EPropertyError.
void CopyRecordProps(const TRecord& Source, TRecord& Dest, const QStringList& ExcludedUpper = {});

// A property read as a string; a property that is not a string reads empty.
QString PropAsString(const TRecord& Rec, const QString& PropName);

// The current record of DataSet into Rec by field name; false when there is
// no data set, it is closed or empty, or Rec has no published properties.
bool LoadRecordFromDataSet(TRecord& Rec, TDataSet* DataSet);

// Rec into the record being edited or inserted, every same-named field that
// is not read-only; false when there is no data set, it is closed or in
// browse state, or Rec has no published properties.
bool SaveRecordToDataSet(const TRecord& Rec, TDataSet* DataSet, const QStringList& ExcludedUpper = {});
