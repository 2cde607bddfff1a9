/*
 * Turns a prepared report into HTML, RTF, CSV, plain text or JPEG pages. Export picks the format:
 * the first four build the whole output in memory and hand it to WriteFile, while JPEG writes a
 * file for each page itself. HTML places every item at its printed position; RTF, CSV and text are
 * built line by line and go through Rows, which gathers the items of a page into lines. The report
 * is only read, and Rows returns pointers into it, so a page must stay unchanged while its rows
 * are in use.
 */
#include "URptExport.h"

#include "URptRender.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <map>

namespace {

using TRowItems = std::vector<const TRptPrintedItem*>;

// The rows of a page in print order, each left to right: the items of one
// printed band at the same height form a row.
std::vector<TRowItems> Rows(const TRptPreparedPage& Page)
{
    // Heights are rounded to tenths, so 20.04 and 19.96 share the key 200. With the row number
    // first in the key, two bands do not mix even at the same height, and the map yields the rows
    // in print order.
    std::map<std::pair<int, qint64>, TRowItems> byKey;
    for (const TRptPrintedItem& i : Page.Items)
        byKey[{i.Row, qRound64(i.Rect.y() * 10)}].push_back(&i);
    std::vector<TRowItems> rows;
    rows.reserve(byKey.size());
    for (auto& [key, items] : byKey) {
        std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->Rect.x() < b->Rect.x(); });
        rows.push_back(std::move(items));
    }
    return rows;
}

// XML cannot carry most control characters; text from the server may.
QString XmlText(const QString& s)
{
    QString r = s;
    r.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r'; });
    return r;
}

QString Mm(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString CssAlign(Qt::Alignment a)
{
    return a & Qt::AlignRight ? QStringLiteral("right") : (a & Qt::AlignHCenter ? QStringLiteral("center") : QStringLiteral("left"));
}

QByteArray RtfEscape(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN takes a signed 16-bit number; '?' for readers without Unicode.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

int Twips(double mm)
{
    // There are 1440 twips to an inch of 25.4 mm: 210 mm gives 11905.5, which becomes 11906.
    // Adding 0.5 before the cut rounds to the nearest for values from zero up.
    return int(mm * 1440.0 / 25.4 + 0.5);
}

// Display width in character cells: CJK and other wide characters take two.
int CellWidth(const QString& s)
{
    int w = 0;
    for (QChar c : s)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

QString CsvField(const QString& s, QChar sep)
{
    // Quotes are added only where a reader needs them: with ';' as separator, a;b becomes "a;b"
    // and 5" becomes "5""".
    if (!s.contains(sep) && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool WriteFile(const QString& FileName, const QByteArray& Data, QString& Error)
{
    QSaveFile f(FileName);
    // The order matters: the data goes to a temporary file and commit puts it in place of the old
    // one, so after a failed open or a short write the old file is still there.
    if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size() || !f.commit()) {
        Error = QStringLiteral("cannot write %1: %2").arg(FileName, f.errorString());
        return false;
    }
    return true;
}

} // namespace

QString TRptExport::Suffix(TRptExportKind Kind)
{
    switch (Kind) {
    case TRptExportKind::Html: return QStringLiteral("html");
    case TRptExportKind::Rtf: return QStringLiteral("rtf");
    case TRptExportKind::Csv: return QStringLiteral("csv");
    case TRptExportKind::Text: return QStringLiteral("txt");
    case TRptExportKind::Jpeg: return QStringLiteral("jpg");
    }
    return {};
}

QString TRptExport::FilterText(TRptExportKind Kind)
{
    switch (Kind) {
    case TRptExportKind::Html: return QStringLiteral("HTML (*.html *.htm)");
    case TRptExportKind::Rtf: return QStringLiteral("RTF (*.rtf)");
    case TRptExportKind::Csv: return QStringLiteral("CSV (*.csv)");
    case TRptExportKind::Text: return QStringLiteral("Text (*.txt)");
    case TRptExportKind::Jpeg: return QStringLiteral("JPEG (*.jpg *.jpeg)");
    }
    return {};
}

bool TRptExport::Export(const TRptPrepared& Report, TRptExportKind Kind, const QString& FileName, QString& Error) const
{
    switch (Kind) {
    case TRptExportKind::Html: return WriteFile(FileName, ToHtml(Report), Error);
    case TRptExportKind::Rtf: return WriteFile(FileName, ToRtf(Report), Error);
    case TRptExportKind::Csv: return WriteFile(FileName, ToCsv(Report), Error);
    case TRptExportKind::Text: return WriteFile(FileName, ToText(Report), Error);
    case TRptExportKind::Jpeg: return ToJpeg(Report, FileName, Error);
    }
    return false;
}

QByteArray TRptExport::ToHtml(const TRptPrepared& Report) const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    w.writeStartElement(QStringLiteral("html"));
    w.writeStartElement(QStringLiteral("head"));
    w.writeEmptyElement(QStringLiteral("meta"));
    w.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    w.writeTextElement(QStringLiteral("title"), XmlText(Report.Name));
    w.writeTextElement(QStringLiteral("style"),
        QStringLiteral(".page{position:relative;background:#fff;margin:8px auto;border:1px solid #999}"
                       ".t{position:absolute;overflow:hidden;white-space:pre-wrap;box-sizing:border-box}"
                       ".f{border:1px solid #000}"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("body"));
    for (const TRptPreparedPage& page : Report.Pages) {
        w.writeStartElement(QStringLiteral("div"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("style"),
            QStringLiteral("width:%1;height:%2").arg(Mm(Report.PageSize.width()), Mm(Report.PageSize.height())));
        for (const TRptPrintedItem& i : page.Items) {
            w.writeStartElement(QStringLiteral("div"));
            w.writeAttribute(QStringLiteral("class"), i.Frame ? QStringLiteral("t f") : QStringLiteral("t"));
            // Each arg call fills the lowest numbered places left, so the calls must keep this
            // order: four lengths, the size, then the texts. %8 is the whole bold rule or nothing.
            w.writeAttribute(QStringLiteral("style"),
                QStringLiteral("left:%1;top:%2;width:%3;height:%4;font-size:%5pt;text-align:%6;color:%7%8")
                    .arg(Mm(i.Rect.x()), Mm(i.Rect.y()), Mm(i.Rect.width()), Mm(i.Rect.height()))
                    .arg(i.Font.Size)
                    .arg(CssAlign(i.Align), i.Color.name(), i.Font.Bold ? QStringLiteral(";font-weight:bold") : QString()));
            w.writeCharacters(XmlText(i.Text));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

QByteArray TRptExport::ToRtf(const TRptPrepared& Report) const
{
    // The colour table's empty first entry is the automatic colour, so \cf1 is black and \cf2 red.
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Noto Sans CJK SC;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n";
    // Zero margins make the item positions, which count from the page edge, usable as indents and
    // tab stops.
    out += "\\paperw" + QByteArray::number(Twips(Report.PageSize.width())) + "\\paperh"
        + QByteArray::number(Twips(Report.PageSize.height())) + "\\margl0\\margr0\\margt0\\margb0\n";
    bool firstPage = true;
    for (const TRptPreparedPage& page : Report.Pages) {
        if (!firstPage)
            out += "\\page\n";
        firstPage = false;
        for (const TRowItems& row : Rows(page)) {
            // \pard drops the tab stops and indent of the row before, which would otherwise carry
            // over.
            out += "\\pard\\plain\\f0";
            // Each item after the first starts at a tab stop on its left edge.
            for (size_t k = 1; k < row.size(); ++k)
                out += "\\tx" + QByteArray::number(Twips(row[k]->Rect.x()));
            out += "\\li" + QByteArray::number(Twips(row.front()->Rect.x())) + ' ';
            for (size_t k = 0; k < row.size(); ++k) {
                const TRptPrintedItem& i = *row[k];
                if (k > 0)
                    out += "\\tab ";
                // \fs counts half points, so 10.5 pt gives 21. Any colour but red is written as
                // black. The braces end bold and colour with the item.
                out += "{\\fs" + QByteArray::number(int(i.Font.Size * 2)) + (i.Font.Bold ? "\\b" : "")
                    + (i.Color == QColor(Qt::red) ? "\\cf2" : "\\cf1") + ' ' + RtfEscape(i.Text) + '}';
            }
            out += "\\par\n";
        }
    }
    out += "}\n";
    return out;
}

QByteArray TRptExport::ToCsv(const TRptPrepared& Report) const
{
    QString out;
    for (const TRptPreparedPage& page : Report.Pages)
        for (const TRowItems& row : Rows(page)) {
            // A row has as many fields as it has items, page headers and footers come out as rows
            // too, and nothing marks the change of page.
            QStringList fields;
            for (const TRptPrintedItem* i : row)
                fields << CsvField(i->Text, CsvSeparator);
            out += fields.join(CsvSeparator) + QStringLiteral("\r\n");
        }
    return out.toUtf8();
}

QByteArray TRptExport::ToText(const TRptPrepared& Report) const
{
    constexpr double kCellMm = 2.0; // one character cell
    QString out;
    bool firstPage = true;
    for (const TRptPreparedPage& page : Report.Pages) {
        if (!firstPage)
            out += QLatin1Char('\f');
        firstPage = false;
        for (const TRowItems& row : Rows(page)) {
            QString line;
            int width = 0;
            for (const TRptPrintedItem* i : row) {
                QString text = i->Text;
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (text.isEmpty())
                    continue;
                // An item from 30 to 60 mm starts at column 15; right-aligned with a text 6 cells
                // wide it moves to 30 - 6 = 24. A text too wide for its item stays at column 15.
                int col = int(i->Rect.x() / kCellMm);
                if (i->Align & Qt::AlignRight)
                    col = std::max(col, int(i->Rect.right() / kCellMm) - CellWidth(text));
                // Once something is on the line at least one space follows, so a text that ran
                // past the next item's column pushes that item right instead of running into it.
                const int pad = width == 0 ? col : std::max(1, col - width);
                line += QString(pad, QLatin1Char(' ')) + text;
                width += pad + CellWidth(text);
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

bool TRptExport::ToJpeg(const TRptPrepared& Report, const QString& FileName, QString& Error, QStringList* Written) const
{
    const QFileInfo fi(FileName);
    for (int p = 0; p < int(Report.Pages.size()); ++p) {
        // After out/rep.jpg comes out/rep_2.jpg. completeBaseName cuts only the last suffix, so
        // out/a.b.jpg gives out/a.b_2.jpg.
        const QString name = p == 0
            ? FileName
            : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(p + 1) + (fi.suffix().isEmpty() ? QStringLiteral("jpg") : fi.suffix());
        const QImage img = RptRenderPage(Report, p, JpegDpi);
        QSaveFile f(name);
        QImageWriter writer(&f, "jpeg");
        writer.setQuality(JpegQuality);
        // Each page is committed on its own: when page 3 fails, the files of pages 1 and 2 stay
        // and are listed in Written.
        if (img.isNull() || !f.open(QIODevice::WriteOnly) || !writer.write(img) || !f.commit()) {
            Error = QStringLiteral("cannot write %1: %2").arg(name, writer.errorString());
            return false;
        }
        if (Written)
            *Written << name;
    }
    return true;
}
