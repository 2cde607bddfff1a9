/*
 * Holds chart indicators and moves them between three forms: objects, a line-based text and an XML
 * library. TIndicator's SetText and GetText convert the text form, with LineKind deciding what a
 * line means, and TIndPara does the same for one parameter line. TIndicators writes the library
 * with ToXml and reads it with FromXml, which fills a separate collection and takes it over after
 * a complete parse. LoadLibrary and SaveLibrary add the file access and share the remembered
 * LibraryFile. Two free functions read and write the plain list of default indicator names.
 */
#include "UIndicators.h"

#include "ToolsUtils.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Lines of program and remark end with CR LF; an XML reader hands back bare
// LF for literal line ends, so those are restored.
QString WithCrLf(const QString& s)
{
    // Text without an LF is returned as it is. Otherwise it is copied in pieces, with a CR put
    // before each LF that lacks one: "a", LF, "b" becomes "a", CR, LF, "b", while an existing CR
    // LF is not doubled.
    qsizetype lf = s.indexOf(QLatin1Char('\n'));
    if (lf < 0)
        return s;
    QString out;
    out.reserve(s.size() + 8);
    qsizetype from = 0;
    for (; lf >= 0; lf = s.indexOf(QLatin1Char('\n'), lf + 1)) {
        out += QStringView(s).sliced(from, lf - from);
        if (lf == 0 || s[lf - 1] != QLatin1Char('\r'))
            out += QLatin1Char('\r');
        from = lf; // the LF itself goes with the next piece
    }
    out += QStringView(s).sliced(from);
    return out;
}

QString HeaderLine(const char* key, const QString& value)
{
    // Both values go into one arg call, which fills the markers in a single pass; a "%2" inside
    // the first value would be replaced if the calls were chained.
    return QStringLiteral("%1:=%2;").arg(QLatin1String(key), value);
}

// Value between the first ":=" and the next ";" of a header line.
QString HeaderValue(const QString& line)
{
    QString rest = line, value;
    ExtractBetween(rest, QStringLiteral(":="), QStringLiteral(";"), value);
    return value;
}

// An empty property gets no element, and the reader then leaves that property of the new item
// alone.
void WriteIfSet(QXmlStreamWriter& w, const char* name, const QString& value)
{
    if (!value.isEmpty())
        w.writeTextElement(QLatin1String(name), value);
}

void ReadStrings(QXmlStreamReader& r, TRecord& rec)
{
    // r is on the record's start element.
    while (r.readNextStartElement()) {
        // The property is looked up before the text is read, because reading moves the reader on
        // and changes r.name(). The text of unknown elements is read too, which brings the reader
        // to their end.
        const TPropInfo* p = rec.Props().Find(r.name().toString());
        const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
        if (p && p->IsString())
            p->SetStr(rec, WithCrLf(text));
    }
}

// Adds one item for each child called itemName and skips other children. The clean-up afterwards
// runs from the last index down, so a deletion does not shift the items still to be visited.
template <class List, class Item> void ReadList(QXmlStreamReader& r, List& list, const char* itemName)
{
    // r is on the list's element; its own text (the class name) is ignored.
    while (!r.atEnd()) {
        r.readNext();
        // ReadStrings and skipCurrentElement both consume a child up to its end tag, so an end tag
        // seen here is the list's own.
        if (r.isEndElement())
            break;
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String(itemName))
            ReadStrings(r, *static_cast<Item*>(list.Add()));
        else
            r.skipCurrentElement();
    }
    // Items without a name are dropped.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (static_cast<Item*>(list.Items(i))->SName.isEmpty())
            list.Delete(i);
}

} // namespace

// ---- TIndPara ----

const TPropTable& TIndPara::StaticProps()
{
    // Built at the first call and then shared. ReadStrings finds properties by these names, so
    // they must match the element names that ToXml writes.
    static const TPropTable t {
        PropField<&TIndPara::SName>("SName"),
        PropField<&TIndPara::STitle>("STitle"),
        PropField<&TIndPara::VRangeS>("VRangeS"),
        PropField<&TIndPara::VRangeE>("VRangeE"),
        PropField<&TIndPara::Value>("Value"),
        PropField<&TIndPara::VDefault>("VDefault"),
        PropField<&TIndPara::Remark>("Remark"),
    };
    return t;
}

QString TIndPara::GetText() const
{
    // The order is range start, range end, default, current value: "N:=INPUT(1,100,14,20);" has
    // the default 14 and the value 20. Title and remark are not part of this line.
    return QStringLiteral("%1:=INPUT(%2,%3,%4,%5);").arg(SName, VRangeS, VRangeE, VDefault, Value);
}

// Reads back the line that GetText builds. The text form has no title, so the name serves as title
// too.
void TIndPara::SetText(const QString& Line)
{
    QString rest = Line, head;
    SplitAtSeparator(rest, QStringLiteral(":="), head);
    SName = head;
    STitle = SName;
    QString args;
    ExtractBetween(rest, QStringLiteral("("), QStringLiteral(")"), args);
    // Same order as the arguments in GetText; a change in one needs the same change in the other.
    QString* fields[] = { &VRangeS, &VRangeE, &VDefault, &Value };
    for (QString* f : fields)
        ExtractToken(args, QLatin1Char(','), *f);
}

TIndParas::TIndParas()
    : TCollectionEx(TCollectionItemClass::Of<TIndPara>())
{
}

// Ignores case and gives the first match, or nullptr when there is none.
TIndPara* TIndParas::FindByName(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->SName.compare(Name, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

// ---- TIndSerie ----

const TPropTable& TIndSerie::StaticProps()
{
    static const TPropTable t {
        PropField<&TIndSerie::SName>("SName"),
        PropField<&TIndSerie::STitle>("STitle"),
        PropField<&TIndSerie::SProgram>("SProgram"),
        PropField<&TIndSerie::Remark>("Remark"),
    };
    return t;
}

TIndSeries::TIndSeries()
    : TCollectionEx(TCollectionItemClass::Of<TIndSerie>())
{
}

void TIndSeries::SetItem(int Index, const TIndSerie& Value)
{
    // The item at Index stays the same object and takes over the values.
    Value.AssignTo(*GetItem(Index));
}

// ---- TIndicator ----

const TPropTable& TIndicator::StaticProps()
{
    static const TPropTable t {
        PropField<&TIndicator::GroupName>("GroupName"),
        PropField<&TIndicator::SName>("SName"),
        PropField<&TIndicator::STitle>("STitle"),
        PropField<&TIndicator::MainWin>("MainWin"),
        PropField<&TIndicator::SProgram>("SProgram"),
        PropField<&TIndicator::Remark>("Remark"),
    };
    return t;
}

TIndicator::TIndicator(TCollectionEx* Collection)
    : TCollectionItemEx(Collection)
{
}

void TIndicator::Assign(const TIndicator& Source)
{
    // Without this test an indicator assigned to itself would clear its own lists before copying
    // them.
    if (&Source == this)
        return;
    Source.AssignTo(*this);
    // The parameters and series are lists of their own, so they are emptied and rebuilt with a new
    // item for each source item.
    FParameters.Clear();
    for (int i = 0; i < Source.FParameters.Count(); ++i)
        Source.FParameters.GetItem(i)->AssignTo(*FParameters.AddPara());
    FSerieses.Clear();
    for (int i = 0; i < Source.FSerieses.Count(); ++i)
        Source.FSerieses.GetItem(i)->AssignTo(*FSerieses.AddSerie());
}

// The shorter text form: name, title, parameters and program, without group, window and remark.
QString TIndicator::GetProgramText() const
{
    QString s = HeaderLine("TECHNAME", SName) + kCrLf + HeaderLine("TECHTITLE", STitle) + kCrLf;
    for (int i = 0; i < FParameters.Count(); ++i)
        s += FParameters.GetItem(i)->GetText() + kCrLf;
    return s + SProgram + kCrLf;
}

QString TIndicator::GetText() const
{
    // TECHWIN is 0 for the main window and 1 otherwise, and SetText reads it the same way. A
    // program that already ends with CR LF is followed by a blank line here, which SetText skips.
    QString s = HeaderLine("TECHNAME", SName) + kCrLf + HeaderLine("TECHTITLE", STitle) + kCrLf
        + HeaderLine("TECHGROUP", GroupName) + kCrLf + QStringLiteral("TECHWIN:=%1;").arg(MainWin ? 0 : 1) + kCrLf;
    for (int i = 0; i < FParameters.Count(); ++i)
        s += FParameters.GetItem(i)->GetText() + kCrLf;
    return s + SProgram + kCrLf + Remark + kCrLf;
}

namespace {

enum class TTextLine { Empty, Group, Name, Title, Window, Remark, Program, Parameter };

// Which part of an indicator a trimmed line of the text form sets. The
// first matching rule wins; the searches are case-sensitive.
TTextLine LineKind(const QString& t)
{
    // The order matters: header words are looked for anywhere in the line and before the '*' test,
    // so a remark that contains TECHNAME counts as a name line. The '*' test comes before INPUT,
    // so a remark may mention INPUT. "N:=INPUT(1,100,14,20);" is a parameter, "A:=N+1;" is
    // program.
    if (t.isEmpty())
        return TTextLine::Empty;
    if (t.contains(QLatin1String("TECHGROUP")))
        return TTextLine::Group;
    if (t.contains(QLatin1String("TECHNAME")))
        return TTextLine::Name;
    if (t.contains(QLatin1String("TECHTITLE")))
        return TTextLine::Title;
    if (t.contains(QLatin1String("TECHWIN")))
        return TTextLine::Window;
    if (t.startsWith(QLatin1Char('*')))
        return TTextLine::Remark;
    if (!t.contains(QLatin1String("INPUT")))
        return TTextLine::Program;
    return TTextLine::Parameter;
}

QStringList TextLines(const QString& Text)
{
    // Accepts CR LF and bare LF alike. A line end at the very end of the text gives one more,
    // empty line.
    return QString(Text).replace(kCrLf, QStringLiteral("\n")).split(QLatin1Char('\n'));
}

} // namespace

void TIndicator::SetText(const QString& Text)
{
    // These parts are rebuilt from the text, and the series stay empty. Name, title, group and
    // window keep their old values when the text has no line for them.
    FParameters.Clear();
    FSerieses.Clear();
    Remark.clear();
    SProgram.clear();
    for (const QString& line : TextLines(Text)) {
        const QString t = TrimBlanks(line);
        switch (LineKind(t)) {
        case TTextLine::Empty: break;
        case TTextLine::Group: GroupName = HeaderValue(t); break;
        case TTextLine::Name: SName = HeaderValue(t); break;
        case TTextLine::Title: STitle = HeaderValue(t); break;
        case TTextLine::Window: {
            bool ok = false;
            const int v = HeaderValue(t).toInt(&ok);
            // A value that is not a number counts as 0, which means the main window.
            MainWin = (ok ? v : 0) == 0;
            break;
        }
        case TTextLine::Remark: Remark += t; Remark += kCrLf; break;
        // Program lines are gathered in their order without outer blanks, and each ends with CR
        // LF, wherever header or parameter lines stand between them.
        case TTextLine::Program: SProgram += t; SProgram += kCrLf; break;
        case TTextLine::Parameter: FParameters.AddPara()->SetText(t); break;
        }
    }
}

QString TIndicator::ProgramLines(const QString& Text)
{
    // Group and window lines are emptied but not removed, so the lines after them keep their
    // numbers. Trimming serves the test alone; lines that stay keep their blanks.
    QStringList lines = TextLines(Text);
    for (QString& line : lines) {
        const TTextLine kind = LineKind(TrimBlanks(line));
        if (kind == TTextLine::Group || kind == TTextLine::Window)
            line.clear();
    }
    return lines.join(kCrLf);
}

// ---- TIndicators ----

TIndicators::TIndicators()
    : TCollectionEx(TCollectionItemClass::Of<TIndicator>())
{
}

// The first match ignoring case, or -1. AddIndicator does not look for duplicates, so a later
// indicator of the same name is not found here.
int TIndicators::IndexOfName(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->SName.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TIndicator* TIndicators::FindByName(const QString& Name) const
{
    const int i = IndexOfName(Name);
    return i < 0 ? nullptr : GetItem(i);
}

TIndicator* TIndicators::AddIndicator(const QString& Name, const QString& Text)
{
    auto* ind = static_cast<TIndicator*>(Add());
    // Set before the text is read: a TECHNAME line in Text replaces Name, and without one Name
    // stays.
    ind->SName = Name;
    ind->SetText(Text);
    return ind;
}

void TIndicators::Assign(const TIndicators& Source)
{
    // Clear would otherwise empty the source as well.
    if (&Source == this)
        return;
    Clear();
    for (int i = 0; i < Source.Count(); ++i)
        static_cast<TIndicator*>(Add())->Assign(*Source.GetItem(i));
    // The file name is copied along with the items; FromXml has to work round this.
    LibraryFile = Source.LibraryFile;
}

QByteArray TIndicators::ToXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("StyleSheets"));
    w.writeStartElement(QStringLiteral("ChartIndicators"));
    for (int i = 0; i < Count(); ++i) {
        const TIndicator* ind = GetItem(i);
        w.writeStartElement(QStringLiteral("TIndicator"));
        WriteIfSet(w, "GroupName", ind->GroupName);
        WriteIfSet(w, "SName", ind->SName);
        WriteIfSet(w, "STitle", ind->STitle);
        // Written for both states, unlike the strings, which are left out when empty.
        w.writeTextElement(QStringLiteral("MainWin"), ind->MainWin ? QStringLiteral("True") : QStringLiteral("False"));
        WriteIfSet(w, "SProgram", ind->SProgram);
        WriteIfSet(w, "Remark", ind->Remark);

        w.writeStartElement(QStringLiteral("Parameters"));
        // The class name in brackets is plain text inside the list element; ReadList passes over
        // it.
        w.writeCharacters(QStringLiteral("(%1)").arg(ind->Parameters().ClassName()));
        for (int k = 0; k < ind->Parameters().Count(); ++k) {
            const TIndPara* p = ind->Parameters().GetItem(k);
            w.writeStartElement(QStringLiteral("TIndPara"));
            WriteIfSet(w, "SName", p->SName);
            WriteIfSet(w, "STitle", p->STitle);
            WriteIfSet(w, "VRangeS", p->VRangeS);
            WriteIfSet(w, "VRangeE", p->VRangeE);
            WriteIfSet(w, "Value", p->Value);
            WriteIfSet(w, "VDefault", p->VDefault);
            WriteIfSet(w, "Remark", p->Remark);
            w.writeEndElement();
        }
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("Serieses"));
        w.writeCharacters(QStringLiteral("(%1)").arg(ind->Serieses().ClassName()));
        for (int k = 0; k < ind->Serieses().Count(); ++k) {
            const TIndSerie* s = ind->Serieses().GetItem(k);
            w.writeStartElement(QStringLiteral("TIndSerie"));
            WriteIfSet(w, "SName", s->SName);
            WriteIfSet(w, "STitle", s->STitle);
            WriteIfSet(w, "SProgram", s->SProgram);
            WriteIfSet(w, "Remark", s->Remark);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement(); // TIndicator
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Replaces the whole collection on success and leaves it untouched on failure. An empty
// ChartIndicators element is a success and gives an empty collection.
bool TIndicators::FromXml(const QByteArray& Xml)
{
    QXmlStreamReader r(Xml);
    if (!r.readNextStartElement())
        return false;
    // Filled in place of this collection, so an error halfway through the XML costs nothing that
    // was loaded before.
    TIndicators parsed;
    bool found = false;
    while (r.readNextStartElement()) {
        // The first ChartIndicators element counts; later ones and other children of the root are
        // skipped.
        if (r.name() != QLatin1String("ChartIndicators") || found) {
            r.skipCurrentElement();
            continue;
        }
        found = true;
        while (r.readNextStartElement()) {
            // The element's name is not tested: each child of ChartIndicators becomes an
            // indicator.
            auto* ind = static_cast<TIndicator*>(parsed.Add());
            while (r.readNextStartElement()) {
                // A view into the reader, valid until the reader moves on; the branches below use
                // it before they read further.
                const QStringView name = r.name();
                if (name == QLatin1String("Parameters"))
                    ReadList<TIndParas, TIndPara>(r, ind->Parameters(), "TIndPara");
                else if (name == QLatin1String("Serieses"))
                    ReadList<TIndSeries, TIndSerie>(r, ind->Serieses(), "TIndSerie");
                else if (name == QLatin1String("MainWin"))
                    ind->MainWin = r.readElementText().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                else if (const TPropInfo* p = ind->Props().Find(name.toString()); p && p->IsString())
                    p->SetStr(*ind, WithCrLf(r.readElementText(QXmlStreamReader::IncludeChildElements)));
                else
                    r.skipCurrentElement();
            }
        }
    }
    // Malformed or cut-off XML ends the loops early and shows up only here, so this test must come
    // before the takeover.
    if (r.hasError() || !found) {
        if (r.hasError())
            DebugLog(QStringLiteral("Indicator library not read: %1").arg(r.errorString()));
        return false;
    }
    // Assign also copies LibraryFile, which was not set in the parsed collection, so the current
    // name is saved and put back.
    const QString keep = LibraryFile;
    Assign(parsed);
    LibraryFile = keep;
    return true;
}

bool TIndicators::LoadLibrary(const QString& FileName)
{
    // The name is remembered even when loading then fails, and a later SaveLibrary without a name
    // writes to it. An empty FileName reloads the remembered library.
    if (!FileName.isEmpty())
        LibraryFile = FileName;
    QFile f(LibraryFile);
    if (LibraryFile.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    return FromXml(f.readAll());
}

bool TIndicators::SaveLibrary(const QString& FileName) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed save
    // leaves the old library in place. Saving under another name does not change LibraryFile.
    QSaveFile f(FileName.isEmpty() ? LibraryFile : FileName);
    if (!f.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Indicator library not saved: %1").arg(f.errorString()));
        return false;
    }
    f.write(ToXml());
    // A failed write also makes commit return false, so the result of write needs no test of its
    // own.
    return f.commit();
}

// A file that cannot be opened and one without names both end in the single name "MA". Empty lines
// are dropped; blanks around a name are kept.
QStringList LoadDefaultIndicatorNames(const QString& FileName)
{
    QStringList names;
    QFile f(FileName);
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = DecodeAnsi(f.readAll());
        // Taken by value, since a CR left at the end by the split is cut off the line.
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                names << line;
        }
    }
    if (names.isEmpty())
        names << QStringLiteral("MA");
    return names;
}

// Writes one name per line in the form the loader reads. An empty list gives an empty file, which
// loads as "MA".
bool SaveDefaultIndicatorNames(const QString& FileName, const QStringList& Names)
{
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& n : Names)
        f.write(EncodeAnsi(n + kCrLf));
    return f.commit();
}
