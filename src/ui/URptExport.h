#pragma once
// The five exports of a prepared report. Each writes its file atomically and
// returns false with Error when it cannot.

#include "URptPrepared.h"

#include <QString>
#include <QStringList>

enum class TRptExportKind { Html, Rtf, Csv, Text, Jpeg };

class TRptExport final {
public:
    // CSV separator; the statements use ';'.
    QChar CsvSeparator = u';';
    // Resolution of the JPEG pages.
    double JpegDpi = 96;
    int JpegQuality = 90;

    bool Export(const TRptPrepared& Report, TRptExportKind Kind, const QString& FileName, QString& Error) const;

    QByteArray ToHtml(const TRptPrepared& Report) const;
    QByteArray ToRtf(const TRptPrepared& Report) const;
    QByteArray ToCsv(const TRptPrepared& Report) const;
    QByteArray ToText(const TRptPrepared& Report) const;
    // One file per page: FileName for the first, "name_2.jpg"... for the rest.
    bool ToJpeg(const TRptPrepared& Report, const QString& FileName, QString& Error, QStringList* Written = nullptr) const;

    static QString Suffix(TRptExportKind Kind);
    static QString FilterText(TRptExportKind Kind);
};
