#pragma once
// What expressions see while a report is prepared: the data sources with
// their cursors, the variables, the source summed by SUM and the print time.

#include "URptDataSource.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

class TRptContext final {
public:
    TRptContext(TRptDataSources& Sources, const QHash<QString, QVariant>& Variables, const QDateTime& Now)
        : FSources(Sources), FVariables(Variables), FNow(Now)
    {
    }

    // Null when the source or the field does not exist or the source is empty.
    QVariant Field(const QString& Source, const QString& Name) const;
    // Variables are matched regardless of letter case; null when unknown.
    QVariant Variable(const QString& Name) const;
    const QDateTime& Now() const { return FNow; }

    // The source a footer's SUM walks; null outside such a band.
    TRptDataSource* AggregateSource = nullptr;
    TRptDataSources& Sources() { return FSources; }

private:
    TRptDataSources& FSources;
    const QHash<QString, QVariant>& FVariables; // keys in lower case
    QDateTime FNow;
};
