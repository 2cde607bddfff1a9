#include "UFrameInflater.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr qsizetype HeaderLen = 4;
constexpr quint64 MaxDeflateRatio = 1032;
}

TFrameInflater::TFrameInflater() : FStream(new z_stream{})
{
    FReady = inflateInit(FStream) == Z_OK;
}

TFrameInflater::~TFrameInflater()
{
    if (FReady)
        inflateEnd(FStream);
    delete FStream;
}

bool TFrameInflater::Expand(QByteArray& body, qsizetype maxPlain)
{
    if (!FReady || body.size() < HeaderLen || body.size() - HeaderLen > qsizetype(0x7FFFFFFF))
        return false;
    const quint32 plainLen = qFromLittleEndian<quint32>(body.constData());
    if (quint64(plainLen) > quint64(maxPlain))
        return false;
    // Deflate expands at most 1032:1; a length beyond that cannot be met, and
    // the output is allocated before inflating.
    if (quint64(plainLen) > quint64(body.size() - HeaderLen) * MaxDeflateRatio + 64)
        return false;
    if (inflateReset(FStream) != Z_OK)
        return false;
    QByteArray plain(qMax<qsizetype>(plainLen, 1), Qt::Uninitialized);
    FStream->next_in = reinterpret_cast<Bytef*>(body.data() + HeaderLen);
    FStream->avail_in = uInt(body.size() - HeaderLen);
    FStream->next_out = reinterpret_cast<Bytef*>(plain.data());
    FStream->avail_out = uInt(plainLen);
    // Only a stream that ends exactly at the announced length is accepted:
    // output left over, an early end or a broken stream all refuse it.
    if (inflate(FStream, Z_FINISH) != Z_STREAM_END || FStream->total_out != plainLen)
        return false;
    plain.truncate(plainLen);
    body = std::move(plain);
    return true;
}
