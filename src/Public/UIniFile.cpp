/*
 * Reads an ini file into one decoded string and describes it with two flat vectors of records,
 * sections and lines, that hold offsets instead of copies. Each section covers a contiguous range
 * of lines, and a lookup goes from section name to the first section so named, then to the key's
 * line. Text written later lives in FOwn, so untouched lines go back out as they were read.
 * Records refer to each other by index, so a change in the number or order of sections or lines
 * must end in Reindex. Nothing reaches the disk before UpdateFile.
 */
#include "UIniFile.h"

#include "USysDebugLog.h"
#include "UTextCodec.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cmath>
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
    // Each break character becomes its own blank, so a CR LF inside a value turns into two; breaks
    // at the ends vanish in the trim.
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

// Refuses keys that Parse would read back as something else. Key "a=b" with value "c" would be
// written as a=b=c and return as key "a" with value "b=c"; a leading '[' would make a header and a
// leading ';' a comment. Expects a key already trimmed by OneLine, so no blank can hide the first
// character.
bool UsableKey(const QString& key)
{
    return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('['))
        && !key.startsWith(QLatin1Char(';'));
}

// Expects a trimmed line that starts with '['. The result is a view into the same text, which
// Parse relies on to work out the name's offset.
QStringView SectionNameOf(QStringView trimmedLine)
{
    // "[name]": the text up to the last ']'; without one, the rest of the line.
    const qsizetype close = trimmedLine.lastIndexOf(QLatin1Char(']'));
    // "[a]b] x" has its last ']' at 4, so 3 characters from position 1 give "a]b"; "[abc" has none
    // and gives "abc".
    const qsizetype len = close > 0 ? close - 1 : trimmedLine.size() - 1;
    return trimmedLine.mid(1, len).trimmed();
}

// Names (of sections, of the keys of a section name) are looked up one by
// one up to this many, through a hash table beyond.
constexpr int FewNames = 8;

// Equal for any two names SameName matches: each UTF-16 unit case-folded as
// the comparison folds it (surrogates, which fold as pairs, count alike).
uint32_t FoldedHash(QStringView name)
{
    // Unsigned arithmetic, so the multiplication below wraps by definition. Different names may
    // share a hash, so lookups still confirm a hit with SameName.
    uint32_t h = 2166136261u;
    for (const QChar ch : name) {
        char16_t u = ch.unicode();
        // The unsigned subtraction needs just one comparison: characters below 'A' wrap to huge
        // values. 'Q' gives 16, which is under 26, so bit 5 is set and it becomes 'q'; '[' gives
        // 26 and stays.
        if (u < 0x80)
            u |= char16_t(unsigned(u - u'A') < 26u) << 5; // ASCII letters fold to lower case
        else
            u = ch.isSurrogate() ? char16_t(0xD800) : QChar::toCaseFolded(u);
        h = (h ^ u) * 16777619u;
    }
    return h;
}

// Buckets for n names: a power of two, at least twice n.
size_t BucketCount(int n)
{
    // 9 names ask for 18 and get 32 buckets. The power of two lets callers pick a bucket by
    // masking with size - 1.
    return std::bit_ceil(size_t(n) * 2);
}

} // namespace

TIniFile::TIniFile(const QString& FileName)
    : FFileName(FileName)
{
    Load();
}

// Leaves a usable object on every path: early returns keep just the headerless section and empty
// bucket tables, with which lookups scan and find nothing.
void TIniFile::Load()
{
    FSections.clear();
    FLines.clear();
    FOwn.clear();
    FText.clear();
    // The headerless section stays at index 0 and takes the lines before the first header. Parse
    // counts on it, as it calls back() on FSections before any header is seen.
    TSection lead;
    lead.HasHeader = false;
    FSections.push_back(std::move(lead));
    if (FFileName.isEmpty())
        return;
    // Opened first: a file that opens needs no other look at the disk.
    // Read in one piece: no buffer of the device's own.
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // A missing file is a normal empty start and may be created later. One that exists but
        // will not open sets FReadFailed, which makes UpdateFile refuse.
        if (!f.exists())
            return;
        FReadFailed = true;
        DebugLog(QStringLiteral("Ini file cannot be read: %1 (%2)").arg(FFileName, f.errorString()));
        return;
    }
    const qint64 size = f.size();
    if (size > MaxFileSize) {
        FReadFailed = true;
        DebugLog(QStringLiteral("Ini file too large, ignored: %1 (%2 bytes)").arg(FFileName).arg(size));
        return;
    }
    // Read what the file holds: a read of MaxFileSize reserves all of it first.
    Parse(DecodeAnsi(f.read(size)));
}

void TIniFile::Parse(const QString& Text)
{
    // Decoded before splitting: a GBK trail byte may be ']' or '['. Lines end
    // at CR LF, CR or LF; text after the last break is a line when not empty.
    FText = Text;
    // The view must be over FText, not the parameter, since the stored offsets are applied to
    // FText later.
    const QStringView text(FText);
    const int n = int(text.size()); // at most MaxFileSize
    FLines.reserve(size_t(text.count(QLatin1Char('\n')) + 1));
    FSections.reserve(size_t(text.count(QLatin1Char('[')) + 1));
    // The next LF and CR are remembered and searched again only once passed; n stands for "no
    // more". Otherwise a file without CR would be scanned to its end for every line.
    int nextLf = -1, nextCr = -1;
    for (int start = 0; start < n;) {
        if (nextLf < start)
            nextLf = int(text.indexOf(QLatin1Char('\n'), start));
        if (nextCr < start)
            nextCr = int(text.indexOf(QLatin1Char('\r'), start));
        if (nextLf < 0)
            nextLf = n;
        if (nextCr < 0)
            nextCr = n;
        const int end = qMin(nextLf, nextCr);
        const QStringView raw = text.sliced(start, end - start);
        const QStringView t = raw.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // A header closes the section before it, whose line count is known only now.
            FSections.back().Count = int(FLines.size()) - FSections.back().First;
            const QStringView name = SectionNameOf(t);
            TSection sec;
            sec.NameAt = int(name.data() - text.data());
            sec.NameLen = int(name.size());
            sec.HeaderAt = start;
            sec.HeaderLen = end - start;
            sec.First = int(FLines.size());
            FSections.push_back(sec);
        } else {
            TLine line;
            line.At = start;
            line.Len = end - start;
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            // Only the first '=' splits, so "a=b=c" has the value "b=c". As t is trimmed and eq is
            // above 0, the key keeps at least one character, which is what IsKey tests.
            if (!t.startsWith(QLatin1Char(';')) && eq > 0) {
                const QStringView key = t.left(eq).trimmed(), value = t.mid(eq + 1).trimmed();
                // Offsets count from the untrimmed line, because Text returns that. "  Port = 80"
                // gives KeyAt 2, KeyLen 4, ValueAt 9, ValueLen 2.
                line.KeyAt = int(key.data() - raw.data());
                line.KeyLen = int(key.size());
                line.ValueAt = int(value.data() - raw.data());
                line.ValueLen = int(value.size());
            }
            FLines.push_back(line);
        }
        // CR LF counts as one break: in "a\r\nb" end is 1, nextLf is 2, and the next line starts
        // at 3. Stepping by 1 would add an empty line after each line and double the breaks when
        // written back.
        start = end + (end + 1 < n && end == nextCr && nextLf == end + 1 ? 2 : 1);
    }
    FSections.back().Count = int(FLines.size()) - FSections.back().First;
    Reindex();
}

// The view lasts only until the line's own text is replaced; copy it before calling SetKeyLine on
// the same line.
QStringView TIniFile::Text(const TLine& l) const
{
    return l.Own < 0 ? QStringView(FText).sliced(l.At, l.Len) : QStringView(FOwn[size_t(l.Own)]);
}

QStringView TIniFile::Name(const TSection& s) const
{
    return s.OwnName < 0 ? QStringView(FText).sliced(s.NameAt, s.NameLen) : QStringView(FOwn[size_t(s.OwnName)]);
}

// Rebuilds all links and buckets from scratch, in an order that matters: section buckets first, as
// FindSection is used to chain equal names, then key counts, then key buckets sized by them.
// Replacing a value under the same key needs no rebuild.
void TIniFile::Reindex()
{
    const int sections = int(FSections.size());
    // Sections by name; each bucket lists its sections in file order.
    const int named = int(std::count_if(FSections.begin(), FSections.end(), [](const TSection& s) { return s.HasHeader; }));
    FSectionBuckets.clear();
    if (named > FewNames) {
        FSectionBuckets.assign(BucketCount(named), -1);
        const size_t mask = FSectionBuckets.size() - 1;
        // Each section is put at the head of its bucket, so going backwards leaves the earliest in
        // front, and FindSection returns the first section of a name.
        for (int i = sections; i-- > 0;)
            if (FSections[size_t(i)].HasHeader) {
                FSections[size_t(i)].Hash = FoldedHash(Name(FSections[size_t(i)]));
                int& head = FSectionBuckets[FSections[size_t(i)].Hash & mask];
                FSections[size_t(i)].Next = head;
                head = i;
            }
    }
    // Each name's sections chained to the first of them, which counts their keys.
    for (int i = 0; i < sections; ++i) {
        TSection& s = FSections[size_t(i)];
        s.Same = -1;
        // Cleared at the section's own turn, before later sections of the same name add to it.
        // LastSame needs no reset, since the first of a name sets it before it is read.
        s.KeyCount = s.KeyBuckets = 0;
        if (!s.HasHeader)
            continue;
        s.FirstSame = FindSection(Name(s), s.Hash);
        TSection& first = FSections[size_t(s.FirstSame)];
        // With [A], [B], [a] at 1, 2, 3, section 3 finds FirstSame 1, links 1 to 3 through Same,
        // and becomes the LastSame of 1.
        if (s.FirstSame != i)
            FSections[size_t(first.LastSame)].Same = i;
        first.LastSame = i;
        for (int l = s.First; l < s.First + s.Count; ++l)
            first.KeyCount += FLines[size_t(l)].IsKey() ? 1 : 0;
    }
    // Key lines of a name with many keys by hash; from the last line up, so
    // each bucket lists its lines in file order.
    FKeyBuckets.clear();
    for (int i = 0; i < sections; ++i) {
        TSection& s = FSections[size_t(i)];
        if (s.HasHeader && s.FirstSame == i && s.KeyCount > FewNames) {
            // An offset, not a pointer, because the shared vector still grows. Names with 9 and 20
            // keys get 32 buckets at 0 and 64 at 32.
            s.KeyBucketsAt = int(FKeyBuckets.size());
            s.KeyBuckets = int(BucketCount(s.KeyCount));
            FKeyBuckets.resize(FKeyBuckets.size() + size_t(s.KeyBuckets), -1);
        }
    }
    // Sections also run backwards, so a bucket shared by several sections of one name stays in
    // file order and the first duplicate key wins.
    for (int i = sections; i-- > 0;) {
        const TSection& s = FSections[size_t(i)];
        if (!s.HasHeader)
            continue;
        const TSection& first = FSections[size_t(s.FirstSame)];
        if (first.KeyBuckets == 0)
            continue;
        int* buckets = FKeyBuckets.data() + first.KeyBucketsAt;
        for (int l = s.First + s.Count; l-- > s.First;) {
            TLine& line = FLines[size_t(l)];
            if (!line.IsKey())
                continue;
            line.Hash = FoldedHash(Key(line));
            int& head = buckets[line.Hash & uint32_t(first.KeyBuckets - 1)];
            line.Next = head;
            head = l;
        }
    }
}

// The hash is worked out only when buckets exist; the linear scan ignores it.
int TIniFile::FindSection(QStringView Section) const
{
    return FindSection(Section, FSectionBuckets.empty() ? 0 : FoldedHash(Section));
}

int TIniFile::FindSection(QStringView Section, uint32_t Hash) const
{
    if (FSectionBuckets.empty()) {
        for (size_t i = 0; i < FSections.size(); ++i)
            if (FSections[i].HasHeader && SameName(Name(FSections[i]), Section))
                return int(i);
        return -1;
    }
    // Comparing the stored hashes first spares most name comparisons among entries that merely
    // share a bucket.
    for (int i = FSectionBuckets[Hash & (FSectionBuckets.size() - 1)]; i >= 0; i = FSections[size_t(i)].Next)
        if (FSections[size_t(i)].Hash == Hash && SameName(Name(FSections[size_t(i)]), Section))
            return i;
    return -1;
}

const TIniFile::TLine* TIniFile::FindKey(int First, QStringView Key) const
{
    const TSection& first = FSections[size_t(First)];
    return FindKey(First, Key, first.KeyBuckets == 0 ? 0 : FoldedHash(Key));
}

// First must be the first section of its name, as FindSection returns it: only that one holds the
// bucket data, and the Same chain is followed forwards from it.
const TIniFile::TLine* TIniFile::FindKey(int First, QStringView Key, uint32_t Hash) const
{
    const TSection& first = FSections[size_t(First)];
    if (first.KeyBuckets == 0) {
        for (int i = First; i >= 0; i = FSections[size_t(i)].Same) {
            const TSection& s = FSections[size_t(i)];
            for (int l = s.First; l < s.First + s.Count; ++l)
                if (FLines[size_t(l)].IsKey() && SameName(this->Key(FLines[size_t(l)]), Key))
                    return &FLines[size_t(l)];
        }
        return nullptr;
    }
    const int* buckets = FKeyBuckets.data() + first.KeyBucketsAt;
    for (int l = buckets[Hash & uint32_t(first.KeyBuckets - 1)]; l >= 0; l = FLines[size_t(l)].Next)
        if (FLines[size_t(l)].Hash == Hash && SameName(this->Key(FLines[size_t(l)]), Key))
            return &FLines[size_t(l)];
    return nullptr;
}

const TIniFile::TLine* TIniFile::FindLine(QStringView Section, QStringView Ident) const
{
    const int first = FindSection(Section.trimmed());
    return first < 0 ? nullptr : FindKey(first, Ident.trimmed());
}

// The cast is sound because this overload runs on a non-const object. The pointer holds until
// FLines is changed.
TIniFile::TLine* TIniFile::FindLine(QStringView Section, QStringView Ident)
{
    return const_cast<TLine*>(std::as_const(*this).FindLine(Section, Ident));
}

// A key that is present with an empty value gives an empty string, not Default.
QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const TLine* l = FindLine(Section, Ident);
    return l ? Value(*l).toString() : Default;
}

// Takes one sign, then an optional hex prefix: "-$10" is -16, while "$-10" is refused.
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
    // Qt's conversion is more lenient than this format: with base 16 it would accept a second
    // prefix, as in "0x0x10", and it takes signs, as in "--5". Only plain ASCII digits get past
    // here.
    for (const QChar ch : s)
        if (!(ch.isDigit() && ch.unicode() < 0x80) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(ch)))
            return std::nullopt;
    bool ok = false;
    const qulonglong mag = s.toULongLong(&ok, base);
    // The negative side reaches one further, so -9223372036854775808 is accepted and the same
    // number without the sign is not. Negating as unsigned avoids signed overflow for it.
    const qulonglong limit = neg ? qulonglong(std::numeric_limits<int64_t>::max()) + 1 : qulonglong(std::numeric_limits<int64_t>::max());
    if (!ok || mag > limit)
        return std::nullopt;
    return neg ? int64_t(0 - mag) : int64_t(mag);
}

std::optional<double> TIniFile::ParseFloat(const QString& Text)
{
    QLocale c = QLocale::c();
    // Without this option "1,000" would read as 1000 instead of being refused.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(Text.trimmed(), &ok);
    // The conversion also knows "inf" and "nan", which are not accepted as settings.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    const TLine* l = FindLine(Section, Ident);
    const auto v = l ? ParseInteger(Value(*l).toString()) : std::nullopt;
    // Out of range means Default, never a wrapped number: "$FFFFFFFF" is 4294967295 and does not
    // become -1.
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

// Any nonzero number in int range is true, so "2" is true, while the word "true" is no number and
// gives Default.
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

// Changes the value in place when the key exists, else inserts a line, adding the section if
// needed. A refusal is only logged; the caller gets no result.
void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const QString sec = OneLine(Section);
    const QString key = OneLine(Ident);
    if (sec.isEmpty() || !UsableKey(key)) {
        DebugLog(QStringLiteral("Ini key refused: [%1] %2 in %3").arg(sec, key, FFileName));
        return;
    }
    const QString value = OneLine(Value);
    if (sec.size() + key.size() + value.size() > MaxFileSize) {
        DebugLog(QStringLiteral("Ini value refused, too long: [%1] %2 in %3").arg(sec, key, FFileName));
        return;
    }
    if (TLine* l = FindLine(sec, key)) {
        // Key and line order stay the same, so the index remains valid without Reindex.
        SetKeyLine(*l, Key(*l).toString(), value); // the key as the file spells it
        return;
    }
    // For a name with several sections this is the first, so new keys go there.
    int at = FindSection(sec);
    if (at < 0) {
        TSection added;
        added.OwnName = int(FOwn.size());
        FOwn.push_back(sec);
        // The new section goes last, so its empty range starts at the end of FLines. HeaderLen
        // stays -1, which tells Compose to build the header.
        added.First = int(FLines.size());
        FSections.push_back(added);
        at = int(FSections.size()) - 1;
    }
    // Taken only after the possible push_back above, which could move the sections and leave the
    // reference dangling.
    TSection& s = FSections[size_t(at)];
    // New keys go after the last non-blank line, ahead of trailing blanks.
    int line = s.First + s.Count;
    // With the lines "a=1", "" and "", this stops right after "a=1", so the blanks still separate
    // the next section.
    while (line > s.First && Text(FLines[size_t(line - 1)]).trimmed().isEmpty())
        --line;
    TLine added;
    SetKeyLine(added, key, value);
    FLines.insert(FLines.begin() + line, added);
    ++s.Count;
    // Ranges follow the order of FSections, so each later section moves down by one line.
    for (size_t i = size_t(at) + 1; i < FSections.size(); ++i)
        ++FSections[i].First;
    Reindex();
}

// Rewrites the line without its former indentation or blanks around '='. A line already in FOwn
// reuses its slot, so repeated writes to one key do not grow the vector. "Port=80" gives ValueAt 5
// and ValueLen 2.
void TIniFile::SetKeyLine(TLine& l, const QString& Key, const QString& Value)
{
    QString text = Key + QLatin1Char('=') + Value;
    if (l.Own < 0) {
        l.Own = int(FOwn.size());
        FOwn.push_back(std::move(text));
    } else {
        FOwn[size_t(l.Own)] = std::move(text);
    }
    l.KeyAt = 0;
    l.KeyLen = int(Key.size());
    l.ValueAt = int(Key.size()) + 1;
    l.ValueLen = int(Value.size());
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
    const int first = FindSection(QStringView(Section).trimmed());
    // An upper bound, since KeyCount includes duplicates.
    if (first >= 0)
        keys.reserve(FSections[size_t(first)].KeyCount);
    // A key is listed where it first appears in the sections of that name.
    for (int i = first; i >= 0; i = FSections[size_t(i)].Same) {
        const TSection& s = FSections[size_t(i)];
        for (int l = s.First; l < s.First + s.Count; ++l) {
            const TLine& line = FLines[size_t(l)];
            // The lookup returns the first line with this key; a later duplicate gets another
            // address and is skipped. The stored hash is current whenever the name has buckets,
            // and ignored otherwise.
            if (line.IsKey() && FindKey(first, Key(line), line.Hash) == &line)
                keys << Key(line).toString();
        }
    }
    return keys;
}

// Drops all sections of the name with their comments and blanks; the headerless lines always stay.
// Texts in FOwn are left in place, because removing one would shift the indices other records
// hold.
void TIniFile::EraseSection(const QString& Section)
{
    const QString sec = Section.trimmed();
    std::vector<TSection> kept;
    std::vector<TLine> lines;
    kept.reserve(FSections.size());
    lines.reserve(FLines.size());
    for (TSection s : FSections) {
        if (s.HasHeader && SameName(Name(s), sec))
            continue;
        lines.insert(lines.end(), FLines.begin() + s.First, FLines.begin() + s.First + s.Count);
        // The range ends where the copied lines now end. With 2 leading lines, 3 in [A] and 4 in
        // [B], erasing [A] moves First of [B] from 5 to 6 - 4 = 2.
        s.First = int(lines.size()) - s.Count;
        kept.push_back(s);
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

// Lines keep their text but all end in CR LF, whatever break the file had, including a last line
// that had none.
QString TIniFile::Compose() const
{
    QString out;
    for (const TSection& s : FSections) {
        if (s.HasHeader && s.HeaderLen >= 0) {
            out += QStringView(FText).sliced(s.HeaderAt, s.HeaderLen);
            out += QStringLiteral("\r\n");
        } else if (s.HasHeader) {
            // Puts a blank line before an added section, unless one is there already or the output
            // is still empty.
            if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n\r\n")))
                out += QStringLiteral("\r\n");
            out += QLatin1Char('[');
            out += Name(s);
            out += QStringLiteral("]\r\n");
        }
        for (int l = s.First; l < s.First + s.Count; ++l) {
            out += Text(FLines[size_t(l)]);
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
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failure
    // leaves the old content intact.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly)) {
        DebugLog(QStringLiteral("Ini file cannot be written: %1 (%2)").arg(FFileName, f.errorString()));
        return false;
    }
    // The result need not be tested here: a failed write makes commit return false.
    f.write(EncodeAnsi(Compose()));
    if (!f.commit()) {
        DebugLog(QStringLiteral("Ini file cannot be written: %1 (%2)").arg(FFileName, f.errorString()));
        return false;
    }
    return true;
}

// Reads and parses the whole file on each call; for several values, keep one TIniFile.
bool IniReadBool(const QString& FileName, const QString& Section, const QString& Key, bool Default)
{
    return TIniFile(FileName).ReadBool(Section, Key, Default);
}
