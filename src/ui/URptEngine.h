#pragma once
// Prepares a report: walks the bands of a template over the data sources,
// fills the texts and cuts the result into pages.

#include "URptContext.h"
#include "URptPrepared.h"
#include "URptTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

class TRptEngine final {
public:
    TRptEngine(const TRptTemplate& Template, TRptDataSources& Sources);

    // Case-insensitive; overrides a value declared in the template.
    void SetVariable(const QString& Name, const QVariant& Value);
    // Lines printed in red under the title of the first page, e.g. that a
    // part of the data could not be fetched.
    QStringList Notices;
    // Print time; set by tests for stable output.
    QDateTime Now = QDateTime::currentDateTime();

    // Records beyond this many printed items are left out, with a note.
    qint64 MaxPrintedItems = 5'000'000;

    TRptPrepared Prepare();
    bool Truncated() const { return FTruncated; }

private:
    void NewPage(bool WithHeader = true);
    void PrintPageHeaders();
    void PrintRepeatedHeader(const TRptBand& Header, TRptContext& Context);
    void EndPage();
    void PrintBand(const TRptBand& Band, TRptContext& Context, bool Aggregate = true);
    bool NeedsBreak(double Height) const;
    void PrintNotices();
    void PrintNotice(const QString& Text);
    double BodyBottom() const;
    double FooterHeight() const;
    void PrintDataBand(size_t Index, TRptContext& Context);
    const TRptBand* HeaderBefore(size_t Index) const;

    const TRptTemplate& FTemplate;
    TRptDataSources& FSources;
    QHash<QString, QVariant> FVariables;
    TRptPrepared FResult;
    TRptPreparedPage* FPage = nullptr;
    TRptContext* FContext = nullptr;
    double FY = 0;
    double FBodyTop = 0;
    int FRow = 0;
    bool FInPageFrame = false;
    qint64 FPrinted = 0;
    bool FTruncated = false;
};
