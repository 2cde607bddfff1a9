#include "UIniFile.h"

#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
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

QString SectionNameOf(const QString& trimmedLine)
{
    // "[name]": the text up to the last ']'; without one, the rest of the line.
    const qsizetype close = trimmedLine.lastIndexOf(QLatin1Char(']'));
    const qsizetype len = close > 0 ? close - 1 : trimmedLine.size() - 1;
    return trimmedLine.mid(1, len).trimmed();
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
    FSections.push_back(TSection { QString(), false, QString(), {} });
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
    // Decoded before splitting: a GBK trail byte may be ']' or '['.
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Each section's lines are counted first, so its list is made once.
    std::vector<qsizetype> headers;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (QStringView(lines[i]).trimmed().startsWith(QLatin1Char('[')))
            headers.push_back(i);
    headers.push_back(lines.size());
    FSections.back().Lines.reserve(size_t(headers.front()));
    size_t next = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& raw = lines[i];
        const QStringView t = QStringView(raw).trimmed();
        if (i == headers[next]) {
            ++next;
            FSections.push_back(TSection { SectionNameOf(t.toString()), true, std::move(raw), {} });
            FSections.back().Lines.reserve(size_t(headers[next] - i - 1));
            continue;
        }
        TLine line;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (!t.startsWith(QLatin1Char(';')) && eq > 0) {
            const QStringView key = t.left(eq).trimmed(), value = t.mid(eq + 1).trimmed();
            line.KeyAt = key.data() - raw.constData();
            line.KeyLen = key.size();
            line.ValueAt = value.data() - raw.constData();
            line.ValueLen = value.size();
        }
        line.Text = std::move(raw);
        FSections.back().Lines.push_back(std::move(line));
    }
}

const TIniFile::TLine* TIniFile::FindLine(const QString& Section, const QString& Ident) const
{
    const QString key = Ident.trimmed();
    const QString sec = Section.trimmed();
    for (const TSection& s : FSections) {
        if (!s.HasHeader || !SameName(s.Name, sec))
            continue;
        for (const TLine& l : s.Lines)
            if (l.IsKey() && SameName(l.Key(), key))
                return &l;
    }
    return nullptr;
}

TIniFile::TLine* TIniFile::FindLine(const QString& Section, const QString& Ident)
{
    return const_cast<TLine*>(std::as_const(*this).FindLine(Section, Ident));
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const TLine* l = FindLine(Section, Ident);
    return l ? l->Value().toString() : Default;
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
    const auto v = l ? ParseInteger(l->Value().toString()) : std::nullopt;
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return Default;
    return int(*v);
}

int64_t TIniFile::ReadInt64(const QString& Section, const QString& Ident, int64_t Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseInteger(l->Value().toString()) : std::nullopt;
    return v ? *v : Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseFloat(l->Value().toString()) : std::nullopt;
    return v ? *v : Default;
}

TIniFile::TSection& TIniFile::SectionForWrite(const QString& Section)
{
    for (TSection& s : FSections)
        if (s.HasHeader && SameName(s.Name, Section))
            return s;
    FSections.push_back(TSection { Section, true, QString(), {} });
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
        *l = TLine::KeyLine(l->Key().toString(), value); // the key as the file spells it
        return;
    }
    TSection& s = SectionForWrite(sec);
    // New keys go after the last non-blank line, ahead of trailing blanks.
    auto at = s.Lines.end();
    while (at != s.Lines.begin() && std::prev(at)->Text.trimmed().isEmpty())
        --at;
    s.Lines.insert(at, TLine::KeyLine(key, value));
}

TIniFile::TLine TIniFile::TLine::KeyLine(const QString& key, const QString& value)
{
    TLine l;
    l.Text = key + QLatin1Char('=') + value;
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
        for (const TLine& l : s.Lines)
            if (l.IsKey()
                && std::none_of(keys.cbegin(), keys.cend(), [&](const QString& k) { return SameName(k, l.Key()); }))
                keys << l.Key().toString();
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
        for (const TLine& l : s.Lines)
            out += l.Text + QStringLiteral("\r\n");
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
