#include "UIniFile.h"

#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

bool SameName(QStringView a, QStringView b)
{
    // Case folding keeps each character's length, so names of other lengths
    // never match.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break in a written name or value would start a new line of the
// file, i.e. inject keys or sections; it becomes a blank.
QString OneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

bool UsableKey(const QString& key)
{
    return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('['))
        && !key.startsWith(QLatin1Char(';'));
}

QStringView SectionNameOf(QStringView trimmedLine)
{
    // "[name]": the text up to the last ']'; without one, the rest of the line.
    const qsizetype close = trimmedLine.lastIndexOf(QLatin1Char(']'));
    const qsizetype len = close > 0 ? close - 1 : trimmedLine.size() - 1;
    return trimmedLine.mid(1, len).trimmed();
}

// Names (of sections, of the keys of a section) are looked up one by one
// up to this many, through a hash table beyond.
constexpr size_t FewNames = 8;

// Equal for any two names SameName matches: each UTF-16 unit case-folded as
// the comparison folds it (surrogates, which fold as pairs, count alike).
size_t FoldedHash(QStringView name)
{
    size_t h = 14695981039346656037ull;
    for (const QChar ch : name) {
        const char16_t u = ch.isSurrogate() ? char16_t(0xD800) : QChar::toCaseFolded(ch.unicode());
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

} // namespace

TIniFile::TIniFile(const QString& FileName)
    : FFileName(FileName)
{
    Load();
}

void TIniFile::Load()
{
    FSections.clear();
    FLines.clear();
    FText.clear();
    TSection lead;
    lead.HasHeader = false;
    FSections.push_back(std::move(lead));
    if (FFileName.isEmpty())
        return;
    // Opened first: a file that opens needs no other look at the disk.
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!f.exists())
            return;
        FReadFailed = true;
        DebugLog(QStringLiteral("Ini file cannot be read: %1 (%2)").arg(FFileName, f.errorString()));
        return;
    }
    if (f.size() > MaxFileSize) {
        FReadFailed = true;
        DebugLog(QStringLiteral("Ini file too large, ignored: %1 (%2 bytes)").arg(FFileName).arg(f.size()));
        return;
    }
    // Read what the file holds: a read of MaxFileSize reserves all of it first.
    Parse(DecodeAnsi(f.read(qMin(f.size(), MaxFileSize))));
}

void TIniFile::Parse(const QString& Text)
{
    // Decoded before splitting: a GBK trail byte may be ']' or '['. Lines end
    // at CR LF, CR or LF; text after the last break is a line when not empty.
    FText = Text;
    const QStringView text(FText);
    const qsizetype n = text.size();
    FLines.reserve(size_t(text.count(QLatin1Char('\n')) + 1));
    FSections.reserve(size_t(text.count(QLatin1Char('[')) + 1));
    qsizetype nextLf = -1, nextCr = -1;
    for (qsizetype start = 0; start < n;) {
        if (nextLf < start)
            nextLf = text.indexOf(QLatin1Char('\n'), start);
        if (nextCr < start)
            nextCr = text.indexOf(QLatin1Char('\r'), start);
        if (nextLf < 0)
            nextLf = n;
        if (nextCr < 0)
            nextCr = n;
        const qsizetype end = qMin(nextLf, nextCr);
        const QStringView raw = text.sliced(start, end - start);
        const QStringView t = raw.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            FSections.back().Count = FLines.size() - FSections.back().First;
            const QStringView name = SectionNameOf(t);
            TSection sec;
            sec.NameAt = name.data() - text.data();
            sec.NameLen = name.size();
            sec.HeaderAt = start;
            sec.HeaderLen = raw.size();
            sec.First = FLines.size();
            FSections.push_back(std::move(sec));
        } else {
            TLine line;
            line.At = start;
            line.Len = raw.size();
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (!t.startsWith(QLatin1Char(';')) && eq > 0) {
                const QStringView key = t.left(eq).trimmed(), value = t.mid(eq + 1).trimmed();
                line.KeyAt = key.data() - raw.data();
                line.KeyLen = key.size();
                line.ValueAt = value.data() - raw.data();
                line.ValueLen = value.size();
            }
            FLines.push_back(std::move(line));
        }
        start = end + (end + 1 < n && end == nextCr && nextLf == end + 1 ? 2 : 1);
    }
    FSections.back().Count = FLines.size() - FSections.back().First;
    Reindex();
}

void TIniFile::Reindex()
{
    // Sections by name; each bucket lists its sections in file order.
    size_t named = 0;
    for (TSection& s : FSections)
        if (s.HasHeader) {
            s.Hash = FoldedHash(Name(s));
            ++named;
        }
    FSectionBuckets.clear();
    if (named > FewNames) {
        FSectionBuckets.assign(std::bit_ceil(named * 2), -1);
        const size_t mask = FSectionBuckets.size() - 1;
        for (size_t i = FSections.size(); i-- > 0;)
            if (FSections[i].HasHeader) {
                qsizetype& head = FSectionBuckets[FSections[i].Hash & mask];
                FSections[i].Next = head;
                head = qsizetype(i);
            }
    }
    // Each name's sections chained to the first of them, which counts their keys.
    for (size_t i = 0; i < FSections.size(); ++i) {
        TSection& s = FSections[i];
        s.Same = -1;
        s.KeyCount = 0;
        s.KeyBuckets.clear();
        if (!s.HasHeader)
            continue;
        s.FirstSame = FindSection(Name(s));
        TSection& first = FSections[size_t(s.FirstSame)];
        if (s.FirstSame != qsizetype(i))
            FSections[size_t(first.LastSame)].Same = qsizetype(i);
        first.LastSame = qsizetype(i);
        for (size_t l = s.First; l < s.First + s.Count; ++l)
            first.KeyCount += FLines[l].IsKey() ? 1 : 0;
    }
    // Key lines of a name with many keys by hash; from the last line up, so
    // each bucket lists its lines in file order.
    for (size_t i = 0; i < FSections.size(); ++i)
        if (FSections[i].HasHeader && FSections[i].FirstSame == qsizetype(i) && FSections[i].KeyCount > FewNames)
            FSections[i].KeyBuckets.assign(std::bit_ceil(FSections[i].KeyCount * 2), -1);
    for (size_t i = FSections.size(); i-- > 0;) {
        const TSection& s = FSections[i];
        if (!s.HasHeader)
            continue;
        TSection& first = FSections[size_t(s.FirstSame)];
        if (first.KeyBuckets.empty())
            continue;
        const size_t mask = first.KeyBuckets.size() - 1;
        for (size_t l = s.First + s.Count; l-- > s.First;) {
            TLine& line = FLines[l];
            if (!line.IsKey())
                continue;
            line.Hash = FoldedHash(Key(line));
            qsizetype& head = first.KeyBuckets[line.Hash & mask];
            line.Next = head;
            head = qsizetype(l);
        }
    }
}

qsizetype TIniFile::FindSection(QStringView Section) const
{
    if (FSectionBuckets.empty()) {
        for (size_t i = 0; i < FSections.size(); ++i)
            if (FSections[i].HasHeader && SameName(Name(FSections[i]), Section))
                return qsizetype(i);
        return -1;
    }
    const size_t hash = FoldedHash(Section);
    for (qsizetype i = FSectionBuckets[hash & (FSectionBuckets.size() - 1)]; i >= 0; i = FSections[size_t(i)].Next)
        if (FSections[size_t(i)].Hash == hash && SameName(Name(FSections[size_t(i)]), Section))
            return i;
    return -1;
}

const TIniFile::TLine* TIniFile::FindKey(qsizetype First, QStringView Key) const
{
    const TSection& first = FSections[size_t(First)];
    if (first.KeyBuckets.empty()) {
        for (qsizetype i = First; i >= 0; i = FSections[size_t(i)].Same) {
            const TSection& s = FSections[size_t(i)];
            for (size_t l = s.First; l < s.First + s.Count; ++l)
                if (FLines[l].IsKey() && SameName(this->Key(FLines[l]), Key))
                    return &FLines[l];
        }
        return nullptr;
    }
    const size_t hash = FoldedHash(Key);
    for (qsizetype l = first.KeyBuckets[hash & (first.KeyBuckets.size() - 1)]; l >= 0; l = FLines[size_t(l)].Next)
        if (FLines[size_t(l)].Hash == hash && SameName(this->Key(FLines[size_t(l)]), Key))
            return &FLines[size_t(l)];
    return nullptr;
}

const TIniFile::TLine* TIniFile::FindLine(QStringView Section, QStringView Ident) const
{
    const qsizetype first = FindSection(Section.trimmed());
    return first < 0 ? nullptr : FindKey(first, Ident.trimmed());
}

TIniFile::TLine* TIniFile::FindLine(QStringView Section, QStringView Ident)
{
    return const_cast<TLine*>(std::as_const(*this).FindLine(Section, Ident));
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const TLine* l = FindLine(Section, Ident);
    return l ? Value(*l).toString() : Default;
}

std::optional<int64_t> TIniFile::ParseInteger(const QString& Text)
{
    QString s = Text.trimmed();
    bool neg = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        neg = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (const QChar ch : s)
        if (!(ch.isDigit() && ch.unicode() < 0x80) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(ch)))
            return std::nullopt;
    bool ok = false;
    const qulonglong mag = s.toULongLong(&ok, base);
    const qulonglong limit = neg ? qulonglong(std::numeric_limits<int64_t>::max()) + 1 : qulonglong(std::numeric_limits<int64_t>::max());
    if (!ok || mag > limit)
        return std::nullopt;
    return neg ? int64_t(0 - mag) : int64_t(mag);
}

std::optional<double> TIniFile::ParseFloat(const QString& Text)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(Text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseInteger(Value(*l).toString()) : std::nullopt;
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return Default;
    return int(*v);
}

int64_t TIniFile::ReadInt64(const QString& Section, const QString& Ident, int64_t Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseInteger(Value(*l).toString()) : std::nullopt;
    return v ? *v : Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseFloat(Value(*l).toString()) : std::nullopt;
    return v ? *v : Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const QString sec = OneLine(Section);
    const QString key = OneLine(Ident);
    if (sec.isEmpty() || !UsableKey(key)) {
        DebugLog(QStringLiteral("Ini key refused: [%1] %2 in %3").arg(sec, key, FFileName));
        return;
    }
    const QString value = OneLine(Value);
    if (TLine* l = FindLine(sec, key)) {
        TLine line = TLine::KeyLine(Key(*l).toString(), value); // the key as the file spells it
        line.Hash = l->Hash;
        line.Next = l->Next;
        *l = std::move(line);
        return;
    }
    qsizetype at = FindSection(sec);
    if (at < 0) {
        TSection added;
        added.OwnName = sec;
        added.First = FLines.size();
        FSections.push_back(std::move(added));
        at = qsizetype(FSections.size() - 1);
    }
    TSection& s = FSections[size_t(at)];
    // New keys go after the last non-blank line, ahead of trailing blanks.
    size_t line = s.First + s.Count;
    while (line > s.First && Text(FLines[line - 1]).trimmed().isEmpty())
        --line;
    FLines.insert(FLines.begin() + qsizetype(line), TLine::KeyLine(key, value));
    ++s.Count;
    for (size_t i = size_t(at) + 1; i < FSections.size(); ++i)
        ++FSections[i].First;
    Reindex();
}

TIniFile::TLine TIniFile::TLine::KeyLine(const QString& key, const QString& value)
{
    TLine l;
    l.Own = key + QLatin1Char('=') + value;
    l.KeyLen = key.size();
    l.ValueAt = key.size() + 1;
    l.ValueLen = value.size();
    return l;
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSection(const QString& Section) const
{
    QStringList keys;
    const qsizetype first = FindSection(QStringView(Section).trimmed());
    // A key is listed where it first appears in the sections of that name.
    for (qsizetype i = first; i >= 0; i = FSections[size_t(i)].Same) {
        const TSection& s = FSections[size_t(i)];
        for (size_t l = s.First; l < s.First + s.Count; ++l)
            if (FLines[l].IsKey() && FindKey(first, Key(FLines[l])) == &FLines[l])
                keys << Key(FLines[l]).toString();
    }
    return keys;
}

void TIniFile::EraseSection(const QString& Section)
{
    const QString sec = Section.trimmed();
    std::vector<TSection> kept;
    std::vector<TLine> lines;
    kept.reserve(FSections.size());
    lines.reserve(FLines.size());
    for (TSection& s : FSections) {
        if (s.HasHeader && SameName(Name(s), sec))
            continue;
        const size_t first = lines.size();
        std::move(FLines.begin() + qsizetype(s.First), FLines.begin() + qsizetype(s.First + s.Count), std::back_inserter(lines));
        s.First = first;
        kept.push_back(std::move(s));
    }
    FSections = std::move(kept);
    FLines = std::move(lines);
    Reindex();
}

bool TIniFile::SectionExists(const QString& Section) const
{
    return FindSection(QStringView(Section).trimmed()) >= 0;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    return FindLine(Section, Ident) != nullptr;
}

QString TIniFile::Compose() const
{
    QString out;
    for (const TSection& s : FSections) {
        if (s.HasHeader && s.HeaderLen >= 0) {
            out += QStringView(FText).sliced(s.HeaderAt, s.HeaderLen);
            out += QStringLiteral("\r\n");
        } else if (s.HasHeader) {
            if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n\r\n")))
                out += QStringLiteral("\r\n");
            out += QLatin1Char('[');
            out += Name(s);
            out += QStringLiteral("]\r\n");
        }
        for (size_t l = s.First; l < s.First + s.Count; ++l) {
            out += Text(FLines[l]);
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

bool TIniFile::UpdateFile()
{
    if (FReadFailed) {
        // Writing would replace content that was never read.
        DebugLog(QStringLiteral("Ini file not written, it could not be read: %1").arg(FFileName));
        return false;
    }
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Ini file cannot be written: %1 (%2)").arg(FFileName, f.errorString()));
        return false;
    }
    f.write(EncodeAnsi(Compose()));
    if (!f.commit()) {
        DebugLog(QStringLiteral("Ini file cannot be written: %1 (%2)").arg(FFileName, f.errorString()));
        return false;
    }
    return true;
}

bool IniReadBool(const QString& FileName, const QString& Section, const QString& Key, bool Default)
{
    return TIniFile(FileName).ReadBool(Section, Key, Default);
}
