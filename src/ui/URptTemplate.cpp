/*
 * Reads, checks and writes report templates as XML. Loading runs in a fixed order on a temporary
 * template: TReader fills it from the XML, Validate checks the sizes, Compile parses the item
 * texts, and only then does it replace the current one. Saving writes the elements and attributes
 * that TReader understands, so the two sides must be changed together. Numbers use the C locale in
 * both directions, which keeps files portable between desktops.
 */
#include "URptTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

struct TKindName {
    TRptBandKind Kind;
    const char* Name;
};

// Serves both KindName and KindFromName, so one entry covers saving and loading. The names are
// part of the file format: renaming one makes existing files fail with an unknown band kind.
constexpr TKindName kKinds[] = {
    {TRptBandKind::Title, "title"}, {TRptBandKind::PageHeader, "pageheader"}, {TRptBandKind::Header, "header"},
    {TRptBandKind::Data, "data"}, {TRptBandKind::Footer, "footer"}, {TRptBandKind::Summary, "summary"},
    {TRptBandKind::PageFooter, "pagefooter"},
};

// Ten significant digits, with no trailing zeros: 297.0 is written as 297 and 12.5 as 12.5.
QString Num(double v)
{
    return QString::number(v, 'g', 10);
}

// A missing or empty attribute is no error and leaves out untouched, so callers must put the
// default there first. Text that is no number, non-finite values and magnitudes above 100000 fail
// with a message, and out keeps its value then too.
bool ReadNum(const QXmlStreamAttributes& a, const char* name, double& out, QString& error)
{
    const QString s = a.value(QLatin1String(name)).toString();
    if (s.isEmpty())
        return true;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e5) {
        error = QStringLiteral("bad number in attribute %1: \"%2\"").arg(QLatin1String(name), s.left(40));
        return false;
    }
    out = v;
    return true;
}

// Writes the horizontal word first, then the vertical one, such as "right top". Left and middle
// are the fallbacks when no other flag is set.
QString AlignName(Qt::Alignment a)
{
    QString h = a & Qt::AlignRight ? QStringLiteral("right") : (a & Qt::AlignHCenter ? QStringLiteral("center") : QStringLiteral("left"));
    QString v = a & Qt::AlignTop ? QStringLiteral("top") : (a & Qt::AlignBottom ? QStringLiteral("bottom") : QStringLiteral("middle"));
    return h + QLatin1Char(' ') + v;
}

Qt::Alignment AlignFromName(const QString& s)
{
    // "left" and "middle" match no branch below and simply leave these defaults, as does an
    // unknown word. Order does not matter, because each word affects one direction: "top right"
    // equals "right top". If two words name the same direction, the last one wins.
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    for (const QString& w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("right")) h = Qt::AlignRight;
        else if (w == QLatin1String("center")) h = Qt::AlignHCenter;
        else if (w == QLatin1String("top")) v = Qt::AlignTop;
        else if (w == QLatin1String("bottom")) v = Qt::AlignBottom;
    }
    return h | v;
}

// An absent attribute reads as false, which is why SaveToXml can leave out flags that are not set.
bool Flag(const QXmlStreamAttributes& a, const char* name)
{
    const auto v = a.value(QLatin1String(name));
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// Walks the XML forward once and fills the template it was given, which may be left half filled on
// failure. Each element's method must read up to the end of its own element, because the calling
// loop expects the next start element to be a sibling. FT is a reference, so the template must
// outlive the reader.
class TReader final {
public:
    TReader(const QByteArray& xml, TRptTemplate& t) : FXml(xml), FT(t) { }

    bool Run(QString& error)
    {
        if (!FXml.readNextStartElement() || FXml.name() != QLatin1String("report"))
            return Fail(error, QStringLiteral("not a report template"));
        FT.Name = FXml.attributes().value(QLatin1String("name")).toString();
        while (FXml.readNextStartElement()) {
            const auto n = FXml.name();
            bool ok = n == QLatin1String("page") ? Page(error)
                : n == QLatin1String("variable") ? Variable()
                : n == QLatin1String("band") ? Band(error)
                : Fail(error, QStringLiteral("unknown element <%1>").arg(n.toString().left(40)));
            if (!ok)
                return false;
        }
        // The loop ends in the same way at the closing tag and at malformed XML, so the reader's
        // error state has to tell them apart.
        if (FXml.hasError())
            return Fail(error, FXml.errorString());
        return true;
    }

private:
    // Always returns false, so a caller can report and leave in one statement. The message gains
    // the reader's current line number.
    bool Fail(QString& error, const QString& msg)
    {
        error = QStringLiteral("%1 (line %2)").arg(msg).arg(FXml.lineNumber());
        return false;
    }

    bool Page(QString& error)
    {
        const auto a = FXml.attributes();
        // Values are read straight into the template's page setup, so attributes that are absent
        // keep its defaults. The ranges are checked later by Validate.
        TRptPageSetup& p = FT.Page;
        if (!ReadNum(a, "width", p.Width, error) || !ReadNum(a, "height", p.Height, error) || !ReadNum(a, "left", p.Left, error)
            || !ReadNum(a, "top", p.Top, error) || !ReadNum(a, "right", p.Right, error) || !ReadNum(a, "bottom", p.Bottom, error))
            return false;
        // Moves past the element's end, ignoring any content, as the loop in Run requires.
        FXml.skipCurrentElement();
        return true;
    }

    bool Variable()
    {
        const auto a = FXml.attributes();
        FT.Variables.push_back({a.value(QLatin1String("name")).toString(), a.value(QLatin1String("value")).toString()});
        FXml.skipCurrentElement();
        return true;
    }

    bool Band(QString& error)
    {
        // Checked before the band is read, so exactly kRptMaxBands bands are accepted and the next
        // one fails.
        if (int(FT.Bands.size()) >= kRptMaxBands)
            return Fail(error, QStringLiteral("too many bands"));
        const auto a = FXml.attributes();
        TRptBand b;
        if (!TRptTemplate::KindFromName(a.value(QLatin1String("kind")).toString(), b.Kind))
            return Fail(error, QStringLiteral("unknown band kind \"%1\"").arg(a.value(QLatin1String("kind")).toString().left(40)));
        b.Name = a.value(QLatin1String("name")).toString();
        b.DataSource = a.value(QLatin1String("source")).toString();
        if (!ReadNum(a, "height", b.Height, error))
            return false;
        // Ends at the band's closing tag. On malformed XML it ends too, and the error then
        // surfaces in Run after its own loop stops.
        while (FXml.readNextStartElement()) {
            if (FXml.name() != QLatin1String("text"))
                return Fail(error, QStringLiteral("unknown element <%1> in a band").arg(FXml.name().toString().left(40)));
            // FItems is never reset between bands, so the limit holds for the whole template and
            // not for one band.
            if (++FItems > kRptMaxItems)
                return Fail(error, QStringLiteral("too many items"));
            TRptItem item;
            if (!Item(item, error))
                return false;
            b.Items.push_back(std::move(item));
        }
        FT.Bands.push_back(std::move(b));
        return true;
    }

    bool Item(TRptItem& item, QString& error)
    {
        const auto a = FXml.attributes();
        item.Name = a.value(QLatin1String("name")).toString();
        // Defaults for absent attributes: an item without any geometry is 20 x 5 mm at the band's
        // top-left corner.
        double x = 0, y = 0, w = 20, h = 5;
        if (!ReadNum(a, "x", x, error) || !ReadNum(a, "y", y, error) || !ReadNum(a, "w", w, error) || !ReadNum(a, "h", h, error)
            || !ReadNum(a, "size", item.Font.Size, error))
            return false;
        item.Rect = QRectF(x, y, w, h);
        // Without the attribute the font's default family stays; assigning unconditionally would
        // blank it.
        if (a.hasAttribute(QLatin1String("font")))
            item.Font.Family = a.value(QLatin1String("font")).toString();
        item.Font.Bold = Flag(a, "bold");
        item.Font.Italic = Flag(a, "italic");
        item.Frame = Flag(a, "frame");
        item.Align = AlignFromName(a.value(QLatin1String("align")).toString());
        // Also consumes the closing tag, so the loop in Band continues with the next item. A
        // nested element raises a reader error, which the check below turns into a failed load.
        item.Text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (FXml.hasError())
            return Fail(error, FXml.errorString());
        return true;
    }

    QXmlStreamReader FXml;
    TRptTemplate& FT;
    int FItems = 0;
};

} // namespace

QString TRptTemplate::KindName(TRptBandKind Kind)
{
    for (const TKindName& k : kKinds)
        if (k.Kind == Kind)
            return QLatin1String(k.Name);
    return {};
}

// Ignores case, so "PageHeader" matches "pageheader". Kind is left as it was when the name is
// unknown.
bool TRptTemplate::KindFromName(const QString& Name, TRptBandKind& Kind)
{
    for (const TKindName& k : kKinds)
        if (Name.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0) {
            Kind = k.Kind;
            return true;
        }
    return false;
}

bool TRptTemplate::LoadFromXml(const QByteArray& Xml, QString& Error)
{
    if (Xml.size() > kRptMaxFileSize) {
        Error = QStringLiteral("template too large");
        return false;
    }
    // Works on a temporary, so any failure leaves this template as it was. The chain below stops
    // at the first step that fails, and Error holds that step's message.
    TRptTemplate t;
    if (!TReader(Xml, t).Run(Error) || !t.Validate(Error) || !t.Compile(Error))
        return false;
    *this = std::move(t);
    return true;
}

bool TRptTemplate::LoadFromFile(const QString& FileName, QString& Error)
{
    QFile f(FileName);
    if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot open %1: %2").arg(FileName, f.errorString());
        return false;
    }
    // Refuses an oversized file before reading it into memory.
    if (f.size() > kRptMaxFileSize) {
        Error = QStringLiteral("template too large");
        return false;
    }
    // Asks for one byte more than the limit: if the file grew after the size check, LoadFromXml
    // still sees that it is too large instead of parsing a cut-off text.
    return LoadFromXml(f.read(kRptMaxFileSize + 1), Error);
}

bool TRptTemplate::IsTemplateFile(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return true; // ours or not, the load says why it cannot be read
    // Looks no further than the root element, so true does not mean that the template will load.
    // An empty file or one that is not XML gives false.
    QXmlStreamReader x(f.read(kRptMaxFileSize + 1));
    return x.readNextStartElement() && x.name() == QLatin1String("report");
}

QByteArray TRptTemplate::SaveToXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The added indentation lies between elements, where the reader skips it, and not inside an
    // item's text.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), Name);
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // Attributes written after an empty element still belong to it until the next element starts,
    // so they must follow directly.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), Num(Page.Width));
    w.writeAttribute(QStringLiteral("height"), Num(Page.Height));
    w.writeAttribute(QStringLiteral("left"), Num(Page.Left));
    w.writeAttribute(QStringLiteral("top"), Num(Page.Top));
    w.writeAttribute(QStringLiteral("right"), Num(Page.Right));
    w.writeAttribute(QStringLiteral("bottom"), Num(Page.Bottom));
    // The compiled texts are not saved; loading builds them again from each item's text.
    for (const TRptVariable& v : Variables) {
        w.writeEmptyElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("name"), v.Name);
        w.writeAttribute(QStringLiteral("value"), v.Value);
    }
    for (const TRptBand& b : Bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("kind"), KindName(b.Kind));
        w.writeAttribute(QStringLiteral("name"), b.Name);
        w.writeAttribute(QStringLiteral("height"), Num(b.Height));
        if (!b.DataSource.isEmpty())
            w.writeAttribute(QStringLiteral("source"), b.DataSource);
        for (const TRptItem& i : b.Items) {
            w.writeStartElement(QStringLiteral("text"));
            w.writeAttribute(QStringLiteral("name"), i.Name);
            w.writeAttribute(QStringLiteral("x"), Num(i.Rect.x()));
            w.writeAttribute(QStringLiteral("y"), Num(i.Rect.y()));
            w.writeAttribute(QStringLiteral("w"), Num(i.Rect.width()));
            w.writeAttribute(QStringLiteral("h"), Num(i.Rect.height()));
            w.writeAttribute(QStringLiteral("font"), i.Font.Family);
            w.writeAttribute(QStringLiteral("size"), Num(i.Font.Size));
            if (i.Font.Bold)
                w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
            if (i.Font.Italic)
                w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
            if (i.Frame)
                w.writeAttribute(QStringLiteral("frame"), QStringLiteral("1"));
            w.writeAttribute(QStringLiteral("align"), AlignName(i.Align));
            w.writeCharacters(i.Text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool TRptTemplate::SaveToFile(const QString& FileName, QString& Error) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing template intact.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(SaveToXml()) < 0 || !f.commit()) {
        Error = QStringLiteral("cannot write %1: %2").arg(FileName, f.errorString());
        return false;
    }
    return true;
}

// Parses each item's text into the form used for evaluation. The result reflects the text at the
// time of this call, so a changed text needs another Compile. A failure stops at the first bad
// item, with earlier items already updated; LoadFromXml hides this by compiling a temporary.
bool TRptTemplate::Compile(QString& Error)
{
    for (TRptBand& b : Bands)
        for (TRptItem& i : b.Items) {
            auto t = std::make_shared<TRptText>();
            if (!t->Compile(i.Text, Error)) {
                // The prefix names the band and the item, so the message points to the faulty
                // text. All three values are filled in at once, so a percent sign in one of them
                // is not taken for a placeholder.
                Error = QStringLiteral("%1.%2: %3").arg(b.Name, i.Name, Error);
                return false;
            }
            i.Compiled = std::move(t);
        }
    return true;
}

bool TRptTemplate::Validate(QString& Error) const
{
    const TRptPageSetup& p = Page;
    // The area left inside the margins, in millimetres: 210 x 297 with margins of 10 gives 190 x
    // 277, and bands may then be up to 138.5 high.
    const double bodyW = p.Width - p.Left - p.Right, bodyH = p.Height - p.Top - p.Bottom;
    if (p.Width < 20 || p.Height < 20 || p.Width > 2000 || p.Height > 2000 || p.Left < 0 || p.Top < 0 || p.Right < 0
        || p.Bottom < 0 || bodyW < 10 || bodyH < 10) {
        Error = QStringLiteral("bad page format");
        return false;
    }
    for (const TRptBand& b : Bands) {
        // Every band must fit on an empty page, or pagination could not end.
        if (!(b.Height > 0) || b.Height > bodyH / 2) {
            Error = QStringLiteral("band %1: bad height").arg(b.Name);
            return false;
        }
        // Zero width or height is accepted, negative is not. The negated font test also rejects
        // NaN.
        for (const TRptItem& i : b.Items)
            if (i.Rect.width() < 0 || i.Rect.height() < 0 || !(i.Font.Size >= 1 && i.Font.Size <= 200)) {
                Error = QStringLiteral("item %1.%2: bad size").arg(b.Name, i.Name);
                return false;
            }
    }
    return true;
}
