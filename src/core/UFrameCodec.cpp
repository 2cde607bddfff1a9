/*
 * Packs a frame body as a 4-byte little-endian plain length followed by a zlib stream, and unpacks
 * it again. The packed bytes must not contain the splitter's delimiter, so PackFrameBody tries the
 * usual compression, then other zlib settings, and finally flushes placed inside the delimiters of
 * the plain text. Unpacking checks the declared length before any decompression starts.
 */
#include "UFrameCodec.h"

#include "ToolsUtils.h"
#include "UFrameSplitter.h"

#include <QtEndian>
#include <zlib.h>

namespace {

constexpr qsizetype HeaderLen = 4;

bool Deflate(z_stream& zs, QByteArray& out, int flush)
{
    for (;;) {
        // Keeps at least 64 bytes free for each deflate call. Resizing may move the buffer, which
        // is why next_out is worked out again from total_out on each round.
        if (out.size() - static_cast<qsizetype>(zs.total_out) - HeaderLen < 64)
            out.resize(out.size() * 2 + 64);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + HeaderLen + zs.total_out);
        zs.avail_out = static_cast<uInt>(out.size() - HeaderLen - zs.total_out);
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        // Finishing is complete only at Z_STREAM_END. A sync flush is complete when the input is
        // used up and output space remains; a full buffer may mean that more bytes are waiting.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0)
            return true;
    }
}

bool HasDelimiter(const QByteArray& body)
{
    return body.contains(TFrameSplitter::Delimiter);
}

// Places inside the plain text where a flush keeps a stored "SendOK" apart.
QList<qsizetype> SplitsInsideDelimiters(QByteArrayView plain)
{
    QList<qsizetype> splits;
    // A delimiter found at offset 10 gives a split at 13, between "Sen" and "dOK".
    for (qsizetype pos = plain.indexOf(TFrameSplitter::Delimiter); pos >= 0;
         pos = plain.indexOf(TFrameSplitter::Delimiter, pos + 1))
        splits.append(pos + 3);
    return splits;
}

} // namespace

QByteArray PackFrameBodyWith(QByteArrayView plain, int level, int strategy, const QList<qsizetype>& splits)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK)
        return {};
    QByteArray out(HeaderLen + static_cast<qsizetype>(compressBound(static_cast<uLong>(plain.size()))) + 64,
                   Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(plain.size()), out.data());
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    bool ok = true;
    qsizetype done = 0;
    for (qsizetype split : splits) {
        // Skips splits that are repeated, out of order or at the end, as they would leave an empty
        // piece. For 20 bytes and a split at 13, the pieces are 13 and 7 bytes long.
        if (split <= done || split >= plain.size())
            continue;
        zs.avail_in = static_cast<uInt>(split - done);
        ok = ok && Deflate(zs, out, Z_SYNC_FLUSH);
        done = split;
    }
    zs.avail_in = static_cast<uInt>(plain.size() - done);
    ok = ok && Deflate(zs, out, Z_FINISH);
    const qsizetype size = HeaderLen + static_cast<qsizetype>(zs.total_out);
    // Reached after a failure too, so zlib's state is freed on both paths.
    deflateEnd(&zs);
    if (!ok)
        return {};
    out.truncate(size);
    return out;
}

bool PackFrameBody(QByteArrayView plain, QByteArray& out)
{
    out.clear();
    // An empty text gives an empty body without a length prefix, which UnpackFrameBody does not
    // accept.
    if (plain.isEmpty())
        return true;
    // The usual packing first; the variants below only for the rare body
    // that would carry the delimiter.
    QByteArray body = plain.toByteArray();
    // An exception from the usual packing is not passed on; the variants then start again from
    // plain, not from the half-processed body.
    try {
        CompressStreamInPlace(body, kDefaultCompressionLevel);
        if (!HasDelimiter(body)) {
            out = std::move(body);
            return true;
        }
    } catch (const std::exception&) {
    }
    struct Variant { int Level; int Strategy; bool Split; };
    static constexpr Variant variants[] = {
        {9, Z_DEFAULT_STRATEGY, false},
        {1, Z_DEFAULT_STRATEGY, false},
        {Z_DEFAULT_COMPRESSION, Z_FILTERED, false},
        {Z_DEFAULT_COMPRESSION, Z_HUFFMAN_ONLY, false},
        {Z_DEFAULT_COMPRESSION, Z_RLE, false},
        {Z_DEFAULT_COMPRESSION, Z_FIXED, false},
        // Incompressible data is stored verbatim by every level; a flush in
        // the middle of the delimiter's bytes puts a block header between them.
        {Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY, true},
        {0, Z_DEFAULT_STRATEGY, true},
    };
    for (const Variant& v : variants) {
        const QList<qsizetype> splits = v.Split ? SplitsInsideDelimiters(plain) : QList<qsizetype>();
        // Without a delimiter in the plain text there is nowhere to split, and the attempt would
        // only repeat an unsplit one.
        if (v.Split && splits.isEmpty())
            continue;
        body = PackFrameBodyWith(plain, v.Level, v.Strategy, splits);
        if (!body.isEmpty() && !HasDelimiter(body)) {
            out = std::move(body);
            return true;
        }
    }
    // Every attempt failed or contained the delimiter; out is still empty.
    return false;
}

bool UnpackFrameBody(QByteArray& body, qsizetype maxPlain)
{
    if (body.size() < HeaderLen)
        return false;
    const quint32 plainLen = qFromLittleEndian<quint32>(body.constData());
    // Compared as unsigned 64-bit values, so maxPlain must not be negative. With a limit of 1000,
    // a prefix that declares 1001 is refused.
    if (static_cast<quint64>(plainLen) > static_cast<quint64>(maxPlain))
        return false;
    return TryDecompress(body);
}
