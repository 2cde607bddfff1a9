/*
 * Supplies the inputs shared by the report tests: an in-memory source of N numbered records and a
 * small six-band template in XML. RptPrepareList joins the two, runs the engine under a fixed
 * clock and returns the prepared pages, which RptPageTexts flattens to plain strings for
 * comparison.
 */
#pragma once
// Small data sources and templates for the report engine tests.

#include "URptDataSource.h"
#include "URptEngine.h"
#include "URptTemplate.h"

#include <QDateTime>

#include <ostream>

#include <memory>

inline std::unique_ptr<TRptDataSource> RptRows(const QString& Name, const QStringList& Fields,
    std::vector<QList<QVariant>> Rows)
{
    return std::make_unique<TRptDataSource>(Name, Fields, std::move(Rows));
}

// "Lines": N records of (No, Amount = No * 1.5, Name "row N").
inline std::unique_ptr<TRptDataSource> RptLines(int N)
{
    std::vector<QList<QVariant>> rows;
    // Counting from 1 makes the total 1.5 * N * (N + 1) / 2, for example 9 for three records.
    for (int i = 1; i <= N; ++i)
        rows.push_back({i, i * 1.5, QStringLiteral("row %1").arg(i)});
    return RptRows(QStringLiteral("Lines"), {QStringLiteral("No"), QStringLiteral("Amount"), QStringLiteral("Name")},
        std::move(rows));
}

// Tests rely on these sizes and on the order. The margins leave a body of 80 by 80 mm, and the
// data band is Bands[3] with the amount as its Items[1]. Changing a height moves the page breaks
// that the tests count.
inline const char* kRptListXml = R"(<?xml version="1.0"?>
<report name="list">
  <page width="100" height="100" left="10" top="10" right="10" bottom="10"/>
  <variable name="Title" value="Lines;list"/>
  <band kind="title" name="T" height="10"><text name="t1" x="0" y="0" w="80" h="10">[Title]</text></band>
  <band kind="pageheader" name="PH" height="5"><text name="ph" x="0" y="0" w="80" h="5">head</text></band>
  <band kind="header" name="H" height="5" source="Lines"><text name="h1" x="0" y="0" w="20" h="5">No</text><text name="h2" x="20" y="0" w="30" h="5">Amount</text></band>
  <band kind="data" name="D" height="5" source="Lines"><text name="d1" x="0" y="0" w="20" h="5">[Lines.No]</text><text name="d2" x="20" y="0" w="30" h="5" align="right">[MONEY(Lines.Amount)]</text><text name="d3" x="50" y="0" w="30" h="5">[Lines.Name]</text></band>
  <band kind="footer" name="F" height="5" source="Lines"><text name="f1" x="0" y="0" w="20" h="5">Total</text><text name="f2" x="20" y="0" w="30" h="5" align="right">[MONEY(SUM(Lines.Amount))]</text></band>
  <band kind="pagefooter" name="PF" height="5"><text name="pf" x="0" y="0" w="80" h="5">foot</text></band>
</report>)";

inline TRptTemplate RptListTemplate()
{
    TRptTemplate t;
    QString error;
    t.LoadFromXml(kRptListXml, error);
    return t;
}

inline TRptPrepared RptPrepareList(int N)
{
    // Parsed on the first call and shared by later ones, so it must stay unchanged. Tests that
    // alter bands take their own copy from RptListTemplate.
    static TRptTemplate t = RptListTemplate();
    TRptDataSources sources;
    sources.Add(RptLines(N));
    TRptEngine e(t, sources);
    e.Now = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    return e.Prepare();
}

inline QStringList RptPageTexts(const TRptPreparedPage& Page)
{
    QStringList r;
    for (const TRptPrintedItem& i : Page.Items)
        r << i.Text;
    return r;
}

// Readable QStrings in test failures.
inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}
