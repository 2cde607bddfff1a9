#include "ToolsUtils.h"

#include "UTextCodec.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Upper-cases 'a'..'z' only. Done on characters, not on code-page bytes, so a
// double-byte character whose trail byte falls in 'a'..'z' stays intact.
QString UpperAscii(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

} // namespace

QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString PasswordHash16(const QString& password)
{
    const QByteArray bytes = EncodeAnsi(UpperAscii(TrimBlanks(password)));
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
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
    uLongf packedLen = compressBound(plain);
    QByteArray out(qsizetype(4 + packedLen), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(plain), out.data());
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &packedLen,
        reinterpret_cast<const Bytef*>(buffer.constData()), plain, level);
    if (rc != Z_OK)
        throw std::runtime_error("compression failed");
    out.resize(qsizetype(4 + packedLen));
    buffer = std::move(out);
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
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(plain);
    int rc = inflate(&zs, Z_FINISH);
    const bool broken = rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR;
    if (!broken && rc != Z_STREAM_END && zs.avail_out == 0) {
        // Output full but the stream goes on: probe for one more byte.
        Bytef extra;
        zs.next_out = &extra;
        zs.avail_out = 1;
        inflate(&zs, Z_FINISH);
        const bool more = zs.avail_out == 0;
        inflateEnd(&zs);
        throw EDecompressError(more ? "stream longer than announced" : "invalid stream");
    }
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EDecompressError("invalid stream");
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
    if (qsizetype(plain) > kMaxPlainLength)
        throw EDecompressError("announced length above the limit");
    if (buffer.size() - 4 > qsizetype(0x7FFFFFFF))
        throw EDecompressError("body too large");
    buffer = InflateExactly(buffer.constData() + 4, buffer.size() - 4, qsizetype(plain));
}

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
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString FolderOfFile(const QString& fileName)
{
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
    return count <= 0 ? QString() : s.left(count);
}

QString IfThenStr(bool cond, const QString& trueText, const QString& falseText)
{
    return cond ? trueText : falseText;
}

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
    const qsizetype from = i >= 0 ? i + startMark.size() : qMax<qsizetype>(0, startMark.size() - 1);
    const QString rest = s.mid(from);
    const qsizetype j = rest.indexOf(endMark);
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
    const qsizetype i = sep.isEmpty() ? -1 : s.indexOf(sep);
    if (i >= 0) {
        head = TrimBlanks(s.left(i));
        if (!head.isEmpty()) {
            s = TrimBlanks(s.mid(i + sep.size()));
            return;
        }
    }
    head = TrimBlanks(s);
    s.clear();
}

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
