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

QString SectionNameOf(QStringView trimmedLine)
{
    // "[name]": the text up to the last ']'; without one, the rest of the line.
    const qsizetype close = trimmedLine.lastIndexOf(QLatin1Char(']'));
    const qsizetype len = close > 0 ? close - 1 : trimmedLine.size() - 1;
    return trimmedLine.mid(1, len).trimmed().toString();
}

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
    FText.clear();
    FSections.push_back(TSection { QString(), false, QString(), {}, {} });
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
    struct TSpan {
        qsizetype At, Len;
        bool Header;
    };
    std::vector<TSpan> lines;
    lines.reserve(size_t(text.count(QLatin1Char('\n')) + 1));
    std::vector<size_t> headers; // each section's lines are counted first, so its list is made once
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
        const bool header = text.sliced(start, end - start).trimmed().startsWith(QLatin1Char('['));
        if (header)
            headers.push_back(lines.size());
        lines.push_back({ start, end - start, header });
        start = end + (end + 1 < n && end == nextCr && nextLf == end + 1 ? 2 : 1);
    }
    headers.push_back(lines.size());
    FSections.back().Lines.reserve(headers.front());
    size_t next = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringView raw = text.sliced(lines[i].At, lines[i].Len);
        const QStringView t = raw.trimmed();
        if (lines[i].Header) {
            ++next;
            IndexKeys(FSections.back());
            FSections.push_back(TSection { SectionNameOf(t), true, raw.toString(), {}, {} });
            FSections.back().Lines.reserve(headers[next] - i - 1);
            continue;
        }
        TLine line;
        line.At = lines[i].At;
        line.Len = lines[i].Len;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (!t.startsWith(QLatin1Char(';')) && eq > 0) {
            const QStringView key = t.left(eq).trimmed(), value = t.mid(eq + 1).trimmed();
            line.KeyAt = key.data() - raw.data();
            line.KeyLen = key.size();
            line.ValueAt = value.data() - raw.data();
            line.ValueLen = value.size();
        }
        FSections.back().Lines.push_back(std::move(line));
    }
    IndexKeys(FSections.back());
}

void TIniFile::IndexKeys(TSection& s) const
{
    size_t keys = 0;
    for (TLine& l : s.Lines)
        if (l.IsKey()) {
            l.Hash = FoldedHash(Key(l));
            ++keys;
        }
    s.Buckets.clear();
    s.KeyCount = keys;
    if (keys == 0)
        return;
    s.Buckets.assign(std::bit_ceil(keys * 2), -1);
    const size_t mask = s.Buckets.size() - 1;
    // From the last line up, so each bucket lists its lines in file order.
    for (size_t i = s.Lines.size(); i-- > 0;) {
        TLine& l = s.Lines[i];
        if (!l.IsKey())
            continue;
        qsizetype& head = s.Buckets[l.Hash & mask];
        l.Next = head;
        head = qsizetype(i);
    }
}

const TIniFile::TLine* TIniFile::FindKey(const TSection& s, QStringView Key, size_t Hash) const
{
    if (s.Buckets.empty())
        return nullptr;
    for (qsizetype i = s.Buckets[Hash & (s.Buckets.size() - 1)]; i >= 0;) {
        const TLine& l = s.Lines[size_t(i)];
        if (l.Hash == Hash && SameName(this->Key(l), Key))
            return &l;
        i = l.Next;
    }
    return nullptr;
}

const TIniFile::TLine* TIniFile::FindLine(QStringView Section, QStringView Ident) const
{
    const QStringView key = Ident.trimmed();
    const QStringView sec = Section.trimmed();
    const size_t hash = FoldedHash(key);
    for (const TSection& s : FSections) {
        if (!s.HasHeader || !SameName(s.Name, sec))
            continue;
        if (const TLine* l = FindKey(s, key, hash))
            return l;
    }
    return nullptr;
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

TIniFile::TSection& TIniFile::SectionForWrite(const QString& Section)
{
    for (TSection& s : FSections)
        if (s.HasHeader && SameName(s.Name, Section))
            return s;
    FSections.push_back(TSection { Section, true, QString(), {}, {} });
    return FSections.back();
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
    TSection& s = SectionForWrite(sec);
    // New keys go after the last non-blank line, ahead of trailing blanks.
    auto at = s.Lines.end();
    while (at != s.Lines.begin() && Text(*std::prev(at)).trimmed().isEmpty())
        --at;
    const size_t line = size_t(at - s.Lines.begin());
    s.Lines.insert(at, TLine::KeyLine(key, value));
    // Only blanks follow it, so no indexed line moves: the new one goes to
    // the end of its bucket, unless the table is due to grow.
    if (s.Buckets.size() < 2 * (s.KeyCount + 1)) {
        IndexKeys(s);
        return;
    }
    TLine& added = s.Lines[line];
    added.Hash = FoldedHash(key);
    qsizetype* link = &s.Buckets[added.Hash & (s.Buckets.size() - 1)];
    while (*link >= 0)
        link = &s.Lines[size_t(*link)].Next;
    *link = qsizetype(line);
    ++s.KeyCount;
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
    const QString sec = Section.trimmed();
    for (const TSection& s : FSections) {
        if (!s.HasHeader || !SameName(s.Name, sec))
            continue;
        // A key is listed where it first appears in the sections of that name.
        for (const TLine& l : s.Lines)
            if (l.IsKey() && FindLine(sec, Key(l)) == &l)
                keys << Key(l).toString();
    }
    return keys;
}

void TIniFile::EraseSection(const QString& Section)
{
    const QString sec = Section.trimmed();
    std::erase_if(FSections, [&](const TSection& s) { return s.HasHeader && SameName(s.Name, sec); });
}

bool TIniFile::SectionExists(const QString& Section) const
{
    const QString sec = Section.trimmed();
    for (const TSection& s : FSections)
        if (s.HasHeader && SameName(s.Name, sec))
            return true;
    return false;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    return FindLine(Section, Ident) != nullptr;
}

QString TIniFile::Compose() const
{
    QString out;
    for (const TSection& s : FSections) {
        if (s.HasHeader && !s.Header.isEmpty()) {
            out += s.Header + QStringLiteral("\r\n");
        } else if (s.HasHeader) {
            if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n\r\n")))
                out += QStringLiteral("\r\n");
            out += QLatin1Char('[') + s.Name + QStringLiteral("]\r\n");
        }
        for (const TLine& l : s.Lines) {
            out += Text(l);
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
