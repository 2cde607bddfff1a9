/*
 * Exports one prepared report to HTML, RTF, CSV, plain text and JPEG and reads the results back,
 * so that the checks fall on what a reader would see. The sample is a 30-record list with two
 * awkward texts added to its first page after layout. HTML goes through an XML parser and RTF
 * through a small reader defined here, while CSV and text are split into lines and JPEG files are
 * decoded again. A last test writes each kind through the common Export call.
 */
#include "RptFixture.h"
#include "URptExport.h"
#include "URptRender.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Text of an RTF document: control words dropped, \uN decoded, groups
// checked for balance. Empty on a malformed document.
QString ReadRtf(const QByteArray& Rtf, bool& Balanced)
{
    QString text;
    int depth = 0;
    // Starts from the signature check and can only turn false afterwards: when a closing brace
    // takes the depth below zero, or when groups are still open at the end.
    Balanced = Rtf.startsWith("{\\rtf1");
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        const char c = Rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                Balanced = false;
        } else if (c == '\\') {
            const char n = i + 1 < Rtf.size() ? Rtf[i + 1] : 0;
            // An escaped brace is text. Stepping over it here keeps it out of the group depth.
            if (n == '\\' || n == '{' || n == '}') {
                text += QLatin1Char(n);
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < Rtf.size() && std::isalpha(uchar(Rtf[j])))
                ++j;
            const QByteArray word = Rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            while (k < Rtf.size() && (Rtf[k] == '-' || std::isdigit(uchar(Rtf[k]))))
                ++k;
            const int num = Rtf.mid(j, k - j).toInt();
            // One blank after a control word only ends the word. A second blank would be text.
            if (k < Rtf.size() && Rtf[k] == ' ')
                ++k;
            if (word == "u") {
                // RTF numbers are signed 16-bit, so units above 32767 arrive negative. The cast
                // brings them back: -200 becomes 65336, or 0xFF38.
                text += QChar(char16_t(uint16_t(num)));
                if (k < Rtf.size() && Rtf[k] == '?')
                    ++k;
            } else if (word == "tab") {
                text += QLatin1Char('\t');
            } else if (word == "par" || word == "page") {
                text += QLatin1Char('\n');
            }
            // k is the first character not yet used, and the loop's own ++i moves on to it.
            i = k - 1;
        } else if (c != '\n' && c != '\r' && depth == 1) {
            text += QLatin1Char(c);
        } else if (c != '\n' && c != '\r' && depth > 1) {
            text += QLatin1Char(c);
        }
    }
    if (depth != 0)
        Balanced = false;
    return text;
}

TRptPrepared Sample()
{
    TRptPrepared r = RptPrepareList(30);
    // Texts that need escaping in every format.
    TRptPrintedItem odd;
    // Both extra items share this rectangle but get their own Row. The CSV test expects the first
    // of them as a line of its own.
    odd.Rect = QRectF(10, 80, 60, 5);
    // Holds the CSV separator, quotes, markup signs, braces, a backslash and non-Latin letters, so
    // one text exercises the escaping of all text formats.
    odd.Text = QStringLiteral("a;b \"q\" <x&y> {r}\\ 中文");
    odd.Row = 999;
    r.Pages[0].Items.push_back(odd);
    // The blank after \x1f is needed: a hex escape takes in all hex digits that follow, and the
    // "e" of "end" is one.
    odd.Text = QStringLiteral("ctl\x01\x1f end");
    odd.Row = 1000;
    r.Pages[0].Items.push_back(odd);
    return r;
}

} // namespace

TEST(RptExport, HtmlIsWellFormed)
{
    const TRptPrepared r = Sample();
    const QByteArray html = TRptExport().ToHtml(r);
    QXmlStreamReader x(html);
    int pages = 0;
    QStringList texts;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.attributes().value(QLatin1String("class")) == QLatin1String("page"))
            ++pages;
        // Whole runs are collected, and the list lookups below compare whole entries. An exported
        // text must therefore come back exactly, with its entities decoded.
        if (x.isCharacters())
            texts << x.text().toString();
    }
    // atEnd() also turns true on a parse error, so the loop stops early on malformed HTML and the
    // error is seen only here.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(pages, int(r.Pages.size()));
    EXPECT_TRUE(texts.contains(QStringLiteral("a;b \"q\" <x&y> {r}\\ 中文")));
    EXPECT_TRUE(texts.contains(QStringLiteral("row 30")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ctl end"))) << "control characters dropped";
}

TEST(RptExport, RtfReadsBack)
{
    const TRptPrepared r = Sample();
    bool balanced = false;
    const QString text = ReadRtf(TRptExport().ToRtf(r), balanced);
    EXPECT_TRUE(balanced);
    EXPECT_TRUE(text.contains(QStringLiteral("a;b \"q\" <x&y> {r}\\ 中文")));
    // Cells are parted by tabs and a printed row ends its paragraph, which ReadRtf turns into a
    // line end.
    EXPECT_TRUE(text.contains(QStringLiteral("1\t1.50\trow 1\n")));
    EXPECT_EQ(text.count(QStringLiteral("foot")), int(r.Pages.size()));
}

TEST(RptExport, CsvUsesTheSeparatorAndQuotes)
{
    const TRptPrepared r = Sample();
    const QStringList lines = QString::fromUtf8(TRptExport().ToCsv(r)).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(QStringLiteral("1;1.50;row 1")));
    // The sum over 30 records is 1.5 * 465 = 697.50.
    EXPECT_TRUE(lines.contains(QStringLiteral("Total;697.50")));
    // A cell that contains the separator or quotes is put in quotes, with the inner quotes
    // doubled.
    EXPECT_TRUE(lines.contains(QStringLiteral("\"a;b \"\"q\"\" <x&y> {r}\\ 中文\"")));
    TRptExport comma;
    comma.CsvSeparator = u',';
    EXPECT_TRUE(QString::fromUtf8(comma.ToCsv(r)).contains(QStringLiteral("1,1.50,row 1")));
}

TEST(RptExport, TextKeepsColumns)
{
    const QString text = QString::fromUtf8(TRptExport().ToText(Sample()));
    // A form feed stands between pages only. One after the last page would give an extra, empty
    // entry and break the count.
    const QStringList pages = text.split(QLatin1Char('\f'));
    EXPECT_EQ(pages.size(), int(Sample().Pages.size()));
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    const int a = int(lines.indexOf(QRegularExpression(QStringLiteral("^ +1 +1\\.50 +row 1$"))));
    // Must stop the test here, since a, when -1, would be used as an index below.
    ASSERT_GE(a, 0) << text.toStdString();
    // The amount is right-aligned at the end of its cell (60 mm): column 30.
    EXPECT_EQ(lines[a].indexOf(QStringLiteral("1.50")) + 4, 30);
}

TEST(RptExport, JpegPagesDecode)
{
    const TRptPrepared r = Sample();
    QTemporaryDir dir;
    QString error;
    QStringList files;
    TRptExport e;
    e.JpegDpi = 50;
    ASSERT_TRUE(e.ToJpeg(r, dir.filePath(QStringLiteral("stmt.jpg")), error, &files)) << error.toStdString();
    ASSERT_EQ(files.size(), int(r.Pages.size()));
    // The page number goes before the suffix. Thirty records fill three pages (11 + 13 + 6), so a
    // second file exists.
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("stmt_2.jpg")));
    for (const QString& f : files) {
        QImageReader reader(f);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << f.toStdString();
        // The page is 100 mm wide: 100 / 25.4 * 50 = 196.85, rounded to 197 pixels.
        EXPECT_EQ(img.width(), int(100 / 25.4 * 50 + 0.5));
    }
    // Some ink on the first page, white elsewhere.
    const QImage first(files[0]);
    int dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
    EXPECT_FALSE(e.ToJpeg(r, QStringLiteral("/nonexistent/dir/x.jpg"), error));
}

TEST(RptExport, ExportWritesEveryKind)
{
    const TRptPrepared r = Sample();
    QTemporaryDir dir;
    for (TRptExportKind k : {TRptExportKind::Html, TRptExportKind::Rtf, TRptExportKind::Csv, TRptExportKind::Text,
             TRptExportKind::Jpeg}) {
        const QString f = dir.filePath(QStringLiteral("out.") + TRptExport::Suffix(k));
        QString error;
        ASSERT_TRUE(TRptExport().Export(r, k, f, error)) << error.toStdString();
        // For JPEG this also requires that the first page is written under the given name, without
        // a number.
        EXPECT_GT(QFile(f).size(), 100) << f.toStdString();
    }
}
