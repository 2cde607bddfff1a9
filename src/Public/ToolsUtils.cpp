/*
 * Supplies free helpers whose one piece of mutable shared state is the format locale, guarded by a
 * mutex and read through FormatLocale by number display, number parsing and date patterns.
 * Displayed numbers are rounded as decimal text in RoundDecimal and assembled in FormatNumber;
 * quantity lists reuse that output and read it back with ParseDisplayNumber. Date-times travel as
 * doubles that DecodeDateTime splits into date and time before FormatParts walks a pattern. Ending
 * a program goes from a canonical path to a process id found in /proc, then to a TProcessHandle
 * kept through waiting, SIGTERM and SIGKILL. Compression and decompression swap the caller's
 * buffer as their last step, so a failure leaves the input intact.
 */
#include "ToolsUtils.h"

#include "USysDebugLog.h"
#include "UTextCodec.h"
#include "UUserPrompt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTimeZone>
#include <QUrl>
#include <QtEndian>

#include <zlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Counts the space, NUL and the other control codes as blank; wider Unicode blanks such as U+00A0
// or U+3000 are kept by the trimming built on this.
bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Upper-cases the bytes 'a'..'z' and nothing else. Deliberately byte-wise:
// a double-byte character whose trail byte lies in 'a'..'z' changes too,
// because the operator's servers hash the password that way.
QByteArray UpperAsciiBytes(QByteArray bytes)
{
    for (char& b : bytes)
        if (b >= 'a' && b <= 'z')
            b = char(b - 32);
    return bytes;
}

} // namespace

QString TrimBlanks(const QString& s)
{
    // b and e bound a half-open range. For an all-blank text b reaches e, the second loop does not
    // run and the result is empty.
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString PasswordHash16(const QString& password)
{
    // The order matters: upper-casing after the encoding touches trail bytes of double-byte
    // characters, which upper-casing the QString first would leave alone, giving a different hash.
    const QByteArray bytes = UpperAsciiBytes(EncodeAnsi(TrimBlanks(password)));
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    // Eight digest bytes become 16 hex digits; toHex writes them in lower case.
    return QString::fromLatin1(digest.left(8).toHex());
}

// ---- compression ------------------------------------------------------------

double CompressStreamInPlace(QByteArray& buffer, int level)
{
    if (buffer.isEmpty())
        return -1;
    if (quint64(buffer.size()) > 0xFFFFFFFFull)
        throw std::length_error("body too large for its length field");
    const uLong plain = uLong(buffer.size());
    // compressBound gives the worst-case size, so compress2 cannot run out of room. On return
    // packedLen holds the real size, which the resize below relies on.
    uLongf packedLen = compressBound(plain);
    QByteArray out(qsizetype(4 + packedLen), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(plain), out.data());
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &packedLen,
        reinterpret_cast<const Bytef*>(buffer.constData()), plain, level);
    if (rc != Z_OK)
        throw std::runtime_error("compression failed");
    out.resize(qsizetype(4 + packedLen));
    // Replaced only after success, so an exception above leaves the caller's plain bytes in place.
    buffer = std::move(out);
    // The 4-byte length field is included: 100 plain bytes packed into 56 give 60 / 100 = 0.6.
    // Short or random input can give a ratio above 1.
    return double(buffer.size()) / double(plain);
}

namespace {

// Inflates exactly `plain` bytes; throws when the stream is broken, ends early
// or still has output left after `plain` bytes.
QByteArray InflateExactly(const char* data, qsizetype size, qsizetype plain)
{
    QByteArray out(plain, Qt::Uninitialized);
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        throw EDecompressError("inflate could not start");
    // The cast is needed because next_in is declared without const; inflate just reads from it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(plain);
    // With Z_FINISH one call has to do the whole job. Z_STREAM_END also confirms the checksum; a
    // full output or exhausted input comes back as another code, and the checks below tell these
    // apart.
    int rc = inflate(&zs, Z_FINISH);
    // These codes mean that inflate cannot sensibly go on, so they skip the probe and end in the
    // "invalid stream" error.
    const bool broken = rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR;
    if (!broken && rc != Z_STREAM_END && zs.avail_out == 0) {
        // Output full but the stream goes on: probe for one more byte.
        Bytef extra;
        zs.next_out = &extra;
        zs.avail_out = 1;
        inflate(&zs, Z_FINISH);
        // The probe byte was written exactly when avail_out fell to 0, so there is more data than
        // announced. If it stayed 1, the stream stopped or broke right at the announced length.
        const bool more = zs.avail_out == 0;
        inflateEnd(&zs);
        throw EDecompressError(more ? "stream longer than announced" : "invalid stream");
    }
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EDecompressError("invalid stream");
    // The stream ended properly but early, for example 90 bytes where the length field says 100.
    // Without this check the tail of the uninitialized array would be returned as data.
    if (qsizetype(produced) != plain)
        throw EDecompressError("stream shorter than announced");
    return out;
}

} // namespace

void DecompressStreamInPlace(QByteArray& buffer)
{
    if (buffer.size() < 4)
        throw EDecompressError("body shorter than its length field");
    const quint32 plain = qFromLittleEndian<quint32>(buffer.constData());
    // Must come before InflateExactly, which allocates the announced size up front. 67108864 still
    // passes, 67108865 is refused.
    if (qsizetype(plain) > kMaxPlainLength)
        throw EDecompressError("announced length above the limit");
    // Keeps the packed size inside zlib's 32-bit avail_in, where a larger value would be cut
    // silently.
    if (buffer.size() - 4 > qsizetype(0x7FFFFFFF))
        throw EDecompressError("body too large");
    // The input is read from buffer while the output grows in a separate array; the assignment
    // happens only when InflateExactly returns, which is what keeps buffer untouched on a throw.
    buffer = InflateExactly(buffer.constData() + 4, buffer.size() - 4, qsizetype(plain));
}

// On false the buffer still holds the packed body. Running out of memory is reported like a bad
// stream, since a valid length field can still ask for up to 64 MiB.
bool TryDecompress(QByteArray& buffer)
{
    try {
        DecompressStreamInPlace(buffer);
        return true;
    } catch (const EDecompressError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- paths ------------------------------------------------------------------

QString GetAppFileName()
{
    // applicationFilePath needs an application object. Before one exists, the kernel's link to the
    // running executable is resolved instead.
    QString p = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (p.isEmpty())
        p = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return p;
}

QString FolderOfFile(const QString& fileName)
{
    // Without any '/' lastIndexOf gives -1 and left(0) is empty. "/a/b.txt" gives "/a/" and then
    // "/a"; "/prog" gives "/" and then the empty text.
    return StripTrailingBackslash(fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1));
}

QString GetAppDir()
{
    return FolderOfFile(GetAppFileName());
}

QString StripTrailingBackslash(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) ? s.chopped(1) : s;
}

QString NormalizeSlashes(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    r.replace(QLatin1String("//"), QLatin1String("/"));
    return r;
}

QString JoinPath(const QStringList& parts)
{
    QString r;
    for (const QString& p : parts)
        r += p + QLatin1Char('/');
    // Parts may bring their own slashes: "/a/" and "/b" join to "/a///b/", the first pass leaves
    // "/a//b/", the second "/a/b/", and the result is "/a/b".
    return StripTrailingBackslash(NormalizeSlashes(NormalizeSlashes(r)));
}

// ---- text helpers -----------------------------------------------------------

void CutAtNul(QString& s)
{
    const qsizetype i = s.indexOf(QChar(0));
    if (i >= 0)
        s.truncate(i);
}

QString LeftCopy(const QString& s, qsizetype count)
{
    // QString::left returns the whole text for a negative count, so the guard is what makes such a
    // count give an empty result.
    return count <= 0 ? QString() : s.left(count);
}

QString IfThenStr(bool cond, const QString& trueText, const QString& falseText)
{
    return cond ? trueText : falseText;
}

// Suits a loop that runs until s is empty: "a; b" with ';' gives token "a" and s "b", then "b" and
// "". s and token must be different strings, because token is assigned before s is read for the
// rest.
void ExtractToken(QString& s, QChar delim, QString& token)
{
    const qsizetype i = s.indexOf(delim);
    if (i < 0) {
        token = TrimBlanks(s);
        s.clear();
        return;
    }
    token = TrimBlanks(s.left(i));
    s = TrimBlanks(s.mid(i + 1));
}

void ExtractBetween(QString& s, const QString& startMark, const QString& endMark, QString& value)
{
    // A missing start mark counts as found just before position
    // startMark.size(), so a one-character mark loses nothing.
    const qsizetype i = s.indexOf(startMark);
    // With a missing three-character mark, from is 2, so the first two characters of s are
    // dropped. With a missing one-character mark it is 0.
    const qsizetype from = i >= 0 ? i + startMark.size() : qMax<qsizetype>(0, startMark.size() - 1);
    const QString rest = s.mid(from);
    const qsizetype j = rest.indexOf(endMark);
    // An empty end mark would match at position 0, so it is handled as a missing one.
    if (j < 0 || endMark.isEmpty()) {
        value.clear();
        s = TrimBlanks(rest);
        return;
    }
    value = TrimBlanks(rest.left(j));
    s = TrimBlanks(rest.mid(j + endMark.size()));
}

void SplitAtSeparator(QString& s, const QString& sep, QString& head)
{
    // An empty separator would be found at position 0; here it counts as absent and the whole text
    // becomes the head.
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    if (i >= 0) {
        head = TrimBlanks(s.left(i));
        // A separator with nothing but blanks before it does not split: ",a" becomes the head as
        // it stands and s is emptied.
        if (!head.isEmpty()) {
            s = TrimBlanks(s.mid(i + sep.size()));
            return;
        }
    }
    head = TrimBlanks(s);
    s.clear();
}

// text must not be an element of list, because list is cleared before text is read. "a,,b," with
// keepEmpty gives "a", "" and "b"; an empty delimiter gives the whole text as one piece.
void SplitString(const QString& text, const QString& delim, QStringList& list, bool keepEmpty)
{
    list.clear();
    qsizetype from = 0;
    if (!delim.isEmpty()) {
        for (qsizetype i; (i = text.indexOf(delim, from)) >= 0; from = i + delim.size()) {
            const QString piece = text.mid(from, i - from);
            if (keepEmpty || !piece.isEmpty())
                list << piece;
        }
    }
    if (from < text.size())
        list << text.mid(from);
}

// ---- display numbers --------------------------------------------------------

namespace {

// Held for each access to gFormatLocale, so formatting may run on one thread while another sets
// the locale.
QMutex gLocaleLock;
// No value means that the default QLocale is used, looked up anew at each call.
std::optional<QLocale> gFormatLocale;

constexpr int kMaxDecimals = 7;
constexpr int kSignificantDigits = 15; // what a double holds reliably

// Decimal digits of |value| rounded half away from zero to `decimals`:
// the digits of the integer part and of the fraction.
struct TDecimalText {
    // Has at least one digit, "0" for values below 1, and no separators.
    QString intDigits;
    // Holds exactly the requested number of decimals, padded with zeros.
    QString fracDigits;
    // Describes the rounded digits, not the original value: -0.004 at two decimals counts as zero,
    // which lets FormatNumber drop the sign.
    bool isZero = true;
};

TDecimalText RoundDecimal(double value, int decimals)
{
    // Shortest honest form first (15 significant digits), then round that
    // text, so 1.005 shows as 1.01 as a person expects.
    char buf[40];
    // The output looks like d.dddddddddddddde+XX. The offsets below depend on that shape: the
    // first digit at 0, a one-byte decimal point at 1, 14 digits from 2, 'e' at 16 and the signed
    // exponent from 17.
    std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, std::fabs(value));
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, kSignificantDigits - 1);
    const int exp = std::atoi(buf + kSignificantDigits + 2);
    // digits d1 d2 ... stand for 0.d1d2... x 10^(exp + 1)
    int intLen = exp + 1;
    // Counts the leading digits that survive. For 1.005 at two decimals intLen is 1 and keep is 3;
    // digits[3] is '5', so "100" becomes "101" and shows as 1.01.
    const int keep = intLen + decimals;
    // The value is below a tenth of the last shown place, so it cannot round up: 0.001 at one
    // decimal has keep -1. With keep 0 the first digit still decides, so 0.05 at one decimal
    // becomes 0.1.
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits[keep] >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            // Carries through trailing nines. 9.996 at two decimals keeps "999", which turns into
            // "000"; the prepended '1' and the longer integer part make it 10.00.
            int i = keep - 1;
            for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
                digits[i] = QLatin1Char('0');
            if (i >= 0)
                digits[i] = QChar(digits[i].unicode() + 1);
            else {
                digits.prepend(QLatin1Char('1'));
                ++intLen;
            }
        }
    }
    // Lay the digits out around the decimal point.
    if (intLen < 0) {
        // Restores the zeros between the point and the first digit: 0.0012 at four decimals has
        // intLen -2 and digits "12", which become "0012".
        digits.prepend(QString(-intLen, QLatin1Char('0')));
        intLen = 0;
    }
    const int total = intLen + decimals;
    // Large values have more integer places than the 15 digits held; the missing places are filled
    // with zeros so that the cuts below stay in range.
    if (digits.size() < total)
        digits.append(QString(total - digits.size(), QLatin1Char('0')));
    TDecimalText t;
    t.intDigits = digits.left(intLen);
    t.fracDigits = digits.mid(intLen, decimals);
    t.isZero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    while (t.intDigits.size() > 1 && t.intDigits[0] == QLatin1Char('0'))
        t.intDigits.remove(0, 1);
    if (t.intDigits.isEmpty())
        t.intDigits = QStringLiteral("0");
    return t;
}

QString GroupThousands(const QString& digits, const QString& sep)
{
    QString r;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever the number of digits left is a multiple of three: "1234567"
        // breaks before '2' and before '5'.
        if (i > 0 && (n - i) % 3 == 0)
            r += sep;
        r += digits[i];
    }
    return r;
}

QString FormatNumber(double value, int decimals, bool blankIfZero, const QString& prefix, bool grouped)
{
    // Tests the value before rounding, so 0.001 at two decimals still shows "0.00" even with
    // blankIfZero.
    if (value == 0 && blankIfZero)
        return QString();
    if (std::isnan(value))
        return prefix + QStringLiteral("NAN");
    // NaN and infinities have to leave here, because RoundDecimal reads fixed positions of a
    // finite number's text.
    if (std::isinf(value))
        return prefix + (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // One copy serves both separators, so a locale change on another thread cannot mix two styles
    // in one number.
    const QLocale loc = FormatLocale();
    const TDecimalText t = RoundDecimal(value, decimals);
    QString r = prefix;
    // The sign follows the prefix: prefix "$" and -5 at two decimals give "$-5.00" where the
    // locale uses a point.
    if (value < 0 && !t.isZero) // no "-0.00"
        r += QLatin1Char('-');
    r += grouped ? GroupThousands(t.intDigits, loc.groupSeparator()) : t.intDigits;
    if (decimals > 0)
        r += loc.decimalPoint() + t.fracDigits;
    return r;
}

} // namespace

void SetFormatLocale(const QLocale& locale)
{
    QMutexLocker l(&gLocaleLock);
    gFormatLocale = locale;
}

void ResetFormatLocale()
{
    QMutexLocker l(&gLocaleLock);
    gFormatLocale.reset();
}

QLocale FormatLocale()
{
    // Returns a copy made under the lock, so callers can use it after the lock is released.
    QMutexLocker l(&gLocaleLock);
    return gFormatLocale ? *gFormatLocale : QLocale();
}

QString FormatAmount(double value, int decimals, bool blankIfZero, const QString& prefix)
{
    return FormatNumber(value, decimals, blankIfZero, prefix, true);
}

QString FormatPrice(double value, int decimals, bool blankIfZero, const QString& prefix)
{
    return FormatNumber(value, decimals, blankIfZero, prefix, false);
}

// Reads group separators and the decimal point of the current format locale, so the text must have
// been written under the same one. Prefixes are not stripped. A failure returns 0.0, which only ok
// tells apart from a real zero.
double ParseDisplayNumber(const QString& text, bool* ok)
{
    bool good = false;
    const double v = FormatLocale().toDouble(TrimBlanks(text), &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

int DecimalsFromPip(double pipSize)
{
    // The thresholds are powers of ten, and a size between two of them takes the finer count: 0.05
    // gives 500 and so 2 decimals. Zero and negative sizes end at 4.
    const double x = pipSize * 10000;
    if (x >= 10000)
        return 0;
    if (x >= 1000)
        return 1;
    if (x >= 100)
        return 2;
    if (x >= 10)
        return 3;
    return 4;
}

bool SameAmount(double a, double b)
{
    // Compares truncated steps of a millionth, not a distance: 1.0000001 and 1.0000009 are equal,
    // while 0.9999999 and 1.0000001 differ although they are closer together.
    return std::trunc((long double)a * 1000000.0L) == std::trunc((long double)b * 1000000.0L);
}

int CompareAmount(double a, double b)
{
    // nearbyint follows the rounding mode, which is round-to-nearest-even.
    const long double x = std::nearbyint((long double)a * 10000.0L);
    const long double y = std::nearbyint((long double)b * 10000.0L);
    // 1.00004 and 1.00001 both become 10000 and compare as 0; 1.00006 becomes 10001 and is
    // greater.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A negative n rounds to tens, hundreds and so on: RoundTo(1250, -2) scales to 12.5, takes the
// even 12 and returns 1200. Non-finite x and n outside -15..15 return x unchanged.
double RoundTo(double x, int n)
{
    if (!std::isfinite(x) || n < -15 || n > 15)
        return x;
    const double scale = std::pow(10.0, std::abs(n)); // exact up to 10^15
    // Dividing by an exact power of ten keeps the error to one rounding; multiplying by 0.01 would
    // add the error of 0.01 itself.
    const double scaled = n >= 0 ? x * scale : x / scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) // 2^52: nothing left to round
        return x;
    const double r = std::nearbyint(scaled);
    return n >= 0 ? r / scale : r * scale;
}

// ---- quantity lists ---------------------------------------------------------

namespace {

// v below 0.1: 2 decimals, above 9: none, otherwise 1.
QString FormatQty(double v)
{
    // 0.05 shows two decimals, 0.5 and 9 show one, 10 shows none. A zero quantity becomes empty
    // text through blankIfZero.
    const int decimals = v < 0.1 ? 2 : (v > 9 ? 0 : 1);
    return FormatAmount(v, decimals, true);
}

// Integer value of a list piece; pieces that are no whole number are read as
// numbers and truncated, anything else is not a quantity.
std::optional<qint64> PieceValue(const QString& piece)
{
    const QString t = TrimBlanks(piece);
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    // The bound keeps the conversion to qint64 in range; converting a larger double would be
    // undefined. "2.7" is read as 2.
    if (ok && std::isfinite(d) && std::fabs(d) < 9e18)
        return qint64(d);
    return std::nullopt;
}

// Reads items with '.' as the decimal point but writes them in the format locale, so it must run
// once per list, on unscaled items. Items that are no number are dropped, so positions can shift.
void ScaleItems(QStringList& items, double factor)
{
    QStringList scaled;
    for (const QString& item : std::as_const(items)) {
        bool ok = false;
        const double n = TrimBlanks(item).toDouble(&ok);
        if (ok)
            scaled << FormatQty(factor * n);
    }
    items = scaled;
}

} // namespace

void FillIntList(const QList<int>& values, QStringList& items, int maxValue)
{
    items.clear();
    for (int v : values) {
        // Stops at the first value above the limit instead of skipping it, so values should
        // ascend: 1, 2, 10, 5 with limit 5 gives just 1 and 2.
        if (maxValue != 0 && v > maxValue)
            break;
        items << QString::number(v);
    }
}

void FillQtyList(const QList<int>& values, QStringList& items, double factor, int maxValue)
{
    // The limit is applied before scaling, so maxValue is in the units of values, not of the
    // displayed quantities.
    FillIntList(values, items, maxValue);
    ScaleItems(items, factor);
}

void FillIntListFromText(const QString& text, const QString& delim, QStringList& items, int maxValue, bool keepEmpty)
{
    QStringList pieces;
    SplitString(text, delim, pieces, keepEmpty);
    items.clear();
    // Without a limit the pieces pass through unchecked, including text that is no number.
    if (maxValue == 0) {
        items = pieces;
        return;
    }
    for (const QString& piece : std::as_const(pieces)) {
        const std::optional<qint64> v = PieceValue(piece);
        if (!v)
            continue; // no number: nothing to offer
        // Compares the truncated value, so "5.5" stays under a limit of 5. The item keeps its
        // original text, blanks included.
        if (*v > maxValue)
            break;
        items << piece;
    }
    const QString maxText = QString::number(maxValue);
    // The match is by exact text, so "5.0" or " 5" does not count as 5. "1;2;10" with limit 5
    // gives 5, 1, 2, and an empty text gives just 5.
    if (!items.contains(maxText))
        items.prepend(maxText);
}

void FillQtyListFromText(const QString& text, const QString& delim, QStringList& items, double factor, int maxValue,
    bool keepEmpty)
{
    FillIntListFromText(text, delim, items, maxValue, keepEmpty);
    // Turns the limited whole-number list into display quantities; with no limit set, this is
    // where pieces that are no number drop out.
    ScaleItems(items, factor);
}

// Parses items in the format locale, matching how FormatQty wrote them. Because 0 is also the
// fallback, a result of 0 does not prove a match.
int IndexOfQty(const QStringList& items, double value)
{
    if (items.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        bool ok = false;
        const double v = ParseDisplayNumber(items[i], &ok);
        // The items are rounded to at most two decimals, so a quantity such as
        // 3 x 0.1 must still find "0.3": compare with a relative tolerance.
        if (ok && std::fabs(v - value) <= 1e-9 * std::max({ 1.0, std::fabs(v), std::fabs(value) }))
            return i;
    }
    return 0;
}

// ---- date-times -------------------------------------------------------------

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
constexpr double kMinDateTime = -693593.0; // 0001-01-01
constexpr double kMaxDateTime = 2958466.0; // 10000-01-01, exclusive

QDate DateZero()
{
    // 1970-01-01 lies 25569 days after this date, the value of kUnixEpochDateTime; changing one
    // requires changing the other.
    return QDate(1899, 12, 30);
}

QString Pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

qsizetype RunLength(const QString& fmt, qsizetype i)
{
    // Case is ignored, so "Mm" is one run of two. i must be inside fmt.
    const QChar c = fmt[i].toUpper();
    qsizetype n = 1;
    while (i + n < fmt.size() && fmt[i + n].toUpper() == c)
        ++n;
    return n;
}

// One pattern letter run; false when the letter is no pattern letter.
bool AppendField(QString& out, QChar letter, qsizetype n, bool afterHour, const QDate& d, const QTime& t,
    const QLocale& loc)
{
    switch (letter.toUpper().unicode()) {
    case 'Y':
        // One or two letters give two digits, 2024 as "24"; three or more give the full year.
        out += n <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
        return true;
    case 'M':
        if (afterHour)
            out += n == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
        else if (n <= 2)
            out += n == 1 ? QString::number(d.month()) : Pad(d.month(), 2);
        else
            out += loc.monthName(d.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        return true;
    case 'D':
        if (n <= 2)
            out += n == 1 ? QString::number(d.day()) : Pad(d.day(), 2);
        else
            out += loc.dayName(d.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        return true;
    case 'H':
        out += n == 1 ? QString::number(t.hour()) : Pad(t.hour(), 2);
        return true;
    case 'N':
        out += n == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
        return true;
    case 'S':
        out += n == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
        return true;
    case 'Z':
        // One or two letters print milliseconds without padding, so 7 is "7"; three or more give
        // "007".
        out += n <= 2 ? QString::number(t.msec()) : Pad(t.msec(), 3);
        return true;
    default:
        return false;
    }
}

QString FormatParts(const QString& fmt, QChar dateSep, const QDate& d, const QTime& t)
{
    const QLocale loc = FormatLocale();
    QString out;
    // Tells minutes from months for the letter m. Literals and separators leave it alone and any
    // other field clears it, so in "mm/dd hh:mm" the first run is the month and the last the
    // minutes.
    bool afterHour = false;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the pattern literal; i then moves past the end
            // and the loop stops.
            const qsizetype stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const qsizetype n = RunLength(fmt, i);
        if (AppendField(out, c, n, afterHour, d, t, loc)) {
            afterHour = c.toUpper() == QLatin1Char('H');
            i += n;
            continue;
        }
        // Anything else is copied one character at a time, so ':' or an unknown letter such as 'T'
        // appears as written.
        out += c == QLatin1Char('/') ? dateSep : c;
        ++i;
    }
    return out;
}

QString FormatExWith(const QString& fmt, QChar dateSep, double value, const QString& timeOnlyFmt)
{
    if (value == 0)
        return QString();
    QDate d;
    QTime t;
    if (!DecodeDateTime(value, d, t))
        return QString();
    // Decoding has already succeeded, so the time part is valid here. Negative values also take
    // this branch.
    if (value < 1)
        return FormatParts(timeOnlyFmt, dateSep, d, t);
    return FormatParts(fmt, dateSep, d, t);
}

} // namespace

// An invalid date counts as day zero and an invalid time as midnight, so an invalid QDateTime
// encodes to 0, which the Ex formatters show as empty. Day -1 at 06:00 gives -1.25, not -0.75.
double EncodeDateTime(const QDate& date, const QTime& time)
{
    const double days = double(DateZero().daysTo(date));
    const double frac = double(time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(kMsecsPerDay);
    // Before the day zero the fraction still counts forward from midnight.
    return days >= 0 ? days + frac : days - frac;
}

bool DecodeDateTime(double value, QDate& date, QTime& time)
{
    if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime)
        return false;
    qint64 day = qint64(std::trunc(value));
    // Undoes EncodeDateTime: -1.25 truncates to day -1, and the absolute rest 0.25 is 21600000 ms,
    // or 06:00. Rounding to whole milliseconds hides the binary error of the fraction.
    qint64 ms = qint64(std::llround(std::fabs(value - double(day)) * double(kMsecsPerDay)));
    if (ms >= kMsecsPerDay) { // rounding reached midnight: next calendar day
        ms -= kMsecsPerDay;
        ++day;
    }
    date = DateZero().addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return date.isValid();
}

double QDateTimeToDateTime(const QDateTime& dt)
{
    // The zone of dt is ignored; its date and clock time are taken as they read.
    return EncodeDateTime(dt.date(), dt.time());
}

QDateTime DateTimeToQDateTime(double value)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(value, d, t))
        return QDateTime();
    return QDateTime(d, t);
}

double DateTimeNow()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

double UnixToDateTime(qint64 unixTime)
{
    return double(unixTime) / 86400.0 + kUnixEpochDateTime;
}

qint64 NowUnix()
{
    // Rounding removes the small error of the day fraction, where truncation could land one second
    // early.
    return std::llround((DateTimeNow() - kUnixEpochDateTime) * 86400.0);
}

int LocalUtcOffsetHours()
{
    const int seconds = QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc());
    // An offset of 19800 seconds is 330 minutes and gives 5; -12600 seconds gives -3.
    return (seconds / 60) / 60; // truncated toward zero, as the minutes are
}

double ShiftHours(int fromZone, int toZone, double value)
{
    // Moves the clock reading from one zone to the other: from 8 to 0 subtracts a third of a day,
    // which is 8 hours.
    return value + double(toZone - fromZone) / 24.0;
}

// Unlike the Ex variants it formats 0 as the date 1899-12-30 rather than as empty text.
QString FormatDateTime(const QString& fmt, QChar dateSep, double value)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(value, d, t))
        return QString();
    return FormatParts(fmt, dateSep, d, t);
}

QString FormatDateTimeEx(const QString& fmt, QChar dateSep, double value)
{
    return FormatExWith(fmt, dateSep, value, QStringLiteral("hh:nn:ss"));
}

QString FormatDateTimeExHM(const QString& fmt, QChar dateSep, double value)
{
    return FormatExWith(fmt, dateSep, value, QStringLiteral("hh:nn"));
}

QString FormatUnixTime(quint32 unixTime, const QString& fmt, QChar dateSep)
{
    // Unix time 0 maps to 25569, not 0, so it shows as a date in 1970 instead of an empty text. No
    // zone shift is applied.
    return FormatDateTimeEx(fmt, dateSep, UnixToDateTime(qint64(unixTime)));
}

// ---- processes --------------------------------------------------------------

namespace {

QByteArray ProcPath(qint64 pid, const char* leaf)
{
    return "/proc/" + QByteArray::number(pid) + (leaf ? QByteArray("/") + leaf : QByteArray());
}

bool IsOurs(qint64 pid)
{
    struct stat st;
    // The owner of a /proc entry identifies the process's user. Requiring a positive id also
    // matters for KillProcessWait, since kill treats 0 and negative numbers as process groups.
    return pid > 0 && ::stat(ProcPath(pid, nullptr).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

QString ReadExeLink(qint64 pid)
{
    char buf[4096];
    // readlink adds no terminating NUL, so the text is built from the returned length.
    const ssize_t n = ::readlink(ProcPath(pid, "exe").constData(), buf, sizeof buf - 1);
    if (n <= 0)
        return QString();
    QString path = QFile::decodeName(QByteArray(buf, qsizetype(n)));
    // A replaced or deleted executable is still the program that runs.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

QString CanonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. Cleaning the path as text lets a
    // program whose file is gone still be compared.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The full path a process of folder/exeName shows, or empty when exeName
// does not name a file directly inside folder.
QString TargetPath(const QString& exeName, const QString& folder)
{
    if (exeName.isEmpty())
        return QString();
    const QString dir = CanonicalOrClean(folder.isEmpty() ? GetAppDir() : folder);
    const QString path = CanonicalOrClean(exeName.contains(QLatin1Char('/')) ? exeName : JoinPath({ dir, exeName }));
    // Checked after links are resolved, so a name with ".." or a link leading out of the folder
    // gives the empty text and matches no process.
    return FolderOfFile(path) == dir ? path : QString();
}

bool IsZombie(qint64 pid)
{
    QFile f(QString::fromLatin1(ProcPath(pid, "stat")));
    // An unreadable stat entry is taken to mean that the process is gone.
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    // The program name stands in parentheses and may itself contain blanks or ')', so the last ')'
    // is searched; the state letter follows two characters later, as in "12 (a) b) Z".
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

// Ends-of-process watcher: a pidfd where the kernel has them, else kill(0).
class TProcessHandle final {
public:
    explicit TProcessHandle(qint64 pid)
        : FPid(pid)
    {
#ifdef SYS_pidfd_open
        // Fails with -1 when the kernel lacks the call or the process is gone; the methods then
        // work by process id.
        FFd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    }
    ~TProcessHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // The destructor closes the descriptor, so a copy would close it twice.
    TProcessHandle(const TProcessHandle&) = delete;
    TProcessHandle& operator=(const TProcessHandle&) = delete;

    bool WaitEnded(int ms) const
    {
        if (FFd >= 0) {
            pollfd p { FFd, POLLIN, 0 };
            // A pidfd becomes readable when its process ends; 0 means the time ran out.
            return ::poll(&p, 1, ms) > 0;
        }
        // No pidfd: look every 10 ms.
        for (int waited = 0;; waited += 10) {
            // Signal 0 sends nothing and just tests for existence. A zombie still passes that
            // test, hence the second check. The test comes before the deadline, so ms of 0 still
            // looks once.
            if (::kill(pid_t(FPid), 0) != 0 || IsZombie(FPid))
                return true;
            if (waited >= ms)
                return false;
            const timespec step { 0, 10 * 1000 * 1000 };
            ::nanosleep(&step, nullptr);
        }
    }

    void Signal(int sig) const
    {
#ifdef SYS_pidfd_send_signal
        // The pidfd names this very process even if its id were reused.
        if (FFd >= 0) {
            ::syscall(SYS_pidfd_send_signal, FFd, sig, nullptr, 0);
            // Must not fall through to kill, which would signal again by id.
            return;
        }
#endif
        ::kill(pid_t(FPid), sig);
    }

private:
    qint64 FPid;
    // -1 selects the fallback by process id and tells the destructor that there is nothing to
    // close.
    int FFd = -1;
};

} // namespace

QString GetProcessExeName(qint64 processId, bool fullPath)
{
    if (!IsOurs(processId))
        return QString();
    const QString path = ReadExeLink(processId);
    return fullPath ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 FindProcessByExeName(const QString& exeName, const QString& folder)
{
    const QString target = TargetPath(exeName, folder);
    if (target.isEmpty())
        return 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        // Entries of /proc that are no number are skipped. Processes of other users yield an empty
        // path, which cannot equal the non-empty target.
        if (ok && pid > 0 && GetProcessExeName(pid, true) == target)
            return pid;
    }
    return 0;
}

void KillProcessWait(qint64 processId, int waitMs, int termWaitMs)
{
    if (!IsOurs(processId))
        return;
    // One handle serves all three stages, so with a pidfd the later signals go to the process
    // waited for. With the defaults the call can block for about 5 + 1 + 1 seconds.
    const TProcessHandle proc(processId);
    if (proc.WaitEnded(waitMs))
        return;
    proc.Signal(SIGTERM);
    if (proc.WaitEnded(termWaitMs))
        return;
    proc.Signal(SIGKILL);
    // SIGKILL takes effect asynchronously; this wait gives the process time to disappear before
    // the caller goes on, for instance to replace its file.
    proc.WaitEnded(termWaitMs);
}

void KillProcessByName(const QString& exeName, const QString& folder, int waitMs, int termWaitMs)
{
    // Handles one process per call; further instances of the same program keep running.
    const qint64 pid = FindProcessByExeName(exeName, folder);
    if (pid != 0)
        KillProcessWait(pid, waitMs, termWaitMs);
}

// ---- people, shell, files, input checks -------------------------------------

#ifndef VEL_VERSION
#define VEL_VERSION "0.0.0.0"
#endif

void ShowInfoBox(QObject* window, const QString& text)
{
    UserPrompt().ShowInfo(window, QStringLiteral("信息"), text);
}

bool ConfirmBox(QObject* window, const QString& text)
{
    return UserPrompt().Confirm(window, QStringLiteral("询问"), text);
}

bool OpenUrl(const QString& url)
{
    if (url.isEmpty())
        return false;
    const QString text = url.contains(QLatin1String("http")) ? url : QStringLiteral("http://") + url;
    const QUrl u(text, QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    // Addresses come from the distribution record and the server: never let
    // them start a program or open a local file.
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty()) {
        DebugLog(QStringLiteral("OpenUrl refused an address that is not http or https (scheme \"%1\")").arg(scheme));
        return false;
    }
    UserPrompt().OpenUrl(u);
    // Means that the address was handed over, not that a browser opened it.
    return true;
}

void PlayWaveFile(const QString& fileName)
{
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile())
        UserPrompt().PlaySound(fileName);
}

QString GetFileVersion(const QString& fileName, int& major, int& minor, int& release, int& build)
{
    // Set first so that every return leaves defined values in the outputs.
    major = minor = release = build = 0;
    const QString self = QFileInfo(GetAppFileName()).canonicalFilePath();
    const QString file = QFileInfo(fileName).canonicalFilePath();
    // Both paths are canonical, so the program is recognized through a symbolic link too; a file
    // that does not exist has an empty path.
    if (file.isEmpty() || file != self)
        return QString();
    const QStringList parts = QString::fromLatin1(VEL_VERSION).split(QLatin1Char('.'));
    int* fields[] = { &major, &minor, &release, &build };
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        // Each part must fit 16 bits. One bad part also clears those already stored, and "-1" sets
        // this case apart from the empty text for another file.
        if (!ok || v < 0 || v > 0xFFFF) {
            major = minor = release = build = 0;
            return QStringLiteral("-1");
        }
        *fields[i] = v;
    }
    return QString::asprintf("%d.%d.%d.%d", major, minor, release, build);
}

bool IsValidIdCardNo(const QString& s)
{
    if (s.size() != 18)
        return false;
    // Checks the shape alone, with no check digit. The ranges are ASCII, so full-width digits are
    // refused.
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'X') || (u >= 'a' && u <= 'x');
    });
}

bool IsValidPhoneNo(const QString& s)
{
    // Seven characters is the shortest accepted length, hyphens included; '+' and blanks are
    // refused below.
    if (s.size() <= 6)
        return false;
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || u == '-';
    });
}
